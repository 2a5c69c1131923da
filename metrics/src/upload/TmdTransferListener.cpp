// The listener of one upload: prints its statuses, and at the end removes the body file and has
// the request removed from the transfer service.
#include <cstdio>

#include "DozoRodedirUpload.h"

namespace pruvet::network {

TmdTransferListener::TmdTransferListener(const TmdClient* client, std::string tempFilePath)
    : client_(client),
      tempFilePath_(std::move(tempFilePath)),
      submittedId_(std::make_shared<std::atomic<int>>(-1)) {}

TmdTransferListener::~TmdTransferListener() {
    delete transfer_;
}

void TmdTransferListener::setTransfer(tmd::Transfer* transfer) {
    transfer_ = transfer;
    if (transfer && transfer->getId()) submittedId_->store(*transfer->getId());
}

void TmdTransferListener::onProgress(tmd::TransferStatus* status) {
    int request = transfer_ ? submittedId_->load() : -1;
    if (!status) {
        fprintf(stderr,
                "PruvetDozoRodedir::TmdTransferListener: Received null status for transfer "
                "request %d.\n",
                request);
        return;
    }
    if (!transfer_ || status->getId() != request) {
        fprintf(stderr,
                "PruvetDozoRodedir::TmdTransferListener: Received status update for %d but "
                "transfer request is %d.\n",
                status->getId(), request);
        return;
    }
    const char* response = status->getServerResponseBody();
    fprintf(stdout,
            "PruvetDozoRodedir::TmdTransferListener: Receiving status update for transfer request "
            "%d.\n",
            status->getId());
    fprintf(stdout, "Status Code:\t %5d\n", status->getStatus());
    fprintf(stdout, "Error Code:\t %5d\n", status->getErrorCode());
    fprintf(stdout, "Transfer Time:\t %5d\n", status->getTransferTime());
    fprintf(stdout, "Response:\t %5s\n", response ? response : "(none)");
    int code = status->getStatus();
    // A second final status (a shutdown report racing the clean-up) must not end it twice.
    if ((code != 8 && code != 9) || finished_) return;
    finished_ = true;
    fprintf(stdout, "PruvetDozoRodedir::TmdTransferListener: Transfer request %d %s.\n",
            status->getId(), code == 8 ? "succeeded" : "failed");
    remove(tempFilePath_.c_str());
    client_->deleteRequest(this);
}

}  // namespace pruvet::network

// The HTTP client over the transfer service: bodies go to private files, uploads to the service.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "DozoRodedirUpload.h"
#include "testroot.h"

namespace pruvet::network {

namespace {

const char* const kTmdServiceName = "com.vexo33.dozoRodedirTmd";
const char* const kBodyDirectory = "/tmp/dozorodedir";
const char* const kBodyPrefix = "fm-out-";
const char* const kUploadRequest = "request_upload";
constexpr int kUploadPriority = 1600;
constexpr int kShutdownWaitMs = 5000;

long long uploadClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The body directory: ours alone (no link, no other owner, no access for others).
bool privateDirectory(const std::string& dir) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Creates a new file (0600, never an existing one) and writes the body; its path goes to `path`.
bool writeBodyFile(const char* body, std::string* path) {
    std::string dir = qzDevicePath(kBodyDirectory);
    *path = dir + "/" + kBodyPrefix + std::to_string(uploadClockMs()) + "-XXXXXX";
    int fd = privateDirectory(dir) ? mkstemp(path->data()) : -1;
    if (fd < 0) {
        fprintf(stderr,
                "PruvetDozoRodedir::TmdClient: Cannot create a new file at %s for the transfer "
                "request.\n",
                path->c_str());
        return false;
    }
    FILE* file = fdopen(fd, "w");
    if (!file) close(fd);
    size_t length = body ? strlen(body) : 0;
    bool ok = file && body && fwrite(body, 1, length, file) == length && fflush(file) == 0;
    if (!ok)
        fprintf(stderr,
                "PruvetDozoRodedir::TmdClient: Error occurred writing the data to %s for the "
                "transfer request.\n",
                path->c_str());
    if (file && fclose(file) != 0 && ok) {
        fprintf(stderr,
                "PruvetDozoRodedir::TmdClient: Error closing the file %s for the transfer "
                "request.\n",
                path->c_str());
        ok = false;
    }
    if (!ok) remove(path->c_str());
    return ok;
}

}  // namespace

void PendingUploads::add() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void PendingUploads::done() {
    std::lock_guard lock(mutex_);
    if (--count_ == 0) idle_.notify_all();
}

bool PendingUploads::waitIdle(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return count_ == 0; });
}

TmdClient::TmdClient()
    : handle_(SipcOpen(kTmdServiceName)),
      transferService_(std::make_shared<tmd::TransferServiceImpl>(handle_)),
      pending_(std::make_shared<PendingUploads>()) {
    transferService_->init();
}

// Every outstanding request ends through its listener (reported as failed) before the
// messaging handle closes.
TmdClient::~TmdClient() {
    transferService_->cleanup(true);
    pending_->waitIdle(kShutdownWaitMs);
    transferService_.reset();
    if (handle_) SipcClose(handle_);
}

int TmdClient::post(std::string url, std::string, const char* body) const {
    fprintf(stdout, "PruvetDozoRodedir::TmdClient: Sending request to TMD.\n");
    std::string path;
    if (!writeBodyFile(body, &path)) return 503;
    auto* listener = new TmdTransferListener(this, path);
    auto submittedId = listener->submittedId();
    pending_->add();
    tmd::TransferRequestDescImpl desc(url.c_str(), "", "POST", path.c_str(), nullptr,
                                      kUploadPriority, nullptr, nullptr, kTmdServiceName, "WAN",
                                      path.c_str(), nullptr, nullptr, 0, 0, kUploadRequest,
                                      listener, false, -1, "");
    tmd::Transfer* transfer = transferService_->transfer(&desc);
    if (!transfer) {
        fprintf(stderr, "PruvetDozoRodedir::TmdClient: Transfer request returned was null.\n");
        remove(path.c_str());  // no status will come for it
        delete listener;
        pending_->done();
        return 503;
    }
    fprintf(stdout, "PruvetDozoRodedir::TmdClient: Request submitted with ID %d\n",
            submittedId->load());
    return 200;
}

void TmdClient::deleteRequest(TmdTransferListener* listener) const {
    std::thread([service = transferService_, pending = pending_, listener]() mutable {
        tmd::Transfer* transfer = listener->getTransfer();
        int id = listener->submittedId()->load();
        bool ok = service->dequeue(transfer, true);
        fprintf(stdout, "PruvetDozoRodedir::TmdClient: Operation to dequeue request %d %s.\n", id,
                ok ? "succeeded" : "failed");
        delete listener;
        service.reset();
        pending->done();
    }).detach();
}

}  // namespace pruvet::network

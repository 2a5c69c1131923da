// The HTTP client over the transfer service: bodies go to files it can read, uploads to it.
#include <errno.h>
#include <fcntl.h>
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

// The body directory: ours (no link, no other owner, nobody else may write in it). Others may
// pass through it to open a body by its name, which is what the transfer service does, but not
// list it; a folder left private by an earlier run is opened up that far.
bool bodyDirectory(const std::string& dir) {
    if (mkdir(dir.c_str(), 0711) != 0 && errno != EEXIST) return false;
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
              (st.st_mode & 022) == 0;
    if (ok && (st.st_mode & 0711) != 0711) ok = fchmod(fd, (st.st_mode & 0755) | 0711) == 0;
    close(fd);
    return ok;
}

// Creates a new file (never an existing one, under a name nobody can guess) that the transfer
// service, another program, can read, and writes the body; its path goes to `path`.
bool writeBodyFile(const char* body, std::string* path) {
    std::string dir = qzDevicePath(kBodyDirectory);
    *path = dir + "/" + kBodyPrefix + std::to_string(uploadClockMs()) + "-XXXXXX";
    int fd = bodyDirectory(dir) ? mkstemp(path->data()) : -1;
    if (fd >= 0 && fchmod(fd, 0644) != 0) {
        close(fd);
        remove(path->c_str());
        fd = -1;
    }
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

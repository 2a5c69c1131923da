// Storing one state document in the tree within the tree's quota, one save of the tree at a time.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "StateIo.h"
#include "webappstate/StateStorage.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::contextState {

namespace {

// The tree's lock, held by one save from its index of the tree to the end of its write, so that
// every save sees the tree as the one before left it. It is an exclusive lock on the tree's root
// folder itself, which every save can open: no file has to be made for it, and nothing beside
// the tree can keep a save from having it. Each save opens the folder afresh and locks its own
// open folder, which excludes saves of other processes and of other threads of this one alike;
// closing it lets the lock go. A tree without a local path, or whose folder cannot be opened or
// locked, has its saves in this process take turns on a mutex instead; the save goes on.
class TreeSaveLock {
  public:
    explicit TreeSaveLock(GFile& rootFolder) {
        std::unique_ptr<char, decltype(&g_free)> root(g_file_get_path(&rootFolder), &g_free);
        if (root == nullptr) {
            takeTurnInProcess();
            return;
        }
        fd_ = open(root.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            warn("open", root.get());
            takeTurnInProcess();
            return;
        }
        int rc = 0;
        while ((rc = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            warn("lock", root.get());
            close(fd_);
            fd_ = -1;
            takeTurnInProcess();
        }
    }
    ~TreeSaveLock() {
        if (fd_ >= 0) close(fd_);
    }
    TreeSaveLock(const TreeSaveLock&) = delete;
    TreeSaveLock& operator=(const TreeSaveLock&) = delete;

  private:
    void takeTurnInProcess() {
        static std::mutex turns;
        inProcessTurn_ = std::unique_lock<std::mutex>(turns);
    }
    static void warn(const char* what, const char* root) {
        QWA_LOG_W("TirroExecutionContextStateWriter.writeAll",
                  "Failed to %s the state tree %s to lock it: %s. Saving with this process's "
                  "saves alone held off.",
                  what, root, std::strerror(errno));
    }

    int fd_ = -1;
    std::unique_lock<std::mutex> inProcessTurn_;
};

}  // namespace

TirroExecutionContextStateWriter::TirroExecutionContextStateWriter(
    std::shared_ptr<GFile> targetFile, std::shared_ptr<GFile> rootFolder, unsigned int quotaBytes)
    : targetFile_(std::move(targetFile)),
      rootFolder_(std::move(rootFolder)),
      quotaBytes_(quotaBytes) {}

unsigned int TirroExecutionContextStateWriter::remaining(
    const TirroExecutionContextStateFileIndex& index) const {
    uint64_t used = index.getIndexedSizeBytes();
    return used > quotaBytes_ ? 0u : static_cast<unsigned int>(quotaBytes_ - used);
}

bool TirroExecutionContextStateWriter::writeAll(std::shared_ptr<ExecutionContextState> state,
                                                GCancellable* cancellable) {
    if (!state) throw std::invalid_argument("contextState argument was NULL");
    TreeSaveLock oneSaveAtATime(*rootFolder_);
    TirroExecutionContextStateFileIndex index(*rootFolder_, nullptr);
    unsigned int left = remaining(index);
    bool hadEntries = index.size() > 0;
    const char* appId = nullptr;
    const char* stateId = nullptr;
    io::requireIds(*state, appId, stateId);
    char* path = g_file_get_path(targetFile_.get());
    QWA_LOG_D("TirroExecutionContextStateWriter::writeAll",
              "About to persist our current state to disk... appId=%s,stateId=%s, targetFile=%s,"
              "stateDiskQuotaBytes=%lu,remainingStateStorage=%lu",
              appId, stateId, path != nullptr ? path : "", static_cast<unsigned long>(quotaBytes_),
              static_cast<unsigned long>(left));
    g_free(path);

    std::shared_ptr<GInputStream> document =
        hadEntries ? state->serialize() : state->serialize(left);
    if (tryWriteAll(document, index, cancellable)) return true;
    if (hadEntries) {
        if (tryWriteAll(state->serialize(remaining(index)), index, cancellable)) return true;
        QWA_LOG_W("TirroExecutionContextStateWriter.writeAll",
                  "Failed to persist state even after deleting some old state files. We will not "
                  "restore this session on restart.");
        return false;
    }
    QWA_LOG_W("TirroExecutionContextStateWriter.writeAll",
              "Failed to persist state. We will not restore this session on restart.");
    return false;
}

bool TirroExecutionContextStateWriter::tryWriteAll(std::shared_ptr<GInputStream> document,
                                                   TirroExecutionContextStateFileIndex& index,
                                                   GCancellable* cancellable) {
    std::shared_ptr<GOutputStream> out = openStateFileForWrite(*targetFile_, cancellable, true);
    uint64_t written = 0;
    for (;;) {
        gssize got = readIntoReadBuffer(*document, cancellable);
        if (got == 0) break;
        while (written + static_cast<uint64_t>(got) > remaining(index)) {
            QWA_LOG_D("TirroExecutionContextStateWriter.tryWriteAll - We've written ",
                      "%ld bytes and just read %ld bytes which would exceeded our quota of %lu "
                      "bytes. Going to delete an old state file...",
                      static_cast<long>(written), static_cast<long>(got),
                      static_cast<unsigned long>(quotaBytes_));
            std::shared_ptr<GFile> oldest = index.popOldestFile();
            if (!oldest) {
                QWA_LOG_D("TirroExecutionContextStateWriter.tryWriteAll",
                          " No space left in our state quota for the current state stream.");
                return false;
            }
            util::deleteFile(*oldest, cancellable);
        }
        // A chunk counts only once all of it reached the file; a full device is a failed
        // attempt, never a short document reported as stored.
        gssize done = 0;
        while (done < got) {
            gssize put = writeFromReadBuffer(*out, static_cast<int>(got - done), cancellable);
            if (put <= 0) return false;
            if (done + put < got)
                std::memmove(readBuffer_, readBuffer_ + put, static_cast<size_t>(got - done - put));
            done += put;
        }
        written += static_cast<uint64_t>(got);
    }
    GError* error = nullptr;
    g_output_stream_flush(out.get(), cancellable, &error);
    if (error == nullptr) g_output_stream_close(out.get(), cancellable, &error);
    if (error != nullptr) {
        std::unique_ptr<GError, util::GErrorDeleter> held(error);
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NO_SPACE)) return false;
        util::throwIfGIOInterrupted(error);
        util::throwIfGtkError(error);
    }
    g_input_stream_close(document.get(), nullptr, nullptr);
    return true;
}

gssize TirroExecutionContextStateWriter::readIntoReadBuffer(GInputStream& in,
                                                            GCancellable* cancellable) {
    return io::readChecked(in, readBuffer_, sizeof readBuffer_, cancellable);
}

gssize TirroExecutionContextStateWriter::writeFromReadBuffer(GOutputStream& out, int count,
                                                             GCancellable* cancellable) {
    GError* error = nullptr;
    gssize put =
        g_output_stream_write(&out, readBuffer_, static_cast<gsize>(count), cancellable, &error);
    if (error != nullptr) {
        std::unique_ptr<GError, util::GErrorDeleter> held(error);
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NO_SPACE)) return -1;
        util::throwIfGIOInterrupted(error);
        util::throwIfGtkError(error);
    }
    return put;
}

}  // namespace quorin::qwa::contextState

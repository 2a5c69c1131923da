// The exclusive advisory lock on a folder.
#include "storage/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace qzsdk {

FolderLock::FolderLock(boost::filesystem::path const& folder) {
    descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ < 0) return;
    int rc = 0;
    // Waits until the lock is free; a signal that interrupts the wait only starts it again.
    while ((rc = ::flock(descriptor_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(descriptor_);
        // Back to -1, so held() answers false and the destructor does not close the descriptor
        // twice.
        descriptor_ = -1;
    }
}

FolderLock::~FolderLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace qzsdk

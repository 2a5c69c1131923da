// An exclusive advisory lock on a folder, held while the lock lives.
#pragma once

#include <boost/filesystem/path.hpp>

namespace qzsdk {

// An exclusive lock on a folder while it lives, among the threads of this process and among
// processes: the lock belongs to the descriptor of the folder opened here, so two of these
// exclude each other in one process too, and closing it lets go. A move holds it on its target,
// and so does whoever finishes a move left in a folder, so that none finishes a move that is
// still going on; a save of a folder's note index holds it so that saves take turns. Where the
// folder cannot be locked, nothing is held.
class FolderLock {
  public:
    explicit FolderLock(boost::filesystem::path const& folder);
    ~FolderLock();
    FolderLock(FolderLock const&) = delete;
    FolderLock& operator=(FolderLock const&) = delete;

    bool held() const { return descriptor_ >= 0; }

  private:
    int descriptor_ = -1;
};

}  // namespace qzsdk

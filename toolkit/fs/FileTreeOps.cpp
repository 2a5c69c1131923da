// Operations that involve a second path or a whole tree: copy, move, rename, symbolic links
// and recursive removal.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "fs/FileHandle.h"
#include "fs/FileHandleBackendImpl.h"

namespace pndk::fs {
namespace {

// The entry of the same name inside `destination` when that is a directory, else the
// destination itself.
FilePath TargetFor(const std::string& sourcePath, const FileHandle& destination) {
    const FilePath where = destination.Path();
    if (destination.IsDirectory()) return where.Resolve(FilePath(sourcePath).FileName());
    return where;
}

bool SameEntry(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool FileHandleBackendImpl::Copy(const FileHandle& destination) {
    if (!IsFile()) return false;
    const std::string target = TargetFor(path_, destination).FullPath();

    // The source is opened and checked before the target is touched, and a target that is
    // the source itself (same path, a link to it) is refused: opening it for writing would
    // truncate the very bytes about to be read.
    std::ifstream in(path_, std::ios_base::in | std::ios_base::binary);
    if (!in) return false;
    if (SameEntry(path_, target)) return false;

    std::ofstream out(target, std::ios_base::out | std::ios_base::binary);
    if (!out) return false;
    if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
    out.flush();
    out.close();
    return !out.fail() && !in.bad();
}

bool FileHandleBackendImpl::Move(const FileHandle& destination) {
    if (!Exists()) return false;
    const std::string target = TargetFor(path_, destination).FullPath();
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    UpdateFileStatus();
    return true;
}

bool FileHandleBackendImpl::Rename(const std::string& newName) {
    if (!Exists()) return false;
    // A bare name has no directory part and is renamed where it is, in the working directory.
    const std::string directory = FilePath(path_).DirectoryPath();
    const std::string renamed = directory.empty() ? newName : directory + "/" + newName;
    if (::rename(path_.c_str(), renamed.c_str()) != 0) return false;
    path_ = renamed;
    UpdateFileStatus();
    return true;
}

bool FileHandleBackendImpl::CreateSymbolicLink(const FileHandle& link) {
    if (!Exists()) return false;
    const std::string linkPath =
        link.IsDirectory() ? TargetFor(path_, link).FullPath() : link.Path().Path();
    return ::symlink(path_.c_str(), linkPath.c_str()) == 0;
}

bool FileHandle::RemoveDirectoryRecursive() {
    // A link is removed as a link: following it would delete outside the tree, and a link
    // to an ancestor would never end.
    if (IsSymbolicLink()) return IsDirectory() && Remove();
    if (!IsDirectory()) return false;
    for (FileIterator it = Begin(), end = End(); it != end; ++it) {
        FileHandle entry((*it).Path());
        if (entry.IsSymbolicLink()) {
            entry.Remove();
        } else if (entry.IsDirectory()) {
            entry.RemoveDirectoryRecursive();
        } else if (entry.IsFile()) {
            entry.Remove();
        }
    }
    return RemoveDirectory();
}

}  // namespace pndk::fs

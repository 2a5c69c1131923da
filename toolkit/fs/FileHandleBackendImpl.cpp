// The POSIX backend of file handles: status, permissions and owners, listing, streams,
// creation and removal of file-system entries.
#include "fs/FileHandleBackendImpl.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace pndk::fs {

FileHandleBackendImpl::FileHandleBackendImpl(const std::string& path) : path_(path) {}

FileHandleBackendImpl::~FileHandleBackendImpl() = default;

void FileHandleBackendImpl::ReadFileStatus() const {
    if (!status_) status_ = std::make_unique<struct stat>();
    if (::lstat(path_.c_str(), status_.get()) != 0) {
        status_.reset();
        return;
    }
    if (!S_ISLNK(status_->st_mode)) {
        isLink_ = false;
        return;
    }
    isLink_ = true;
    if (::stat(path_.c_str(), status_.get()) != 0) status_.reset();
}

bool FileHandleBackendImpl::Exists() const {
    ReadFileStatus();
    return status_ != nullptr;
}

bool FileHandleBackendImpl::IsFile() const {
    return Exists() && S_ISREG(status_->st_mode);
}

bool FileHandleBackendImpl::IsDirectory() const {
    return Exists() && S_ISDIR(status_->st_mode);
}

bool FileHandleBackendImpl::IsSymbolicLink() const {
    return Exists() && isLink_;
}

std::vector<std::string> FileHandleBackendImpl::ListDirectory() const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path_.c_str());
    if (dir == nullptr) return names;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

std::int64_t FileHandleBackendImpl::Size() const {
    return IsFile() ? static_cast<std::int64_t>(status_->st_size) : 0;
}

std::int64_t FileHandleBackendImpl::ModificationTime() const {
    return Exists() ? static_cast<std::int64_t>(status_->st_mtime) : 0;
}

FileHandle* FileHandleBackendImpl::Open(const std::string&) const {
    return nullptr;
}

bool FileHandleBackendImpl::CreateDirectory() {
    if (Exists()) return false;
    if (::mkdir(path_.c_str(), 0775) != 0) return false;
    UpdateFileStatus();
    return true;
}

bool FileHandleBackendImpl::RemoveDirectory() {
    if (!Exists()) return true;
    if (std::remove(path_.c_str()) != 0) return false;
    UpdateFileStatus();
    return true;
}

bool FileHandleBackendImpl::Remove() {
    const bool removable = IsFile() || (Exists() && IsSymbolicLink());
    if (!removable) return false;
    if (std::remove(path_.c_str()) != 0) return false;
    UpdateFileStatus();
    return true;
}

unsigned int FileHandleBackendImpl::UserId() const {
    return Exists() ? static_cast<unsigned int>(status_->st_uid) : 0;
}

unsigned int FileHandleBackendImpl::GroupId() const {
    return Exists() ? static_cast<unsigned int>(status_->st_gid) : 0;
}

// The id that is not being set is passed as -1, which chown leaves as it is; reading it
// first and passing it back could write a stale or made-up value (0 for a missing entry).
void FileHandleBackendImpl::SetUserId(unsigned int uid) {
    [[maybe_unused]] const int rc =
        ::chown(path_.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(-1));
    UpdateFileStatus();
}

void FileHandleBackendImpl::SetGroupId(unsigned int gid) {
    [[maybe_unused]] const int rc =
        ::chown(path_.c_str(), static_cast<uid_t>(-1), static_cast<gid_t>(gid));
    UpdateFileStatus();
}

unsigned long FileHandleBackendImpl::Permissions() const {
    return Exists() ? static_cast<unsigned long>(status_->st_mode & 0777) : 0;
}

void FileHandleBackendImpl::SetPermissions(unsigned long permissions) {
    [[maybe_unused]] const int rc = ::chmod(path_.c_str(), static_cast<mode_t>(permissions & 0777));
    UpdateFileStatus();
}

std::unique_ptr<std::istream> FileHandleBackendImpl::CreateInputStream(
    std::ios_base::openmode mode) const {
    return std::make_unique<std::ifstream>(path_, mode | std::ios_base::in);
}

std::unique_ptr<std::ostream> FileHandleBackendImpl::CreateOutputStream(
    std::ios_base::openmode mode) const {
    return std::make_unique<std::ofstream>(path_, mode | std::ios_base::out);
}

void FileHandleBackendImpl::UpdateFileStatus() {
    status_.reset();
}

}  // namespace pndk::fs

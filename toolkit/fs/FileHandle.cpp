// A file-system entry named by its path, with the work done by the POSIX backend.
#include "fs/FileHandle.h"

#include "fs/FileHandleBackendImpl.h"

namespace pndk::fs {

FileHandle::FileHandle(const std::string& path)
    : backend_(std::make_unique<FileHandleBackendImpl>(path)) {}

FileHandle::FileHandle(const FileHandle& other)
    : backend_(std::make_unique<FileHandleBackendImpl>(other.backend_->Path())) {}

FileHandle& FileHandle::operator=(const FileHandle& other) {
    auto fresh = std::make_unique<FileHandleBackendImpl>(other.backend_->Path());
    backend_ = std::move(fresh);
    return *this;
}

FileHandle::~FileHandle() = default;

FilePath FileHandle::Path() const {
    return FilePath(backend_->Path());
}

std::string FileHandle::FileName() const {
    return Path().FileName();
}

FileHandle FileHandle::ParentDirectory() const {
    return FileHandle(Path().Resolve("..").Resolved());
}

FileHandle FileHandle::Open(const FilePath& relative) const {
    return FileHandle(Path().Resolve(relative).Path());
}

FileHandle FileHandle::Open(const std::string& relative) const {
    return FileHandle(Path().Resolve(relative).Path());
}

FileIterator FileHandle::Begin() const {
    return FileIterator(backend_->Path());
}

FileIterator FileHandle::End() {
    return FileIterator();
}

}  // namespace pndk::fs

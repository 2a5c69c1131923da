// Reading a directory entry by entry over POSIX opendir and readdir.
#include "fs/FileIterator.h"

#include <cstring>

namespace pndk::fs {
namespace {

// Walks one directory through an open POSIX stream. The backend holds the stream and its current
// entry, and an iterator owns at most one backend. Opening reads the first entry at once, so a new
// iterator either stands on an entry or is already at its end. Having no backend, a failed open
// and a used-up stream all count as the same end, which is what lets a loop stop by comparing with
// a default iterator.
bool IsDotEntry(const struct dirent* entry) {
    return std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
}

}  // namespace

FileIteratorBackendImpl::FileIteratorBackendImpl(const std::string& path) : path_(path) {
    dir_ = ::opendir(path_.c_str());
    // Takes index_ from -1 to 0 on the first entry; after a failed open Next returns at once and
    // index_ stays -1.
    Next();
}

FileIteratorBackendImpl::~FileIteratorBackendImpl() {
    if (dir_ != nullptr) ::closedir(dir_);
}

std::string FileIteratorBackendImpl::Name() const {
    // The entry belongs to the stream and a later readdir may overwrite it, so the name is handed
    // out as a copy.
    return Valid() ? std::string(entry_->d_name) : std::string();
}

void FileIteratorBackendImpl::Next() {
    if (dir_ == nullptr) return;
    entry_ = ::readdir(dir_);
    // Counts one per call, however many dot entries the loop below passes over.
    ++index_;
    while (entry_ != nullptr && IsDotEntry(entry_)) entry_ = ::readdir(dir_);
}

FileIterator::FileIterator() = default;

FileIterator::FileIterator(const std::string& path)
    : backend_(std::make_unique<FileIteratorBackendImpl>(path)) {}

FileIterator::FileIterator(const FileIterator& other) {
    if (!other.AtEnd()) {
        backend_ = std::make_unique<FileIteratorBackendImpl>((*other).DirectoryPath());
    }
}

FileIterator& FileIterator::operator=(const FileIterator& other) {
    if (this == &other) return *this;
    if (other.AtEnd()) {
        backend_.reset();
    } else {
        auto fresh = std::make_unique<FileIteratorBackendImpl>((*other).DirectoryPath());
        backend_ = std::move(fresh);
    }
    return *this;
}

FileIterator::~FileIterator() = default;

bool FileIterator::AtEnd() const {
    return backend_ == nullptr || !backend_->Valid();
}

FilePath FileIterator::operator*() const {
    if (backend_ == nullptr) return FilePath();
    return FilePath(backend_->Path() + "/" + backend_->Name());
}

void FileIterator::operator++() {
    if (backend_ != nullptr) backend_->Next();
}

bool FileIterator::operator==(const FileIterator& other) const {
    const bool end = AtEnd();
    const bool otherEnd = other.AtEnd();
    // Past this line neither side is at its end, so both backends exist and can be dereferenced.
    if (end || otherEnd) return end == otherEnd;
    return backend_->Path() == other.backend_->Path() &&
           backend_->Index() == other.backend_->Index();
}

}  // namespace pndk::fs

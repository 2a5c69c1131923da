// A file-system entry named by its path string; a small value type over a backend.
#pragma once

#include <cstdint>
#include <ios>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fs/FileHandleBackend.h"
#include "fs/FileIterator.h"
#include "fs/FilePath.h"

namespace pndk::fs {

// Names one file-system entry by its path string. A small value type: copying copies the
// path only. One handle is used by one thread at a time.
class FileHandle {
  public:
    explicit FileHandle(const std::string& path);
    FileHandle(const FileHandle& other);
    FileHandle& operator=(const FileHandle& other);
    virtual ~FileHandle();

    FilePath Path() const;
    std::string FileName() const;
    // The parent by text alone: Path().Resolve("..").Resolved().
    FileHandle ParentDirectory() const;
    // A handle on this path joined with `relative` (an absolute argument stands alone).
    FileHandle Open(const FilePath& relative) const;
    FileHandle Open(const std::string& relative) const;

    bool Exists() const { return backend_->Exists(); }
    bool IsFile() const { return backend_->IsFile(); }
    bool IsDirectory() const { return backend_->IsDirectory(); }
    bool IsSymbolicLink() const { return backend_->IsSymbolicLink(); }
    std::int64_t Size() const { return backend_->Size(); }
    std::int64_t ModificationTime() const { return backend_->ModificationTime(); }
    unsigned int UserId() const { return backend_->UserId(); }
    unsigned int GroupId() const { return backend_->GroupId(); }
    unsigned long Permissions() const { return backend_->Permissions(); }
    std::unique_ptr<std::istream> CreateInputStream(std::ios_base::openmode mode) const {
        return backend_->CreateInputStream(mode);
    }
    std::unique_ptr<std::ostream> CreateOutputStream(std::ios_base::openmode mode) const {
        return backend_->CreateOutputStream(mode);
    }
    bool CreateDirectory() { return backend_->CreateDirectory(); }
    bool RemoveDirectory() { return backend_->RemoveDirectory(); }
    bool Remove() { return backend_->Remove(); }
    void SetUserId(unsigned int uid) { backend_->SetUserId(uid); }
    void SetGroupId(unsigned int gid) { backend_->SetGroupId(gid); }
    void SetPermissions(unsigned long permissions) { backend_->SetPermissions(permissions); }
    void UpdateFileStatus() { backend_->UpdateFileStatus(); }

    std::vector<std::string> ListDirectory() const { return backend_->ListDirectory(); }
    FileIterator Begin() const;
    FileIterator End();

    bool CreateSymbolicLink(FileHandle& link) { return backend_->CreateSymbolicLink(link); }
    bool Copy(FileHandle& destination) { return backend_->Copy(destination); }
    bool Move(FileHandle& destination) { return backend_->Move(destination); }
    bool Rename(const std::string& newName) { return backend_->Rename(newName); }
    // Removes a directory tree depth first. Symbolic links inside are removed as links and
    // never followed; a handle that is itself a link to a directory removes just the link.
    bool RemoveDirectoryRecursive();

  private:
    std::unique_ptr<FileHandleBackend> backend_;
};

}  // namespace pndk::fs

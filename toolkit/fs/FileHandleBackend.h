// The interface of the file-system work behind a file handle.
#pragma once

#include <cstdint>
#include <ios>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace pndk::fs {

class FileHandle;

// The file-system work behind a FileHandle. Every failure shows only in the result: false,
// zero, an empty list or a stream in the failed state.
class FileHandleBackend {
  public:
    virtual ~FileHandleBackend() = default;

    virtual std::string Path() const = 0;
    virtual bool Exists() const = 0;
    virtual bool IsFile() const = 0;
    virtual bool IsDirectory() const = 0;
    virtual bool IsSymbolicLink() const = 0;
    virtual std::vector<std::string> ListDirectory() const = 0;
    // Byte count of a regular file; 0 for anything else.
    virtual std::int64_t Size() const = 0;
    // Seconds since 1970-01-01 UTC.
    virtual std::int64_t ModificationTime() const = 0;
    virtual FileHandle* Open(const std::string& name) const = 0;
    virtual bool CreateDirectory() = 0;
    virtual bool RemoveDirectory() = 0;
    virtual bool CreateSymbolicLink(const FileHandle& link) = 0;
    virtual bool Copy(const FileHandle& destination) = 0;
    virtual bool Move(const FileHandle& destination) = 0;
    virtual bool Rename(const std::string& newName) = 0;
    virtual bool Remove() = 0;
    virtual unsigned int UserId() const = 0;
    virtual void SetUserId(unsigned int uid) = 0;
    virtual unsigned int GroupId() const = 0;
    virtual void SetGroupId(unsigned int gid) = 0;
    // The nine rwx bits (mask 0777) only.
    virtual unsigned long Permissions() const = 0;
    virtual void SetPermissions(unsigned long permissions) = 0;
    virtual std::unique_ptr<std::istream> CreateInputStream(std::ios_base::openmode mode) const = 0;
    virtual std::unique_ptr<std::ostream> CreateOutputStream(
        std::ios_base::openmode mode) const = 0;
    // Drops the kept status so nothing stale survives a change.
    virtual void UpdateFileStatus() = 0;
};

}  // namespace pndk::fs

// The POSIX backend of file handles.
#pragma once

#include <sys/stat.h>

#include <memory>

#include "fs/FileHandleBackend.h"

namespace pndk::fs {

// The POSIX backend. Each query reads the entry's status afresh; a symbolic link is
// described by its target, and the link flag records that the path itself is a link.
class FileHandleBackendImpl : public FileHandleBackend {
  public:
    explicit FileHandleBackendImpl(const std::string& path);
    ~FileHandleBackendImpl() override;

    std::string Path() const override { return path_; }
    bool Exists() const override;
    bool IsFile() const override;
    bool IsDirectory() const override;
    bool IsSymbolicLink() const override;
    std::vector<std::string> ListDirectory() const override;
    std::int64_t Size() const override;
    std::int64_t ModificationTime() const override;
    FileHandle* Open(const std::string& name) const override;
    bool CreateDirectory() override;
    bool RemoveDirectory() override;
    bool CreateSymbolicLink(const FileHandle& link) override;
    bool Copy(const FileHandle& destination) override;
    bool Move(const FileHandle& destination) override;
    bool Rename(const std::string& newName) override;
    bool Remove() override;
    unsigned int UserId() const override;
    void SetUserId(unsigned int uid) override;
    unsigned int GroupId() const override;
    void SetGroupId(unsigned int gid) override;
    unsigned long Permissions() const override;
    void SetPermissions(unsigned long permissions) override;
    std::unique_ptr<std::istream> CreateInputStream(std::ios_base::openmode mode) const override;
    std::unique_ptr<std::ostream> CreateOutputStream(std::ios_base::openmode mode) const override;
    void UpdateFileStatus() override;

  private:
    void ReadFileStatus() const;

    std::string path_;
    mutable std::unique_ptr<struct stat> status_;
    mutable bool isLink_ = false;
};

}  // namespace pndk::fs

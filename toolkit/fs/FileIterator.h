// Iteration over the entries of one directory, "." and ".." skipped.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <string>

#include "fs/FilePath.h"

namespace pndk::fs {

// One directory being read entry by entry; "." and ".." are skipped.
class FileIteratorBackend {
  public:
    virtual ~FileIteratorBackend() = default;
    virtual bool Valid() const = 0;
    virtual std::string Path() const = 0;
    virtual std::int32_t Index() const = 0;
    virtual std::string Name() const = 0;
    virtual void Next() = 0;
};

class FileIteratorBackendImpl : public FileIteratorBackend {
  public:
    explicit FileIteratorBackendImpl(const std::string& path);
    ~FileIteratorBackendImpl() override;
    FileIteratorBackendImpl(const FileIteratorBackendImpl&) = delete;
    FileIteratorBackendImpl& operator=(const FileIteratorBackendImpl&) = delete;

    bool Valid() const override { return dir_ != nullptr && entry_ != nullptr; }
    std::string Path() const override { return path_; }
    std::int32_t Index() const override { return index_; }
    std::string Name() const override;
    void Next() override;

  private:
    DIR* dir_ = nullptr;
    struct dirent* entry_ = nullptr;
    std::string path_;
    std::int32_t index_ = -1;
};

// Forward iterator over a directory's entries, each given as the directory path, "/" and
// the entry name. A directory that cannot be read looks empty.
class FileIterator {
  public:
    // The end iterator.
    FileIterator();
    explicit FileIterator(const std::string& path);
    // A copy opens the source's directory again and stands on its first entry; a copy of an
    // iterator at its end is at its end.
    FileIterator(const FileIterator& other);
    FileIterator& operator=(const FileIterator& other);
    ~FileIterator();

    FilePath operator*() const;
    void operator++();
    bool operator==(const FileIterator& other) const;
    bool operator!=(const FileIterator& other) const { return !(*this == other); }

  private:
    bool AtEnd() const;

    std::unique_ptr<FileIteratorBackend> backend_;
};

}  // namespace pndk::fs

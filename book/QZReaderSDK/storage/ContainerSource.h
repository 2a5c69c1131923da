// Where the binary storage gets the bytes of its container files from.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "qzio/SimpleStreams.h"
#include "storage/ReadMostlyMutex.h"

namespace qzsdk {

// One open container file, read with positional reads: any number of threads read it at
// once, with no shared file position. Small reads go through a bounded cache of file blocks
// split into independently locked shards, so fragments fetched again cost no system call.
// A read that finds its block takes its shard's lock only to read and writes nothing other
// threads read, so threads reading cached blocks do not slow each other down.
class ContainerFile {
  public:
    // Takes over `file`.
    explicit ContainerFile(FILE* file);
    ~ContainerFile();
    ContainerFile(ContainerFile const&) = delete;
    ContainerFile& operator=(ContainerFile const&) = delete;

    // Reads up to `count` bytes at `offset`; fewer only at the end of the file or on a read
    // error.
    unsigned int readAt(std::uint64_t offset, unsigned char* buffer, unsigned int count) const;
    // The file's length; 0 when it cannot be told.
    std::uint64_t length() const;

    static constexpr std::size_t kBlockSize = 4096;
    // Reads at least this long bypass the cache.
    static constexpr std::size_t kDirectReadSize = 64 * 1024;
    static constexpr std::size_t kShards = 16;
    static constexpr std::size_t kBlocksPerShard = 16;

  private:
    // Number, filled flag and data change only under the shard's write lock. A block read
    // since the clock hand last passed it is marked used and passed over once more before
    // it is replaced.
    struct Block {
        std::uint64_t number = 0;
        bool filled = false;
        std::atomic<bool> used{false};
        // Allocated when the slot is first used, so a small file costs little.
        std::unique_ptr<unsigned char[]> data;
    };
    struct Shard {
        ReadMostlyMutex mutex;
        std::size_t hand = 0;
        // Allocated on the shard's first miss.
        std::unique_ptr<Block[]> blocks;
    };

    unsigned int readDirect(std::uint64_t offset, unsigned char* buffer, unsigned int count) const;
    // The filled block `number` of `shard`, or null; under the shard's lock, either side.
    static Block* findBlock(Shard& shard, std::uint64_t number);
    // Copies from `block` starting at `within` and marks it used.
    static std::size_t copyFromBlock(Block& block, std::size_t within, unsigned char* buffer,
                                     std::size_t count);
    // Under the shard's write lock: an empty slot, else the first one the clock hand finds
    // unused since it last passed.
    static Block& victim(Shard& shard);
    // Copies from block `number` starting at `within`; 0 past the file's end or on an error.
    std::size_t readFromBlock(std::uint64_t number, std::size_t within, unsigned char* buffer,
                              std::size_t count) const;

    FILE* file_;
    int fd_;
    mutable std::unique_ptr<Shard[]> shards_;
};

// A window [offset, offset + length) on a container file with its own cursor.
class ContainerRangeStream : public qzio::__ISimpleIStream {
  public:
    ContainerRangeStream(std::shared_ptr<ContainerFile const> file, std::uint64_t offset,
                         std::uint64_t length)
        : file_(std::move(file)), offset_(offset), length_(length) {}

    using __ISimpleIStream::readBytes;
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override;
    bool isValid() const override { return file_ != nullptr; }
    bool seekAbsolute(unsigned long long position) const override {
        cursor_ = position;
        return true;
    }
    unsigned long long position() const override { return cursor_; }
    unsigned long long dataLength() const override { return length_; }
    // Drops the first `count` bytes (at most the window's length) and rewinds.
    void narrow(std::uint64_t count) {
        count = count < length_ ? count : length_;
        offset_ += count;
        length_ -= count;
        cursor_ = 0;
    }

  private:
    std::shared_ptr<ContainerFile const> file_;
    mutable unsigned long long cursor_ = 0;
    std::uint64_t offset_;
    std::uint64_t length_;
};

// Opens container files read-only, numbers them from 0 in opening order and serves byte
// ranges as windows on the shared file. Every range is checked against the file's length,
// so no stream handed out reaches past the end of its file. Safe for concurrent reads.
class ContainerSource {
  public:
    // A range that does not lie inside its file.
    static constexpr int kRangeOutsideFile = 4;

    virtual ~ContainerSource() = default;

    // 12 when the file cannot be opened, 1 when no more files can be numbered.
    virtual int openContainer(char const* path, unsigned short& index);
    // A stream over [offset, offset + length) of the container, positioned at its start.
    virtual int readRange(std::shared_ptr<qzio::__ISimpleIStream>& stream, unsigned short index,
                          std::uint64_t offset, std::uint64_t length);
    // The file's length; 0 for an unknown index.
    virtual std::uint64_t containerLength(unsigned short index);
    // Forgets a container that did not join the storage; its file closes once no stream
    // over it remains.
    virtual void closeContainer(unsigned short index);

  private:
    // Every stream owns its file through one of the file's handles, the one of the slot of
    // the thread that made it, so threads making and dropping streams at the same time do
    // not all count on one shared reference count.
    struct alignas(64) FileHandle {
        std::shared_ptr<ContainerFile const> file;
    };
    struct OpenFile {
        // All empty once the container is closed.
        std::array<std::shared_ptr<FileHandle const>, ReadMostlyMutex::kSlots> handles;
        std::uint64_t length = 0;
    };
    // The file for a stream made by this thread and its length; null for an unknown index.
    std::shared_ptr<ContainerFile const> lookup(unsigned short index, std::uint64_t& length);

    // Shared by readers; only opening and closing take it alone.
    ReadMostlyMutex mutex_;
    std::vector<OpenFile> files_;
};

}  // namespace qzsdk

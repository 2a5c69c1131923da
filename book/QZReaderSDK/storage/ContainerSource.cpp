// Where the binary storage gets the bytes of its container files from.
#include "storage/ContainerSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include "qzio/FileUtils.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// pread takes a signed off_t, so a larger unsigned offset would turn negative in the cast. The
// reads below compare with this limit before casting.
constexpr std::uint64_t kLargestOffset =
    static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
}  // namespace

// The descriptor is borrowed from the FILE and lives as long as it does. A null file gives -1,
// which readAt and length test before they touch the file.
ContainerFile::ContainerFile(FILE* file)
    : file_(file), fd_(file != nullptr ? ::fileno(file) : -1), shards_(new Shard[kShards]) {}

ContainerFile::~ContainerFile() {
    if (file_ != nullptr) std::fclose(file_);
}

// Loops because pread may return fewer bytes than asked for. An error ends the loop just as the
// end of the file does, so callers see both only as a short count.
unsigned int ContainerFile::readDirect(std::uint64_t offset, unsigned char* buffer,
                                       unsigned int count) const {
    unsigned int done = 0;
    while (done < count) {
        // A read reaching past the largest offset stops there, as the file ends before.
        if (offset + done > kLargestOffset) break;
        const ssize_t got =
            ::pread(fd_, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<unsigned int>(got);
    }
    return done;
}

// The number counts only while the slot is filled: a slot whose last read came up short keeps its
// old number beside overwritten data.
ContainerFile::Block* ContainerFile::findBlock(Shard& shard, std::uint64_t number) {
    if (!shard.blocks) return nullptr;
    for (std::size_t i = 0; i < kBlocksPerShard; ++i) {
        Block& block = shard.blocks[i];
        if (block.filled && block.number == number) return &block;
    }
    return nullptr;
}

std::size_t ContainerFile::copyFromBlock(Block& block, std::size_t within, unsigned char* buffer,
                                         std::size_t count) {
    // Written only when not yet set, so a block read over and over stays a line every
    // reader's core can keep.
    if (!block.used.load(std::memory_order_relaxed)) {
        block.used.store(true, std::memory_order_relaxed);
    }
    // Stops at the block's end: with 4096-byte blocks, 200 bytes wanted at 4000 give 96, and
    // readAt goes on in the next block.
    const std::size_t n = std::min(count, kBlockSize - within);
    std::memcpy(buffer, block.data.get() + within, n);
    return n;
}

ContainerFile::Block& ContainerFile::victim(Shard& shard) {
    for (std::size_t i = 0; i < kBlocksPerShard; ++i) {
        if (!shard.blocks[i].filled) return shard.blocks[i];
    }
    // Every block is filled: the hand clears the marks it passes, so it stops within two
    // rounds.
    for (;;) {
        // With all 16 blocks marked and the hand at 3, the first round clears 3 to 15 and 0 to 2,
        // then block 3 is returned and the hand rests at 4. The write lock keeps readers from
        // marking blocks again meanwhile.
        Block& block = shard.blocks[shard.hand];
        shard.hand = (shard.hand + 1) % kBlocksPerShard;
        if (!block.used.exchange(false, std::memory_order_relaxed)) return block;
    }
}

std::size_t ContainerFile::readFromBlock(std::uint64_t number, std::size_t within,
                                         unsigned char* buffer, std::size_t count) const {
    // Neighbouring blocks fall into different shards, so a sequential read spreads over the locks:
    // block 17 goes to shard 1, block 18 to shard 2.
    Shard& shard = shards_[number % kShards];
    {
        std::shared_lock<ReadMostlyMutex> lock(shard.mutex);
        if (Block* block = findBlock(shard, number)) {
            return copyFromBlock(*block, within, buffer, count);
        }
    }
    // The shared lock is released before this one is taken, hence the second search. The file is
    // read under the write lock, so threads missing the same block wait and then find it filled.
    std::unique_lock<ReadMostlyMutex> lock(shard.mutex);
    // Another thread may have read the block in the meantime.
    if (Block* block = findBlock(shard, number)) {
        return copyFromBlock(*block, within, buffer, count);
    }
    if (!shard.blocks) shard.blocks.reset(new Block[kBlocksPerShard]);
    Block& block = victim(shard);
    // Emptied before the read overwrites its data; otherwise a short read would leave the old
    // number naming the wrong bytes.
    block.filled = false;
    if (!block.data) block.data.reset(new unsigned char[kBlockSize]);
    const std::uint64_t start = number * kBlockSize;
    const auto length = static_cast<std::size_t>(
        readDirect(start, block.data.get(), static_cast<unsigned int>(kBlockSize)));
    // In a 5000-byte file block 1 reads 904 bytes: 10 wanted at 900 give 4, and at 904 or beyond
    // none.
    if (length < kBlockSize) {
        // The file's last block, or a failed read: handed out as read, never kept, so a
        // later attempt reads the file again.
        const std::size_t n = within < length ? std::min(count, length - within) : 0;
        if (n != 0) std::memcpy(buffer, block.data.get() + within, n);
        return n;
    }
    block.number = number;
    block.filled = true;
    return copyFromBlock(block, within, buffer, count);
}

unsigned int ContainerFile::readAt(std::uint64_t offset, unsigned char* buffer,
                                   unsigned int count) const {
    if (fd_ < 0 || buffer == nullptr || offset > kLargestOffset) return 0;
    // A long read neither looks in the cache nor fills it, so it does not push out the blocks
    // small reads come back to.
    if (count >= kDirectReadSize) return readDirect(offset, buffer, count);
    unsigned int done = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        if (at > kLargestOffset) break;
        const std::size_t within = static_cast<std::size_t>(at % kBlockSize);
        // Ten bytes at offset 4090 take 6 from block 0 and then 4 from the start of block 1.
        const std::size_t got =
            readFromBlock(at / kBlockSize, within, buffer + done,
                          std::min<std::size_t>(count - done, kBlockSize - within));
        if (got == 0) break;
        done += static_cast<unsigned int>(got);
        // A block that ended early is the file's last one.
        if (within + got < kBlockSize && done < count) break;
    }
    return done;
}

std::uint64_t ContainerFile::length() const {
    if (fd_ < 0) return 0;
    // This moves the descriptor's file position, which does not disturb reads, since pread ignores
    // it.
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

unsigned int ContainerRangeStream::readBytes(unsigned char* buffer, unsigned int count) const {
    // seekAbsolute accepts any position, so the cursor may lie past the window; this test also
    // keeps the subtraction below from wrapping.
    if (cursor_ >= length_ || buffer == nullptr || file_ == nullptr) return 0;
    auto n = static_cast<unsigned int>(std::min<unsigned long long>(count, length_ - cursor_));
    // A window whose end lies beyond 64 bits has nothing there to read.
    if (offset_ > ~0ULL - cursor_) return 0;
    const unsigned int got = file_->readAt(offset_ + cursor_, buffer, n);
    // Advances only by what arrived, so after a short read the next call goes on at the first
    // missing byte.
    cursor_ += got;
    return got;
}

int ContainerSource::openContainer(char const* path, unsigned short& index) {
    if (path == nullptr || *path == '\0') return result::kCannotOpen;
    FILE* raw = qzio::FilenameUtils::openFile(path, "rb");
    if (raw == nullptr) return result::kCannotOpen;
    auto file = std::make_shared<ContainerFile const>(raw);
    OpenFile open;
    open.length = file->length();
    // Each slot gets a separately allocated handle with its own reference count, and each handle
    // holds one reference to the file.
    for (auto& handle : open.handles) handle = std::make_shared<FileHandle const>(FileHandle{file});
    std::unique_lock<ReadMostlyMutex> lock(mutex_);
    // Index 65535 is the last one given out; with 65536 entries the open is refused, and the file
    // closes as its handles go.
    if (files_.size() > std::numeric_limits<unsigned short>::max()) return result::kFailed;
    index = static_cast<unsigned short>(files_.size());
    files_.push_back(std::move(open));
    return 0;
}

std::shared_ptr<ContainerFile const> ContainerSource::lookup(unsigned short index,
                                                             std::uint64_t& length) {
    std::shared_lock<ReadMostlyMutex> lock(mutex_);
    if (index >= files_.size()) return nullptr;
    OpenFile const& open = files_[index];
    std::shared_ptr<FileHandle const> const& handle = open.handles[ReadMostlyMutex::threadSlot()];
    if (!handle) return nullptr;
    length = open.length;
    // Owned through the handle, pointing at its file.
    return {handle, handle->file.get()};
}

int ContainerSource::readRange(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                               unsigned short index, std::uint64_t offset, std::uint64_t length) {
    std::uint64_t fileLength = 0;
    std::shared_ptr<ContainerFile const> file = lookup(index, fileLength);
    if (!file) return result::kFailed;
    // Compared by subtraction because offset + length could wrap. In a 100-byte file, 20 bytes at
    // 90 are refused, while an empty range at 100 is allowed.
    if (offset > fileLength || length > fileLength - offset) return kRangeOutsideFile;
    stream = std::make_shared<ContainerRangeStream>(std::move(file), offset, length);
    return 0;
}

std::uint64_t ContainerSource::containerLength(unsigned short index) {
    std::shared_lock<ReadMostlyMutex> lock(mutex_);
    // closeContainer empties all handles together under the write lock, so the first one tells for
    // the whole entry.
    if (index >= files_.size() || !files_[index].handles[0]) return 0;
    return files_[index].length;
}

void ContainerSource::closeContainer(unsigned short index) {
    std::unique_lock<ReadMostlyMutex> lock(mutex_);
    // The entry itself stays in the list, so later containers keep their numbers and this one is
    // not given out again.
    if (index < files_.size()) {
        for (auto& handle : files_[index].handles) handle.reset();
    }
}

}  // namespace qzsdk

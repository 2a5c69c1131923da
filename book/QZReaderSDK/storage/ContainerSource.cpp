#include "storage/ContainerSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

#include "qzio/FileUtils.h"

namespace qzsdk {

namespace {
constexpr int kFailed = 1;
constexpr int kCannotOpen = 12;

constexpr std::uint64_t kLargestOffset =
    static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
}  // namespace

ContainerFile::ContainerFile(FILE* file)
    : file_(file), fd_(file != nullptr ? ::fileno(file) : -1), shards_(new Shard[kShards]) {}

ContainerFile::~ContainerFile() {
    if (file_ != nullptr) std::fclose(file_);
}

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

std::size_t ContainerFile::readFromBlock(std::uint64_t number, std::size_t within,
                                         unsigned char* buffer, std::size_t count) const {
    Shard& shard = shards_[number % kShards];
    std::lock_guard<std::mutex> lock(shard.mutex);
    if (!shard.blocks) shard.blocks.reset(new Block[kBlocksPerShard]);
    Block* block = nullptr;
    Block* oldest = &shard.blocks[0];
    for (std::size_t i = 0; i < kBlocksPerShard; ++i) {
        Block& candidate = shard.blocks[i];
        if (candidate.filled && candidate.number == number) {
            block = &candidate;
            break;
        }
        // The victim: an empty slot if there is one, else the least recently used.
        if (!candidate.filled) {
            if (oldest->filled) oldest = &candidate;
        } else if (oldest->filled && candidate.lastUse < oldest->lastUse) {
            oldest = &candidate;
        }
    }
    if (block == nullptr) {
        const std::uint64_t start = number * kBlockSize;
        if (!oldest->data) oldest->data.reset(new unsigned char[kBlockSize]);
        const auto length = static_cast<std::size_t>(
            readDirect(start, oldest->data.get(), static_cast<unsigned int>(kBlockSize)));
        if (length < kBlockSize) {
            // The file's last block, or a failed read: handed out as read, never kept, so
            // a later attempt reads the file again.
            oldest->filled = false;
            const std::size_t n = within < length ? std::min(count, length - within) : 0;
            if (n != 0) std::memcpy(buffer, oldest->data.get() + within, n);
            return n;
        }
        block = oldest;
        block->number = number;
        block->filled = true;
    }
    block->lastUse = ++shard.clock;
    const std::size_t n = std::min(count, kBlockSize - within);
    std::memcpy(buffer, block->data.get() + within, n);
    return n;
}

unsigned int ContainerFile::readAt(std::uint64_t offset, unsigned char* buffer,
                                   unsigned int count) const {
    if (fd_ < 0 || buffer == nullptr || offset > kLargestOffset) return 0;
    if (count >= kDirectReadSize) return readDirect(offset, buffer, count);
    unsigned int done = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        if (at > kLargestOffset) break;
        const std::size_t within = static_cast<std::size_t>(at % kBlockSize);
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
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

unsigned int ContainerRangeStream::readBytes(unsigned char* buffer, unsigned int count) const {
    if (cursor_ >= length_ || buffer == nullptr || file_ == nullptr) return 0;
    auto n = static_cast<unsigned int>(std::min<unsigned long long>(count, length_ - cursor_));
    // A window whose end lies beyond 64 bits has nothing there to read.
    if (offset_ > ~0ULL - cursor_) return 0;
    const unsigned int got = file_->readAt(offset_ + cursor_, buffer, n);
    cursor_ += got;
    return got;
}

int ContainerSource::openContainer(char const* path, unsigned short& index) {
    if (path == nullptr || *path == '\0') return kCannotOpen;
    FILE* raw = qzio::FilenameUtils::openFile(path, "rb");
    if (raw == nullptr) return kCannotOpen;
    auto file = std::make_shared<ContainerFile const>(raw);
    std::uint64_t length = file->length();
    std::unique_lock<std::shared_mutex> lock(mutex_);
    if (files_.size() > std::numeric_limits<unsigned short>::max()) return kFailed;
    index = static_cast<unsigned short>(files_.size());
    files_.push_back(OpenFile{std::move(file), length});
    return 0;
}

bool ContainerSource::lookup(unsigned short index, OpenFile& out) {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    if (index >= files_.size() || !files_[index].file) return false;
    out = files_[index];
    return true;
}

int ContainerSource::readRange(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                               unsigned short index, std::uint64_t offset, std::uint64_t length) {
    OpenFile open;
    if (!lookup(index, open)) return kFailed;
    if (offset > open.length || length > open.length - offset) return kRangeOutsideFile;
    stream = std::make_shared<ContainerRangeStream>(std::move(open.file), offset, length);
    return 0;
}

std::uint64_t ContainerSource::containerLength(unsigned short index) {
    OpenFile open;
    return lookup(index, open) ? open.length : 0;
}

void ContainerSource::closeContainer(unsigned short index) {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    if (index < files_.size()) files_[index].file.reset();
}

}  // namespace qzsdk

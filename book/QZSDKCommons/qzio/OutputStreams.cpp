// Output streams into files, chunked memory and shared byte vectors.
#include "qzio/OutputStreams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "qzio/FileUtils.h"

namespace qzio {

// ---- __SimpleOStream_File

__SimpleOStream_File::__SimpleOStream_File(FILE* file, bool owns)
    : file_(file), owns_(owns), wrapper_(new FileWrapper(file)) {}

// A null or empty path, like a failed open, leaves a null FILE. The wrapper is created all the
// same and turns each write into 0, so the methods need no null check of their own.
__SimpleOStream_File::__SimpleOStream_File(char const* path)
    : __SimpleOStream_File(path != nullptr && *path != '\0'
                               ? SimpleInternalFilenameUtils::openFile(path, "wb")
                               : nullptr,
                           true) {}

__SimpleOStream_File::__SimpleOStream_File(std::string const& path)
    : __SimpleOStream_File(path.c_str()) {}

__SimpleOStream_File::~__SimpleOStream_File() {
    delete wrapper_;
    // Closing also flushes what stdio still holds, so bytes may reach the file only here.
    if (owns_ && file_ != nullptr) std::fclose(file_);
}

unsigned int __SimpleOStream_File::writeBytes(unsigned char const* data, unsigned int count) {
    return wrapper_->writeBytes(data, count);
}

bool __SimpleOStream_File::seekAbsolute(unsigned long long position) {
    if (position > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return false;
    return wrapper_->seek(static_cast<long long>(position), SEEK_SET);
}

unsigned long long __SimpleOStream_File::position() const {
    return wrapper_->currentPosition();
}

// ---- __SimpleOStream_Buffer

__SimpleOStream_Buffer::~__SimpleOStream_Buffer() {
    for (unsigned char* chunk : chunks_) std::free(chunk);
}

// Makes chunk index current with the cursor at its start, adding a chunk when index is one past
// the last. Callers pass an existing index or current_ + 1, so a single new chunk is enough.
bool __SimpleOStream_Buffer::moveToChunk(long index) {
    if (index >= static_cast<long>(chunks_.size())) {
        // Zeroed, so that bytes skipped over by a seek never read as garbage.
        auto* chunk = static_cast<unsigned char*>(std::calloc(1, kChunkSize));
        // Nothing has changed yet, so the stream stays where it was.
        if (chunk == nullptr) return false;
        chunks_.push_back(chunk);
    }
    current_ = index;
    chunkStart_ = chunks_[index];
    cursor_ = chunkStart_;
    // Data stops here, but the end mark can be written at this very address, so a chunk needs at
    // least one byte beyond kChunkData.
    usableEnd_ = chunkStart_ + kChunkData;
    return true;
}

// Fills chunk after chunk from the cursor and overwrites what is there. After a seek back it walks
// through existing chunks before it adds new ones.
unsigned int __SimpleOStream_Buffer::writeBytes(unsigned char const* data, unsigned int count) {
    if (data == nullptr || count == 0) return 0;
    // Short path for single bytes with room in the chunk. It writes no end mark, since the bytes
    // after the data are still zero from calloc.
    if (count == 1 && current_ >= 0 && cursor_ < usableEnd_) {
        *cursor_++ = *data;
    } else {
        unsigned int left = count;
        while (left != 0) {
            // The move waits until there is a byte to store, so a write that exactly fills a chunk
            // does not allocate an empty one.
            if (current_ < 0 || cursor_ == usableEnd_) {
                if (!moveToChunk(current_ + 1)) {
                    // Out of memory: the bytes already stored are kept and counted, and the caller
                    // gets a short count.
                    dataEnd_ = std::max(dataEnd_, position());
                    return count - left;
                }
            }
            auto n = static_cast<unsigned int>(std::min<long>(left, usableEnd_ - cursor_));
            std::memcpy(cursor_, data, n);
            cursor_ += n;
            // The zero byte marks the end of the data; it must never clobber data already
            // written after an overwrite in the middle.
            if (position() >= dataEnd_) *cursor_ = 0;
            data += n;
            left -= n;
        }
    }
    // An overwrite in the middle ends before dataEnd_, and the maximum keeps the data from
    // shrinking.
    dataEnd_ = std::max(dataEnd_, position());
    return count;
}

unsigned long long __SimpleOStream_Buffer::position() const {
    // No chunk exists before the first write.
    if (current_ < 0) return 0;
    return static_cast<unsigned long long>(cursor_ - chunkStart_) +
           static_cast<unsigned long long>(kChunkData) * static_cast<unsigned long long>(current_);
}

// Splits the position into a chunk number and a place in it: if kChunkData were 100, position 250
// would be byte 50 of chunk 2. Any place in an existing chunk is accepted, even past the data
// written.
bool __SimpleOStream_Buffer::seekAbsolute(unsigned long long position) {
    // There is no chunk to stand in yet, so only the start can be reached.
    if (chunks_.empty()) return position == 0;
    unsigned long long index = position / kChunkData;
    if (index < chunks_.size()) {
        moveToChunk(static_cast<long>(index));
        cursor_ = chunkStart_ + position % kChunkData;
        return true;
    }
    // Past every chunk: stand at the end of the data written.
    long last = static_cast<long>(chunks_.size()) - 1;
    moveToChunk(last);
    // dataEnd_ counts from the start of the stream; taking off the chunks before the last gives
    // the place in this one.
    cursor_ = chunkStart_ + (dataEnd_ - static_cast<unsigned long long>(kChunkData) * last);
    return false;
}

// Copies from the cursor without moving it, so the caller must seek to go on.
unsigned int __SimpleOStream_Buffer::copyBytesTo(unsigned char* buffer, unsigned int count) const {
    if (buffer == nullptr || current_ < 0) return 0;
    unsigned long long at = position();
    // A seek inside the last chunk can stand past the data; the subtraction below would then wrap.
    if (at >= dataEnd_) return 0;
    auto want = static_cast<unsigned int>(std::min<unsigned long long>(count, dataEnd_ - at));
    unsigned int copied = 0;
    while (copied < want) {
        unsigned long long index = at / kChunkData;
        if (index >= chunks_.size()) break;
        unsigned int inChunk = static_cast<unsigned int>(at % kChunkData);
        // Stops at the chunk's end: if kChunkData were 100, 30 bytes from position 90 would be
        // copied as 10 and then 20.
        unsigned int n = std::min(want - copied, kChunkData - inChunk);
        std::memcpy(buffer + copied, chunks_[index] + inChunk, n);
        copied += n;
        at += n;
    }
    return copied;
}

// ---- __SimpleOStream_SharedBuffer

__SimpleOStream_SharedBuffer::__SimpleOStream_SharedBuffer(
    std::shared_ptr<std::vector<unsigned char>> bytes)
    : bytes_(std::move(bytes)) {}

// Inserts at the position and shifts later bytes up rather than overwriting them. It takes all of
// count or nothing.
unsigned int __SimpleOStream_SharedBuffer::writeBytes(unsigned char const* data,
                                                      unsigned int count) {
    if (bytes_ == nullptr || data == nullptr || count == 0) return 0;
    // The position is 32-bit: refuse a write that would carry it past that.
    if (count > std::numeric_limits<unsigned int>::max() - position_) return 0;
    // Other holders of the vector may have shortened it, so the position is brought back to its
    // end.
    auto at = std::min<std::size_t>(position_, bytes_->size());
    bytes_->insert(bytes_->begin() + static_cast<std::ptrdiff_t>(at), data, data + count);
    position_ = static_cast<unsigned int>(at) + count;
    return count;
}

// Cuts the vector at the position: with 10 bytes, a seek to 6 drops the last 4 and the next write
// appends. A position past the end is refused and changes nothing.
bool __SimpleOStream_SharedBuffer::seekAbsolute(unsigned long long position) {
    if (bytes_ == nullptr || position > bytes_->size() ||
        position > std::numeric_limits<unsigned int>::max())
        return false;
    bytes_->resize(static_cast<std::size_t>(position));
    position_ = static_cast<unsigned int>(position);
    return true;
}

}  // namespace qzio

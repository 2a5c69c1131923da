// Input streams over files, lazily opened files, memory, shared files and windows.
#include "qzio/InputStreams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "qzio/FileUtils.h"
#include "qzio/OutputStreams.h"

namespace qzio {

namespace {

// Turns reads, seeks and length queries into calls on a FileWrapper, a memory block, an output
// buffer, a shared file or another stream. The file and output-buffer readers use the position of
// what lies beneath them, while the lazy, shared-file and window readers keep a number of their
// own and seek to it at each read. Those numbers are not checked when set; a bad one shows only as
// a read of 0 bytes. A read moves the position by the bytes obtained, not by the bytes asked for.
// Positions above the largest signed 64-bit value cannot be passed to a FILE seek and are refused.
constexpr unsigned long long kMaxSeek =
    static_cast<unsigned long long>(std::numeric_limits<long long>::max());

// A null or empty path gives a null FILE without an attempt to open it, so the callers need only
// one null check.
FILE* openForReading(char const* path) {
    if (path == nullptr || *path == '\0') return nullptr;
    return SimpleInternalFilenameUtils::openFile(path, "rb");
}

}  // namespace

// ---- __SimpleIStream_File

__SimpleIStream_File::__SimpleIStream_File(FILE* file, bool owns)
    : file_(file), owns_(owns), wrapper_(file != nullptr ? new FileWrapper(file) : nullptr) {}

// The stream opened this FILE itself, so it passes true and closes it in the destructor. A failed
// open leaves wrapper_ null and the stream invalid.
__SimpleIStream_File::__SimpleIStream_File(char const* path)
    : __SimpleIStream_File(openForReading(path), true) {}

__SimpleIStream_File::__SimpleIStream_File(std::string const& path)
    : __SimpleIStream_File(path.c_str()) {}

__SimpleIStream_File::~__SimpleIStream_File() {
    // The wrapper holds the FILE without owning it, so it goes first and the FILE is closed
    // separately.
    delete wrapper_;
    if (owns_ && file_ != nullptr) std::fclose(file_);
}

unsigned int __SimpleIStream_File::readBytes(unsigned char* buffer, unsigned int count) const {
    if (buffer == nullptr || count == 0 || wrapper_ == nullptr) return 0;
    return wrapper_->readBytes(buffer, count);
}

bool __SimpleIStream_File::isValid() const {
    return wrapper_ != nullptr;
}

bool __SimpleIStream_File::seekAbsolute(unsigned long long position) const {
    // The cast below would make a larger position negative.
    if (wrapper_ == nullptr || position > kMaxSeek) return false;
    return wrapper_->seek(static_cast<long long>(position), SEEK_SET);
}

unsigned long long __SimpleIStream_File::position() const {
    return wrapper_ == nullptr ? 0 : wrapper_->currentPosition();
}

unsigned long long __SimpleIStream_File::dataLength() const {
    // maxPosition seeks to the end and back, so asking for the length between two reads does not
    // disturb them.
    return wrapper_ == nullptr ? 0 : wrapper_->maxPosition();
}

// ---- __SimpleIStream_LazyFileLoad

__SimpleIStream_LazyFileLoad::__SimpleIStream_LazyFileLoad(char const* path)
    : path_(path != nullptr ? path : "") {}

__SimpleIStream_LazyFileLoad::__SimpleIStream_LazyFileLoad(std::string const& path) : path_(path) {}

// Each call opens the file, seeks to cursor_, reads and closes it again. With cursor_ at 100 and
// 30 bytes left in the file, a read of 50 returns 30 and leaves cursor_ at 130. A file that cannot
// be opened gives 0 and the cursor stays, so a later call can try the same place again.
unsigned int __SimpleIStream_LazyFileLoad::readBytes(unsigned char* buffer,
                                                     unsigned int count) const {
    FILE* file = openForReading(path_.c_str());
    if (file == nullptr) return 0;
    unsigned int got = 0;
    FileWrapper wrapper(file);
    if (cursor_ <= kMaxSeek && wrapper.seek(static_cast<long long>(cursor_), SEEK_SET) &&
        buffer != nullptr && count != 0) {
        got = wrapper.readBytes(buffer, count);
    }
    std::fclose(file);
    cursor_ += got;
    return got;
}

bool __SimpleIStream_LazyFileLoad::seekAbsolute(unsigned long long position) const {
    // Nothing is opened here, so even a position past the end is accepted; the next read then
    // returns 0.
    cursor_ = position;
    return true;
}

unsigned long long __SimpleIStream_LazyFileLoad::dataLength() const {
    FILE* file = openForReading(path_.c_str());
    if (file == nullptr) return 0;
    // The temporary wrapper does not close the FILE, hence the fclose below.
    unsigned long long length = FileWrapper(file).maxPosition();
    std::fclose(file);
    return length;
}

// ---- __SimpleIStream_Buffer

__SimpleIStream_Buffer::__SimpleIStream_Buffer(unsigned char const* data, unsigned int length,
                                               bool copy) {
    if (data == nullptr) return;
    if (copy) {
        // One byte at least, so that an empty copied block still counts as a source.
        copy_ = static_cast<unsigned char*>(std::malloc(length == 0 ? 1 : length));
        // When the allocation fails start_ stays null, so isValid() is false and reads return 0.
        if (copy_ == nullptr) return;
        if (length != 0) std::memcpy(copy_, data, length);
        owned_ = true;
        // From here on the stream points into its own copy, and the caller may release the
        // original.
        data = copy_;
    }
    start_ = data;
    cursor_ = data;
    end_ = data + length;
}

__SimpleIStream_Buffer::~__SimpleIStream_Buffer() {
    if (owned_) std::free(copy_);
}

// Copies what is left at most: with 10 bytes in the block and the cursor at 7, a request for 8
// returns 3. end_ - cursor_ cannot be negative, because seekAbsolute refuses positions beyond the
// end.
unsigned int __SimpleIStream_Buffer::readBytes(unsigned char* buffer, unsigned int count) const {
    if (buffer == nullptr || start_ == nullptr) return 0;
    auto n = static_cast<unsigned int>(
        std::min<unsigned long long>(count, static_cast<unsigned long long>(end_ - cursor_)));
    if (n != 0) std::memcpy(buffer, cursor_, n);
    cursor_ += n;
    return n;
}

bool __SimpleIStream_Buffer::seekAbsolute(unsigned long long position) const {
    // The position equal to the length is allowed; it is the end, where reads return 0.
    if (position > dataLength()) return false;
    cursor_ = start_ + position;
    return true;
}

// ---- __SimpleIStream_Passthrough

__SimpleIStream_Passthrough::__SimpleIStream_Passthrough(__SimpleOStream_Buffer const* buffer,
                                                         bool owns)
    : buffer_(const_cast<__SimpleOStream_Buffer*>(buffer)), owns_(owns) {
    // Reading starts at the first byte, not where the last write left the cursor. The buffer has a
    // single cursor, so this also moves the place of its next write.
    if (buffer_ != nullptr) buffer_->seekAbsolute(0);
}

__SimpleIStream_Passthrough::~__SimpleIStream_Passthrough() {
    if (owns_) delete buffer_;
}

// Copies from the buffer's cursor and then advances it. The result of the seek can be ignored:
// when the read ends exactly at the end of a full last chunk, seekAbsolute returns false but still
// stands at the end of the data, which is the wanted position.
unsigned int __SimpleIStream_Passthrough::readBytes(unsigned char* buffer,
                                                    unsigned int count) const {
    if (buffer_ == nullptr || buffer == nullptr) return 0;
    unsigned int n = buffer_->copyBytesTo(buffer, count);
    // The copy leaves the buffer's cursor alone: move past what was read.
    buffer_->seekAbsolute(buffer_->position() + n);
    return n;
}

bool __SimpleIStream_Passthrough::isValid() const {
    return buffer_ != nullptr && buffer_->isValid();
}

bool __SimpleIStream_Passthrough::seekAbsolute(unsigned long long position) const {
    return buffer_ != nullptr && buffer_->seekAbsolute(position);
}

unsigned long long __SimpleIStream_Passthrough::position() const {
    return buffer_ == nullptr ? 0 : buffer_->position();
}

// ---- __SimpleIStream_SharedFile

__SimpleIStream_SharedFile::__SimpleIStream_SharedFile(std::shared_ptr<MultiAccessFile> const& file)
    : file_(file) {}

unsigned int __SimpleIStream_SharedFile::readBytes(unsigned char* buffer,
                                                   unsigned int count) const {
    if (file_ == nullptr) return 0;
    // A null buffer or an offset too large to seek to comes back as 0 from below, so the cursor
    // does not move.
    unsigned int got = file_->readBytesAt(cursor_, buffer, count);
    cursor_ += got;
    return got;
}

bool __SimpleIStream_SharedFile::seekAbsolute(unsigned long long position) const {
    cursor_ = position;
    return true;
}

unsigned long long __SimpleIStream_SharedFile::dataLength() const {
    return file_ == nullptr ? 0 : file_->getLength();
}

// The copy shares the open file but starts with the same cursor value and then moves alone. The
// reference count keeps the file open until its last user is gone.
int __SimpleIStream_SharedFile::clone(std::shared_ptr<__ISimpleIStream>& out) {
    auto copy = std::make_shared<__SimpleIStream_SharedFile>(file_);
    copy->cursor_ = cursor_;
    out = std::move(copy);
    return 0;
}

// ---- __SimpleIStream_Chunk

__SimpleIStream_Chunk::__SimpleIStream_Chunk(std::shared_ptr<__ISimpleIStream> const& source,
                                             unsigned long long offset, unsigned long long length)
    : stream_(source), offset_(offset), length_(length) {}

__SimpleIStream_Chunk::__SimpleIStream_Chunk(std::shared_ptr<MultiAccessFile> const& file,
                                             unsigned long long offset, unsigned long long length)
    : file_(file), offset_(offset), length_(length) {}

// Clips the request to the window, then adds the window's offset. With offset 100, length 50 and
// the cursor at 40, a request for 20 becomes 10 bytes read at 140.
unsigned int __SimpleIStream_Chunk::readBytes(unsigned char* buffer, unsigned int count) const {
    if (cursor_ >= length_ || buffer == nullptr) return 0;
    auto n = static_cast<unsigned int>(std::min<unsigned long long>(count, length_ - cursor_));
    // A window whose end lies beyond 64 bits has nothing there to read.
    if (offset_ > ~0ULL - cursor_) return 0;
    unsigned long long at = offset_ + cursor_;
    unsigned int got = 0;
    if (stream_ != nullptr) {
        // Other users of the source may have moved it, so it is placed again before each read.
        // These two calls share no lock, unlike the file branch, where readBytesAt holds one.
        if (stream_->seekAbsolute(at)) got = stream_->readBytes(buffer, n);
    } else if (file_ != nullptr) {
        got = file_->readBytesAt(at, buffer, n);
    }
    cursor_ += got;
    return got;
}

bool __SimpleIStream_Chunk::seekAbsolute(unsigned long long position) const {
    // Counted from the start of the window. Past length_ is accepted, and readBytes returns 0
    // there.
    cursor_ = position;
    return true;
}

}  // namespace qzio

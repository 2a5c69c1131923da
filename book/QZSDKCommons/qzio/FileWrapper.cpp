// Small file objects under the file streams: a FILE wrapper and a file shared by many readers.
#include "qzio/FileWrapper.h"

#include <sys/types.h>

#include <limits>

namespace qzio {

// Moves bytes between memory and a C FILE at 64-bit offsets, and lets several readers share one
// FILE position. A shared read checks the offset, takes the mutex, seeks to it and reads, so no
// reader depends on where the last one stopped. In the shared reads a null file, a failed seek and
// the end of the file show up only as a short or zero count.
unsigned int FileWrapper::readBytes(unsigned char* buffer, unsigned int count) {
    if (file_ == nullptr || buffer == nullptr) return 0;
    return static_cast<unsigned int>(std::fread(buffer, 1, count, file_));
}

unsigned int FileWrapper::writeBytes(unsigned char const* data, unsigned int count) {
    if (file_ == nullptr || data == nullptr) return 0;
    return static_cast<unsigned int>(std::fwrite(data, 1, count, file_));
}

bool FileWrapper::seek(long long offset, int whence) {
    if (file_ == nullptr) return false;
    // fseeko takes an off_t; a 32-bit one would cut large offsets, so the build stops instead.
    static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");
    return fseeko(file_, static_cast<off_t>(offset), whence) == 0;
}

unsigned long long FileWrapper::currentPosition() {
    if (file_ == nullptr) return 0;
    off_t pos = ftello(file_);
    // ftello reports failure as -1, which would become a huge unsigned number; 0 therefore means
    // the start or a failure.
    return pos < 0 ? 0 : static_cast<unsigned long long>(pos);
}

unsigned long long FileWrapper::maxPosition() {
    if (file_ == nullptr) return 0;
    off_t saved = ftello(file_);
    unsigned long long end = 0;
    if (fseeko(file_, 0, SEEK_END) == 0) {
        off_t pos = ftello(file_);
        end = pos < 0 ? 0 : static_cast<unsigned long long>(pos);
    }
    // saved is -1 when ftello failed, and then there is no position to go back to.
    if (saved >= 0) fseeko(file_, saved, SEEK_SET);
    return end;
}

namespace {

bool seekable(unsigned long long offset) {
    // seek takes a signed offset: 2^63 would turn negative in the cast, so it is refused first.
    return offset <= static_cast<unsigned long long>(std::numeric_limits<long long>::max());
}

}  // namespace

MultiAccessFile::MultiAccessFile(FILE* file)
    : file_(file), wrapper_(file != nullptr ? new FileWrapper(file) : nullptr) {}

MultiAccessFile::~MultiAccessFile() {
    // The wrapper only borrows the FILE, so deleting it closes nothing.
    delete wrapper_;
    if (file_ != nullptr) std::fclose(file_);
}

unsigned int MultiAccessFile::readBytesAt(unsigned long long offset, unsigned char* buffer,
                                          unsigned int count) {
    if (wrapper_ == nullptr || !seekable(offset)) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!wrapper_->seek(static_cast<long long>(offset), SEEK_SET)) return 0;
    return wrapper_->readBytes(buffer, count);
}

unsigned long long MultiAccessFile::getLength() {
    if (wrapper_ == nullptr) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    // Leaves the shared position at the end; readBytesAt seeks before it reads.
    if (!wrapper_->seek(0, SEEK_END)) return 0;
    return wrapper_->currentPosition();
}

unsigned int MultiAccessFileWrapper::readBytesAt(unsigned long long offset, unsigned char* buffer,
                                                 unsigned int count) {
    if (wrapper_ == nullptr || !seekable(offset)) return 0;
    // Orders only calls made through this object, not other users of the same FileWrapper.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!wrapper_->seek(static_cast<long long>(offset), SEEK_SET)) return 0;
    return wrapper_->readBytes(buffer, count);
}

unsigned long long MultiAccessFileWrapper::getLength() {
    if (wrapper_ == nullptr) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!wrapper_->seek(0, SEEK_END)) return 0;
    return wrapper_->currentPosition();
}

}  // namespace qzio

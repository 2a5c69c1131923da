// A blob or clob of Ion input read as a stream of its own.
#include "ionsdk/BlobStream.h"

#include <utility>

namespace ionsdk {

BlobStream::BlobStream(std::shared_ptr<qzio::__ISimpleIStream> source, unsigned long long offset,
                       unsigned long long length)
    : source_(std::move(source)), offset_(offset), length_(length) {
    seekAbsolute(0);
}

unsigned int BlobStream::readBytes(unsigned char* buffer, unsigned int count) const {
    if (!source_ || buffer == nullptr || position_ >= length_) return 0;
    unsigned long long remaining = length_ - position_;
    if (count > remaining) count = static_cast<unsigned int>(remaining);
    unsigned int got = source_->readBytes(buffer, count);
    if (got > count) got = count;  // never trust a source past what was asked
    position_ += got;
    return got;
}

bool BlobStream::isValid() const {
    return source_ && source_->isValid();
}

bool BlobStream::seekAbsolute(unsigned long long position) const {
    if (!source_ || position >= length_) return false;
    if (!source_->seekAbsolute(offset_ + position)) return false;
    position_ = position;
    return true;
}

}  // namespace ionsdk

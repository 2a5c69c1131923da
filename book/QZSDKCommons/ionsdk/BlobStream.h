// A blob or clob of Ion input read as a stream of its own.
#pragma once

#include <memory>

#include "qzio/SimpleStreams.h"

namespace ionsdk {

// Reads `length` bytes that start at `offset` of a source stream. The source is the
// blob's own stream (a clone of the parser's input, or a copy of the bytes) and its
// cursor is moved by this stream.
class BlobStream : public qzio::__ISimpleIStream {
  public:
    BlobStream(std::shared_ptr<qzio::__ISimpleIStream> source, unsigned long long offset,
               unsigned long long length);

    using qzio::__ISimpleIStream::readBytes;
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override;
    bool isValid() const override;
    // Positions inside the blob; the blob's length itself is refused.
    bool seekAbsolute(unsigned long long position) const override;
    unsigned long long position() const override { return position_; }
    unsigned long long dataLength() const override { return length_; }

  private:
    std::shared_ptr<qzio::__ISimpleIStream> source_;
    unsigned long long offset_;
    mutable unsigned long long position_ = 0;
    unsigned long long length_;
};

}  // namespace ionsdk

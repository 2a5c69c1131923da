// Output streams into files, chunked memory and shared byte vectors.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qzio/FileWrapper.h"
#include "qzio/SimpleStreams.h"

namespace qzio {

// Writes a FILE, owned or borrowed.
class __SimpleOStream_File : public __ISimpleOStream {
  public:
    __SimpleOStream_File(FILE* file, bool owns);
    explicit __SimpleOStream_File(char const* path);
    explicit __SimpleOStream_File(std::string const& path);
    ~__SimpleOStream_File() override;
    __SimpleOStream_File(__SimpleOStream_File const&) = delete;
    __SimpleOStream_File& operator=(__SimpleOStream_File const&) = delete;

    unsigned int writeBytes(unsigned char const* data, unsigned int count) override;
    bool isValid() const override { return file_ != nullptr; }
    bool seekAbsolute(unsigned long long position) override;
    unsigned long long position() const override;

  private:
    FILE* file_;
    bool owns_;
    FileWrapper* wrapper_;
};

// In-memory output in chunks of 2048 bytes that never move. Each chunk holds at most 2047
// data bytes; the last byte is room for the zero byte stored after every write.
class __SimpleOStream_Buffer : public __ISimpleOStream {
  public:
    static constexpr unsigned int kChunkSize = 2048;
    static constexpr unsigned int kChunkData = kChunkSize - 1;

    __SimpleOStream_Buffer() = default;
    ~__SimpleOStream_Buffer() override;
    __SimpleOStream_Buffer(__SimpleOStream_Buffer const&) = delete;
    __SimpleOStream_Buffer& operator=(__SimpleOStream_Buffer const&) = delete;

    unsigned int writeBytes(unsigned char const* data, unsigned int count) override;
    bool isValid() const override { return true; }
    // Moves to p when its chunk exists; otherwise to the end of the data written, false.
    bool seekAbsolute(unsigned long long position) override;
    unsigned long long position() const override;
    // Copies from the cursor onward, never past the end of the data written.
    unsigned int copyBytesTo(unsigned char* buffer, unsigned int count) const;
    // The number of bytes written, counted to the furthest position ever reached.
    unsigned long long dataLength() const { return dataEnd_; }

  private:
    bool moveToChunk(long index);

    std::vector<unsigned char*> chunks_;
    long current_ = -1;
    unsigned char* chunkStart_ = nullptr;
    unsigned char* cursor_ = nullptr;
    unsigned char* usableEnd_ = nullptr;
    unsigned long long dataEnd_ = 0;
};

// Inserts bytes at its position into a vector shared with the caller.
class __SimpleOStream_SharedBuffer : public __ISimpleOStream {
  public:
    explicit __SimpleOStream_SharedBuffer(std::shared_ptr<std::vector<unsigned char>> bytes);

    unsigned int writeBytes(unsigned char const* data, unsigned int count) override;
    bool isValid() const override { return true; }
    // Cuts the vector to p bytes and moves there; false beyond its size or 32 bits.
    bool seekAbsolute(unsigned long long position) override;
    unsigned long long position() const override { return position_; }
    // The vector the stream writes into.
    std::shared_ptr<std::vector<unsigned char>> const& getBuffer() const { return bytes_; }

  private:
    std::shared_ptr<std::vector<unsigned char>> bytes_;
    unsigned int position_ = 0;
};

}  // namespace qzio

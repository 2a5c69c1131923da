// The book SDK's seekable input stream and image format ids, as the image decoders use them.
// These declarations stand in until the SDK's own headers are part of the build; they follow
// the same virtual layout so that the SDK's streams can be passed unchanged.
#pragma once

#include <cstdint>
#include <memory>

namespace qzio {

class __ISimpleIStream {
public:
    virtual ~__ISimpleIStream() = default;
    // Copies up to count bytes from the current position; returns the number copied.
    virtual unsigned readBytes(uint8_t* buffer, unsigned count) const = 0;
    virtual unsigned readBytes(uint8_t* buffer, unsigned count, int& status) const {
        status = 0;
        return readBytes(buffer, count);
    }
    virtual bool isValid() const = 0;
    virtual bool seekAbsolute(uint64_t position) const = 0;
    virtual uint64_t position() const = 0;
    virtual uint64_t dataLength() const = 0;
    virtual bool isCloneable() const { return false; }
    virtual int clone(std::shared_ptr<__ISimpleIStream>& out) const {
        out.reset();
        return 1;
    }
};

}  // namespace qzio

namespace qzsdk {

// Symbol ids of the image format names in the book format's shared symbol table.
enum eImageFileFormat : int {
    kImageFormatPng = 284,
    kImageFormatJpg = 285,
    kImageFormatGif = 286,
    kImageFormatJxr = 548,
    kImageFormatBpg = 612,
};

}  // namespace qzsdk

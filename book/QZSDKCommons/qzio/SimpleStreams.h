// Seekable byte streams shared across the book SDK.
#pragma once

#include <memory>

namespace qzio {

// A seekable input stream. Positions and lengths are 64-bit; counts of one read are 32-bit.
class __ISimpleIStream {
public:
    virtual ~__ISimpleIStream() = default;

    // Reads up to count bytes at the cursor and advances it; 0 at the end or on failure.
    virtual unsigned int readBytes(unsigned char* buffer, unsigned int count) const = 0;
    virtual unsigned int readBytes(unsigned char* buffer, unsigned int count, int& status) const {
        status = 0;
        return readBytes(buffer, count);
    }
    virtual bool isValid() const = 0;
    virtual bool seekAbsolute(unsigned long long position) const = 0;
    virtual unsigned long long position() const = 0;
    virtual unsigned long long dataLength() const = 0;
    virtual bool isCloneable() { return false; }
    // Makes an independent stream over the same data with its own cursor; 1 when the
    // stream cannot be cloned.
    virtual int clone(std::shared_ptr<__ISimpleIStream>& out) {
        out.reset();
        return 1;
    }
};

// A seekable output stream.
class __ISimpleOStream {
public:
    virtual ~__ISimpleOStream() = default;

    virtual unsigned int writeBytes(unsigned char const* data, unsigned int count) = 0;
    virtual bool isValid() const = 0;
    virtual bool seekAbsolute(unsigned long long position) = 0;
    virtual unsigned long long position() const = 0;
};

}  // namespace qzio

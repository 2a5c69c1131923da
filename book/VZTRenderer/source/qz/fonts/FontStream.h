// A font supplied as a byte stream (by an application, or over a file). The font back end
// relies only on isValid, size and read.
#pragma once

#include <cstdint>

namespace qz::fontaccess {

class FontStream {
  public:
    virtual ~FontStream() = default;

    // A source is attached.
    virtual bool hasSource() = 0;
    // Copies up to count bytes from the current position; returns how many were copied.
    virtual unsigned read(uint8_t* buffer, unsigned count) = 0;
    virtual bool isValid() = 0;
    virtual uint64_t position() = 0;
    // Moves to an absolute position; false when the stream refuses.
    virtual bool seek(uint64_t position) = 0;
    // Total length in bytes.
    virtual uint64_t size() = 0;
};

}  // namespace qz::fontaccess

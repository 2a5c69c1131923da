// A text buffer seen as well-formed UTF-8 with the byte offset of every character, so that
// character offsets read from a book can be checked and never lead past the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qzds/SharedUnicodeBuf.h"

namespace qzsdk {

class Utf8Chars {
  public:
    // Decodes the buffer. Malformed bytes and zero characters become U+FFFD, one character
    // per byte, so character counts match any decoder of the result.
    explicit Utf8Chars(qzds::SharedUnicodeBuf const& text);

    unsigned size() const { return static_cast<unsigned>(offsets_.size()) - 1; }
    // Byte offset of a character; size() gives the byte length.
    std::uint32_t byteOf(unsigned index) const { return offsets_[index]; }
    std::uint32_t byteLength() const { return offsets_.back(); }
    unsigned char const* data() const { return data_; }
    // True when the bytes are those of the buffer itself (nothing had to be rewritten).
    bool isOriginal() const { return original_; }
    bool isObjectReplacement(unsigned index) const;
    // The code point of a character (index below size()).
    std::uint32_t at(unsigned index) const;

  private:
    void appendCodePoint(std::uint32_t codePoint);

    std::string rewritten_;
    unsigned char const* data_ = nullptr;
    std::vector<std::uint32_t> offsets_;
    bool original_ = true;
};

// The length of the well-formed UTF-8 sequence at `p` (1 to 4), or 0 when it is malformed,
// is a zero byte, or runs past `end`.
unsigned utf8SequenceLength(unsigned char const* p, unsigned char const* end);

}  // namespace qzsdk

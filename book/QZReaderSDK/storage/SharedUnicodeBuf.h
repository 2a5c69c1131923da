// The text buffer that the book SDK hands to its clients: the shared, copy-on-write
// Unicode buffer, whose edits answer the SDK's result codes.
#pragma once

#include <cstdint>

#include "qzds/SharedUnicodeBuf.h"

namespace qzsdk {

// The encoding of byte input: 0 UTF-8, 1 ASCII, 2 UTF-16, 3 UTF-32.
using EncodingType = qzds::EncodingType;

class SharedUnicodeBuf : public qzds::SharedUnicodeBuf {
  public:
    SharedUnicodeBuf() = default;
    // Shares the other buffer's bytes.
    SharedUnicodeBuf(SharedUnicodeBuf const& other) = default;
    SharedUnicodeBuf& operator=(SharedUnicodeBuf const& other) = default;
    // `length` characters of `other` from character `start`; `flag` as the base's range.
    SharedUnicodeBuf(SharedUnicodeBuf const& other, unsigned start, unsigned length, bool flag)
        : qzds::SharedUnicodeBuf(other, start, length, flag) {}
    // A copy of `length` bytes of text in `encoding`.
    SharedUnicodeBuf(std::uint8_t const* data, unsigned length, EncodingType encoding)
        : qzds::SharedUnicodeBuf(data, length, encoding) {}
    ~SharedUnicodeBuf() override = default;

    // Inserts bytes of the buffer's own encoding before the character; an offset past the
    // end appends. 38 without text, 19 for bytes of another encoding.
    int insertText(std::uint8_t const* data, unsigned length, unsigned charOffset,
                   EncodingType encoding);
    // 38, and no change, for a count of 0 or an offset past the text; a count that runs
    // past the end deletes up to the end.
    int deleteText(unsigned charOffset, unsigned count);
    EncodingType getEncoding() const { return encoding(); }

    // The SDK code of a data-layer result.
    static int toSdkResult(int dataResult);
};

}  // namespace qzsdk

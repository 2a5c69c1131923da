// One-character decoders of the four text encodings and the UTF-8 encoder.
#include "qzds/UnicodeDecoders.h"

namespace qzds {

namespace {

// Bytes are turned into one code point at a time, and walkCharacters and countCharacters repeat
// that over a stretch of text. The read position comes from at, and advance writes the new one
// back, so a caller passing a null cursor simply decodes the character at data. A result of 0
// means either that the input is used up or that a zero character was read, and both loops stop on
// it.
unsigned char const* at(unsigned char const* data, unsigned char const** cursor) {
    return cursor != nullptr && *cursor != nullptr ? *cursor : data;
}

void advance(unsigned char const** cursor, unsigned char const* to) {
    if (cursor != nullptr) *cursor = to;
}

}  // namespace

// The lead byte tells how many trailing bytes follow and supplies the top bits; each trailing byte
// then adds six more. For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
unsigned int utf8to32(unsigned char const* data, unsigned char const** cursor,
                      unsigned char const* end) {
    unsigned char const* p = at(data, cursor);
    if (p == nullptr || p >= end || *p == 0) return 0;
    unsigned char lead = *p;
    if (lead < 0x80) {
        advance(cursor, p + 1);
        return lead;
    }
    if (lead < 0xC0) {  // a continuation byte where a character should start
        advance(cursor, p + 1);
        return '?';
    }
    int trailing;
    unsigned int value;
    if (lead < 0xE0) {
        trailing = 1, value = lead & 0x1F;
    } else if (lead < 0xF0) {
        trailing = 2, value = lead & 0x0F;
    } else if (lead < 0xF8) {
        trailing = 3, value = lead & 0x07;
    } else if (lead < 0xFC) {
        trailing = 4, value = lead & 0x03;
    } else {
        trailing = 5, value = lead & 0x01;
    }
    unsigned char const* q = p + 1;
    for (int i = 0; i < trailing; ++i, ++q) {
        // The cursor stays on the byte that broke the sequence, so a character starting there is
        // still decoded: C3 41 gives U+FFFD and then 'A'.
        if (q >= end || (*q & 0xC0) != 0x80) {
            advance(cursor, q);
            return kReplacementCharacter;
        }
        value = (value << 6) | (*q & 0x3F);
    }
    advance(cursor, q);
    return value;
}

unsigned int ASCIIto32(unsigned char const* data, unsigned char const** cursor,
                       unsigned char const* end) {
    unsigned char const* p = at(data, cursor);
    if (p == nullptr || p >= end) return 0;
    advance(cursor, p + 1);
    return *p;
}

unsigned int utf16to32(unsigned char const* data, unsigned char const** cursor,
                       unsigned char const* end) {
    unsigned char const* p = at(data, cursor);
    if (p == nullptr || p >= end) return 0;
    // Jumping to end on a leftover byte lets the calling loops finish.
    if (end - p < 2) {
        advance(cursor, end);
        return kReplacementCharacter;
    }
    // Units are read high byte first.
    unsigned int unit = (static_cast<unsigned int>(p[0]) << 8) | p[1];
    if (unit >= 0xD800 && unit <= 0xDBFF && end - p >= 4) {
        unsigned int low = (static_cast<unsigned int>(p[2]) << 8) | p[3];
        if (low >= 0xDC00 && low <= 0xDFFF) {
            advance(cursor, p + 4);
            // Each surrogate carries ten bits: D83D DE00 gives 0xF400 | 0x200 = 0xF600, plus
            // 0x10000 is 0x1F600.
            return (((unit & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
        }
    }
    advance(cursor, p + 2);
    return unit;
}

unsigned int utf32to32(unsigned char const* data, unsigned char const** cursor,
                       unsigned char const* end) {
    unsigned char const* p = at(data, cursor);
    if (p == nullptr || p >= end) return 0;
    if (end - p < 4) {
        advance(cursor, end);
        return kReplacementCharacter;
    }
    advance(cursor, p + 4);
    return (static_cast<unsigned int>(p[0]) << 24) | (static_cast<unsigned int>(p[1]) << 16) |
           (static_cast<unsigned int>(p[2]) << 8) | p[3];
}

Decoder decoderFor(int encoding) {
    // The order must match the numbers in EncodingType, because the encoding is used directly as
    // the index.
    static constexpr Decoder kDecoders[] = {utf8to32, ASCIIto32, utf16to32, utf32to32};
    if (encoding < 0 || encoding > 3) return nullptr;
    return kDecoders[encoding];
}

unsigned char const* walkCharacters(Decoder decoder, unsigned char const* start,
                                    unsigned char const* end, unsigned long long count) {
    unsigned char const* cursor = start;
    if (decoder == nullptr || start == nullptr) return start;
    for (unsigned long long i = 0; i < count && cursor < end; ++i) {
        // utf8to32 stays on a zero character while the other three decoders step over it;
        // restoring the saved position makes the walk end at the zero for all of them.
        unsigned char const* before = cursor;
        unsigned int value = decoder(start, &cursor, end);
        if (value == 0) {  // a zero character ends the text
            cursor = before;
            break;
        }
    }
    return cursor;
}

unsigned int countCharacters(Decoder decoder, unsigned char const* start,
                             unsigned char const* end) {
    if (decoder == nullptr || start == nullptr) return 0;
    unsigned int count = 0;
    unsigned char const* cursor = start;
    // In UTF-8 and ASCII a byte from 1 to 0x7F is a character of its own.
    const bool bytewise = decoder == utf8to32 || decoder == ASCIIto32;
    while (cursor < end) {
        // Subtracting 1 wraps a zero byte to a huge value, so one comparison turns away both 0 and
        // the bytes from 0x80 up, which go to the decoder.
        if (bytewise && static_cast<unsigned int>(*cursor) - 1u < 0x7Fu) {
            ++cursor;
        } else if (decoder(start, &cursor, end) == 0) {
            break;
        }
        ++count;
    }
    return count;
}

}  // namespace qzds

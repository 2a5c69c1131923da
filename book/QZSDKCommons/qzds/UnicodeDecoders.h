// One-character decoders of the four text encodings and the UTF-8 encoder.
#pragma once

namespace qzds {

enum EncodingType : int { UTF8 = 0, ASCII = 1, UTF16 = 2, UTF32 = 3 };

constexpr unsigned int kReplacementCharacter = 0xFFFD;

// Decodes the character at *cursor (at data when cursor is null) and moves *cursor past it.
// Never reads at or beyond end: nothing left gives 0 without advancing; a sequence cut by
// the end or by a byte that does not belong to it gives U+FFFD.
using Decoder = unsigned int (*)(unsigned char const* data, unsigned char const** cursor,
                                 unsigned char const* end);

unsigned int utf8to32(unsigned char const* data, unsigned char const** cursor,
                      unsigned char const* end);
unsigned int ASCIIto32(unsigned char const* data, unsigned char const** cursor,
                       unsigned char const* end);
unsigned int utf16to32(unsigned char const* data, unsigned char const** cursor,
                       unsigned char const* end);
unsigned int utf32to32(unsigned char const* data, unsigned char const** cursor,
                       unsigned char const* end);

// The decoder of an encoding; null for a value outside EncodingType.
Decoder decoderFor(int encoding);

// Walks up to count characters from start, stopping at end or after a zero character;
// returns the position reached.
unsigned char const* walkCharacters(Decoder decoder, unsigned char const* start,
                                    unsigned char const* end, unsigned long long count);

// Counts the characters from start to end, stopping at a zero character.
unsigned int countCharacters(Decoder decoder, unsigned char const* start,
                             unsigned char const* end);

}  // namespace qzds

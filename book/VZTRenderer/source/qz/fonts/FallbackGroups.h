// Unicode block classes: every code point belongs to one FallbackGroup, which keys the
// fallback-group preference table.
#pragma once

#include <cstdint>
#include <vector>

namespace qz::fontaccess {

// 0-179 scripts and symbol kinds in alphabetical order of their names, 180 private use,
// 181 no block, 182 special-purpose blocks, 183 the end class (U+110000 and above).
using FallbackGroup = uint8_t;

namespace groups {
constexpr FallbackGroup kArabic = 4;
constexpr FallbackGroup kBopomofo = 13;
constexpr FallbackGroup kCjkIdeographs = 18;
constexpr FallbackGroup kCjkIdeographsSupplementary = 19;
constexpr FallbackGroup kCjkRadicalsAndStrokes = 20;
constexpr FallbackGroup kCjkSymbolsAndPunctuation = 21;
constexpr FallbackGroup kCombiningMarks = 29;
constexpr FallbackGroup kCoptic = 30;
constexpr FallbackGroup kCyrillic = 34;
constexpr FallbackGroup kDevanagari = 36;
constexpr FallbackGroup kDingbats = 37;
constexpr FallbackGroup kEmoji = 45;
constexpr FallbackGroup kEnclosedAlphanumerics = 46;
constexpr FallbackGroup kGreek = 52;
constexpr FallbackGroup kHangul = 56;
constexpr FallbackGroup kIdeographicDescription = 61;
constexpr FallbackGroup kKana = 68;
constexpr FallbackGroup kKanbun = 69;
constexpr FallbackGroup kLatin = 78;
constexpr FallbackGroup kLetterlikeSymbols = 80;
constexpr FallbackGroup kOttomanSiyaqNumbers = 129;
constexpr FallbackGroup kPunctuation = 138;
constexpr FallbackGroup kSymbols = 154;
constexpr FallbackGroup kVedic = 173;
constexpr FallbackGroup kPrivateUse = 180;
constexpr FallbackGroup kNoBlock = 181;
constexpr FallbackGroup kSpecials = 182;
constexpr FallbackGroup kEnd = 183;
}  // namespace groups

// The range table: 341 words in ascending order of start, each start in bits 0-20 and the
// group in bits 21-28. An entry covers the code points up to the next entry's start.
const std::vector<uint32_t>& fallbackGroupRanges();

inline uint32_t rangeStart(uint32_t entry) {
    return entry & 0x1FFFFFu;
}
inline FallbackGroup rangeGroup(uint32_t entry) {
    return FallbackGroup((entry >> 21) & 0xFFu);
}

// The class of a code point: the group of the last entry whose start is not above it.
FallbackGroup fallbackGroupOf(uint32_t codePoint);

}  // namespace qz::fontaccess

// Script classes and tags: whether an ICU script is Han or kana, and its ISO 15924 and
// OpenType tags. Tags are 32-bit values with the first letter in the most significant byte.
#pragma once

#include <unicode/uscript.h>

#include <cstdint>

namespace qz {

using ScriptTag = uint32_t;

constexpr ScriptTag makeScriptTag(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(d));
}

// Han (plain, simplified, traditional), Japanese, hiragana, katakana or either kana.
bool isHanOrKanaScript(UScriptCode script);
// The ISO 15924 tag; "Hani" for every Han kind and Japanese, "Kana" for either kana, "Zzzz"
// for the invalid code and for codes ICU has no name for.
ScriptTag iso15924Tag(UScriptCode script);
// The OpenType script tag for the shaper and font feature lookups; "DFLT" for the invalid code
// and for codes ICU has no name for.
ScriptTag openTypeScriptTag(UScriptCode script);

}  // namespace qz

// The compiled hyphenation pack ("res/bin"): little-endian levels of libhyphen's pattern
// automaton (states, transitions, string pool), each read into one libhyphen dictionary and
// chained after the one before.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qz/render/text/Hyphenation.h"

namespace qz {

inline constexpr uint16_t kHyphenationPackVersion = 2;
inline constexpr size_t kHyphenationPackHeaderSize = 4;
inline constexpr size_t kHyphenationLevelHeaderSize = 36;
inline constexpr size_t kHyphenationStateSize = 8;
inline constexpr size_t kHyphenationTransitionSize = 4;

// The pack's dictionary chain; null (after a message for a bad header) when no level reads.
// Every count, offset and state number is checked against the data before it is used, and an
// automaton that could loop or match outside a word is refused.
HyphenDictPtr readHyphenationPack(const uint8_t* data, size_t size);

}  // namespace qz

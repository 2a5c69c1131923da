// The characters a run shows under a text transform or small capitals, kept apart from the
// paragraph's own characters, with the map from each source character to its transformed ones.
#pragma once

#include <cstdint>
#include <vector>

#include "qz/render/text/UnicodeEntry.h"

namespace qz {

class CaseTransformBuffer {
  public:
    // The transformed characters; cluster flags are marked on them as on the paragraph's.
    UnicodeEntryArray characters;
    // offsets[k] is the index in characters of the first transformed character of source
    // character first + k; one entry more than the source count, the last the total.
    std::vector<int32_t> offsets;
    int32_t first = 0;  // inclusive range of source characters covered
    int32_t last = 0;
    int32_t count = 0;  // last - first + 1; 0 when the buffer is empty

    bool empty() const { return count == 0; }
    // Empty, range 0..0.
    void clear();
    // Offsets k -> k over [a, b]; with copy, the source characters a..b are copied in too.
    void setIdentity(const UnicodeEntry* source, int32_t a, int32_t b, bool copy);
    // Sets the range [a, b] and sizes the offsets for it, characters emptied.
    void setRange(int32_t a, int32_t b);
    // This buffer becomes the slice of other over source characters [a, b], its offsets
    // re-based; false (and this buffer unchanged) unless the range lies inside other's.
    bool subRange(const CaseTransformBuffer& other, int32_t a, int32_t b);
    // Drops everything after source character c (inside the range).
    void truncateAfter(int32_t c);
    // The offsets entry of source character c, or -1 outside first..last+1.
    int32_t map(int32_t c) const;
    // The transformed character at a mapped index.
    const UnicodeEntry& entryAt(int32_t mapped) const { return characters[mapped]; }
    void append(uint32_t codePoint);
};

}  // namespace qz

// The parsed "kern" table of a font (both the 16-bit and the 32-bit header layouts); only
// format-0 pair subtables are kept.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qz::fontaccess {

struct KernSubtable {
    uint32_t pairCount = 0;  // 0 for a subtable that was skipped
    // (left glyph << 16) | right glyph -> value in font units.
    std::unordered_map<uint32_t, int16_t> pairs;
    uint8_t format = 0;
    bool horizontal = false;
    bool crossStream = false;
    bool overrides = false;
};

struct KernTable {
    std::vector<KernSubtable> subtables;

    // The first subtable that has the pair gives the value, scaled by fontSize / unitsPerEm;
    // values are never summed. False when no subtable has the pair.
    bool lookup(uint16_t left, uint16_t right, float fontSize, uint32_t unitsPerEm, float& value,
                bool& overrides) const;
};

// None for absent, unusable or malformed data.
std::optional<KernTable> parseKernTable(const uint8_t* data, uint32_t length);

}  // namespace qz::fontaccess

// The visual (left-to-right) order of a line's runs by the reordering rule of the Unicode
// Bidirectional Algorithm, bounded by the paragraph's explicit bidi controls.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <unordered_map>
#include <vector>

namespace qz {

// One explicit bidi control inserted into a paragraph, with the level the algorithm gave it.
struct BidiControl {
    uint32_t character = 0;
    uint8_t level = 0;
};

// Controls by the index of the character they stand before; the index one past the last
// character holds those that close at the paragraph's end.
using BidiControlMap = std::unordered_map<int32_t, std::deque<BidiControl>>;

// What the reordering needs of a run: its first character and its bidi level.
struct RunLevel {
    int32_t firstCharacter = 0;
    uint8_t level = 0;
};

// Appends to outOrder the indices of runs (in logical order) as they stand from left to right.
// Controls placed before each run's first character, and those filed under the last run's
// first character + 1, bound the reordered stretches but are never emitted.
void computeVisualRunOrder(const BidiControlMap& bidiControls, std::span<const RunLevel> runs,
                           std::vector<int32_t>& outOrder);

}  // namespace qz

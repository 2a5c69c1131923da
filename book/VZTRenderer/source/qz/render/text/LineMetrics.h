// The vertical metrics of a style or a run: ascent above and descent below the baseline, the
// height the line needs, and the baseline style applied.
#pragma once

#include <cstdint>

#include "qzsdk/SymbolIDs.h"

namespace qz {

struct LineMetrics {
    float fontSize = 0;
    float ascent = 0;   // above the baseline, positive
    float descent = 0;  // below the baseline, zero or negative
    float xHeight = 0;
    float capHeight = 0;
    float lineHeight = 0;
    float minHeight = 0;  // the least height the baseline-style rule keeps
    // Two values that belong to the record's owner; assignment keeps them.
    int32_t ownerData[2] = {0, 0};
    qzsdk::SymbolID baselineStyle = 0;  // the baseline_style applied, 0 when none
    uint8_t vertical = 0;               // central-baseline metrics, as in vertical text

    bool isEmpty() const { return lineHeight == 0 && minHeight == 0; }
};

}  // namespace qz

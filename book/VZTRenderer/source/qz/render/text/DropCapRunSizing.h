// The arithmetic of drop-cap sizing: what the drop-cap glyphs measure, and the scale and gap
// that make them span their lines.
#pragma once

#include <cstdint>

#include "qz/render/text/LineMetrics.h"

namespace qz {

// What the walk over a paragraph's drop-cap runs measures.
struct DropCapMeasure {
    float widest = 1.0f;   // the largest font_scale, at least 1
    float height = 0;      // the largest cap height (em size for Chinese and Japanese)
    float top = 0;         // the highest glyph top above the baseline
    float depth = 0;       // how deep the glyphs and underlines reach below it
    bool complete = true;  // false when a run had no font
};

// The scale that makes letters of the measure span lines of the paragraph's metrics, from
// the target height (cap height, or em size for Chinese and Japanese) of the first line to
// the last line's baseline, or less when their depth would reach below the last line; gap
// receives the shift below the first line. False when the measure gives nothing to scale by
// (no font, no height, no lines): the letters then keep their size.
bool dropCapScaleFor(const DropCapMeasure& measure, float target, int32_t lines,
                     const LineMetrics& metrics, float& scale, float& gap);

}  // namespace qz

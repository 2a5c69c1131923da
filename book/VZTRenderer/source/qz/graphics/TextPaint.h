// The fill and stroke with which the glyphs of a text run are painted (resolved from the
// style by StyleTextPaint in the style layer).
#pragma once

#include <cstdint>

namespace qz {

struct TextPaint {
    uint32_t strokeColor = 0xFF000000u;  // outline colour, ARGB
    uint32_t fillColor = 0xFF000000u;    // glyph fill colour, ARGB
    float strokeWidth = 0.0f;            // outline width in pixels; 0 means no outline
    float opacity = 1.0f;                // the style's fill opacity
    int32_t rotation = 0;                // glyph rotation in degrees (0, or 90 for rotated text)
    int32_t mode = 0;  // 0 nothing visible, 1 fill, 3 stroke only, 4 fill and stroke

    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModeFill = 1;
    static constexpr int32_t kModeStroke = 3;
    static constexpr int32_t kModeFillAndStroke = 4;

    // The colour with its alpha byte replaced: 255 when x >= 1 or x < 0, else x × 255 cut.
    static uint32_t applyAlpha(uint32_t color, float x);
};

}  // namespace qz

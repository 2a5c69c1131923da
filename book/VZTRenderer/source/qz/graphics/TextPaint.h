// The fill and stroke with which the glyphs of a text run are painted.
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
};

}  // namespace qz

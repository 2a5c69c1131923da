// Value records of the layout tree: corner radii, rounded rectangles, text strokes, resolved
// shadows and glyph records.
#pragma once

#include <cstdint>

#include "qz/graphics/Geometry.h"

namespace qz {

// Four corner radius pairs in the order top-left, bottom-left, bottom-right, top-right.
struct CornerRadii {
    float rx[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float ry[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // True when some corner has both radii above 0 (the rule of fills).
    bool anyFullyRounded() const;
    // True when some corner has either radius above 0 (the rule of clips and shadows).
    bool anyRounded() const;
    bool operator==(const CornerRadii&) const = default;
};

}  // namespace qz

namespace qzlayout {

struct RoundedRect {
    qz::Rectangle rect;
    qz::CornerRadii radii;
    bool operator==(const RoundedRect&) const = default;
};

struct TextStroke {
    float width = 0.0f;
    uint32_t color = 0xFF000000;
    uint32_t reserved = 0;
};

struct ShadowStyle {
    uint32_t color = 0;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float blur = 0.0f;
    float spread = 0.0f;
    uint8_t inset = 0;
};

// Glyph id that marks a position without a glyph.
inline constexpr int32_t kNoGlyph = -2;

struct GlyphRecord {
    float x = 0.0f;
    float y = 0.0f;
    int32_t glyphId = 0;
    uint32_t lastCharIndex = 0;
    float edgeAdjustment = 0.0f;

    float edge() const { return x + edgeAdjustment; }
};

}  // namespace qzlayout

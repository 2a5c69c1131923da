// The paint record of a text run: alpha handling of its colours.
#include "qz/graphics/TextPaint.h"

namespace qz {

uint32_t TextPaint::applyAlpha(uint32_t color, float x) {
    uint32_t alpha = 255;
    // NaN counts as opaque, like any value outside [0, 1).
    if (x >= 0.0f && x < 1.0f) alpha = static_cast<uint32_t>(x * 255.0f);
    return (color & 0x00ffffffu) | (alpha << 24);
}

}  // namespace qz

// The colour theme as the canvas uses it: the page colour that `clear` paints. The render
// session's theme implements this; the canvas only reads it.
#pragma once

#include <cstdint>

namespace qz {

class IColorTheme {
public:
    virtual ~IColorTheme() = default;
    // Colour of text (ink), opaque 0xAARRGGBB.
    virtual uint32_t textColor() const = 0;
    // Colour of the page (paper), opaque 0xAARRGGBB.
    virtual uint32_t pageColor() const = 0;
};

}  // namespace qz

// The colour theme interface: fourteen theme colours (text, page and the further colours by
// index), the two contrast targets and switches, and the contrast rules that text and
// decoration drawing apply against the page. The canvas reads the page colour through it; the
// render session's `CustomColorTheme` is its implementation.
#pragma once

#include <cstdint>
#include <memory>

namespace qz {

// The built-in themes are rows 0 to 6 of the session's theme table; 8 means no theme.
enum eColorTheme : int32_t {
    eColorThemeWhite = 0,
    eColorThemeDark = 1,
    eColorThemeSepia = 2,
    eColorThemeGreen = 3,
    eColorThemeWhiteUnadjusted = 4,
    eColorThemeWhiteAlternate = 5,
    eColorThemeWhiteLuminance = 6,
    eColorThemeNone = 8,
};

class IColorTheme {
  public:
    // Colours are 0xAARRGGBB; color0 is the text colour and color1 the page background.
    virtual uint32_t getColor0() const = 0;
    virtual void setColor0(uint32_t color) = 0;
    virtual uint32_t getColor1() const = 0;
    virtual void setColor1(uint32_t color) = 0;
    virtual uint32_t getColor2() const = 0;
    virtual void setColor2(uint32_t color) = 0;
    virtual uint32_t getColor3() const = 0;
    virtual void setColor3(uint32_t color) = 0;
    virtual uint32_t getColor4() const = 0;
    virtual void setColor4(uint32_t color) = 0;
    virtual uint32_t getColor5() const = 0;
    virtual void setColor5(uint32_t color) = 0;
    virtual uint32_t getColor6() const = 0;
    virtual void setColor6(uint32_t color) = 0;
    virtual uint32_t getColor7() const = 0;
    virtual void setColor7(uint32_t color) = 0;
    virtual uint32_t getColor8() const = 0;
    virtual void setColor8(uint32_t color) = 0;
    virtual uint32_t getColor9() const = 0;
    virtual void setColor9(uint32_t color) = 0;
    virtual uint32_t getColor10() const = 0;
    virtual void setColor10(uint32_t color) = 0;
    virtual uint32_t getColor11() const = 0;
    virtual void setColor11(uint32_t color) = 0;
    virtual uint32_t getColor12() const = 0;
    virtual void setColor12(uint32_t color) = 0;
    virtual uint32_t getColor13() const = 0;
    virtual void setColor13(uint32_t color) = 0;
    // Target ratio of ensureContrast.
    virtual float getContrastRatio() const = 0;
    virtual void setContrastRatio(float ratio) = 0;
    // Target ratio of ensureSoftContrast.
    virtual float getSoftContrastRatio() const = 0;
    virtual void setSoftContrastRatio(float ratio) = 0;
    // Whether the contrast rules are active at all.
    virtual bool getAdjustColors() const = 0;
    virtual void setAdjustColors(bool on) = 0;
    // Apply the rules even on a white page.
    virtual bool getForceAdjust() const = 0;
    virtual void setForceAdjust(bool on) = 0;
    // Use the luminance-distance rule instead of contrast ratios.
    virtual bool getLuminanceOnly() const = 0;
    virtual void setLuminanceOnly(bool on) = 0;

    // The colour made readable against the background, by the theme's rules.
    virtual uint32_t ensureContrast(uint32_t color, uint32_t background) const = 0;
    // The weaker rule used for decorations.
    virtual uint32_t ensureSoftContrast(uint32_t color, uint32_t background) const = 0;
    // Same id and every value equal; false for an empty pointer.
    virtual bool equals(const std::shared_ptr<IColorTheme>& other) const = 0;
    virtual eColorTheme getThemeId() const = 0;

    virtual ~IColorTheme() = default;

    // What the canvas reads: the ink and the paper.
    uint32_t textColor() const { return getColor0(); }
    uint32_t pageColor() const { return getColor1(); }

    // The content map's colours: the map's fill, its frame and the visible area.
    uint32_t getMapFillColor() const { return getColor11(); }
    uint32_t getMapFrameColor() const { return getColor12(); }
    uint32_t getMapAreaColor() const { return getColor13(); }
};

}  // namespace qz

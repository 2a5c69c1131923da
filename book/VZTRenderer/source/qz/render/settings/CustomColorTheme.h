// The colour theme implementation: built from a row of the built-in theme table or copied from
// any other theme, with the contrast rules of text and decoration drawing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "qz/graphics/ColorTheme.h"

namespace qz {

class CustomColorTheme : public IColorTheme {
  public:
    static constexpr int kColorCount = 14;

    // A theme from a table row: each value without an alpha byte is made opaque.
    CustomColorTheme(eColorTheme themeId, const std::array<uint32_t, kColorCount>& colors);
    // A copy of any theme, read through its getters.
    explicit CustomColorTheme(const IColorTheme& other);

    uint32_t getColor0() const override { return m_colors[0]; }
    void setColor0(uint32_t c) override { m_colors[0] = c; }
    uint32_t getColor1() const override { return m_colors[1]; }
    void setColor1(uint32_t c) override { m_colors[1] = c; }
    uint32_t getColor2() const override { return m_colors[2]; }
    void setColor2(uint32_t c) override { m_colors[2] = c; }
    uint32_t getColor3() const override { return m_colors[3]; }
    void setColor3(uint32_t c) override { m_colors[3] = c; }
    uint32_t getColor4() const override { return m_colors[4]; }
    void setColor4(uint32_t c) override { m_colors[4] = c; }
    uint32_t getColor5() const override { return m_colors[5]; }
    void setColor5(uint32_t c) override { m_colors[5] = c; }
    uint32_t getColor6() const override { return m_colors[6]; }
    void setColor6(uint32_t c) override { m_colors[6] = c; }
    uint32_t getColor7() const override { return m_colors[7]; }
    void setColor7(uint32_t c) override { m_colors[7] = c; }
    uint32_t getColor8() const override { return m_colors[8]; }
    void setColor8(uint32_t c) override { m_colors[8] = c; }
    uint32_t getColor9() const override { return m_colors[9]; }
    void setColor9(uint32_t c) override { m_colors[9] = c; }
    uint32_t getColor10() const override { return m_colors[10]; }
    void setColor10(uint32_t c) override { m_colors[10] = c; }
    uint32_t getColor11() const override { return m_colors[11]; }
    void setColor11(uint32_t c) override { m_colors[11] = c; }
    uint32_t getColor12() const override { return m_colors[12]; }
    void setColor12(uint32_t c) override { m_colors[12] = c; }
    uint32_t getColor13() const override { return m_colors[13]; }
    void setColor13(uint32_t c) override { m_colors[13] = c; }
    float getContrastRatio() const override { return m_contrastRatio; }
    void setContrastRatio(float r) override { m_contrastRatio = r; }
    float getSoftContrastRatio() const override { return m_softContrastRatio; }
    void setSoftContrastRatio(float r) override { m_softContrastRatio = r; }
    bool getAdjustColors() const override { return m_adjustColors; }
    void setAdjustColors(bool on) override { m_adjustColors = on; }
    bool getForceAdjust() const override { return m_forceAdjust; }
    void setForceAdjust(bool on) override { m_forceAdjust = on; }
    bool getLuminanceOnly() const override { return m_luminanceOnly; }
    void setLuminanceOnly(bool on) override { m_luminanceOnly = on; }

    uint32_t ensureContrast(uint32_t color, uint32_t background) const override;
    uint32_t ensureSoftContrast(uint32_t color, uint32_t background) const override;
    bool equals(const std::shared_ptr<IColorTheme>& other) const override;
    eColorTheme getThemeId() const override { return m_themeId; }

    // Whether the contrast rules apply: forced, or active on a page that is not opaque white.
    bool needsAdjust() const;
    // The colour kept at least 255·distance grey levels of luminance away from the reference.
    static uint32_t luminanceDistance(uint32_t color, uint32_t reference, float distance);

  private:
    eColorTheme m_themeId;
    std::array<uint32_t, kColorCount> m_colors{};
    float m_contrastRatio = 4.0f;
    float m_softContrastRatio = 1.2f;
    bool m_adjustColors = true;
    bool m_forceAdjust = false;
    bool m_luminanceOnly = false;
};

}  // namespace qz

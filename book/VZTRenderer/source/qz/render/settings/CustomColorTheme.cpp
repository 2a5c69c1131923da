// The colour theme implementation and its contrast rules.
#include "qz/render/settings/CustomColorTheme.h"

#include <cmath>

#include "qz/graphics/Color.h"
#include "qz/graphics/ColorUtils.h"

namespace qz {

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr float kSoftBlendShare = 0.25f;  // of the colour; the rest is the background
// Compared with the HSL lightness of the page colour, m_colors[1]; with the tolerance, a page must
// be above 0.9501 to count as very light.
constexpr float kVeryLightPage = 0.95f;
constexpr float kTolerance = 0.0001f;
// A share of the 255 levels, cut to a whole number: 0.25 gives 63 levels and the soft 0.063 gives
// 16.
constexpr float kLuminanceDistance = 0.25f;
constexpr float kSoftLuminanceDistance = 0.063f;

// The weights add up to 1000, so the result lies between 0 and 255. Alpha is ignored.
double luminance(uint32_t c) {
    // In thousandths first, so a grey's luminance is exactly its level.
    const uint32_t scaled = 299 * ((c >> 16) & 0xFF) + 587 * ((c >> 8) & 0xFF) + 114 * (c & 0xFF);
    return scaled / 1000.0;
}

// Only the alpha of the second argument survives; its hue is lost.
uint32_t greyWithAlpha(double level, uint32_t alphaFrom) {
    const double clamped = std::fmin(255.0, std::fmax(0.0, level));
    const uint32_t g = static_cast<uint32_t>(std::lround(clamped));
    return (alphaFrom & 0xFF000000u) | (g << 16) | (g << 8) | g;
}

}  // namespace

CustomColorTheme::CustomColorTheme(eColorTheme themeId,
                                   const std::array<uint32_t, kColorCount>& colors)
    : m_themeId(themeId) {
    for (int i = 0; i < kColorCount; ++i) m_colors[i] = Color(colors[i]).value;
    // The adjusting flags follow from the id only in this constructor; the copying one below takes
    // them from the other theme.
    if (themeId == eColorThemeWhiteUnadjusted) m_adjustColors = false;
    if (themeId == eColorThemeWhiteLuminance) m_luminanceOnly = true;
}

// Reads through the interface, so a theme of any implementation can be copied. The getters must
// stay in index order.
CustomColorTheme::CustomColorTheme(const IColorTheme& o)
    : m_themeId(o.getThemeId()),
      m_colors{o.getColor0(),  o.getColor1(),  o.getColor2(),  o.getColor3(), o.getColor4(),
               o.getColor5(),  o.getColor6(),  o.getColor7(),  o.getColor8(), o.getColor9(),
               o.getColor10(), o.getColor11(), o.getColor12(), o.getColor13()},
      m_contrastRatio(o.getContrastRatio()),
      m_softContrastRatio(o.getSoftContrastRatio()),
      m_adjustColors(o.getAdjustColors()),
      m_forceAdjust(o.getForceAdjust()),
      m_luminanceOnly(o.getLuminanceOnly()) {}

// Forcing wins over switched-off adjusting. Otherwise only a page that is not opaque white needs
// it.
bool CustomColorTheme::needsAdjust() const {
    if (m_forceAdjust) return true;
    if (!m_adjustColors) return false;
    return m_colors[1] != kOpaqueWhite;
}

// Keeps c if its luminance is d or more from that of r; otherwise returns a grey at that distance.
// With c at 128, r at 90 and d = 63, the grey is 153.
uint32_t CustomColorTheme::luminanceDistance(uint32_t c, uint32_t r, float distance) {
    if ((r >> 24) == 0) return c;
    if ((c >> 24) == 0) return r;
    const double lr = luminance(r);
    const double lc = luminance(c);
    const double d = std::trunc(255.0 * distance);
    if (lr < lc) {
        if (lc >= lr + d) return c;
        // Turns to the darker side when there is no room above: r at 200 and c at 210 give 137, as
        // 263 exceeds 255.
        return greyWithAlpha(lr + d > 255.0 ? lr - d : lr + d, c);
    }
    // Equal luminances arrive here too and go darker if there is room.
    if (lc <= lr - d) return c;
    return greyWithAlpha(lr - d < 0.0 ? lr + d : lr - d, c);
}

uint32_t CustomColorTheme::ensureContrast(uint32_t color, uint32_t background) const {
    // Checked before needsAdjust, so this mode works on a white page too.
    if (m_luminanceOnly) return luminanceDistance(color, background, kLuminanceDistance);
    if (needsAdjust()) return ensureContrastRatio(color, background, m_contrastRatio);
    return color;
}

uint32_t CustomColorTheme::ensureSoftContrast(uint32_t color, uint32_t background) const {
    if (m_luminanceOnly) return luminanceDistance(color, background, kSoftLuminanceDistance);
    if (!needsAdjust()) return color;
    HSLColor page;
    rgbToHsl(m_colors[1], page);
    // The page colour decides, not the background argument. On all but very light pages the colour
    // is first softened.
    if (!(page.l - kVeryLightPage > kTolerance)) {
        color = blendColors(background, color, kSoftBlendShare);
    }
    // Comes after the blend, so the ratio is applied to the softened colour.
    return ensureContrastRatio(color, background, m_softContrastRatio);
}

bool CustomColorTheme::equals(const std::shared_ptr<IColorTheme>& other) const {
    if (!other) return false;
    if (other.get() == this) return true;
    // The copy lets themes of different classes compare equal when all their values match.
    const CustomColorTheme copy(*other);
    return copy.m_themeId == m_themeId && copy.m_colors == m_colors &&
           copy.m_contrastRatio == m_contrastRatio &&
           copy.m_softContrastRatio == m_softContrastRatio &&
           copy.m_adjustColors == m_adjustColors && copy.m_forceAdjust == m_forceAdjust &&
           copy.m_luminanceOnly == m_luminanceOnly;
}

}  // namespace qz

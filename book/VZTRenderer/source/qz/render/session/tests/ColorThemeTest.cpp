// Colour themes: the built-in table, the factory's switches, copies, equality and the two
// contrast rules.
#include <gtest/gtest.h>

#include <array>

#include "qz/graphics/ColorUtils.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/settings/CustomColorTheme.h"
#include "qz/render/settings/RenderSettings.h"

namespace {

using qz::eColorTheme;

// Checks themes by reading their fourteen colours into one array, index for index, so that a
// single comparison covers a whole theme. The factory supplies the themes, and the tests then
// change them through setters to isolate one rule at a time. The last tests put themes into render
// settings, where comparison goes by contents and setting a theme stores a copy.
std::array<uint32_t, 14> colorsOf(const qz::IColorTheme& t) {
    return {t.getColor0(),  t.getColor1(),  t.getColor2(),  t.getColor3(), t.getColor4(),
            t.getColor5(),  t.getColor6(),  t.getColor7(),  t.getColor8(), t.getColor9(),
            t.getColor10(), t.getColor11(), t.getColor12(), t.getColor13()};
}

// One expected row. Only the two switches that differ between rows are kept here; the force switch
// and both ratios are the same for every row and are checked as constants in the loop.
struct ThemeRow {
    eColorTheme id;
    std::array<uint32_t, 14> colors;
    bool adjust;
    bool luminanceOnly;
};

// Shared by four rows that differ only in id and switches, so an edit here changes what is
// expected of all four. The top byte is alpha.
constexpr std::array<uint32_t, 14> kWhite{
    0xFF000000, 0xFFFFFFFF, 0xFF0055AA, 0xFF0000FF, 0xFF959595, 0xFF5A5A5A, 0xFF5A5A5A,
    0xFF808080, 0x99FFFFFF, 0xFFD1D3D4, 0xFF414042, 0x99808285, 0x99E6E7E8, 0x99ACAEB0};

TEST(ColorThemeFactory, BuildsEveryRowOfTheTableOpaqueWithItsSwitches) {
    const ThemeRow rows[] = {
        {qz::eColorThemeWhite, kWhite, true, false},
        {qz::eColorThemeDark,
         {0xFFACACAC, 0xFF121212, 0xFF8FC0E9, 0xFF8FC0E9, 0xFF959595, 0xFF5A5A5A, 0xFF5A5A5A,
          0xFF808080, 0x85474A4C, 0xFF231F20, 0xFFD1D3D4, 0x85808285, 0x85474A4C, 0x85A3AAAD},
         true,
         false},
        {qz::eColorThemeSepia,
         {0xFF5D4232, 0xFFE7DEC7, 0xFF0055AA, 0xFF0055AA, 0xFF959595, 0xFF5A5A5A, 0xFF5A5A5A,
          0xFF808080, 0x99FFFFFF, 0xFFD1D3D4, 0xFF414042, 0x99808285, 0x99E6E7E8, 0x99ACAEB0},
         true,
         false},
        {qz::eColorThemeGreen,
         {0xFF3A4B43, 0xFFC5E7CE, 0xFF0055AA, 0xFF0055AA, 0xFF959595, 0xFF5A5A5A, 0xFF5A5A5A,
          0xFF808080, 0x99FFFFFF, 0xFFD1D3D4, 0xFF414042, 0x99808285, 0x99E6E7E8, 0x99ACAEB0},
         true,
         false},
        {qz::eColorThemeWhiteUnadjusted, kWhite, false, false},
        {qz::eColorThemeWhiteAlternate, kWhite, true, false},
        {qz::eColorThemeWhiteLuminance, kWhite, true, true},
    };
    for (const ThemeRow& row : rows) {
        SCOPED_TRACE(row.id);
        auto theme = qz::ColorThemeFactory::getColorTheme(row.id);
        // The checks below dereference the theme, so a missing one must end the test here.
        ASSERT_TRUE(theme);
        EXPECT_EQ(theme->getThemeId(), row.id);
        EXPECT_EQ(colorsOf(*theme), row.colors);
        EXPECT_EQ(theme->getAdjustColors(), row.adjust);
        EXPECT_EQ(theme->getLuminanceOnly(), row.luminanceOnly);
        EXPECT_FALSE(theme->getForceAdjust());
        EXPECT_FLOAT_EQ(theme->getContrastRatio(), 4.0f);
        EXPECT_FLOAT_EQ(theme->getSoftContrastRatio(), 1.2f);
    }
}

TEST(ColorThemeFactory, IdsWithoutARowGiveNoTheme) {
    // The ids are cast from plain integers so that negative and far too large values reach the
    // factory as well; each must give null.
    for (int id : {8, 7, 9, -1, 1000}) {
        EXPECT_FALSE(qz::ColorThemeFactory::getColorTheme(static_cast<eColorTheme>(id))) << id;
    }
}

TEST(ColorTheme, CopiesAreIndependentAndEqualUntilChanged) {
    auto original = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeSepia);
    auto copy = std::make_shared<qz::CustomColorTheme>(*original);
    EXPECT_TRUE(copy->equals(original));
    EXPECT_TRUE(original->equals(copy));
    EXPECT_FALSE(copy->equals(nullptr));
    // Only a ratio changes, 1.2 to 1.3, so equality has to cover more than the colours.
    copy->setSoftContrastRatio(1.3f);
    EXPECT_FALSE(copy->equals(original));
    EXPECT_FLOAT_EQ(original->getSoftContrastRatio(), 1.2f);
    // Equal colours but another id are different themes.
    EXPECT_FALSE(qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite)
                     ->equals(qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhiteAlternate)));
}

TEST(ColorTheme, ContrastRulesFollowTheThemeSwitches) {
    auto white = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite);
    // Light grey on white has a contrast of only about 1.16 by the usual luminance formula, below
    // both 4.0 and 1.2. It is kept because the page is white and nothing is forced, not because it
    // stands out.
    EXPECT_EQ(white->ensureContrast(0xFFEEEEEE, 0xFFFFFFFF), 0xFFEEEEEEu);
    EXPECT_EQ(white->ensureSoftContrast(0xFFEEEEEE, 0xFFFFFFFF), 0xFFEEEEEEu);

    auto unadjusted = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhiteUnadjusted);
    // Colour 1 is the page colour. Making it black rules out the white page as the reason, leaving
    // the adjust switch, which is off.
    unadjusted->setColor1(0xFF000000);  // even on a black page
    EXPECT_EQ(unadjusted->ensureContrast(0xFF111111, 0xFF000000), 0xFF111111u);

    auto dark = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeDark);
    const uint32_t raised = dark->ensureContrast(0xFF202020, 0xFF121212);
    EXPECT_NE(raised, 0xFF202020u);
    // The slack accepts a result that stops just short of the target, down to 3.95.
    EXPECT_GE(qz::contrastRatio(raised, 0xFF121212), 4.0f - 0.05f);
    // A colour that already stands out is kept.
    EXPECT_EQ(dark->ensureContrast(0xFFFFFFFF, 0xFF121212), 0xFFFFFFFFu);

    // Forced rules apply on a white page too.
    white->setForceAdjust(true);
    // This is the theme that left light grey alone above, so the force switch must be set after
    // those checks.
    EXPECT_NE(white->ensureContrast(0xFFF0F0F0, 0xFFFFFFFF), 0xFFF0F0F0u);
}

TEST(ColorTheme, SoftContrastBlendsTowardsADarkPageFirst) {
    auto dark = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeDark);
    // A contrast ratio is never below 1, so this threshold is met by whatever the blend gives.
    dark->setSoftContrastRatio(1.0f);  // no further adjustment: only the blend shows
    const uint32_t blended = dark->ensureSoftContrast(0x80FFFFFF, 0xFF000000);
    // The expected value comes from the blend function itself: this pins the argument order and
    // the 0.25, not the blend's arithmetic.
    EXPECT_EQ(blended, qz::blendColors(0xFF000000, 0x80FFFFFF, 0.25f));
    EXPECT_EQ(blended >> 24, 0x80u);
}

TEST(ColorTheme, LuminanceRuleKeepsADistanceFromThePage) {
    auto theme = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhiteLuminance);
    // The greys pin two minimum distances from the page, 63 levels for contrast and 16 for soft
    // contrast. On white, 255 - 63 = 192 (C0) and 255 - 16 = 239 (EF). In the last row the page is
    // 248: 248 + 63 and 248 + 16 both pass 255, so the results go below, to 185 (B9) and 232 (E8).
    struct Case {
        uint32_t color, background, contrast, soft;
    } cases[] = {
        {0xFFF0F0F0, 0xFFFFFFFF, 0xFFC0C0C0, 0xFFEFEFEF},  // too light on white: darker grey
        {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000},  // far enough already
        {0x80FFFFFF, 0xFF000000, 0x80FFFFFF, 0x80FFFFFF},  // lighter than the page, far enough
        {0x80101010, 0xFF000000, 0x803F3F3F, 0x80101010},  // too dark on black: lighter, alpha kept
        {0xFF202020, 0x00FFFFFF, 0xFF202020, 0xFF202020},  // transparent page: unchanged
        {0x00202020, 0xFF808080, 0xFF808080, 0xFF808080},  // transparent colour: the page
        {0xFFFAFAFA, 0xFFF8F8F8, 0xFFB9B9B9, 0xFFE8E8E8},  // page darker, no room above: below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color << " on " << c.background);
        EXPECT_EQ(theme->ensureContrast(c.color, c.background), c.contrast);
        EXPECT_EQ(theme->ensureSoftContrast(c.color, c.background), c.soft);
    }
}

TEST(RenderSettings, DefaultsAndComparison) {
    qz::RenderSettings a;
    ASSERT_TRUE(a.colorTheme);
    EXPECT_EQ(a.colorTheme->getThemeId(), qz::eColorThemeWhite);
    EXPECT_EQ(a.colorTheme->getColor0(), 0xFF000000u);
    EXPECT_EQ(a.colorTheme->getColor8(), 0x99FFFFFFu);
    const bool switches[] = {a.renderSwitch1,  a.renderSwitch2,  a.renderSwitch3,  a.renderSwitch4,
                             a.renderSwitch5,  a.renderSwitch6,  a.renderSwitch7,  a.renderSwitch8,
                             a.renderSwitch9,  a.renderSwitch10, a.renderSwitch11, a.renderSwitch12,
                             a.renderSwitch13, a.renderSwitch14};
    // Switches 1, 2, 3, 5 and 14 start on. The index is one less than the switch number, hence the
    // i + 1 in the message.
    const bool expected[] = {1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(switches[i], expected[i]) << i + 1;

    qz::RenderSettings b;  // another theme object with the same contents
    // With two distinct theme objects, the equality below can hold only if themes are compared by
    // contents.
    EXPECT_NE(a.colorTheme, b.colorTheme);
    EXPECT_TRUE(a == b);
    b.renderSwitch13 = true;
    EXPECT_TRUE(a != b);
    // Assigning also resets switch 13, so the region is the only difference left for the next
    // check.
    b = a;
    b.region = qz::RenderRegion({0, 0, 10, 10}, {});
    EXPECT_TRUE(a != b);
    b.region = qz::RenderRegion({10, 10, -10, -10}, {});  // the same area from the other corner
    a.region = qz::RenderRegion({0, 0, 10, 10}, {});
    EXPECT_TRUE(a == b);
    b.setColorThemeInternal(a.colorTheme);  // copies share the theme; make b its own
    EXPECT_TRUE(a == b);
    // If the theme were still shared, this would change both settings and they would stay equal.
    b.colorTheme->setColor5(0xFF000001);
    EXPECT_TRUE(a != b);
}

TEST(RenderSettings, SetColorThemeKeepsAPrivateCopy) {
    qz::RenderSettings s;
    auto theme = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeDark);
    s.setColorThemeInternal(theme);
    EXPECT_NE(s.colorTheme, theme);
    EXPECT_TRUE(s.colorTheme->equals(theme));
    // Changing the caller's theme afterwards must not reach the settings, which keep the dark
    // theme's own colour 0.
    theme->setColor0(0xFF123456);
    EXPECT_EQ(s.colorTheme->getColor0(), 0xFFACACACu);
    // Null brings back the white default instead of leaving the settings without a theme.
    s.setColorThemeInternal(nullptr);
    EXPECT_EQ(s.colorTheme->getThemeId(), qz::eColorThemeWhite);
}

}  // namespace

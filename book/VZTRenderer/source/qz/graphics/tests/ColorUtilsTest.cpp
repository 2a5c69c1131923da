// Tests of colours and the colour helpers: HSV and HSL, grey levels, blending and contrast.
#include <gtest/gtest.h>

#include "qz/graphics/Color.h"
#include "qz/graphics/ColorUtils.h"

namespace qz {
namespace {

// Nothing masks v, so it must stay within 0 to 255; a larger value would spill into the
// neighbouring channels. grey(77) gives 0xFF4D4D4D.
constexpr uint32_t grey(uint32_t v) {
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

TEST(Color, ValueWithoutAlphaBecomesOpaque) {
    EXPECT_EQ(uint32_t(Color(0x123456u)), 0xFF123456u);
    // An alpha byte of 1 is enough to be kept. A zero alpha byte is read as "not given", so 0u
    // becomes opaque black and not a transparent colour.
    EXPECT_EQ(uint32_t(Color(0x01123456u)), 0x01123456u);
    EXPECT_EQ(uint32_t(Color(0u)), 0xFF000000u);
}

TEST(ColorUtils, MakeColor) {
    // 18, 52 and 86 are 0x12, 0x34 and 0x56. An alpha of 0 turns into 0xFF here too.
    EXPECT_EQ(makeColor(18, 52, 86, 0), 0xFF123456u);
    EXPECT_EQ(makeColor(1, 2, 3, 4), 0x04010203u);
}

TEST(ColorUtils, HsvRoundTrip) {
    float h, s, v;
    // Black has no hue, and -1 marks that, so code that reads h has to expect a value outside the
    // degree range.
    rgbToHsv(0xFF000000u, h, s, v);
    EXPECT_EQ(h, -1.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(v, 0.0f);

    rgbToHsv(0xFFFF0000u, h, s, v);
    EXPECT_FLOAT_EQ(h, 0);
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_FLOAT_EQ(v, 1);
    uint32_t out = 0;
    // The colour comes back both as the return value and through out, and the two must agree.
    EXPECT_EQ(hsvToRgb(h, s, v, out), 0xFFFF0000u);
    EXPECT_EQ(out, 0xFFFF0000u);

    // Magenta has a negative raw hue that wraps to 300 degrees.
    rgbToHsv(0xFFFF00FFu, h, s, v);
    EXPECT_FLOAT_EQ(h, 300);

    // Every sector comes back to its colour.
    for (uint32_t c : {0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu, grey(77)}) {
        rgbToHsv(c, h, s, v);
        // Compared exactly, so the way back must not lose a step to truncation, unlike the HSL
        // trip below.
        EXPECT_EQ(hsvToRgb(h, s, v, out), c) << std::hex << c;
    }
}

TEST(ColorUtils, HslRoundTrip) {
    HSLColor hsl;
    rgbToHsl(0xFF00FF00u, hsl);
    // The hue is a fraction of a full turn here, 1/3 for green, while rgbToHsv gives degrees.
    EXPECT_FLOAT_EQ(hsl.h, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(hsl.s, 1);
    EXPECT_FLOAT_EQ(hsl.l, 0.5f);
    uint32_t out = 0;
    for (uint32_t c :
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFF00FFu, grey(200), 0xFF336699u}) {
        rgbToHsl(c, hsl);
        const uint32_t back = hslToRgb(hsl, out);
        EXPECT_EQ(back, out);
        // Truncation of the channel bytes may lose one step.
        for (int shift : {0, 8, 16}) {
            EXPECT_NEAR(int((back >> shift) & 0xFF), int((c >> shift) & 0xFF), 1) << std::hex << c;
        }
    }
}

TEST(ColorUtils, GreyLevelAndDarkness) {
    // The weighted sum of three equal channels lands just under 128 in double arithmetic. A plain
    // test of this value against 128.0 in isDarkColor would call grey 128 dark and break the
    // expectation below.
    EXPECT_DOUBLE_EQ(grayLevel(grey(128)), 127.99999999999999);
    EXPECT_LT(grayLevel(grey(128)), 128.0);
    EXPECT_FALSE(isDarkColor(grey(128)));
    EXPECT_TRUE(isDarkColor(grey(127)));
    EXPECT_FALSE(isVeryLightColor(grey(242)));
    EXPECT_TRUE(isVeryLightColor(grey(243)));
    // Alpha is ignored, and a difference of one step in a single channel is enough for a colour
    // not to be grey.
    EXPECT_TRUE(isGrayColor(0x00101010u));
    EXPECT_FALSE(isGrayColor(0xFF101011u));
}

TEST(ColorUtils, Blend) {
    // Halfway between 0 and 255 is 127.5, which is cut to 127 (0x7F). The alpha is not blended:
    // 0x80 comes straight from the second colour.
    EXPECT_EQ(blendColors(0xFF000000u, 0x80FFFFFFu, 0.5f), 0x807F7F7Fu);
    // b's alpha of 0 gives an opaque result.
    EXPECT_EQ(blendColors(0xFF000000u, 0x00FFFFFFu, 1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(blendColors(0xFF204060u, 0xFF000000u, 0.0f), 0xFF204060u);
}

struct GrayContrastCase {
    uint32_t reference;
    uint32_t color;
    float distance;
    uint32_t expected;
};

class EnsureGrayContrast : public ::testing::TestWithParam<GrayContrastCase> {};

TEST_P(EnsureGrayContrast, MatchesTable) {
    const auto& c = GetParam();
    EXPECT_EQ(ensureGrayContrast(c.reference, c.color, c.distance), c.expected);
}

// The distance is a share of 255 with the fraction dropped: 0.25 gives 63, so 240 against 255
// moves to 255 - 63 = 192, and 0.063 gives 16, hence 239. A colour already far enough, such as
// black on white, is returned unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnsureGrayContrast,
    ::testing::Values(GrayContrastCase{grey(255), grey(240), 0.25f, grey(192)},
                      GrayContrastCase{grey(255), grey(240), 0.063f, grey(239)},
                      GrayContrastCase{grey(255), grey(0), 0.25f, grey(0)},
                      // Not far enough and no room above: goes below the reference.
                      GrayContrastCase{grey(240), grey(250), 0.25f, grey(177)},
                      // Colour's alpha is kept; transparent reference or colour short-cut.
                      GrayContrastCase{grey(255), 0x80F0F0F0u, 0.25f, 0x80C0C0C0u},
                      GrayContrastCase{0x00FFFFFFu, grey(240), 0.25f, grey(240)},
                      GrayContrastCase{grey(255), 0x00F0F0F0u, 0.25f, grey(255)},
                      // A distance past half the range stays inside the byte range.
                      GrayContrastCase{grey(128), grey(130), 0.9f, grey(0)}));

TEST(ColorUtils, ContrastRatio) {
    // White has luminance 1 and black 0, so the ratio is 1.05 / 0.05 = 21. Swapping the arguments
    // must not invert it.
    EXPECT_FLOAT_EQ(contrastRatio(0xFF000000u, 0xFFFFFFFFu), 21.0f);
    EXPECT_FLOAT_EQ(contrastRatio(0xFFFFFFFFu, 0xFF000000u), 21.0f);
    EXPECT_FLOAT_EQ(contrastRatio(0xFF336699u, 0xFF336699u), 1.0f);
    // The unrounded ratio is about 4.478. EXPECT_FLOAT_EQ allows a few units in the last place, so
    // the result is held to the two-decimal 4.48.
    EXPECT_FLOAT_EQ(contrastRatio(grey(119), 0xFFFFFFFFu), 4.48f);
    // Alpha plays no part.
    EXPECT_FLOAT_EQ(contrastRatio(0x00000000u, 0xFFFFFFFFu), 21.0f);
}

TEST(ColorUtils, MinimumLightnessStep) {
    EXPECT_FLOAT_EQ(minimumLightnessStep(1.5f), 0);
    EXPECT_FLOAT_EQ(minimumLightnessStep(-3), 0);
    // 4.5 / 15 is 0.3 and 7.5 / 15 is 0.5. By the same rule 10 would give 0.67, but the step stays
    // at 0.5, and 1.5 gives 0 instead of 0.1.
    EXPECT_FLOAT_EQ(minimumLightnessStep(4.5f), 0.3f);
    EXPECT_FLOAT_EQ(minimumLightnessStep(7.5f), 0.5f);
    EXPECT_FLOAT_EQ(minimumLightnessStep(10), 0.5f);
}

struct ContrastCase {
    uint32_t color;
    uint32_t background;
    uint32_t expected;
};

class EnsureContrastRatio : public ::testing::TestWithParam<ContrastCase> {};

TEST_P(EnsureContrastRatio, MatchesTable) {
    const auto& c = GetParam();
    EXPECT_EQ(ensureContrastRatio(c.color, c.background, 4.5f), c.expected) << std::hex << c.color;
}

INSTANTIATE_TEST_SUITE_P(Cases, EnsureContrastRatio,
                         ::testing::Values(ContrastCase{grey(128), grey(255), grey(51)},
                                           ContrastCase{grey(255), grey(255), grey(116)},
                                           ContrastCase{grey(0), grey(0), grey(121)},
                                           ContrastCase{grey(0), grey(255), grey(0)},
                                           // Alpha is carried over.
                                           ContrastCase{0x80808080u, grey(255), 0x80333333u}));

TEST(ColorUtils, ContrastSearchReachesTargetOrBest) {
    // A saturated colour on a mid background still ends with the best ratio found.
    const uint32_t fg = 0xFF3366CCu;
    const uint32_t bg = 0xFF777777u;
    const uint32_t out = ensureContrastRatio(fg, bg, 7.0f);
    // Against this grey, white reaches about 4.48 and black about 4.69, so 7 is out of reach. The
    // result is therefore only required to be no worse than the start.
    EXPECT_GE(contrastRatio(out, bg), contrastRatio(fg, bg));

    float best = 0, bestL = 0;
    // No two colours have a ratio above 21, so a target of 30 cannot be met. The lightness
    // reported must still not run past 1.
    adjustLightnessForContrast(0xFFFFFFFFu, 0xFFFFFFFFu, 30.0f, best, bestL, true);
    EXPECT_LE(bestL, 1.0f);
}

}  // namespace
}  // namespace qz

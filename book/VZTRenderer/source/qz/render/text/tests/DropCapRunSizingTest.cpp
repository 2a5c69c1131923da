// Drop-cap run sizing over real fonts: the scale that makes the letter span its lines, the
// smaller scale of a deep descender, the em size of Japanese, the side margin, and paragraphs
// that must keep their size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "qz/render/text/DropCapRunSizing.h"
#include "qz/render/text/RunLineMetrics.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/tests/ParagraphFixture.h"

namespace qz::testing {
namespace {

using qzsdk::qzSymbol;

// Tests call dropCap first and read layout->runs afterwards, because those are the runs that call
// has just prepared, formatted and measured. The returned DropCapScale and the styles of the runs
// can then be checked against each other.
class DropCapRunSizingTest : public ParagraphFixture {
  protected:
    // A formatted paragraph of the text whose first character is a drop cap over lines.
    DropCapScale dropCap(const std::u32string& t, std::shared_ptr<RenderPropertyList> s,
                         uint32_t lines, uint32_t chars = 1) {
        setUpParagraph(t, s);
        // The character count is in place before prepareRuns, but the line count is set only after
        // formatRuns, just ahead of computeDropcapScale. The runs are therefore formatted before
        // this call's line count is known.
        input->dropCapChars = chars;
        layout->prepareRuns(0, true);
        layout->formatRuns(0, -1);
        input->dropCapLines = lines;
        return layout->computeDropcapScale();
    }

    LineMetrics metricsOf(const std::shared_ptr<RenderPropertyList>& s) {
        LineMetrics m;
        TextLayoutUtils::computeStyleLineMetrics(m, s);
        return m;
    }

    float fontSizeOf(const TextRun& run) {
        return run.style->getProperty(qzSymbol("font_size")).asFloat();
    }
};

TEST_F(DropCapRunSizingTest, ALatinCapitalSpansFromTheFirstCapTopToTheLastBaseline) {
    auto s = style(20);
    const DropCapScale result = dropCap(U"The quick brown fox", s, 3);
    const LineMetrics m = metricsOf(s);
    // Three lines put two line steps between the first and the last baseline, and the capital's
    // own height comes on top. With a cap height of 14 and a line height of 24 this gives (14 +
    // 48) / 14, about 4.43.
    const float expected = (m.capHeight + 2 * m.lineHeight) / m.capHeight;
    EXPECT_NEAR(result.scale, expected, 1e-3);
    EXPECT_EQ(result.marginProperty, qzSymbol("margin_right"));
    EXPECT_GT(result.marginValue, 0);
    ASSERT_GE(layout->runs.size(), 2u);
    const TextRun& cap = layout->runs[0];
    // lastChar is inclusive, so 0 means the run holds the T alone and the rest of the word starts
    // in the next run.
    EXPECT_EQ(cap.lastChar, 0);
    // The run's font_size is compared with the scale itself and not with 20 times the scale, so
    // the drop cap's size is stored as a factor.
    EXPECT_NEAR(fontSizeOf(cap), expected, 1e-3);
    EXPECT_NEAR(cap.style->getProperty(qzSymbol("margin_right")).asFloat(), result.marginValue,
                1e-3);
    // Only the drop-cap run is resized.
    EXPECT_TRUE(layout->runs[1].style->getProperty(qzSymbol("font_size")) ==
                s->getProperty(qzSymbol("font_size")));
}

// The two paragraphs differ in their first letter: the T stands on the baseline, the Q may reach
// below it. Only the order of the two scales is checked, so the test does not depend on the exact
// outlines of the font.
TEST_F(DropCapRunSizingTest, ADeepDescenderGetsASmallerScale) {
    const float flat = dropCap(U"The end", style(20), 3).scale;
    const float deep = dropCap(U"Quite so", style(20), 3).scale;
    EXPECT_LT(deep, flat);
    EXPECT_GT(deep, 1.0f);
}

TEST_F(DropCapRunSizingTest, JapaneseMeasuresWithTheEmSize) {
    auto s = style(20);
    s->setProperty(qzSymbol("font_family"), text("TBMincho"), false);
    s->setProperty(qzSymbol("language"), text("ja"), false);
    const DropCapScale result = dropCap(U"\u65E5\u672C\u8A9E\u306E\u6587", s, 2);
    const LineMetrics m = metricsOf(s);
    // Two lines add one line height, and the em size takes the place of the cap height. An em of
    // 20 with a line height of 30 would give (20 + 30) / 20 = 2.5.
    EXPECT_NEAR(result.scale, (m.fontSize + m.lineHeight) / m.fontSize, 1e-3);
}

TEST_F(DropCapRunSizingTest, RightToLeftParagraphsPutTheMarginOnTheLeft) {
    auto s = style(20);
    s->setProperty(qzSymbol("bidi_direction"), symbol(qzSymbol("rtl")), false);
    const DropCapScale result = dropCap(U"The end", s, 2);
    EXPECT_EQ(result.marginProperty, qzSymbol("margin_left"));
    EXPECT_TRUE(layout->runs[0].style->getProperty(qzSymbol("margin_left")).isNumber());
}

// Either count being zero is enough to switch the sizing off. The result then has scale 1,
// property 0 and margin 0, and every run keeps the paragraph's own font_size.
TEST_F(DropCapRunSizingTest, NoLinesOrNoCharactersKeepTheRunsAsTheyAre) {
    struct Case {
        const char* label;
        uint32_t lines;
        uint32_t chars;
    } cases[] = {{"no lines", 0, 1}, {"no characters", 3, 0}};
    for (const auto& c : cases) {
        auto s = style(20);
        const DropCapScale result = dropCap(U"The end", s, c.lines, c.chars);
        EXPECT_EQ(result.scale, 1.0f) << c.label;
        EXPECT_EQ(result.marginProperty, 0u) << c.label;
        EXPECT_EQ(result.marginValue, 0.0f) << c.label;
        for (const TextRun& run : layout->runs) {
            EXPECT_TRUE(run.style->getProperty(qzSymbol("font_size")) ==
                        s->getProperty(qzSymbol("font_size")))
                << c.label;
        }
    }
}

TEST(DropCapScaleTest, MeasuresWithoutAFontOrASizeGiveNoScale) {
    LineMetrics metrics;
    metrics.lineHeight = 24;
    // The descent is negative below the baseline, so it adds 5 to the height in the deep descender
    // row: (14 + 48 + 5) / (14 + 3), about 3.94 against 4.43 for a flat letter.
    metrics.descent = -5;
    struct Case {
        const char* label;
        DropCapMeasure measure;
        int32_t lines;
        bool usable;
        float scale;
    } cases[] = {
        {"three lines", {1.0f, 14, 14, 0, true}, 3, true, (14 + 48) / 14.0f},
        {"font scale counts", {1.5f, 14, 14, 0, true}, 3, true, 1.5f * (14 + 48) / 14.0f},
        {"deep descender", {1.0f, 14, 14, 3, true}, 3, true, (14 + 48 + 5) / 17.0f},
        {"run without a font", {1.0f, 0, 0, 0, false}, 3, false, 1},
        {"glyphs of no size", {1.0f, 0, 0, 0, true}, 3, false, 1},
        {"no lines", {1.0f, 14, 14, 0, true}, 0, false, 1},
    };
    for (const auto& c : cases) {
        float scale = 1;
        float gap = 0;
        EXPECT_EQ(dropCapScaleFor(c.measure, 14, c.lines, metrics, scale, gap), c.usable)
            << c.label;
        EXPECT_NEAR(scale, c.scale, 1e-4) << c.label;
        // The gap is checked in the refused rows too, where a glyph size of zero could otherwise
        // turn a division into infinity or NaN.
        EXPECT_TRUE(std::isfinite(gap)) << c.label;
    }
}

}  // namespace
}  // namespace qz::testing

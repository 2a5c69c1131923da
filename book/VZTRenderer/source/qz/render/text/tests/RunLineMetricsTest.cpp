// Line metrics of styles and runs as tables over a real font: the 1.2-em content cap, line
// heights that do not fit their text, object runs, raised runs and inline-box insets; and the
// edge sums of inline boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "RunFixture.h"
#include "qz/graphics/Geometry.h"
#include "qz/render/content/StyleSymbols.h"
#include "qz/render/text/RunLineMetrics.h"
#include "qz/render/text/RunSymbols.h"

namespace qz {
namespace {

using testing::px;
using TextLayoutUtils::computeRunLineMetrics;
using TextLayoutUtils::computeStyleLineMetrics;
using TextLayoutUtils::roundHeight;

// Checks computeStyleLineMetrics and computeRunLineMetrics against expectations worked out from
// the ascent and descent of the same font at size 12, so no font-specific numbers are written
// down. The first test feeds a style alone; the second computes the paragraph's metrics p from a
// base style and passes them to each run's computation, which falls back on them. The last test
// needs no font: it fills box edges by hand and checks their sums and percentages. Descents are
// negative below the baseline, so ascent minus descent is the height of the text.
class RunLineMetricsTest : public testing::RunFixture {};

TEST_F(RunLineMetricsTest, StyleMetricsCapTheContentAndKeepTheLineHeight) {
    auto probe = style(12);
    const auto font = probe->getFontInfo().getFontInstance();
    ASSERT_TRUE(font);
    const float a = font->getAscent();
    const float d = font->getDescent();
    // The cap is 1.2 times the font size, here 14.4. A font with ascent 12 and descent -4 would
    // have 16 of content and be cut to 14.4, while 11 and -3 give 14 and stay as they are.
    const float content = std::min(a - d, 1.2f * 12);
    struct Case {
        bool fit;
        float lineHeight;
        float wantHeight;
        float wantDescent;
    } cases[] = {
        {true, 10, roundHeight(std::max(content, 10.0f)), d},
        {true, 30, 30, d},
        // Not fitted: the line keeps its height and the text loses descent (not below 0).
        {false, 10, 10, std::max(d - (roundHeight(std::max(content, 10.0f)) - 10), 0.0f)},
        {false, 30, 30, d},
    };
    // Each case builds a new style, so a line height or fit flag set for one case cannot reach the
    // next.
    for (const Case& c : cases) {
        auto s = style(12);
        s->setProperty(sym::kLineHeightFit, qzsdk::PropertyValue::fromBool(c.fit), false);
        s->setProperty(qzsdk::qzSymbol("line_height"), px(c.lineHeight), false);
        LineMetrics m;
        computeStyleLineMetrics(m, s);
        EXPECT_FLOAT_EQ(m.lineHeight, c.wantHeight) << c.fit << " " << c.lineHeight;
        EXPECT_FLOAT_EQ(m.descent, c.wantDescent) << c.fit << " " << c.lineHeight;
        EXPECT_FLOAT_EQ(m.ascent, a);
        EXPECT_FLOAT_EQ(m.fontSize, 12);
        EXPECT_EQ(m.vertical, 0);
    }
}

TEST_F(RunLineMetricsTest, RunMetrics) {
    paragraph(U"ab\uFFFC");
    auto base = style(12);
    LineMetrics p;
    computeStyleLineMetrics(p, base);
    const auto font = base->getFontInfo().getFontInstance();
    ASSERT_TRUE(font);
    const float lh = base->getFontInfo().getLineHeight();

    // An object of its own height.
    auto objectStyle = style(12);
    // The run covers index 2 alone, the object replacement character. Its height of 30 is split at
    // 0.6667: about 20 above the baseline and 10 below, so ascent minus descent gives back 30.
    objectStyle->setProperty(sym::kHeight, px(30), false);
    LineMetrics object;
    computeRunLineMetrics(object, run(objectStyle, 2, 2), p, -1);
    EXPECT_FLOAT_EQ(object.ascent, 30 * 0.6667f);
    EXPECT_FLOAT_EQ(object.descent, 30 * 0.6667f - 30);
    EXPECT_FLOAT_EQ(object.lineHeight, 30);
    // Without one, the paragraph's line height.
    LineMetrics defaulted;
    computeRunLineMetrics(defaulted, run(style(12), 2, 2), p, -1);
    EXPECT_FLOAT_EQ(defaulted.lineHeight, roundHeight(p.lineHeight));

    struct Case {
        const char* name;
        float raise, paddingTop, paddingBottom;
        float wantAscent, wantDescent, wantHeight;
    } cases[] = {
        {"plain", 0, 0, 0, font->getAscent(), p.descent,
         roundHeight(std::max(lh, std::min(font->getAscent() - p.descent, 14.4f)))},
        {"raised", 3, 0, 0, font->getAscent() + 3, p.descent + 3,
         roundHeight(std::max(lh, 3 + std::min(font->getAscent() - p.descent, 14.4f)))},
        {"boxed", 0, 2, 5, font->getAscent(), p.descent - 5,
         roundHeight(std::max(lh + 7, 7 + std::min(font->getAscent() - p.descent + 5, 14.4f)))},
    };
    // With ascent 11 and p.descent -3 the content is 14. Raising by 3 shifts both edges and adds 3
    // after the cap, giving 17. For the box, the bottom padding of 5 first deepens the descent to
    // -8, the content of 19 is capped to 14.4, and then both paddings add 7, giving 21.4; the top
    // padding leaves the ascent alone. The line height lh is the lower bound, enlarged by the
    // padding but not by the raise.
    for (const Case& c : cases) {
        auto s = style(12);
        // Zero values are not set at all, so the plain case tests a run whose style lacks these
        // properties.
        if (c.raise != 0) s->setProperty(runsym::kBaselineShift, px(c.raise), false);
        if (c.paddingTop != 0) s->setProperty(runsym::kPaddingTop, px(c.paddingTop), false);
        if (c.paddingBottom != 0) {
            s->setProperty(runsym::kPaddingBottom, px(c.paddingBottom), false);
        }
        TextRun r = run(s, 0, 1);
        LineMetrics m;
        computeRunLineMetrics(m, r, p, -1);
        EXPECT_FLOAT_EQ(m.ascent, c.wantAscent) << c.name;
        EXPECT_FLOAT_EQ(m.descent, c.wantDescent) << c.name;
        EXPECT_FLOAT_EQ(m.lineHeight, c.wantHeight) << c.name;
    }
}

TEST_F(RunLineMetricsTest, InlineEdgeSumsAndResolvedEdges) {
    InlineBoxEdges box;
    box.outer.setSide(BoxEdges::kLeft, 4, BoxEdges::kSet);
    box.outer.setSide(BoxEdges::kRight, -6, BoxEdges::kSet);
    box.inner.setSide(BoxEdges::kLeft, 1, BoxEdges::kSet);
    box.inner.setSide(BoxEdges::kTop, 100, BoxEdges::kSet);  // not an inline edge
    box.extra[0] = 2;
    box.extra[2] = -1;
    // The signed sum is 0, since the negative right edge and extra cancel the rest; the magnitude
    // is 14 because each part counts by its absolute value. The top edge of 100 would show at once
    // in either result.
    EXPECT_FLOAT_EQ(inlineEdgeSum(box), 4 - 6 + 1 + 2 - 1);
    EXPECT_FLOAT_EQ(inlineEdgeMagnitude(box), 4 + 6 + 1 + 2 + 1);

    BoxEdges edges;
    edges.setSide(BoxEdges::kLeft, 10, BoxEdges::kSet | BoxEdges::kPercent);
    edges.setSide(BoxEdges::kTop, 50, BoxEdges::kSet | BoxEdges::kPercent);
    edges.setSide(BoxEdges::kRight, 7, 0);  // unset: left alone
    // Left takes 10 percent of the width 200, which is 20. Top takes 50 percent of the height's
    // absolute value, so -40 gives 20 and not -20.
    resolveEdges(Rectangle{0, 0, 200, -40}, edges, nullptr);
    EXPECT_FLOAT_EQ(edges.getNumber(BoxEdges::kLeft), 20);
    EXPECT_FLOAT_EQ(edges.getNumber(BoxEdges::kTop), 20);
    EXPECT_FLOAT_EQ(edges.getNumber(BoxEdges::kRight), 7);
}

}  // namespace
}  // namespace qz

// Text lines: baselines, run positions and extents as tables, hit tests and run rectangles on
// lines of mixed-direction text, and ellipsis truncation that leaves the paragraph's shared
// glyphs alone.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "RunFixture.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;
using testing::px;
using testing::symbol;

class TextLineTest : public testing::RunFixture {
  protected:
    // A line over the whole paragraph with runs [first, last] at the given bidi levels.
    std::unique_ptr<TextLine> line(std::initializer_list<std::pair<int32_t, int32_t>> ranges,
                                   std::initializer_list<uint8_t> levels, float width, float height,
                                   float base, int32_t mode = 0) {
        auto l = std::make_unique<TextLine>(nullptr, style(), 0, base, 0, mode);
        l->glyphs = glyphs;
        l->characters = characters;
        l->firstChar = 0;
        l->lastChar = static_cast<uint32_t>(characters->size() - 1);
        auto level = levels.begin();
        for (const auto& [first, last] : ranges) {
            TextRun r = run(style(), first, last);
            r.bidiLevel = *level++;
            r.line = l.get();
            l->appendRun(r);
        }
        l->setSize(width, height);
        return l;
    }
};

TEST_F(TextLineTest, BaselinesOfBothModes) {
    paragraph(U"abcdef");
    struct Case {
        int32_t mode;
        float height, baseline;
        float wantBaseline, wantDescent;
    } cases[] = {
        {0, 30, 8, 8, 22},
        {0, 24, 0, 0, 24},
        {1, 30, 0, 15, 15},  // central: the middle of the line
        {1, 30, -3, 12, 18},
    };
    for (const Case& c : cases) {
        auto l = line({{0, 5}}, {0}, 60, c.height, c.baseline, c.mode);
        EXPECT_FLOAT_EQ(l->getBaseline(), c.wantBaseline) << c.mode << " " << c.baseline;
        EXPECT_FLOAT_EQ(l->getDescent(), c.wantDescent) << c.mode << " " << c.baseline;
        EXPECT_FLOAT_EQ(l->getRawBaseline(), c.baseline);
    }
}

TEST_F(TextLineTest, RunBaselinesTopsBottomsAndExtents) {
    paragraph(U"abcdef\uFFFC");
    auto l = line({{0, 1}, {2, 3}, {4, 5}, {6, 6}}, {0, 0, 0, 0}, 80, 40, 10);
    auto& runs = l->getRuns();
    resolvedRun(runs[1]).raise = 4;
    runs[2].baselineStyleShift = -3;
    runs[3].objectHeight = 12;
    for (TextRun& r : runs) r.setVerticalMetrics(30);
    const float descent = l->getDescent();  // 30
    const float ascent = runs[0].getFontAscent();
    const float fontDescent = runs[0].getFontDescent();
    struct Case {
        size_t run;
        float baseline, top, bottom;
    } cases[] = {
        {0, descent, descent - ascent, descent - fontDescent},
        {1, descent - 4, descent - 4 - ascent, descent - 4 - fontDescent},
        {2, descent - 3, descent - 3 - ascent, descent - 3 - fontDescent},
        {3, descent, descent, descent + 12},  // an object's top edge
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(l->getRunBaselineOffset(runs[c.run]), c.baseline) << c.run;
        EXPECT_FLOAT_EQ(l->getRunTop(runs[c.run]), c.top) << c.run;
        EXPECT_FLOAT_EQ(l->getRunBottom(runs[c.run]), c.bottom) << c.run;
        EXPECT_FLOAT_EQ(l->getRunDepth(runs[c.run]), descent - c.baseline) << c.run;
        EXPECT_EQ(l->getNegativeRunOffset(runs[c.run]), 0) << c.run;
    }
    EXPECT_FLOAT_EQ(l->getRunBaselineOffsetAt(2), descent - 4);
    l->computeExtents();
    // The raised run reaches highest, the object lowest.
    EXPECT_FLOAT_EQ(l->getInkAscent(), ascent + 4);
    EXPECT_FLOAT_EQ(l->getInkDescent(), -12);
    EXPECT_FLOAT_EQ(l->getInkTop(), descent - ascent - 4);
    EXPECT_FLOAT_EQ(l->getInkHeight(), ascent + 4 + 12);
    // Extents stay inside the content box.
    const Rectangle extents = l->getExtentsRect();
    EXPECT_GE(extents.top(), 0);
    EXPECT_LE(extents.bottom(), 40);

    // A run raised above the line's top rises out of it by its negative offset.
    resolvedRun(runs[0]).raise = 50;
    EXPECT_FLOAT_EQ(l->getNegativeRunOffset(runs[0]), 50 - descent);
}

TEST_F(TextLineTest, RaisesForBaselineStyles) {
    paragraph(U"ab\uFFFC");
    auto l = line({{0, 1}, {2, 2}}, {0, 0}, 40, 30, 8);
    auto& runs = l->getRuns();
    runs[1].objectHeight = 10;
    runs[1].baselineStyle = textsym::kBottom;
    const float d0 = l->getRunDepth(runs[0]);
    EXPECT_FLOAT_EQ(l->raiseForTop(runs[0], 22), 22 - d0 - runs[0].getFontAscent());
    EXPECT_FLOAT_EQ(l->raiseForBottom(runs[0], -8), -8 - d0 - runs[0].getFontDescent());
    EXPECT_FLOAT_EQ(l->raiseForTop(runs[1], 22), 22 - l->getRunDepth(runs[1]));
    EXPECT_FLOAT_EQ(l->raiseForBottom(runs[1], -8), -8 - l->getRunDepth(runs[1]) + 10);
    EXPECT_FLOAT_EQ(l->raiseForObject(runs[1]), 10);
    EXPECT_EQ(l->raiseForObject(runs[0]), 0);
    // Text in the paragraph's own font is already centred on its own middle.
    EXPECT_NEAR(l->raiseForCenter(runs[0]), 0, 1e-4);
    EXPECT_NEAR(l->raiseForTextTop(runs[0]), 0, 1e-4);
    EXPECT_NEAR(l->raiseForTextBottom(runs[0]), 0, 1e-4);
}

TEST_F(TextLineTest, HitTestsOnMixedDirectionLines) {
    // "ab" left to right, "CDE" right to left, "fg" left to right: visual order 0, 1, 2.
    paragraph(U"abCDEfg");
    auto ltr = line({{0, 1}, {2, 4}, {5, 6}}, {0, 1, 0}, 70, 30, 8);
    ltr->setVisualOrder({0, 1, 2});
    struct Case {
        float x;
        int32_t want;
    } ltrCases[] = {
        {-5, 0},   // left of the first visual run, even: its first character
        {5, 0},    // inside "ab": the run's first character
        {35, 4},   // inside the right-to-left run: its last character
        {65, 5},   // inside "fg"
        {200, 6},  // right of the last visual run, even: its last character
    };
    for (const Case& c : ltrCases) EXPECT_EQ(ltr->hitTestByVisualOrder(c.x), c.want) << c.x;

    // A right-to-left paragraph: "ab" and "fg" embedded at level 2, runs shown 2, 1, 0.
    paragraph(U"ABcdEFG");
    auto rtl = line({{0, 1}, {2, 3}, {4, 6}}, {1, 2, 1}, 70, 30, 8);
    auto& runs = rtl->getRuns();
    runs[2].left = 0, runs[2].right = 30;
    runs[1].left = 30, runs[1].right = 50;
    runs[0].left = 50, runs[0].right = 70;
    rtl->setVisualOrder({2, 1, 0});
    rtl->paragraphRightToLeft = 1;
    Case rtlCases[] = {
        {-1, 6},   // left of the first visual run, odd: its last character
        {40, 2},   // the embedded left-to-right run: its first character
        {100, 0},  // right of the last visual run, odd: its first character
    };
    for (const Case& c : rtlCases) EXPECT_EQ(rtl->hitTestByVisualOrder(c.x), c.want) << c.x;
    EXPECT_EQ(rtl->findLevelGroupEnd(1, 3), 1u);
    EXPECT_EQ(rtl->findLevelGroupEnd(0, 3), 2u);  // over the deeper run 1
}

TEST_F(TextLineTest, RunRectanglesOnMixedDirectionLines) {
    paragraph(U"abCDEfg");
    auto l = line({{0, 1}, {2, 4}, {5, 6}}, {0, 1, 0}, 70, 30, 8);
    l->setVisualOrder({0, 1, 2});
    for (TextRun& r : l->getRuns()) r.setVerticalMetrics(30);
    l->computeExtents();
    const auto& runs = l->getRuns();
    float previousRight = 0;
    for (const TextRun& r : runs) {
        const Rectangle rect = l->getRunRectInLine(r);
        EXPECT_FLOAT_EQ(rect.x, r.left);
        EXPECT_FLOAT_EQ(rect.width, r.right - r.left + 1);
        EXPECT_GE(rect.top(), 0);
        EXPECT_LE(rect.bottom(), 30);
        EXPECT_GE(rect.x, previousRight - 1);
        previousRight = rect.right();
    }
    // Letter-spaced runs reach halfway into the gaps beside them.
    auto& spaced = l->getRuns();
    spaced[0].right = 16;
    spaced[1].left = 24;
    spaced[1].right = 46;
    spaced[2].left = 54;
    resolvedRun(spaced[1]).letterSpacing = 2;
    const Rectangle plain = l->getRunRectInLine(spaced[1]);
    const Rectangle grown = l->getRunHighlightRectFor(&spaced[1]);
    EXPECT_FLOAT_EQ(grown.left(), plain.left() - 4);
    EXPECT_FLOAT_EQ(grown.right(), plain.right() + 4);
    EXPECT_EQ(l->getRunHighlightRectFor(nullptr), Rectangle());

    Point caret;
    ASSERT_TRUE(l->getCaretPoint(caret, 3));
    EXPECT_FLOAT_EQ(caret.x, 30);
    EXPECT_FLOAT_EQ(caret.y, l->getRunBaselineOffsetAt(3));
    EXPECT_FALSE(l->getCaretPoint(caret, 99));

    Rectangle selection{20, 0, 10, 30};
    l->extendToLineEnd(selection);
    EXPECT_EQ(selection.width, 10);  // not hyphenated
    l->hyphenHistory = 1;
    l->extendToLineEnd(selection);
    EXPECT_EQ(selection.width, 50);
}

TEST_F(TextLineTest, EllipsisGoesIntoTheLinesOwnGlyphs) {
    paragraph(U"abcdefgh");
    auto l = line({{0, 7}}, {0}, 80, 30, 8);
    const GlyphEntries shared = glyphs;
    const uint32_t count = shared->count;
    const std::vector<GlyphEntry> before(shared->data(), shared->data() + count);
    const auto font = l->getRuns()[0].getFontInstance();
    ASSERT_TRUE(font);
    const uint32_t ellipsis = font->getGlyphIndex(font->getEllipsisChar());
    const float width =
        ellipsis != 0 ? font->getAdvance(ellipsis) : 3 * font->getAdvance(font->getGlyphIndex('.'));
    l->truncateWithEllipsis(55, 30);
    // The paragraph's glyph array is untouched.
    ASSERT_EQ(shared->count, count);
    for (uint32_t g = 0; g < count; ++g) {
        EXPECT_EQ((*shared)[g].glyphId, before[g].glyphId) << g;
        EXPECT_EQ((*shared)[g].x, before[g].x) << g;
    }
    ASSERT_NE(l->glyphs, shared);
    const TextRun& r = l->getRuns()[0];
    EXPECT_EQ(r.glyphs, l->glyphs);
    const int kept = static_cast<int>(std::floor((55 - width) / 10));
    EXPECT_EQ(r.lastChar, kept - 1);
    const GlyphEntry& first = (*l->glyphs)[static_cast<uint32_t>(kept)];
    EXPECT_FLOAT_EQ(first.x, 10.0f * static_cast<float>(kept));
    EXPECT_NE(first.glyphId, 3);
    EXPECT_LE(l->getWidth(), 55);
}

TEST_F(TextLineTest, ObjectAndDetachedCharacters) {
    paragraph(U"\uFFFC\uFFFC");
    auto l = line({{0, 1}}, {0}, 20, 30, 8);
    EXPECT_FALSE(l->hasNonObjectCharacter());
    EXPECT_FALSE(l->allCharactersDetached());
    for (UnicodeEntry& e : *characters) e.flags |= kDetachedObject;
    EXPECT_TRUE(l->allCharactersDetached());
    l->firstChar = 1;
    l->lastChar = 0;
    EXPECT_TRUE(l->allCharactersDetached());
    EXPECT_EQ(l->findRun(1), &l->getRuns()[0]);
    EXPECT_EQ(l->findRun(5), nullptr);
}

TEST_F(TextLineTest, PositionsOfCharacters) {
    paragraph(U"\uFFFCab\u0001\uFFFC");
    auto l = line({{0, 0}, {1, 2}, {3, 4}}, {0, 1, 0}, 50, 30, 8);
    Container::setElementId(l.get(), 77);
    l->paragraphStartOffset = 100;
    const auto at = [](uint32_t offset) {
        return qzsdk::Position(77, qzsdk::ElementOffset::scalar(offset));
    };
    (*characters)[0].flags |= kDetachedObject;
    (*characters)[4].flags |= kDetachedObject;
    EXPECT_TRUE(l->getStartPosition().getElementOffset() == at(101).getElementOffset());
    EXPECT_TRUE(l->getEndPosition().getElementOffset() == at(103).getElementOffset());
    const auto range = l->getPositionRange();
    EXPECT_TRUE(range.first.getElementOffset() == at(100).getElementOffset());
    EXPECT_TRUE(range.second.getElementOffset() == at(5).getElementOffset());  // its length
    EXPECT_EQ(l->getDirectionAt(at(102)), 1);
    EXPECT_EQ(l->getDirectionAt(at(103)), 0);
    EXPECT_TRUE(l->isPositionInRun(at(102), l->getRuns()[1]));
    EXPECT_FALSE(
        l->isPositionInRun(qzsdk::Position(5, qzsdk::ElementOffset::scalar(102)), l->getRuns()[1]));
    // The control character is skipped towards the printable letter before it.
    const auto printable = l->getNearestPrintablePosition(at(103), true);
    EXPECT_TRUE(printable.getElementOffset() == at(102).getElementOffset());
    EXPECT_EQ(l->getCharacterEntryAt(9), nullptr);
    EXPECT_EQ(l->getCharacterEntryAt(1)->codePoint, U'a');
    // Detached placeholders only: the line's own ends.
    for (UnicodeEntry& e : *characters) e.flags |= kDetachedObject;
    EXPECT_TRUE(l->getStartPosition().getElementOffset() == at(100).getElementOffset());
    EXPECT_TRUE(l->getEndPosition().getElementOffset() == at(104).getElementOffset());
    EXPECT_FALSE(l->isStorylineContent());

    paragraph(U"\u0001\u0002");
    auto controls = line({{0, 1}}, {0}, 20, 30, 8);
    Container::setElementId(controls.get(), 77);
    EXPECT_EQ(controls->getNearestPrintablePosition(at(0), false).getElementID(), 0u);
    EXPECT_EQ(controls->getNearestPrintablePosition(at(1), true).getElementID(), 0u);
}

TEST_F(TextLineTest, BackgroundsAreRebuiltAndSelectionIsOnByDefault) {
    paragraph(U"abcd");
    auto l = line({{0, 1}, {2, 3}}, {0, 0}, 40, 30, 8);
    l->prepareBackground();
    l->prepareBackground();
    EXPECT_EQ(l->runBackgrounds.size(), 2u);
    EXPECT_EQ(l->getRunBackground(0), nullptr);
    EXPECT_EQ(l->getRunBackground(5), nullptr);
    EXPECT_TRUE(l->isSelectionEnabled());
    const int64_t base = l->estimateMemoryUsage();
    l->lastChar = l->firstChar;
    EXPECT_EQ(l->estimateMemoryUsage(),
              base - 3 * static_cast<int64_t>(sizeof(UnicodeEntry) + sizeof(GlyphEntry)));
}

TEST_F(TextLineTest, NestedElementsAreRecordedAndTakeTheLinkOfTheirRun) {
    paragraph(U"a\uFFFCb\uFFFC");
    auto linked = style();
    linked->setProperty(textsym::kLinkTo, symbol(qzSymbol("top")), false);
    auto l = std::make_unique<TextLine>(nullptr, style(), 0, 8, 0, 0);
    l->glyphs = glyphs;
    l->characters = characters;
    l->lastChar = 3;
    l->appendRun(run(style(), 0, 0));
    l->appendRun(run(linked, 1, 1));
    l->appendRun(run(style(), 2, 3));
    auto* element = new TextLine(nullptr, style(), 0, 0, 0, 0);
    Container::setElementId(element, 5);
    element->glyphs = glyphs;
    element->characters = characters;
    element->appendRun(run(style(), 0, 0));
    auto* inner = new TextLine(nullptr, style(), 0, 0, 0, 0);
    Container::setElementId(inner, 6);
    element->addChild(inner);
    l->addNestedElement(element, 1, nullptr);
    EXPECT_EQ(l->findNestedElementPosition(5), std::make_pair(1, true));
    EXPECT_EQ(l->findNestedElementPosition(6), std::make_pair(1, true));
    EXPECT_EQ(l->findNestedElementPosition(9), std::make_pair(0, false));
    EXPECT_EQ(element->getParent(), l.get());
    EXPECT_FALSE(element->getRuns()[0].style->getProperty(textsym::kLinkTo).isUnset());
    // A second record of the same element overwrites its place.
    l->removeAllChildren(false);
    l->addNestedElement(element, 3, nullptr);
    EXPECT_EQ(l->findNestedElementPosition(5), std::make_pair(3, true));
}

TEST_F(TextLineTest, TappingTrailingSpaceSelectsTheCharacterBeforeIt) {
    paragraph(U"ab  cd  ");
    auto l = line({{0, 7}}, {0}, 80, 30, 8);
    l->setVisualOrder({0});
    struct Case {
        float x;
        bool wholeUnits;
        int32_t want;
    } cases[] = {
        {5, false, 0},   {15, false, 1}, {25, false, 1}, {35, false, 1},
        {25, true, 2},   {45, false, 4}, {75, false, 5}, {75, true, 7},
        {500, false, 5}, {500, true, 7}, {-4, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(l->hitTestCharacter(Point{c.x, 10}, c.wholeUnits), c.want)
            << c.x << " " << c.wholeUnits;
    }
}

TEST_F(TextLineTest, LineMetricsAndVisibleContent) {
    paragraph(U"ab");
    auto l = line({{0, 1}}, {0}, 20, 30, 8);
    LineMetrics merged;
    merged.capHeight = 9;
    l->setLineMetrics(merged);
    EXPECT_EQ(l->getCapHeight(), 9);
    EXPECT_GE(l->getRawBaseline(), 8);  // plus the style's half leading
    auto central = line({{0, 1}}, {0}, 20, 30, 0, 1);
    central->setLineMetrics(merged);
    EXPECT_EQ(central->getRawBaseline(), 0);
    l->updateVisibleContentFlag(false);
    EXPECT_FALSE(l->hasVisibleContent());
    l->updateVisibleContentFlag(true);
    EXPECT_TRUE(l->hasVisibleContent());
    auto filled = style();
    filled->setProperty(runsym::kFillColor, qzsdk::PropertyValue::fromUnsignedInt(0xFF00FF00u),
                        false);
    l->getRuns()[0].style = filled;
    l->updateVisibleContentFlag(false);
    EXPECT_TRUE(l->hasVisibleContent());
}

TEST_F(TextLineTest, RangeRectanglesOnMixedDirectionLines) {
    // "ab" left to right, "CDE" right to left (drawn E D C), "fg" left to right.
    paragraph(U"abCDEfg");
    (*glyphs)[2].x = 40;
    (*glyphs)[4].x = 20;
    auto l = line({{0, 1}, {2, 4}, {5, 6}}, {0, 1, 0}, 70, 30, 8);
    l->setVisualOrder({0, 1, 2});
    struct Case {
        uint32_t start, end;
        std::vector<std::pair<float, float>> want;  // x, width of each rectangle
    } cases[] = {
        // From a left-to-right run the group runs over the embedded deeper run.
        {1, 5, {{10, 50}}},
        {0, 99, {{0, 70}}},
        // From inside the right-to-left run: its part, then the shallower run after it.
        {3, 5, {{20, 20}, {50, 10}}},
        {3, 3, {{30, 10}}},
        {2, 3, {{30, 20}}},  // C and D: the right end of the right-to-left run
    };
    for (const Case& c : cases) {
        std::vector<Rectangle> rects;
        l->getRectsForRange(c.start, c.end, rects);
        ASSERT_EQ(rects.size(), c.want.size()) << c.start << "-" << c.end;
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_FLOAT_EQ(rects[i].x, c.want[i].first) << c.start << "-" << c.end << " " << i;
            EXPECT_FLOAT_EQ(rects[i].width, c.want[i].second) << c.start << "-" << c.end;
            EXPECT_FLOAT_EQ(rects[i].y, 0);
            EXPECT_FLOAT_EQ(rects[i].height, 30);
        }
    }
    // Past the end of a hyphenated line the last rectangle reaches the line's right edge.
    l->setSize(90, 30);
    l->hyphenHistory = 1;
    std::vector<Rectangle> rects;
    l->getRectsForRange(5, 99, rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].right(), 90);
}

TEST_F(TextLineTest, TrailingSpacesOfAnotherDirectionGetNoRectangle) {
    paragraph(U"ab  ");
    auto l = line({{0, 1}, {2, 3}}, {0, 1}, 40, 30, 8);
    l->setVisualOrder({0, 1});
    std::vector<Rectangle> rects;
    l->getRectsForRange(0, 3, rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].x, 0);
    EXPECT_FLOAT_EQ(rects[0].width, 20);
}

TEST_F(TextLineTest, BoundariesOfCharacterGroups) {
    paragraph(U"afib");
    setGroupMapping(*characters, *glyphs, 1, 2, 1, 1);  // "fi" on one glyph
    auto l = line({{0, 3}}, {0}, 40, 30, 8);
    l->setVisualOrder({0});
    Container::setElementId(l.get(), 3);
    const auto at = [](uint32_t offset) {
        return qzsdk::Position(3, qzsdk::ElementOffset::scalar(offset));
    };
    qzsdk::Position start, end;
    ASSERT_TRUE(l->getNestedElementBoundary(at(2), start, end));
    EXPECT_TRUE(start.getElementOffset() == at(1).getElementOffset());
    EXPECT_TRUE(end.getElementOffset() == at(2).getElementOffset());
    ASSERT_TRUE(l->hitTestPointWithOptions(Point{15, 5}, start, end));
    EXPECT_TRUE(start.getElementOffset() == at(1).getElementOffset());
    EXPECT_TRUE(end.getElementOffset() == at(2).getElementOffset());
    EXPECT_FALSE(l->getNestedElementBoundary(qzsdk::Position(4, qzsdk::ElementOffset::scalar(1)),
                                             start, end));
    EXPECT_EQ(TextLine::getDeepestEndPosition(nullptr).getElementID(), 0u);
}

}  // namespace
}  // namespace qz

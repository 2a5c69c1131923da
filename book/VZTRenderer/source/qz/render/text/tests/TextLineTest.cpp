// Text lines: baselines, run positions and extents as tables, hit tests and run rectangles on
// lines of mixed-direction text, and ellipsis truncation that leaves the paragraph's shared
// glyphs alone.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "RunFixture.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/base/RenderLog.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextSymbols.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;
using testing::px;
using testing::symbol;

// Builds lines by hand instead of laying them out, so a test controls every run range, bidi level,
// size and baseline itself. The lines use the fixture's glyph and character arrays, in which
// character n of plain text sits at x 10n and is 10 pixels wide. That is where the tests' numbers
// come from: characters 2 to 4 span x 20 to 50.
class TextLineTest : public testing::RunFixture {
  protected:
    // A line over the whole paragraph with runs [first, last] at the given bidi levels.
    std::unique_ptr<TextLine> line(std::initializer_list<std::pair<int32_t, int32_t>> ranges,
                                   std::initializer_list<uint8_t> levels, float width, float height,
                                   float base, int32_t mode = 0) {
        // The paragraph argument is null, so a line starts without indents, spacing or drop cap.
        // Tests that need those assign l->paragraph afterwards or construct their own TextLine.
        auto l = std::make_unique<TextLine>(nullptr, style(), 0, base, 0, mode);
        // The line holds the same array as the fixture, not a copy. Tests rely on this when they
        // change flags in characters after the line is built and expect the line to see it.
        l->glyphs = glyphs;
        l->characters = characters;
        l->firstChar = 0;
        // lastChar is inclusive, so the paragraph needs at least one character: on an empty one
        // size() - 1 would wrap around to a huge index.
        l->lastChar = static_cast<uint32_t>(characters->size() - 1);
        // Levels are taken in step with the ranges, one for each run. A shorter level list would
        // be read past its end, so both lists must have the same length.
        auto level = levels.begin();
        for (const auto& [first, last] : ranges) {
            TextRun r = run(style(), first, last);
            r.bidiLevel = *level++;
            // The run points back to its line by raw address. The address stays good when the
            // function returns, because the unique_ptr hands over the same heap object.
            r.line = l.get();
            l->appendRun(r);
        }
        // The size is the caller's and is not derived from the runs. This lets a test make a line
        // taller or wider than its text, as the hyphenation and tall-line tests do.
        l->setSize(width, height);
        return l;
    }
};

// In mode 0 the baseline is the given value and the descent is the rest of the height: 30 - 8 =
// 22. In mode 1 the given value is an offset from the middle: 30 / 2 - 3 = 12, which leaves a
// descent of 18. The raw baseline returns the given value unchanged in both modes.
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

// Vertical positions are counted downwards from the line's top, and a run's baseline lies at the
// line's descent, here 40 - 10 = 30, corrected by the run's own raise or shift. Ascents are added
// upwards; descents are negative numbers below the baseline, which is why the expected bottoms
// subtract them.
TEST_F(TextLineTest, RunBaselinesTopsBottomsAndExtents) {
    paragraph(U"abcdef\uFFFC");
    auto l = line({{0, 1}, {2, 3}, {4, 5}, {6, 6}}, {0, 0, 0, 0}, 80, 40, 10);
    auto& runs = l->getRuns();
    resolvedRun(runs[1]).raise = 4;
    // The shift has the opposite sign of a raise. A raise of 4 moves the baseline from 30 up to
    // 26, and it takes a shift of -3 to move it up to 27.
    runs[2].baselineStyleShift = -3;
    runs[3].objectHeight = 12;
    // The metrics are set once the raise, the shift and the object height are in place, and before
    // the font ascent and descent are read for the expected values.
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
    // The depth is the distance from the line's baseline up to the run's: 30 - 26 = 4 for the
    // raised run, 3 for the shifted one and 0 for the others. The negative offset stays 0 as long
    // as the run's baseline is inside the line.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(l->getRunBaselineOffset(runs[c.run]), c.baseline) << c.run;
        EXPECT_FLOAT_EQ(l->getRunTop(runs[c.run]), c.top) << c.run;
        EXPECT_FLOAT_EQ(l->getRunBottom(runs[c.run]), c.bottom) << c.run;
        EXPECT_FLOAT_EQ(l->getRunDepth(runs[c.run]), descent - c.baseline) << c.run;
        EXPECT_EQ(l->getNegativeRunOffset(runs[c.run]), 0) << c.run;
    }
    // The lookup by character goes through the run that holds it: character 2 is in the raised run
    // 1, so the answer is 26 and not the line's 30.
    EXPECT_FLOAT_EQ(l->getRunBaselineOffsetAt(2), descent - 4);
    l->computeExtents();
    // The raised run reaches highest, the object lowest.
    EXPECT_FLOAT_EQ(l->getInkAscent(), ascent + 4);
    // The object hangs from the baseline by its height of 12, so the ink descent is -12. This
    // holds because the test font's text reaches less than 12 below the baseline. The ink height
    // is the ink ascent minus this negative value.
    EXPECT_FLOAT_EQ(l->getInkDescent(), -12);
    EXPECT_FLOAT_EQ(l->getInkTop(), descent - ascent - 4);
    EXPECT_FLOAT_EQ(l->getInkHeight(), ascent + 4 + 12);
    // Extents stay inside the content box.
    const Rectangle extents = l->getExtentsRect();
    // These bounds differ from the ink values above: the ink box may leave the line, while the
    // extents rectangle of a line without annotations is kept between 0 and the height of 40.
    EXPECT_GE(extents.top(), 0);
    EXPECT_LE(extents.bottom(), 40);

    // A run raised above the line's top rises out of it by its negative offset.
    resolvedRun(runs[0]).raise = 50;
    // The offset is measured from the run's baseline and leaves out its ascent: raised by 50 from
    // y 30 the baseline lies at -20, so the answer is 20.
    EXPECT_FLOAT_EQ(l->getNegativeRunOffset(runs[0]), 50 - descent);
}

// Each raiseFor method answers how far a run must be raised to meet a given edge. The test applies
// the answer and measures the run again, which checks the methods against getRunTop and
// getRunBottom rather than against fixed numbers.
TEST_F(TextLineTest, RaisesForBaselineStyles) {
    paragraph(U"ab\uFFFC");
    auto l = line({{0, 1}, {2, 2}}, {0, 0}, 40, 30, 8);
    auto& runs = l->getRuns();
    runs[1].objectHeight = 10;
    runs[1].baselineStyle = textsym::kBottom;
    // The line is 30 high with its baseline 8 above its bottom: 22 above the baseline is the
    // line's top (y 0), 8 below it the line's bottom (y 30). Raised by the answer, a run's top or
    // bottom lands there.
    struct Case {
        const char* name;
        size_t run;
        bool top;
        float wantEdge;
    } cases[] = {
        {"text to the top", 0, true, 0},
        {"text to the bottom", 0, false, 30},
        {"object to the top", 1, true, 0},
        {"object to the bottom", 1, false, 30},
    };
    for (const Case& c : cases) {
        TextRun& r = runs[c.run];
        // The raise is cleared before asking and again after measuring, because two cases share
        // each run and a leftover raise from one would shift the measurement of the next.
        resolvedRun(r).raise = 0;
        // Edges are given relative to the baseline, upwards positive. For the object of height 10,
        // whose top hangs at the baseline at y 22, the top case needs a raise of 22. The bottom
        // case needs 2, since 22 - 2 + 10 = 30.
        const float raise = c.top ? l->raiseForTop(r, 22) : l->raiseForBottom(r, -8);
        resolvedRun(r).raise = raise;
        EXPECT_NEAR(c.top ? l->getRunTop(r) : l->getRunBottom(r), c.wantEdge, 1e-4) << c.name;
        resolvedRun(r).raise = 0;
    }
    // An unraised object has its top on the baseline. Raising it by its own height of 10 stands
    // its bottom on the baseline instead. Text already stands on the baseline and gets 0.
    EXPECT_FLOAT_EQ(l->raiseForObject(runs[1]), 10);
    EXPECT_EQ(l->raiseForObject(runs[0]), 0);
    // Text in the paragraph's own font is already centred on its own middle.
    EXPECT_NEAR(l->raiseForCenter(runs[0]), 0, 1e-4);
    EXPECT_NEAR(l->raiseForTextTop(runs[0]), 0, 1e-4);
    EXPECT_NEAR(l->raiseForTextBottom(runs[0]), 0, 1e-4);
}

// This hit test chooses a run by x and answers with a character at one of the run's ends, without
// looking at single glyphs. Inside a run, or left of them all, it gives the character at the run's
// left edge: the first for an even level, the last for an odd one. Right of them all it gives the
// character at the last run's right edge.
TEST_F(TextLineTest, HitTestsOnMixedDirectionLines) {
    // "ab" left to right, "CDE" right to left, "fg" left to right: visual order 0, 1, 2.
    paragraph(U"abCDEfg");
    auto ltr = line({{0, 1}, {2, 4}, {5, 6}}, {0, 1, 0}, 70, 30, 8);
    // The list gives run indexes from left to right as drawn. Here it equals the logical order,
    // because only the inside of the middle run is reversed and the runs keep their places.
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
    // The paragraph's own level is 1, so left-to-right text embedded in it takes level 2. Even and
    // odd levels still decide which end of a run is its left one.
    auto rtl = line({{0, 1}, {2, 3}, {4, 6}}, {1, 2, 1}, 70, 30, 8);
    auto& runs = rtl->getRuns();
    // The edges are written to match the visual order 2, 1, 0. The three characters of run 2 take
    // 0 to 30, the two of run 1 take 30 to 50 and those of run 0 take 50 to 70. Without this the x
    // values of the cases would meet the wrong runs.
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
    // A group goes on while the levels do not fall below the level it started at. From run 1 at
    // level 2 it stops at once, because run 2 is at level 1. From run 0 at level 1 it passes level
    // 2 and reaches run 2.
    EXPECT_EQ(rtl->findLevelGroupEnd(1, 3), 1u);
    EXPECT_EQ(rtl->findLevelGroupEnd(0, 3), 2u);  // over the deeper run 1
}

// Covers the rectangles made from single runs, the caret and the extension to the line's end.
// Later steps change the run edges and the hyphen history of the same line, so their order matters
// for the expected numbers.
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
        // The rectangle is one pixel wider than the run: run 0 spans 0 to 20 and gives a width of
        // 21. Neighbouring rectangles therefore overlap by a pixel, which is why the order check
        // below allows previousRight - 1.
        EXPECT_FLOAT_EQ(rect.width, r.right - r.left + 1);
        EXPECT_GE(rect.top(), 0);
        EXPECT_LE(rect.bottom(), 30);
        EXPECT_GE(rect.x, previousRight - 1);
        previousRight = rect.right();
    }
    // Letter-spaced runs reach halfway into the gaps beside them.
    auto& spaced = l->getRuns();
    // Opens gaps of 8 pixels on both sides of run 1, from 16 to 24 and from 46 to 54. The
    // highlight takes half of each gap, so it grows by 4 to the left and by 4 to the right of the
    // plain rectangle.
    spaced[0].right = 16;
    spaced[1].left = 24;
    spaced[1].right = 46;
    spaced[2].left = 54;
    resolvedRun(spaced[1]).letterSpacing = 2;
    const Rectangle plain = l->getRunRectInLine(spaced[1]);
    const Rectangle grown = l->getRunHighlightRectFor(&spaced[1]);
    EXPECT_FLOAT_EQ(grown.left(), plain.left() - 4);
    EXPECT_FLOAT_EQ(grown.right(), plain.right() + 4);
    // A null run is allowed and gives an empty rectangle, so a caller may pass on the result of a
    // failed run lookup.
    EXPECT_EQ(l->getRunHighlightRectFor(nullptr), Rectangle());

    Point caret;
    // The caret takes the character's own place: x 30 is where character 3 sits, although the
    // edges of its run were moved to 24 and 46 above. Its y is the baseline of that run. An index
    // outside the line gives false.
    ASSERT_TRUE(l->getCaretPoint(caret, 3));
    EXPECT_FLOAT_EQ(caret.x, 30);
    EXPECT_FLOAT_EQ(caret.y, l->getRunBaselineOffsetAt(3));
    EXPECT_FALSE(l->getCaretPoint(caret, 99));

    // The selection covers 20 to 30. On a line without a hyphen the extension leaves it alone.
    // With hyphenHistory set to 1 its right side moves to the line's width of 70, which makes it
    // 70 - 20 = 50 wide, so that it covers the hyphen too.
    Rectangle selection{20, 0, 10, 30};
    l->extendToLineEnd(selection);
    EXPECT_EQ(selection.width, 10);  // not hyphenated
    l->hyphenHistory = 1;
    l->extendToLineEnd(selection);
    EXPECT_EQ(selection.width, 50);
}

// Truncation must write an ellipsis into the glyphs, but the array belongs to the whole paragraph
// and other lines may use it. The line therefore has to switch to an array of its own before it
// changes anything.
TEST_F(TextLineTest, EllipsisGoesIntoTheLinesOwnGlyphs) {
    paragraph(U"abcdefgh");
    auto l = line({{0, 7}}, {0}, 80, 30, 8);
    const GlyphEntries shared = glyphs;
    const uint32_t count = shared->count;
    // A real copy is needed for the comparison: shared refers to the same array the line starts
    // with, so comparing it with itself would hide a change.
    const std::vector<GlyphEntry> before(shared->data(), shared->data() + count);
    const auto font = l->getRuns()[0].getFontInstance();
    ASSERT_TRUE(font);
    const uint32_t ellipsis = font->getGlyphIndex(font->getEllipsisChar());
    // A font without an ellipsis glyph reports index 0, and three full stops take its place. The
    // expected width follows the same choice, so the test does not depend on the font.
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
    // The run keeps its own reference to the glyphs and must be switched together with the line.
    // Otherwise it would go on using the paragraph's untruncated array.
    EXPECT_EQ(r.glyphs, l->glyphs);
    // Whole characters are kept while they and the ellipsis fit into 55. If the ellipsis were 12
    // wide, (55 - 12) / 10 would keep 4 characters: the run would end at character 3 and the
    // ellipsis would start at glyph 4, at x 40.
    const int kept = static_cast<int>(std::floor((55 - width) / 10));
    EXPECT_EQ(r.lastChar, kept - 1);
    const GlyphEntry& first = (*l->glyphs)[static_cast<uint32_t>(kept)];
    EXPECT_FLOAT_EQ(first.x, 10.0f * static_cast<float>(kept));
    EXPECT_NE(first.glyphId, 3);
    EXPECT_LE(l->getWidth(), 55);
}

// Both tests look at the characters from firstChar to lastChar. An object placeholder does not
// count as detached by its code point; the kDetachedObject flag decides.
TEST_F(TextLineTest, ObjectAndDetachedCharacters) {
    paragraph(U"\uFFFC\uFFFC");
    auto l = line({{0, 1}}, {0}, 20, 30, 8);
    EXPECT_FALSE(l->hasNonObjectCharacter());
    EXPECT_FALSE(l->allCharactersDetached());
    for (UnicodeEntry& e : *characters) e.flags |= kDetachedObject;
    EXPECT_TRUE(l->allCharactersDetached());
    // Makes the range empty, with the first index after the last. No character is left to
    // contradict the test, so allCharactersDetached answers true.
    l->firstChar = 1;
    l->lastChar = 0;
    EXPECT_TRUE(l->allCharactersDetached());
    // Runs are found by their own character ranges. The lookup still finds character 1 although
    // the line's own range was emptied above, and it gives null for a character no run covers.
    EXPECT_EQ(l->findRun(1), &l->getRuns()[0]);
    EXPECT_EQ(l->findRun(5), nullptr);
}

// Positions count from the start of the paragraph's storyline element, character indexes from the
// start of the characters array. With paragraphStartOffset 100, character 1 is offset 101. Both
// the element id and the offset take part in the checks.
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
    // The start skips the detached placeholder at 0 and gives 101; the end skips the one at 4 and
    // gives 103. The control character at 3 is not skipped here, unlike in
    // getNearestPrintablePosition below.
    EXPECT_TRUE(l->getStartPosition().getElementOffset() == at(101).getElementOffset());
    EXPECT_TRUE(l->getEndPosition().getElementOffset() == at(103).getElementOffset());
    // The two halves are of different kinds: the first is a position, the second carries the
    // number of characters, 5. Reading the second as an end offset would point far before the
    // line.
    const auto range = l->getPositionRange();
    EXPECT_TRUE(range.first.getElementOffset() == at(100).getElementOffset());
    EXPECT_TRUE(range.second.getElementOffset() == at(5).getElementOffset());  // its length
    // Offset 102 is character 2 in the run at level 1, offset 103 is character 3 in the next run
    // at level 0. The direction thus changes between two neighbouring offsets.
    EXPECT_EQ(l->getDirectionAt(at(102)), 1);
    EXPECT_EQ(l->getDirectionAt(at(103)), 0);
    // The offset alone is not enough: the same 102 under element 5 does not lie in the run,
    // because the line belongs to element 77.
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
    // A line of control characters has nothing printable to move to with either value of the flag.
    // The failure shows as a position with element id 0, which callers must check before using its
    // offset.
    EXPECT_EQ(controls->getNearestPrintablePosition(at(0), false).getElementID(), 0u);
    EXPECT_EQ(controls->getNearestPrintablePosition(at(1), true).getElementID(), 0u);
}

TEST_F(TextLineTest, BackgroundsAreRebuiltAndSelectionIsOnByDefault) {
    paragraph(U"abcd");
    auto l = line({{0, 1}, {2, 3}}, {0, 0}, 40, 30, 8);
    l->prepareBackground();
    l->prepareBackground();
    // There is one entry for each run, including runs without an image, whose entry is null. After
    // two calls there are still 2 entries and not 4, so the list is rebuilt and not appended to.
    // An index past the end gives null as well.
    EXPECT_EQ(l->runBackgrounds.size(), 2u);
    EXPECT_EQ(l->getRunBackground(0), nullptr);
    EXPECT_EQ(l->getRunBackground(5), nullptr);
    EXPECT_TRUE(l->isSelectionEnabled());
    const int64_t base = l->estimateMemoryUsage();
    // Shrinks the line from four characters to one. The estimate falls by three character and
    // three glyph entries, so the line is charged for its own range and not for the whole shared
    // arrays.
    l->lastChar = l->firstChar;
    EXPECT_EQ(l->estimateMemoryUsage(),
              base - 3 * static_cast<int64_t>(sizeof(UnicodeEntry) + sizeof(GlyphEntry)));
}

// A nested element is found by its id at the character index it was added at, and so is anything
// inside it. Being placed on a run with a link also gives the link to the text inside the element.
TEST_F(TextLineTest, NestedElementsAreRecordedAndTakeTheLinkOfTheirRun) {
    paragraph(U"a\uFFFCb\uFFFC");
    auto linked = style();
    linked->setProperty(textsym::kLinkTo, symbol(qzSymbol("top")), false);
    // The line is put together here because its runs need different styles, which the fixture's
    // helper cannot give: it uses one style for them all.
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
    // Element 6 is only a child of element 5, yet it is reported at the index of the outer
    // element, 1. An unknown id gives the pair 0 and false, so the flag must be checked before the
    // index is used.
    EXPECT_EQ(l->findNestedElementPosition(6), std::make_pair(1, true));
    EXPECT_EQ(l->findNestedElementPosition(9), std::make_pair(0, false));
    EXPECT_EQ(element->getParent(), l.get());
    EXPECT_FALSE(element->getRuns()[0].style->getProperty(textsym::kLinkTo).isUnset());
    // A second record of the same element overwrites its place.
    l->removeAllChildren(false);
    // The element is still usable here because removeAllChildren(false) takes it off the line
    // without deleting it. Deleting it would leave this raw pointer dangling.
    l->addNestedElement(element, 3, nullptr);
    EXPECT_EQ(l->findNestedElementPosition(5), std::make_pair(3, true));
}

// Characters 2, 3, 6 and 7 are spaces. A tap on a space steps back over the spaces to the nearest
// other character: x 35 is on character 3, passes 2 and ends at 1. With wholeUnits set the space
// itself is the answer, so x 25 gives 2. Taps beyond the right end follow the same rule from the
// last character.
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
    // In the normal mode new metrics may move the baseline down by half the leading, so just a
    // lower bound is checked. The line in central mode below keeps its raw baseline of 0.
    EXPECT_GE(l->getRawBaseline(), 8);  // plus the style's half leading
    auto central = line({{0, 1}}, {0}, 20, 30, 0, 1);
    central->setLineMetrics(merged);
    EXPECT_EQ(central->getRawBaseline(), 0);
    l->updateVisibleContentFlag(false);
    EXPECT_FALSE(l->hasVisibleContent());
    l->updateVisibleContentFlag(true);
    EXPECT_TRUE(l->hasVisibleContent());
    auto filled = style();
    // A fill is visible even where the text is not, so the flag ends up set although the argument
    // is false.
    filled->setProperty(runsym::kFillColor, qzsdk::PropertyValue::fromUnsignedInt(0xFF00FF00u),
                        false);
    l->getRuns()[0].style = filled;
    l->updateVisibleContentFlag(false);
    EXPECT_TRUE(l->hasVisibleContent());
}

// The range is cut into rectangles by direction, starting from the level of the run that holds the
// first character. Deeper runs are taken into the rectangle, while a change to a shallower level
// begins a new one.
TEST_F(TextLineTest, RangeRectanglesOnMixedDirectionLines) {
    // "ab" left to right, "CDE" right to left (drawn E D C), "fg" left to right.
    paragraph(U"abCDEfg");
    (*glyphs)[2].x = 40;
    (*glyphs)[4].x = 20;
    // C now sits at x 40, D stays at 30 and E sits at 20, as right-to-left text is drawn. The
    // range from 3 to 5 therefore holds D and E at 20 to 40 and then f at 50 to 60, two rectangles
    // with C left out between them.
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
        // The end is inclusive and is cut to the line: 99 stands for the last character. The
        // widths are exact, without the extra pixel of getRunRectInLine.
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
    // Widening the line leaves the text ending at 70. Since the range goes past the last character
    // and the line is hyphenated, the rectangle is stretched by 20 to the edge at 90.
    l->hyphenHistory = 1;
    std::vector<Rectangle> rects;
    l->getRectsForRange(5, 99, rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].right(), 90);
}

TEST_F(TextLineTest, TrailingSpacesOfAnotherDirectionGetNoRectangle) {
    paragraph(U"ab  ");
    // The two spaces are a run of their own at another level, so they would begin a second
    // rectangle. As they end the line they are dropped, and just the 20 pixels of "ab" remain.
    auto l = line({{0, 1}, {2, 3}}, {0, 1}, 40, 30, 8);
    l->setVisualOrder({0, 1});
    std::vector<Rectangle> rects;
    l->getRectsForRange(0, 3, rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].x, 0);
    EXPECT_FLOAT_EQ(rects[0].width, 20);
}

// Characters that share a glyph form one group, and a position anywhere in it gives the whole
// group. Position 2, the "i", and a tap at x 15 on the shared glyph both answer with 1 to 2,
// inclusive on both sides.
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
    // A position under another element id is refused, even though offset 1 exists on this line.
    EXPECT_FALSE(l->getNestedElementBoundary(qzsdk::Position(4, qzsdk::ElementOffset::scalar(1)),
                                             start, end));
    EXPECT_EQ(TextLine::getDeepestEndPosition(nullptr).getElementID(), 0u);
}

// A slot describes the band that the text itself takes up. Margins and paddings are laid around
// it, so the line's box grows outwards while its content stays in the band. The text indent counts
// on the first line, space before on the first line and space after on the last.
TEST_F(TextLineTest, PlacementInTheSlotTakesTheParagraphsIndentsAndSpacing) {
    paragraph(U"abc");
    struct Case {
        const char* name;
        bool first, last, rightToLeft;
        float wantMarginTop, wantMarginBottom, wantPaddingLeft, wantPaddingRight;
    } cases[] = {
        {"first line", true, false, false, 8, 0, 10 - 4 + 12, 6},
        {"first line, right to left", true, false, true, 8, 0, 10 - 4, 6 + 12},
        {"middle line", false, false, false, 0, 0, 10 - 4, 6},
        {"last line", false, true, false, 0, 5, 10 - 4, 6},
    };
    for (const Case& c : cases) {
        auto para = std::make_shared<RenderParagraph>(nullptr, nullptr, style());
        para->spaceBefore = 8;
        para->spaceAfter = 5;
        para->textIndent = 12;
        para->leftIndent = 10;
        para->rightIndent = 6;
        para->margins.setSide(BoxEdges::kLeft, 4, BoxEdges::kSet | BoxEdges::kPixels);
        TextLine l(para, style(), 0, 5, 0, 0);
        l.paragraphRightToLeft = c.rightToLeft ? 1 : 0;
        text::LineSlot slot;
        // A band given with a negative width and height: its origin moves by them.
        slot.x = 120;
        slot.y = 70;
        slot.width = -100;
        slot.height = -20;
        slot.columnIndex = 1;
        slot.isFootnote = 1;
        slot.narrowed = 1;
        slot.hyphenHistory = 0x5;
        // The left margin of 4 is part of the left indent of 10, so the padding takes the
        // remaining 6. The first line adds the text indent: 10 - 4 + 12 = 18 on the left, or 6 +
        // 12 = 18 on the right when the paragraph runs right to left.
        l.placeInSlot(slot, c.first, c.last);
        EXPECT_FLOAT_EQ(l.getMarginTop(), c.wantMarginTop) << c.name;
        EXPECT_FLOAT_EQ(l.getMarginBottom(), c.wantMarginBottom) << c.name;
        EXPECT_FLOAT_EQ(l.getPaddingLeft(), c.wantPaddingLeft) << c.name;
        EXPECT_FLOAT_EQ(l.getPaddingRight(), c.wantPaddingRight) << c.name;
        EXPECT_FLOAT_EQ(l.getMarginLeft(), 4) << c.name;
        // Margin and padding together are the indent on each side.
        EXPECT_FLOAT_EQ(l.getMarginLeft() + l.getPaddingLeft(),
                        10 + (c.first && !c.rightToLeft ? 12 : 0));
        const BoxEdges& offsets = l.getPositionOffsets();
        // The offsets place the outer box. The band begins at 70 - 20 = 50, so with a top margin
        // of 8 the box begins at 42; on the last line the bottom is 70 + 5 = 75. On the first
        // left-to-right line the left edge is 20 - 18 - 4 = -2, outside the slot.
        EXPECT_FLOAT_EQ(offsets.getNumber(BoxEdges::kTop), 50 - c.wantMarginTop) << c.name;
        EXPECT_FLOAT_EQ(offsets.getNumber(BoxEdges::kBottom), 70 + c.wantMarginBottom) << c.name;
        EXPECT_FLOAT_EQ(offsets.getNumber(BoxEdges::kLeft), 20 - c.wantPaddingLeft - 4) << c.name;
        EXPECT_FLOAT_EQ(l.getWidth(), 100) << c.name;
        EXPECT_FLOAT_EQ(l.getHeight(), 20) << c.name;
        // The available width includes both paddings: 100 + 18 + 6 = 124 on the first
        // left-to-right line, while the width itself stays that of the band.
        EXPECT_FLOAT_EQ(l.getAvailableWidth(), 100 + c.wantPaddingLeft + c.wantPaddingRight);
        EXPECT_EQ(l.columnIndex, 1);
        EXPECT_EQ(l.isFootnote, 1);
        EXPECT_EQ(l.hyphenHistory, 0x5);
        EXPECT_TRUE(l.getStateFlags() & Container::kTextKindFlag);
        // Placing it again in a plain slot keeps the footnote and narrowed marks.
        l.placeInSlot(text::LineSlot{}, c.first, c.last);
        EXPECT_EQ(l.isFootnote, 1);
        EXPECT_TRUE(l.getStateFlags() & Container::kTextKindFlag);
        EXPECT_FLOAT_EQ(l.getWidth(), 100);  // the laid-out size stays once set
    }
}

// The range is given as a start and a count, and the return value is the number of characters
// measured. Dropping a trailing space narrows the box but not the count: from 1 to the end there
// are 5 characters, 50 wide with the space and 40 without.
TEST_F(TextLineTest, RangeBoundsAndCharacterEdges) {
    paragraph(U"ab cd ");
    auto l = line({{0, 2}, {3, 5}}, {0, 0}, 60, 30, 8);
    l->getRuns()[0].ascent = 12;
    l->getRuns()[1].ascent = 15;
    struct Case {
        int32_t start, count;
        bool keepSpace;
        int32_t wantCount;
        float wantX, wantWidth, wantAscent;
    } cases[] = {
        {0, 2, false, 2, 0, 20, 12},
        {1, 99, true, 5, 10, 50, 15},   // cut to the last run's last character
        {1, 99, false, 5, 10, 40, 15},  // less the trailing space
        {4, 1, true, 1, 40, 10, 15},
        {6, 1, true, 0, 0, 0, -1},   // after the runs
        {-1, 3, true, 0, 0, 0, -1},  // before them
    };
    for (const Case& c : cases) {
        Rectangle r;
        // The starting value of -1 shows whether the output was written. A range that begins
        // before or after the runs returns 0 and leaves the ascent alone. A range over both runs
        // gives the larger ascent, 15.
        float ascent = -1;
        EXPECT_EQ(l->getRangeBounds(c.start, c.count, &r, c.keepSpace, &ascent), c.wantCount)
            << c.start;
        EXPECT_FLOAT_EQ(r.x, c.wantX) << c.start;
        EXPECT_FLOAT_EQ(r.width, c.wantWidth) << c.start;
        EXPECT_FLOAT_EQ(ascent, c.wantAscent) << c.start;
    }
    // The rectangle may be null when just the count is wanted.
    EXPECT_EQ(l->getRangeBounds(0, 3, nullptr, false), 3);
    EXPECT_FLOAT_EQ(l->getCharacterLeft(3), 30);
    EXPECT_FLOAT_EQ(l->getCharacterRight(3), 40);
    // The span goes from the left edge of the first character to the right edge of the last one:
    // 10 for character 1 and 50 for character 4.
    EXPECT_EQ(l->getCharacterSpan(1, 4), std::make_pair(10.0f, 50.0f));
}

// getDropcapRangeRect adds the drop cap's box if the range touches it and returns the offset from
// which ordinary measuring has to go on. A return equal to the start means that nothing was added;
// 101 means that the one drop-cap character at offset 100 is done.
TEST_F(TextLineTest, DropCapsOfTwoOrMoreLinesGiveTheirContainersBox) {
    paragraph(U"Once");
    auto l = line({{0, 0}, {1, 3}}, {0, 0}, 40, 30, 8);
    l->paragraphStartOffset = 100;
    auto para = std::make_shared<RenderParagraph>(nullptr, nullptr, style());
    para->dropCapChars = 1;
    para->dropCapLines = 3;
    l->paragraph = para;
    std::vector<Rectangle> rects;
    // No drop-cap container on the line: nothing.
    EXPECT_EQ(l->getDropcapRangeRect(100, 102, rects, false), 100u);
    EXPECT_TRUE(rects.empty());
    auto* dropCap = new DropcapContainer(style());
    dropCap->setSize(30, 50);
    // The bounding box is brought up to date after the size is set and before the container is
    // handed to the line, which then measures it.
    dropCap->updateBoundingBox();
    l->addChild(dropCap);
    EXPECT_EQ(l->getDropcapRangeRect(100, 102, rects, false), 101u);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].x, 0);
    EXPECT_FLOAT_EQ(rects[0].width, 10);  // measured over the drop-cap character
    EXPECT_FLOAT_EQ(rects[0].y, 0);
    // The cap height is read from the same style the line uses, so the expected height follows
    // whatever font the fixture provides.
    const auto font = style()->getFontInfo().getFontInstance();
    ASSERT_TRUE(font);
    EXPECT_NEAR(rects[0].height, 50 + 30 - font->getCapHeight() + 1, 1e-3);
    // Offsets after the drop cap, and one-line drop caps, are measured as ordinary text.
    EXPECT_EQ(l->getDropcapRangeRect(101, 102, rects, false), 101u);
    para->dropCapLines = 1;
    EXPECT_EQ(l->getDropcapRangeRect(100, 102, rects, false), 100u);
    EXPECT_EQ(rects.size(), 1u);
    // A drop-cap run is highlighted over the box.
    para->dropCapLines = 2;
    // Run 0 holds the drop-cap character and takes the tall box. Run 1 starts after it and keeps
    // the height of its ordinary rectangle.
    const Rectangle highlight = l->getRunHighlightRect(0);
    EXPECT_FLOAT_EQ(highlight.width, 10);
    EXPECT_NEAR(highlight.height, 50 + 30 - font->getCapHeight() + 1, 1e-3);
    EXPECT_FLOAT_EQ(l->getRunHighlightRect(1).height, l->getRunRectInLine(l->getRuns()[1]).height);
    // Range rectangles begin with the drop cap's box.
    para->dropCapLines = 2;
    rects.clear();
    // The drop cap's box comes first and covers offset 100. Measuring goes on from 101, so the
    // second rectangle starts at x 10 and holds three characters, 30 wide, without covering the
    // drop cap twice.
    l->getRectsForRange(100, 103, rects);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_FLOAT_EQ(rects[0].width, 10);
    EXPECT_FLOAT_EQ(rects[1].x, 10);
    EXPECT_FLOAT_EQ(rects[1].width, 30);
}

TEST_F(TextLineTest, WhiteSpaceBeyondThePageIsNotVisible) {
    // "ab  " where the last space reaches past the page's 35-pixel content box and the
    // space before it has no width.
    paragraph(U"ab  ");
    (*glyphs)[2].advance = 0;
    (*glyphs)[3].x = 30;
    RenderDocPage page(style());
    page.setSize(35, 100);
    auto l = line({{0, 3}}, {0}, 40, 30, 8);
    l->setParent(&page);
    EXPECT_FALSE(l->isOverflowingWhitespace(1));  // not white space
    EXPECT_TRUE(l->isOverflowingWhitespace(2));   // no width
    EXPECT_TRUE(l->isOverflowingWhitespace(3));   // 30 + 10 > 35
    EXPECT_FALSE(l->isOverflowingWhitespace(4));  // outside the line
    // The search goes back from the line's end over overflowing spaces: 3 reaches beyond the page,
    // 2 has no width, so it ends at 1.
    EXPECT_EQ(l->getVisibleEndPosition(), l->positionOf(1));
    page.setSize(45, 100);
    // On the wider page character 3 ends at 30 + 10 = 40, inside 45. The search stops there at
    // once, and the space without width before it no longer matters.
    EXPECT_FALSE(l->isOverflowingWhitespace(3));
    EXPECT_EQ(l->getVisibleEndPosition(), l->positionOf(3));
    l->setParent(nullptr);
}

TEST_F(TextLineTest, LinkColoursFollowTheVisitedLinks) {
    // The null is given a type because getLinkColor also accepts a pointer to a document renderer.
    // A bare nullptr would not say which of the two is meant.
    const std::set<int32_t>* const kNothingVisited = nullptr;
    auto s = style();
    // A style without a link returns the colour passed in, unchanged. The same value serves as the
    // fallback below when there is no theme.
    EXPECT_EQ(TextLine::getLinkColor(*s, kNothingVisited, 0xFF123456u), 0xFF123456u);  // no link
    s->setProperty(textsym::kLinkTo, qzsdk::PropertyValue::fromUnsignedInt(7), false);
    const auto linkStyle = [](uint32_t color) {
        auto list = qzsdk::createNewPropertyList(nullptr);
        list->setProperty(qzSymbol("text_color"), qzsdk::PropertyValue::fromUnsignedInt(color));
        return qzsdk::PropertyValue::fromPropertyList(list);
    };
    // Without link styles the theme's link colours apply.
    const auto ownTheme = s->getColorTheme();
    // Without known visited links a link counts as not visited and takes the theme's third colour.
    // Once its target 7 is in the set it takes the second.
    EXPECT_EQ(TextLine::getLinkColor(*s, kNothingVisited, 0xFF000001u),
              ownTheme ? ownTheme->getColor3() : 0xFF000001u);
    const std::set<int32_t> seven{7};
    EXPECT_EQ(TextLine::getLinkColor(*s, &seven, 0xFF000001u),
              ownTheme ? ownTheme->getColor2() : 0xFF000001u);
    s->setProperty(qzSymbol("link_visited_style"), linkStyle(0x800000), false);
    s->setProperty(qzSymbol("link_unvisited_style"), linkStyle(0x80000080u), false);
    const std::set<int32_t> visited{7};
    const std::set<int32_t> other{8};
    const uint32_t context = s->getContextSetting();
    const auto theme = s->getColorTheme();
    // Repeats the adaptation that the line applies, so the expected values hold with or without a
    // theme.
    const auto themed = [&](uint32_t c) { return theme ? themeAdaptColor(*theme, c, context) : c; };
    // A colour without an alpha byte is made opaque before the theme sees it.
    EXPECT_EQ(TextLine::getLinkColor(*s, &visited, 0), themed(0xFF800000u));
    // 0x80000080 already has an alpha byte of 0x80 and keeps it. The visited colour 0x800000 has
    // none and becomes 0xFF800000.
    EXPECT_EQ(TextLine::getLinkColor(*s, &other, 0), themed(0x80000080u));
    EXPECT_EQ(TextLine::getLinkColor(*s, kNothingVisited, 0), themed(0x80000080u));
    EXPECT_EQ(TextLine::getThemedColor(*s, 0x00FF00, qzSymbol("outline_color")),
              themed(0xFF00FF00u));
}

// An annotation's block offset comes from the runs it belongs to: above the text it is the run's
// top less the annotation's height, below the text the run's top plus its font size. Annotations
// are added first, and computeExtents runs before their offsets are read.
TEST_F(TextLineTest, AnnotationsSitAtTheEdgesOfTheirBaseRuns) {
    paragraph(U"abcd");
    // A tight line: the runs reach nearly to its top.
    auto l = line({{0, 0}, {1, 1}, {2, 3}}, {0, 0, 0}, 40, 22, 2);
    auto& runs = l->getRuns();
    resolvedRun(runs[0]).raise = 5;
    for (TextRun& r : runs) r.setVerticalMetrics(30);
    const auto annotation = [&](int32_t first, int32_t last, bool under) {
        auto a = std::make_shared<TextAnnotation>(first, last, 0, 0, under);
        auto text = std::make_shared<TextLine>(nullptr, style(6), 0, 0, 0, 0);
        text->setSize(20, 8);
        a->setLine(text);
        l->addAnnotation(a);
        return a;
    };
    // Alone, each annotation takes the edge of its own base runs.
    auto over = annotation(1, 1, false);
    auto under = annotation(2, 3, true);
    l->computeExtents();
    EXPECT_FLOAT_EQ(over->getBlockOffset(), l->getRunTop(runs[1]) - 8);
    EXPECT_FLOAT_EQ(under->getBlockOffset(), l->getRunTop(runs[2]) + runs[2].getFontSize());
    // An annotation above the text lifts the line's extents above its content box.
    EXPECT_LT(over->getTop(), 0);
    EXPECT_FLOAT_EQ(l->getExtentsRect().top(), std::min(over->getTop(), under->getTop()));
    // There is a list of rectangles for each annotation. The width is the 20 pixels of the
    // annotation's own line, not the 10 of the character it stands over.
    const auto rects = l->getAnnotationRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_FLOAT_EQ(rects[0][0].y, over->getBlockOffset());
    EXPECT_FLOAT_EQ(rects[0][0].width, 20);

    // Grouped annotations share the highest edge of the group; without a group end the last
    // annotation of the line closes the group.
    l->annotations.reset();
    (*characters)[0].flags |= kAnnotationBase | kAnnotationGroupStart;
    (*characters)[1].flags |= kAnnotationBase;
    // Character 0 starts the group and character 1 carries on with it, so both annotations sit
    // above the higher of the two runs. Run 0 is raised by 5, and second follows its top instead
    // of that of its own run 1.
    auto first = annotation(0, 0, false);
    auto second = annotation(1, 1, false);
    l->computeExtents();
    EXPECT_FLOAT_EQ(first->getBlockOffset(), l->getRunTop(runs[0]) - 8);
    EXPECT_FLOAT_EQ(second->getBlockOffset(), first->getBlockOffset());
    // Guards the test itself: if both runs had the same top, the grouped offsets would be equal
    // even without grouping.
    EXPECT_LT(l->getRunTop(runs[0]), l->getRunTop(runs[1]));  // the raised run is higher
}

// A colour is gray when its red, green and blue parts are equal, as in 0x808080. The colour of a
// decoration counts if the decoration is drawn, so a red underline colour has no effect without an
// underline.
TEST_F(TextLineTest, TheColourTestLooksForAnythingButGray) {
    paragraph(U"abcd");
    const auto coloured = [&](qzsdk::PropertyName property, uint32_t colour, bool underline) {
        auto l = line({{0, 1}, {2, 3}}, {0, 0}, 40, 30, 8);
        auto own = style();
        // A property of 0 stands for none, which leaves the run in the fixture's plain style.
        if (property) {
            own->setProperty(property, qzsdk::PropertyValue::fromUnsignedInt(colour), false);
        }
        if (underline) own->setProperty(textsym::kUnderline, symbol(qzSymbol("solid")), false);
        l->getRuns()[1].style = own;
        // Without this flag usesColor answers false for red text too, as the check on the line
        // without visible content below shows.
        l->updateVisibleContentFlag(true);
        return l->usesColor();
    };
    struct Case {
        const char* name;
        qzsdk::PropertyName property;
        uint32_t colour;
        bool underline, want;
    } cases[] = {
        {"black text", 0, 0, false, false},
        {"gray text", qzSymbol("text_color"), 0xFF808080u, false, false},
        {"red text", qzSymbol("text_color"), 0xFFFF0000u, false, true},
        {"red underline, not drawn", qzSymbol("underline_color"), 0xFFFF0000u, false, false},
        {"red underline", qzSymbol("underline_color"), 0xFFFF0000u, true, true},
        {"blue border", qzSymbol("border_color"), 0x0000FFu, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coloured(c.property, c.colour, c.underline), c.want) << c.name;
    }
    // Hidden lines and lines without visible content show nothing.
    auto l = line({{0, 3}}, {0}, 40, 30, 8);
    auto red = style();
    red->setProperty(qzSymbol("text_color"), qzsdk::PropertyValue::fromUnsignedInt(0xFFFF0000u),
                     false);
    l->getRuns()[0].style = red;
    EXPECT_FALSE(l->usesColor());
    l->updateVisibleContentFlag(true);
    EXPECT_TRUE(l->usesColor());
    // A gray line with a coloured annotation shows colour.
    auto gray = line({{0, 3}}, {0}, 40, 30, 8);
    gray->updateVisibleContentFlag(true);
    EXPECT_FALSE(gray->usesColor());
    auto a = std::make_shared<TextAnnotation>(0, 0, 0, 0, false);
    // The red line moves into the annotation, and l must not be used after this. The gray line now
    // shows colour although its own runs have none.
    a->setLine(std::move(l));
    gray->addAnnotation(a);
    EXPECT_TRUE(gray->usesColor());
    // So does an annotation whose line is gray but holds a coloured container.
    auto plain = line({{0, 3}}, {0}, 40, 30, 8);
    plain->updateVisibleContentFlag(true);
    auto inner = line({{0, 3}}, {0}, 40, 30, 8);
    inner->getRuns()[0].style = red;
    inner->updateVisibleContentFlag(true);
    // release() hands the inner line over to its new parent. Keeping the unique_ptr as well would
    // give the child two owners.
    plain->addChild(inner.release());
    auto holder = std::make_shared<TextAnnotation>(0, 0, 0, 0, false);
    // An annotation that has no line yet shows no colour, so it can be asked before setLine.
    EXPECT_FALSE(holder->showsColour());
    holder->setLine(std::move(plain));
    EXPECT_TRUE(holder->showsColour());
}

// An image manager that knows every resource as one format.
class FormatManager : public ImageManager {
  public:
    // The value is arbitrary; the background test reads it back from the image to show that the
    // format came through this manager.
    qzsdk::SymbolID getResourceFormat(qzsdk::SymbolID) override { return 77; }
    std::pair<float, float> getResourceSize(qzsdk::SymbolID) override { return {10, 10}; }
};

// The document renderer of a test page: its image manager, visited links, interaction options
// and selection switch.
class PageRenderer : public DocumentRender {
  public:
    std::shared_ptr<ImageManager> manager = std::make_shared<FormatManager>();
    // These members are public so that a test can change the answers while a line is attached, as
    // the interaction option test does between taps.
    std::set<int32_t> visited;
    uint32_t options = 0;
    bool selection = true;
    bool supportsViewer(int) const override { return false; }
    bool isSelectionEnabled() const override { return selection; }
    std::shared_ptr<RenderingState> getRenderingState() const override { return nullptr; }
    const ExperienceSettings* getExperienceSettings() const override { return nullptr; }
    std::shared_ptr<ImageManager> getImageManager() const override { return manager; }
    const std::set<int32_t>* getVisitedLinks() const override { return &visited; }
    uint32_t getInteractionOptions() const override { return options; }
};

// A page whose viewport carries the renderer's layout settings.
class SettingsPage : public RenderDocPage {
  public:
    using RenderDocPage::RenderDocPage;
    std::shared_ptr<LayoutSettings> settings;
    std::shared_ptr<ViewportContext> getViewportContext() const override {
        // A new context is made on each call, but it refers to the same settings object. A test
        // can therefore switch a feature on the settings after the page is set up and the line
        // will see it.
        auto context = std::make_shared<ViewportContext>();
        context->layoutSettings = settings;
        return context;
    }
};

// A run background image that reports colour and counts what the line tells it.
class CountingImage : public VariableQualityImage {
  public:
    CountingImage() : VariableQualityImage(nullptr, 1, 0, false, 1.0) {}
    // Starts as gray, so adding the image does not change a line's colour until a test turns this
    // off.
    bool gray = true;
    int detached = 0;
    int updated = 0;
    bool isGray() const override { return gray; }
    void detach() override { ++detached; }
    void updateQuality(const std::shared_ptr<RenderingState>&, int, int) override { ++updated; }
};

TEST_F(TextLineTest, RunBackgroundImagesAreLoadedThroughTheDocumentsImageManager) {
    paragraph(U"abcd");
    auto l = line({{0, 1}, {2, 3}}, {0, 0}, 40, 30, 8);
    auto own = style();
    own->setProperty(qzSymbol("background_image"), symbol(4321), false);
    own->setProperty(runsym::kTextBackgroundImage, symbol(4321), false);
    l->getRuns()[1].style = own;
    for (TextRun& r : l->getRuns()) r.setVerticalMetrics(30);
    l->computeExtents();
    // Without a document renderer there is no image manager and no image.
    l->prepareBackground();
    ASSERT_EQ(l->runBackgrounds.size(), 2u);
    EXPECT_EQ(l->getRunBackground(1), nullptr);
    EXPECT_EQ(l->getBackgroundFill(), nullptr);
    // The paragraph's background image has no size to place without a book: no fill.
    auto paragraphStyle = style();
    paragraphStyle->setProperty(qzSymbol("background_image"), symbol(4321), false);
    l->paragraph = std::make_shared<RenderParagraph>(nullptr, nullptr, paragraphStyle);
    l->prepareBackground();
    EXPECT_EQ(l->getBackgroundFill(), nullptr);

    PageRenderer renderer;
    auto page = std::make_unique<RenderDocPage>(style());
    page->setDocumentRender(&renderer);
    // The run's image is sized by the renderer's image manager of its section.
    RenderDocSection section(style());
    section.setRenderer(&renderer);
    // The run's style finds the image manager through its render context, the section, while the
    // line finds its renderer through its parent page. Both are connected before the backgrounds
    // are prepared again.
    own->setRenderContext(&section);
    l->setParent(page.get());
    l->prepareBackground();
    ASSERT_EQ(l->runBackgrounds.size(), 2u);
    // Run 0 has no image property and keeps an empty entry, so the list index still equals the run
    // index.
    EXPECT_EQ(l->getRunBackground(0), nullptr);
    const RunBackground* background = l->getRunBackground(1);
    ASSERT_NE(background, nullptr);
    ASSERT_TRUE(background->image);
    EXPECT_EQ(background->image->getResourceId(), 4321u);
    EXPECT_EQ(background->image->getFormat(), 77u);
    EXPECT_TRUE(background->image->isSelectable());

    // The line's own text background image becomes its image loader.
    auto lineStyle = style();
    lineStyle->setProperty(runsym::kTextBackgroundImage, symbol(99), false);
    auto styled = std::make_unique<TextLine>(nullptr, lineStyle, 0, 8, 0, 0);
    // Applying the properties with the page as parent is what creates the loader, and its resource
    // id, 99, is taken from the line's own style and not from a run.
    styled->applyProperties(page.get(), nullptr);
    ASSERT_TRUE(styled->getImageLoader());
    EXPECT_EQ(styled->getImageLoader()->getResourceId(), 99u);

    // Run images are told of detaching and of quality updates, and their colour counts.
    auto counting = std::make_shared<CountingImage>();
    // The counting image replaces the loaded one after the last prepareBackground, because another
    // call would rebuild the entries and drop it.
    l->runBackgrounds[1]->image = counting;
    l->detachImageLoaders();
    l->updateImageLoaders(1, 2, 3);
    EXPECT_EQ(counting->detached, 1);
    EXPECT_EQ(counting->updated, 1);
    l->updateVisibleContentFlag(true);
    EXPECT_FALSE(l->usesColor());
    counting->gray = false;
    EXPECT_TRUE(l->usesColor());
    // The page was created after the line and is destroyed before it. The line must let go of its
    // parent here, or it would be left with a pointer to a destroyed page.
    l->setParent(nullptr);
}

TEST_F(TextLineTest, TheColourTestLooksAtTheLinesOwnImageAndItsInlineBoxes) {
    paragraph(U"abcd");
    auto l = line({{0, 1}, {2, 3}}, {0, 0}, 40, 30, 8);
    l->setVisualOrder({0, 1});
    l->updateVisibleContentFlag(true);
    EXPECT_FALSE(l->usesColor());
    auto image = std::make_shared<CountingImage>();
    image->gray = false;
    l->setImageLoader(image);
    EXPECT_TRUE(l->usesColor());
    // The coloured image is taken off again; otherwise the line would show colour in every case
    // below and the boxes would prove nothing.
    l->setImageLoader(nullptr);

    const struct {
        const char* name;
        uint32_t first, last;  // the element's characters
        qzsdk::PropertyName property;
        uint32_t colour;
        bool want;
    } cases[] = {
        {"red fill", 2, 3, qzSymbol("fill_color"), 0xFFFF0000u, true},
        {"gray fill", 2, 3, qzSymbol("fill_color"), 0xFF777777u, false},
        {"green background", 0, 1, qzSymbol("text_background_color"), 0xFF00FF00u, true},
        {"box on another line", 9, 12, qzSymbol("fill_color"), 0xFFFF0000u, false},
    };
    for (const auto& c : cases) {
        // Each case builds a tree of inline boxes over characters 0 to 20 with one coloured box in
        // it. The runs are then linked to the nodes that hold them. A box at 9 to 12 holds none of
        // the runs, which end at 3, so its red does not count.
        auto root = std::make_shared<InlineStyleNode>(0, 20, style(), 0, false, true, false, 0);
        auto boxStyle = style();
        boxStyle->setProperty(c.property, qzsdk::PropertyValue::fromUnsignedInt(c.colour), false);
        root->insert(c.first, c.last, boxStyle, true, false);
        for (TextRun& run : l->getRuns()) run.inlineStyleNode = root->findNodeForRun(run, false);
        EXPECT_EQ(l->usesColor(), c.want) << c.name;
        // Unlinks the runs before the tree of this case goes away, so that no run carries a node
        // over into the next case.
        for (TextRun& run : l->getRuns()) run.inlineStyleNode = nullptr;
    }
}

TEST_F(TextLineTest, LinksTakeTheirVisitedColourUnderTheProcessFlagWord) {
    auto s = style();
    s->setProperty(textsym::kLinkTo, qzsdk::PropertyValue::fromUnsignedInt(7), false);
    const auto linkStyle = [](uint32_t color) {
        auto list = qzsdk::createNewPropertyList(nullptr);
        list->setProperty(qzSymbol("text_color"), qzsdk::PropertyValue::fromUnsignedInt(color));
        return qzsdk::PropertyValue::fromPropertyList(list);
    };
    s->setProperty(qzSymbol("link_visited_style"), linkStyle(0xFF800000u), false);
    s->setProperty(qzSymbol("link_unvisited_style"), linkStyle(0xFF000080u), false);
    const auto theme = s->getColorTheme();
    const auto themed = [&](uint32_t c) {
        return theme ? themeAdaptColor(*theme, c, s->getContextSetting()) : c;
    };
    PageRenderer renderer;
    renderer.visited = {7};
    // With a renderer the visited links come from its set, which holds 7. A null renderer behaves
    // like an empty set and gives the unvisited colour.
    EXPECT_EQ(TextLine::getLinkColor(*s, &renderer, 1), themed(0xFF800000u));
    EXPECT_EQ(TextLine::getLinkColor(*s, static_cast<const DocumentRender*>(nullptr), 1),
              themed(0xFF000080u));
    // The flag word never holds the link debug flag, so visited links keep their colour.
    ASSERT_FALSE(isDebugFlagEnabled(256));
    EXPECT_EQ(TextLine::getLinkColor(*s, &renderer, 1), themed(0xFF800000u));
}

TEST_F(TextLineTest, TheRenderersInteractionOptionAsksForWholeUnits) {
    paragraph(U"ab  ");
    auto l = line({{0, 3}}, {0}, 40, 30, 8);
    l->setVisualOrder({0});
    PageRenderer renderer;
    auto page = std::make_unique<RenderDocPage>(style());
    page->setDocumentRender(&renderer);
    l->setParent(page.get());
    const struct {
        uint32_t options;
        int32_t tapped;  // the character a tap on the last space gives
        float width;     // of the range over the whole line
    } cases[] = {{0, 1, 20}, {8, 3, 40}, {8 | 1, 3, 40}, {1, 1, 20}};
    // The value 8 is tested as a bit: 8 | 1 acts like 8, and 1 acts like 0. When it is set, a tap
    // on the last space gives that space, 3, and the range keeps both trailing spaces, 40 wide.
    // Otherwise the tap falls back to "b" and the range is 20 wide.
    for (const auto& c : cases) {
        // Changed while the line stays attached, so the option has to be read at each call and not
        // remembered by the line.
        renderer.options = c.options;
        qzsdk::Position at;
        ASSERT_TRUE(l->hitTestPoint(Point{35, 10}, at));
        EXPECT_EQ(l->charIndexOf(at), c.tapped) << c.options;
        std::vector<Rectangle> rects;
        l->getRectsForRange(0, 3, rects);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_FLOAT_EQ(rects[0].width, c.width) << c.options;
    }
    l->setParent(nullptr);
}

// The ink box replaces the line's full height when the feature is on and the page has a renderer.
// With the baseline at y 22 the box starts at 22 - 20 + 3 = 5 and is 26 - 3 = 23 high. The cut of
// 3 needs a cap height and the normal mode. In central mode the descent is 30 - (15 + 8) = 7.
TEST_F(TextLineTest, RangeRectanglesTakeTheInkBoxUnderTheVerticalExtentFeature) {
    paragraph(U"abcd");
    auto settings = std::make_shared<LayoutSettings>();
    PageRenderer renderer;
    auto page = std::make_unique<SettingsPage>(style());
    page->settings = settings;
    const struct {
        const char* name;
        bool renderer, feature;
        int32_t mode;
        float capHeight;
        float top, height;  // with ink ascent 20 and descent -6
    } cases[] = {
        // E = (20 − 14) / 2: the box starts half the space above the cap height lower.
        {"feature", true, true, 0, 14, 22 - 20 + 3, 26 - 3},
        {"no cap height", true, true, 0, 0, 22 - 20, 26},
        {"central baseline", true, true, 1, 14, 7 - 20, 26},
        {"feature off", true, false, 0, 14, 0, 30},
        {"no renderer", false, true, 0, 14, 0, 30},
    };
    for (const auto& c : cases) {
        auto l = line({{0, 3}}, {0}, 40, 30, 8, c.mode);
        page->setDocumentRender(c.renderer ? &renderer : nullptr);
        settings->setFeatureEnabled(c.feature);
        l->setParent(page.get());
        // The ink extents are written directly and computeExtents is not called, which would
        // replace them with values from the font.
        l->inkAscent = 20;
        l->inkDescent = -6;
        l->capHeight = c.capHeight;
        std::vector<Rectangle> rects;
        l->getRectsForRange(0, 3, rects);
        ASSERT_EQ(rects.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(rects[0].y, c.top) << c.name;
        EXPECT_FLOAT_EQ(rects[0].height, c.height) << c.name;
        l->setParent(nullptr);
    }
}

TEST_F(TextLineTest, RangesInAVeryTallLineTakeTheTextsLineHeight) {
    paragraph(U"abcd");
    auto para = std::make_shared<RenderParagraph>(nullptr, nullptr, style());
    // The layout and its default metrics have to exist before they can be changed. They belong to
    // the paragraph, so the values set here count for the lines of all the cases below.
    para->prepare(0, nullptr);
    ASSERT_NE(para->layout(), nullptr);
    LineMetrics& metrics = para->layout()->lineMetrics->getDefaults();
    metrics.lineHeight = 20;
    metrics.ascent = 15;
    metrics.descent = -5;
    // A line is tall above 1.66 line heights (33.2). Lines that are not keep their whole
    // height. In a tall line the range is one line height (20) high: centred on the text's
    // box (ascent 15, descent 5 around the roman baseline, which lies at the line's descent,
    // height - 8, from the top) in the normal mode, so 60 gives (37 + 57) / 2 - 10 = 37 and
    // 34 gives (11 + 31) / 2 - 10 = 11; centred on the central baseline (descent 60 - 38 = 22)
    // in the central mode, so 22 - 10 = 12.
    const struct {
        int32_t mode;
        float height;
        float wantTop, wantHeight;
    } cases[] = {{0, 60, 37, 20}, {0, 30, 0, 30}, {1, 60, 12, 20}, {0, 33, 0, 33}, {0, 34, 11, 20}};
    // The heights 33 and 34 lie just on either side of the limit of 33.2, so they also show that
    // the limit is compared without rounding.
    for (const auto& c : cases) {
        auto l = line({{0, 3}}, {0}, 40, c.height, 8, c.mode);
        l->paragraph = para;
        std::vector<Rectangle> rects;
        l->getRectsForRange(0, 3, rects);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_FLOAT_EQ(rects[0].y, c.wantTop) << c.mode << " " << c.height;
        EXPECT_FLOAT_EQ(rects[0].height, c.wantHeight) << c.mode << " " << c.height;
    }
}

TEST_F(TextLineTest, PropertiesContentAndWordIteration) {
    paragraph(U"ab");
    auto contentStyle = style();
    contentStyle->setProperty(qzSymbol("visibility"), qzsdk::PropertyValue::False, false);
    TextContent content(contentStyle);
    // The line is created without a style and takes one from the content when its properties are
    // applied. Its parent is set at that moment, before addToContentAt puts it among the content's
    // children.
    auto* l = new TextLine(nullptr, nullptr, 0, 0, 0, 0);
    l->applyProperties(&content, nullptr);
    EXPECT_EQ(l->getParent(), &content);
    ASSERT_TRUE(l->getPropertyList());
    EXPECT_FALSE(l->isVisible());  // inherited from the content's style
    EXPECT_FALSE(TextLine::usesModelWordIteration(l));
    contentStyle->setProperty(qzSymbol("word_iteration_type"), symbol(qzSymbol("model")), false);
    // The setting is looked up in the content at the time of the call: the property was set after
    // the line had taken its properties, and the answer still changes.
    EXPECT_TRUE(TextLine::usesModelWordIteration(l));
    EXPECT_FALSE(TextLine::usesModelWordIteration(nullptr));
    // The indexed list grows to fit the index and fills the gap with nulls, so index 3 makes 4
    // entries, while the ordinary child list gets just the one line. Adding the line also sets
    // keepNestedElements, which changes what its destructor does with nested elements.
    l->addToContentAt(content, 3);
    ASSERT_EQ(content.indexedChildren.size(), 4u);
    EXPECT_EQ(content.indexedChildren[3], l);
    EXPECT_EQ(content.indexedChildren[0], nullptr);
    EXPECT_EQ(l->keepNestedElements, 1);
    EXPECT_EQ(content.getChildren().size(), 1u);
    EXPECT_FALSE(l->canReleaseChildren());
}

// One visible run with a dashed or dotted underline, strikethrough or overline is enough to make
// the line not plain. Solid lines count as plain, and a hidden run is passed over whatever its
// style.
TEST_F(TextLineTest, DashedOrDottedLinesOfVisibleRunsAreNotPlain) {
    paragraph(U"abcd");
    struct Case {
        const char* name;
        qzsdk::PropertyName line;
        qzsdk::SymbolID lineStyle;
        bool hidden, want;
    } cases[] = {
        {"no lines", 0, 0, false, true},
        {"solid underline", textsym::kUnderline, qzSymbol("solid"), false, true},
        {"dashed underline", textsym::kUnderline, qzSymbol("dashed"), false, false},
        {"dotted strikethrough", qzSymbol("strikethrough"), qzSymbol("dotted"), false, false},
        {"dotted overline", qzSymbol("overline"), qzSymbol("dotted"), false, false},
        {"dashed but hidden", textsym::kUnderline, qzSymbol("dashed"), true, true},
    };
    for (const Case& c : cases) {
        auto l = line({{0, 1}, {2, 3}}, {0, 0}, 40, 30, 8);
        auto own = style();
        if (c.line) own->setProperty(c.line, symbol(c.lineStyle), false);
        if (c.hidden) own->setProperty(qzSymbol("visibility"), qzsdk::PropertyValue::False, false);
        l->getRuns()[1].style = own;
        EXPECT_EQ(l->hasPlainBorders(), c.want) << c.name;
    }
}

// A paragraph keeps a record for each inline object, and a line that shows the object holds it for
// a while. When the line is destroyed the object goes back to its record and its parent becomes
// the content the record is attached to, so another line can show it later.
TEST_F(TextLineTest, DestroyedLinesHandNestedElementsBackToTheParagraph) {
    paragraph(U"a\uFFFCb\uFFFC");
    auto para = std::make_shared<RenderParagraph>(nullptr, nullptr, style());
    TextContent owner(style());
    para->inlineObjects.resize(2);
    // The key is the character index of the object in the paragraph. It matches the index given to
    // addNestedElement, and that is how the destructor finds the record.
    para->inlineObjects[0].key = 1;
    para->inlineObjects[0].attachedTo = &owner;
    para->inlineObjects[1].key = 3;
    para->inlineObjects[1].attachedTo = &owner;
    const auto nested = [&](uint32_t id) {
        auto* c = new TextContent(style());
        Container::setElementId(c, id);
        return c;
    };
    {
        TextLine l(para, style(), 0, 0, 0, 0);
        l.addNestedElement(nested(41), 1, nullptr);
        // A container its record still owns sits on the line too: it is never deleted here.
        para->inlineObjects[1].container.reset(nested(42));
        l.addChild(para->inlineObjects[1].container.get());
        para->inlineObjects[1].container->setParent(&l);
    }
    // The line was destroyed at the end of the block above. Record 0 was empty before and now owns
    // element 41; record 1 owned its container all along and just gets the parent changed back.
    ASSERT_TRUE(para->inlineObjects[0].container);
    EXPECT_EQ(para->inlineObjects[0].container->getElementId(), 41u);
    EXPECT_EQ(para->inlineObjects[0].container->getParent(), &owner);
    ASSERT_TRUE(para->inlineObjects[1].container);
    EXPECT_EQ(para->inlineObjects[1].container->getParent(), &owner);

    // A line moved into another content keeps its nested elements.
    {
        TextLine l(para, style(), 0, 0, 0, 0);
        // Empties the record first, so that finding it empty after the block shows that the line
        // did not hand its element back.
        para->inlineObjects[0].container.reset();
        l.addNestedElement(nested(43), 1, nullptr);
        l.keepNestedElements = 1;
    }
    EXPECT_FALSE(para->inlineObjects[0].container);
}

TEST_F(TextLineTest, TheNextSlotContinuesFromThePlacedLine) {
    paragraph(U"abc");
    auto para = std::make_shared<RenderParagraph>(nullptr, nullptr, style());
    para->spaceBefore = 8;
    para->spaceAfter = 5;
    TextLine l(para, style(), 0, 5, 0, 0);
    text::LineSlot slot;
    slot.x = 20;
    slot.y = 50;
    slot.width = 100;
    slot.height = 20;
    slot.columnIndex = 2;
    slot.narrowed = 1;
    slot.hyphenHistory = 0b101;
    // The line is placed as first and last at once, so that it has both the space before and the
    // space after for the next slot to take over.
    l.placeInSlot(slot, true, true);
    text::LineSlot next;
    // A value other than 0 is set beforehand to show that continuing resets the inset, while
    // column, narrowing, hyphen history, spacing and height are taken from the placed line.
    next.leftInset = 7;
    text::continueLineSlot(next, l);
    EXPECT_EQ(next.columnIndex, 2);
    EXPECT_EQ(next.narrowed, 1);
    EXPECT_EQ(next.hyphenHistory, 0b101);
    EXPECT_EQ(next.topMargin, 8);
    EXPECT_EQ(next.spaceAfter, 5);
    EXPECT_FLOAT_EQ(next.height, 20);
    EXPECT_FLOAT_EQ(next.leftInset, 0);
}

}  // namespace
}  // namespace qz

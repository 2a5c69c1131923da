// The paragraph cursor over a ligature, a decomposition and two runs: stepping by character
// and by cluster, seeking, the tests on the current group, glyph groups and hit testing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qz/render/text/LineLayout.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/ParagraphFixture.h"

namespace qz {
namespace {

// "office" with "ffi" on one glyph, then "x" on two glyphs, and " \t": characters 0-8 on
// glyphs 0-6, in two runs (characters 0-3 and 4-8), each glyph 10 wide.
class ParagraphCursorTest : public ::testing::Test {
  protected:
    // Glyph 0 is "o", 1 the "ffi" ligature, 2 "c", 3 "e", 4 and 5 the two halves of "x", 6 the
    // space and 7 the tab. Nearly every expected number in the tests on this fixture follows from
    // this table.
    void SetUp() override {
        const std::u32string text = U"office\u0078 \t";
        chars = std::make_shared<UnicodeEntryArray>();
        for (char32_t c : text) {
            UnicodeEntry e;
            e.codePoint = c;
            e.flags = kClusterStart | kClusterEnd;
            chars->push_back(e);
        }
        glyphs = std::make_shared<GlyphEntryVector>(static_cast<uint32_t>(text.size()));
        glyphs->count = 10;
        // Each entry pairs a first and last character with a first and last glyph, all inclusive.
        // {1, 3} on {1, 1} is the ligature, and {6, 6} on {4, 5} is the single character on two
        // glyphs.
        const std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> groups = {
            {{0, 0}, {0, 0}}, {{1, 3}, {1, 1}}, {{4, 4}, {2, 2}}, {{5, 5}, {3, 3}},
            {{6, 6}, {4, 5}}, {{7, 7}, {6, 6}}, {{8, 8}, {7, 7}}};
        for (const auto& [c, g] : groups) {
            setGroupMapping(*chars, *glyphs, c.first, c.second, g.first, g.second);
        }
        glyphs->count = 8;
        for (uint32_t g = 0; g < 8; ++g) {
            (*glyphs)[g].x = 10.0f * static_cast<float>(g);
            (*glyphs)[g].advance = 10;
            (*glyphs)[g].glyphId = static_cast<int32_t>(100 + g);
        }
        runs.emplace_back(glyphs, chars, nullptr, nullptr, 0, 0, 3);
        runs.emplace_back(glyphs, chars, nullptr, nullptr, 0, 4, 8);
        // The runs meet at glyph 2, x 20, between the ligature and "c", so no group is split over
        // two runs. The edges agree with the glyph positions of ten units each, and hit testing
        // and measuring depend on that.
        runs[0].firstGlyph = 0, runs[0].lastGlyph = 1, runs[0].left = 0, runs[0].right = 20;
        runs[1].firstGlyph = 2, runs[1].lastGlyph = 7, runs[1].left = 20, runs[1].right = 80;
        // The cursor works on these very objects, not on copies, so tests can change flags, run
        // metrics or glyph positions afterwards without calling init again.
        cursor.init(&runs, chars.get(), glyphs.get(), ParagraphCursor::kGraphemeUnits);
    }

    // Prints character/cluster/run. The cluster is a glyph index, so "6/5/1" means character 6 on
    // its second glyph, in run 1.
    std::string position() const {
        return std::to_string(cursor.charIndex) + "/" + std::to_string(cursor.cluster) + "/" +
               std::to_string(cursor.run);
    }

    UnicodeEntries chars;
    GlyphEntries glyphs;
    std::vector<TextRun> runs;
    ParagraphCursor cursor;
};

TEST_F(ParagraphCursorTest, StepsByCharacterKeepClusterAndRunInStep) {
    EXPECT_TRUE(cursor.atStart);
    EXPECT_EQ(cursor.lastChar, 8);
    EXPECT_EQ(cursor.lastCluster, 7);
    std::vector<std::string> seen;
    while (cursor.nextCharacter()) seen.push_back(position());
    // All three characters of the ligature stay on cluster 1. The run changes at character 4, and
    // the step from 6 to 7 goes from cluster 4 straight to 6, because 5 belongs to the same
    // character.
    EXPECT_EQ(seen, (std::vector<std::string>{"1/1/0", "2/1/0", "3/1/0", "4/2/1", "5/3/1", "6/4/1",
                                              "7/6/1", "8/7/1"}));
    EXPECT_FALSE(cursor.nextCharacter());
    EXPECT_TRUE(cursor.atEnd);
    EXPECT_EQ(position(), "8/7/1");
    EXPECT_FALSE(cursor.nextCharacter());  // a further step changes nothing
    EXPECT_EQ(position(), "8/7/1");
    // Backwards a step lands on the group's last cluster.
    seen.clear();
    while (cursor.previousCharacter()) seen.push_back(position());
    EXPECT_EQ(seen, (std::vector<std::string>{"7/6/1", "6/5/1", "5/3/1", "4/2/1", "3/1/0", "2/1/0",
                                              "1/1/0", "0/0/0"}));
    EXPECT_TRUE(cursor.atStart);
    EXPECT_FALSE(cursor.atEnd);
}

TEST_F(ParagraphCursorTest, StepsByClusterLandOnTheGroupsLastCharacter) {
    std::vector<std::string> seen;
    while (cursor.nextCluster()) seen.push_back(position());
    // One step from "o" enters the ligature and sets the character to 3, its last, not 1. "x" is
    // visited twice, as 6/4/1 and 6/5/1, so seven steps cover the clusters after the first.
    EXPECT_EQ(seen, (std::vector<std::string>{"3/1/0", "4/2/1", "5/3/1", "6/4/1", "6/5/1", "7/6/1",
                                              "8/7/1"}));
    EXPECT_TRUE(cursor.atEnd);
    // A cluster step from inside the ligature leaves it altogether: character 1 goes to 4, not to
    // 2.
    cursor.seekToCharacter(1);
    EXPECT_TRUE(cursor.nextCluster());
    EXPECT_EQ(position(), "4/2/1");
}

TEST_F(ParagraphCursorTest, SeekingFindsTheGroup) {
    // The return value is the kind of group found: kLigature for several characters on one glyph,
    // kOneToMany for one character on several glyphs.
    EXPECT_EQ(cursor.seekToCharacter(2), kLigature);
    EXPECT_EQ(position(), "2/1/0");
    EXPECT_EQ(cursor.groupFirstChar, 1);
    EXPECT_EQ(cursor.groupLastChar, 3);
    EXPECT_FALSE(cursor.atGroupStartOrEnd() && cursor.cluster != 1);
    EXPECT_EQ(cursor.seekToCharacter(6), kOneToMany);
    EXPECT_EQ(cursor.groupLastCluster, 5);
    EXPECT_FALSE(cursor.atStart);
    // Past the last run: the last run and its last character's group, the index kept.
    cursor.seekToCharacter(20);
    // After such a seek charIndex is no valid index into the characters, since the last one is 8.
    // The run and group fields still describe real text.
    EXPECT_EQ(cursor.charIndex, 20);
    EXPECT_EQ(cursor.run, 1);
    EXPECT_EQ(cursor.groupFirstChar, 8);
    // A copy keeps the position, not the group.
    cursor.seekToCharacter(2);
    // groupLastChar is 3 in the source but 0 in the copy, so the copy has to seek before its group
    // fields mean anything.
    ParagraphCursor copy = cursor;
    EXPECT_EQ(copy.charIndex, 2);
    EXPECT_EQ(copy.groupLastChar, 0);
}

TEST_F(ParagraphCursorTest, GroupTestsAndFlags) {
    cursor.seekToCharacter(7);
    EXPECT_TRUE(cursor.isWhiteSpace());
    EXPECT_FALSE(cursor.isControl());
    (*chars)[7].justifyClass = 46;
    // The class is read from the character array at the time of the call, so setting it after the
    // seek is enough.
    EXPECT_TRUE(cursor.isWordSpaceClass());
    cursor.seekToCharacter(8);
    EXPECT_TRUE(cursor.isClusterEndTab());
    EXPECT_FALSE(cursor.isControl());  // the tab is not counted as a control
    cursor.seekToCharacter(2);
    EXPECT_FALSE(cursor.isWhiteSpace());  // a ligature is no single character
    uint16_t first = 0, last = 0;
    (*chars)[3].flags |= kWordEnd;
    // The cursor stands on character 2, yet the second result carries the flag just set on
    // character 3, the end of the ligature.
    cursor.getGroupFlags(first, last);
    EXPECT_EQ(last & kWordEnd, kWordEnd);

    // Break flags come from the character before the group, or its last one at the end.
    (*chars)[0].flags |= kBreakAllowed | kAnnotationBase;
    bool forced, opportunity, inAnnotation, annotationEnd;
    // The current group is characters 1 to 3, so character 0 answers: kBreakAllowed gives the
    // opportunity and kAnnotationBase the annotation.
    cursor.getBreakFlags(forced, opportunity, inAnnotation, annotationEnd);
    EXPECT_TRUE(opportunity && inAnnotation);
    EXPECT_FALSE(forced || annotationEnd);
    (*chars)[8].flags |= kBreakAllowed | kBreakMandatory;
    // Steps until one fails, which leaves the cursor at its end. Only there do the last
    // character's own flags count.
    while (cursor.nextCharacter()) {
    }
    cursor.getBreakFlags(forced, opportunity, inAnnotation, annotationEnd);
    EXPECT_TRUE(forced && opportunity);

    // Stepped-over characters and word starts.
    (*chars)[4].flags |= kSingleWhiteSpace;
    (*chars)[5].flags |= kDetachedObject;
    // The last argument picks the direction. Forwards from 4, characters 4 and 5 are both flagged
    // and 6 is the first to stay on; backwards from 5 the same two are passed and 3 is reached.
    EXPECT_EQ(cursor.skipSteppedOver(4, false), 6);
    EXPECT_EQ(cursor.skipSteppedOver(5, true), 3);
    (*chars)[1].flags |= kWordStart;
    cursor.seekToCharacter(5);
    // Moves back from 5 to the nearest character flagged as a word start, here 1. That crosses
    // into the first run, so the run index has to follow.
    cursor.skipNonWordStart();
    EXPECT_EQ(cursor.charIndex, 1);
    EXPECT_EQ(cursor.run, 0);
}

// The two methods answer for different characters, tab and space, so a result of 2 or 1 also tells
// which of them the cursor asked.
struct HangingJustifier {
    int getHangType(uint32_t c) const { return c == U'\t' ? 2 : 0; }
    int getLineEndHangType(uint32_t c) const { return c == U' ' ? 1 : 0; }
};

TEST_F(ParagraphCursorTest, HangTypesOfSingleCharacters) {
    cursor.seekToCharacter(8);
    EXPECT_EQ(cursor.getHangType(HangingJustifier()), 2);
    cursor.seekToCharacter(7);
    EXPECT_EQ(cursor.getLineEndHangType(HangingJustifier()), 1);
    cursor.seekToCharacter(1);
    EXPECT_EQ(cursor.getHangType(HangingJustifier()), 0);
}

TEST_F(ParagraphCursorTest, ClusterAdvanceGoesToTheGroupsFirstGlyph) {
    cursor.seekToCharacter(6);
    // The whole 25 goes to glyph 4 and glyph 5 gets 0, so the cluster adds up to 25. Glyph 5 also
    // gets a cell whose start lies above its end, a range that can hold no position.
    cursor.setClusterAdvance(25);
    EXPECT_EQ((*glyphs)[4].advance, 25);
    EXPECT_EQ((*glyphs)[5].advance, 0);
    EXPECT_EQ((*glyphs)[5].cellStart, FLT_MAX);
    EXPECT_EQ((*glyphs)[5].cellEnd, FLT_MIN);
}

TEST_F(ParagraphCursorTest, GlyphGroupsWalkTheParagraph) {
    GlyphGroup group;
    bool runChanged = false;
    std::vector<std::string> seen;
    // The first call returns the group at the start of the text and does not step past it, so the
    // loop sees all seven groups.
    while (cursor.nextGlyphGroup(group, runChanged)) {
        std::string s;
        for (uint32_t c : group.codePoints) s += static_cast<char>(c);
        // The number is the count of glyphs in the group, and a star marks a group that begins a
        // run, as "o" and "c" do.
        s += ":" + std::to_string(group.glyphIds.size()) + (runChanged ? "*" : "");
        seen.push_back(s);
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"o:1*", "ffi:1", "c:1*", "e:1", "x:2", " :1", "\t:1"}));
}

TEST_F(ParagraphCursorTest, HitTesting) {
    const std::vector<int32_t> logical;
    int32_t last = 0;
    // The text covers 0 to 80, so -1 and 81 fall outside and give -1, not the nearest character.
    EXPECT_EQ(cursor.hitTest(logical, -1, &last), -1);
    EXPECT_EQ(cursor.hitTest(logical, 81), -1);
    EXPECT_EQ(cursor.hitTest(logical, 5), 0);
    // Position 12 lies on the ligature's glyph, so the group's first character, 1, is returned and
    // its last, 3, goes to the optional output.
    EXPECT_EQ(cursor.hitTest(logical, 12, &last), 1);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(cursor.hitTest(logical, 55), 6);  // inside the second glyph of "x"
    // Right to left: glyphs placed from the right, a smaller x gives a later character.
    runs[1].bidiLevel = 1;
    // Glyph 2 moves to 70 and glyph 7 to 20. The run still spans 20 to 80, so its edges need no
    // change; 75 now hits "c" and 25 the tab.
    for (uint32_t g = 2; g < 8; ++g) (*glyphs)[g].x = 70.0f - 10.0f * static_cast<float>(g - 2);
    EXPECT_EQ(cursor.hitTest(logical, 75), 4);
    EXPECT_EQ(cursor.hitTest(logical, 25), 8);
}

TEST_F(ParagraphCursorTest, MeasuringRanges) {
    // Descents are negative, so a height is the ascent minus the descent: 8 + 2 = 10 for the first
    // run. Over both runs the larger ascent and the lower descent count: 12 + 3 = 15.
    runs[0].ascent = 8, runs[0].descent = -2;
    runs[1].ascent = 12, runs[1].descent = -3;
    float ascent = 0, capHeight = 0;
    // The arguments are a first character and a count, so this asks for character 2 alone.
    ParagraphCursor::RangeMeasure m = cursor.measureRange(2, 1, ascent, capHeight, false);
    EXPECT_EQ(m.x, 10);  // inside the ligature: its whole cluster
    EXPECT_EQ(m.width, 10);
    EXPECT_EQ(m.height, 10);
    EXPECT_EQ(ascent, 8);
    m = cursor.measureRange(0, 8, ascent, capHeight, false);  // up to the space
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.width, 60);  // the trailing space is not measured
    EXPECT_EQ(m.height, 15);
    EXPECT_EQ(ascent, 12);
    // The last argument brings the trailing space back in: six glyphs make 60, and the space makes
    // it 70.
    m = cursor.measureRange(0, 8, ascent, capHeight, true);
    EXPECT_EQ(m.width, 70);
    // A count of zero measures nothing, even though character 5 has a width of its own.
    m = cursor.measureRange(5, 0, ascent, capHeight, true);
    EXPECT_EQ(m.width, 0);
}

TEST_F(ParagraphCursorTest, UnitsOfALine) {
    TextLine line;
    line.runs = runs;
    (*chars)[0].flags |= kWordStart;
    (*chars)[5].flags |= kWordEnd;
    (*chars)[6].flags |= kWordStart | kWordEnd;
    (*chars)[7].flags |= kWordStart | kWordEnd | kSingleWhiteSpace;
    (*chars)[8].flags |= kWordStart | kWordEnd;
    // Writes a unit as first character, count, characters per run, flags and width. "0+6 r0:4 r1:2
    // f3 w40" is "office": four characters in run 0, two in run 1, and 40 wide because its six
    // characters use four glyphs. One TextUnit serves the whole walk, so run counts left over from
    // an earlier unit would show up.
    auto words = [](ParagraphCursor& c, const TextLine& l, bool forward) {
        std::vector<std::string> seen;
        TextUnit unit;
        while (forward ? c.nextUnit(unit, l) : c.previousUnit(unit)) {
            std::string s = std::to_string(unit.firstChar) + "+" + std::to_string(unit.charCount);
            for (const auto& [r, n] : unit.runCounts) {
                s += " r" + std::to_string(r) + ":" + std::to_string(n);
            }
            s += " f" + std::to_string(unit.flags) + " w" + std::to_string(int(unit.width));
            seen.push_back(s);
        }
        return seen;
    };
    // With false the cursor starts at the front of the line, with true at its end, ready for
    // previousUnit. Mode 0 asks for words; the space at 7 is flagged as single white space and
    // yields no unit in either direction.
    ParagraphCursor forward(line, false);
    forward.unitMode = 0;
    EXPECT_EQ(
        words(forward, line, true),
        (std::vector<std::string>{"0+6 r0:4 r1:2 f3 w40", "6+1 r1:1 f3 w20", "8+1 r1:1 f3 w10"}));
    EXPECT_TRUE(forward.atEnd);
    ParagraphCursor backward(line, true);
    backward.unitMode = 0;
    EXPECT_EQ(
        words(backward, line, false),
        (std::vector<std::string>{"8+1 r1:1 f3 w10", "6+1 r1:1 f3 w20", "0+6 r0:4 r1:2 f3 w40"}));
    EXPECT_TRUE(backward.atStart);
    // Grapheme clusters: every character here is one.
    ParagraphCursor clusters(line, false);
    // Nine characters less the space that is stepped over leave eight units. The mode is left at
    // its default here.
    EXPECT_EQ(words(clusters, line, true).size(), 8u);
}

// The cursor over a paragraph shaped in a real font.
class ShapedCursorTest : public testing::ParagraphFixture {
  protected:
    // A line over the paragraph's characters [first, last], its runs cut to them.
    std::unique_ptr<TextLine> lineOver(int32_t first, int32_t last) {
        auto line = std::make_unique<TextLine>();
        line->characters = layout->characters;
        line->glyphs = layout->glyphs;
        line->firstChar = static_cast<uint32_t>(first);
        line->lastChar = static_cast<uint32_t>(last);
        for (const TextRun& r : layout->runs) {
            // Both ends are inclusive, so a run is skipped only if it ends before the line or
            // starts after it.
            if (r.lastChar < first || r.firstChar > last) continue;
            // Cuts a copy, so the layout's own runs stay whole for the next case. A run over 0 to
            // 15 becomes 4 to 6 for a line over those characters; its glyph bounds are not cut
            // here.
            TextRun cut = r;
            cut.firstChar = std::max(r.firstChar, first);
            cut.lastChar = std::min(r.lastChar, last);
            line->appendRun(cut);
        }
        return line;
    }
    std::string textOf(const TextUnit& unit) const {
        std::string out;
        // Unit positions count from the start of the paragraph, not of the line, so they index the
        // layout's characters directly.
        for (int32_t c = unit.firstChar; c < unit.firstChar + unit.charCount; ++c) {
            const uint32_t code = (*layout->characters)[static_cast<size_t>(c)].codePoint;
            // The soft hyphen and the dash get visible ASCII marks. A plain cast would cut 0x2014
            // down to the control character 0x14.
            out += code == 0xAD ? '~' : code == 0x2014 ? '=' : static_cast<char>(code);
        }
        return out;
    }
};

TEST_F(ShapedCursorTest, GlyphGroupsCarryTheFontsExtents) {
    setUpParagraph(U"Ta ffi.", style(30));
    layout->prepareAndFormat();
    // Expected extents come from the first run's font alone, so the sample text has to stay within
    // one font.
    auto font = layout->runs.front().getFontInstance();
    ASSERT_NE(font, nullptr);
    ParagraphCursor cursor;
    cursor.init(&layout->runs, layout->characters.get(), layout->glyphs.get(), 1);
    GlyphGroup group;
    bool runChanged = false;
    int groups = 0;
    while (cursor.nextGlyphGroup(group, runChanged)) {
        ++groups;
        ASSERT_EQ(group.extents.size(), group.glyphIds.size());
        for (size_t i = 0; i < group.glyphIds.size(); ++i) {
            fontaccess::GlyphExtents expected;
            ASSERT_TRUE(font->getGlyphExtents(static_cast<uint32_t>(group.glyphIds[i]), expected));
            EXPECT_FLOAT_EQ(group.extents[i].xBearing, expected.xBearing);
            EXPECT_FLOAT_EQ(group.extents[i].yBearing, expected.yBearing);
            EXPECT_FLOAT_EQ(group.extents[i].width, expected.width);
            EXPECT_FLOAT_EQ(group.extents[i].height, expected.height);
            // A space moves the pen but has no ink, so its width must be zero while the other
            // glyphs have a positive one.
            const bool blank = group.codePoints.size() == 1 && group.codePoints[0] == ' ';
            EXPECT_EQ(group.extents[i].width > 0, !blank) << group.codePoints[0];
        }
    }
    // Seven characters give seven groups, or five if the font puts "ffi" on one glyph.
    EXPECT_GE(groups, 5);
}

TEST_F(ShapedCursorTest, UnitsStopAtTheLinesEnd) {
    // "one hy-" broken after the soft hyphen, then "phen two—" ending in a dash.
    setUpParagraph(U"one hy\u00ADphen two\u2014", style(20));
    layout->prepareAndFormat();
    // The positions count the whole paragraph, with last included: "one" is 0 to 2, the soft
    // hyphen 6, "phen" 7 to 10, "two" 12 to 14 and the dash 15.
    struct Case {
        const char* name;
        int32_t first, last;
        int unitMode;
        uint8_t hyphenHistory;
        std::vector<std::string> units;
    } cases[] = {
        // A hyphenated line: its last character (the soft hyphen) is no unit of its own.
        {"graphemes of a hyphenated line", 4, 6, 1, 1, {"h", "y"}},
        {"graphemes of an unhyphenated cut", 4, 6, 1, 0, {"h", "y", "~"}},
        // Spaces are stepped over; a word cut by the line ends at the line's end.
        {"words of a hyphenated line", 0, 6, 0, 1, {"one", "hy~"}},
        {"words of the next line", 7, 15, 0, 0, {"phen", "two", "="}},
        {"words of a line ending in a dash", 7, 15, 0, 1, {"phen", "two"}},
        {"graphemes of the last cluster", 14, 15, 1, 0, {"o", "="}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto line = lineOver(k.first, k.last);
        // A non-zero value drops the line's last character only where it would be a unit by
        // itself: "~" and "=" go, while the word "hy~" keeps its hyphen.
        line->hyphenHistory = k.hyphenHistory;
        ParagraphCursor cursor(*line, false);
        cursor.unitMode = k.unitMode;
        std::vector<std::string> seen;
        TextUnit unit;
        while (cursor.nextUnit(unit, *line)) {
            seen.push_back(textOf(unit));
            // No case expects more than three units, so this stops the test if nextUnit never
            // reports the end.
            ASSERT_LT(seen.size(), 20u);
        }
        EXPECT_EQ(seen, k.units);
        EXPECT_TRUE(cursor.atEnd);
        EXPECT_FALSE(cursor.nextUnit(unit, *line));
    }
}

TEST(ParagraphCursorEmpty, EmptyRunsGiveAnEmptyCursor) {
    std::vector<TextRun> none;
    UnicodeEntryArray chars;
    GlyphEntryVector glyphs(0);
    ParagraphCursor cursor;
    cursor.init(&none, &chars, &glyphs, 1);
    // Start and end do not exclude each other: without runs both are set at once, stepping fails
    // in either direction and no position hits anything.
    EXPECT_TRUE(cursor.atStart && cursor.atEnd);
    EXPECT_FALSE(cursor.nextCharacter());
    EXPECT_FALSE(cursor.previousCluster());
    EXPECT_EQ(cursor.hitTest(std::vector<int32_t>(), 0), -1);
}

}  // namespace
}  // namespace qz

// Run formatting over real fonts: whole paragraphs prepared and formatted, hard line breaks,
// transformed text mapped back to its characters, glyph kinds of line ends, controls and
// missing glyphs, East Asian punctuation compression, fixed-width runs, the ligature rule,
// formatting up to a character, fallback while formatting, and characters handed back.
#include <gtest/gtest.h>

#include <algorithm>

#include "FormattingInputParagraph.h"
#include "ShapingFixture.h"
#include "model/Structure.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/RunLineMetrics.h"
#include "qz/render/text/RunShaping.h"
#include "qz/render/tree/tests/ContainerFixture.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;
using testing::px;

// Takes paragraphs from characters to positioned glyphs and checks the runs, the character flags
// and the glyph array together. layoutOf gives a layout with one ready run, while checks of run
// preparation empty the run list and let prepareRuns fill it. Splitting, style changes and line
// metrics have to be in place before formatRuns, which shapes, falls back to other fonts and
// numbers the glyphs of all runs in one sequence. The checks then go from character to glyph with
// findGroupOfCharacter, and from run to glyph through the inclusive ranges. Objects, drop caps and
// frame heights come from an input paragraph that the layout only points to.
class RunFormatterTest : public testing::ShapingFixture {
  protected:
    // Returns the first glyph of the character's group and no others. The reference points into
    // the glyph array, so later formatting changes what it shows; copy the entry to keep old
    // values.
    const GlyphEntry& glyphOf(const TextLayout& layout, int32_t character) {
        const CharacterGroup unit =
            findGroupOfCharacter(character, *layout.characters, *layout.glyphs);
        return (*layout.glyphs)[static_cast<uint32_t>(unit.firstCluster)];
    }
};

TEST_F(RunFormatterTest, HardLineBreaksEndRuns) {
    // The CR of a CR LF pair stays with its LF; a lone CR and a LF end their runs.
    TextLayout& layout = layoutOf(U"a\r\nb\rc\nd", "georgia", 20, USCRIPT_LATIN, "en");
    splitAtHardLineBreaks(layout);
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (const TextRun& r : layout.runs) ranges.emplace_back(r.firstChar, r.lastChar);
    // The characters are a0 CR1 LF2 b3 CR4 c5 LF6 d7. Each break character belongs to the run it
    // ends, and the CR at 1 makes no run of its own because an LF follows.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 2}, {3, 4}, {5, 6}, {7, 7}};
    EXPECT_EQ(ranges, expected);
}

TEST_F(RunFormatterTest, LineEndsControlsAndMissingGlyphsGetTheirKinds) {
    TextLayout& layout = layoutOf(U"a\u2060\u6F22\n", "georgia", 20, USCRIPT_LATIN, "en");
    TextRun& run = layout.runs.front();
    MissingGlyphReport report;
    layout.shapeRun(run, report);
    // shapeRun and formatRun are called directly, since formatRuns would also fall back to another
    // font and the Han character would no longer be missing.
    layout.formatRun(run);
    const auto font = run.getFontInstance();
    // U+2060 is invisible, so it gets kNoGlyph and no width. That differs from id 0 below, the
    // font's missing glyph, which is drawn and takes room.
    const GlyphEntry& joiner = glyphOf(layout, 1);
    EXPECT_EQ(joiner.glyphId, GlyphEntry::kNoGlyph);
    EXPECT_EQ(joiner.advance, 0);
    EXPECT_EQ(joiner.naturalAdvance, 0);
    const GlyphEntry& missing = glyphOf(layout, 2);
    EXPECT_EQ(missing.glyphId, 0);
    EXPECT_FLOAT_EQ(missing.advance, font->glyphAdvance(0));
    EXPECT_FLOAT_EQ(missing.naturalAdvance, missing.advance);
    EXPECT_EQ(glyphOf(layout, 3).glyphId, GlyphEntry::kNoGlyph);
    // Every cell is saved.
    for (int32_t g = run.firstGlyph; g <= run.lastGlyph; ++g) {
        const GlyphEntry& e = (*layout.glyphs)[static_cast<uint32_t>(g)];
        EXPECT_EQ(e.savedCellStart, e.cellStart);
        EXPECT_EQ(e.savedCellEnd, e.cellEnd);
    }
}

TEST_F(RunFormatterTest, FullWidthPunctuationIsCompressedByHalfAnEm) {
    TextLayout& layout = layoutOf(U"\u300C\u5B57\u30FB\u300Da", "STHeiti", 20, USCRIPT_HAN, "ja");
    UnicodeEntryArray& chars = *layout.characters;
    // The alignments are set by hand: 1 cuts the blank half in front, 2 cuts a quarter em on each
    // side, 3 cuts the half behind.
    chars[0].punctuationAlignment = 1;
    chars[2].punctuationAlignment = 2;
    chars[3].punctuationAlignment = 3;
    chars[4].punctuationAlignment = 1;  // a Latin letter is narrower than 0.9 em
    TextRun& run = layout.runs.front();
    MissingGlyphReport report;
    layout.shapeRun(run, report);
    // Copies, not references: formatRun changes the entries in place, and the checks below need
    // the values from before.
    const GlyphEntry opening = glyphOf(layout, 0);
    const GlyphEntry middle = glyphOf(layout, 2);
    const GlyphEntry closing = glyphOf(layout, 3);
    const GlyphEntry letter = glyphOf(layout, 4);
    // The rule depends on the glyph being full width, so the bracket must first be as wide as the
    // em of 20 for a cut of 10 to be expected.
    ASSERT_FLOAT_EQ(opening.advance, 20);
    layout.formatRun(run);
    const GlyphEntry& o = glyphOf(layout, 0);
    EXPECT_FLOAT_EQ(o.advance, 10);
    EXPECT_FLOAT_EQ(o.naturalAdvance, 10);
    // The blank half lies in front of the bracket's ink, so the glyph is pulled back by 10 as its
    // advance drops from 20 to 10, and its cell begins 10 later.
    EXPECT_FLOAT_EQ(o.offsetMain, opening.offsetMain - 10);
    EXPECT_FLOAT_EQ(o.cellStart, opening.cellStart + 10);
    const GlyphEntry& m = glyphOf(layout, 2);
    EXPECT_FLOAT_EQ(m.advance, middle.advance - 10);
    // The dot sits in the middle, so the cut of 10 is shared: 5 through the offset in front and 5
    // at the end of the cell.
    EXPECT_FLOAT_EQ(m.offsetMain, middle.offsetMain - 5);
    EXPECT_FLOAT_EQ(m.cellEnd, middle.cellEnd - 5);
    const GlyphEntry& c = glyphOf(layout, 3);
    EXPECT_FLOAT_EQ(c.advance, closing.advance - 10);
    EXPECT_FLOAT_EQ(c.cellEnd, closing.cellEnd - 10);
    // The saved cell must hold the compressed value, so saving has to come after compression.
    EXPECT_FLOAT_EQ(c.savedCellEnd, c.cellEnd);
    // The letter carries alignment 1 like the opening bracket and still keeps its width, because
    // the glyph's own width decides too.
    EXPECT_FLOAT_EQ(glyphOf(layout, 4).advance, letter.advance);
}

TEST_F(RunFormatterTest, AFixedWidthRunIsOneGlyphOfItsWidthAndLeft) {
    TextLayout& layout = layoutOf(U"abc", "georgia", 20, USCRIPT_LATIN, "en");
    TextRun& run = layout.runs.front();
    // The run holds its style as const; the cast lets the check set properties on it before the
    // run is formatted.
    auto& style = const_cast<RenderPropertyList&>(*run.style);
    style.setProperty(qzSymbol("width"), px(20), false);
    style.setProperty(qzSymbol("left"), px(5), false);
    run.fixedWidthState = -1;
    layout.formatRuns(0, -1);
    ASSERT_EQ(run.firstGlyph, run.lastGlyph);
    const GlyphEntry& g = (*layout.glyphs)[static_cast<uint32_t>(run.firstGlyph)];
    EXPECT_EQ(g.glyphId, 1);
    // The run takes its width and its left together: 20 + 5 = 25, whatever the letters would
    // measure.
    EXPECT_FLOAT_EQ(g.advance, 25);
    EXPECT_FLOAT_EQ(g.naturalAdvance, 25);
    EXPECT_FLOAT_EQ(g.cellEnd, 25);
    const UnicodeEntryArray& chars = *layout.characters;
    // The single glyph stands for characters 0 to 2, so the group opens on the first character and
    // closes on the last.
    EXPECT_TRUE(chars[0].has(kClusterStart | kWordStart));
    EXPECT_TRUE(chars[2].has(kClusterEnd) && chars[2].has(kWordEnd));
    EXPECT_EQ(layout.glyphs->count, 1u);
}

TEST_F(RunFormatterTest, LigaturesStayOffUnderWideLetterSpacing) {
    const uint64_t ligatures = 0x2010;  // liga and clig
    struct Row {
        float spacingEm;
        bool expected;
    } rows[] = {{0.06f, false}, {0.05f, true}, {0.0f, true}, {-0.2f, true}};
    // At size 20 the rows are letter spacings of 1.2, 1, 0 and -4. The limit of 0.05 em itself
    // still keeps ligatures, and tightened text keeps them as well.
    for (const Row& row : rows) {
        TextLayout& layout = layoutOf(U"fi", "georgia", 20, USCRIPT_LATIN, "en");
        TextRun& run = layout.runs.front();
        // applyLigatureRule edits the flags the run already has, so every case starts again from
        // the defaults.
        run.featureFlags = TextRun::kDefaultFeatures;
        run.letterSpacing = row.spacingEm * 20;
        applyLigatureRule(run);
        EXPECT_EQ((run.featureFlags & ligatures) == ligatures, row.expected) << row.spacingEm;
    }
    // A monospaced font keeps them whatever the spacing.
    TextLayout& mono = layoutOf(U"fi", "PruvetBlackboxC", 20, USCRIPT_LATIN, "en");
    TextRun& run = mono.runs.front();
    run.featureFlags = TextRun::kDefaultFeatures;
    // 5 at size 20 is 0.25 em, far beyond what switches ligatures off in the rows above, so only
    // the font can be the reason they stay.
    run.letterSpacing = 5;
    applyLigatureRule(run);
    EXPECT_EQ(run.featureFlags & ligatures, ligatures);
    // The style's ligatures false switches them off.
    const_cast<RenderPropertyList&>(*run.style)
        .setProperty(qzSymbol("ligatures"), qzsdk::PropertyValue::False, false);
    run.featureFlags = TextRun::kDefaultFeatures;
    applyLigatureRule(run);
    EXPECT_EQ(run.featureFlags & ligatures, 0u);
}

TEST_F(RunFormatterTest, FormattingStopsBeforeTheFirstRunAfterTheLastCharacter) {
    TextLayout& layout = layoutOf(U"ab\ncd\nef", "georgia", 20, USCRIPT_LATIN, "en");
    splitAtHardLineBreaks(layout);
    ASSERT_EQ(layout.runs.size(), 3u);
    // A copy of the run as it was before formatting, to show that the first call leaves it alone.
    const TextRun untouched = layout.runs[1];
    // The runs are characters 0 to 2, 3 to 5 and 6 to 7. The last character wanted is 2, so the
    // run starting at 3 is not touched and the count ends at 3 glyphs.
    layout.formatRuns(0, 2);
    EXPECT_EQ(layout.runs[0].lastGlyph, 2);
    EXPECT_NE((*layout.glyphs)[0].glyphId, 0);
    EXPECT_EQ(layout.runs[1].firstGlyph, untouched.firstGlyph);
    EXPECT_EQ((*layout.glyphs)[3].glyphId, 0);  // never shaped
    EXPECT_EQ(layout.glyphs->count, 3u);
    // The whole paragraph: glyph ranges follow each other to the count.
    layout.formatRuns(0, -1);
    EXPECT_EQ(layout.runs[1].firstGlyph, layout.runs[0].lastGlyph + 1);
    EXPECT_EQ(layout.runs[2].firstGlyph, layout.runs[1].lastGlyph + 1);
    EXPECT_EQ(layout.glyphs->count, static_cast<uint32_t>(layout.runs[2].lastGlyph + 1));
}

TEST_F(RunFormatterTest, FormattingFallsBackAndCountsEveryGlyph) {
    TextLayout& layout = layoutOf(U"ab \u6F22\u5B57 cd", "georgia", 20, USCRIPT_LATIN, "en");
    layout.formatRuns(0, -1);
    EXPECT_TRUE(layout.fallbackUsed);
    ASSERT_EQ(layout.runs.size(), 3u);
    // The glyph number the following run has to start with. Fallback makes three runs out of one,
    // and a gap or an overlap between their ranges shows up here.
    int32_t next = 0;
    for (const TextRun& r : layout.runs) {
        EXPECT_EQ(r.firstGlyph, next);
        for (int32_t g = r.firstGlyph; g <= r.lastGlyph; ++g) {
            EXPECT_NE((*layout.glyphs)[static_cast<uint32_t>(g)].glyphId, 0);
        }
        next = r.lastGlyph + 1;
    }
    EXPECT_EQ(layout.glyphs->count, static_cast<uint32_t>(next));
}

TEST_F(RunFormatterTest, ReturnedCharactersGetTheirNaturalAdvancesBack) {
    TextLayout& layout = layoutOf(U"abcdefgh", "georgia", 20, USCRIPT_LATIN, "en");
    layout.formatRuns(0, -1);
    // Sets the state by hand as if two lines had been laid out up to the end of the eight
    // characters, with a further line pending.
    layout.nextChar = 8;
    layout.linesLaidOut = 2;
    layout.linePending = true;
    GlyphEntry& g = (*layout.glyphs)[5];
    // Taken as a value before the stretch, because g refers to the entry that is about to change.
    const float natural = g.naturalAdvance;
    g.advance = natural + 7;  // stretched by a justified line
    // Hands back characters 4 to 7; 8 is the old next character. The next line then starts at 4,
    // one line fewer counts as done, and glyph 5, inside the range, loses its stretch.
    layout.returnCharacters(4, 8);
    EXPECT_EQ(layout.nextChar, 4);
    EXPECT_EQ(layout.linesLaidOut, 1);
    EXPECT_FALSE(layout.linePending);
    EXPECT_FLOAT_EQ((*layout.glyphs)[5].advance, natural);
}

TEST_F(RunFormatterTest, AscentCarriesFromRunToRun) {
    TextLayout& layout = layoutOf(U"ab", "georgia", 20, USCRIPT_LATIN, "en");
    const TextRun& run = layout.runs.front();
    const float ascent = run.getFontInstance()->getAscent();
    // The 3 is the ascent carried in from the run before. A plain run replaces it with its font's
    // ascent; the two cases below pass it on unchanged.
    EXPECT_FLOAT_EQ(layout.carriedAscent(run, 0, 3), ascent);
    EXPECT_FLOAT_EQ(layout.carriedAscent(run, 2, 3), 3);  // beside a two-line drop cap
    const_cast<RenderPropertyList&>(*run.style)
        .setProperty(qzSymbol("baseline_style"), testing::symbol(qzSymbol("superscript")), false);
    // The line argument is 0 again, so it is the superscript style alone that keeps this run from
    // setting the ascent.
    EXPECT_FLOAT_EQ(layout.carriedAscent(run, 0, 3), 3);
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

class ParagraphFormattingTest : public testing::ShapingFixture {
  protected:
    // A paragraph made ready for run preparation, without an input paragraph.
    TextLayout& paragraphOf(const std::u32string& textOf, const char* family) {
        TextLayout& layout = layoutOf(textOf, family, 20, USCRIPT_LATIN, "en");
        // prepareRuns has to make the runs itself, so the ready one from layoutOf is removed. The
        // language and the typography are then supplied by hand.
        layout.runs.clear();
        layout.language = std::make_unique<TextLanguage>("en");
        layout.typography = std::make_unique<ParagraphTypography>();
        return layout;
    }
};

TEST_F(ParagraphFormattingTest, AMixedParagraphBecomesShapedRunsWithEveryGlyphFound) {
    // Characters 0 to 5 are Latin with a space, 6 to 10 Arabic, 11 a space, 12 and 13 Han, 14 the
    // line feed and 15 to 17 Latin again: 18 in all.
    const std::u32string text = U"Hello \u0645\u0631\u062D\u0628\u0627 \u6F22\u5B57\nend";
    TextLayout& layout = paragraphOf(text, "georgia");
    layout.prepareRuns(0, true);
    layout.formatRuns(0, -1);
    // Only a lower bound: Latin, Arabic, Han and the text after the line feed must be apart, while
    // the exact number of pieces is left open.
    ASSERT_GE(layout.runs.size(), 4u);
    // next and chars hold where the following run must begin. Together they show that the runs
    // cover every character and every glyph once and in order.
    int32_t next = 0;
    int32_t chars = 0;
    bool sawRightToLeft = false;
    for (const TextRun& r : layout.runs) {
        EXPECT_EQ(r.firstChar, chars);
        EXPECT_EQ(r.firstGlyph, next);
        for (int32_t g = r.firstGlyph; g <= r.lastGlyph; ++g) {
            const GlyphEntry& e = (*layout.glyphs)[static_cast<uint32_t>(g)];
            EXPECT_NE(e.glyphId, 0) << "glyph " << g;
        }
        sawRightToLeft = sawRightToLeft || r.isRightToLeft();
        next = r.lastGlyph + 1;
        chars = r.lastChar + 1;
    }
    EXPECT_EQ(chars, static_cast<int32_t>(text.size()));
    EXPECT_EQ(layout.glyphs->count, static_cast<uint32_t>(next));
    EXPECT_TRUE(sawRightToLeft);
    EXPECT_TRUE(layout.fallbackUsed);
    // The line feed ends its run and draws nothing.
    const int32_t lineFeed = static_cast<int32_t>(text.find(U'\n'));
    // Looks for a run whose last character is 14. If the line feed were inside a run, none would
    // be found and the ASSERT would stop before the iterator is read.
    const auto ending = std::find_if(layout.runs.begin(), layout.runs.end(),
                                     [&](const TextRun& r) { return r.lastChar == lineFeed; });
    ASSERT_NE(ending, layout.runs.end());
    EXPECT_EQ((*layout.glyphs)[static_cast<uint32_t>(ending->lastGlyph)].glyphId,
              GlyphEntry::kNoGlyph);
}

TEST_F(ParagraphFormattingTest, TransformedTextMapsItsGlyphsBackToTheSourceCharacters) {
    // "straße" upper-cased shows "STRASSE": seven glyphs for six characters, the two S of the
    // sharp s in the unit of its one character.
    TextLayout& layout = paragraphOf(U"stra\u00DFe", "georgia");
    // The transform has to be in the style before prepareRuns is called, or the paragraph would be
    // prepared as written.
    layout.style->setProperty(qzSymbol("text_transform"), testing::symbol(qzSymbol("uppercase")),
                              false);
    layout.prepareRuns(0, true);
    layout.formatRuns(0, -1);
    ASSERT_EQ(layout.runs.size(), 1u);
    const TextRun& run = layout.runs.front();
    EXPECT_EQ(run.lastGlyph - run.firstGlyph + 1, 7);
    const auto font = run.getFontInstance();
    const CharacterGroup sharp = findGroupOfCharacter(4, *layout.characters, *layout.glyphs);
    EXPECT_EQ(sharp.firstChar, 4);
    EXPECT_EQ(sharp.lastChar, 4);
    // Two glyphs for the one character at 4. The ASSERT stops the check here, so the loop below
    // cannot pass on a group that is too small.
    ASSERT_EQ(sharp.lastCluster - sharp.firstCluster, 1);
    for (int32_t g = sharp.firstCluster; g <= sharp.lastCluster; ++g) {
        EXPECT_EQ(static_cast<uint32_t>((*layout.glyphs)[static_cast<uint32_t>(g)].glyphId),
                  font->getGlyphIndex('S'));
    }
    // Behind the extra S the glyph numbers run one ahead: character 5 belongs to glyph 6. A plain
    // one-to-one mapping would find the second S here.
    const CharacterGroup e = findGroupOfCharacter(5, *layout.characters, *layout.glyphs);
    EXPECT_EQ(
        static_cast<uint32_t>((*layout.glyphs)[static_cast<uint32_t>(e.firstCluster)].glyphId),
        font->getGlyphIndex('E'));
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// input_ answers for the inline object, the drop cap and the frame heights. It is set before
// formatting, and the layout keeps only its address, so changes to it are seen by the next call.
class FormattingWithInputTest : public testing::ShapingFixture {
  protected:
    testing::FormattingInputParagraph input_;
    RenderDocSection section_;
};

TEST_F(FormattingWithInputTest, ObjectPlaceholdersTakeNoRoomWhenTheObjectIsMissing) {
    for (bool annotated : {true, false}) {
        TextLayout& layout = layoutOf(U"a\uFFFCb", "georgia", 20, USCRIPT_LATIN, "en");
        layout.input = &input_;
        input_.annotatedObjects = annotated;
        auto& runs = layout.runs;
        auto it = runs.begin();
        // Cuts "a", placeholder, "b" into runs 0, 1 and 2, so runs[1] is the object and runs[2]
        // must continue its glyph numbers.
        layout.isolateRunRange(it, 1, 1);  // the object is a run of its own
        layout.formatRuns(0, -1);
        const TextRun& object = runs[1];
        ASSERT_TRUE(object.isObjectRun());
        ASSERT_EQ(object.firstGlyph, object.lastGlyph);
        const GlyphEntry& g = (*layout.glyphs)[static_cast<uint32_t>(object.firstGlyph)];
        EXPECT_EQ(g.advance, 0);
        EXPECT_EQ(g.naturalAdvance, 0);
        // The detached mark is set only when the input reports annotated objects; the width is 0
        // in both cases.
        EXPECT_EQ((*layout.characters)[1].has(kDetachedObject), annotated);
        // The placeholder shows the font's space glyph, so it does not count as a missing glyph
        // although it has no width.
        EXPECT_EQ(static_cast<uint32_t>(g.glyphId), object.getFontInstance()->getSpaceGlyph());
        EXPECT_EQ(runs[2].firstGlyph, object.lastGlyph + 1);
    }
    // No object was ever supplied, and each of the two rounds asked for it exactly once.
    EXPECT_EQ(input_.objectRequests, 2);
}

TEST_F(FormattingWithInputTest, AnInlineObjectTakesItsMarginBoxAndRaise) {
    auto object = qztest::make<StandardContainer>(
        {{qzSymbol("baseline_shift"), px(3)},
         {qzSymbol("baseline_style"), testing::symbol(qzSymbol("top"))}});
    object->setSize(30, 12);
    const Rectangle margin = object->getMarginRect();
    // Guards the comparisons below: with an empty margin box they would hold for a placeholder of
    // no width too.
    ASSERT_GT(margin.width, 0);
    input_.object = object.get();
    TextLayout& layout = layoutOf(U"a\uFFFCb", "georgia", 20, USCRIPT_LATIN, "en");
    layout.input = &input_;
    auto it = layout.runs.begin();
    layout.isolateRunRange(it, 1, 1);
    layout.formatRuns(0, -1);
    const TextRun& run = layout.runs[1];
    const GlyphEntry& g = (*layout.glyphs)[static_cast<uint32_t>(run.firstGlyph)];
    EXPECT_FLOAT_EQ(g.advance, margin.width);
    EXPECT_FLOAT_EQ(g.cellEnd, margin.width);
    EXPECT_FLOAT_EQ(run.objectHeight, margin.height);
    EXPECT_TRUE(run.objectAlignedWithText);
    // An object that follows the text takes its shift and baseline from the element the
    // paragraph keeps for it (none here), not from its own style.
    EXPECT_FLOAT_EQ(run.raise, 0);
    EXPECT_EQ(run.baselineStyle, qzSymbol("normal"));
    // The run's style does take over "top" from the object, while the field baselineStyle above
    // stays "normal". The two are separate and must not be read for one another.
    EXPECT_EQ(run.style->getProperty(qzSymbol("baseline_style")).getPayload(), qzSymbol("top"));
    EXPECT_FALSE((*layout.characters)[1].has(kTextContainerObject));
    // The layout outlives this body but the object does not, so the pointer to it and the runs
    // formatted from it are dropped here.
    input_.object = nullptr;
    layout.runs.clear();
}

// A section whose document declares nested spans.
class NestedSpanSection : public RenderDocSection {
  public:
    // Every other feature is answered with false, so only nested spans differ from a plain
    // section.
    bool isDocumentFeatureEnabled(std::string_view key) const override {
        return key == "nested_span";
    }
};

TEST_F(FormattingWithInputTest, AnObjectFollowingTheTextTakesShiftAndStyleFromItsElement) {
    auto element = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("text"));
    element->getPropertyList()->setProperty(qzSymbol("baseline_shift"), px(4));
    element->getPropertyList()->setProperty(qzSymbol("baseline_style"),
                                            testing::symbol(qzSymbol("center")));
    // The element says 4 and center, the object says 3. An object that follows the text gets the
    // element's values, or 0 and normal without a record; a floating one keeps its own 3 even
    // though the record is there.
    const struct {
        bool floating;  // the object does not follow the text
        bool record;    // the paragraph keeps the element for the object
        float raise;
        qzsdk::SymbolID style;
    } cases[] = {
        {false, true, 4, qzSymbol("center")},
        {false, false, 0, qzSymbol("normal")},
        {true, true, 3, qzSymbol("null")},
    };
    for (const auto& c : cases) {
        auto object = c.floating
                          ? qztest::make<StandardContainer>(
                                {{qzSymbol("baseline_shift"), px(3)},
                                 {qzSymbol("float"), testing::symbol(qzSymbol("left"))}})
                          : qztest::make<StandardContainer>({{qzSymbol("baseline_shift"), px(3)}});
        object->setSize(30, 12);
        input_.object = object.get();
        // The list belongs to the fixture's input, so a record from the round before would
        // otherwise still be found in the case without one.
        input_.getInlineObjects().clear();
        if (c.record) {
            InlineObjectRecord r;
            // Equal to the placeholder's position in the text, character 1.
            r.key = 1;
            r.structure = element;
            input_.getInlineObjects().push_back(std::move(r));
        }
        TextLayout& layout = layoutOf(U"a\uFFFCb", "georgia", 20, USCRIPT_LATIN, "en");
        layout.input = &input_;
        auto it = layout.runs.begin();
        layout.isolateRunRange(it, 1, 1);
        layout.formatRuns(0, -1);
        const TextRun& run = layout.runs[1];
        EXPECT_EQ(run.objectAlignedWithText, c.floating ? 0 : 1) << c.floating;
        EXPECT_FLOAT_EQ(run.raise, c.raise) << c.floating << c.record;
        EXPECT_EQ(run.baselineStyle, c.style) << c.floating << c.record;
        // The object dies at the end of each round, so the runs formatted from it are cleared
        // before the next.
        layout.runs.clear();
    }
    input_.object = nullptr;
    input_.getInlineObjects().clear();
}

TEST_F(FormattingWithInputTest, ASuperscriptObjectLiftsItsRunAsANestedSpan) {
    NestedSpanSection nested;
    RenderDocSection plain;
    const qzsdk::SymbolID top = qzSymbol("top");
    const qzsdk::SymbolID super = qzSymbol("superscript");
    // Two results are told apart: whether the run's style turns to superscript, and whether the
    // run gets a node. With "top" and nested spans on, only the node appears; a subscript run gets
    // both and its own style is replaced.
    const struct {
        qzsdk::SymbolID own;  // the run's own baseline_style; 0 for none
        RenderDocSection* context;
        qzsdk::SymbolID style;  // the run's baseline_style afterwards
        bool node;              // the run has a node of its own
    } cases[] = {
        {0, nullptr, super, true},  // no context: nested spans count
        {0, &plain, super, true},   // a normal run always takes it
        {top, &nested, top, true},  // a node, but the run keeps its own anchor
        {top, &plain, top, false},  // nested spans off: nothing
        {qzSymbol("subscript"), &nested, super, true},
    };
    for (const auto& c : cases) {
        auto object =
            qztest::make<StandardContainer>({{qzSymbol("baseline_style"), testing::symbol(super)}});
        object->setSize(10, 8);
        input_.object = object.get();
        TextLayout& layout = layoutOf(U"a\uFFFCb", "georgia", 20, USCRIPT_LATIN, "en");
        layout.input = &input_;
        layout.style->setRenderContext(c.context);
        // The root covers all three characters, 0 to 2. A node made for the object becomes its
        // child, so the root's child list shows whether one was made.
        layout.rootStyleNode =
            std::make_shared<InlineStyleNode>(0, 2, layout.style, 0, false, true, false, 0);
        auto it = layout.runs.begin();
        layout.isolateRunRange(it, 1, 1);
        if (c.own != 0) {
            const_cast<RenderPropertyList&>(*layout.runs[1].style)
                .setProperty(qzSymbol("baseline_style"), testing::symbol(c.own), false);
        }
        layout.formatRuns(0, -1);
        const TextRun& run = layout.runs[1];
        EXPECT_EQ(run.style->getProperty(qzSymbol("baseline_style")).getPayload(), c.style)
            << c.own;
        const InlineStyleNode* node = run.inlineStyleNode;
        if (!c.node) {
            EXPECT_TRUE(layout.rootStyleNode->children.empty()) << c.own;
        } else {
            // The root is ruled out as well, because a run without a node of its own may still
            // point to it.
            ASSERT_TRUE(node != nullptr && node != layout.rootStyleNode.get()) << c.own;
            EXPECT_EQ(node->start, 1u);
            EXPECT_EQ(node->end, 1u);
            EXPECT_TRUE(node->boundary);
            // The shift is the superscript offset of the paragraph's font.
            EXPECT_NE(run.baselineStyleShift, 0) << c.own;
            EXPECT_FLOAT_EQ(run.baselineStyleShift,
                            layout.style->getFontInfo().getFontInstance()->getBaselineShift(1));
        }
        // The text before it stays outside the node.
        if (c.node) {
            EXPECT_NE(layout.runs[0].inlineStyleNode, node);
        }
        // Formatted again when its characters come back, the run keeps its one node.
        const size_t nodes = layout.rootStyleNode->children.size();
        layout.refreshGlyphRange(run.firstGlyph, run.lastGlyph);
        EXPECT_EQ(layout.rootStyleNode->children.size(), nodes) << c.own;
        if (c.node) {
            EXPECT_EQ(layout.runs[1].inlineStyleNode, node) << c.own;
            EXPECT_TRUE(node->children.empty()) << c.own;
        }
        layout.runs.clear();
    }
    input_.object = nullptr;
}

TEST_F(FormattingWithInputTest, AnObjectReachesBelowTheBaselineUnderALineOrOnTheNormalBaseline) {
    const qzsdk::SymbolID normal = qzSymbol("normal");
    // An underline of "none" counts as no underline, while a link counts although it sets no
    // underline itself. "normal" written in the style is not the same as no baseline_style at all,
    // as the first row shows.
    const struct {
        const char* name;
        qzsdk::SymbolID property;
        qzsdk::PropertyValue value;
        bool descends;
    } cases[] = {
        {"plain", 0, {}, false},
        {"underlined", qzSymbol("underline"), testing::symbol(qzSymbol("solid")), true},
        {"not underlined", qzSymbol("underline"), testing::symbol(qzSymbol("none")), false},
        {"link", qzSymbol("link_to"), testing::symbol(qzSymbol("target")), true},
        {"normal baseline", qzSymbol("baseline_style"), testing::symbol(normal), true},
    };
    for (const auto& c : cases) {
        auto object = qztest::make<StandardContainer>();
        object->setSize(30, 12);
        input_.object = object.get();
        TextLayout& layout = layoutOf(U"a\uFFFCb", "georgia", 20, USCRIPT_LATIN, "en");
        layout.input = &input_;
        auto it = layout.runs.begin();
        layout.isolateRunRange(it, 1, 1);
        // Property 0 stands for the plain case, where the style is left as it is.
        if (c.property != 0) {
            const_cast<RenderPropertyList&>(*layout.runs[1].style)
                .setProperty(c.property, c.value, false);
        }
        // The entries are built for the three characters before formatting, so that the object's
        // own entry exists when formatRuns fills in its metrics.
        layout.lineMetrics->build(&input_, layout.style, layout.runs, 3);
        layout.formatRuns(0, -1);
        const LineMetricsList::Entry* entry = nullptr;
        for (const auto& e : layout.lineMetrics->getEntries()) {
            // The object's entry is the one covering character 1 alone. If the metrics had kept it
            // together with its neighbours, entry would stay null and the ASSERT would stop.
            if (e.first() == 1 && e.last() == 1) entry = &e;
        }
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_TRUE(entry->isExplicit);
        const float d = entry->metrics.descent;
        if (c.descends) {
            EXPECT_LT(d, 0) << c.name;
        } else {
            EXPECT_EQ(d, 0) << c.name;
        }
        // The descent is negative below the baseline, so subtracting it adds to the object's
        // height of 12: a descent of -4 would give 16 before rounding, and 0 gives 12.
        EXPECT_FLOAT_EQ(entry->metrics.lineHeight, TextLayoutUtils::roundHeight(12 - d)) << c.name;
        layout.runs.clear();
    }
    input_.object = nullptr;
}

TEST_F(FormattingWithInputTest, TallLineHeightsAreFittedToTheFrame) {
    TextLayout& layout = layoutOf(U"ab", "georgia", 20, USCRIPT_LATIN, "en");
    layout.input = &input_;
    auto base = style();
    // The base style leaves its line height to the font size, so one line is 20 × 1.3 = 26 here,
    // and that is the unit the run's 4 lines are counted in.
    base->setProperty(qzSymbol("line_height"), qzsdk::PropertyValue::fromSymbol(qzSymbol("auto")),
                      false);
    section_.setPropertyList(base);
    layout.style->setRenderContext(&section_);
    TextRun& run = layout.runs.front();
    auto& runStyle = const_cast<RenderPropertyList&>(*run.style);
    runStyle.setRenderContext(&section_);
    runStyle.setProperty(qzSymbol("line_height"),
                         qzsdk::PropertyValue::fromFloat(4, qzsdk::PropertyValue::lh), false);
    input_.contentHeight = 60;
    input_.spaceBefore = 8;
    // Four lines would be 104 high, but the frame leaves 60 - 8 = 52 below the space before.
    layout.fitRunLineHeights();
    const qzsdk::PropertyValue fitted = run.style->getProperty(qzSymbol("line_height"));
    // (60 - 8) / (20 × 1.3) = 2 lines.
    EXPECT_FLOAT_EQ(fitted.asFloat(), 2.0f);
    // A frame that holds the line leaves it alone; one too short keeps at least one line.
    input_.contentHeight = 1000;
    layout.fitRunLineHeights();
    // Still 2 and not 4: the first fitting wrote its result into the run's style, so a taller
    // frame afterwards does not bring the old value back.
    EXPECT_FLOAT_EQ(run.style->getProperty(qzSymbol("line_height")).asFloat(), 2.0f);
    input_.contentHeight = 10;
    layout.fitRunLineHeights();
    // (10 - 8) / 26 is about 0.08 of a line, which is raised to 1.
    EXPECT_FLOAT_EQ(run.style->getProperty(qzSymbol("line_height")).asFloat(), 1.0f);
}

TEST_F(FormattingWithInputTest, DropCapCharactersKeepTheParagraphsOwnStyleUnderAFirstLineStyle) {
    TextLayout& layout = layoutOf(U"Once upon", "georgia", 20, USCRIPT_LATIN, "en");
    layout.runs.clear();
    layout.language = std::make_unique<TextLanguage>("en");
    layout.typography = std::make_unique<ParagraphTypography>();
    layout.input = &input_;
    input_.dropCapChars = 1;
    // While a first-line style is in force, savedStyle holds the paragraph's own style, size 30
    // here, and layout.style is the first-line style of size 20. The two sizes tell which one a
    // run was given.
    layout.savedStyle = style(30);
    layout.firstLineCount = 1;
    layout.prepareRuns(0, true);
    ASSERT_GE(layout.runs.size(), 2u);
    // The run must end right after the one drop cap character, because the rest takes the other
    // style.
    EXPECT_EQ(layout.runs[0].lastChar, 0);
    EXPECT_FLOAT_EQ(layout.runs[0].getFontSize(), 30);
    EXPECT_EQ(layout.runs[1].firstChar, 1);
    EXPECT_FLOAT_EQ(layout.runs[1].getFontSize(), 20);
    EXPECT_EQ(layout.runs[1].style->getParent(), layout.style);
    // Restyled from character 5 while the first-line style is pending: runs starting there
    // or later share the new base style, the drop cap keeps its own.
    auto it = layout.runs.begin() + 1;
    // Cuts "upon", characters 5 to 8, into a run of its own, so that a run starts exactly where
    // the restyling begins.
    layout.isolateRunRange(it, 5, 8);
    const auto capStyle = layout.runs[0].style;
    layout.prepareRuns(5, false);
    EXPECT_EQ(layout.runs[0].style, capStyle);
    // The run at 5 has moved to a new base style and the one before it has not; both still have
    // layout.style as their parent.
    EXPECT_NE(layout.runs.back().style, layout.runs[1].style);
    EXPECT_EQ(layout.runs.back().style->getParent(), layout.style);
}

TEST_F(FormattingWithInputTest, TheReadersLigatureSwitchTurnsLigaturesOff) {
    TextLayout& layout = layoutOf(U"fi", "georgia", 20, USCRIPT_LATIN, "en");
    TextRun& run = layout.runs.front();
    // The section and this check share the one settings object, so changing it further down takes
    // effect without handing it over again.
    auto settings = std::make_shared<LayoutSettings>();
    settings->ligatures = false;
    section_.setOwnLayoutSettings(settings);
    const_cast<RenderPropertyList&>(*run.style).setRenderContext(&section_);
    run.featureFlags = TextRun::kDefaultFeatures;
    applyLigatureRule(run);
    EXPECT_EQ(run.featureFlags & 0x2010u, 0u);
    settings->ligatures = true;
    // The flags are not reset before this call, so the rule has to set the ligature bits again and
    // not merely leave them alone.
    applyLigatureRule(run);
    EXPECT_EQ(run.featureFlags & 0x2010u, 0x2010u);
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// Feeds formatting with arbitrary code points and checks only what must hold for any text:
// complete and ordered ranges, and mappings that stay inside the glyph array.
class HostileTextTest : public testing::ShapingFixture {};

TEST_F(HostileTextTest, AnyCodePointsFormatIntoCoveredGlyphRanges) {
    // Book text is outside input: controls, lone surrogates, values past U+10FFFF, joiner
    // chains, marks without a base, variation selectors and mixed scripts, in runs of every
    // direction and orientation.
    const uint32_t pool[] = {0x0000, 0x0009,  0x000A,   0x000D,   0x0020,    0x0041, 0x0301, 0x05D0,
                             0x0627, 0x0644,  0x093F,   0x0E31,   0x200D,    0x200C, 0x2028, 0x2060,
                             0x3000, 0x300C,  0x4E00,   0xD800,   0xDFFF,    0xFE0F, 0xFEFF, 0xFFFC,
                             0xFFFF, 0x1F469, 0x10FFFF, 0x110000, 0xFFFFFFFF};
    // A fixed seed gives the same texts in each run of the tests, so a failing round can be
    // repeated by its number.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, so the lowest eight are
        // dropped before the remainder is taken.
        return seed >> 8;
    };
    for (int round = 0; round < 24; ++round) {
        std::u32string text;
        // From 1 to 40 characters, so an empty paragraph does not occur.
        const size_t length = 1 + next() % 40;
        for (size_t i = 0; i < length; ++i) {
            text.push_back(static_cast<char32_t>(pool[next() % std::size(pool)]));
        }
        const uint8_t level = static_cast<uint8_t>(next() % 2);
        const bool upright = next() % 3 == 0;
        TextLayout& layout =
            layoutOf(text, round % 2 ? "georgia" : "STHeiti", 16,
                     round % 3 ? USCRIPT_LATIN : USCRIPT_ARABIC, "en", level, upright);
        layout.formatRuns(0, -1);
        int32_t glyphsSeen = 0;
        int32_t charsSeen = 0;
        for (const TextRun& r : layout.runs) {
            EXPECT_EQ(r.firstChar, charsSeen);
            EXPECT_EQ(r.firstGlyph, glyphsSeen);
            // Even a run of nothing but controls keeps at least one glyph, which the inclusive
            // ranges need.
            EXPECT_LE(r.firstGlyph, r.lastGlyph);
            charsSeen = r.lastChar + 1;
            glyphsSeen = r.lastGlyph + 1;
        }
        EXPECT_EQ(charsSeen, static_cast<int32_t>(text.size()));
        EXPECT_EQ(layout.glyphs->count, static_cast<uint32_t>(glyphsSeen));
        for (int32_t c = 0; c < charsSeen; ++c) {
            // Covers every character, also those inside a larger group: whatever the text, the
            // group must name glyphs that exist.
            const CharacterGroup unit = findGroupOfCharacter(c, *layout.characters, *layout.glyphs);
            EXPECT_GE(unit.firstCluster, 0) << "round " << round << " character " << c;
            EXPECT_LT(unit.lastCluster, glyphsSeen) << "round " << round << " character " << c;
        }
        // Every cluster of a line end's group, interior ones too, is drawn as nothing.
        for (int32_t g = 0; g < glyphsSeen; ++g) {
            // Goes from glyph to character this time. The group's first character decides, so if a
            // CR and its LF share a group, the CR speaks for both.
            const CharacterGroup unit = findGroupOfCluster(g, *layout.characters, *layout.glyphs);
            const uint32_t code =
                (*layout.characters)[static_cast<size_t>(unit.firstChar)].codePoint;
            if (code == 0 || code == 0x0A || code == 0x0D) {
                EXPECT_EQ((*layout.glyphs)[static_cast<uint32_t>(g)].glyphId, GlyphEntry::kNoGlyph)
                    << "round " << round << " glyph " << g;
            }
        }
    }
}

}  // namespace
}  // namespace qz

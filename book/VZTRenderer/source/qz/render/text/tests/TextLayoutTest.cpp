// Paragraph text assembly: no-break spaces, the character and glyph arrays, the typography
// record, restarting and restyling a laid-out paragraph.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "qz/render/text/Justifier.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/tests/ParagraphFixture.h"

namespace qz::testing {
namespace {

using qzsdk::qzSymbol;

// Checks what a text layout holds after a paragraph is set up and how it changes when restarted or
// restyled. The tests hand text and a style to setUpParagraph of the shared fixture, then read the
// character array, glyph array, typography record and runs straight from layout. A character entry
// points to its glyph by index, so a test that changes glyphs can do so through that array. Set-up
// has to come first in each test, since the later calls work on the state it leaves.
class TextLayoutTest : public ParagraphFixture {};

// The no-break spaces come first, so they fall at the start of the text. spaced(2, 3) gives 10
// characters with 5 spaces, 2 of them no-break.
std::u32string spaced(int noBreak, int plain) {
    std::u32string text;
    for (int i = 0; i < noBreak; ++i) text += U"a\u00A0";
    for (int i = 0; i < plain; ++i) text += U"b ";
    return text;
}

int countOf(const UnicodeEntryArray& chars, uint32_t c) {
    int n = 0;
    for (const auto& e : chars) n += e.codePoint == c ? 1 : 0;
    return n;
}

// The replacement depends on the count of spaces and on the share of no-break ones: 10 of 20 is
// half and converts, 3 of 10 is 0.3 and does not. With 2100 letters in front, even 10 of 15 are
// kept.
TEST_F(TextLayoutTest, NoBreakSpacesBecomeSpacesOnlyWhenTheyDominateTheStart) {
    struct Case {
        std::u32string text;
        int noBreakKept;
    } cases[] = {
        {spaced(10, 10), 0},                               // 10 of 20 spaces: ordinary spaces
        {spaced(1, 10), 1},                                // a single one stays
        {spaced(2, 3), 2},                                 // too few spaces in all
        {spaced(3, 7), 3},                                 // 3 of 10 is below a third
        {std::u32string(2100, U'x') + spaced(10, 5), 10},  // beyond the scanned start
    };
    for (const auto& c : cases) {
        setUpParagraph(c.text, style());
        EXPECT_EQ(countOf(*layout->characters, 0x00A0), c.noBreakKept) << c.text.size();
        // Replacement is one character for one, so the length and with it the character indices
        // stay valid for the rest of the layout.
        EXPECT_EQ(layout->characters->size(), c.text.size());
    }
}

TEST_F(TextLayoutTest, ArraysHoldEveryCharacterWithItsGlyphAndRoomToSpare) {
    setUpParagraph(U"abcdefgh", style());
    // The glyph array has spare room beyond its count: 8 extra entries for 8 characters here, 10
    // extra for 160 below. Capacity must therefore not be read as the number of glyphs.
    EXPECT_EQ(layout->glyphs->capacity(), 16u);
    EXPECT_EQ(layout->glyphs->count, 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        const UnicodeEntry& e = (*layout->characters)[i];
        // Before shaping, glyph and character refer to each other by the same index.
        EXPECT_EQ(e.glyph, static_cast<int32_t>(i));
        EXPECT_EQ(e.flags, 0);
        const GlyphEntry& g = (*layout->glyphs)[i];
        EXPECT_EQ(g.cluster, static_cast<int32_t>(i));
        // FLT_MAX stands for an advance not measured yet. FLT_MIN, used for cellEnd, is the
        // smallest positive normal float and not a negative number.
        EXPECT_EQ(g.advance, FLT_MAX);
        EXPECT_EQ(g.naturalAdvance, FLT_MAX);
        EXPECT_EQ(g.cellEnd, FLT_MIN);
    }
    setUpParagraph(std::u32string(160, U'x'), style());
    EXPECT_EQ(layout->glyphs->capacity(), 170u);
    EXPECT_EQ(layout->glyphs->count, 160u);
    // Code points above the first plane are one entry each.
    setUpParagraph(U"a\U0001F600b", style());
    // U+1F600 would take two units in UTF-16. Here it is one entry, so three characters give three
    // entries and b sits at index 2.
    ASSERT_EQ(layout->characters->size(), 3u);
    EXPECT_EQ((*layout->characters)[1].codePoint, 0x1F600u);
}

TEST_F(TextLayoutTest, TypographyFollowsTheParagraphStyle) {
    // The values differ from those of the plain paragraph set up further down, so a field that
    // ignored its property would show.
    auto s = style();
    s->setProperty(qzSymbol("bidi_direction"), symbol(qzSymbol("rtl")), false);
    s->setProperty(qzSymbol("writing_mode"), symbol(qzSymbol("vertical_rl")), false);
    s->setProperty(qzSymbol("fit_text"), symbol(qzSymbol("force")), false);
    s->setProperty(qzSymbol("word_break"), symbol(qzSymbol("break_all")), false);
    s->setProperty(qzSymbol("text_overflow"), symbol(qzSymbol("ellipsis")), false);
    s->setProperty(qzSymbol("min_hyphen_word_length"),
                   qzsdk::PropertyValue::fromInt(6, qzsdk::PropertyValue::px), false);
    s->setProperty(qzSymbol("language"), text("ja"), false);
    setUpParagraph(U"abc", s);
    const ParagraphTypography& t = *layout->typography;
    EXPECT_TRUE(t.rightToLeft);
    EXPECT_TRUE(t.vertical);
    EXPECT_TRUE(t.fitText);
    EXPECT_TRUE(t.breakAll);
    EXPECT_EQ(t.textOverflow, qzSymbol("ellipsis"));
    EXPECT_EQ(t.minHyphenWordLength, 6);
    EXPECT_TRUE(t.hangingPunctuation);  // auto: the paragraph is Japanese
    EXPECT_EQ(layout->language->getCode(), Language::kJapanese);

    // A second paragraph with an untouched style shows the defaults. It reads its own typography
    // record through a new reference, as t was bound before this set-up.
    setUpParagraph(U"abc", style());
    const ParagraphTypography& plain = *layout->typography;
    EXPECT_FALSE(plain.rightToLeft);
    EXPECT_FALSE(plain.vertical);
    EXPECT_FALSE(plain.hangingPunctuation);
    EXPECT_EQ(plain.textOverflow, qzSymbol("normal"));
    EXPECT_FALSE(layout->hasAnnotationLengths);
    // Sides depend on direction: with no bidi_direction set the text starts at the left, while the
    // right-to-left style s ends there.
    EXPECT_EQ(startSideOf(*style()), qzSymbol("left"));
    EXPECT_EQ(endSideOf(*s), qzSymbol("left"));
}

TEST_F(TextLayoutTest, StartAtAndGlyphResetRestartTheParagraph) {
    setUpParagraph(U"abcd", style());
    // Set by hand so that the check after startAt proves the flag is cleared and was not merely
    // false from the start.
    layout->linePending = true;
    // Starting inside the paragraph counts as one line already laid out, so the text from
    // character 2 is not treated as a first line. Starting at 0 puts the count back to none.
    layout->startAt(2);
    EXPECT_EQ(layout->nextChar, 2);
    EXPECT_EQ(layout->linesLaidOut, 1);
    EXPECT_FALSE(layout->linePending);
    layout->startAt(0);
    EXPECT_EQ(layout->linesLaidOut, 0);

    GlyphEntryVector& g = *layout->glyphs;
    // Current and saved values differ on purpose, so a reset shows as 14 going back to 10 and 3
    // going back to 1.
    for (uint32_t i = 0; i < 4; ++i) {
        g[i].naturalAdvance = 10;
        g[i].advance = 14;
        g[i].savedCellStart = 1;
        g[i].cellStart = 3;
    }
    // The reset copies naturalAdvance to advance and savedCellStart to cellStart from glyph 2 on.
    // Glyph 1 lies before it and keeps its 14.
    layout->resetGlyphsFrom(2);
    EXPECT_EQ(g[1].advance, 14);
    EXPECT_EQ(g[2].advance, 10);
    EXPECT_EQ(g[3].cellStart, 1);
    layout->resetGlyphsFrom(40);  // outside: nothing
    int32_t count = 5;
    // When the answer is false the count passed in is left untouched, so a caller can keep its own
    // value.
    EXPECT_FALSE(layout->remainingLineCount(count));
    EXPECT_EQ(count, 5);
}

TEST_F(TextLayoutTest, RestylingSplitsAtTheCharacterAndAsksForFormattingOnlyForFontChanges) {
    setUpParagraph(U"abcdef", style());
    singleRun();
    auto recoloured = style();
    recoloured->setProperty(qzSymbol("text_color"), qzsdk::PropertyValue::fromUnsignedInt(0xFF0000),
                            false);
    // A colour changes no glyph measure, so the answer is false and no new formatting is asked
    // for. The runs are still split at character 3: 0 to 2 keep the old parent style, 3 to 5 take
    // the new one.
    EXPECT_FALSE(layout->restyleFrom(nullptr, nullptr, input.get(), recoloured, 3));
    ASSERT_EQ(layout->runs.size(), 2u);
    EXPECT_EQ(layout->runs[0].lastChar, 2);
    EXPECT_EQ(layout->runs[1].firstChar, 3);
    EXPECT_EQ(layout->runs[1].style->getParent(), recoloured);
    EXPECT_NE(layout->runs[0].style->getParent(), recoloured);
    EXPECT_EQ(layout->style, recoloured);

    // True tells the caller that the text has to be formatted again, because this style changes
    // the font and not just the paint.
    EXPECT_TRUE(layout->restyleFrom(nullptr, nullptr, input.get(), style(30), 3));
    // While a first-line style is pending nothing changes.
    layout->firstLineCount = 1;
    layout->savedStyle = style();
    auto before = layout->style;
    // Both the answer and the style pointer show that the call stopped early, although style(40)
    // would otherwise need formatting.
    EXPECT_FALSE(layout->restyleFrom(nullptr, nullptr, input.get(), style(40), 0));
    EXPECT_EQ(layout->style, before);
}

TEST_F(TextLayoutTest, AnnotationTextTakesTheLanguagesAnnotationJustifier) {
    setUpParagraph(U"abc", style());
    const Language* ja = Language::getJapanese();
    struct Case {
        qzsdk::SymbolID align;
        bool flag;
        int mode;
    } cases[] = {{qzSymbol("space_around"), true, 3},
                 {qzSymbol("space_around"), false, 4},
                 {qzSymbol("center"), true, 2}};
    // The mode follows from alignment and flag together: space_around gives 3 with the flag and 4
    // without it, center with the flag gives 2. Dropping the justifier in each round makes the
    // next case start from null.
    for (const auto& c : cases) {
        layout->useJustifierFor(ja, c.align, c.flag);
        EXPECT_EQ(layout->justifier, ja->getJustifier(c.mode));
        layout->dropJustifier();
        EXPECT_EQ(layout->justifier, nullptr);
    }
}

}  // namespace
}  // namespace qz::testing

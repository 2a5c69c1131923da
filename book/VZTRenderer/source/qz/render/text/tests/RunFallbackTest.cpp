// Shaping runs into the paragraph's glyph array with font fallback: characters the run's font
// lacks move to the font the fallback search picks, pieces are renumbered, joining forms are
// kept across a font change, and white space the font lacks gets its typographic width.
#include <gtest/gtest.h>

#include "TestSkip.h"

#include "ShapingFixture.h"
#include "qz/fonts/Font.h"
#include "qz/fonts/FontTraits.h"
#include "qz/render/text/LineLayout.h"
#include "qz/fonts/FontFallbackTables.h"

namespace qz {
namespace {

// Shapes a one-run paragraph with a chosen font and then drives fallback by hand, so each step can
// be checked alone. shapeRun comes first: it fills the run's glyph range and the
// MissingGlyphReport, and fallbackRun and applyFallbackFont then cut the run into pieces with
// fonts of their own. Runs hold only index ranges into the layout's shared character and glyph
// arrays, so the checks read the pieces back through those arrays. Two further checks need no
// split: one calls the fallback searches directly, the other the width rule for spaces.
class RunFallbackTest : public testing::ShapingFixture {
  protected:
    // Glyph id 0 is the font's missing glyph. Both ends of the range are inclusive, and a range
    // whose last glyph lies before its first counts as having none missing.
    static bool noneMissing(const TextLayout& layout, const TextRun& run) {
        for (int32_t g = run.firstGlyph; g <= run.lastGlyph; ++g) {
            if ((*layout.glyphs)[static_cast<uint32_t>(g)].glyphId == 0) return false;
        }
        return true;
    }
};

TEST_F(RunFallbackTest, MissingCharactersMoveToTheFontTheFallbackSearchPicks) {
    // Characters 0 to 2 are "ab ", 3 and 4 are Han, 5 to 7 are " cd", so the report must name 3 to
    // 4 and the split must give three runs.
    const std::u32string text = U"ab \u6F22\u5B57 cd";
    TextLayout& layout = layoutOf(text, "georgia", 20, USCRIPT_LATIN, "en");
    auto it = layout.runs.begin();
    MissingGlyphReport report;
    layout.shapeRun(*it, report);
    ASSERT_EQ(report.first, 3);
    ASSERT_EQ(report.last, 4);
    EXPECT_TRUE(report.contiguous);
    // Kept before the split, while the run still has its first font; the piece after the Han
    // characters must come back to this same font.
    const auto latin = it->getFontInstance();
    layout.fallbackRun(it, report, 0, 7, it->firstGlyph, it->lastGlyph);

    // The search is repeated with the first missing character and the run's own script, Latin
    // rather than Han, because that is what the run knows about itself. With USCRIPT_HAN the
    // expected font could be another one.
    const fontaccess::FontMatch expected = fontaccess::FontFallback::getFontForText(
        {0x6F22}, Language::kEnglish, USCRIPT_LATIN, fontaccess::traitsFromStyle(nullptr));
    ASSERT_TRUE(expected.found());
    ASSERT_EQ(layout.runs.size(), 3u);
    const TextRun& before = layout.runs[0];
    const TextRun& han = layout.runs[1];
    const TextRun& after = layout.runs[2];
    EXPECT_EQ(before.lastChar, 2);
    EXPECT_EQ(han.firstChar, 3);
    EXPECT_EQ(han.lastChar, 4);
    EXPECT_EQ(after.firstChar, 5);
    EXPECT_EQ(han.getFontInstance()->getFont(), expected.font.get());
    EXPECT_EQ(after.getFontInstance()->getFont(), latin->getFont());
    for (const TextRun& r : layout.runs) EXPECT_TRUE(noneMissing(layout, r));
    // Glyph ranges follow each other and the glyphs are the pieces' fonts' own.
    EXPECT_EQ(han.firstGlyph, before.lastGlyph + 1);
    EXPECT_EQ(after.firstGlyph, han.lastGlyph + 1);
    // A glyph id has a meaning only within one font, so each piece is compared with the index its
    // own font gives for the character.
    EXPECT_EQ(
        static_cast<uint32_t>((*layout.glyphs)[static_cast<uint32_t>(han.firstGlyph)].glyphId),
        han.getFontInstance()->getGlyphIndex(0x6F22));
    EXPECT_EQ(
        static_cast<uint32_t>((*layout.glyphs)[static_cast<uint32_t>(after.lastGlyph)].glyphId),
        latin->getGlyphIndex('d'));
    // Asks the other way round, from character to glyph: 'd' is character 7 and must point at the
    // last glyph, which fails if the characters behind the split kept their old glyph numbers.
    EXPECT_EQ(findGroupOfCharacter(7, *layout.characters, *layout.glyphs).firstCluster,
              after.lastGlyph);
}

TEST_F(RunFallbackTest, TheSecondSearchPicksACoveringFacePreferringTheTextsOwn) {
    TextLayout& layout = layoutOf(U"a", "georgia", 20, USCRIPT_LATIN, "en");
    const auto font = layout.runs.front().getFontInstance();
    ASSERT_TRUE(font && font->getFont());
    // The hint is only borrowed from font, which has to stay alive for the whole check. The casts
    // further down are there because getFontNearFace and hasGlyph are called on a non-const font.
    const fontaccess::IFont& hint = *font->getFont();
    // The last row is a private-use code point that no installed font is expected to cover, so it
    // gives the failing case. The language is varied only for the Han row.
    const struct {
        uint32_t codePoint;
        fontaccess::Lang lang;
        bool found;
    } cases[] = {
        {0xE9, Language::kEnglish, true},  // the text's own face has it
        {0x201C, Language::kEnglish, true},
        {0x6F22, 80, true},  // Han: a Japanese serif face
        {0x10FFFD, Language::kEnglish, false},
    };
    for (const auto& c : cases) {
        const fontaccess::FontMatch m = fontaccess::FontFallback::getFontNearFace(
            {c.codePoint}, c.lang, const_cast<fontaccess::IFont&>(hint));
        ASSERT_EQ(m.found(), c.found) << std::hex << c.codePoint;
        if (!m.found()) continue;
        EXPECT_TRUE(m.font->hasGlyph(c.codePoint)) << std::hex << c.codePoint;
        // Whether the hint covers the character is asked of the font and not written in the table.
        // The search must return the hint's face exactly when the hint has the character, and
        // another face otherwise.
        const bool own = const_cast<fontaccess::IFont&>(hint).hasGlyph(c.codePoint);
        EXPECT_EQ(m.font->isSameFace(&hint), own) << std::hex << c.codePoint;
    }
    // The fallback families come first: with or without the hint the search gives their face.
    const auto traits = fontaccess::traitsFromStyle(nullptr);
    const fontaccess::FontMatch families =
        fontaccess::FontFallback::getFontForText({0x6F22}, Language::kEnglish, USCRIPT_HAN, traits);
    ASSERT_TRUE(families.found());
    // Only the last argument differs from the search above, so an equal font shows that the hint
    // did not overrule the families.
    EXPECT_EQ(fontaccess::FontFallback::getFontForText({0x6F22}, Language::kEnglish, USCRIPT_HAN,
                                                       traits, &hint)
                  .font,
              families.font);
    // The hint is no answer of last resort: a character it lacks as well still ends in "not
    // found".
    EXPECT_FALSE(fontaccess::FontFallback::getFontForText({0x10FFFD}, Language::kEnglish,
                                                          USCRIPT_LATIN, traits, &hint)
                     .found());
    // With no characters asked for, every font would cover the request trivially; the result must
    // be "not found" and not the hint.
    EXPECT_FALSE(fontaccess::FontFallback::getFontNearFace({}, Language::kEnglish,
                                                           const_cast<fontaccess::IFont&>(hint))
                     .found());
}

TEST_F(RunFallbackTest, ARunOfAnotherScriptTakesTheScriptsFontWhole) {
    // Six code points, 0 to 5. The report covers them all, so fallback has nothing to cut off and
    // the run count stays 1.
    const std::u32string text = U"\u0928\u092E\u0938\u094D\u0924\u0947";
    TextLayout& layout = layoutOf(text, "georgia", 20, USCRIPT_DEVANAGARI, "hi");
    auto it = layout.runs.begin();
    MissingGlyphReport report;
    layout.shapeRun(*it, report);
    ASSERT_EQ(report.first, 0);
    ASSERT_EQ(report.last, 5);
    layout.fallbackRun(it, report, 0, 5, it->firstGlyph, it->lastGlyph);
    ASSERT_EQ(layout.runs.size(), 1u);
    // Since the whole run is missing, the expected font comes from the search by script and
    // language, not from the search by characters used for a partly covered run.
    const fontaccess::FontMatch expected = fontaccess::FontFallback::getFontForScript(
        Language::lookupOrDefault("hi")->getCode(), USCRIPT_DEVANAGARI,
        fontaccess::traitsFromStyle(nullptr));
    ASSERT_TRUE(expected.found());
    EXPECT_EQ(layout.runs[0].getFontInstance()->getFont(), expected.font.get());
    EXPECT_TRUE(noneMissing(layout, layout.runs[0]));
}

TEST_F(RunFallbackTest, AFontChangeInsideAnArabicWordKeepsJoiningForms) {
    // beh yeh teh kaf: every letter joins both ways.
    const std::u32string word = U"\u0628\u064A\u062A\u0643";
    // Level 1 makes the run right to left. This layout is never split and serves as the reference
    // for the forms the letters take inside the whole word.
    TextLayout& whole = layoutOf(word, "Noto Naskh Arabic", 20, USCRIPT_ARABIC, "ar", 1);
    MissingGlyphReport report;
    whole.shapeRun(whole.runs.front(), report);
    // The letters are numbered from 0 in reading order, so glyph 2 is teh, with a neighbour on
    // both sides.
    const int32_t medialTeh = (*whole.glyphs)[2].glyphId;
    const auto font = whole.runs.front().getFontInstance();

    TextLayout& split = layoutOf(word, "Noto Naskh Arabic", 20, USCRIPT_ARABIC, "ar", 1);
    split.shapeRun(split.runs.front(), report);
    auto it = split.runs.begin();
    // The same font is applied again on purpose: the word is cut at teh as by a real fallback, yet
    // the glyph ids stay comparable with those of the unsplit word.
    split.applyFallbackFont(it, font, 2, 2);
    ASSERT_EQ(split.runs.size(), 3u);
    // Each cut needs a joiner on both of its sides. Without them teh would be shaped as a word of
    // one letter and take its isolated form.
    EXPECT_TRUE(split.runs[0].appendJoiner);
    EXPECT_TRUE(split.runs[1].prependJoiner);
    EXPECT_TRUE(split.runs[1].appendJoiner);
    EXPECT_TRUE(split.runs[2].prependJoiner);
    // The piece shows the medial form; the joiners' own glyphs take no room.
    const auto inked = [&split](const TextRun& r) {
        // Joiners may add glyphs to the piece's range, so those without an advance are left out
        // and the letters alone are compared.
        std::vector<int32_t> ids;
        for (int32_t g = r.firstGlyph; g <= r.lastGlyph; ++g) {
            const GlyphEntry& e = (*split.glyphs)[static_cast<uint32_t>(g)];
            if (e.advance != 0) ids.push_back(e.glyphId);
        }
        return ids;
    };
    EXPECT_EQ(inked(split.runs[1]), std::vector<int32_t>{medialTeh});
    // Shaped again with its joiner, the last piece keeps its final form too.
    MissingGlyphReport again;
    split.shapeRun(split.runs[2], again);
    // The first layout is read again after the second was made, so both have to stay alive side by
    // side in the fixture.
    EXPECT_EQ(inked(split.runs[2]), std::vector<int32_t>{(*whole.glyphs)[3].glyphId});
}

TEST_F(RunFallbackTest, WhiteSpaceTheFontLacksGetsItsTypographicWidth) {
    TextLayout& layout = layoutOf(U"a", "georgia", 20, USCRIPT_LATIN, "en");
    const auto font = layout.runs.front().getFontInstance();
    const float em = font->getSize();
    // At size 20 the em space is 20 wide, the en space 10, U+2009 4 and U+205F 20 × 4 / 18, about
    // 4.44. Only U+2007 and the plain space depend on the font, through its zero and its own
    // space.
    const struct {
        uint32_t c;
        float width;
    } table[] = {
        {0x2003, em},
        {0x2002, em * 0.5f},
        {0x2004, em / 3},
        {0x2005, em / 4},
        {0x2006, em / 6},
        {0x2007, font->getZeroAdvance()},
        {0x2009, em * 0.2f},
        {0x200A, em / 12},
        {0x202F, em / 5},
        {0x205F, em * 4 / 18},
        {0x0020, font->getSpaceAdvance()},
    };
    for (const auto& row : table) {
        EXPECT_FLOAT_EQ(getAdvanceWidthForSpace(font.get(), row.c), row.width) << row.c;
    }
    // A null font gives width 0 instead of being read.
    EXPECT_EQ(getAdvanceWidthForSpace(nullptr, 0x2003), 0.0f);

    // A font without U+2003 gives the run the space glyph an em wide.
    for (const char* family : {"georgia", "palatino", "helvetica neue", "futura", "baskerville"}) {
        TextLayout& l = layoutOf(U"a\u2003", family, 20, USCRIPT_LATIN, "en");
        const auto f = l.runs.front().getFontInstance();
        // A nonzero index means the font has its own em space and shows nothing about the
        // substitute, so the next family is tried.
        if (f->getGlyphIndex(0x2003) != 0) continue;
        MissingGlyphReport report;
        l.shapeRun(l.runs.front(), report);
        // The em space is the second of two characters, so the run's last glyph is the one put in
        // for it.
        const GlyphEntry& g = (*l.glyphs)[static_cast<uint32_t>(l.runs.front().lastGlyph)];
        EXPECT_EQ(static_cast<uint32_t>(g.glyphId), f->getSpaceGlyph()) << family;
        EXPECT_FLOAT_EQ(g.advance, f->getSize()) << family;
        // The natural advance must be an em too, since it is the value a glyph's advance is later
        // set back to when its line is undone.
        EXPECT_FLOAT_EQ(g.naturalAdvance, f->getSize()) << family;
        // One family without the character is enough; the skip below is reached only when every
        // family in the list has it.
        return;
    }
    QZ_SKIP_UNLESS_INSTALLED("every candidate font has U+2003");
}

}  // namespace
}  // namespace qz

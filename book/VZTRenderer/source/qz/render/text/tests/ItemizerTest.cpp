// Itemisation: runs cut by bidi level, script and vertical orientation, the bidi controls of
// styles and spans, and the script a run without a strong one takes from its neighbours.
#include <gtest/gtest.h>
#include <unicode/uscript.h>

#include <string>
#include <vector>

#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/tests/ParagraphFixture.h"

namespace qz::testing {
namespace {

using qzsdk::qzSymbol;

// Both ends are inclusive character indices: "plain words" has 11 characters and is expected as
// {0, 10}.
struct ExpectedRun {
    int32_t first;
    int32_t last;
    uint8_t level;
    int32_t script;
};

class ItemizerTest : public ParagraphFixture {
  protected:
    // Each call sets up a new paragraph and lays one run over it before the two passes. Bidi goes
    // first and scripts second, so the script pass works on runs already cut by level. The
    // direction property is set only for right-to-left cases, which leaves the default in place
    // for the others.
    void itemize(const std::u32string& textOf, bool rtl) {
        auto s = style();
        if (rtl) s->setProperty(qzSymbol("bidi_direction"), symbol(qzSymbol("rtl")), false);
        setUpParagraph(textOf, s);
        singleClusters();
        singleRun();
        layout->itemizeBidi();
        layout->itemizeScripts();
    }

    // The size is asserted before the loop so that a missing run can't be indexed. A failed ASSERT
    // returns from this helper only: the calling test goes on, which lets a table of cases report
    // each of its failures. The label is the way to tell the cases apart.
    void expectRuns(const std::vector<ExpectedRun>& expected, const std::string& label) {
        ASSERT_EQ(layout->runs.size(), expected.size()) << label;
        for (size_t i = 0; i < expected.size(); ++i) {
            const TextRun& r = layout->runs[i];
            EXPECT_EQ(r.firstChar, expected[i].first) << label << " run " << i;
            EXPECT_EQ(r.lastChar, expected[i].last) << label << " run " << i;
            EXPECT_EQ(r.bidiLevel, expected[i].level) << label << " run " << i;
            EXPECT_EQ(r.script, expected[i].script) << label << " run " << i;
        }
    }
};

TEST_F(ItemizerTest, MixedDirectionAndScriptTextIsCutIntoUniformRuns) {
    struct Case {
        const char* label;
        // UTF-32 text, so a letter above the first plane takes one index: the two Phoenician
        // letters are characters 3 and 4, with no surrogates to count.
        std::u32string text;
        bool rtl;
        // Spaces show how neutral characters are assigned. In the Hebrew case the space at 3 stays
        // with "abc", while the one at 7 lies between opposite directions, falls back to the
        // paragraph's level 0 and so opens the run 7 to 10. In the Arabic case the digits get
        // level 2 inside level 1, which cuts a run although both sides are Arabic. U+FFFC stands
        // in a run of its own even when level and script match on both sides.
        std::vector<ExpectedRun> runs;
        // Depends on direction and not on script: the Greek, Cyrillic and Han cases are plain, and
        // the cases with right-to-left letters are not.
        bool plain;
    } cases[] = {
        {"english", U"plain words", false, {{0, 10, 0, USCRIPT_LATIN}}, true},
        {"ascii prose with punctuation and digits",
         U"\"Well,\" (it's) 42!",
         false,
         {{0, 17, 0, USCRIPT_LATIN}},
         true},
        {"latin beyond ascii, then greek",
         U"abc d\u00E9f \u03B1",
         false,
         {{0, 7, 0, USCRIPT_LATIN}, {8, 8, 0, USCRIPT_GREEK}},
         true},
        {"hebrew word in english",
         U"abc \u05D0\u05D1\u05D2 def",
         false,
         {{0, 3, 0, USCRIPT_LATIN}, {4, 6, 1, USCRIPT_HEBREW}, {7, 10, 0, USCRIPT_LATIN}},
         false},
        {"latin then kanji and kana",
         U"Hello, \u65E5\u672C\u8A9E\u3067\u3059",
         false,
         {{0, 6, 0, USCRIPT_LATIN}, {7, 11, 0, USCRIPT_HAN}},
         true},
        {"arabic with digits, right to left",
         U"\u0645\u0631\u062D\u0628\u0627 123",
         true,
         {{0, 5, 1, USCRIPT_ARABIC}, {6, 8, 2, USCRIPT_ARABIC}},
         false},
        {"object placeholder alone",
         U"ab\uFFFCcd",
         false,
         {{0, 1, 0, USCRIPT_LATIN}, {2, 2, 0, USCRIPT_LATIN}, {3, 4, 0, USCRIPT_LATIN}},
         true},
        {"digits before an object placeholder",
         U"12\uFFFCab",
         false,
         {{0, 1, 0, USCRIPT_LATIN}, {2, 2, 0, USCRIPT_LATIN}, {3, 4, 0, USCRIPT_LATIN}},
         true},
        {"greek then cyrillic",
         U"\u03B1\u03B2 \u0434\u0430",
         false,
         {{0, 2, 0, USCRIPT_GREEK}, {3, 4, 0, USCRIPT_CYRILLIC}},
         true},
        {"letters above the first plane keep their direction",
         U"ab \U00010900\U00010901 cd",
         false,
         {{0, 2, 0, USCRIPT_LATIN}, {3, 4, 1, USCRIPT_PHOENICIAN}, {5, 7, 0, USCRIPT_LATIN}},
         false},
    };
    for (const auto& c : cases) {
        itemize(c.text, c.rtl);
        expectRuns(c.runs, c.label);
        EXPECT_EQ(layout->isPlainLeftToRight, c.plain) << c.label;
    }
}

// The bidi pass is not called here. The runs are cut by hand instead, so that the script pass
// meets a run holding nothing but digits and spaces.
TEST_F(ItemizerTest, RunsWithoutAStrongScriptTakeOneFromTheirNeighbours) {
    setUpParagraph(U"abc 123 def", style());
    singleClusters();
    singleRun();
    auto it = layout->runs.begin();
    // The range is inclusive, so characters 4 to 6 of "abc 123 def" become the middle one of three
    // runs.
    layout->isolateRunRange(it, 4, 6);  // a span of digits
    ASSERT_EQ(layout->runs.size(), 3u);
    layout->itemizeScripts();
    // All three runs end up Latin yet remain three: the script pass fills in the script but does
    // not join neighbours that were cut before it.
    expectRuns({{0, 3, 0, USCRIPT_LATIN}, {4, 6, 0, USCRIPT_LATIN}, {7, 10, 0, USCRIPT_LATIN}},
               "digits between latin");

    // A leading run of digits takes the script of the run after it.
    setUpParagraph(U"12 \u05D0\u05D1", style());
    singleClusters();
    singleRun();
    // The runs were set up anew for this paragraph, so the iterator has to be taken again.
    it = layout->runs.begin();
    // The range starts at the first character, which leaves no run before it to take a script
    // from; only the Hebrew run from 3 on can supply one.
    layout->isolateRunRange(it, 0, 2);
    layout->itemizeScripts();
    EXPECT_EQ(layout->runs[0].script, USCRIPT_HEBREW);

    // Nothing strong anywhere: the single run keeps what it found.
    setUpParagraph(U"123", style());
    singleClusters();
    singleRun();
    layout->itemizeScripts();
    expectRuns({{0, 2, 0, USCRIPT_COMMON}}, "digits only");
}

TEST_F(ItemizerTest, StylesAndSpansOpenAndCloseTheirControlsInNestingOrder) {
    auto s = style();
    s->setProperty(qzSymbol("bidi_unicode"), symbol(qzSymbol("isolate")), false);
    s->setProperty(qzSymbol("bidi_direction"), symbol(qzSymbol("ltr")), false);
    setUpParagraph(U"abcdef", s);
    // The second argument is a length: four characters from 2 reach the end of the six, which is
    // why the span's closing controls are found at index 6, together with the paragraph's.
    auto span = input->addSpan(2, 4);
    span->setProperty(qzSymbol("bidi_unicode"), symbol(qzSymbol("isolate_override")));
    span->setProperty(qzSymbol("bidi_direction"), symbol(qzSymbol("rtl")));
    singleClusters();
    singleRun();
    layout->itemizeBidi();

    // Collects the control characters placed before character i, in order. Index 6 is one past the
    // last character, so the list needs an entry for the end of the text as well.
    const auto controls = [&](int32_t i) {
        std::vector<uint32_t> out;
        for (const BidiControl& c : layout->bidiControls[i]) out.push_back(c.character);
        return out;
    };
    EXPECT_EQ(controls(0), (std::vector<uint32_t>{0x2066}));
    // An isolating override takes two controls: first the isolate (U+2068), then the right-to-left
    // override inside it (U+202E).
    EXPECT_EQ(controls(2), (std::vector<uint32_t>{0x2068, 0x202E}));
    // Closed in reverse order: U+202C ends the override, the first U+2069 the span's isolate and
    // the second the paragraph's own isolate opened at 0. Another order would pair the closers
    // with the wrong openers.
    EXPECT_EQ(controls(6), (std::vector<uint32_t>{0x202C, 0x2069, 0x2069}));
    // The overridden span reads right to left; the controls kept their levels.
    ASSERT_EQ(layout->runs.size(), 2u);
    // Only parity is checked, since each nested control can raise the level: even levels read left
    // to right, odd ones right to left.
    EXPECT_EQ(layout->runs[0].bidiLevel % 2, 0);
    EXPECT_EQ(layout->runs[1].firstChar, 2);
    EXPECT_EQ(layout->runs[1].bidiLevel % 2, 1);
    EXPECT_FALSE(layout->isPlainLeftToRight);
    EXPECT_GT(layout->bidiControls[2][1].level, 0);

    // Formatting again finds the same controls and levels, not nested ones.
    const uint8_t level = layout->runs[1].bidiLevel;
    // setUpParagraph is not called again, so the second pass works on the same style and span as
    // the first. Controls added on top of the earlier ones would show up as four entries at index
    // 2 instead of two.
    singleRun();
    layout->itemizeBidi();
    EXPECT_EQ(controls(2), (std::vector<uint32_t>{0x2068, 0x202E}));
    ASSERT_EQ(layout->runs.size(), 2u);
    EXPECT_EQ(layout->runs[1].bidiLevel, level);

    // Unknown values and directions add nothing.
    auto odd = style();
    odd->setProperty(qzSymbol("bidi_unicode"), symbol(qzSymbol("normal")), false);
    setUpParagraph(U"abc", odd);
    // Called directly, without the level pass after it; the result is 0 when neither the style nor
    // a span asks for a control.
    EXPECT_EQ(layout->insertBidiControls(), 0);
}

TEST_F(ItemizerTest, RightToLeftTestsAndKanaCountAsHan) {
    struct Case {
        // Not only letters count: the mark U+200F and the isolate U+2066 give true although the
        // letters around them are Latin. The table also has a presentation form (U+FB1D) and
        // letters above the first plane, which a check of the basic Hebrew and Arabic blocks alone
        // would miss.
        std::u32string text;
        bool rtl;
    } cases[] = {{U"abc", false},          {U"a\u200Fb", true},     {U"x\u05D0", true},
                 {U"\uFB1D", true},        {U"\U00010800", true},   {U"\U0001E900", true},
                 {U"\u2066a\u2069", true}, {U"\u3042\u4E00", false}};
    for (const auto& c : cases) {
        setUpParagraph(c.text, style());
        EXPECT_EQ(layout->hasRightToLeftText(), c.rtl) << c.text.size();
    }
    EXPECT_EQ(TextLayout::icuGetScriptWrapper(0x3042), USCRIPT_HAN);  // hiragana
    EXPECT_EQ(TextLayout::icuGetScriptWrapper(0x30A2), USCRIPT_HAN);  // katakana
    EXPECT_EQ(TextLayout::icuGetScriptWrapper(U'a'), USCRIPT_LATIN);
    // One past the last code point, 0x10FFFF: an invalid value gets the common script.
    EXPECT_EQ(TextLayout::icuGetScriptWrapper(0x110000), USCRIPT_COMMON);
    // ASCII is answered without asking ICU: the answers must be ICU's.
    for (uint32_t c = 0; c < 0x80; ++c) {
        // Set afresh for each character, because ICU functions do nothing when they are handed a
        // status that already holds a failure.
        UErrorCode status = U_ZERO_ERROR;
        EXPECT_EQ(TextLayout::icuGetScriptWrapper(c),
                  uscript_getScript(static_cast<UChar32>(c), &status))
            << c;
    }
}

TEST_F(ItemizerTest, VerticalTextSplitsUprightFromSidewaysRuns) {
    // Sets up "abc" followed by two Han characters in vertical writing mode and runs only the
    // orientation pass. An orientation of 0 leaves the property unset, so that the default is
    // tested.
    auto vertical = [this](qzsdk::SymbolID orientation) {
        auto s = style();
        s->setProperty(qzSymbol("writing_mode"), symbol(qzSymbol("vertical_rl")), false);
        if (orientation != 0)
            s->setProperty(qzSymbol("text_orientation"), symbol(orientation), false);
        setUpParagraph(U"abc\u6F22\u5B57", s);
        singleClusters();
        singleRun();
        layout->itemizeOrientation();
    };
    vertical(0);
    ASSERT_EQ(layout->runs.size(), 2u);
    EXPECT_EQ(layout->runs[0].lastChar, 2);
    // Orientation 1 is sideways and 0 is upright: by default the Latin letters 0 to 2 are turned
    // and the Han characters from 3 on stand.
    EXPECT_EQ(layout->runs[0].orientation, 1);
    EXPECT_EQ(layout->runs[1].firstChar, 3);
    EXPECT_EQ(layout->runs[1].orientation, 0);
    EXPECT_NE(layout->runs[1].featureFlags & TextRun::kVerticalFeature, 0u);

    vertical(qzSymbol("upright"));
    // A fixed orientation applies to Latin and Han alike, so there is nothing left to cut and the
    // run stays whole.
    ASSERT_EQ(layout->runs.size(), 1u);
    EXPECT_EQ(layout->runs[0].orientation, 0);
    vertical(qzSymbol("sideways"));
    ASSERT_EQ(layout->runs.size(), 1u);
    EXPECT_EQ(layout->runs[0].orientation, 1);

    // Horizontal paragraphs are left alone.
    setUpParagraph(U"abc\u6F22", style());
    singleClusters();
    singleRun();
    layout->itemizeOrientation();
    EXPECT_EQ(layout->runs.size(), 1u);
}

TEST_F(ItemizerTest, AnObjectThatCombinesItsTextPassesThatToItsRun) {
    setUpParagraph(U"\uFFFCab", style());
    auto objectStyle = style();
    // The property is set on the object's style only; the paragraph's style does not have it.
    objectStyle->setProperty(qzSymbol("text_combine"), symbol(qzSymbol("all")), false);
    InlineObjectRecord record;
    record.key = 0;
    record.container = std::make_unique<TextContent>(objectStyle);
    input->objects.push_back(std::move(record));
    singleClusters();
    singleRun();
    layout->itemizeScripts();
    // The placeholder at 0 is cut from "ab" by the script pass, which is also the pass that hands
    // over the property.
    ASSERT_EQ(layout->runs.size(), 2u);
    EXPECT_EQ(layout->runs[0].lastChar, 0);
    EXPECT_EQ(layout->runs[0].style->getProperty(qzSymbol("text_combine")),
              symbol(qzSymbol("all")));
    // Shows that the first run did not get the property by a change to a style both runs share:
    // the text after the object must not be combined.
    EXPECT_TRUE(layout->runs[1].style->getProperty(qzSymbol("text_combine")).isUnset());
}

}  // namespace
}  // namespace qz::testing

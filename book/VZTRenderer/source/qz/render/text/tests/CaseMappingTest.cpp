// Case transforms and small capitals: the transformed characters and their offsets back to
// the source (German sharp s, Turkish dotted i, Greek final sigma, letters above the first
// plane), title case inside a word, the cached transform, and font or synthesised small caps.
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

#include "qz/render/text/CaseTransform.h"
#include "qz/render/text/OpenTypeFeatures.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/tests/ParagraphFixture.h"

namespace qz::testing {
namespace {

using qzsdk::qzSymbol;

// Gives each character an entry that both starts and ends a cluster, so no combining or grouping
// affects the mapping. The indices in wordStarts must lie inside the text, as they are used
// unchecked to add the word flag.
UnicodeEntryArray entries(const std::u32string& text, const std::vector<int>& wordStarts = {}) {
    UnicodeEntryArray out;
    for (char32_t c : text) {
        UnicodeEntry e;
        e.codePoint = c;
        e.flags = kClusterStart | kClusterEnd;
        out.push_back(e);
    }
    for (int i : wordStarts) out[static_cast<size_t>(i)].flags |= kWordStart;
    return out;
}

// Reads the characters alone. A wrong offset table would not show here, so tests that care about
// offsets compare them separately.
std::u32string shown(const CaseTransformBuffer& b) {
    std::u32string out;
    for (const auto& e : b.characters) out += static_cast<char32_t>(e.codePoint);
    return out;
}

TEST(CaseMappingTest, MappedTextAndOffsetsCountCharacters) {
    struct Case {
        const char* label;
        const char* locale;
        TextLayout::CaseMapping mapping;
        std::u32string source;
        std::u32string expected;
        std::vector<int32_t> offsets;
    } cases[] = {
        {"sharp s", "de", u_strToUpper, U"Stra\u00DFe", U"STRASSE", {0, 1, 2, 3, 4, 6, 7}},
        {"turkish dotted capital",
         "tr",
         u_strToUpper,
         U"istanbul",
         U"\u0130STANBUL",
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"turkish dotless small", "tr", u_strToLower, U"IR", U"\u0131r", {0, 1, 2}},
        {"english dotted capital", "en", u_strToLower, U"\u0130x", U"i\u0307x", {0, 2, 3}},
        {"greek final sigma",
         "el",
         u_strToLower,
         U"\u039F\u0394\u039F\u03A3",
         U"\u03BF\u03B4\u03BF\u03C2",
         {0, 1, 2, 3, 4}},
        // One letter above the first plane, then one that grows: offsets per character.
        {"deseret then sharp s",
         "en",
         u_strToUpper,
         U"\U00010428\u00DFa",
         U"\U00010400SSA",
         {0, 1, 3, 4}},
    };
    // The expected offsets hold one entry more than the source has characters, and the last is the
    // length of the result. In "Straße" the sharp s at index 4 becomes two letters, so the e after
    // it starts at 6 and the end is 7.
    for (const auto& c : cases) {
        const auto source = entries(c.source);
        CaseTransformBuffer buffer;
        // Both ends of the range are inclusive, hence size minus one.
        ASSERT_TRUE(TextLayout::mapCase(c.locale, source.data(), 0,
                                        static_cast<int32_t>(source.size()) - 1, c.mapping, buffer))
            << c.label;
        EXPECT_EQ(shown(buffer), c.expected) << c.label;
        // The Deseret letter takes two UTF-16 units but counts as one here, so the sharp s after
        // it starts at 1, not 2, and the a at 3.
        EXPECT_EQ(buffer.offsets, c.offsets) << c.label;
        // The count is of source characters, not mapped ones: 6 for "Straße" although 7 are shown.
        EXPECT_EQ(buffer.count, static_cast<int32_t>(source.size())) << c.label;
    }

    // A range inside the characters maps only that range.
    const auto source = entries(U"xx\u00DFyy");
    // Only the sharp s and the first y are mapped. Lookups take source indices of the whole text
    // and give positions in the result: 2 gives 0, 3 gives 2, and 4, one past the range, gives the
    // length 3. Index 5 is outside and gives -1.
    CaseTransformBuffer middle;
    ASSERT_TRUE(TextLayout::mapCase("de", source.data(), 2, 3, u_strToUpper, middle));
    EXPECT_EQ(shown(middle), U"SSY");
    EXPECT_EQ(middle.first, 2);
    EXPECT_EQ(middle.map(2), 0);
    EXPECT_EQ(middle.map(3), 2);
    EXPECT_EQ(middle.map(4), 3);
    EXPECT_EQ(middle.map(5), -1);

    // A value that is no character leaves the buffer as it was.
    auto bad = entries(U"ab");
    // Unicode ends at 0x10FFFF, so this is the first value beyond it. The buffer still holds "SSY"
    // from the call above, which shows that a failed mapping writes nothing.
    bad[1].codePoint = 0x110000;
    EXPECT_FALSE(TextLayout::mapCase("en", bad.data(), 0, 1, u_strToUpper, middle));
    EXPECT_EQ(shown(middle), U"SSY");
}

// Capitals follow the word-start flags, not the position in the run. With only index 4 flagged in
// "llo world", the leading l stays small and the w is raised.
TEST(CaseMappingTest, TitleCaseKeepsAWordBegunBeforeTheRunInLowerCase) {
    struct Case {
        std::u32string source;
        std::vector<int> wordStarts;
        std::u32string expected;
    } cases[] = {
        {U"hello world", {0, 6}, U"Hello World"},
        {U"llo world", {4}, U"llo World"},  // the run starts inside "hello"
        {U"\u00DFtraße", {0}, U"Sstra\u00DFe"},
    };
    for (const auto& c : cases) {
        const auto source = entries(c.source, c.wordStarts);
        CaseTransformBuffer buffer;
        ASSERT_TRUE(TextLayout::mapTitleCase("de", source.data(), 0,
                                             static_cast<int32_t>(source.size()) - 1, buffer));
        EXPECT_EQ(shown(buffer), c.expected);
        // The last offset must follow growth too: the leading sharp s becomes "Ss", so six source
        // characters end at 7.
        EXPECT_EQ(buffer.offsets.back(), static_cast<int32_t>(c.expected.size()));
    }
}

TEST(CaseMappingTest, BufferRangesTruncateAndRebase) {
    const auto source = entries(U"abcdef");
    CaseTransformBuffer whole;
    whole.setIdentity(source.data(), 0, 5, true);
    CaseTransformBuffer slice;
    // The slice keeps source indices 2 to 4 for lookups, but its offsets are moved to start at 0:
    // the whole buffer's 2, 3, 4, 5 become 0, 1, 2, 3.
    ASSERT_TRUE(slice.subRange(whole, 2, 4));
    EXPECT_EQ(shown(slice), U"cde");
    EXPECT_EQ(slice.offsets, (std::vector<int32_t>{0, 1, 2, 3}));
    // The whole buffer ends at source index 5, so a range up to 9 is refused and the slice keeps
    // its earlier content.
    EXPECT_FALSE(slice.subRange(whole, 4, 9));
    EXPECT_EQ(shown(slice), U"cde");
    // The argument is a source index, not a position in the slice. Cutting after 3 drops only the
    // e from index 4, and looking up 4 then gives the new end, 2.
    slice.truncateAfter(3);
    EXPECT_EQ(shown(slice), U"cd");
    EXPECT_EQ(slice.last, 3);
    EXPECT_EQ(slice.map(4), 2);
    slice.clear();
    EXPECT_TRUE(slice.empty());
    EXPECT_EQ(slice.map(0), -1);
}

class SmallCapsTest : public ParagraphFixture {
  protected:
    // A null transform leaves the property unset, and any string other than "lowercase" selects
    // upper case. The whole paragraph is set up again on each call, so one test can call this
    // twice.
    void paragraphOf(const std::u32string& t, const char* family, const char* transform,
                     const char* lang = "en") {
        auto s = style();
        s->setProperty(qzSymbol("font_family"), text(family), false);
        s->setProperty(qzSymbol("language"), text(lang), false);
        s->setProperty(qzSymbol("glyph_transform"), symbol(qzSymbol("small_caps")), false);
        if (transform != nullptr) {
            s->setProperty(qzSymbol("text_transform"),
                           symbol(std::string(transform) == "lowercase" ? qzSymbol("lowercase")
                                                                        : qzSymbol("uppercase")),
                           false);
        }
        setUpParagraph(t, s);
        singleClusters();
        singleRun();
    }

    // Case mapping must come before the small capitals, which judge the transformed text: a
    // lower-cased "Hello" has no capital left to cut at. The run is named by index because cutting
    // adds runs to the list.
    void formatCase(size_t i) {
        auto it = layout->runs.begin() + static_cast<std::ptrdiff_t>(i);
        layout->transformRunCase(it);
        layout->selectSmallCaps(it);
    }

    // An unset scale reads as 1, so a run that was never scaled compares as full size.
    float scaleOf(size_t i) {
        const auto v = layout->runs[i].style->getProperty(qzSymbol("font_scale"));
        return v.isUnset() ? 1.0f : v.asFloat();
    }
};

TEST_F(SmallCapsTest, AFontWithSmallCapitalsOnlyGetsItsFeature) {
    paragraphOf(U"Hello World", "baskerville", nullptr);
    formatCase(0);
    ASSERT_EQ(layout->runs.size(), 1u);
    EXPECT_TRUE(fontaccess::hasFeature(HB_TAG('s', 'm', 'c', 'p'),
                                       OpenTypeFeatures{layout->runs[0].featureFlags}));
    // Only small letters are replaced by the font's glyphs. The c2sc feature would also shrink the
    // H and W, so it has to stay off.
    EXPECT_FALSE(fontaccess::hasFeature(HB_TAG('c', '2', 's', 'c'),
                                        OpenTypeFeatures{layout->runs[0].featureFlags}));
    EXPECT_EQ(scaleOf(0), 1.0f);
}

TEST_F(SmallCapsTest, SynthesisedSmallCapitalsCutTheRunByCase) {
    paragraphOf(U"Hello World", "georgia", nullptr);
    formatCase(0);
    ASSERT_EQ(layout->runs.size(), 4u);
    // The ranges are inclusive and cover all eleven characters. The space has no capital form and
    // stays with the small letters before it, so the second run is "ello " from 1 to 5.
    const std::pair<int32_t, int32_t> ranges[] = {{0, 0}, {1, 5}, {6, 6}, {7, 10}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(layout->runs[i].firstChar, ranges[i].first) << i;
        EXPECT_EQ(layout->runs[i].lastChar, ranges[i].second) << i;
    }
    // The buffer holds only the run handled last, which after the cut is the first segment, not
    // the whole text.
    EXPECT_EQ(shown(layout->caseBuffer), U"H");
    EXPECT_EQ(scaleOf(0), 1.0f);
    // Each later segment is handled when formatting reaches it.
    formatCase(1);
    // This segment is already of one case, so handling it again must not cut it further.
    EXPECT_EQ(layout->runs.size(), 4u);
    EXPECT_EQ(shown(layout->caseBuffer), U"ELLO ");
    EXPECT_FLOAT_EQ(scaleOf(1), 0.7f);
    formatCase(3);
    EXPECT_EQ(shown(layout->caseBuffer), U"ORLD");
    EXPECT_FLOAT_EQ(scaleOf(3), 0.7f);
    // Run 2 was never formatted here, so this shows that scaling its neighbours did not spill over
    // to it.
    EXPECT_EQ(scaleOf(2), 1.0f);
    // The paragraph's own style was not touched.
    EXPECT_TRUE(layout->style->getProperty(qzSymbol("font_scale")).isUnset());
}

TEST_F(SmallCapsTest, LowerCasedTextIsShownWhollyAsSmallCapitals) {
    paragraphOf(U"Hello", "georgia", "lowercase");
    formatCase(0);
    // Lower-casing turns the H into h before the cut is considered, so the run stays whole.
    // Without it the H would be split off at full size.
    ASSERT_EQ(layout->runs.size(), 1u);
    EXPECT_EQ(shown(layout->caseBuffer), U"HELLO");
    EXPECT_FLOAT_EQ(scaleOf(0), 0.7f);

    // The run's language decides the capitals: Turkish i keeps its dot.
    paragraphOf(U"ti", "georgia", nullptr, "tr");
    formatCase(0);
    EXPECT_EQ(shown(layout->caseBuffer), U"T\u0130");
}

TEST_F(SmallCapsTest, SegmentsOfATransformedRunReuseTheCachedTransform) {
    auto s = style();
    s->setProperty(qzSymbol("text_transform"), symbol(qzSymbol("uppercase")), false);
    s->setProperty(qzSymbol("language"), text("de"), false);
    setUpParagraph(U"gro\u00DFe Stra\u00DFe", s);
    singleClusters();
    singleRun();
    auto it = layout->runs.begin();
    layout->transformRunCase(it);
    EXPECT_EQ(shown(layout->caseBuffer), U"GROSSE STRASSE");
    EXPECT_EQ(layout->caseCacheTransform, qzSymbol("uppercase"));
    // A fallback font cuts the run; the second segment maps from the cache.
    layout->isolateRunRange(it, 6, 11);
    // Cached index 8 is the T of "STRASSE": the sharp s in the first word adds one character, so
    // source index 6 starts at 7 and index 7 at 8. Seeing the x in the segment proves it was
    // copied from the cache and not mapped again.
    layout->caseCache.characters[8].codePoint = U'x';  // marks the cached copy
    // Fetched only after the cut, since the second run did not exist before it.
    auto second = layout->runs.begin() + 1;
    layout->transformRunCase(second);
    EXPECT_EQ(layout->caseBuffer.first, 6);
    EXPECT_EQ(shown(layout->caseBuffer), U"SxRASSE");
    // The first entry of a slice must still begin a cluster.
    EXPECT_NE(layout->caseBuffer.characters[0].flags & kClusterStart, 0);
}

}  // namespace
}  // namespace qz::testing

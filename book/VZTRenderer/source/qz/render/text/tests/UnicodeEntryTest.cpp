// Character and glyph entries: grapheme clusters marked on the characters, glyph storage with
// spare room and unset cells, and the visual order of runs against ICU's reordering.
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubidi.h>

#include <cfloat>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qz/render/text/UnicodeEntry.h"
#include "qz/render/text/VisualRunOrder.h"

namespace qz {
namespace {

UnicodeEntryArray unicodeEntryEntriesOf(const std::u32string& text) {
    UnicodeEntryArray entries;
    for (char32_t c : text) {
        UnicodeEntry e;
        e.codePoint = c;
        entries.push_back(e);
    }
    return entries;
}

// The cluster flags as a string: '[' start, ']' end, 'x' both, '.' neither.
std::string clusterMarks(const std::u32string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    EXPECT_TRUE(U_SUCCESS(status));
    UnicodeEntryArray entries = unicodeEntryEntriesOf(text);
    markGraphemeClusters(*breaks, entries);
    std::string marks;
    for (const UnicodeEntry& e : entries) {
        const bool s = e.has(kClusterStart), t = e.has(kClusterEnd);
        marks.push_back(s && t ? 'x' : s ? '[' : t ? ']' : '.');
    }
    return marks;
}

TEST(UnicodeEntry, GraphemeClusters) {
    struct Case {
        std::u32string text;
        std::string marks;
    } cases[] = {
        {U"", ""},
        {U"a", "x"},
        {U"abc", "xxx"},
        {U"e\u0301\u0302x", "[.]x"},
        {U"\r\n", "[]"},
        {U"\U0001F468\u200D\U0001F469", "[.]"},
        // A placeholder ends its cluster; the mark after it starts a new one.
        {U"\uFFFC\u0301", "xx"},
        {U"a\uFFFC\u0301b", "xxxx"},
        {U"a\uFFFC", "xx"},
        // Halfwidth sound marks cluster with the kana in ICU, but stand alone here.
        {U"\uFF76\uFF9E", "xx"},
        {U"\uFF8A\uFF9F\uFF76", "xxx"},
        {U"\uFF9E", "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(clusterMarks(c.text), c.marks) << c.marks;
}

// The clusters ICU's iterator finds on the text itself, marked as clusterMarks marks them.
std::string iteratorMarks(const std::u32string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    EXPECT_TRUE(U_SUCCESS(status));
    icu::UnicodeString units;
    for (char32_t c : text) units.append(static_cast<UChar32>(c));
    breaks->setText(units);
    std::string marks(text.size(), '.');
    std::vector<int32_t> pointAt(static_cast<size_t>(units.length()) + 1, 0);
    for (int32_t u = 0, k = 0; u <= units.length(); ++k) {
        pointAt[static_cast<size_t>(u)] = k;
        if (u == units.length()) break;
        u = units.moveIndex32(u, 1);
    }
    int32_t start = breaks->first();
    for (int32_t next = breaks->next(); next != icu::BreakIterator::DONE;
         start = next, next = breaks->next()) {
        const size_t a = static_cast<size_t>(pointAt[static_cast<size_t>(start)]);
        const size_t b = static_cast<size_t>(pointAt[static_cast<size_t>(next)]) - 1;
        marks[a] = a == b ? 'x' : '[';
        if (b != a) marks[b] = ']';
    }
    return marks;
}

// Random text from letters, punctuation and symbols of many scripts, with and without the marks,
// joiners, Hangul jamo, controls and regional indicators that make clusters of several
// characters: both ways of marking agree with the iterator.
TEST(UnicodeEntry, GraphemeClustersAgreeWithTheIterator) {
    const std::u32string plain =
        U"aZ0 .,;!?~\u00A0\u00E9\u00DF\u00F8\u2013\u2014\u2018\u2019\u201C\u201D\u2026\u20AC"
        U"\u03B1\u0416\u05D0\u0627\u0915\u0E01\u3042\u4E00\uFF21\U0001F600\u263A";
    const std::u32string joining =
        U"\u0301\u0308\u094D\u093F\u0E33\u200D\u200C\u00AD\r\n\t\u1100\u1161\u11A8\U0001F3FB"
        U"\U0001F1F8\U0001F1FA\u0600\uAC00";
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        const bool mixed = round % 2 == 1;
        const size_t length = 1 + random() % 24;
        std::u32string text;
        for (size_t i = 0; i < length; ++i) {
            const bool join = mixed && random() % 3 == 0;
            const std::u32string& pool = join ? joining : plain;
            text.push_back(pool[random() % pool.size()]);
        }
        EXPECT_EQ(clusterMarks(text), iteratorMarks(text)) << "round " << round;
    }
}

TEST(UnicodeEntry, GlyphVectorsHaveRoomAndUnsetCells) {
    struct Case {
        uint32_t characters, capacity;
    } cases[] = {{0, 0}, {1, 2}, {15, 30}, {16, 17}, {100, 106}, {1000, 1062}};
    for (const Case& c : cases) {
        GlyphEntryVector glyphs(c.characters);
        EXPECT_EQ(glyphs.count, c.characters);
        EXPECT_EQ(glyphs.capacity(), c.capacity) << c.characters;
        for (uint32_t i = 0; i < glyphs.capacity(); ++i) {
            EXPECT_EQ(glyphs[i].cluster, static_cast<int32_t>(i));
            EXPECT_EQ(glyphs[i].advance, FLT_MAX);
            EXPECT_EQ(glyphs[i].naturalAdvance, FLT_MAX);
        }
    }
    GlyphEntryVector glyphs(3);
    GlyphEntry& g = glyphs[1];
    g.advance = 12.5f;
    EXPECT_EQ(g.getCellEnd(), 12.5f);  // reads as the advance until set
    EXPECT_EQ(g.getCellStart(), 0.0f);
    g.cellStart = FLT_MAX;
    EXPECT_EQ(g.getCellStart(), 0.0f);
    g.cellStart = -1.0f;
    g.cellEnd = 14.0f;
    EXPECT_EQ(g.getCellStart(), -1.0f);
    EXPECT_EQ(g.getCellEnd(), 14.0f);
    glyphs.reserveEntries(40);
    EXPECT_EQ(glyphs.capacity(), 40u);
    EXPECT_EQ(glyphs[39].cluster, 39);
    EXPECT_EQ(glyphs[1].advance, 12.5f);
}

std::vector<int32_t> visualOrder(const std::vector<uint8_t>& levels,
                                 const BidiControlMap& controls = {}) {
    std::vector<RunLevel> runs;
    for (size_t i = 0; i < levels.size(); ++i) {
        runs.push_back({static_cast<int32_t>(i), levels[i]});
    }
    std::vector<int32_t> order;
    computeVisualRunOrder(controls, runs, order);
    return order;
}

TEST(VisualRunOrder, SmallCases) {
    using V = std::vector<int32_t>;
    EXPECT_EQ(visualOrder({}), V{});
    EXPECT_EQ(visualOrder({0}), V{0});
    EXPECT_EQ(visualOrder({1}), V{0});
    EXPECT_EQ(visualOrder({0, 1, 1, 0}), (V{0, 2, 1, 3}));
    EXPECT_EQ(visualOrder({1, 2, 2, 1}), (V{3, 1, 2, 0}));
    EXPECT_EQ(visualOrder({1, 1, 1}), (V{2, 1, 0}));
    EXPECT_EQ(visualOrder({0, 2, 0}), (V{0, 1, 2}));
    EXPECT_EQ(visualOrder({0, 2, 1, 2, 0}), (V{0, 3, 2, 1, 4}));
}

TEST(VisualRunOrder, ControlsBoundTheStretchesButAreNotEmitted) {
    // Two right-to-left runs split by a control at level 0 are reversed one by one, not as a
    // whole; a control at their level changes nothing.
    BidiControlMap low{{1, {{0x202C, 0}}}};
    EXPECT_EQ(visualOrder({1, 1}, low), (std::vector<int32_t>{0, 1}));
    BidiControlMap same{{1, {{0x202B, 1}}}, {2, {{0x202C, 1}}}};
    EXPECT_EQ(visualOrder({1, 1}, same), (std::vector<int32_t>{1, 0}));
    // Closing controls are filed under the last run's first character + 1.
    BidiControlMap closing{{3, {{0x202C, 0}, {0x202C, 0}}}};
    EXPECT_EQ(visualOrder({0, 1, 1}, closing), (std::vector<int32_t>{0, 2, 1}));
}

// Runs against ubidi_reorderVisual with the controls as items, dropped afterwards.
TEST(VisualRunOrder, MatchesIcuReorderingOfRandomLevels) {
    std::mt19937 rng(5);
    for (int round = 0; round < 2000; ++round) {
        const int runCount = 1 + static_cast<int>(rng() % 12);
        std::vector<RunLevel> runs;
        BidiControlMap controls;
        std::vector<UBiDiLevel> itemLevels;
        std::vector<int32_t> itemRun;
        for (int i = 0; i <= runCount; ++i) {
            const int32_t key = i * 3;  // run i starts at character 3i
            const int controlCount = rng() % 4 == 0 ? 1 + static_cast<int>(rng() % 2) : 0;
            for (int k = 0; k < controlCount; ++k) {
                const uint8_t level = static_cast<uint8_t>(rng() % 5);
                controls[i == runCount ? (runCount - 1) * 3 + 1 : key].push_back({0x2066, level});
                itemLevels.push_back(level);
                itemRun.push_back(-1);
            }
            if (i == runCount) break;
            const uint8_t level = static_cast<uint8_t>(rng() % 5);
            runs.push_back({key, level});
            itemLevels.push_back(level);
            itemRun.push_back(i);
        }
        std::vector<int32_t> map(itemLevels.size());
        ubidi_reorderVisual(itemLevels.data(), static_cast<int32_t>(itemLevels.size()), map.data());
        std::vector<int32_t> expected;
        for (int32_t logical : map) {
            if (itemRun[logical] >= 0) expected.push_back(itemRun[logical]);
        }
        std::vector<int32_t> order;
        computeVisualRunOrder(controls, runs, order);
        ASSERT_EQ(order, expected) << "round " << round;
    }
}

// Runs cut from real mixed-direction text where ICU's levels change, ordered as
// ubidi_getVisualMap orders their characters.
TEST(VisualRunOrder, MatchesIcuVisualMapOfMixedText) {
    const std::u16string texts[] = {
        u"abc \u05D0\u05D1\u05D2 123 \u05D3\u05D4 def",
        u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 English 42 \u0645\u0631\u062D\u0628\u0627",
        u"one \u202Btwo \u202Athree\u202C four\u202C five",
        u"\u05D0 (a [\u05D1 1.5] c) \u05D2",
    };
    for (const std::u16string& text : texts) {
        for (UBiDiLevel paraLevel : {UBiDiLevel{0}, UBiDiLevel{1}}) {
            UErrorCode status = U_ZERO_ERROR;
            UBiDi* bidi = ubidi_open();
            ubidi_setPara(bidi, text.data(), static_cast<int32_t>(text.size()), paraLevel, nullptr,
                          &status);
            ASSERT_TRUE(U_SUCCESS(status));
            const int32_t n = static_cast<int32_t>(text.size());
            std::vector<RunLevel> runs;
            std::vector<int32_t> runOf(n);
            for (int32_t i = 0; i < n; ++i) {
                const UBiDiLevel level = ubidi_getLevelAt(bidi, i);
                if (runs.empty() || runs.back().level != level) runs.push_back({i, level});
                runOf[i] = static_cast<int32_t>(runs.size()) - 1;
            }
            std::vector<int32_t> map(n);
            ubidi_getVisualMap(bidi, map.data(), &status);
            ASSERT_TRUE(U_SUCCESS(status));
            ubidi_close(bidi);
            std::vector<int32_t> expected;
            for (int32_t logical : map) {
                if (expected.empty() || expected.back() != runOf[logical]) {
                    expected.push_back(runOf[logical]);
                }
            }
            std::vector<int32_t> order;
            computeVisualRunOrder({}, runs, order);
            EXPECT_EQ(order, expected);
        }
    }
}

}  // namespace
}  // namespace qz

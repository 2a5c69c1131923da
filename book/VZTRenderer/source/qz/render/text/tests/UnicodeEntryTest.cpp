// Character and glyph entries: grapheme clusters marked on the characters, glyph storage with
// spare room and unset cells, and the visual order of runs against ICU's reordering.
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>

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

// The iterator's own clusters of the text in UTF-16 (a lone surrogate as U+FFFD), as marks.
std::string iteratorClusterMarks(const std::u32string& text) {
    icu::UnicodeString units;
    std::vector<int32_t> entryAt;  // entry index of each UTF-16 offset
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        const bool lone = c >= 0xD800 && c <= 0xDFFF;
        units.append(static_cast<UChar32>(lone ? 0xFFFD : c));
        while (entryAt.size() < static_cast<size_t>(units.length())) {
            entryAt.push_back(static_cast<int32_t>(i));
        }
    }
    entryAt.push_back(static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    EXPECT_TRUE(U_SUCCESS(status));
    breaks->setText(units);
    std::string marks(text.size(), '.');
    int32_t start = breaks->first();
    for (int32_t next = breaks->next(); next != icu::BreakIterator::DONE;
         start = next, next = breaks->next()) {
        const int32_t first = entryAt[start], last = entryAt[next] - 1;
        marks[first] = first == last ? 'x' : '[';
        if (last != first) marks[last] = ']';
    }
    return marks;
}

// Text of characters that no cluster rule joins is marked without the iterator; the marks
// stay the iterator's, also next to characters that do join (marks, joiners, Hangul, flags,
// CR LF, prepended signs, pictographs) and over random mixes of both.
TEST(UnicodeEntry, PlainTextClustersMatchTheIterator) {
    const std::vector<char32_t> plain = {U'a',      U'Z',      U' ',      U'.',      U'\u00A0',
                                         U'\u00A9', U'\u00AD', U'\u00E9', U'\u2019', U'\u201C',
                                         U'\u2014', U'\u203C', U'\u200B', U'\u4E00', U'\u3042',
                                         U'\t',     U'\uFFFD', U'\u05D0', U'\u0627', U'\u0416'};
    const std::vector<char32_t> joining = {
        U'\u0301', U'\u200D',     U'\u200C',     U'\uFE0F', U'\r',        U'\n',
        U'\u0600', U'\u0E33',     U'\u1100',     U'\u1161', U'\uAC00',    U'\uAC01',
        U'\u11A8', U'\U0001F1E6', U'\U0001F600', U'\u0903', U'\U00020000'};
    std::mt19937 rng(31);
    for (int round = 0; round < 600; ++round) {
        const bool mixed = round % 3 == 0;
        std::u32string text;
        const size_t length = rng() % 40;
        for (size_t i = 0; i < length; ++i) {
            const bool join = mixed && rng() % 4 == 0;
            const std::vector<char32_t>& pool = join ? joining : plain;
            text.push_back(pool[rng() % pool.size()]);
        }
        if (round % 7 == 0 && !text.empty()) text[rng() % text.size()] = 0xD800;  // lone half
        ASSERT_EQ(clusterMarks(text), iteratorClusterMarks(text)) << "round " << round;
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

// Line-layout helpers: character groups found from either side, joining and white-space
// tests, merging and anchoring of line metrics, and the character-range index.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/CharacterRangeIndex.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {
namespace {

// Each character starts linked to the glyph of the same index, so text that no later mapping
// touches reads as one-to-one.
UnicodeEntryArray lineLayoutEntriesOf(const std::u32string& text) {
    UnicodeEntryArray entries;
    for (char32_t c : text) {
        UnicodeEntry e;
        e.codePoint = c;
        // The size is taken before the push, so it is this entry's own index: the third character
        // gets glyph 2.
        e.glyph = static_cast<int32_t>(entries.size());
        entries.push_back(e);
    }
    return entries;
}

// The two arrays link to each other by index: a character's glyph field names a glyph entry, a
// glyph's cluster field names a character, and -1 in either marks the inside of a group.
struct Paragraph {
    UnicodeEntryArray chars;
    GlyphEntryVector glyphs;
    // The glyph count may differ from the text length, since a decomposed character needs more
    // glyphs than characters and a ligature fewer. The first test has 8 characters and 9 glyphs.
    explicit Paragraph(const std::u32string& text, uint32_t glyphCount)
        : chars(lineLayoutEntriesOf(text)), glyphs(static_cast<uint32_t>(text.size())) {
        // Room is made before the count is raised, because entries below count are taken as
        // readable by the searches.
        glyphs.reserveEntries(glyphCount);
        glyphs.count = glyphCount;
    }
};

// Points `count` random links of the paragraph anywhere, out of range included.
void damageLinks(Paragraph& p, int32_t n, int count) {
    // Needs n of at least 1, for the modulo, and at least n entries in both arrays, because one
    // position is used for either.
    for (int k = 0; k < count; ++k) {
        const auto at = static_cast<size_t>(random() % static_cast<uint32_t>(n));
        // The value runs from -2 to n + 1. For n = 5 that is -2 to 6: -1 is the interior mark, -2,
        // 5 and 6 lie outside the arrays, and the rest name an entry, often the wrong one.
        const int32_t value = static_cast<int32_t>(random() % static_cast<uint32_t>(n + 4)) - 2;
        if (random() % 2 == 0) {
            p.chars[at].glyph = value;
        } else {
            p.glyphs[static_cast<uint32_t>(at)].cluster = value;
        }
    }
}

TEST(LineLayout, GroupsAreFoundFromEveryMember) {
    // Groups of a shaped "x" + ligature "ffi" + decomposed "é" + several-to-several "kṣa".
    Paragraph p(U"xffie\u0915\u094D\u0937", 9);
    // Inclusive bounds: characters a to b share clusters c to d. Together the four rows cover
    // characters 0 to 7 and clusters 0 to 8 without gaps, one row for each mapping kind.
    struct Group {
        int32_t a, b, c, d;
        GroupMapping mapping;
    } groups[] = {
        {0, 0, 0, 0, kOneToOne},
        {1, 3, 1, 1, kLigature},
        {4, 4, 2, 4, kOneToMany},
        {5, 7, 5, 8, kManyToMany},
    };
    // All mappings are written before anything is checked, so a call that disturbed a neighbouring
    // group's links would show up below.
    for (const Group& g : groups) {
        EXPECT_EQ(setGroupMapping(p.chars, p.glyphs, g.a, g.b, g.c, g.d), g.mapping);
    }
    // The links as the patterns give them.
    EXPECT_EQ(p.chars[2].glyph, -1);
    // The ligature's single glyph names the last of its characters, 3, not the first.
    EXPECT_EQ(p.glyphs[1].cluster, 3);
    EXPECT_EQ(p.glyphs[3].cluster, -1);
    EXPECT_EQ(p.glyphs[4].cluster, 4);
    // In a several-to-several group the ends are crossed: the first glyph names the last
    // character, 7, and the last glyph names the first character, 5. The plain search below relies
    // on this to recognise a group of two characters, which has no interior mark between them.
    EXPECT_EQ(p.glyphs[5].cluster, 7);
    EXPECT_EQ(p.glyphs[8].cluster, 5);
    for (const Group& g : groups) {
        // Starting from each member in turn proves that the search grows both ways, since interior
        // members carry no link that leads to the ends.
        for (int32_t c = g.a; c <= g.b; ++c) {
            const CharacterGroup found = findGroupOfCharacter(c, p.chars, p.glyphs);
            EXPECT_EQ(found.firstChar, g.a) << c;
            EXPECT_EQ(found.lastChar, g.b) << c;
            EXPECT_EQ(found.firstCluster, g.c) << c;
            EXPECT_EQ(found.lastCluster, g.d) << c;
            EXPECT_EQ(found.mapping, g.mapping) << c;
        }
        for (int32_t k = g.c; k <= g.d; ++k) {
            const CharacterGroup found = findGroupOfCluster(k, p.chars, p.glyphs);
            EXPECT_EQ(found.firstChar, g.a) << k;
            EXPECT_EQ(found.lastCluster, g.d) << k;
            EXPECT_EQ(found.mapping, g.mapping) << k;
        }
    }
    // A range stops the search at its edges.
    const CharacterGroup cut = findGroupOfCharacter(2, p.chars, {2, 3}, p.glyphs, {0, 8});
    // Character 2 is the middle of the ligature 1 to 3. The allowed range starts at 2, so the
    // group is cut there although character 1 belongs to it.
    EXPECT_EQ(cut.firstChar, 2);
    EXPECT_EQ(cut.lastChar, 3);
    // Bad input changes nothing and finds nothing beyond the arrays.
    UnicodeEntryArray none;
    // Three refusals follow: an empty character array, a reversed character range (3 to 2) and a
    // last cluster of 50 with only 9 glyphs. Each answers one-to-one.
    EXPECT_EQ(setGroupMapping(none, p.glyphs, 0, 0, 0, 0), kOneToOne);
    EXPECT_EQ(setGroupMapping(p.chars, p.glyphs, 3, 2, 0, 0), kOneToOne);
    EXPECT_EQ(setGroupMapping(p.chars, p.glyphs, 0, 0, 0, 50), kOneToOne);
    // A position outside the text comes back as a group of itself, so callers get the index they
    // asked for and not a clamped one.
    EXPECT_EQ(findGroupOfCharacter(99, p.chars, p.glyphs).lastChar, 99);
    EXPECT_EQ(findGroupOfCluster(-1, p.chars, p.glyphs).mapping, kOneToOne);
}

// The group search written out plainly: grow the characters while neighbours are joined, then
// the clusters while the next one is interior or names the group's first character.
CharacterGroup plainGroupOf(int32_t c, const UnicodeEntryArray& chars, InclusiveRange charRange,
                            const GlyphEntryVector& glyphs, InclusiveRange clusterRange) {
    // Ranges may reach past the arrays on either side, so they are clamped before any entry is
    // read. Of the cluster range only the last bound counts here; the first one is used by the
    // search from a cluster.
    const int32_t firstAllowed = std::max(charRange.first, 0);
    const int32_t lastAllowed = std::min(charRange.last, static_cast<int32_t>(chars.size()) - 1);
    const int32_t lastCluster = std::min(clusterRange.last, static_cast<int32_t>(glyphs.count) - 1);
    // The fallback keeps the character and reports cluster 0, whatever the cluster range is.
    if (c < firstAllowed || c > lastAllowed) return CharacterGroup{c, c, 0, 0, kOneToOne};
    const auto valid = [&](int32_t g) { return g >= 0 && static_cast<uint32_t>(g) < glyphs.count; };
    // Tells whether characters x and x + 1 belong together. The caller must make sure that x + 1
    // is inside the text.
    const auto joined = [&](int32_t x) {
        const int32_t gx = chars[x].glyph, gy = chars[x + 1].glyph;
        // An interior mark joins on both sides and is tested first, so it wins even when the
        // neighbour's link points outside the glyphs.
        if (gx == -1 || gy == -1) return true;
        // Must come before the next line, which uses both links as indices into the glyphs.
        if (!valid(gx) || !valid(gy)) return false;
        // Two characters share a group if they name the same glyph or if the glyph of one names
        // the other. The latter is the crossed link of a two-to-two group: the glyph of x names x
        // + 1.
        return gx == gy || glyphs[gy].cluster == x || glyphs[gx].cluster == x + 1;
    };
    CharacterGroup g{c, c, 0, 0, kOneToOne};
    while (g.lastChar < lastAllowed && joined(g.lastChar)) ++g.lastChar;
    while (g.firstChar > firstAllowed && joined(g.firstChar - 1)) --g.firstChar;
    // The links of the two end characters bound the clusters. An end can still be interior or
    // damaged, for instance when the range cut the group in the middle.
    const int32_t a = chars[g.firstChar].glyph, b = chars[g.lastChar].glyph;
    // A single character gives one-to-one or one-to-many, several give a ligature or many-to-many,
    // depending on whether the clusters start and end at the same index.
    const auto mapping = [](int32_t p, int32_t q, int32_t r, int32_t s) {
        return p == q ? (r == s ? kOneToOne : kOneToMany) : (r == s ? kLigature : kManyToMany);
    };
    // Without two usable ends the cluster search is skipped. A negative link becomes cluster 0,
    // while one past the end is kept as it is. The mapping is worked out as if there were one
    // cluster, so one character gives one-to-one and several give a ligature.
    if (!valid(a) || !valid(b)) {
        g.firstCluster = g.lastCluster = std::max(a, 0);
        g.mapping = mapping(g.firstChar, g.lastChar, 0, 0);
        return g;
    }
    // Damaged links can put the first character's glyph behind the last one's, so the ends are
    // ordered here.
    g.firstCluster = std::min(a, b);
    g.lastCluster = std::max(a, b);
    // Finds the extra clusters of a decomposed character. In the first test character 4 starts at
    // cluster 2; cluster 3 is interior and cluster 4 names character 4, so both are taken, and
    // cluster 5 names character 7, which ends the group at 4.
    while (g.lastCluster < lastCluster) {
        const int32_t owner = glyphs[g.lastCluster + 1].cluster;
        if (owner != -1 && owner != g.firstChar) break;
        ++g.lastCluster;
    }
    g.mapping = mapping(g.firstChar, g.lastChar, g.firstCluster, g.lastCluster);
    return g;
}

// Links made by shaping, then damaged at random (interior marks, links out of the arrays, links
// to the wrong entry), searched inside random ranges: the search answers as the plain one does.
TEST(LineLayout, GroupSearchMatchesThePlainSearch) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const auto n = static_cast<int32_t>(1 + random() % 20);
        // As many glyphs as characters, so a span of characters can be mapped to the span of
        // clusters with the same indices and always fits.
        Paragraph p(std::u32string(static_cast<size_t>(n), U'a'), static_cast<uint32_t>(n));
        for (int32_t c = 0; c < n;) {
            const int32_t span = std::min<int32_t>(n - c, 1 + static_cast<int32_t>(random() % 3));
            // About half the spans are mapped; the others keep the one-to-one links their
            // characters were created with. A mapped span of one gives one-to-one, a longer one
            // many-to-many.
            if (random() % 2 == 0)
                setGroupMapping(p.chars, p.glyphs, c, c + span - 1, c, c + span - 1);
            c += span;
        }
        damageLinks(p, n, 3);
        // The first bound is -1, 0 or 1 and the last n - 2, n - 1 or n, so ranges fall just short
        // of the text, fit it or overshoot it. For n = 1 the range can even be empty.
        const InclusiveRange chars{static_cast<int32_t>(random() % 3) - 1,
                                   n - static_cast<int32_t>(random() % 3)};
        const InclusiveRange clusters{0, n - static_cast<int32_t>(random() % 3)};
        // One position before the text and one after it are asked as well, to compare the fallback
        // answers.
        for (int32_t c = -1; c <= n; ++c) {
            const CharacterGroup want = plainGroupOf(c, p.chars, chars, p.glyphs, clusters);
            const CharacterGroup got = findGroupOfCharacter(c, p.chars, chars, p.glyphs, clusters);
            EXPECT_EQ(got.firstChar, want.firstChar) << round << " " << c;
            EXPECT_EQ(got.lastChar, want.lastChar) << round << " " << c;
            EXPECT_EQ(got.firstCluster, want.firstCluster) << round << " " << c;
            EXPECT_EQ(got.lastCluster, want.lastCluster) << round << " " << c;
            EXPECT_EQ(got.mapping, want.mapping) << round << " " << c;
        }
    }
}

// The plain search from a cluster: back over interior clusters to one naming a character.
CharacterGroup plainGroupOfCluster(int32_t g, const UnicodeEntryArray& chars,
                                   InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                   InclusiveRange clusterRange) {
    const int32_t first = std::max(clusterRange.first, 0);
    const int32_t last = std::min(clusterRange.last, static_cast<int32_t>(glyphs.count) - 1);
    // The mirror image of the fallback for characters: here the cluster asked for is kept and the
    // character is reported as 0.
    const CharacterGroup none{0, 0, g, g, kOneToOne};
    if (g < first || g > last) return none;
    // The walk back stops at the range's first cluster. If that one is still interior, its -1
    // fails the check below and the fallback is returned.
    int32_t k = g;
    while (k > first && glyphs[static_cast<uint32_t>(k)].cluster == -1) --k;
    const int32_t c = glyphs[static_cast<uint32_t>(k)].cluster;
    // Tested against the array only. The character range is applied by the search called next,
    // which has its own fallback for a character outside it.
    if (c < 0 || c >= static_cast<int32_t>(chars.size())) return none;
    return plainGroupOf(c, chars, charRange, glyphs, clusterRange);
}

// Takes the answer under test first and the plain search's second. It prints no position itself,
// so callers set a trace to tell which query failed.
void expectSameGroup(const CharacterGroup& got, const CharacterGroup& want) {
    EXPECT_EQ(got.firstChar, want.firstChar);
    EXPECT_EQ(got.lastChar, want.lastChar);
    EXPECT_EQ(got.firstCluster, want.firstCluster);
    EXPECT_EQ(got.lastCluster, want.lastCluster);
    EXPECT_EQ(got.mapping, want.mapping);
}

// Random ranges around the arrays, either side of their edges.
InclusiveRange randomRange(std::mt19937& random, int32_t n) {
    // The first bound lies between -1 and n, so a range may start before the arrays or wholly
    // behind them.
    const int32_t first = static_cast<int32_t>(random() % static_cast<uint32_t>(n + 2)) - 1;
    // Between 0 and n + 1 is added to the first bound, so the range is never reversed but may end
    // far past the arrays.
    const int32_t last = first + static_cast<int32_t>(random() % static_cast<uint32_t>(n + 2));
    return {first, last};
}

// Once a paragraph's group table is built, groups are answered from it: inside any ranges, from
// characters and from clusters, over damaged links, the answers are those of the plain search;
// and after the links are rewritten (a new mapping, room for more glyphs) the table is dropped
// and the answers still follow the links.
TEST(LineLayout, GroupTableAnswersAsThePlainSearch) {
    std::mt19937 random(23);
    // Draws from the test's generator by reference, so each call, before and after the links
    // change, gets fresh ranges.
    const auto compare = [&](const Paragraph& p, int32_t n, int round) {
        for (int k = 0; k < 4; ++k) {
            // The first pass uses the full ranges, the other three random ones, so that answers
            // cut at a range's edge are compared too.
            const InclusiveRange chars = k == 0 ? InclusiveRange{0, n - 1} : randomRange(random, n);
            // The end is read from the glyph count and not from n, because the count has grown by
            // two in half of the second comparisons.
            const InclusiveRange clusters =
                k == 0 ? InclusiveRange{0, static_cast<int32_t>(p.glyphs.count) - 1}
                       : randomRange(random, n);
            // The same number serves as a character and as a cluster, from one below the arrays up
            // to n.
            for (int32_t c = -1; c <= n; ++c) {
                SCOPED_TRACE(::testing::Message() << round << " range " << k << " at " << c);
                expectSameGroup(findGroupOfCharacter(c, p.chars, chars, p.glyphs, clusters),
                                plainGroupOf(c, p.chars, chars, p.glyphs, clusters));
                expectSameGroup(findGroupOfCluster(c, p.chars, chars, p.glyphs, clusters),
                                plainGroupOfCluster(c, p.chars, chars, p.glyphs, clusters));
            }
        }
    };
    for (int round = 0; round < 300; ++round) {
        const auto n = static_cast<int32_t>(1 + random() % 20);
        Paragraph p(std::u32string(static_cast<size_t>(n), U'a'), static_cast<uint32_t>(n));
        for (int32_t c = 0; c < n;) {
            const int32_t span = std::min<int32_t>(n - c, 1 + static_cast<int32_t>(random() % 3));
            // Drawn independently of the character span, so all four mapping kinds occur. The
            // clusters can reach beyond the characters of this span, and the next mapped span may
            // then overwrite some of them.
            const int32_t glyphSpan = 1 + static_cast<int32_t>(random() % 3);
            if (random() % 2 == 0 && c + glyphSpan - 1 < n)
                setGroupMapping(p.chars, p.glyphs, c, c + span - 1, c, c + glyphSpan - 1);
            c += span;
        }
        damageLinks(p, n, static_cast<int>(random() % 3));
        // Built after the damage, so that the table has to reproduce the plain search's answers
        // for broken links as well.
        p.glyphs.groups.build(p.chars, p.glyphs);
        ASSERT_TRUE(p.glyphs.groups.isBuilt());
        compare(p, n, round);
        // A copy of the glyphs does not take the table along.
        const GlyphEntryVector copy(p.glyphs);
        EXPECT_FALSE(copy.groups.isBuilt());
        // Rewritten links after the table was built.
        const int32_t at = static_cast<int32_t>(random() % static_cast<uint32_t>(n));
        const int32_t span = std::min<int32_t>(n - at, 1 + static_cast<int32_t>(random() % 3));
        // Even rounds map characters to one cluster, odd rounds make the glyph array larger. Both
        // must drop the table, since it describes the old links and the old count.
        if (round % 2 == 0) {
            setGroupMapping(p.chars, p.glyphs, at, at + span - 1, at, at);
        } else {
            // Four more than the present capacity leaves room for the two entries that are added
            // to the count.
            p.glyphs.reserveEntries(p.glyphs.capacity() + 4);
            p.glyphs.count += 2;
        }
        EXPECT_FALSE(p.glyphs.groups.isBuilt());
        compare(p, n, round);
    }
}

TEST(LineLayout, CharacterTests) {
    // The flag matters for the ideographic space U+3000 alone among these characters. The zero
    // width space U+200B is refused even with the flag set, as there is no visible gap to widen.
    EXPECT_TRUE(isSpaceForJustification(U' ', false));
    EXPECT_TRUE(isSpaceForJustification(0x00A0, false));
    EXPECT_TRUE(isSpaceForJustification(0x2009, false));
    EXPECT_FALSE(isSpaceForJustification(0x3000, false));
    EXPECT_TRUE(isSpaceForJustification(0x3000, true));
    EXPECT_FALSE(isSpaceForJustification(U'a', true));
    EXPECT_FALSE(isSpaceForJustification(0x200B, true));
    struct Case {
        uint32_t c;
        // 0 means the character can join, 1 that it cannot, and 2 that the search should look past
        // it. The direction is that of the search arriving at the character: alef, reached going
        // forward, joins the letter before it (0), but reached going backward it does not join the
        // letter after it (1).
        int forward, backward;
    } cases[] = {
        {0x0628, 0, 0},                  // beh: dual joining
        {0x0627, 0, 1},                  // alef: right joining
        {0x200D, 0, 0},                  // zero width joiner: join causing
        {0x064E, 2, 2},                  // fatha: transparent
        {U'a', 1, 1},   {0xA872, 1, 0},  // left joining
    };
    for (const Case& c : cases) {
        EXPECT_EQ(joinClass(true, c.c), c.forward) << std::hex << c.c;
        EXPECT_EQ(joinClass(false, c.c), c.backward) << std::hex << c.c;
    }
}

TEST(LineLayout, CursiveJoinsAcrossPositions) {
    // beh, fatha, beh, space, beh, alef, beh
    const UnicodeEntryArray chars = lineLayoutEntriesOf(U"\u0628\u064E\u0628 \u0628\u0627\u0628");
    // One run covering characters 0 to 6 at level 1, so level changes play no part in the checks
    // that use it.
    const std::vector<RunBidiLevel> rtl = {{0, 6, 1}};
    EXPECT_TRUE(breaksCursiveJoinForward(chars, rtl, 0));  // through the fatha
    // The same join seen from its other end: from beh at 2, back past the fatha at 1, to beh at 0.
    EXPECT_TRUE(breaksCursiveJoinBackward(chars, rtl, 2));
    EXPECT_FALSE(breaksCursiveJoinForward(chars, rtl, 2));  // the space does not join
    EXPECT_TRUE(breaksCursiveJoinForward(chars, rtl, 4));   // alef joins back
    EXPECT_FALSE(breaksCursiveJoinForward(chars, rtl, 5));  // alef does not join forward
    // The alef at 5 does not connect to what follows, so the last beh has no join behind it.
    EXPECT_FALSE(breaksCursiveJoinBackward(chars, rtl, 6));
    EXPECT_FALSE(breaksCursiveJoinForward(chars, rtl, 6));  // nothing after the last
    EXPECT_FALSE(breaksCursiveJoinForward(chars, rtl, -1));
    // A level change stops the join.
    const std::vector<RunBidiLevel> split = {{0, 0, 1}, {1, 6, 3}};
    // Levels 1 and 3 are both right-to-left, so it is the difference in level and not a change of
    // direction that ends the join.
    EXPECT_FALSE(breaksCursiveJoinForward(chars, split, 0));
    EXPECT_EQ(bidiLevelAt(3, split), 3);
    // A position that no run covers has level 0.
    EXPECT_EQ(bidiLevelAt(9, split), 0);
}

// Descent is signed and negative below the baseline, so ascent minus descent is the height of the
// box. The font size is set to the ascent as well; the remaining fields keep their defaults.
LineMetrics metrics(float ascent, float descent, float lineHeight, bool vertical = false) {
    LineMetrics m;
    m.fontSize = ascent;
    m.ascent = ascent;
    m.descent = descent;
    m.lineHeight = lineHeight;
    m.vertical = vertical ? 1 : 0;
    return m;
}

TEST(LineLayout, MergingMetrics) {
    // In the first row the merged box runs from 12 down to -3, which makes 15, more than either
    // line height (13 and 14). In the second the box stays as it is and only the larger line
    // height, 20, is taken over.
    struct Case {
        LineMetrics target, other;
        float ascent, descent, lineHeight;
    } cases[] = {
        // Neither holds the other: the box grows to both.
        {metrics(10, -3, 13), metrics(12, -2, 14), 12, -3, 15},
        // Other inside target: only the sizes grow.
        {metrics(10, -3, 13), metrics(8, -2, 20), 10, -3, 20},
        // Target inside other: other's extents.
        {metrics(8, -2, 10), metrics(10, -3, 13), 10, -3, 13},
        // Vertical: extents chosen by sign.
        {metrics(10, -10, 20, true), metrics(12, -6, 18, true), 12, -10, 22},
        {metrics(10, 4, 20, true), metrics(12, 6, 18, true), 12, 6, 20},
        {metrics(10, 4, 30, true), metrics(12, -6, 18, true), 12, 4, 30},
        {metrics(10, 4, 18, true), metrics(12, -6, 18, true), 12, -6, 18},
    };
    // In the vertical rows two negative descents give the lower one, -10, and a line height of 12
    // + 10 = 22. Two positive ones give the larger, 6. With mixed signs the descent follows the
    // larger line height: 4 goes with 30 against 18, and at 18 against 18 the other's -6 is taken.
    for (const Case& c : cases) {
        // Merging writes into its first argument, so each case works on a copy.
        LineMetrics t = c.target;
        mergeMetrics(t, c.other);
        EXPECT_FLOAT_EQ(t.ascent, c.ascent);
        EXPECT_FLOAT_EQ(t.descent, c.descent);
        EXPECT_FLOAT_EQ(t.lineHeight, c.lineHeight);
    }
    LineMetrics empty;
    const LineMetrics some = metrics(7, -2, 9);
    // Metrics that are still at their defaults take over the other's values.
    mergeMetrics(empty, some);
    EXPECT_EQ(empty.ascent, 7);
    EXPECT_EQ(empty.lineHeight, 9);
    LineMetrics horizontal = metrics(5, -1, 6);
    // Metrics of the other orientation are ignored: the much larger vertical box leaves the
    // horizontal one untouched.
    mergeMetrics(horizontal, metrics(20, -20, 40, true));
    EXPECT_EQ(horizontal.ascent, 5);
    EXPECT_EQ(horizontal.lineHeight, 6);

    LineMetrics owner = metrics(1, 0, 1);
    // Assigning copies the measurements but must leave the target's owner data alone, so a mark is
    // set first and looked for afterwards.
    owner.ownerData[0] = 17;
    assignMetrics(owner, some);
    EXPECT_EQ(owner.ownerData[0], 17);
    EXPECT_EQ(owner.ascent, 7);
    EXPECT_FLOAT_EQ(baselineOffset(metrics(10, -4, 14)), 4);
    // Horizontally the offset is the negated descent, 4. Vertically it is the negated midpoint of
    // the two extents: (10 - 4) / 2 = 3, hence -3.
    EXPECT_FLOAT_EQ(baselineOffset(metrics(10, -4, 14, true)), -3);
}

TEST(LineLayout, AnchoringMetrics) {
    // The box to anchor against: 20 above the baseline, 6 below, with an x-height of 10.
    LineMetrics reference = metrics(20, -6, 26);
    reference.xHeight = 10;
    // Anchoring moves the box and keeps its height of 14. Top gives 20 and 20 - 14 = 6, bottom
    // gives -6 and -6 + 14 = 8. Centre shifts both extents up by 5, half the reference's x-height,
    // to 15 and 1. A vertical box is split evenly into 7 and -7. Side 1 leaves the top anchor
    // without effect, as does the superscript anchor on any row here.
    struct Case {
        qzsdk::SymbolID anchor;
        int side;
        bool vertical;
        float ascent, descent;
    } cases[] = {
        {textsym::kTop, 0, false, 20, 6},        {textsym::kTextTop, 3, false, 20, 6},
        {textsym::kTop, 1, false, 10, -4},       {textsym::kBottom, 0, false, 8, -6},
        {textsym::kTextBottom, 0, false, 8, -6}, {textsym::kCenter, 0, false, 15, 1},
        {textsym::kTop, 0, true, 7, -7},         {textsym::kSuperscript, 0, false, 10, -4},
    };
    for (const Case& c : cases) {
        LineMetrics m = metrics(10, -4, 14, c.vertical);
        anchorMetrics(m, c.anchor, reference, c.side);
        // The anchor is recorded even in the rows where the extents do not move.
        EXPECT_EQ(m.baselineStyle, c.anchor);
        EXPECT_FLOAT_EQ(m.ascent, c.ascent) << c.anchor;
        EXPECT_FLOAT_EQ(m.descent, c.descent) << c.anchor;
    }
    LineMetrics withMin = metrics(10, -4, 14);
    // The minimum height lifts the ascent from 10 to 12, even with an anchor that does not move
    // the box.
    withMin.minHeight = 12;
    anchorMetrics(withMin, textsym::kSuperscript, reference, 0);
    EXPECT_EQ(withMin.ascent, 12);
    // An overline needs both the flag and a large enough second argument: 80 is enough, 30 falls
    // back to an underline.
    EXPECT_EQ(linkDecorationProperty(true, 80), textsym::kOverline);
    EXPECT_EQ(linkDecorationProperty(false, 80), textsym::kUnderline);
    EXPECT_EQ(linkDecorationProperty(true, 30), textsym::kUnderline);
}

TEST(LineLayout, CharacterRangeIndex) {
    CharacterRangeIndex index;
    // Both ends are included, so 10 to 12 are three characters. They need four offsets, the last
    // one closing the final character.
    index.setRange(10, 12);
    EXPECT_EQ(index.getCount(), 3);
    // "ß" at 10 becomes "SS", 11 vanishes, 12 stays.
    const int32_t offsets[] = {0, 2, 2, 3};
    // A character's entries run from its own offset up to the next one: 10 has 0 to 2, 11 has 2 to
    // 2 and so none, 12 has 2 to 3.
    for (int32_t i = 0; i < 4; ++i) index.setOffset(i, offsets[i]);
    index.setOffset(9, 99);  // ignored
    index.entries() = lineLayoutEntriesOf(U"SSx");
    EXPECT_EQ(index.offsetForCharacter(10), 0);
    // The position just after the range is valid for offsets and gives the total number of
    // entries. One further, at 14, the answer is -1.
    EXPECT_EQ(index.offsetForCharacter(13), 3);
    EXPECT_EQ(index.offsetForCharacter(9), -1);
    EXPECT_EQ(index.offsetForCharacter(14), -1);
    EXPECT_EQ(index.entryLengthForCharacter(10), 2);
    EXPECT_EQ(index.entryLengthForCharacter(11), 0);
    // Position 13 has an offset but no following one, so its length is 0.
    EXPECT_EQ(index.entryLengthForCharacter(13), 0);
    // A character that produced no entries has no first entry either; callers must expect null
    // inside the range too.
    EXPECT_EQ(index.entryForCharacter(11), nullptr);
    EXPECT_EQ(index.entryForCharacter(12)->codePoint, U'x');
    EXPECT_EQ(index.offsetsBetween(10, 13), 3);
    EXPECT_EQ(index.getEntry(3), nullptr);
    EXPECT_EQ(index.getEntry(-1), nullptr);
    EXPECT_EQ(index.getOffset(4), -1);
    index.clear();
    EXPECT_EQ(index.getCount(), 0);
    // After clearing, character 0 must not be found: an empty index is different from a range that
    // starts at 0.
    EXPECT_EQ(index.offsetForCharacter(0), -1);
    EXPECT_EQ(index.entryForCharacter(0), nullptr);
}

// A font of fixed metrics: ascent 16, descent -4, size 20, x-height 9.
class FixedFont : public fontaccess::FontInstance {
  public:
    // The baseline style is the only thing that varies between instances. It decides whether the
    // font has a baseline shift of its own.
    explicit FixedFont(int baselineStyle) : FontInstance(nullptr, baselineStyle, 0) {}
    bool isValid() override { return true; }
    bool isEquivalent(const FontInstance&) override { return false; }
    int getGlyphCount() override { return 1; }
    uint32_t getGlyphIndex(uint32_t) override { return 0; }
    float getAscent() override { return 16; }
    float getDescent() override { return -4; }
    float getUnderlineThickness() override { return 1; }
    float getUnderlinePosition() override { return -2; }
    float getStrikeoutThickness() override { return 1; }
    float getStrikeoutPosition() override { return 5; }
    float getXHeight() override { return 9; }
    float getSize() override { return 20; }
    float getScaleX() override { return 1; }
    float getScaleY() override { return 1; }
    bool isHinted() override { return false; }
    bool getGlyphOutline(uint32_t, fontaccess::GlyphOutline&) override { return false; }
    bool getGlyphExtents(uint32_t, fontaccess::GlyphExtents&) override { return false; }
    bool drawGlyphs(std::shared_ptr<fontaccess::GraphicsContext>, uint32_t,
                    const fontaccess::GlyphRecord*, int, int) override {
        return false;
    }
    float getAdvance(uint32_t) override { return 10; }
    // Both outputs are written without a check, so both pointers must be valid.
    void getAdvances(uint32_t, float* h, float* v) override { *h = *v = 10; }
};

TEST(LineLayout, FontMetricsAndBaselineShifts) {
    FixedFont plain(0), raised(1);
    EXPECT_FLOAT_EQ(ascentFor(&plain, false), 16);
    // Horizontal metrics come straight from the font, with the middle at half the x-height, 4.5.
    // Vertical text centres the size of 20 on the baseline instead, giving 10, -10 and 0.
    EXPECT_FLOAT_EQ(descentFor(&plain, false), -4);
    EXPECT_FLOAT_EQ(middleFor(&plain, false), 4.5f);
    EXPECT_FLOAT_EQ(ascentFor(&plain, true), 10);
    EXPECT_FLOAT_EQ(descentFor(&plain, true), -10);
    EXPECT_FLOAT_EQ(middleFor(&plain, true), 0);
    EXPECT_EQ(ascentFor(nullptr, false), 0);
    EXPECT_EQ(descentFor(nullptr, true), 0);
    EXPECT_EQ(middleFor(nullptr, false), 0);
    // Read from the font and not written as a number, so the expectations below hold whatever
    // shift the base class works out.
    const float shift = raised.getBaselineShift();  // the font's own superscript offset
    EXPECT_FLOAT_EQ(baselineShiftFor(&raised, textsym::kSuperscript, 12), -0.67f * 12 - shift);
    // A last argument of 0 selects another rule. In the formula above it would give just the
    // negated shift; here the font's own shift is kept and lowered by 4.
    EXPECT_FLOAT_EQ(baselineShiftFor(&raised, textsym::kSuperscript, 0), shift - 4);
    EXPECT_FLOAT_EQ(baselineShiftFor(&raised, textsym::kTop, 12), shift);
    EXPECT_FLOAT_EQ(baselineShiftFor(&plain, textsym::kTop, 12), 0);
    EXPECT_EQ(baselineShiftFor(nullptr, textsym::kSuperscript, 12), 0);
    EXPECT_FLOAT_EQ(
        baselineShiftFor(&raised, qzsdk::PropertyValue::fromSymbol(textsym::kSuperscript), 0),
        shift - 4);
    // An unset property means no shift at all, even for a font that has one of its own.
    EXPECT_EQ(baselineShiftFor(&raised, qzsdk::PropertyValue::Unset, 12), 0);
}

TEST(LineLayout, InlineEdgesAndDropCapCandidates) {
    RenderPropertyList list(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    // Any value other than zero will do, so that a cleared edge can be told from an untouched one.
    const auto five = qzsdk::PropertyValue::fromFloat(5, qzsdk::PropertyValue::px);
    for (size_t i = 0; i < textsym::kInlineEdgeCount; ++i) {
        list.setProperty(textsym::kStartInlineEdges[i], five, true);
        list.setProperty(textsym::kEndInlineEdges[i], five, true);
    }
    // The flag chooses the side: true clears the start edges, and the end edges must still hold 5
    // until the second call clears them.
    clearInlineEdge(list, true);
    for (size_t i = 0; i < textsym::kInlineEdgeCount; ++i) {
        EXPECT_EQ(list.getProperty(textsym::kStartInlineEdges[i]), qzsdk::PropertyValue::Zero);
        EXPECT_EQ(list.getProperty(textsym::kEndInlineEdges[i]), five);
    }
    clearInlineEdge(list, false);
    for (size_t i = 0; i < textsym::kInlineEdgeCount; ++i) {
        EXPECT_EQ(list.getProperty(textsym::kEndInlineEdges[i]), qzsdk::PropertyValue::Zero);
    }
    // With no baseline style set the number decides: 1 passes, 2 does not. Once a style is set it
    // takes over in these cases: top passes even with 0, and superscript fails even with 1.
    EXPECT_TRUE(isDropCapCandidate(list, 1));
    EXPECT_FALSE(isDropCapCandidate(list, 2));
    list.setProperty(textsym::kBaselineStyle, qzsdk::PropertyValue::fromSymbol(textsym::kTop),
                     true);
    EXPECT_TRUE(isDropCapCandidate(list, 0));
    list.setProperty(textsym::kBaselineStyle,
                     qzsdk::PropertyValue::fromSymbol(textsym::kSuperscript), true);
    EXPECT_FALSE(isDropCapCandidate(list, 1));
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// Flattens the entries to text, so a whole index can be compared with one literal.
std::u32string codePoints(const CharacterRangeIndex& index) {
    std::u32string s;
    for (const UnicodeEntry& e : index.entries()) s.push_back(static_cast<char32_t>(e.codePoint));
    return s;
}

TEST(CharacterRangeIndexOps, IdentityCopySubRangeAndTruncate) {
    const UnicodeEntryArray source = lineLayoutEntriesOf(U"Stra\u00DFe am Flu\u00DF");
    CharacterRangeIndex index;
    // Copies characters 2 to 6, both included, and keeps their original numbers: character 4, the
    // sharp s, is found at offset 4 - 2 = 2.
    ASSERT_TRUE(index.copyFrom(source, 2, 6));
    EXPECT_EQ(codePoints(index), U"ra\u00DFe ");
    EXPECT_EQ(index.offsetForCharacter(4), 2);
    // The source has 14 entries, so an end of 20 is refused outright and not clamped. The reversed
    // range after it is refused too.
    EXPECT_FALSE(index.copyFrom(source, 10, 20));
    EXPECT_FALSE(index.copyFrom(source, 3, 2));
    EXPECT_EQ(index.getFirst(), 2);  // unchanged by the failures

    // Upper-case the sharp s into two entries, as a case transform would.
    CharacterRangeIndex upper;
    upper.setRange(2, 6);
    const std::u32string out[] = {U"R", U"A", U"SS", U"E", U" "};
    int32_t offset = 0;
    for (int32_t i = 0; i < 5; ++i) {
        // The offset is stored before the character's entries are appended, so it marks where they
        // start. The five characters get 0, 1, 2, 4 and 5.
        upper.setOffset(i, offset);
        for (char32_t c : out[i]) {
            UnicodeEntry e;
            e.codePoint = c;
            upper.append(e);
            ++offset;
        }
    }
    // The closing offset, 6. Without it the length of the last character could not be worked out.
    upper.setOffset(5, offset);
    CharacterRangeIndex sub;
    // Offsets are counted afresh from the start of the part: 2, 4 and 5 in the source become 0, 2
    // and 3, while the characters keep their numbers 4 and 5.
    ASSERT_TRUE(sub.subRange(upper, 4, 5));
    EXPECT_EQ(codePoints(sub), U"SSE");
    EXPECT_EQ(sub.offsetForCharacter(4), 0);
    EXPECT_EQ(sub.offsetForCharacter(5), 2);
    EXPECT_EQ(sub.offsetForCharacter(6), 3);
    // Both refused ranges overlap the source's 2 to 6 but stick out, the first before 2 and the
    // second past 6.
    EXPECT_FALSE(sub.subRange(upper, 1, 3));
    EXPECT_FALSE(sub.subRange(upper, 5, 7));

    // Character 4 becomes the last one and keeps both of its entries, so four entries remain and
    // the closing offset at position 5 is 4.
    ASSERT_TRUE(upper.truncate(4));
    EXPECT_EQ(codePoints(upper), U"RASS");
    EXPECT_EQ(upper.getLast(), 4);
    EXPECT_EQ(upper.offsetForCharacter(5), 4);
    EXPECT_EQ(upper.offsetForCharacter(6), -1);
    // The limits are those of the shortened index: 5 is now past its last character, and 1 lies
    // before its first.
    EXPECT_FALSE(upper.truncate(5));
    EXPECT_FALSE(upper.truncate(1));

    CharacterRangeIndex identity;
    // Sets only the range and offsets 0 to 3, one entry to each character. The entries themselves
    // are not created.
    identity.setIdentity(7, 9);
    EXPECT_EQ(identity.getCount(), 3);
    EXPECT_EQ(identity.offsetForCharacter(10), 3);
    EXPECT_TRUE(identity.entries().empty());
}

}  // namespace
}  // namespace qz

// Character groups, character tests and line metrics operations of the line layout.
#include "qz/render/text/LineLayout.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "qz/fonts/Font.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {

namespace {

// Slack for the fit tests below, and a nudge before rounding, so that float noise neither makes
// equal extents look different nor drops a height that is a hair under a half.
constexpr float kEps = 0.0001f;

// Equal ends mean a single entry on that side: characters 3 to 4 on cluster 7 alone give a != b
// and c == d, a ligature.
GroupMapping mappingOf(int32_t a, int32_t b, int32_t c, int32_t d) {
    if (a == b) return c == d ? kOneToOne : kOneToMany;
    return c == d ? kLigature : kManyToMany;
}

// The sign is tested before the cast, so -1, the mark of an interior entry, never gets compared as
// a huge unsigned number.
bool validGlyph(const GlyphEntryVector& glyphs, int32_t g) {
    return g >= 0 && static_cast<uint32_t>(g) < glyphs.count;
}

// Size 0 gives a last index of -1, an empty range, so the callers' bounds tests then reject every
// index before an array is read.
InclusiveRange clampRange(InclusiveRange r, int32_t size) {
    return {std::max(r.first, 0), std::min(r.last, size - 1)};
}

// Halves round away from zero, and the slack lifts values just below one: 11.49995 becomes
// 11.50005 and rounds to 12.
int32_t lineLayoutRoundHeight(float v) {
    return static_cast<int32_t>(std::round(v + kEps));
}

// Whether other lies within target in the record's mode.
bool within(const LineMetrics& target, const LineMetrics& other) {
    // In horizontal mode descents run negative, so the target holds the other when its descent is
    // the lower number: -4 holds -3. Vertical mode compares line heights instead.
    if (other.ascent > target.ascent + kEps) return false;
    return target.vertical != 0 ? other.lineHeight <= target.lineHeight + kEps
                                : target.descent <= other.descent + kEps;
}

// The second extent of merged vertical metrics, chosen by sign.
float mergedVerticalExtent(const LineMetrics& target, const LineMetrics& other) {
    // With equal signs the extent farther from zero wins: 3 and 5 give 5, -3 and -5 give -5. A
    // zero counts with the negatives. With mixed signs the record with the larger line height
    // decides, so 3 at height 20 beats -5 at height 18; at equal heights the smaller value is
    // taken.
    const float a = target.descent, b = other.descent;
    if (a == 0 && b == 0) return 0;
    if (a > 0 && b > 0) return std::max(a, b);
    if (a <= 0 && b <= 0) return std::min(a, b);
    if (target.lineHeight != other.lineHeight) {
        return target.lineHeight > other.lineHeight ? a : b;
    }
    return std::min(a, b);
}

}  // namespace

GroupMapping setGroupMapping(UnicodeEntryArray& characters, GlyphEntryVector& glyphs, int32_t a,
                             int32_t b, int32_t c, int32_t d) {
    // The group table answers lookups ahead of the links, so it must be dropped before the links
    // change. It is dropped even when the call then returns early.
    glyphs.groups.reset();
    const auto nChars = static_cast<int64_t>(characters.size());
    if (nChars == 0 || glyphs.count == 0) return kOneToOne;
    // Checking a and c from below, b and d from above, and the order within each pair puts all
    // four indices inside their arrays.
    if (a < 0 || b < a || b >= nChars || c < 0 || d < c || !validGlyph(glyphs, d)) {
        return kOneToOne;
    }
    // An interior -1 is what holds a group together: linksToNext joins such a character to both
    // neighbours, and groupOfCharacters grows over such clusters.
    for (int32_t i = a + 1; i < b; ++i) characters[i].glyph = -1;
    for (int32_t g = c + 1; g < d; ++g) glyphs[g].cluster = -1;
    const GroupMapping mapping = mappingOf(a, b, c, d);
    // The order of these two writes matters when a == b: for character 5 on clusters 8 to 10 the
    // link is first 10, then 8, and 8 must remain because the lookup grows forward from it.
    characters[b].glyph = d;  // c itself for one cluster
    characters[a].glyph = c;  // and the only link of a single character
    switch (mapping) {
        case kOneToOne:
            glyphs[c].cluster = a;
            break;
        case kLigature:
            glyphs[c].cluster = b;
            break;
        // Both end clusters name the character. With character 5 on clusters 8 to 10, the lookup
        // starts at 8, passes the interior 9 and accepts 10 because it names 5.
        case kOneToMany:
            glyphs[c].cluster = a;
            glyphs[d].cluster = a;
            break;
        // The links back are crossed on purpose. For characters 2 to 3 on clusters 5 to 6, cluster
        // 5 names 3 and cluster 6 names 2, which linksToNext sees as a connection. Uncrossed, the
        // same links would read as two separate one-to-one groups.
        case kManyToMany:
            glyphs[c].cluster = b;
            glyphs[d].cluster = a;
            break;
    }
    return mapping;
}

CharacterGroup searchGroupOfCharacter(int32_t c, const UnicodeEntryArray& characters,
                                      InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                      InclusiveRange clusterRange) {
    // The character range is clamped because linksToNext reads entry x + 1 without a bounds check;
    // both loops below stay inside the clamped range.
    const InclusiveRange chars = clampRange(charRange, static_cast<int32_t>(characters.size()));
    if (c < chars.first || c > chars.last) return CharacterGroup{c, c, 0, 0, kOneToOne};
    int32_t firstChar = c;
    int32_t lastChar = c;
    while (lastChar < chars.last && linksToNext(characters, glyphs, lastChar)) ++lastChar;
    while (firstChar > chars.first && linksToNext(characters, glyphs, firstChar - 1)) --firstChar;
    // Only the upper end of the cluster range is handed on. It stops the growth over further
    // clusters, but the group may still begin before clusterRange.first.
    return groupOfCharacters(firstChar, lastChar, characters, glyphs, clusterRange.last);
}

namespace {

// The group of c from the links: a character that is a group of its own on a cluster of its
// own is answered at once, the search does the rest. Local, so that the cluster lookup below
// takes it inline.
CharacterGroup groupByLinks(int32_t c, const UnicodeEntryArray& characters,
                            InclusiveRange charRange, const GlyphEntryVector& glyphs,
                            InclusiveRange clusterRange) {
    // The same clamping as clampRange. A character outside these bounds skips the quick test and
    // gets its answer from the search.
    const int32_t firstAllowed = charRange.first > 0 ? charRange.first : 0;
    const int32_t size = static_cast<int32_t>(characters.size());
    const int32_t lastAllowed = charRange.last < size - 1 ? charRange.last : size - 1;
    if (c >= firstAllowed && c <= lastAllowed) {
        // One that links to its cluster and back, whose neighbours link to other clusters, none
        // of them linking back to it, and whose next cluster belongs to another character.
        const UnicodeEntry* entries = characters.data();
        const GlyphEntry* clusters = glyphs.data();
        const uint32_t count = glyphs.count;
        const int32_t own = entries[c].glyph;
        // The link must hold both ways. In a crossed group such as characters 2 to 3 on clusters 5
        // to 6, character 2 links to 5 but 5 names 3, so the search takes over.
        if (own >= 0 && static_cast<uint32_t>(own) < count && clusters[own].cluster == c) {
            // This is the negation of linksToNext for a neighbour. Its remaining test, whether the
            // own cluster names the neighbour, is already settled because that cluster names c.
            // Interior or out-of-range links also answer false and leave the decision to the
            // search.
            const auto apart = [&](int32_t neighbour) {
                const int32_t g = entries[neighbour].glyph;
                return g >= 0 && static_cast<uint32_t>(g) < count && g != own &&
                       clusters[g].cluster != c;
            };
            // The limit and the test of the next cluster mirror the growth loop of
            // groupOfCharacters: the quick answer is given only where that loop would stop at
            // once, so both ways return the same group.
            const int32_t limit = clusterRange.last < static_cast<int32_t>(count) - 1
                                      ? clusterRange.last
                                      : static_cast<int32_t>(count) - 1;
            if ((c == lastAllowed || apart(c + 1)) && (c == firstAllowed || apart(c - 1)) &&
                (own >= limit ||
                 (clusters[own + 1].cluster != -1 && clusters[own + 1].cluster != c))) {
                return CharacterGroup{c, c, own, own, kOneToOne};
            }
        }
    }
    return searchGroupOfCharacter(c, characters, charRange, glyphs, clusterRange);
}

}  // namespace

CharacterGroup readGroupOfCharacter(int32_t c, const UnicodeEntryArray& characters,
                                    InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                    InclusiveRange clusterRange) {
    return groupByLinks(c, characters, charRange, glyphs, clusterRange);
}

CharacterGroup findGroupOfCharacter(int32_t c, const UnicodeEntryArray& characters,
                                    const GlyphEntryVector& glyphs) {
    // An empty array gives the range 0 to -1, which holds nothing.
    return findGroupOfCharacter(c, characters, {0, static_cast<int32_t>(characters.size()) - 1},
                                glyphs, {0, static_cast<int32_t>(glyphs.count) - 1});
}

CharacterGroup searchGroupOfCluster(int32_t g, const UnicodeEntryArray& characters,
                                    InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                    InclusiveRange clusterRange) {
    const InclusiveRange clusters = clampRange(clusterRange, static_cast<int32_t>(glyphs.count));
    // The answer when no character can be found: it names character 0 along with g, so its
    // character fields do not show that g has an owner.
    CharacterGroup none{0, 0, g, g, kOneToOne};
    if (g < clusters.first || g > clusters.last) return none;
    // Back over interior clusters to one that names a character of the group.
    int32_t k = g;
    while (k > clusters.first && glyphs[k].cluster == -1) --k;
    // The walk may stop at the range start while still on an interior cluster; the -1 read here
    // then yields the empty answer. For clusters 8 to 10 of character 5, g = 9 steps back to 8 and
    // finds 5.
    const int32_t c = glyphs[k].cluster;
    if (c < 0 || static_cast<size_t>(c) >= characters.size()) return none;
    return findGroupOfCharacter(c, characters, charRange, glyphs, clusterRange);
}

CharacterGroup readGroupOfCluster(int32_t g, const UnicodeEntryArray& characters,
                                  InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                  InclusiveRange clusterRange) {
    const int32_t count = static_cast<int32_t>(glyphs.count);
    // Both ends of the range and of the array are tested here because the range comes in
    // unclamped. An interior cluster fails the test of c below and goes to the search, which walks
    // back.
    if (g >= clusterRange.first && g >= 0 && g <= clusterRange.last && g < count) {
        const int32_t c = glyphs.data()[g].cluster;
        if (c >= 0 && static_cast<size_t>(c) < characters.size()) {
            // Without a table for these arrays (it was asked first), the links answer.
            return groupByLinks(c, characters, charRange, glyphs, clusterRange);
        }
    }
    return searchGroupOfCluster(g, characters, charRange, glyphs, clusterRange);
}

CharacterGroup findGroupOfCluster(int32_t g, const UnicodeEntryArray& characters,
                                  const GlyphEntryVector& glyphs) {
    return findGroupOfCluster(g, characters, {0, static_cast<int32_t>(characters.size()) - 1},
                              glyphs, {0, static_cast<int32_t>(glyphs.count) - 1});
}

bool isSpaceForJustification(uint32_t c, bool includeIdeographicSpace) {
    // White_Space below U+0080 is the space and TAB to CR.
    if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    // This must come before the property test, since U+3000 has White_Space itself and would count
    // regardless of the flag. The no-break space U+00A0 has the property too and does count.
    if (c == 0x3000) return includeIdeographicSpace;
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

// The forward side faces the previous character in logical order. Arabic alef is right-joining, so
// it gives 0 on its forward side and 1 on the other: it connects to the letter before it and not
// to the one after.
int joinClass(bool forwardSide, uint32_t c) {
    switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE)) {
        case U_JT_JOIN_CAUSING:
        case U_JT_DUAL_JOINING:
            return 0;
        case U_JT_RIGHT_JOINING:
            return forwardSide ? 0 : 1;
        case U_JT_LEFT_JOINING:
            return forwardSide ? 1 : 0;
        case U_JT_TRANSPARENT:
            return 2;
        default:
            return 1;
    }
}

// Run ends are inclusive and the first matching run wins; a default run, 0 to -1, matches nothing.
uint8_t bidiLevelAt(int32_t c, std::span<const RunBidiLevel> runs) {
    for (const RunBidiLevel& run : runs) {
        if (c >= run.firstCharacter && c <= run.lastCharacter) return run.level;
    }
    return 0;
}

namespace {

bool breaksCursiveJoin(const UnicodeEntryArray& characters, std::span<const RunBidiLevel> runs,
                       int32_t position, int step) {
    const auto n = static_cast<int32_t>(characters.size());
    if (position < 0 || position >= n) return false;
    // The side of a character that faces its previous neighbour is its forward side.
    const bool forward = step > 0;
    // The side tested is the one facing the walk. A transparent character at the position itself
    // gives 2 and so counts as not joining.
    if (joinClass(!forward, characters[position].codePoint) != 0) return false;
    const uint8_t level = bidiLevelAt(position, runs);
    // For beh followed by alef, walking forward from beh finds both facing sides joining and
    // answers true; from alef towards a following beh the test above already fails. Marks in
    // between are skipped, but a change of level, even at a mark, ends the walk, as does the end
    // of the text.
    for (int32_t k = position + step; k >= 0 && k < n; k += step) {
        if (bidiLevelAt(k, runs) != level) return false;
        const int back = joinClass(forward, characters[k].codePoint);
        if (back != 2) return back == 0;
    }
    return false;
}

}  // namespace

bool breaksCursiveJoinForward(const UnicodeEntryArray& characters,
                              std::span<const RunBidiLevel> runs, int32_t position) {
    return breaksCursiveJoin(characters, runs, position, 1);
}

bool breaksCursiveJoinBackward(const UnicodeEntryArray& characters,
                               std::span<const RunBidiLevel> runs, int32_t position) {
    return breaksCursiveJoin(characters, runs, position, -1);
}

void mergeMetrics(LineMetrics& target, const LineMetrics& other) {
    // The copy takes the whole record, ownerData included; assignMetrics is the variant that keeps
    // the target's own.
    if (target.isEmpty()) {
        target = other;
        return;
    }
    if (target.vertical != other.vertical) return;
    target.fontSize = std::max(target.fontSize, other.fontSize);
    target.xHeight = std::max(target.xHeight, other.xHeight);
    target.capHeight = std::max(target.capHeight, other.capHeight);
    target.minHeight = std::max(target.minHeight, other.minHeight);
    // The heights are kept because target.lineHeight is overwritten next, while
    // mergedVerticalExtent has to compare the heights from before the merge.
    const float otherHeight = other.lineHeight;
    const float targetHeight = target.lineHeight;
    target.lineHeight = std::max(target.lineHeight, other.lineHeight);
    // The line height has already been raised, so in vertical mode the ascent alone decides this
    // test.
    if (within(target, other)) return;
    if (within(other, target)) {
        target.ascent = other.ascent;
        target.descent = other.descent;
        return;
    }
    // Neither record holds the other, so the box grows on both sides. Ascent 10, descent -4 and
    // height 14 merged with 12, -3 and 15 give 12 and -4; the candidate of 16 then exceeds 15 and
    // becomes the line height.
    target.ascent = std::max(target.ascent, other.ascent);
    float candidate;
    if (target.vertical == 0) {
        target.descent = std::min(target.descent, other.descent);
        candidate = target.ascent - target.descent;
    } else {
        // target.descent is still the old value at this point; only the height has to be put back
        // in the copy.
        LineMetrics a = target, b = other;
        a.lineHeight = targetHeight;
        b.lineHeight = otherHeight;
        target.descent = mergedVerticalExtent(a, b);
        // The merged vertical extent can have either sign, hence the absolute value.
        candidate = target.ascent + std::fabs(target.descent);
    }
    // The candidate is rounded to a whole number, but the maximum keeps the line height from
    // shrinking below either input.
    target.lineHeight =
        std::max(target.lineHeight, static_cast<float>(lineLayoutRoundHeight(candidate)));
}

void assignMetrics(LineMetrics& target, const LineMetrics& other) {
    // Saved first, because the assignment below replaces the whole record.
    const int32_t kept[2] = {target.ownerData[0], target.ownerData[1]};
    target = other;
    target.ownerData[0] = kept[0];
    target.ownerData[1] = kept[1];
}

bool nestedSpanEnabled(const RenderDocSection* context) {
    return context == nullptr || context->isDocumentFeatureEnabled("nested_span");
}

// A descent of -3 gives 3. In vertical mode the result is the negated midpoint of the box: 10 and
// -6 give -2, and a symmetric box gives 0.
float baselineOffset(const LineMetrics& metrics) {
    return metrics.vertical != 0 ? -(metrics.ascent + metrics.descent) / 2 : -metrics.descent;
}

void anchorMetrics(LineMetrics& m, qzsdk::SymbolID anchor, const LineMetrics& reference, int side) {
    m.baselineStyle = anchor;
    // The height is taken before any edge moves; each anchored branch sets one edge and derives
    // the other from it, so the box keeps this height.
    const float height = std::max(m.minHeight, m.ascent - m.descent);
    if (m.vertical == 0 && (anchor == textsym::kTop || anchor == textsym::kTextTop)) {
        // On the other sides the record keeps its own ascent and only the descent is recomputed.
        // With a height of 10 and a reference ascent of 12, the box runs from 12 down to 2.
        if (side == 0 || side == 3) m.ascent = reference.ascent;
        m.descent = m.ascent - height;
    } else if (m.vertical == 0 && (anchor == textsym::kBottom || anchor == textsym::kTextBottom)) {
        m.descent = reference.descent;
        m.ascent = m.descent + height;
    } else if (anchor == textsym::kCenter || m.vertical != 0) {
        // The middle is computed before m is written, which matters when the reference is m
        // itself. An x-height of 5 and a descent of -3 give 4, so a height of 10 spans 9 to -1.
        // Vertical records centre on 0 whatever the anchor.
        const float middle = m.vertical != 0 ? 0.0f : (reference.xHeight - reference.descent) / 2;
        m.ascent = middle + height / 2;
        m.descent = m.ascent - height;
    } else if (m.minHeight != 0) {
        // For the remaining anchors a minimum height replaces the ascent, and the descent stays as
        // it was.
        m.ascent = m.minHeight;
    }
}

float baselineShiftFor(fontaccess::FontInstance* font, qzsdk::SymbolID baselineStyle, float size) {
    if (font == nullptr) return 0;
    if (baselineStyle == textsym::kSuperscript) {
        // With size 10 and a font shift of 2 this gives -6.7 - 2 = -8.7.
        if (size != 0) return -0.67f * size - font->getBaselineShift();
        return font->getBaselineShift() + font->getDescent();
    }
    return font->getBaselineShift();
}

float baselineShiftFor(fontaccess::FontInstance* font, const qzsdk::PropertyValue& baselineStyle,
                       float size) {
    // The kind is checked first because the payload is used as a symbol below.
    if (baselineStyle.getKind() != qzsdk::PropertyValue::kSymbol) return 0;
    return baselineShiftFor(font, baselineStyle.getPayload(), size);
}

float ascentFor(fontaccess::FontInstance* font, bool vertical) {
    if (font == nullptr) return 0;
    // Vertical text is centred on its axis: size 12 gives 6 here and -6 from descentFor.
    return vertical ? font->getSize() * 0.5f : font->getAscent();
}

float descentFor(fontaccess::FontInstance* font, bool vertical) {
    if (font == nullptr) return 0;
    return vertical ? -font->getSize() * 0.5f : font->getDescent();
}

float middleFor(fontaccess::FontInstance* font, bool vertical) {
    if (font == nullptr || vertical) return 0;
    return font->getXHeight() * 0.5f;
}

void clearInlineEdge(RenderPropertyList& properties, bool startSide) {
    const qzsdk::SymbolID* names =
        startSide ? textsym::kStartInlineEdges : textsym::kEndInlineEdges;
    // One count serves both name tables, so the start and end lists must stay the same length.
    for (size_t i = 0; i < textsym::kInlineEdgeCount; ++i) {
        properties.setProperty(names[i], qzsdk::PropertyValue::Zero, true);
    }
}

bool isDropCapCandidate(const RenderPropertyList& properties, int32_t length) {
    const qzsdk::PropertyValue style = properties.getProperty(textsym::kBaselineStyle);
    // A style value that is not a symbol counts as not superscript, and a length of 0 passes the
    // test as well.
    const bool superscript = style.getKind() == qzsdk::PropertyValue::kSymbol &&
                             style.getPayload() == textsym::kSuperscript;
    return !superscript && length < 2;
}

qzsdk::SymbolID linkDecorationProperty(bool vertical, uint8_t languageCode) {
    // Both conditions are needed: vertical text with another language code still gets the
    // underline.
    return vertical && languageCode == 80 ? textsym::kOverline : textsym::kUnderline;
}

}  // namespace qz

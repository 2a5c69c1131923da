// Small helpers shared by all of text layout: the links between characters and glyph
// clusters, white-space and cursive-joining tests, merging and anchoring of line metrics, and
// the default decoration of links.
#pragma once

#include <cstdint>
#include <span>

#include "qz/render/text/LineMetrics.h"
#include "qz/render/text/UnicodeEntry.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz::fontaccess {
class FontInstance;
}

namespace qz {

class RenderDocSection;
class RenderPropertyList;

// How a group of characters maps onto glyph clusters.
enum GroupMapping : int {
    kOneToOne = 0,    // one character, one cluster
    kLigature = 1,    // several characters, one cluster
    kOneToMany = 2,   // one character, several clusters
    kManyToMany = 3,  // several characters, several clusters
};

// An inclusive range of character or cluster indices; empty when last < first.
struct InclusiveRange {
    int32_t first = 0;
    int32_t last = -1;
};

// The group of characters [firstChar, lastChar] on the clusters [firstCluster, lastCluster]
// found by the group searches.
struct CharacterGroup {
    int32_t firstChar = 0;
    int32_t lastChar = 0;
    int32_t firstCluster = 0;
    int32_t lastCluster = 0;
    GroupMapping mapping = kOneToOne;
};

// Links the characters [firstChar, lastChar] and the clusters [firstCluster, lastCluster] as
// one group and answers its mapping; the first character links to the first cluster, interior
// entries to -1. Nothing (kOneToOne) when either array is empty or an index is outside it.
GroupMapping setGroupMapping(UnicodeEntryArray& characters, GlyphEntryVector& glyphs,
                             int32_t firstChar, int32_t lastChar, int32_t firstCluster,
                             int32_t lastCluster);

// The group that holds character c, searched inside the given character and cluster ranges
// (the whole arrays without them). A character outside its range gives a group of itself.
// Every step of a line walk asks for one, and most characters are a group of their own on a
// cluster of their own: that case is answered here, the search below does the rest.
CharacterGroup searchGroupOfCharacter(int32_t c, const UnicodeEntryArray& characters,
                                      InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                      InclusiveRange clusterRange);
inline CharacterGroup findGroupOfCharacter(int32_t c, const UnicodeEntryArray& characters,
                                           InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                           InclusiveRange clusterRange) {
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
        if (own >= 0 && static_cast<uint32_t>(own) < count && clusters[own].cluster == c) {
            const auto apart = [&](int32_t neighbour) {
                const int32_t g = entries[neighbour].glyph;
                return g >= 0 && static_cast<uint32_t>(g) < count && g != own &&
                       clusters[g].cluster != c;
            };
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
CharacterGroup findGroupOfCharacter(int32_t c, const UnicodeEntryArray& characters,
                                    const GlyphEntryVector& glyphs);
// The group that holds glyph cluster g. A cluster that names a character of the paragraph is
// answered here; the search below walks back over interior clusters.
CharacterGroup searchGroupOfCluster(int32_t g, const UnicodeEntryArray& characters,
                                    InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                    InclusiveRange clusterRange);
inline CharacterGroup findGroupOfCluster(int32_t g, const UnicodeEntryArray& characters,
                                         InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                         InclusiveRange clusterRange) {
    const int32_t count = static_cast<int32_t>(glyphs.count);
    if (g >= clusterRange.first && g >= 0 && g <= clusterRange.last && g < count) {
        const int32_t c = glyphs.data()[g].cluster;
        if (c >= 0 && static_cast<size_t>(c) < characters.size()) {
            return findGroupOfCharacter(c, characters, charRange, glyphs, clusterRange);
        }
    }
    return searchGroupOfCluster(g, characters, charRange, glyphs, clusterRange);
}
CharacterGroup findGroupOfCluster(int32_t g, const UnicodeEntryArray& characters,
                                  const GlyphEntryVector& glyphs);

// Unicode White_Space; U+3000 only when asked.
bool isSpaceForJustification(uint32_t c, bool includeIdeographicSpace);

// How a character joins on one side: 0 it joins, 1 it does not, 2 it is transparent.
int joinClass(bool forwardSide, uint32_t c);

// A stretch of characters at one bidi level.
struct RunBidiLevel {
    int32_t firstCharacter = 0;
    int32_t lastCharacter = -1;
    uint8_t level = 0;
};

// The level of the run holding character c, 0 outside the runs.
uint8_t bidiLevelAt(int32_t c, std::span<const RunBidiLevel> runs);
// Whether the character at the position joins its next (previous) neighbour of the same
// level, transparent characters looked through, and that neighbour joins back: a line break
// there would cut a cursive connection.
bool breaksCursiveJoinForward(const UnicodeEntryArray& characters,
                              std::span<const RunBidiLevel> runs, int32_t position);
bool breaksCursiveJoinBackward(const UnicodeEntryArray& characters,
                               std::span<const RunBidiLevel> runs, int32_t position);

// Merges other into target: an empty target takes a copy; records of different modes are left
// alone; otherwise the sizes take the larger value and the extents grow to hold both.
void mergeMetrics(LineMetrics& target, const LineMetrics& other);
// Copies other into target, except the owner's fields.
void assignMetrics(LineMetrics& target, const LineMetrics& other);
// How far the baseline lies above the bottom of the metrics' box (centred in vertical mode).
float baselineOffset(const LineMetrics& metrics);
// Whether nested spans decorate and shift as a tree: true without a render context, else
// when the context's document enables the "nested_span" content feature.
bool nestedSpanEnabled(const RenderDocSection* context);
// Applies a baseline_style anchor to the metrics against a reference record (the record
// itself, the paragraph's metrics or the paragraph's default metrics); side is the logical
// side the text runs along.
void anchorMetrics(LineMetrics& metrics, qzsdk::SymbolID anchor, const LineMetrics& reference,
                   int side);

// The raise of a run's baseline for its baseline style: for superscript with a size,
// -0.67 × size less the font's script shift; for superscript without one, that shift plus the
// font's descent; otherwise the font's own script shift. 0 without a font.
float baselineShiftFor(fontaccess::FontInstance* font, qzsdk::SymbolID baselineStyle, float size);
// The same for a baseline_style property value; 0 for an unset or non-symbol value.
float baselineShiftFor(fontaccess::FontInstance* font, const qzsdk::PropertyValue& baselineStyle,
                       float size);
// Horizontal runs use the font's ascent and (negative) descent, vertical ones plus and minus
// half its size; the middle is half the x-height, 0 in vertical runs. All 0 without a font.
float ascentFor(fontaccess::FontInstance* font, bool vertical);
float descentFor(fontaccess::FontInstance* font, bool vertical);
float middleFor(fontaccess::FontInstance* font, bool vertical);

// Sets to 0 the inline-box edges of the start (left) or end (right) side: padding, margin,
// border weight and the side's two border radii. For an inline box split across lines.
void clearInlineEdge(RenderPropertyList& properties, bool startSide);
// Whether a style and text length may start a drop cap: baseline_style unset or not
// superscript, and fewer than 2 characters.
bool isDropCapCandidate(const RenderPropertyList& properties, int32_t length);

// The decoration of links: an overline for vertical Japanese text, else an underline.
qzsdk::SymbolID linkDecorationProperty(bool vertical, uint8_t languageCode);

}  // namespace qz

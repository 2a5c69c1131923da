// Small helpers shared by all of text layout: the links between characters and glyph
// clusters, white-space and cursive-joining tests, merging and anchoring of line metrics, and
// the default decoration of links.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "qz/render/text/CharacterGroup.h"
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

// Links the characters [firstChar, lastChar] and the clusters [firstCluster, lastCluster] as
// one group and answers its mapping; the first character links to the first cluster, interior
// entries to -1. Nothing (kOneToOne) when either array is empty or an index is outside it.
GroupMapping setGroupMapping(UnicodeEntryArray& characters, GlyphEntryVector& glyphs,
                             int32_t firstChar, int32_t lastChar, int32_t firstCluster,
                             int32_t lastCluster);

// The group that holds character c, searched inside the given character and cluster ranges
// (the whole arrays without them). A character outside its range gives a group of itself.
// Every step of a line walk asks for one. Once the paragraph's group table is built, a group
// it holds that lies inside both ranges is the answer: the search inside the ranges grows
// over the same links and stops at the same ends. Otherwise the links are read: the common
// case (a character that is a group of its own on a cluster of its own) first, the search for
// the rest.
CharacterGroup searchGroupOfCharacter(int32_t c, const UnicodeEntryArray& characters,
                                      InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                      InclusiveRange clusterRange);
// The two steps of the search. Whether characters x and x + 1 (both in the array) belong to one
// group: either is interior, both link to one cluster, or a cluster of one links back to the
// other. And the group of the characters [firstChar, lastChar] once they are known: the
// clusters they link to, grown over interior clusters and those naming the first character,
// up to clusterLimit.
inline bool linksToNext(const UnicodeEntryArray& characters, const GlyphEntryVector& glyphs,
                        int32_t x) {
    const int32_t gx = characters[static_cast<size_t>(x)].glyph;
    const int32_t gy = characters[static_cast<size_t>(x) + 1].glyph;
    if (gx == -1 || gy == -1) return true;
    const uint32_t count = glyphs.count;
    if (gx < 0 || gy < 0 || static_cast<uint32_t>(gx) >= count ||
        static_cast<uint32_t>(gy) >= count) {
        return false;
    }
    const GlyphEntry* clusters = glyphs.data();
    return gx == gy || clusters[gy].cluster == x || clusters[gx].cluster == x + 1;
}
inline CharacterGroup groupOfCharacters(int32_t firstChar, int32_t lastChar,
                                        const UnicodeEntryArray& characters,
                                        const GlyphEntryVector& glyphs, int32_t clusterLimit) {
    const auto mappingOf = [](int32_t a, int32_t b, int32_t c, int32_t d) {
        if (a == b) return c == d ? kOneToOne : kOneToMany;
        return c == d ? kLigature : kManyToMany;
    };
    const uint32_t count = glyphs.count;
    const int32_t first = characters[static_cast<size_t>(firstChar)].glyph;
    const int32_t last = characters[static_cast<size_t>(lastChar)].glyph;
    if (first < 0 || last < 0 || static_cast<uint32_t>(first) >= count ||
        static_cast<uint32_t>(last) >= count) {
        const int32_t cluster = first > 0 ? first : 0;
        return CharacterGroup{firstChar, lastChar, cluster, cluster,
                              mappingOf(firstChar, lastChar, 0, 0)};
    }
    const GlyphEntry* clusters = glyphs.data();
    const int32_t firstCluster = first < last ? first : last;
    int32_t lastCluster = first < last ? last : first;
    const int32_t limit = clusterLimit < static_cast<int32_t>(count) - 1
                              ? clusterLimit
                              : static_cast<int32_t>(count) - 1;
    while (lastCluster < limit) {
        const int32_t owner = clusters[lastCluster + 1].cluster;
        if (owner != -1 && owner != firstChar) break;
        ++lastCluster;
    }
    return CharacterGroup{firstChar, lastChar, firstCluster, lastCluster,
                          mappingOf(firstChar, lastChar, firstCluster, lastCluster)};
}
CharacterGroup readGroupOfCharacter(int32_t c, const UnicodeEntryArray& characters,
                                    InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                    InclusiveRange clusterRange);
inline CharacterGroup findGroupOfCharacter(int32_t c, const UnicodeEntryArray& characters,
                                           InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                           InclusiveRange clusterRange) {
    const CharacterGroupTable& table = glyphs.groups;
    if (table.answersFor(std::to_address(characters.begin()), std::to_address(characters.end()),
                         glyphs.count)) {
        const CharacterGroup* known = table.groupOf(c);
        if (known != nullptr && known->firstChar >= charRange.first &&
            known->lastChar <= charRange.last && known->lastCluster <= clusterRange.last) {
            return *known;
        }
    }
    return readGroupOfCharacter(c, characters, charRange, glyphs, clusterRange);
}
CharacterGroup findGroupOfCharacter(int32_t c, const UnicodeEntryArray& characters,
                                    const GlyphEntryVector& glyphs);
// The group that holds glyph cluster g. With the group table, a cluster whose walk back over
// interior clusters it knows to end inside the cluster range is answered from it; otherwise
// a cluster that names a character of the paragraph is answered from its links and the search
// walks back over interior clusters.
CharacterGroup searchGroupOfCluster(int32_t g, const UnicodeEntryArray& characters,
                                    InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                    InclusiveRange clusterRange);
CharacterGroup readGroupOfCluster(int32_t g, const UnicodeEntryArray& characters,
                                  InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                  InclusiveRange clusterRange);
inline CharacterGroup findGroupOfCluster(int32_t g, const UnicodeEntryArray& characters,
                                         InclusiveRange charRange, const GlyphEntryVector& glyphs,
                                         InclusiveRange clusterRange) {
    const CharacterGroupTable& table = glyphs.groups;
    if (table.answersFor(std::to_address(characters.begin()), std::to_address(characters.end()),
                         glyphs.count)) {
        const int32_t lowest = clusterRange.first > 0 ? clusterRange.first : 0;
        const CharacterGroupTable::ClusterOwner* owner = table.ownerOf(g);
        if (owner != nullptr && g >= lowest && g <= clusterRange.last && owner->anchor >= lowest) {
            const int32_t c = owner->character;
            if (c < 0) {
                return CharacterGroup{0, 0, g, g, kOneToOne};
            }
            const CharacterGroup& known = table.groupAt(c);
            if (known.firstChar >= charRange.first && known.lastChar <= charRange.last &&
                known.lastCluster <= clusterRange.last) {
                return known;
            }
            return readGroupOfCharacter(c, characters, charRange, glyphs, clusterRange);
        }
    }
    return readGroupOfCluster(g, characters, charRange, glyphs, clusterRange);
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

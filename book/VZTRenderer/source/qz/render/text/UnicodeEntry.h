// A paragraph's text as the layout holds it: one character entry per code point and one glyph
// entry per glyph, linked both ways, shared by the paragraph's layout, runs and lines.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <unicode/uversion.h>

#include "qz/render/text/CharacterGroupTable.h"

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace qz {

// Flags of a character entry.
enum UnicodeEntryFlag : uint16_t {
    kClusterStart = 0x0001,         // first character of a grapheme cluster
    kClusterEnd = 0x0002,           // last character of a grapheme cluster
    kWordStart = 0x0004,            // first character of a word (also the title-case start)
    kWordEnd = 0x0008,              // last character of a word
    kEmphasisMark = 0x0010,         // the character carries an emphasis mark
    kBreakAllowed = 0x0020,         // a line may break after this character
    kBreakMandatory = 0x0040,       // a line must break after this character (with kBreakAllowed)
    kSingleWhiteSpace = 0x0080,     // white space forming a one-character cluster
    kDetachedObject = 0x0100,       // placeholder of an object laid out outside the line
    kTextContainerObject = 0x0200,  // placeholder of an object that is a text container
    kAnnotationBase = 0x0400,       // base character of a grouped annotation
    kPerCharacterBaseA = 0x0800,    // with the group bits on per-character annotation bases
    kAnnotationGroupStart = 0x1000,
    kPerCharacterBaseB = 0x2000,
    kPerCharacterBaseC = 0x4000,
    kAnnotationGroupEnd = 0x8000,
};

// One code point of a paragraph.
struct UnicodeEntry {
    uint32_t codePoint = 0;
    // First glyph of the character's cluster; -1 for an interior character of a group.
    int32_t glyph = 0;
    uint16_t flags = 0;
    // The justifier's character class of the cluster, on every character of it.
    uint8_t justifyClass = 0;
    // Punctuation alignment of the cluster on its first character (0 none, 1 opening,
    // 2 middle, 3 closing).
    uint8_t punctuationAlignment = 0;

    bool has(uint16_t flag) const { return (flags & flag) != 0; }
};
static_assert(offsetof(UnicodeEntry, codePoint) == 0, "the code point leads the entry");

using UnicodeEntryArray = std::vector<UnicodeEntry>;
using UnicodeEntries = std::shared_ptr<UnicodeEntryArray>;

// One glyph of a paragraph. Positions are in the line's content box, y upward positive.
struct GlyphEntry {
    static constexpr int32_t kMissingGlyph = 0;
    static constexpr int32_t kNoGlyph = -2;  // nothing to draw (line ends, controls)

    float x = 0;
    float y = 0;
    float advance = FLT_MAX;
    float naturalAdvance = FLT_MAX;
    float offsetMain = 0;
    float offsetCross = 0;
    // First character of the glyph's cluster; -1 for an interior glyph of a group.
    int32_t cluster = 0;
    int32_t glyphId = 0;
    float cellStart = 0;      // FLT_MAX: not set
    float cellEnd = FLT_MIN;  // FLT_MIN: not set
    float savedCellStart = 0;
    float savedCellEnd = FLT_MIN;

    // Left edge of the cell relative to x; 0 until set.
    float getCellStart() const { return cellStart == FLT_MAX ? 0.0f : cellStart; }
    // Right edge of the cell relative to x; the advance until set.
    float getCellEnd() const { return cellEnd == FLT_MIN ? advance : cellEnd; }
};

// The glyphs of a paragraph, made with room to spare for glyphs added later (an ellipsis).
class GlyphEntryVector {
  public:
    // Entries for n characters: n + n / 16 made (twice that below 16), n of them in use, each
    // glyph's cluster its own index.
    explicit GlyphEntryVector(uint32_t characterCount);

    uint32_t count = 0;  // entries in use

    uint32_t capacity() const { return static_cast<uint32_t>(entries_.size()); }
    GlyphEntry& operator[](uint32_t i) { return entries_[i]; }
    const GlyphEntry& operator[](uint32_t i) const { return entries_[i]; }
    GlyphEntry* data() { return entries_.data(); }
    const GlyphEntry* data() const { return entries_.data(); }
    // Makes room for at least n entries; new ones take the default values.
    void reserveEntries(uint32_t n);

    // The groups of the paragraph, once its text is shaped (see CharacterGroupTable).
    CharacterGroupTable groups;

  private:
    std::vector<GlyphEntry> entries_;
};

using GlyphEntries = std::shared_ptr<GlyphEntryVector>;

// Marks grapheme clusters on the entries with the character break iterator: kClusterStart on
// the first and kClusterEnd on the last character of each. An object placeholder (U+FFFC)
// ends its cluster; a halfwidth voiced or semi-voiced sound mark starts its own.
void markGraphemeClusters(icu::BreakIterator& characterBreaks, UnicodeEntryArray& characters);

}  // namespace qz

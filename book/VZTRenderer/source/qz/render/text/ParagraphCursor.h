// A cursor over a paragraph's formatted text, or over the runs of one text line, that keeps
// the character position, the glyph cluster position and the current run in step across
// ligatures, decompositions and reordering (character groups).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/UnicodeEntry.h"

namespace qz {

class RunFontInfo;
class TextLine;

// One glyph group as the cursor hands it out: its code points and, per glyph, its id,
// position, offset, advance and the run font's extents for it (empty extents without a
// font).
struct GlyphGroup {
    std::vector<uint32_t> codePoints;
    std::vector<int32_t> glyphIds;
    std::vector<float> x, y;
    std::vector<float> offsetMain, offsetCross;
    std::vector<float> advances;
    std::vector<fontaccess::GlyphExtents> extents;
    int32_t firstChar = 0, lastChar = -1;
    int32_t firstCluster = 0, lastCluster = -1;
};

// One word or grapheme cluster of a line as the cursor's unit steps hand it out.
struct TextUnit {
    static constexpr uint32_t kStartsAtBoundary = 0x1;
    static constexpr uint32_t kEndsAtBoundary = 0x2;

    int32_t firstChar = 0;
    int32_t charCount = 0;
    // The runs the unit spans, with its number of characters in each.
    std::vector<std::pair<int32_t, int32_t>> runCounts;
    float x = 0, width = 0;
    float ascent = 0, lineHeight = 0, descent = 0;
    uint8_t bidiLevel = 0;
    uint32_t flags = 0;
};

class ParagraphCursor {
  public:
    static constexpr int kGraphemeUnits = 1;

    ParagraphCursor() = default;
    // A copy keeps the position but not the current group.
    ParagraphCursor(const ParagraphCursor& other);
    ParagraphCursor& operator=(const ParagraphCursor& other);
    // A cursor over the runs of a text line.
    ParagraphCursor(TextLine& line, bool fromEnd);

    // Positioning.
    void init(std::vector<TextRun>* runs, UnicodeEntryArray* characters, GlyphEntryVector* glyphs,
              int unitMode);
    void initOverLine(TextLine& line, bool fromEnd);
    // Moves to character c; answers the mapping of its group.
    int seekToCharacter(int32_t c);
    bool nextCharacter();
    bool previousCharacter();
    // Inline: the line walks take it for every cluster.
    bool nextCluster() {
        if (empty() || atEnd) return false;
        if (cluster + 1 > lastCluster) {
            charIndex = lastChar;
            cluster = lastCluster;
            atEnd = true;
            return false;
        }
        ++cluster;
        // Most steps stay inside the current run.
        const TextRun* current = currentRun();
        if (current == nullptr || cluster < current->firstGlyph || cluster > current->lastGlyph) {
            moveRunTo(cluster, true);
        }
        lookupGroupOfCluster(cluster);
        charIndex = groupLastChar;
        atStart = false;
        moved = true;
        return true;
    }
    bool previousCluster();
    bool atGroupStartOrEnd() const { return atEnd || cluster == groupFirstCluster; }
    void skipNonWordStart();
    // The position moved past characters that are stepped over (flags 0x80 or 0x100).
    int32_t skipSteppedOver(int32_t position, bool backwards) const;
    const RunFontInfo* getFontInfo() const;
    bool isNoBreakRun();
    bool isNoBreakUpTo(int32_t c);
    // Whether the run's style keeps its text on one line.
    static bool isNoBreak(const TextRun& r);

    // Tests on the current group.
    void getGroupFlags(uint16_t& firstFlags, uint16_t& lastFlags) const;
    bool isWordSpaceClass() const;
    bool isClusterEndTab() const;
    bool isObjectReplacement() const;
    bool isControl() const;
    bool isWhiteSpace() const;
    bool isIdeographicSpace() const;
    // The justifier's hang answers for the current character (0 for a group); any type with
    // the justifier's getHangType and getLineEndHangType serves.
    template <typename JustifierType>
    int getHangType(const JustifierType& justifier) const {
        return singleCharacter() && !empty() ? justifier.getHangType(currentCode()) : 0;
    }
    template <typename JustifierType>
    int getLineEndHangType(const JustifierType& justifier) const {
        return singleCharacter() && !empty() ? justifier.getLineEndHangType(currentCode()) : 0;
    }
    void getBreakFlags(bool& forced, bool& opportunity, bool& inAnnotation,
                       bool& annotationEnd) const;
    // The group's first glyph takes the advance, its other glyphs none and an empty cell.
    void setClusterAdvance(float advance);

    // Fills out with the current group and moves past it; false at the end.
    bool nextGlyphGroup(GlyphGroup& out, bool& runChanged);

    // Line iteration: the rectangle of characters first..first+count-1 on the line as x,
    // width and height (largest ascent less smallest descent of the runs touched), with the
    // largest ascent and cap height of those runs; trailing white space is left out unless
    // kept.
    struct RangeMeasure {
        float x = 0, width = 0, height = 0;
    };
    RangeMeasure measureRange(int32_t first, int32_t count, float& outAscent, float& outCapHeight,
                              bool keepTrailingSpace);

    // The next (previous) word, or grapheme cluster in grapheme mode, of the line; characters
    // stepped over are skipped. False when there is none. After the unit the cursor is at the
    // end when the next position lies past the line's last character, or on it when the line
    // ends hyphenated or in a dash (bit 0 of its hyphen history).
    bool nextUnit(TextUnit& out, const TextLine& line);
    bool previousUnit(TextUnit& out);

    // Line iteration: the character at x (-1 outside the line's runs), and the group's last
    // character through lastOut.
    int32_t hitTest(const TextLine& line, float x, int32_t* lastOut = nullptr);
    // The same with the runs' visual order given (empty: logical order).
    int32_t hitTest(const std::vector<int32_t>& visualOrder, float x, int32_t* lastOut = nullptr);

    TextRun* currentRun() const {
        if (runs == nullptr || run < 0 || run >= static_cast<int32_t>(runs->size())) return nullptr;
        return &(*runs)[run];
    }

    std::vector<TextRun>* runs = nullptr;
    int32_t run = -1;  // index of the current run in runs; -1 before the first
    GlyphEntryVector* glyphs = nullptr;
    int32_t cluster = -1;
    int32_t unitMode = kGraphemeUnits;
    UnicodeEntryArray* chars = nullptr;
    int32_t charIndex = -1;
    int32_t firstChar = -1, lastChar = -1;
    int32_t firstCluster = -1, lastCluster = -1;
    int32_t groupFirstChar = 0, groupLastChar = 0, groupFirstCluster = 0, groupLastCluster = 0;
    int32_t noBreakCache = -1;
    bool atEnd = false, atStart = false, moved = false;

  private:
    bool empty() const { return runs == nullptr || runs->empty() || chars == nullptr; }
    // Moves run to the one that holds character c (or glyph g when byCluster).
    void moveRunTo(int32_t index, bool byCluster);
    void setRun(int32_t r);
    int lookupGroupOfCharacter(int32_t c);
    // Inline: every cluster step takes it.
    void lookupGroupOfCluster(int32_t g) {
        const TextRun& r = (*runs)[run];
        const CharacterGroup group =
            findGroupOfCluster(g, *chars, InclusiveRange{r.firstChar, r.lastChar}, *glyphs,
                               InclusiveRange{r.firstGlyph, r.lastGlyph});
        groupFirstChar = group.firstChar;
        groupLastChar = group.lastChar;
        groupFirstCluster = group.firstCluster;
        groupLastCluster = group.lastCluster;
    }
    bool singleCharacter() const { return groupFirstChar == groupLastChar; }
    uint32_t currentCode() const;
    void clearGroup();
    void fillUnit(TextUnit& out, int32_t first, int32_t last);
    int32_t runOfCharacter(int32_t c) const;
};

}  // namespace qz

// The band in which a paragraph places its next line, as the paragraph layout and its frame
// pass it between them, and the small operations on it: continuing from a laid-out line,
// narrowing by exclusions and applying start and end insets.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {
class TextLine;
}

namespace qz::text {

struct LineSlot {
    // The exclusion edges that narrowed the band (not owned).
    std::vector<const ShapeEdge*> exclusions;
    // The band in the content's coordinates; width 0 means no band.
    float x = 0;
    float y = 100000.0f;
    float width = 0;
    float height = 1.0f;
    // How far exclusions moved the left and right edges inwards.
    float leftInset = 0;
    float rightInset = 0;
    // Whole pixels: below the previous paragraph, the top margin of the line continued from,
    // and above the next line.
    int32_t spaceAfter = 0;
    int32_t topMargin = 0;
    int32_t spaceBefore = 0;
    // The column of the band; -1 before the first band.
    int32_t columnIndex = -1;
    uint8_t narrowed = 0;
    uint8_t isFootnote = 0;
    // One bit per earlier line, bit 0 the most recent: that line ended with a hyphen.
    uint8_t hyphenHistory = 0;

    bool isEmpty() const { return width == 0; }
    Rectangle rect() const { return Rectangle{x, y, width, height}; }
    // Starts the history of a new band: every earlier line moves up by one bit.
    void shiftHyphenHistory() { hyphenHistory = static_cast<uint8_t>(hyphenHistory << 1); }
    // Records whether the line just placed in this band ended with a hyphen or a dash.
    void markHyphenated(bool hyphenated) {
        hyphenHistory =
            static_cast<uint8_t>(hyphenated ? (hyphenHistory | 1u) : (hyphenHistory & ~1u));
    }
};

// What a slot continues from: the last laid-out line of the paragraph.
struct LaidOutLine {
    int32_t columnIndex = -1;
    Rectangle borderBox;
    float marginTop = 0;
    float marginBottom = 0;
    uint32_t state = 0;  // bit 0: the line's band was narrowed
    uint8_t hyphenHistory = 0;
};

// Fills a slot from the last line: its column, its border box (a negative height raises y),
// no insets, the top margin and the space after from the line's margins, the narrowed flag
// from the line's state and the line's hyphenation history.
void continueLineSlot(LineSlot& slot, const LaidOutLine& line);
// The same from a text line: its border box in its container's coordinates.
void continueLineSlot(LineSlot& slot, const TextLine& line);

// Whether a float of the flag sets (0x1 left, 0x2 right) stands on the side: left, right or
// both (either).
bool hasFloatOnSide(std::span<const uint32_t> floatFlags, qzsdk::SymbolID side);

// Narrows the slot's band so that it avoids an exclusion rectangle (or one edge band of an
// exclusion path); when it changed, the slot is marked narrowed and its insets grow by how far
// each edge moved. True when the band changed.
bool narrowSlot(LineSlot& slot, const Rectangle& exclusion, float minHeight);
bool narrowSlotByPath(LineSlot& slot, std::span<const ShapeEdge> path, float minHeight);

// Moves the slot's start by start plus the part of startMargin beyond the slot's left inset
// (a negative margin counts fully) and shrinks its width by that plus end plus the part of
// endMargin beyond its right inset.
void applySlotInsets(LineSlot& slot, float start, float end, float startMargin, float endMargin);

// Whether a paragraph is short and set noticeably larger than the body text: its length
// against the characters a line of the width holds (26 per 11.93 em of the reference size) is
// at most 3 lines, and its font size is above the body's and at least 1.35 times it.
bool isLikelyTitle(float width, int32_t length, float fontSize, float bodyFontSize,
                   float referenceFontSize);

// Adds two lengths to a record's two counters for the life of the guard.
template <typename Record>
class CounterGuard {
  public:
    CounterGuard(Record& record, float Record::*first, float Record::*second, float a, float b)
        : record_(record), first_(first), second_(second), a_(a), b_(b) {
        record_.*first_ += a_;
        record_.*second_ += b_;
    }
    ~CounterGuard() {
        record_.*first_ -= a_;
        record_.*second_ -= b_;
    }
    CounterGuard(const CounterGuard&) = delete;
    CounterGuard& operator=(const CounterGuard&) = delete;

  private:
    Record& record_;
    float Record::*first_;
    float Record::*second_;
    float a_;
    float b_;
};

}  // namespace qz::text

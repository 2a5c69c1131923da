// Line slots: continuing from a line, float sides, narrowing by exclusions, insets and the
// title test.
#include "qz/render/text/LineSlot.h"

#include <cmath>

#include "qz/render/text/TextLine.h"

namespace qz::text {

namespace {

// Works on the band in which a paragraph places its next line. A slot is filled from the previous
// line, then narrowed by exclusions, which record in its insets how far each edge moved in, and
// finally indented by applySlotInsets. That order matters, because the margins are reduced by the
// insets recorded before. Two independent tests, for floats on a side and for a likely title, read
// only their arguments.
constexpr qzsdk::SymbolID kLeft = qzsdk::qzSymbol("left");
constexpr qzsdk::SymbolID kRight = qzsdk::qzSymbol("right");
constexpr qzsdk::SymbolID kBoth = qzsdk::qzSymbol("both");

int32_t wholePixels(float v) {
    if (!std::isfinite(v)) return 0;
    // The clamp keeps the rounded value within int32_t. Halves round away from zero, so 2.5 gives
    // 3 and -2.5 gives -3.
    return static_cast<int32_t>(std::lround(std::fmax(std::fmin(v, 1e9f), -1e9f)));
}

// Takes the narrowed band into the slot and records how far each edge moved.
bool takeBand(LineSlot& slot, const Rectangle& before, const Rectangle& after) {
    if (after == before) return false;
    slot.narrowed = 1;
    // The insets add up over several exclusions, and an edge that moved outwards adds nothing. A
    // band from 0 to 400 narrowed to 100 to 380 adds 100 on the left and 20 on the right.
    slot.leftInset += std::fmax(0.0f, after.left() - before.left());
    slot.rightInset += std::fmax(0.0f, before.right() - after.right());
    slot.x = after.left();
    slot.y = after.top();
    slot.width = after.right() - after.left();
    slot.height = after.bottom() - after.top();
    return true;
}

}  // namespace

// Overwrites the position, insets, margins and history, but leaves the slot's exclusions,
// spaceBefore and isFootnote as they were.
void continueLineSlot(LineSlot& slot, const LaidOutLine& line) {
    slot.columnIndex = line.columnIndex;
    const Rectangle& box = line.borderBox;
    slot.x = box.x;
    // A box with y 50 and height -12 becomes a band at y 38 with height 12.
    slot.y = box.height < 0 ? box.y + box.height : box.y;
    slot.width = box.width;
    slot.height = std::fabs(box.height);
    slot.leftInset = 0;
    slot.rightInset = 0;
    slot.topMargin = wholePixels(line.marginTop);
    slot.spaceAfter = wholePixels(line.marginBottom);
    slot.narrowed = static_cast<uint8_t>(line.state & 1u);
    slot.hyphenHistory = line.hyphenHistory;
}

void continueLineSlot(LineSlot& slot, const TextLine& line) {
    LaidOutLine laidOut;
    laidOut.columnIndex = line.columnIndex;
    const Container* parent = line.getParent();
    laidOut.borderBox = line.getBorderRect(parent, parent != nullptr);
    laidOut.marginTop = line.getMarginTop();
    laidOut.marginBottom = line.getMarginBottom();
    laidOut.state = line.getStateFlags() & Container::kTextKindFlag;
    laidOut.hyphenHistory = line.hyphenHistory;
    continueLineSlot(slot, laidOut);
}

bool hasFloatOnSide(std::span<const uint32_t> floatFlags, qzsdk::SymbolID side) {
    uint32_t mask = 0;
    if (side == kLeft)
        mask = 0x1;
    else if (side == kRight)
        mask = 0x2;
    else if (side == kBoth)
        mask = 0x3;
    // Any side other than the three known ones matches no float.
    if (mask == 0) return false;
    for (uint32_t flags : floatFlags) {
        if ((flags & mask) != 0) return true;
    }
    return false;
}

bool narrowSlot(LineSlot& slot, const Rectangle& exclusion, float minHeight) {
    const Rectangle before = slot.rect();
    Rectangle band = before;
    band.avoidRect(exclusion, minHeight);
    return takeBand(slot, before, band);
}

bool narrowSlotByPath(LineSlot& slot, std::span<const ShapeEdge> path, float minHeight) {
    const Rectangle before = slot.rect();
    Rectangle band = before;
    // All edges narrow the same local band before the slot takes it, so the insets grow once, by
    // the total movement.
    for (const ShapeEdge& edge : path) band.avoidShapeEdge(edge, minHeight);
    return takeBand(slot, before, band);
}

void applySlotInsets(LineSlot& slot, float start, float end, float startMargin, float endMargin) {
    // A negative margin counts fully; a positive one only beyond what exclusions already took.
    const float startExtra =
        startMargin < 0 ? startMargin : std::fmax(0.0f, startMargin - slot.leftInset);
    const float endExtra = endMargin < 0 ? endMargin : std::fmax(0.0f, endMargin - slot.rightInset);
    // With a left inset of 30, a start of 10 and a start margin of 50, only 20 of the margin is
    // left, so the band starts 30 further on. Each call moves the slot again, so one band needs
    // one call.
    const float moved = start + startExtra;
    slot.x += moved;
    slot.width -= moved + end + endExtra;
}

bool isLikelyTitle(float width, int32_t length, float fontSize, float bodyFontSize,
                   float referenceFontSize) {
    // The negated comparisons also turn away NaN.
    if (!(width > 0) || !(referenceFontSize > 0) || length < 0) return false;
    // A width of 238.6 at a reference size of 10 gives 52 characters a line, so up to 156
    // characters pass the length test below.
    const float perLine = width / (referenceFontSize * 11.93f) * 26.0f;
    if (!(perLine > 0)) return false;
    if (static_cast<float>(length) / perLine > 3.0f) return false;
    // The first test demands a really larger size: with both sizes 0, the ratio test alone would
    // pass. For a body size of 10, the title needs about 13.5.
    return fontSize - bodyFontSize > 1e-4f && fontSize >= 1.35f * bodyFontSize - 1e-4f;
}

}  // namespace qz::text

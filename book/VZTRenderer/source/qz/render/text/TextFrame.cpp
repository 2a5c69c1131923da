// The search for the band of a paragraph's next line.
#include "qz/render/text/TextFrame.h"

#include <algorithm>
#include <cmath>

namespace qz::text {

namespace {

constexpr qzsdk::SymbolID kTextFrameLeft = qzsdk::qzSymbol("left");
constexpr qzsdk::SymbolID kTextFrameRight = qzsdk::qzSymbol("right");
constexpr qzsdk::SymbolID kTextFrameBoth = qzsdk::qzSymbol("both");

// Narrows the band by the exclusions and refuses it when a float of the cleared side did.
void wrapAroundExclusions(LineSlotPlacement& content, LineSlot& s, qzsdk::SymbolID clearSide) {
    const Point offset = content.contentBoxOffset();
    s.x += offset.x;
    s.y += offset.y;
    std::vector<uint32_t> floats;
    const bool narrowed = content.narrowByExclusions(s, floats);
    s.x -= offset.x;
    s.y -= offset.y;
    if (!narrowed) return;
    s.narrowed = 1;
    const bool clearsLeft = clearSide == kTextFrameLeft || clearSide == kTextFrameBoth;
    const bool clearsRight = clearSide == kTextFrameRight || clearSide == kTextFrameBoth;
    const bool leftHit =
        clearsLeft && hasFloatOnSide(floats, kTextFrameLeft) && s.leftInset >= 0.001f;
    const bool rightHit =
        clearsRight && hasFloatOnSide(floats, kTextFrameRight) && s.rightInset >= 0.001f;
    if (leftHit || rightHit || content.centreFloatsAsBlocks(s)) s.width = 0;
}

}  // namespace

LineSlot findNextLineSlot(LineSlotPlacement& content, const LineSlot& previous,
                          const LineMeasure& measure, qzsdk::SymbolID clearSide, float minWidth,
                          bool force) {
    const float needed = std::max(measure.first, measure.second);
    LineSlot start = previous;
    start.shiftHyphenHistory();
    if (force && content.columnsHoldChild()) force = false;
    const bool stay = force || content.fitTextForced();
    float step = 0;
    // An exclusion of a book can reach far below any page: the search gives up after this many
    // lines instead of walking down to it.
    constexpr int kMaxSteps = 100000;
    for (int tries = 0; tries < kMaxSteps; ++tries) {
        LineSlot s = start;
        s.narrowed = 0;
        float footnote = 0;
        if (s.isFootnote && content.columnHasNoFootnotes(s.columnIndex)) {
            footnote = content.getFootnoteSpacing();
        }
        if (!content.placeLineBox(s, needed + footnote, step, stay) || s.width == 0) {
            return LineSlot{};
        }
        if (content.wrapsText()) wrapAroundExclusions(content, s, clearSide);
        if (minWidth - s.width < 0.001f || !s.narrowed) {
            s.height = measure.first;
            return s;
        }
        if (!(measure.first > 0)) return LineSlot{};
        // The band moves down by one line, and by at least a pixel so that a line height
        // below one cannot hold the search in place.
        const float next = std::trunc(step + measure.first);
        step = next > step ? next : step + 1;
        if (!std::isfinite(step)) return LineSlot{};
    }
    return LineSlot{};
}

bool hasExclusionBelow(std::span<const ShapeEdge> edges, float y) {
    return std::any_of(edges.begin(), edges.end(),
                       [y](const ShapeEdge& e) { return y < e.y + e.height; });
}

bool hasExclusionBelow(std::span<const ShapeEdge> edges, const Rectangle& currentFree,
                       std::span<const Rectangle> laterFree, float y, bool floatsPending) {
    for (const ShapeEdge& e : edges) {
        for (const Rectangle& free : laterFree) {
            if (free.overlapsShapeEdge(e)) return true;
        }
        if (currentFree.overlapsShapeEdge(e) && y < e.y + e.height) return true;
    }
    return floatsPending;
}

}  // namespace qz::text

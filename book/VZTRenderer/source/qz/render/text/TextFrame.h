// The frame through which a paragraph asks its container for page and column geometry, for the
// band of its next line and for the layout of objects anchored in its text; and the search for
// the next band, written over the column and exclusion services of the container.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/text/LineSlot.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IStructure;
}

namespace qz {

class Container;
class LayoutResult;
class ILayoutState;
class PaginationLayoutPolicy;
class RenderPropertyList;
class TextLine;
struct InlineObjectRecord;

namespace text {

// The two heights of a paragraph's line measure: the line's own and the one it needs.
struct LineMeasure {
    float first = 0;
    float second = 0;
};

// A width and height offered to a container created for an inline object.
struct SizeLimit {
    float width = 0;
    float height = 0;
};
using SizeLimits = std::array<SizeLimit, 3>;

class TextFrame {
  public:
    virtual ~TextFrame() = default;
    virtual bool isListMarkerText() const = 0;
    virtual bool isOnPage() const = 0;
    virtual bool usesModelWordIteration() const = 0;
    virtual bool continueFloatsFromPreviousPage(ILayoutState* layoutState) = 0;
    virtual bool hasExclusionBelow(ILayoutState* layoutState, float y) const = 0;
    // Page sizes; the largest float when the frame is not on a page.
    virtual float getPageMarginHeight() const = 0;
    virtual float getPageMarginWidth() const = 0;
    virtual float getPageContentHeight() const = 0;
    virtual float getPageContentWidth() const = 0;
    virtual float getScale() const = 0;
    virtual float getColumnsTotalWidth() const = 0;
    virtual int getColumnCount() const = 0;
    virtual int getQuarterTurns() const = 0;
    virtual uint32_t getElementId() const = 0;
    virtual std::shared_ptr<PaginationLayoutPolicy> getPaginationLayoutPolicy() const = 0;
    virtual Rectangle getContentRect() const = 0;
    virtual float getAvailableWidth(const Container* child) const = 0;
    virtual float getTextIndentValue() const = 0;
    virtual int getContentType() const = 0;
    virtual void attachLine(TextLine* line, const std::shared_ptr<RenderPropertyList>& style) = 0;
    virtual LineSlot getNextLineSlot(const LineSlot& previous, const LineMeasure& measure,
                                     const std::shared_ptr<RenderPropertyList>& style,
                                     float minWidth, bool force) = 0;
    virtual Rectangle getChildMarginRect(const Container* child) const = 0;
    virtual bool layoutNestedStructure(ILayoutState* layoutState,
                                       const std::shared_ptr<qzsdk::IStructure>& structure,
                                       LineSlot& lineSlot, LayoutResult& result) = 0;
    // The caller owns the container; null when none could be made.
    virtual Container* createInlineObjectContainer(
        ILayoutState* layoutState, const std::shared_ptr<qzsdk::IStructure>& structure,
        InlineObjectRecord* inlineObject, const SizeLimits& sizeLimits, uint32_t flags,
        LayoutResult& result) = 0;
};

// What the band search needs of a text content: its columns, footnotes and exclusions.
class LineSlotPlacement {
  public:
    virtual ~LineSlotPlacement() = default;
    // The content's columns hold a child already.
    virtual bool columnsHoldChild() const = 0;
    // The column has no footnote yet, and the spacing the first one needs above it.
    virtual bool columnHasNoFootnotes(int32_t column) const = 0;
    virtual float getFootnoteSpacing() const = 0;
    // Places the band of the given height, moved down by offset, in a column; with stay the
    // first column tried takes it even when it does not fit. False (width 0) when none fits.
    virtual bool placeLineBox(LineSlot& slot, float height, float offset, bool stay) = 0;
    virtual bool fitTextForced() const = 0;
    // The content wraps text around exclusions (its wrap rule is not none).
    virtual bool wrapsText() const = 0;
    // The content box's offset inside the margin box, where the exclusion edges lie.
    virtual Point contentBoxOffset() const = 0;
    // Narrows the band (margin-box coordinates) by the exclusion edges; the float flags of
    // the floats that narrowed it are appended. True when it was narrowed.
    virtual bool narrowByExclusions(LineSlot& slot, std::vector<uint32_t>& floatFlags) = 0;
    // The float layout sets the floats beside the band as blocks (its narrow-strip rule acts
    // on the band that exclusions narrowed).
    virtual bool centreFloatsAsBlocks(const LineSlot& slot) const = 0;
};

// The band of the next line after previous: moved past what does not fit, one line at a time,
// until it is at least minWidth wide or was not narrowed; empty (width 0) when no column has
// room. clearSide is the paragraph's float_clear (left, right, both or none).
LineSlot findNextLineSlot(LineSlotPlacement& content, const LineSlot& previous,
                          const LineMeasure& measure, qzsdk::SymbolID clearSide, float minWidth,
                          bool force);

// Whether an exclusion reaches below y in a one-column content: some edge's bottom lies
// below it.
bool hasExclusionBelow(std::span<const ShapeEdge> edges, float y);
// The same in a content of several columns: an edge overlaps the free rectangle of a later
// column, or the current column's while y lies above the edge's bottom; else whether floats
// are still pending.
bool hasExclusionBelow(std::span<const ShapeEdge> edges, const Rectangle& currentFree,
                       std::span<const Rectangle> laterFree, float y, bool floatsPending);

}  // namespace text
}  // namespace qz

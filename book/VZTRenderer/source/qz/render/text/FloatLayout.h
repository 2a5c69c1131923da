// The float layout's operations: the float flags, which structures and styles float and how,
// the floats a content leaves for the next page and what must clear them, turning a float
// into a block, and pushing floats down one another.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/LayoutResult.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class __PropertyList;
class IStructure;
}  // namespace qzsdk

namespace qz {

class Container;
class ContentFlowIterator;
class LayoutResult;
class ILayoutState;
class RenderParagraph;
class RenderPropertyList;
class TextContent;
class TextFlow;
class TextFlowRegions;
class TextLine;

namespace text {
struct LineSlot;
struct FloatExtents;
}  // namespace text

class FloatLayout {
  public:
    // The float property's flags.
    static constexpr uint32_t kLeft = 0x1;
    static constexpr uint32_t kRight = 0x2;
    static constexpr uint32_t kCenter = 0x4;
    static constexpr uint32_t kTop = 0x10;
    static constexpr uint32_t kBottom = 0x20;
    static constexpr uint32_t kMiddle = 0x40;
    static constexpr uint32_t kSnapBlock = 0x100;

    // The float flags of a property list; 0 when it sets none.
    static uint32_t floatFlags(const qzsdk::__PropertyList& list);
    // Flags that make a float: a side or vertical placement in the low byte, or a snap block.
    static bool isFloat(uint32_t flags) { return (flags & 0xFFu) != 0 || flags == kSnapBlock; }
    // The structure's own properties make it a float.
    static bool isFloatStructure(qzsdk::IStructure& structure);
    // Some list of the style's chain (the style, then its parents in turn) floats and lets its
    // content break (break_inside auto; avoid by default).
    static bool isBreakableFloat(const RenderPropertyList& style);
    static bool isBreakableFloat(const qzsdk::__PropertyList& list);

    // Which sides of floats a block must move below, {clearRight, clearLeft}: the sides its
    // qz.float_clear names when a float there narrowed its band, the side it floats to when
    // the band does not start at the top of the floats there or (unless ignoreContinued)
    // beside a float of that side continued from the previous page, and, when the band is
    // narrower than leastWidth (when given), the side whose floats end first. The slot's
    // exclusions point into edges; owners gives, index for index, the container of each.
    static std::pair<bool, bool> getClearance(const text::LineSlot& slot,
                                              const RenderPropertyList& style,
                                              const text::FloatExtents& extents,
                                              const float* leastWidth, bool ignoreContinued,
                                              std::span<const ShapeEdge> edges = {},
                                              std::span<const Container* const> owners = {});
    // The edge is the outline of a float of that side (1 left, 2 right) whose box goes on from
    // the previous page.
    static bool isContinuedFloatOnSide(uint32_t side, const ShapeEdge& edge,
                                       const Container* owner);

    // Structure queries.
    // The structure is of kind text or holds one.
    static bool containsText(qzsdk::IStructure& structure);
    // A float the text cannot flow around as one box: any kind but text, container, image and
    // horizontal_rule, or one of those holding a float of its own.
    static bool isComplexFloat(qzsdk::IStructure& structure);
    // The flags are exactly a snap block.
    static bool isSnapBlockFloat(const RenderPropertyList& style);
    static bool isSnapBlockFloat(const qzsdk::__PropertyList& list);
    // The container's qz.float_to_block (true by default).
    static bool isFloatToBlock(const Container& container);
    // More than half of b's area lies in a; false when a has no width, true when b has none.
    static bool isMostlyInside(const Rectangle& a, const Rectangle& b);
    // Either of the two low bits of the value is set.
    static bool isTagged(uintptr_t value) { return (value & 0x3u) != 0; }
    // Every character of the line is the placeholder of a detached object (flag 0x100).
    static bool isAllFlagged(const TextLine& line);
    // The first structure of that id below the structure, depth first; null when none.
    static std::shared_ptr<qzsdk::IStructure> findFloatStructure(qzsdk::IStructure& structure,
                                                                 qzsdk::ElementID id);
    // The same, following the story a structure names (story_name) instead of its children.
    static std::shared_ptr<qzsdk::IStructure> findFloatStructure(qzsdk::IStructure& structure,
                                                                 ILayoutState& state,
                                                                 qzsdk::ElementID id);

    // The layout state keeps a content flow for the structure's id.
    static bool hasFlowIterator(const qzsdk::IStructure& structure, const ILayoutState& state);
    // The character offset at which the structure of that id is embedded in the container's
    // own text: among the container's ancestors, nearest first, the first whose structures
    // (following named stories) hold it answers; true only when the text embedding it is the
    // container's own structure.
    static bool findOffsetInAncestors(qzsdk::ElementID id, const Container& container,
                                      ILayoutState& state, uint32_t& offset);
    // Floats left for the next page: the layout state pairs the content's id with theirs.
    static bool hasPendingFloats(const TextContent& content, const ILayoutState& state);
    // Whether a float the content left pending stands on a side the clear value names
    // (left, right, both; none never), the child itself excepted.
    static bool hasFloatToClear(const TextContent& content, const ILayoutState& state,
                                qzsdk::ElementID child, qzsdk::SymbolID clear);
    // A child that must clear a pending float closes the current column when it holds
    // something; a table clears both sides. The override style wins over the child's own.
    static void applyFloatClear(const TextContent& content, const ILayoutState& state,
                                TextFlowRegions& regions, qzsdk::ElementID child,
                                qzsdk::SymbolID kind, const RenderPropertyList& style,
                                RenderPropertyList* overrideStyle);
    // A float holding text keeps at least 1.3 rem between it and the text: its inner margin
    // (margin_left of a right float, else margin_right) becomes 1.3 rem in the style when the
    // number its own properties store is below 1.3, whatever its unit.
    static void widenInnerMargin(qzsdk::IStructure& structure, uint32_t flags,
                                 RenderPropertyList& style);
    // The style a float laid out as a centred block takes, written into the override style;
    // width is the float's own width in pixels (negative: none) against the columns' total
    // width.
    static void writeBlockStyle(qzsdk::__PropertyList& overrideStyle, bool hasText, float width,
                                float columnsWidth);

    // Placing one float.
    // The reading-order index of each structure the float layout has seen.
    using ReadingOrder = std::unordered_map<uint32_t, uint32_t>;
    // Lays the float out beside the text of the content and decides what becomes of it. It
    // stays: its container is returned, placed at the left or right of its band, and the
    // result holds what it laid out. Otherwise null, and the result says why: kFloatAsBlock,
    // the caller lays it out as a block with the override style (rewritten here); kFloatRetry,
    // the caller lays it out once more (cut so that a lone line does not go on alone); neither,
    // it waits for the next page whole. The override style is what the float's container
    // takes over its own properties (the inner margin a float with text keeps); the parent
    // style is the one the float inherits from (its anchor's, when it has one).
    static std::unique_ptr<Container> layoutFloat(
        TextContent& content, const std::shared_ptr<ILayoutState>& state, text::LineSlot& slot,
        const std::shared_ptr<qzsdk::IStructure>& floatStructure,
        const std::shared_ptr<RenderPropertyList>& parentStyle,
        const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle, LayoutResult& result,
        const ReadingOrder& readingOrder);
    // Rewrites the override style so that the float lays out as a centred block (its own
    // width, when it states one, read against the content's columns).
    static void convertFloatToBlock(TextContent& content, const ILayoutState& state,
                                    qzsdk::IStructure& floatStructure, bool hasText,
                                    const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle);
    // What settling a float gives the caller: the result to merge, and whether content was
    // produced (1; also for a float the caller lays out as a block) or not (0).
    struct FloatCommit {
        LayoutResult result;
        uint8_t produced = 0;
    };
    // Settles a float after layoutFloat: a float that stays becomes the content's child in
    // its column, its outline an exclusion of the text; one that goes on, or that placed
    // nothing, is left pending for the next page (its flow kept and held for it) and the
    // child iterator, when given, moves past it; one that ended here sets its flows free.
    // floatState is the state the float was laid out with.
    static void commitFloat(FloatCommit& out, TextContent& content, ILayoutState& state,
                            TextFlow* childIterator, std::unique_ptr<Container> floatBox,
                            const std::shared_ptr<qzsdk::IStructure>& floatStructure,
                            ILayoutState& floatState,
                            const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle,
                            LayoutResult& result);

    // Floats going on over pages.
    // The style a float lays out with: a copy of its own properties in the content's section,
    // the override style (when given) over them, the content's style as parent.
    static std::shared_ptr<RenderPropertyList> makeFloatStyle(
        const TextContent& content, const ILayoutState& state, qzsdk::IStructure& structure,
        const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle);
    // The style of the text that embeds the float of that id among the content's structures
    // (following named stories), under the content's style; null when no text embeds it.
    static std::shared_ptr<RenderPropertyList> findAnchorStyle(const TextContent& content,
                                                               ILayoutState& state,
                                                               qzsdk::ElementID floatId);
    // The flow over the structure's children, or over the story its story_name names.
    static std::shared_ptr<ContentFlowIterator> getChildIterator(
        const std::shared_ptr<qzsdk::IStructure>& structure, ILayoutState& state);
    // A float placed again on a page: its flow is kept and held for it, and it is left
    // pending for the next page when the result says it goes on. Nothing while the floats of
    // the page before are being continued.
    static void registerContinuingFloat(const TextContent& content, const Container& floatBox,
                                        ILayoutState& state, const LayoutResult& result);
    // The flows kept for the container and its descendants are set free and walked to their
    // end.
    static void resetFloatFlows(const Container& container, ILayoutState& state);
    // Hands the flows and pending pairs of the container and its descendants from the state
    // that laid the float out to the content's: a flow with content left is dropped from
    // `to`, an exhausted one moves over; the pairs keyed by the container follow.
    static void transferFloatRecords(const Container& container, ILayoutState& from,
                                     ILayoutState& to);
    // At a paragraph's end: the flows of floats anchored in it that the content left no pair
    // for are set free; one with nothing left is reported as a fault of the book.
    static void finishParagraph(const TextContent& content, RenderParagraph& paragraph,
                                ILayoutState& state);
    // Aligns the floats beside the line (the slot's exclusions) to the top of its text, unless
    // their qz.float_align is top, pushing overlapped floats down, and sorts the content's
    // edges again when any moved. With skipContinued, floats going on from the page before
    // stay.
    static void alignFloatsToLine(TextLine& line, TextContent& content,
                                  const std::vector<const ShapeEdge*>& slotEdges,
                                  bool skipContinued);

    // The narrow-strip rule: when the slot's band beside floats is no wider than the
    // narrowest strip text may take, clusters of same-side floats touching a column edge are
    // centred in the column and stop floating, and the column's used height moves below them.
    // Whether the rule applied (floats may still stay where they are).
    static bool centreFloatsAsBlocks(TextContent& content, const text::LineSlot& slot);

    // One exclusion record of a content with the container whose outline it is (null: an
    // exclusion of the page that no float owns).
    struct FloatEdge {
        ShapeEdge edge;
        Container* container = nullptr;
    };
    // Moves the container and every record of it.
    static void moveFloat(std::vector<FloatEdge>& edges, Container& container, float dx, float dy);
    // Moves the float of the moved record down by dy, and what it then overlaps in turn; a
    // float pushed below bottomLimit, or onto a record that no float owns, undoes the chain
    // and fails.
    static bool pushFloatDown(std::vector<FloatEdge>& edges, size_t moved, size_t start,
                              std::set<const Container*>& visited, float dy, float bottomLimit);
};

}  // namespace qz

// Floats of a text content: a floating child of the story (or a structure anchored in its
// text) is handed to the float layout, which places it beside the text, turns it into a block
// laid out here, or leaves it for the next page; floats left over are laid out first on the
// next page.
#include <algorithm>
#include <cmath>

#include "model/Structure.h"
#include "qz/base/RenderLog.h"
#include "qz/render/content/ImageMinWidth.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/AnchoredStructureFlow.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextFlow.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr uint32_t kFloatNothingPlaced = 0x04;
constexpr uint32_t kFloatFlowComplete = 0x08;
constexpr float kContentFloatTolerance = 1e-4f;

bool floatResultHasPositions(const LayoutResult& result) {
    return result.getPositions() && result.getPositions()->size() != 0;
}

}  // namespace

void TextContent::setupColumnsFor(const std::shared_ptr<ILayoutState>& state,
                                  const std::shared_ptr<RenderPropertyList>& style) {
    const std::shared_ptr<RenderDocSection> section = state ? state->getSection() : nullptr;
    const std::shared_ptr<LayoutSettings> settings =
        section ? section->getLayoutSettings() : nullptr;
    flowRegions.setupColumns(
        style ? style : std::const_pointer_cast<RenderPropertyList>(getPropertyList()),
        settings.get(), false);
}

TextContent::FloatOutcome TextContent::placeFloat(
    TextFlow* flow, const std::shared_ptr<qzsdk::IStructure>& structure,
    const std::shared_ptr<ILayoutState>& state, text::LineSlot& slot,
    const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle) {
    LayoutResult result;
    // A float embedded in a paragraph's text inherits from that paragraph.
    const std::shared_ptr<RenderPropertyList> anchor =
        FloatLayout::findAnchorStyle(*this, *state, structure->getElementID());
    std::unique_ptr<Container> floatBox = FloatLayout::layoutFloat(
        *this, state, slot, structure, anchor, overrideStyle, result, state->getElementOrder());
    if (!floatBox && result.hasStatus(LayoutResult::kFloatRetry)) {
        floatBox = FloatLayout::layoutFloat(*this, state, slot, structure, anchor, overrideStyle,
                                            result, state->getElementOrder());
    }
    FloatLayout::FloatCommit commit;
    FloatLayout::commitFloat(commit, *this, *state, flow, std::move(floatBox), structure, *state,
                             overrideStyle, result);
    if (result.hasStatus(LayoutResult::kFloatAsBlock)) return FloatOutcome::AsBlock;
    if (commit.produced == 0) return FloatOutcome::HeldBack;
    layoutResult.merge(commit.result);
    layoutResult.addElementRangeAlways(getElementId(), 0);
    // The float layout moved the flow past a float that goes on.
    return result.isIncomplete() ? FloatOutcome::Continues : FloatOutcome::Placed;
}

void TextContent::reachColumnLimit(Container& floatBox) {
    if (!floatBox.isSideSplit(BoxEdges::kBottom)) return;
    const int32_t index = flowRegions.currentColumn();
    if (index < 0 || index >= flowRegions.getColumnCount()) return;
    const float limit = flowRegions.columns()[static_cast<size_t>(index)].heightLimit;
    const float bottom = floatBox.getPositionOffsets().getNumber(BoxEdges::kTop) +
                         floatBox.getMarginRect().height;
    // Only a float that ends above the limit grows, down to it.
    const float gap = limit - bottom;
    if (gap <= kContentFloatTolerance) return;
    // The float is laid out already; its bottom margin is lengthened in place.
    const float margin = floatBox.getMarginBottom();
    floatBox.mutableBoxModel().margin().setSide(BoxEdges::kBottom, margin + gap, BoxEdges::kSet);
}

std::unique_ptr<Container> TextContent::makeFloatChild(
    const std::shared_ptr<qzsdk::IStructure>& structure, const std::shared_ptr<ILayoutState>& state,
    uint32_t flags, const std::shared_ptr<RenderPropertyList>& parentStyle,
    const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle) {
    std::unique_ptr<Container> child = state->buildContainer(structure, this);
    if (!child) return nullptr;
    const auto style = std::const_pointer_cast<RenderPropertyList>(child->getPropertyList());
    if (style && parentStyle) style->setParent(parentStyle);
    setupColumnsFor(state, style);
    if (FloatLayout::containsText(*structure) && style && overrideStyle) {
        // The inner margin goes into the override style, which the container takes.
        const std::shared_ptr<RenderDocSection> section = state->getSection();
        RenderPropertyList view(section.get(), overrideStyle);
        FloatLayout::widenInnerMargin(*structure, flags, view);
        style->applyProperties(overrideStyle, true);
    }
    const float columnsWidth =
        flowRegions.getColumnsTotalWidth() > 0 ? flowRegions.getColumnsTotalWidth() : getWidth();
    // An image with a width keeps within the columns, its margins and borders included.
    if (style) capImageMinWidth(*structure, MeasureContext(style, columnsWidth), *style);
    return child;
}

void TextContent::applyFloatBias(const Container& floatBox, qzsdk::SymbolID bias) {
    if (bias != qzsdk::qzSymbol("qz.at")) return;
    // The text goes on below the float: the column's used height moves to the float's top
    // when the float stands mostly in what is left of the column; else the column closes.
    const Rectangle remaining = flowRegions.currentFreeRect();
    const BoxEdges& at = floatBox.getPositionOffsets();
    const float top = at.getNumber(BoxEdges::kTop);
    const Rectangle border{at.getNumber(BoxEdges::kLeft) + floatBox.getMarginLeft(),
                           top + floatBox.getMarginTop(), floatBox.getBorderBoxWidth(),
                           floatBox.getBorderBoxHeight()};
    if (FloatLayout::isMostlyInside(remaining, border)) {
        flowRegions.addHeight(nullptr, top - remaining.y);
    } else {
        flowRegions.closeColumn();
    }
}

void TextContent::keepStatedSize(Container& child, qzsdk::IStructure& structure,
                                 float widthReference, float heightReference) {
    const std::shared_ptr<qzsdk::__PropertyList>& list = structure.getPropertyList();
    if (!list) return;
    const qzsdk::PropertyValue width = list->getProperty(qzsdk::qzSymbol("width"));
    const qzsdk::PropertyValue height = list->getProperty(qzsdk::qzSymbol("height"));
    if (!width.isNumber() && !height.isNumber()) return;
    const auto& style = child.getPropertyList();
    // A stated width the float's own layout resolved stays as it was laid out.
    const bool laidOut = !child.getWidthValue().isUnset();
    const float w = width.isNumber() && !laidOut
                        ? asMeasure(width, MeasureContext(style, widthReference))
                        : child.getWidth();
    const float h = height.isNumber() ? asMeasure(height, MeasureContext(style, heightReference))
                                      : child.getHeight();
    if (w >= 0 && h >= 0) child.setSize(w, h);
}

bool TextContent::centreFloatsAsBlocks(const text::LineSlot& slot) const {
    // The band search asks through a const view; the rule moves the content's own floats.
    return FloatLayout::centreFloatsAsBlocks(const_cast<TextContent&>(*this), slot);
}

bool TextContent::layoutFloatItem(TextFlow* flow, const std::shared_ptr<ILayoutState>& state,
                                  text::LineSlot& slot, bool& noRoom) {
    noRoom = false;
    const std::shared_ptr<qzsdk::IStructure> structure = flow->currentStructure();
    recordFirstFrame(state.get());
    const std::shared_ptr<qzsdk::__PropertyList> overrideStyle =
        qzsdk::createNewPropertyList(nullptr);
    switch (placeFloat(flow, structure, state, slot, overrideStyle)) {
        case FloatOutcome::Placed:
            flow->skipItem();
            return false;
        case FloatOutcome::Continues:
        case FloatOutcome::HeldBack:
            return false;
        case FloatOutcome::AsBlock:
            break;
    }
    blockOverride_ = overrideStyle;
    const bool stop = layoutNestedBlock(flow, state, slot, noRoom);
    blockOverride_.reset();
    return stop;
}

bool TextContent::layoutNestedStructure(ILayoutState* layoutState,
                                        const std::shared_ptr<qzsdk::IStructure>& structure,
                                        text::LineSlot& lineSlot, LayoutResult& result) {
    const std::shared_ptr<ILayoutState> state =
        layoutState != nullptr ? layoutState->weak_from_this().lock() : nullptr;
    if (!state || !structure) return false;
    // The structure is the only item of its flow; it is laid out as a block of this content
    // would be, from the band of the line it is anchored in.
    AnchoredStructureFlow flow(state, structure, sectionId);
    bool noRoom = false;
    const bool stop = FloatLayout::isFloatStructure(*structure)
                          ? layoutFloatItem(&flow, state, lineSlot, noRoom)
                          : layoutNestedBlock(&flow, state, lineSlot, noRoom);
    result.setStatus(flow.isDone() ? kFloatFlowComplete : kFloatNothingPlaced, true);
    return stop;
}

bool TextContent::layoutFloatingParagraph(TextFlow* flow,
                                          const std::shared_ptr<ILayoutState>& state,
                                          const RenderParagraph& paragraph, text::LineSlot& slot) {
    std::shared_ptr<qzsdk::IStructure> structure;
    const qzsdk::ElementID id = paragraph.elementId();
    if (const std::shared_ptr<RenderDocSection> section = state ? state->getSection() : nullptr)
        structure = section->findStructure(id);
    if (!structure && state && getStructure())
        structure = FloatLayout::findFloatStructure(*getStructure(), *state, id);
    if (!structure) {
        // Nothing to lay the float out from: it is passed over so that the story goes on.
        logError("text content: float left out");
        flow->skipItem();
        return false;
    }
    LayoutResult own;
    const bool stop = layoutNestedStructure(state.get(), structure, slot, own);
    // Laid out, left for the next page or as a block: the story goes on after the paragraph.
    if (own.hasStatus(kFloatFlowComplete)) flow->skipItem();
    return stop;
}

void TextContent::applyBlockOverride(Container& child) {
    if (!blockOverride_) return;
    const auto style = std::const_pointer_cast<RenderPropertyList>(child.getPropertyList());
    if (!style) return;
    style->applyProperties(blockOverride_, true);
    // The container read its width and its box sides when it was made: it takes the block's.
    const OrientedPropertyList& view = child.getOrientedProperties();
    qzsdk::PropertyValue width = view.getProperty(qzsdk::qzSymbol("width"));
    if (width.isSymbol() && width.getPayload() == qzsdk::qzSymbol("auto"))
        width = qzsdk::PropertyValue();
    child.setWidthValue(width);
    child.mutableBoxModel().readFromProperties(view, child.getBoxModel().getQuarterTurns());
}

bool TextContent::continuePendingFloats(const std::shared_ptr<ILayoutState>& state) {
    // Each column takes the floats left from the page before once.
    if (!state || flowRegions.isFull()) return false;
    flowRegions.markFull(true);
    // Not while a flow of the section holds floats of its own for later.
    if (state->storyFlowHoldsFloats()) return false;
    return layoutPendingFloats(state);
}

void TextContent::continueFloatsInLaterColumns(TextFlow& flow) {
    const std::shared_ptr<ILayoutState> state = flow.getLayoutState();
    if (!state || !flow.isExhausted()) return;
    // The story has ended: the floats still pending fill the columns after the current one.
    while (!flowRegions.isLastColumn() && FloatLayout::hasPendingFloats(*this, *state)) {
        flowRegions.closeColumn();
        if (!continuePendingFloats(state)) break;
    }
    if (FloatLayout::hasPendingFloats(*this, *state)) flow.floatsPending = true;
}

bool TextContent::layoutPendingFloats(const std::shared_ptr<ILayoutState>& state) {
    if (!state || !getStructure()) return false;
    // The page record says that floats of the page before are being continued while they are.
    struct ContinuingMark {
        ILayoutState& state;
        bool was;
        explicit ContinuingMark(ILayoutState& s)
            : state(s), was(s.textPageRecord.continuingFloats) {
            state.textPageRecord.continuingFloats = true;
        }
        ~ContinuingMark() { state.textPageRecord.continuingFloats = was; }
        ContinuingMark(const ContinuingMark&) = delete;
        ContinuingMark& operator=(const ContinuingMark&) = delete;
    } mark(*state);
    std::vector<uint32_t> pending;
    const auto range = state->getElementPairs().equal_range(getElementId());
    for (auto it = range.first; it != range.second; ++it) pending.push_back(it->second);
    bool any = false;
    for (const uint32_t id : pending) {
        state->removePairsWithValue(id);
        const std::shared_ptr<qzsdk::IStructure> structure =
            FloatLayout::findFloatStructure(*getStructure(), *state, id);
        if (!structure) continue;
        // Its flow is free again while it is laid out once more.
        if (const std::shared_ptr<ContentFlowIterator> own = state->findFlowIterator(id))
            own->setPendingContent(false);
        text::LineSlot slot;
        slot.columnIndex = flowRegions.currentColumn();
        const std::shared_ptr<qzsdk::__PropertyList> overrideStyle =
            qzsdk::createNewPropertyList(nullptr);
        switch (placeFloat(nullptr, structure, state, slot, overrideStyle)) {
            case FloatOutcome::Placed:
                any = true;
                break;
            case FloatOutcome::Continues:
                any = true;
                break;
            case FloatOutcome::HeldBack:
                // Left pending once more by the float layout.
                break;
            case FloatOutcome::AsBlock:
                if (placePendingFloatAsBlock(structure, state, overrideStyle)) {
                    any = true;
                } else {
                    logError("text content: a float that fits no page left out");
                }
                break;
        }
    }
    return any;
}

bool TextContent::placePendingFloatAsBlock(
    const std::shared_ptr<qzsdk::IStructure>& structure, const std::shared_ptr<ILayoutState>& state,
    const std::shared_ptr<qzsdk::__PropertyList>& blockStyle) {
    std::unique_ptr<Container> child = state->buildContainer(structure, this);
    if (!child) return false;
    blockOverride_ = blockStyle;
    applyBlockOverride(*child);
    blockOverride_.reset();
    setupColumnsFor(state, std::const_pointer_cast<RenderPropertyList>(child->getPropertyList()));
    const Rectangle free = flowRegions.currentFreeRect();
    if (free.width <= 0 || free.height <= 0) return false;
    LayoutResult own;
    // A float larger than any page is cut at the page's end rather than lost. It keeps the
    // width and the alignment its block style gives it.
    state->layoutStory(structure, *child, free.width, free.height, own, true);
    if (!floatResultHasPositions(own)) return false;
    child->setPositionOffset(free.x + blockAlignOffset(*child, free.width), free.y);
    Container* placed = child.release();
    ++lastChildIndex;
    addChildAt(placed, static_cast<size_t>(lastChildIndex));
    flowRegions.addBlock(*placed, lastChildIndex);
    layoutResult.merge(own);
    layoutResult.addElementRangeAlways(getElementId(), 0);
    return true;
}

}  // namespace qz

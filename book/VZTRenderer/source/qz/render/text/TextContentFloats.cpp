// Floats of a text content: a floating child of the story is laid out at its own size, put
// beside the text at the left or right edge of its column (below the floats it must clear),
// turned into a block when the text could not flow around it, or left for the next page
// when it does not fit below the text already placed. Floats left over are laid out first on
// the next page.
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

constexpr uint32_t kFloatContinues = 0x01;
constexpr uint32_t kFloatNothingPlaced = 0x04;
constexpr uint32_t kFloatFlowComplete = 0x08;
// The narrowest strip of text that may stay beside a float, in reference sizes.
constexpr float kNarrowStripShare = 12.0f / 13.0f;
// The share of the columns' width a text float without max_width may take.
constexpr float kTextFloatShare = 0.4f;
constexpr float kContentFloatTolerance = 1e-4f;

bool floatResultHasPositions(const LayoutResult& result) {
    return result.getPositions() && result.getPositions()->size() != 0;
}

// The float's qz.float_bias (auto by default).
qzsdk::SymbolID floatBiasOf(const std::shared_ptr<RenderPropertyList>& style) {
    const qzsdk::PropertyValue v =
        style ? style->getProperty(qzsdk::qzSymbol("qz.float_bias")) : qzsdk::PropertyValue();
    return v.isSymbol() && v.getPayload() != 0 ? v.getPayload() : qzsdk::qzSymbol("auto");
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

TextContent::FloatOutcome TextContent::placeFloatStructure(
    const std::shared_ptr<qzsdk::IStructure>& structure, const std::shared_ptr<ILayoutState>& state,
    const text::LineSlot& slot) {
    LaidOutFloat laid;
    const FloatOutcome outcome = layoutFloat(structure, state, slot, laid);
    if (outcome != FloatOutcome::Placed) {
        // A float that placed nothing here with qz.float_bias qz.at leaves the column to the
        // text after it.
        if (outcome == FloatOutcome::Deferred && structure && state &&
            floatBiasOf(FloatLayout::makeFloatStyle(*this, *state, *structure, blockOverride_)) ==
                qzsdk::qzSymbol("qz.at")) {
            flowRegions.closeColumn();
        }
        return outcome;
    }
    commitFloat(*structure, *state, laid);
    return FloatOutcome::Placed;
}

TextContent::FloatOutcome TextContent::layoutFloat(
    const std::shared_ptr<qzsdk::IStructure>& structure, const std::shared_ptr<ILayoutState>& state,
    const text::LineSlot& slot, LaidOutFloat& laid) {
    if (!structure || !state || !structure->getPropertyList()) return FloatOutcome::Skipped;
    const uint32_t flags = FloatLayout::floatFlags(*structure->getPropertyList());
    const qzsdk::ElementID id = structure->getElementID();
    state->noteElementOrder(id);
    // A snap block is a block at once, unless a float before it in reading order goes on
    // from this page while content before it is still laid out: it then keeps its place
    // behind them on a later page.
    if (flags == FloatLayout::kSnapBlock) {
        return state->isPairedElementBefore(id) && state->isActiveElementBefore(id)
                   ? FloatOutcome::Deferred
                   : FloatOutcome::AsBlock;
    }
    // A float the text cannot go around as one box, or one the pagination asks to be a block,
    // is a block at once.
    if (state->isStructureFlagged(id) || FloatLayout::isComplexFloat(*structure)) {
        return FloatOutcome::AsBlock;
    }
    std::unique_ptr<Container> child = makeFloatChild(structure, state, flags);
    if (!child) {
        logError("text content: no container for a float");
        return FloatOutcome::Skipped;
    }
    const auto style = std::const_pointer_cast<RenderPropertyList>(child->getPropertyList());
    const bool hasText = FloatLayout::containsText(*structure);
    // The float's own properties, with those a block made of it would get applied over them.
    const std::shared_ptr<RenderPropertyList> floatStyle =
        FloatLayout::makeFloatStyle(*this, *state, *structure, blockOverride_);
    const qzsdk::PropertyValue breakInside =
        floatStyle ? floatStyle->getProperty(qzsdk::qzSymbol("break_inside"))
                   : qzsdk::PropertyValue();
    const bool breakable =
        breakInside.isSymbol() && breakInside.getPayload() == qzsdk::qzSymbol("auto");
    const float columnsWidth =
        flowRegions.getColumnsTotalWidth() > 0 ? flowRegions.getColumnsTotalWidth() : getWidth();
    const float columnWidth =
        flowRegions.columnWidth() > 0 ? flowRegions.columnWidth() : getWidth();
    // The float's own size, measured over a whole column.
    const Rectangle column = flowRegions.currentFreeRect();
    const bool atTop = flowRegions.currentIsEmpty() && column.y < kContentFloatTolerance;
    const float columnHeight =
        column.y + column.height > 0 ? column.y + column.height : getHeight();
    const float fontSize =
        getPropertyList() ? std::max(getPropertyList()->getFontInfo().getFontSize(), 0.0f) : 0.0f;
    // Text that may break over pages goes on from where its own flow stands, into what is
    // left of the column; the rest follows on the next page.
    const bool splittable = hasText && breakable;
    KeptFlow kept;
    float layoutHeight = columnHeight;
    if (splittable) {
        kept = keepStructureFlow(*state, structure);
        layoutHeight = column.height;
        if (!atTop && !(layoutHeight >= std::max(fontSize, 1.0f))) {
            restoreStructureFlow(*state, kept);
            return FloatOutcome::Deferred;
        }
    }
    LayoutResult own;
    state->layoutStory(structure, *child, columnWidth, layoutHeight, own);
    if (splittable) noteSplitFloatGoesOn(*state, *child, own, kept);
    keepStatedSize(*child, *structure, columnsWidth, columnHeight);
    Rectangle box = child->getMarginRect();
    bool placed = floatResultHasPositions(own) && !own.hasStatus(kFloatNothingPlaced);
    if (splittable && !placed && !atTop) {
        restoreStructureFlow(*state, kept);
        return FloatOutcome::Deferred;
    }
    // Whether text keeps room beside it.
    bool toBlock = false;
    if (hasText && FloatLayout::isFloatToBlock(*child)) {
        const float reference =
            getPropertyList() ? getPropertyList()->getFontInfo().getScaledReferenceSize() : 0.0f;
        const qzsdk::PropertyValue maxWidth =
            style ? style->getProperty(qzsdk::qzSymbol("max_width")) : qzsdk::PropertyValue();
        const float allowed = maxWidth.isUnset() ? kTextFloatShare * columnsWidth : columnsWidth;
        toBlock = columnWidth - box.width - kNarrowStripShare * reference < 0.001f ||
                  box.width - allowed > 0.001f;
    }
    if ((atTop || hasText) && (!placed || (!breakable && own.hasStatus(kFloatContinues)))) {
        toBlock = true;
    }
    if (toBlock) {
        if (splittable) restoreStructureFlow(*state, kept);
        return FloatOutcome::AsBlock;
    }
    // A float split here keeps to the keep rules: one that would leave a lone line or box on
    // this page goes on whole, one that would leave a lone line for the next page is cut
    // earlier and laid out once more.
    if (splittable && own.hasStatus(kFloatContinues) && !atTop) {
        const float cut = splitFloatCut(*child, *state);
        if (cut == 0) {
            restoreStructureFlow(*state, kept);
            return FloatOutcome::Deferred;
        }
        if (cut > 0) {
            restoreStructureFlow(*state, kept);
            kept = keepStructureFlow(*state, structure);
            child = makeFloatChild(structure, state, flags);
            if (!child) return FloatOutcome::Skipped;
            own.clear();
            state->layoutStory(structure, *child, columnWidth, cut, own);
            noteSplitFloatGoesOn(*state, *child, own, kept);
            keepStatedSize(*child, *structure, columnsWidth, columnHeight);
            box = child->getMarginRect();
            placed = floatResultHasPositions(own) && !own.hasStatus(kFloatNothingPlaced);
        }
    }
    // The band beside the floats already placed, where the whole float fits.
    text::LineSlot band = slot;
    band.columnIndex = -1;
    flowRegions.findLineSpace(band, style, box.width, std::max(box.height, fontSize), columnWidth,
                              true, true, false);
    if (!placed || band.width <= 0 || band.height + kContentFloatTolerance < box.height) {
        if (splittable) restoreStructureFlow(*state, kept);
        return atTop ? FloatOutcome::AsBlock : FloatOutcome::Deferred;
    }
    const float x = (flags & FloatLayout::kRight) != 0 ? band.x + band.width - box.width : band.x;
    child->setPositionOffset(x, band.y);
    // A float that goes on on the next page while more than half of it lies outside what is
    // left of its column, with floats pending already, waits for the next page whole.
    if (own.hasStatus(kFloatContinues) || FloatLayout::hasPendingFloats(*this, *state)) {
        const Rectangle remaining = flowRegions.currentFreeRect();
        const Rectangle border{x + child->getMarginLeft(), band.y + child->getMarginTop(),
                               child->getBorderBoxWidth(), child->getBorderBoxHeight()};
        if (remaining.width > 0 && !FloatLayout::isMostlyInside(remaining, border)) {
            if (splittable) restoreStructureFlow(*state, kept);
            return FloatOutcome::Deferred;
        }
    }
    laid.child = std::move(child);
    laid.result = own;
    laid.edge = ShapeEdge{band.y, box.height, x, x, x + box.width, x + box.width};
    laid.edge.extra = flags;
    laid.splittable = splittable;
    return FloatOutcome::Placed;
}

void TextContent::commitFloat(qzsdk::IStructure& /*structure*/, ILayoutState& state,
                              LaidOutFloat& laid) {
    Container* floatBox = laid.child.release();
    ++lastChildIndex;
    addChildAt(floatBox, static_cast<size_t>(lastChildIndex));
    if (laid.result.hasStatus(kFloatContinues)) reachColumnLimit(*floatBox);
    flowRegions.registerFloat(floatBox, laid.edge.y, lastChildIndex);
    addEdges({laid.edge}, floatBox);
    layoutResult.merge(laid.result);
    layoutResult.addElementRangeAlways(getElementId(), 0);
    if (laid.splittable) settleSplitFloat(*floatBox, state, laid.result);
    applyFloatBias(
        *floatBox,
        floatBiasOf(std::const_pointer_cast<RenderPropertyList>(floatBox->getPropertyList())));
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
    uint32_t flags) {
    std::unique_ptr<Container> child = state->buildContainer(structure, this);
    if (!child) return nullptr;
    const auto style = std::const_pointer_cast<RenderPropertyList>(child->getPropertyList());
    // A float embedded in a paragraph's text inherits from that paragraph.
    if (style) {
        if (auto anchor = FloatLayout::findAnchorStyle(*this, *state, structure->getElementID()))
            style->setParent(anchor);
    }
    setupColumnsFor(state, style);
    if (FloatLayout::containsText(*structure) && style) {
        FloatLayout::widenInnerMargin(*structure, flags, *style);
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
    const float w = width.isNumber() ? asMeasure(width, MeasureContext(style, widthReference))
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
    switch (placeFloatStructure(structure, state, slot)) {
        case FloatOutcome::Placed:
            flow->skipItem();
            return false;
        case FloatOutcome::Deferred:
            // Left for the next page, where it is laid out before the text.
            state->addElementPair(getElementId(), structure->getElementID());
            flow->skipItem();
            return false;
        case FloatOutcome::Skipped:
            flow->skipItem();
            return false;
        case FloatOutcome::AsBlock:
            break;
    }
    blockOverride_ = qzsdk::createNewPropertyList(nullptr);
    FloatLayout::convertFloatToBlock(*blockOverride_, FloatLayout::containsText(*structure),
                                     floatWidthOf(*structure), flowRegions.getColumnsTotalWidth());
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

float TextContent::floatWidthOf(qzsdk::IStructure& structure) const {
    const std::shared_ptr<qzsdk::__PropertyList>& list = structure.getPropertyList();
    if (!list) return -1;
    const qzsdk::PropertyValue width = list->getProperty(qzsdk::qzSymbol("width"));
    if (!width.isNumber()) return -1;
    return asMeasure(width, MeasureContext(getPropertyList(), flowRegions.getColumnsTotalWidth()));
}

void TextContent::applyBlockOverride(Container& child) {
    if (!blockOverride_) return;
    const auto style = std::const_pointer_cast<RenderPropertyList>(child.getPropertyList());
    if (style) style->applyProperties(blockOverride_, true);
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
        switch (placeFloatStructure(structure, state, slot)) {
            case FloatOutcome::Placed:
                any = true;
                break;
            case FloatOutcome::Deferred:
                state->addElementPair(getElementId(), id);
                break;
            case FloatOutcome::AsBlock:
                if (placePendingFloatAsBlock(structure, state)) {
                    any = true;
                } else {
                    logError("text content: a float that fits no page left out");
                }
                break;
            case FloatOutcome::Skipped:
                break;
        }
    }
    return any;
}

bool TextContent::placePendingFloatAsBlock(const std::shared_ptr<qzsdk::IStructure>& structure,
                                           const std::shared_ptr<ILayoutState>& state) {
    std::unique_ptr<Container> child = state->buildContainer(structure, this);
    if (!child) return false;
    blockOverride_ = qzsdk::createNewPropertyList(nullptr);
    FloatLayout::convertFloatToBlock(*blockOverride_, FloatLayout::containsText(*structure),
                                     floatWidthOf(*structure), flowRegions.getColumnsTotalWidth());
    applyBlockOverride(*child);
    blockOverride_.reset();
    setupColumnsFor(state, std::const_pointer_cast<RenderPropertyList>(child->getPropertyList()));
    const Rectangle free = flowRegions.currentFreeRect();
    if (free.width <= 0 || free.height <= 0) return false;
    LayoutResult own;
    // A float larger than any page is cut at the page's end rather than lost.
    state->layoutStory(structure, *child, free.width, free.height, own);
    if (!floatResultHasPositions(own)) return false;
    child->setPositionOffset(free.x, free.y);
    Container* placed = child.release();
    ++lastChildIndex;
    addChildAt(placed, static_cast<size_t>(lastChildIndex));
    flowRegions.addBlock(*placed, lastChildIndex);
    layoutResult.merge(own);
    layoutResult.addElementRangeAlways(getElementId(), 0);
    return true;
}

}  // namespace qz

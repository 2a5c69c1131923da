// Placing one float: laying it out beside the text and deciding whether it stays, becomes a
// block, waits for the next page or is cut and laid out once more, the style a float turned
// into a block takes, and the bookkeeping once the decision is made.
#include <algorithm>
#include <memory>

#include "model/Structure.h"
#include "qz/base/RenderLog.h"
#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/IntrinsicWidths.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextFlow.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// The narrowest strip of text that may stay beside a float, in reference sizes.
constexpr float kPlacementNarrowStrip = 12.0f / 13.0f;
// The share of the columns' width a text float without max_width may take.
constexpr float kPlacementTextFloatShare = 0.4f;
constexpr float kPlacementTolerance = 1e-4f;

bool placementHasPositions(const LayoutResult& result) {
    return result.getPositions() && result.getPositions()->size() != 0;
}

// The float's qz.float_bias (auto by default).
qzsdk::SymbolID placementBiasOf(const std::shared_ptr<const RenderPropertyList>& style) {
    const qzsdk::PropertyValue v =
        style ? style->getProperty(qzsdk::qzSymbol("qz.float_bias")) : qzsdk::PropertyValue();
    return v.isSymbol() && v.getPayload() != 0 ? v.getPayload() : qzsdk::qzSymbol("auto");
}

// The float's break_inside lets it be split over pages (avoid by default).
bool placementBreaksInside(const RenderPropertyList* style) {
    const qzsdk::PropertyValue v =
        style ? style->getProperty(qzsdk::qzSymbol("break_inside")) : qzsdk::PropertyValue();
    return v.isSymbol() && v.getPayload() == qzsdk::qzSymbol("auto");
}

// A snap block waits for a later page when, in reading order, a float left pending and a
// structure whose flow is still being laid out both come before it.
bool snapBlockWaits(const ILayoutState& state, qzsdk::ElementID id,
                    const FloatLayout::ReadingOrder& order) {
    const auto own = order.find(id);
    if (own == order.end()) return false;
    bool pendingBefore = false;
    for (const auto& [content, pending] : state.getElementPairs()) {
        const auto it = order.find(pending);
        if (it != order.end() && it->second < own->second) {
            pendingBefore = true;
            break;
        }
    }
    return pendingBefore && state.isActiveElementBefore(id);
}

// Turns a float into a block: the override style says how, the result says so.
std::unique_ptr<Container> floatBecomesBlock(TextContent& content, const ILayoutState& state,
                                             qzsdk::IStructure& structure, bool hasText,
                                             const std::shared_ptr<qzsdk::__PropertyList>& style,
                                             LayoutResult& result) {
    result.clear();
    result.setStatus(LayoutResult::kFloatAsBlock, true);
    FloatLayout::convertFloatToBlock(content, state, structure, hasText, style);
    return nullptr;
}

// A text float leaves text too narrow a strip of its column (12/13 of the content's scaled
// reference size), or is wider than a text float may be: its max_width (against the columns),
// else 0.4 of the columns.
bool textFloatTooWide(const TextContent& content, const std::shared_ptr<RenderPropertyList>& style,
                      float width, float columnWidth, float columnsWidth) {
    const auto& contentStyle = content.getPropertyList();
    const float reference =
        contentStyle ? contentStyle->getFontInfo().getScaledReferenceSize() : 0.0f;
    if (columnWidth - width - kPlacementNarrowStrip * reference < 0.001f) return true;
    const qzsdk::PropertyValue maxWidth =
        style ? style->getProperty(qzsdk::qzSymbol("max_width")) : qzsdk::PropertyValue();
    float allowed = kPlacementTextFloatShare * columnsWidth;
    if (maxWidth.isNumber()) {
        allowed = std::min(columnsWidth, asMeasure(maxWidth, MeasureContext(style, columnsWidth)));
    } else if (!maxWidth.isUnset()) {
        allowed = columnsWidth;
    }
    return width - allowed > 0.001f;
}

// A text float taller than a page's content box may hold, or than its own max_height (against
// the columns) when that is smaller.
bool textFloatTooTall(const TextContent& content, const std::shared_ptr<RenderPropertyList>& style,
                      float height, float columnsWidth) {
    const Container* page = content.getPageRoot();
    float allowed = page ? page->getContentRect().height : content.getMarginRect().height;
    const qzsdk::PropertyValue maxHeight =
        style ? style->getProperty(qzsdk::qzSymbol("max_height")) : qzsdk::PropertyValue();
    if (maxHeight.isNumber()) {
        allowed = std::min(allowed, asMeasure(maxHeight, MeasureContext(style, columnsWidth)));
    }
    return height - allowed > 0.001f;
}

// The content is laid out under a policy that lets content overflow its page.
bool placementOverflows(const TextContent& content) {
    const std::shared_ptr<PaginationLayoutPolicy> policy = content.getPaginationLayoutPolicy();
    return policy && policy->allowsVerticalOverflow();
}

}  // namespace

std::unique_ptr<Container> FloatLayout::layoutFloat(
    TextContent& content, const std::shared_ptr<ILayoutState>& state, text::LineSlot& slot,
    const std::shared_ptr<qzsdk::IStructure>& floatStructure,
    const std::shared_ptr<RenderPropertyList>& parentStyle,
    const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle, LayoutResult& result,
    const ReadingOrder& readingOrder) {
    if (!floatStructure || !state || !floatStructure->getPropertyList()) return nullptr;
    qzsdk::IStructure& structure = *floatStructure;
    const uint32_t flags = floatFlags(*structure.getPropertyList());
    const qzsdk::ElementID id = structure.getElementID();
    state->noteElementOrder(id);
    // A second pass lays the float out down to the cut the first one chose.
    float cutHeight = 0;
    const bool secondPass = result.hasStatus(LayoutResult::kFloatRetry);
    if (secondPass) {
        cutHeight = result.getIntrinsicWidths().maxContentWidth;
        result = LayoutResult();
        result.setStatus(LayoutResult::kFloatRetry, true);
    }
    // The float's own properties with the override over them; whether it holds text and may
    // break over pages.
    const std::shared_ptr<RenderPropertyList> floatStyle =
        makeFloatStyle(content, *state, structure, overrideStyle);
    const bool hasText = containsText(structure);
    const bool breakable = placementBreaksInside(floatStyle.get());
    // A float the text cannot go around as one box, or one the pagination asks to be a block,
    // is a block at once.
    if (state->isStructureFlagged(id) || isComplexFloat(structure)) {
        return floatBecomesBlock(content, *state, structure, hasText, overrideStyle, result);
    }
    // A snap block is a block at once (its layout as a float would only be dropped), unless it
    // must keep its place behind floats and content before it that go on on a later page.
    if (flags == kSnapBlock) {
        if (snapBlockWaits(*state, id, readingOrder)) {
            result.clear();
            return nullptr;
        }
        return floatBecomesBlock(content, *state, structure, hasText, overrideStyle, result);
    }
    std::unique_ptr<Container> child =
        content.makeFloatChild(floatStructure, state, flags, parentStyle, overrideStyle);
    if (!child) logError("text content: no container for a float");
    const auto style =
        child ? std::const_pointer_cast<RenderPropertyList>(child->getPropertyList()) : nullptr;
    TextFlowRegions& regions = content.flowRegions;
    const float columnsWidth =
        regions.getColumnsTotalWidth() > 0 ? regions.getColumnsTotalWidth() : content.getWidth();
    const float columnWidth =
        regions.columnWidth() > 0 ? regions.columnWidth() : content.getWidth();
    const Rectangle column = regions.currentFreeRect();
    const bool atTop = regions.currentIsEmpty() && column.y < kPlacementTolerance;
    const float columnHeight =
        column.y + column.height > 0 ? column.y + column.height : content.getHeight();
    const auto& contentStyle = content.getPropertyList();
    const float fontSize =
        contentStyle ? std::max(contentStyle->getFontInfo().getFontSize(), 0.0f) : 0.0f;
    if (!child) {
        // Nothing to lay out: a float at the top of its column or holding text becomes a
        // block, any other waits for the next page.
        if (atTop || hasText) {
            return floatBecomesBlock(content, *state, structure, hasText, overrideStyle, result);
        }
        result.clear();
        return nullptr;
    }
    // Height limit: text that may break over pages goes on from where its own flow stands,
    // into what is left of the column (down to the cut on a second pass); the rest follows
    // on the next page. Any other float is measured over a whole column.
    const bool splittable = hasText && breakable;
    TextContent::KeptFlow kept;
    float layoutHeight = columnHeight;
    if (splittable) {
        kept = content.keepStructureFlow(*state, floatStructure);
        layoutHeight = secondPass && cutHeight != 0 ? cutHeight : column.height;
        if (!atTop && !(layoutHeight >= std::max(fontSize, 1.0f))) {
            TextContent::restoreStructureFlow(*state, kept);
            result.clear();
            return nullptr;
        }
    }
    // The float's own layout, as a block of its own width: the text it holds is broken into
    // lines of that width.
    state->layoutStory(floatStructure, *child, columnWidth, layoutHeight, result, true);
    if (splittable) TextContent::noteSplitFloatGoesOn(*state, *child, result, kept);
    TextContent::keepStatedSize(*child, structure, columnsWidth, columnHeight);
    const Rectangle box = child->getMarginRect();
    const bool placed =
        placementHasPositions(result) && !result.hasStatus(LayoutResult::kDoesNotFit);
    const auto dropFlow = [&] {
        if (splittable) TextContent::restoreStructureFlow(*state, kept);
    };
    if (splittable && !placed && !atTop) {
        dropFlow();
        result.clear();
        return nullptr;
    }
    // Whether the float becomes a block: text would keep too narrow a strip beside it, it is
    // too wide, or it could not be laid out whole where it must be.
    bool toBlock = hasText && isFloatToBlock(*child) &&
                   (textFloatTooWide(content, style, box.width, columnWidth, columnsWidth) ||
                    textFloatTooTall(content, style, child->getHeight(), columnsWidth));
    if ((atTop || hasText) &&
        (!placed || (!breakable && result.isIncomplete()) || placementOverflows(content))) {
        toBlock = true;
    }
    if (toBlock) {
        dropFlow();
        return floatBecomesBlock(content, *state, structure, hasText, overrideStyle, result);
    }
    // Keep rules of a float split here (first pass only): one that would leave a lone line or
    // box on this page goes on whole, one that would leave a lone line for the next page is
    // cut earlier and laid out once more. A float at the top of its column (one going on from
    // the page before among them) is cut too, but never moved on whole: no later column has
    // more room for it.
    if (!secondPass && splittable && result.isIncomplete()) {
        const float cut = content.splitFloatCut(*child, *state, columnWidth);
        if (cut == 0 && !atTop) {
            dropFlow();
            result.clear();
            return nullptr;
        }
        if (cut > 0) {
            dropFlow();
            result = LayoutResult();
            IntrinsicWidths record;
            record.maxContentWidth = cut;
            record.setEmptyStructure(false);
            result.mergeIntrinsicWidths(record);
            result.setStatus(LayoutResult::kFloatRetry, true);
            return nullptr;
        }
    }
    // The band beside the floats already placed where the whole float fits.
    text::LineSlot band = slot;
    band.columnIndex = -1;
    regions.findLineSpace(band, style, box.width, std::max(box.height, fontSize), columnWidth, true,
                          true, false);
    if (!placed || band.width <= 0 || band.height + kPlacementTolerance < box.height) {
        dropFlow();
        if (atTop)
            return floatBecomesBlock(content, *state, structure, hasText, overrideStyle, result);
        result.clear();
        return nullptr;
    }
    const float x = (flags & kRight) != 0 ? band.x + band.width - box.width : band.x;
    child->setPositionOffset(x, band.y);
    // A float that goes on on the next page while more than half of it lies outside what is
    // left of its column, with floats pending already, waits for the next page whole.
    if (result.isIncomplete() || hasPendingFloats(content, *state)) {
        const Rectangle remaining = regions.currentFreeRect();
        const Rectangle border{x + child->getMarginLeft(), band.y + child->getMarginTop(),
                               child->getBorderBoxWidth(), child->getBorderBoxHeight()};
        if (remaining.width > 0 && !isMostlyInside(remaining, border)) {
            dropFlow();
            result.clear();
            return nullptr;
        }
    }
    return child;
}

void FloatLayout::convertFloatToBlock(TextContent& content, const ILayoutState& state,
                                      qzsdk::IStructure& floatStructure, bool hasText,
                                      const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle) {
    if (!overrideStyle) return;
    const float columnsWidth = content.flowRegions.getColumnsTotalWidth();
    // Only the float's own width is read from its style, against the columns.
    float width = -1;
    const std::shared_ptr<RenderPropertyList> own =
        makeFloatStyle(content, state, floatStructure, nullptr);
    const qzsdk::PropertyValue stated =
        own && own->getProperties() ? own->getProperties()->getProperty(qzsdk::qzSymbol("width"))
                                    : qzsdk::PropertyValue();
    if (stated.isNumber()) width = asMeasure(stated, MeasureContext(own, columnsWidth));
    writeBlockStyle(*overrideStyle, hasText, width, columnsWidth);
}

void FloatLayout::commitFloat(FloatCommit& out, TextContent& content, ILayoutState& state,
                              TextFlow* childIterator, std::unique_ptr<Container> floatBox,
                              const std::shared_ptr<qzsdk::IStructure>& floatStructure,
                              ILayoutState& floatState,
                              const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle,
                              LayoutResult& result) {
    // A float turned into a block is laid out as one by the caller.
    if (result.hasStatus(LayoutResult::kFloatAsBlock)) {
        out.result = LayoutResult();
        out.produced = 1;
        return;
    }
    const qzsdk::SymbolID bias =
        placementBiasOf(floatBox ? floatBox->getPropertyList()
                                 : makeFloatStyle(content, state, *floatStructure, overrideStyle));
    const qzsdk::ElementID id = floatStructure->getElementID();
    const bool producedNothing = !floatBox || !placementHasPositions(result);
    Container* placed = nullptr;
    ShapeEdge edge;
    if (floatBox && !producedNothing) {
        // The outline of the float as it was placed, before a cut float grows to the column's
        // limit.
        const BoxEdges& at = floatBox->getPositionOffsets();
        const Rectangle box = floatBox->getMarginRect();
        const float x = at.getNumber(BoxEdges::kLeft);
        edge =
            ShapeEdge{at.getNumber(BoxEdges::kTop), box.height, x, x, x + box.width, x + box.width};
        if (const auto& own = floatStructure->getPropertyList()) edge.extra = floatFlags(*own);
        placed = floatBox.release();
        ++content.lastChildIndex;
        content.addChildAt(placed, static_cast<size_t>(content.lastChildIndex));
        if (result.isIncomplete()) {
            content.reachColumnLimit(*placed);
            transferFloatRecords(*placed, floatState, state);
        } else {
            resetFloatFlows(*placed, state);
        }
    }
    // A float with nothing placed, or one going on, is left pending for the next page, its
    // flow kept and held for it; the story moves past it.
    if (producedNothing || result.isIncomplete()) {
        std::shared_ptr<ContentFlowIterator> flow = state.findFlowIterator(id);
        if (!flow) {
            flow = state.createFlowIterator(floatStructure, 0, id);
            state.setFlowIterator(id, flow, true);
        }
        if (placed) registerContinuingFloat(content, *placed, state, result);
        state.addElementPair(content.getElementId(), id);
        if (flow) flow->setPendingContent(true);
        if (childIterator != nullptr) childIterator->skipItem();
    }
    if (producedNothing) {
        // With qz.float_bias qz.at the text after it does not go on in this column.
        if (bias == qzsdk::qzSymbol("qz.at")) content.flowRegions.closeColumn();
        out.result = LayoutResult();
        out.produced = 0;
        return;
    }
    content.flowRegions.registerFloat(placed, edge.y, content.lastChildIndex);
    content.addEdges({edge}, placed);
    content.applyFloatBias(*placed, bias);
    out.result = result;
    out.produced = 1;
}

}  // namespace qz

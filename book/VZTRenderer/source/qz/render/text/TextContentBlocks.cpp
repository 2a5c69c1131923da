// Blocks between a text content's paragraphs (images, tables, nested text): each is laid out
// as a child container in the band below what the columns already hold.
#include <algorithm>

#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/base/RenderLog.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextFlow.h"
#include "qz/render/text/TextLine.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr uint32_t kBlockContinues = 0x01;
constexpr uint32_t kBlockForcedBreak = 0x02;
constexpr uint32_t kBlockNothingPlaced = 0x04;
constexpr uint32_t kBlockFirstColumn = 0x40;
constexpr uint32_t kBlockKeepWithPrevious = 0x100;
constexpr uint32_t kBlockKeepWithNext = 0x200;
// The flags of a paragraph not yet prepared.
constexpr uint32_t kBlockUnprepared = 0xF0000;

qzsdk::SymbolID blockSymbolOf(const qzsdk::IStructure& structure, qzsdk::SymbolID name,
                              qzsdk::SymbolID fallback) {
    const std::shared_ptr<qzsdk::__PropertyList>& list =
        const_cast<qzsdk::IStructure&>(structure).getPropertyList();
    if (!list) return fallback;
    const qzsdk::PropertyValue v = list->getProperty(name);
    return v.isSymbol() ? v.getPayload() : fallback;
}

bool resultHasPositions(const LayoutResult& result) {
    return result.getPositions() && result.getPositions()->size() != 0;
}

}  // namespace

void TextContent::applySiblingRule(const std::vector<std::shared_ptr<qzsdk::IStructure>>& siblings,
                                   qzsdk::IStructure& block, RenderPropertyList& style) {
    if (siblings.size() < 2 || !siblings.front() || !siblings.back()) return;
    const auto same = [&block](qzsdk::IStructure& other) {
        return other.getElementID() == block.getElementID() && other.getType() == block.getType();
    };
    const std::shared_ptr<qzsdk::__PropertyList>& own = block.getPropertyList();
    const auto setsItself = [&own](qzsdk::SymbolID name) {
        return own && !own->getProperty(name).isUnset();
    };
    const qzsdk::PropertyValue avoid = qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("avoid"));
    if (same(*siblings.front()) && !setsItself(qzsdk::qzSymbol("break_after"))) {
        style.setProperty(qzsdk::qzSymbol("break_after"), avoid, true);
    }
    if (same(*siblings.back()) && !setsItself(qzsdk::qzSymbol("break_before"))) {
        style.setProperty(qzsdk::qzSymbol("break_before"), avoid, true);
    }
}

void TextContent::placeAtBand(Container& child, const text::LineSlot& band) {
    const float dx = band.x - child.getPositionOffsets().getNumber(BoxEdges::kLeft);
    const float dy = band.y - child.getPositionOffsets().getNumber(BoxEdges::kTop);
    child.setPositionOffset(band.x, band.y);
    if (dx != 0 || dy != 0) moveEdgesOf(child, dx, dy);
}

float TextContent::blockAlignOffset(const Container& child, float bandWidth) {
    const float room = bandWidth - child.getMarginRect().width;
    if (!(room > 0)) return 0;
    const qzsdk::PropertyValue align =
        child.getOrientedProperties().getProperty(qzsdk::qzSymbol("box_align"));
    if (!align.isSymbol()) return 0;
    if (align.getPayload() == qzsdk::qzSymbol("center")) return room * 0.5f;
    if (align.getPayload() == qzsdk::qzSymbol("right")) return room;
    return 0;
}

bool TextContent::layoutNestedBlock(TextFlow* flow, const std::shared_ptr<ILayoutState>& state,
                                    text::LineSlot& slot, bool& noRoom) {
    noRoom = false;
    const std::shared_ptr<qzsdk::IStructure> structure = flow->currentStructure();
    if (!structure || !state) {
        flow->skipItem();
        return false;
    }
    recordFirstFrame(state.get());
    const qzsdk::SymbolID position =
        blockSymbolOf(*structure, qzsdk::qzSymbol("position"), qzsdk::qzSymbol("default"));
    const qzsdk::SymbolID always = qzsdk::qzSymbol("always");
    if (blockSymbolOf(*structure, qzsdk::qzSymbol("break_before"), 0) == always &&
        !flowRegions.currentIsEmpty()) {
        // The block starts the next column, or the next page from the last one.
        if (flowRegions.isLastColumn()) {
            layoutResult.setStatus(kBlockForcedBreak, true);
            return true;
        }
        flowRegions.closeColumn();
        slot.columnIndex = flowRegions.currentColumn();
        return false;
    }
    std::unique_ptr<Container> child = state->buildContainer(structure, this);
    if (!child) {
        logError("text content: no container for a block");
        flow->skipItem();
        return false;
    }
    applyBlockOverride(*child);
    // Inside a float whose content may break, the first and last blocks keep to their
    // neighbours.
    if (getPropertyList() && FloatLayout::isBreakableFloat(*getPropertyList()) && getStructure()) {
        if (const auto style = std::const_pointer_cast<RenderPropertyList>(child->getPropertyList())) {
            applySiblingRule(getStructure()->getChildList(), *structure, *style);
        }
    }
    // A block that starts the page sets the columns up itself.
    setupColumnsFor(state, std::const_pointer_cast<RenderPropertyList>(child->getPropertyList()));
    if (child->getPropertyList()) {
        FloatLayout::applyFloatClear(*this, *state, flowRegions, structure->getElementID(),
                                     structure->getType(), *child->getPropertyList(), nullptr);
    }
    LayoutResult own;
    if (position == qzsdk::qzSymbol("fixed") || position == qzsdk::qzSymbol("viewport")) {
        // Laid out over the whole content, outside the columns.
        state->layoutStory(structure, *child, getWidth(), getHeight(), own);
        ++lastChildIndex;
        addChildAt(child.release(), static_cast<size_t>(lastChildIndex));
        layoutResult.merge(own);
        flow->skipItem();
        endBlockFlows(*state, structure);
        return false;
    }
    // Boxes the block adds to the page while it lays out reach this content's lines too.
    const size_t pageEdgesBefore = state->getPageEdges().edges().size();
    // The block's own flow is kept under its id while it lays out, so that a block taller
    // than what is left of the column goes on where it stopped on the next page.
    const qzsdk::ElementID blockId = structure->getElementID();
    BlockPlacement placement;
    std::unique_ptr<Container> laid =
        layoutBlockContainer(state, structure, std::move(child), slot, own, placement);
    if (!laid && placement.noRoom) {
        // No band anywhere: the block waits for the next page, its flow as it was.
        if (!resultHasPositions(layoutResult)) layoutResult.setStatus(kBlockNothingPlaced, true);
        noRoom = true;
        return true;
    }
    const bool continues = own.hasStatus(kBlockContinues) && resultHasPositions(own);
    if (!continues) state->dropIterators({blockId});
    if (!laid) {
        if (placement.atTop) {
            // Nothing of it fits even an empty column: it is left out so that the story goes
            // on.
            logError("text content: a block that fits no column left out");
            flow->skipItem();
            return false;
        }
        if (!resultHasPositions(layoutResult)) layoutResult.setStatus(kBlockNothingPlaced, true);
        layoutResult.mergeIntrinsicWidths(own.getIntrinsicWidths());
        noRoom = true;
        return true;
    }
    if (state->getPageEdges().edges().size() != pageEdgesBefore) {
        importPageEdges(state->getPageEdges(), false);
    }
    Container* placed = laid.release();
    ++lastChildIndex;
    addChildAt(placed, static_cast<size_t>(lastChildIndex));
    flowRegions.addBlock(*placed, lastChildIndex);
    layoutResult.merge(own);
    if (flowRegions.currentColumn() == 0) layoutResult.setStatus(kBlockFirstColumn, true);
    layoutResult.addElementRangeAlways(getElementId(), 0);
    slot = text::LineSlot();
    if (continues) {
        // The rest of the block follows in the next column, or on the next page: the flow
        // stays on it.
        if (flowRegions.isLastColumn()) return true;
        flowRegions.closeColumn();
        slot.columnIndex = flowRegions.currentColumn();
        return false;
    }
    // The block is done: the story moves past it, and no flow it registered stays behind.
    flow->skipItem();
    endBlockFlows(*state, structure);
    slot.columnIndex = flowRegions.currentColumn();
    // A block whose layout lets it run past the page's end ends the page.
    if (const std::shared_ptr<PaginationLayoutPolicy> policy = placed->getPaginationLayoutPolicy();
        policy && policy->allowsVerticalOverflow()) {
        return true;
    }
    if (blockSymbolOf(*structure, qzsdk::qzSymbol("break_after"), 0) == always) {
        layoutResult.setStatus(kBlockForcedBreak, true);
        return true;
    }
    return false;
}

void TextContent::endBlockFlows(ILayoutState& state,
                                const std::shared_ptr<qzsdk::IStructure>& structure) {
    state.dropFlowIterators(structure);
}

void TextContent::keepParagraphWithBlock(TextFlow* flow, const TextLine& lastLine) {
    const std::shared_ptr<PaginationLayoutPolicy> policy = getPaginationLayoutPolicy();
    if (policy && policy->allowsVerticalOverflow()) return;
    // A line at the top of the content stands at the top of the page: nothing goes with it.
    if (lastLine.getPositionOffsets().getNumber(BoxEdges::kTop) < 0.001f) return;
    const std::shared_ptr<qzsdk::IStructure> block = flow->currentStructure();
    const std::shared_ptr<RenderParagraph> previous = lastLine.paragraph;
    if (!block || !previous || !block->getPropertyList()) return;
    // The block's flags under the content's style, taking the keep the paragraph asks for.
    const std::shared_ptr<ILayoutState> state = flow->getLayoutState();
    const std::shared_ptr<RenderDocSection> section = state ? state->getSection() : nullptr;
    auto style =
        std::make_shared<RenderPropertyList>(section.get(), block->getPropertyList()->duplicate());
    style->setParent(std::const_pointer_cast<RenderPropertyList>(getPropertyList()));
    uint32_t flags = RenderParagraph::computeKeepFlags(*style);
    const qzsdk::SymbolID before = blockSymbolOf(*block, qzsdk::qzSymbol("break_before"), 0);
    if ((before == 0 || before == qzsdk::qzSymbol("auto") || before == qzsdk::qzSymbol("null")) &&
        (previous->layoutFlags & kBlockKeepWithNext) != 0) {
        flags |= kBlockKeepWithPrevious;
    }
    const uint32_t pushed = applyKeepWithPrevious(flow, flags, lastLine);
    if (pushed > 0) layoutRemainder(*previous, pushed);
}

void TextContent::handleKeepRulesForLastNestedStructureOnCurrentPage(TextFlow* flow) {
    if (flow == nullptr || flowRegions.getColumnCount() != 1) return;
    const std::shared_ptr<PaginationLayoutPolicy> policy = getPaginationLayoutPolicy();
    if (policy && policy->allowsVerticalOverflow()) return;
    const ColumnEntry* last = flowRegions.lastOfCurrent();
    if (last == nullptr || last->container == nullptr) return;
    Container* block = last->container;
    if (block->getContentType() == 19 || !block->getChildren().empty()) return;
    if (std::find(edgeOwners.begin(), edgeOwners.end(), block) != edgeOwners.end()) return;
    // A block that goes on on the next page is where the flow stands: it moves nowhere.
    if (const std::shared_ptr<qzsdk::IStructure> current = flow->currentStructure();
        current && current->getElementID() == block->getElementId()) {
        return;
    }
    // A block at the top of the page stays.
    if (block->getPositionOffsets().getNumber(BoxEdges::kTop) < 0.001f) return;
    const ColumnEntry* before = flowRegions.beforeLastOfCurrent();
    uint32_t previousFlags = kBlockUnprepared;
    if (before != nullptr && before->container != nullptr) {
        const Container* item = before->container;
        previousFlags =
            item->getContentType() == 19 && static_cast<const TextLine*>(item)->paragraph
                ? static_cast<const TextLine*>(item)->paragraph->layoutFlags
                : keepFlagsOf(*item, 0);
    }
    const uint32_t flags = keepFlagsOf(*block, previousFlags);
    uint32_t nextFlags = 0;
    if (const std::shared_ptr<qzsdk::IStructure> next = flow->currentStructure()) {
        if (next->getPropertyList()) {
            const std::shared_ptr<ILayoutState> state = flow->getLayoutState();
            const std::shared_ptr<RenderDocSection> section = state ? state->getSection() : nullptr;
            auto style = std::make_shared<RenderPropertyList>(section.get(),
                                                              next->getPropertyList()->duplicate());
            nextFlags = RenderParagraph::computeKeepFlags(*style);
        }
    }
    if ((flags & kBlockKeepWithPrevious) != 0) return;
    if ((flags & kBlockKeepWithNext) == 0 && (nextFlags & kBlockKeepWithPrevious) == 0) return;
    // The block goes on to the next page.
    layoutResult.removeLastLength(block->getElementId(), 1);
    flow->stepBack();
    flowRegions.takeBackLastChild(flowRegions.currentColumn());
    discardChild(block);
    --lastChildIndex;
    if (before == nullptr) {
        layoutResult.clear();
        layoutResult.setStatus(kBlockNothingPlaced, true);
    }
}

uint32_t TextContent::keepFlagsOf(const Container& item, uint32_t previousFlags) const {
    std::shared_ptr<RenderPropertyList> style =
        std::const_pointer_cast<RenderPropertyList>(item.getPropertyList());
    // The break and keep properties the item's structure sets itself.
    if (const std::shared_ptr<qzsdk::IStructure> structure = item.getStructure();
        structure && structure->getPropertyList()) {
        auto own = std::make_shared<RenderPropertyList>(nullptr,
                                                        structure->getPropertyList()->duplicate());
        if (style) own->setParent(style);
        style = own;
    }
    if (!style) return 0;
    uint32_t flags = RenderParagraph::computeKeepFlags(*style);
    const qzsdk::PropertyValue before = style->getProperty(qzsdk::qzSymbol("break_before"));
    const bool unset = !before.isSymbol() || before.getPayload() == qzsdk::qzSymbol("auto") ||
                       before.getPayload() == qzsdk::qzSymbol("null");
    if (unset && (previousFlags & kBlockKeepWithNext) != 0) flags |= kBlockKeepWithPrevious;
    return flags;
}

}  // namespace qz

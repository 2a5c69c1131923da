// Where a block between paragraphs goes: the band its stated size asks for, the largest free
// area around the floats, the place the columns give a salient block, a second band below the
// first when the block placed nothing in it, and the bands left when none has room.
#include <algorithm>
#include <memory>

#include "model/Structure.h"
#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/BoxModel.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/text/ExclusionGeometry.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/TextContent.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

constexpr uint32_t kAreaNothingPlaced = 0x04;
constexpr uint32_t kAreaForcedBreak = 0x02;
// The least width of the free area's top, as a share of the available width.
constexpr float kFreeAreaTopShare = 0.2f;

bool areaPlacedSomething(const LayoutResult& result) {
    return result.getPositions() && result.getPositions()->size() != 0 &&
           !result.hasStatus(kAreaNothingPlaced);
}

// A width or height the block states; auto states none.
qzsdk::PropertyValue statedBlockLength(const OrientedPropertyList& view, qzsdk::SymbolID name) {
    const qzsdk::PropertyValue v = view.getProperty(name);
    if (v.isSymbol() && v.getPayload() == qzsdk::qzSymbol("auto")) return qzsdk::PropertyValue();
    return v;
}

bool bandIsEmpty(const text::LineSlot& band) { return band.width <= 0 || band.height <= 0; }

// The sides of a box resolved to pixels: margins and borders at the parent's scale, paddings
// at their own size.
BoxEdges resolvedBlockSides(const BoxEdges& sides, const MeasureContext& across,
                            const MeasureContext& down, float scale) {
    BoxEdges resolved = sides;
    resolved.resolveScaled(across, down, scale, scale);
    return resolved;
}

}  // namespace

bool TextContent::wantsFreeArea(qzsdk::IStructure& structure, const RenderPropertyList* style) {
    const std::shared_ptr<qzsdk::__PropertyList>& own = structure.getPropertyList();
    if (!own || (style != nullptr && !style->getProperty(qzsdk::qzSymbol("qz.max_crop")).isUnset())) {
        return false;
    }
    const qzsdk::PropertyValue width = own->getProperty(qzsdk::qzSymbol("width"));
    const qzsdk::PropertyValue height = own->getProperty(qzsdk::qzSymbol("height"));
    if (!width.isUnset() && !height.isUnset()) return false;
    const qzsdk::PropertyValue& stated = width.isUnset() ? height : width;
    const uint32_t share =
        qzsdk::PropertyValue::fromFloat(0, qzsdk::PropertyValue::percent).getKind() & 0xFFu;
    return stated.isUnset() || (stated.isNumber() && (stated.getKind() & 0xFFu) == share);
}

bool TextContent::layoutIntoFreeArea(const std::shared_ptr<ILayoutState>& state,
                                     const std::shared_ptr<qzsdk::IStructure>& structure,
                                     std::unique_ptr<Container>& child, LayoutResult& own,
                                     text::LineSlot& band) {
    const int32_t first = band.columnIndex >= 0 ? band.columnIndex : flowRegions.currentColumn();
    for (int32_t index = std::max(first, 0); index < flowRegions.getColumnCount(); ++index) {
        // The band's column from the band's top, a later one from what it holds.
        const ColumnBox& column = flowRegions.columns()[static_cast<size_t>(index)];
        const float top = index == first ? band.y : column.usedHeight;
        const Rectangle target{column.x, top, column.width, column.heightLimit - top};
        if (layoutInFreeRect(state, structure, target, child, own, band)) {
            band.columnIndex = index;
            return true;
        }
    }
    return false;
}

bool TextContent::layoutInFreeRect(const std::shared_ptr<ILayoutState>& state,
                                   const std::shared_ptr<qzsdk::IStructure>& structure,
                                   const Rectangle& target, std::unique_ptr<Container>& child,
                                   LayoutResult& own, text::LineSlot& band) {
    if (target.width <= 0 || target.height <= 0) return false;
    const Rectangle free =
        findFreeRectangle(target, exclusionEdges.edges(), kFreeAreaTopShare * target.width,
                          {target.width, target.height}, {0.0f, 0.0f});
    if (free.width <= 0 || free.height <= 0) return false;
    std::unique_ptr<Container> fresh = state->buildContainer(structure, this);
    if (!fresh) return false;
    const KeptFlow kept = keepStructureFlow(*state, structure);
    LayoutResult result;
    state->layoutStory(structure, *fresh, free.width, free.height, result);
    if (!areaPlacedSomething(result)) {
        restoreStructureFlow(*state, kept);
        return false;
    }
    child = std::move(fresh);
    own = result;
    band.x = free.x;
    band.y = free.y;
    band.width = free.width;
    band.height = free.height;
    band.narrowed = 1;
    return true;
}

void TextContent::bandForSalientBlock(const RenderPropertyList& style, text::LineSlot& band) const {
    bool fitted = false;
    FloatMargins margins{};
    const Rectangle r = flowRegions.floatRect(style, false, fitted, margins);
    band.x = r.x;
    band.y = r.y;
    band.width = r.width;
    band.height = r.height;
    band.narrowed = 0;
}

bool TextContent::layoutBlockAgain(const std::shared_ptr<ILayoutState>& state,
                                   const std::shared_ptr<qzsdk::IStructure>& structure,
                                   const text::LineSlot& slot, const KeptFlow& kept,
                                   std::unique_ptr<Container>& child, LayoutResult& own,
                                   text::LineSlot& band) {
    const float columnWidth =
        flowRegions.columnWidth() > 0 ? flowRegions.columnWidth() : getWidth();
    // Below the first band's height, and at least as tall as the child must be.
    const float needed =
        std::max({band.height + 1, child->getMinHeight(child->getOrientation(), nullptr),
                  static_cast<float>(own.getValue())});
    text::LineSlot again = slot;
    findBlockBand(*state, *structure, again,
                  std::const_pointer_cast<RenderPropertyList>(child->getPropertyList()),
                  columnWidth, columnWidth, true, true, needed);
    if (again.width <= 0 || again.height <= 0) return false;
    std::unique_ptr<Container> fresh = state->buildContainer(structure, this);
    if (!fresh) return false;
    applyBlockOverride(*fresh);
    restoreStructureFlow(*state, kept);
    keepStructureFlow(*state, structure);
    LayoutResult result;
    state->layoutStory(structure, *fresh, again.width, again.height, result,
                       blockOverride_ != nullptr);
    if (!areaPlacedSomething(result)) return false;
    child = std::move(fresh);
    own = result;
    band = again;
    return true;
}

TextContent::BlockNeeds TextContent::blockNeedsOf(const Container& child, float available,
                                                  float fontSize) const {
    BlockNeeds needs;
    needs.width = available;
    needs.height = fontSize;
    // Read through the child's view as it stands now: a float laid out as a block has had its
    // size and margins rewritten since the child was made.
    const OrientedPropertyList& view = child.getOrientedProperties();
    const qzsdk::PropertyValue width = statedBlockLength(view, qzsdk::qzSymbol("width"));
    const qzsdk::PropertyValue height = statedBlockLength(view, qzsdk::qzSymbol("height"));
    needs.widthGiven = !width.isUnset();
    needs.heightGiven = !height.isUnset();
    if (!needs.widthGiven && !needs.heightGiven) return needs;
    const auto& style = child.getPropertyList();
    const MeasureContext across(style, available);
    const MeasureContext down(style, getHeight());
    const float scale = child.getInheritedScale();
    BoxModel box;
    box.readFromProperties(view, child.getBoxModel().getQuarterTurns());
    const BoxEdges margin = resolvedBlockSides(box.margin(), across, down, scale);
    const BoxEdges border = resolvedBlockSides(box.border(), across, down, scale);
    const BoxEdges padding = resolvedBlockSides(box.padding(), across, down, 1.0f);
    if (needs.widthGiven) {
        const float own = asMeasure(width, across) + margin.getHorizontalSides() +
                          border.getHorizontalSides() + padding.getHorizontalSides();
        needs.width = std::min(own, available);
    }
    if (needs.heightGiven) {
        const float own = asMeasure(height, down) + margin.getVerticalSides() +
                          border.getVerticalSides() + padding.getVerticalSides();
        needs.height = std::max(fontSize, own);
    }
    return needs;
}

std::unique_ptr<Container> TextContent::layoutBlockContainer(
    const std::shared_ptr<ILayoutState>& state, const std::shared_ptr<qzsdk::IStructure>& structure,
    std::unique_ptr<Container> child, const text::LineSlot& slot, LayoutResult& own,
    BlockPlacement& placement) {
    if (!state || !structure || !child) return nullptr;
    const float available = flowRegions.columnWidth() > 0 ? flowRegions.columnWidth() : getWidth();
    const auto style = std::const_pointer_cast<RenderPropertyList>(child->getPropertyList());
    const float fontSize =
        getPropertyList() ? std::max(getPropertyList()->getFontInfo().getFontSize(), 0.0f) : 0.0f;
    text::LineSlot band = slot;
    bool inFreeArea = false;
    if (!style || style->getProperty(qzsdk::qzSymbol("salience")).isUnset()) {
        const BlockNeeds needs = blockNeedsOf(*child, available, fontSize);
        const auto seek = [&] {
            band = slot;
            return findBlockBand(*state, *structure, band, style, needs.width, available,
                                 needs.widthGiven, needs.heightGiven, needs.height, child.get());
        };
        bool narrowed = seek();
        // Floats that leave too narrow a strip beside the band are centred as blocks first.
        if (narrowed && centreFloatsAsBlocks(band)) narrowed = seek();
        // A block of no stated size beside floats takes the largest free area around them.
        inFreeArea = narrowed && !bandIsEmpty(band) && !blockOverride_ &&
                     !state->findFlowIterator(structure->getElementID()) &&
                     wantsFreeArea(*structure, style.get()) &&
                     layoutIntoFreeArea(state, structure, child, own, band);
    } else {
        // A salient block takes the place the columns give a float of its style.
        bandForSalientBlock(*style, band);
    }
    if (!inFreeArea && bandIsEmpty(band)) {
        // No band for the size it asks: any band a line of the content's text would take.
        band = slot;
        findBlockBand(*state, *structure, band, style, available, available, false, false,
                      fontSize, child.get());
        if (bandIsEmpty(band)) {
            placement.noRoom = true;
            if (!bandWhenNoRoom(*child, available, band)) {
                placement.atTop = flowRegions.currentIsEmpty();
                return nullptr;
            }
        }
    }
    placement.atTop = flowRegions.currentIsEmpty();
    if (!inFreeArea) {
        const KeptFlow kept = keepStructureFlow(*state, structure);
        // A float laid out as a block keeps the width its block style gives it.
        state->layoutStory(structure, *child, band.width, band.height, own,
                           blockOverride_ != nullptr);
        if (!areaPlacedSomething(own) && !own.hasStatus(kAreaForcedBreak)) {
            layoutBlockAgain(state, structure, slot, kept, child, own, band);
        }
    }
    if (!areaPlacedSomething(own)) return nullptr;
    if (blockOverride_ && !inFreeArea) {
        // ... and stands in its band as its box_align says.
        text::LineSlot at = band;
        at.x += blockAlignOffset(*child, band.width);
        placeAtBand(*child, at);
    } else {
        placeAtBand(*child, band);
    }
    // A block beside floats stands in a band they narrowed.
    child->setStateFlag(Container::kTextKindFlag, band.narrowed != 0);
    placement.band = band;
    return child;
}

bool TextContent::bandWhenNoRoom(const Container& child, float available,
                                 text::LineSlot& band) const {
    const std::shared_ptr<PaginationLayoutPolicy> policy = child.getPaginationLayoutPolicy();
    if (!policy || !policy->allowsHorizontalOverflow()) return false;
    // Under a relaxed layout the block overflows what is left of the column, or, when it may
    // also run past the page, the whole content.
    const Rectangle free = flowRegions.currentFreeRect();
    band.x = free.x;
    band.y = free.y;
    band.width = available;
    band.height = free.height;
    if (policy->allowsVerticalOverflow()) {
        band.x = 0;
        band.y = 0;
        band.height = getHeight();
    }
    band.narrowed = 0;
    return !bandIsEmpty(band);
}

}  // namespace qz

// The child container of one block between paragraphs: the band it asks for by its stated
// size, the largest free area beside floats, the band of a salient block, the bands left when
// none has room, and the story laid out there.
#include <algorithm>
#include <memory>

#include "model/Structure.h"
#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/BoxModel.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutResult.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/PaginationLayoutPolicy.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/TextContent.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

constexpr uint32_t kContainerNothingPlaced = 0x04;
constexpr uint32_t kContainerForcedBreak = 0x02;

bool containerPlacedSomething(const LayoutResult& result) {
    return result.getPositions() && result.getPositions()->size() != 0 &&
           !result.hasStatus(kContainerNothingPlaced);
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
    const std::shared_ptr<LayoutState>& state, const std::shared_ptr<qzsdk::IStructure>& structure,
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
        state->layoutStory(structure, *child, band.width, band.height, own);
        if (!containerPlacedSomething(own) && !own.hasStatus(kContainerForcedBreak)) {
            layoutBlockAgain(state, structure, slot, kept, child, own, band);
        }
    }
    if (!containerPlacedSomething(own)) return nullptr;
    placeAtBand(*child, band);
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

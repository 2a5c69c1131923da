// Where a block between paragraphs goes besides the band below the text: the largest free
// area around the floats, the place the columns give a salient block, and a second band below
// the first when the block placed nothing in it.
#include <algorithm>
#include <memory>

#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutResult.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/text/ExclusionGeometry.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/TextContent.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

constexpr uint32_t kAreaNothingPlaced = 0x04;
// The least width of the free area's top, as a share of the available width.
constexpr float kFreeAreaTopShare = 0.2f;

bool areaPlacedSomething(const LayoutResult& result) {
    return result.getPositions() && result.getPositions()->size() != 0 &&
           !result.hasStatus(kAreaNothingPlaced);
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

bool TextContent::layoutIntoFreeArea(const std::shared_ptr<LayoutState>& state,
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

bool TextContent::layoutInFreeRect(const std::shared_ptr<LayoutState>& state,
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

bool TextContent::layoutBlockAgain(const std::shared_ptr<LayoutState>& state,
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
    state->layoutStory(structure, *fresh, again.width, again.height, result);
    if (!areaPlacedSomething(result)) return false;
    child = std::move(fresh);
    own = result;
    band = again;
    return true;
}

}  // namespace qz

// Floats whose text breaks over pages: the float's own flow is kept from one page to the
// next, put back when the float does not stay, and the float is cut earlier, or moved on
// whole, when its part on a page would leave a lone line or box.
#include <memory>
#include <utility>
#include <vector>

#include "model/Structure.h"
#include "qz/render/content/BoxEdges.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/text/FloatKeepRules.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/StandardContainer.h"
#include "qz/render/text/TextContent.h"

namespace qz {

namespace {

constexpr uint32_t kSplitFloatContinues = 0x01;
// A cut moves the last kSplitMovedLines lines (one fewer when the rest would be a lone opening
// line) to the next page, and only when more than kSplitKeptLines lines stay before it.
constexpr int32_t kSplitMovedLines = 2;
constexpr int32_t kSplitKeptLines = 2;

// Copies of the flows the state keeps for the structures below the structure (null where it
// keeps none), depth first.
void keepInnerFlows(
    const ILayoutState& state, qzsdk::IStructure& structure, int depth,
    std::vector<std::pair<qzsdk::ElementID, std::shared_ptr<ContentFlowIterator>>>& out) {
    if (depth >= ContentFlowIterator::kMaxParentDepth) return;
    for (const auto& child : structure.getChildList()) {
        if (!child) continue;
        const std::shared_ptr<ContentFlowIterator> flow =
            state.findFlowIterator(child->getElementID());
        out.emplace_back(child->getElementID(), flow ? flow->clone() : nullptr);
        keepInnerFlows(state, *child, depth + 1, out);
    }
}

}  // namespace

TextContent::KeptFlow TextContent::keepStructureFlow(
    ILayoutState& state, const std::shared_ptr<qzsdk::IStructure>& structure) {
    KeptFlow kept;
    kept.id = structure->getElementID();
    keepInnerFlows(state, *structure, 0, kept.inner);
    std::shared_ptr<ContentFlowIterator> recorded = state.findFlowIterator(kept.id);
    if (recorded) kept.saved = recorded->clone();
    // A flow walked to its end for a float whose content was all placed is no continuation:
    // the float laid out once more starts from its beginning.
    if (recorded && !recorded->hasPendingContent() && !recorded->hasMore(true)) {
        state.dropIterators({kept.id});
        recorded.reset();
    }
    state.setFlowIterator(
        kept.id, recorded ? recorded : state.createFlowIterator(structure, 0, kept.id), true);
    return kept;
}

void TextContent::restoreStructureFlow(ILayoutState& state, const KeptFlow& kept) {
    for (const auto& [id, flow] : kept.inner) {
        if (flow) {
            state.setFlowIterator(id, flow->clone(), true);
        } else {
            state.dropIterators({id});
        }
    }
    if (kept.saved) {
        // The copy stays as it was: a later attempt starts from a copy of its own.
        state.setFlowIterator(kept.id, kept.saved->clone(), true);
    } else {
        state.dropIterators({kept.id});
    }
}

float TextContent::splitFloatCut(const Container& floatBox, ILayoutState& state,
                                 float availableWidth) {
    bool widowedNested = false;
    bool endsNested = false;
    if (const auto* box = dynamic_cast<const StandardContainer*>(&floatBox);
        box != nullptr && box->getLayoutSymbol() == StandardContainer::kVertical) {
        widowedNested = KeepRules::hasWidowedNestedStructure(floatBox);
        endsNested = KeepRules::endsInNestedStructure(floatBox, state);
    }
    int32_t k = 0;
    bool widowedLine = widowedNested;
    bool cut = endsNested;
    if (!widowedNested && !endsNested) {
        k = KeepRules::isSingleOpeningLineLeft(floatBox, state, this, availableWidth) ? 1 : 0;
        widowedLine = KeepRules::hasWidowedSingleLineParagraph(floatBox, state);
        cut = k != 0;
    }
    if (!widowedLine && !cut) return -1;
    if (!cut) return 0;
    const std::vector<Container*> lines = ContainerUtils::getDescendantsByType(&floatBox, 19);
    const int32_t n = static_cast<int32_t>(lines.size());
    const int32_t moved = kSplitMovedLines - k;
    if (moved + kSplitKeptLines >= n) return 0;
    const Container& first = *lines[static_cast<size_t>(n - moved)];
    return KeepRules::topInFloat(floatBox, first) + first.getMarginRect().height * 0.5f;
}

void TextContent::noteSplitFloatGoesOn(const ILayoutState& state, Container& floatBox,
                                       LayoutResult& result, const KeptFlow& kept) {
    if (!result.getPositions() || result.getPositions()->size() == 0) return;
    // A float laid out from where its flow stopped on the page before goes on from there: its
    // top side is cut.
    if (kept.saved && kept.saved->startsMidContent(false)) floatBox.setSideSplit(BoxEdges::kTop);
    // A container that stopped between its children goes on as well, whatever it reported;
    // its bottom side is then cut.
    const std::shared_ptr<ContentFlowIterator> flow = state.findFlowIterator(floatBox.getElementId());
    if (flow && flow->hasMore(true)) result.setStatus(kSplitFloatContinues, true);
    if (result.hasStatus(kSplitFloatContinues)) floatBox.setSideSplit(BoxEdges::kBottom);
}

}  // namespace qz

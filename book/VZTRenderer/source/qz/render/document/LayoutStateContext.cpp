// The layout context over a section's layout state.
#include "qz/render/document/LayoutStateContext.h"

#include "qz/render/document/LayoutState.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerUtils.h"
#include "model/Structure.h"

namespace qz {

namespace {
// Byte 5 of the state bytes: borders of a box split across pages are drawn on both pieces.
constexpr size_t kSpanningBordersByte = 5;
}  // namespace

bool LayoutStateContext::hasLayoutState() const {
    return !state_.expired();
}

bool LayoutStateContext::isPending() const {
    const auto state = state_.lock();
    return state && state->isCancelled();
}

bool LayoutStateContext::spanningBordersSwitch() const {
    const auto state = state_.lock();
    return state && state->getStateBytes()[kSpanningBordersByte] != 0;
}

void LayoutStateContext::removeElement(qzsdk::ElementID element) {
    const auto state = state_.lock();
    if (!state) return;
    state->eraseElementExtent(element);
    state->removePairsWithKey(element);
}

bool LayoutStateContext::hasMoreFlowContent(const Container& container) const {
    const auto state = state_.lock();
    const auto structure = container.getStructure();
    if (!state || !structure) return false;
    const auto flow = state->findFlowIterator(structure->getElementID());
    return ContainerUtils::hasMoreFlowContent(&container, flow.get(), this);
}

}  // namespace qz

// The layout state's test of its story flows for floats they hold for later.
#include "qz/render/document/LayoutState.h"
#include "qz/render/layout/ContentFlowIterator.h"

namespace qz {

bool LayoutState::storyFlowHoldsFloats() const {
    for (const auto& [story, flow] : storyFlows_) {
        if (flow && flow->hasPendingContent()) return true;
        if (activeFlows_.count(story) != 0) return true;
    }
    return false;
}

}  // namespace qz

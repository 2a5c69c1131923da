// The knockout containers of a page and the region they make, and the reset before each attempt
// at the page.
#include "qz/render/text/PageLayoutState.h"

#include <algorithm>

#include "qz/render/layout/Container.h"

namespace qz {

PageLayoutState::~PageLayoutState() = default;

void PageLayoutState::Knockouts::forget(const Container* gone) {
    containers.erase(std::remove(containers.begin(), containers.end(), gone), containers.end());
    const size_t before = records.size();
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [gone](const auto& r) { return r.first == gone; }),
                  records.end());
    // Containers without recorded edges leave the region as it was.
    if (records.size() == before) return;
    // The region holds edges without their owners, so it is built again from the records that
    // remain.
    region = ShapeEdgeList();
    for (const auto& r : records) region.insertSorted(r.second);
}

void PageLayoutState::addKnockoutContainer(Container* container) {
    if (!container) return;
    auto& set = *knockouts_;
    if (std::find(set.containers.begin(), set.containers.end(), container) != set.containers.end())
        return;
    ShapeEdgeList outline;
    // Nothing is recorded on a refusal, so the same container can be offered again later.
    if (!container->addKnockoutRegion(outline)) return;
    const Container* parent = container->getParent();
    const Rectangle bounds =
        parent ? parent->getBoundsRect(qzsdk::qzSymbol("content_bounds"), false) : Rectangle{};
    set.containers.push_back(container);
    for (const ShapeEdge& edge : outline.edges()) {
        const ShapeEdge moved = edge.translated(bounds.x, bounds.y);
        set.records.emplace_back(container, moved);
        set.region.insertSorted(moved);
    }
    // The listener can outlive this state, so it holds the set weakly: once the state is gone the
    // lock fails and the listener does nothing.
    std::weak_ptr<Knockouts> held = knockouts_;
    container->addDestroyListener([held](Container* gone) {
        if (auto alive = held.lock()) alive->forget(gone);
    });
}

void PageLayoutState::resetForPage() {
    // The set is emptied in place, not replaced, so listeners from earlier attempts still reach
    // it. For a container not added again, forget finds no record and returns.
    knockouts_->containers.clear();
    knockouts_->records.clear();
    knockouts_->region = ShapeEdgeList();
    ellipsisOverflow = false;
    pageFlag = false;
    takenBackCharacters = 0;
    takenBackChildren = 0;
}

}  // namespace qz

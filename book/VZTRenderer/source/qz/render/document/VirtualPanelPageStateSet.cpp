// Virtual-panel page state sets: their panel keys, entering and the record's panel marks.
#include "qz/render/document/VirtualPanelPageStateSet.h"

#include "qz/render/document/LayoutStateRecord.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// The id of the first (or last) container of the tree with virtual panels enabled; 0 for none.
uint32_t findVirtualPanelContainer(const Container& c, bool last, int depth) {
    constexpr int kMaxDepth = 1000;
    // The recursion gives up below depth 1000 and reports 0, the same answer as a subtree without
    // panels, so a very deep tree cannot exhaust the stack.
    if (depth > kMaxDepth) return 0;
    uint32_t found = 0;
    if (ContainerUtils::isVirtualPanelEnabled(&c)) {
        found = c.getElementId();
        // A container is tested before its children. The first match can therefore return at once,
        // while the search for the last one goes on and lets a later descendant or sibling replace
        // this id.
        if (!last) return found;
    }
    for (const Container* child : c.getChildren()) {
        if (child == nullptr) continue;
        const uint32_t id = findVirtualPanelContainer(*child, last, depth + 1);
        // 0 means the subtree has none and must not overwrite an id found earlier.
        if (id == 0) continue;
        if (!last) return id;
        found = id;
    }
    return found;
}

}  // namespace

VirtualPanelPageStateSet::VirtualPanelPageStateSet(uint32_t firstPanelContainer)
    : firstPanelKey_{firstPanelContainer, 0} {}

SubPageKey VirtualPanelPageStateSet::getFirstPanelKey() {
    // An id of 0 marks the key as not yet known. It is looked up on demand in sub-page (0, 0) and
    // then kept; while that page is missing or has no panel container, the next call searches
    // again.
    if (firstPanelKey_.k0 == 0) {
        if (PagePtr page = getSubPage(0, 0)) {
            firstPanelKey_.k0 = findVirtualPanelContainer(*page, false, 0);
        }
    }
    return firstPanelKey_;
}

SubPageKey VirtualPanelPageStateSet::getLastPanelKey() {
    if (lastPanelKey_.k0 == 0) {
        if (PagePtr page = getSubPage(0, 0)) {
            lastPanelKey_.k0 = findVirtualPanelContainer(*page, true, 0);
        }
    }
    return lastPanelKey_;
}

std::optional<bool> VirtualPanelPageStateSet::panelStep(bool build) {
    PagePtr page = getPage(build);
    if (!page) return std::nullopt;
    // The answer does not depend on direction, so hasNextPanel and hasPreviousPanel agree.
    return page->isPanelView() && page->canStepPanels();
}

std::optional<bool> VirtualPanelPageStateSet::hasNextPanel(bool build) { return panelStep(build); }

std::optional<bool> VirtualPanelPageStateSet::hasPreviousPanel(bool build) {
    return panelStep(build);
}

void VirtualPanelPageStateSet::enterPage(int context, bool forward) {
    PageStateSet::enterPage(context, forward);
    if (context == 0) {
        selectSubPage(0, 0);
        return;
    }
    if (!rendererInPanelView()) return;
    // Going forward the reader enters at the first panel, going backward at the last. If the page
    // set has no sub-page for the key, the selection made by the base class stays.
    const SubPageKey key = forward ? getFirstPanelKey() : getLastPanelKey();
    if (hasSubPage(key.k0, key.k1)) selectSubPage(key.k0, key.k1);
}

void VirtualPanelPageStateSet::setRestorePoint(std::unique_ptr<PageLayoutSnapshot> point) {
    PageStateSet::setRestorePoint(std::move(point));
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    // The key is written as it stands; no search of the page runs here.
    getPageRecord()->virtualPanelContainerId = firstPanelKey_.k0;
    getPageRecord()->setFlag(PageRecord::kVirtualPanelPage, true);
}

}  // namespace qz

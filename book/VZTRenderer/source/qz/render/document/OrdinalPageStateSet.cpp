// Ordinal-panel page state sets: their panel list, selection and the record's panel mark.
#include "qz/render/document/OrdinalPageStateSet.h"

#include "qz/render/document/LayoutStateRecord.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {
// How long the zoom back to the whole page takes.
constexpr int64_t kPanelZoomOutMs = 300;
}  // namespace

// Keeps the descriptions of a page's zoom panels and switches between the whole page, key (0, 0),
// and single panels. The getters call ensurePanels() first, which fills the lists through
// storePanel(). stateLock_ is recursive because these methods call one another while holding it.
// selectSubPage() changes the shown key and then sets the active panel, by which
// isContainerShown() filters containers.
void OrdinalPageStateSet::clearPanels() {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    groups_.clear();
    panels_.clear();
    panelOrder_.clear();
    containerCache_.clear();
}

void OrdinalPageStateSet::unload() {
    // Panels point into the page's containers.
    clearPanels();
    PageStateSet::unload();
}

void OrdinalPageStateSet::storePanel(const Panel& panel) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    // A target id stored twice keeps only the newer description but takes two places in the order,
    // and getPanels() then returns that description at both.
    panels_[panel.targetId] = panel;
    panelOrder_.push_back(panel.targetId);
}

std::vector<OrdinalPageStateSet::Panel> OrdinalPageStateSet::getPanels() {
    ensurePanels();
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    std::vector<Panel> out;
    out.reserve(panelOrder_.size());
    for (uint32_t id : panelOrder_) out.push_back(panels_[id]);
    return out;
}

OrdinalPageStateSet::Panel OrdinalPageStateSet::getPanel(uint32_t targetId) {
    ensurePanels();
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    auto it = panels_.find(targetId);
    return it != panels_.end() ? it->second : Panel{};
}

bool OrdinalPageStateSet::selectSubPage(uint32_t k0, uint32_t k1) {
    // Both cached neighbours are relative to the key shown so far, so they are dropped before it
    // changes.
    cachedNext_ = {};
    cachedPrevious_ = {};
    // Panel ordinals start at 1, so ordinal 0 means the whole page whatever the container id: (42,
    // 0) becomes (0, 0).
    if (k1 == 0) k0 = 0;
    const bool selected = PageStateSet::selectSubPage(k0, k1);
    if (!selected) return false;
    // A zoomed page goes back to its whole view when another panel is shown.
    PagePtr shown = getPage(false);
    Container* content = shown ? shown->getFirstContentContainer() : nullptr;
    const std::shared_ptr<PanZoomViewport> handler =
        content != nullptr ? content->getPanZoomHandler() : nullptr;
    if (handler && handler->getScale() > 1.0) {
        handler->zoomTo(1.0, Point{0.0f, 0.0f}, kPanelZoomOutMs, true);
    }
    // Reached only after a successful selection. With k1 = 0 it clears the active panel, so every
    // container is shown again.
    activatePanel(k1);
    return true;
}

qzsdk::Position OrdinalPageStateSet::getFirstPosition() {
    if (!hasPanelPages_) return PageStateSet::getFirstPosition();
    // With panel pages the range comes from the whole page, so it does not shrink to the panel
    // being shown.
    PagePtr page = getSubPage(0, 0);
    return page ? page->getFirstPosition() : qzsdk::Position();
}

qzsdk::Position OrdinalPageStateSet::getLastPosition() {
    if (!hasPanelPages_) return PageStateSet::getLastPosition();
    PagePtr page = getSubPage(0, 0);
    return page ? page->getLastPosition() : qzsdk::Position();
}

void OrdinalPageStateSet::setRestorePoint(std::unique_ptr<PageLayoutSnapshot> point) {
    PageStateSet::setRestorePoint(std::move(point));
    getPageRecord()->ordinalPanel = 1;
}

bool OrdinalPageStateSet::isContainerShown(uint32_t containerId) {
    return activePanel_ == 0 || containerId == activePanel_;
}

}  // namespace qz

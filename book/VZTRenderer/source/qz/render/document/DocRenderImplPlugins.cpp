// The document renderer's plug-in bookkeeping and installed page states: the plug-in manager
// it shares with its child renderers, the host's listener factory, the pages that leave the
// manager when the page cache drops them, and a page state taken over from another renderer.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/PluginManager.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

Plugin::Manager* DocRenderImpl::getPluginManager() const {
    return shared_ ? shared_->pluginManager.get() : nullptr;
}

std::pair<bool, Plugin::IPluginListenerFactory*> DocRenderImpl::setTrackedFactory(
    bool flag, Plugin::IPluginListenerFactory* value) {
    Plugin::IPluginListenerFactory* installed = flag ? value : nullptr;
    shared_->pluginsEnabled = flag ? 1 : 0;
    if (Plugin::Manager* manager = getPluginManager()) manager->setListenerFactory(installed);
    return {true, installed};
}

void DocRenderImpl::untrackPages(const std::shared_ptr<PageStateSet>& first) {
    Plugin::Manager* manager = getPluginManager();
    if (manager == nullptr) return;
    for (auto set = first; set; set = set->getNextPage(PageStateSet::NavCachedLink)) {
        if (auto page = set->getPage(false)) manager->removePage(page);
    }
}

void DocRenderImpl::claimPageState(PageStateSet& set) {
    set.setRenderer(this);
}

bool DocRenderImpl::adoptPageState(DocumentRender& source, const qzsdk::Position& position) {
    std::shared_ptr<PageStateSet> set = source.getPageSetAtPosition(position, false);
    if (!set) return false;
    set->setRendered(true);
    std::lock_guard<std::recursive_mutex> lock(pageLock_);
    currentPage_.setPageStateSet(set, true);
    return true;
}

}  // namespace qz

// The content view a page-state set holds while one is open over its page, and the navigation
// request a gesture on the page made.
#include "qz/render/document/PageStateSet.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

std::shared_ptr<ContentView> PageStateSet::getActiveContentView() const {
    std::lock_guard<std::mutex> lock(contentViewLock_);
    return activeContentView_;
}

void PageStateSet::setActiveContentView(std::shared_ptr<ContentView> view) {
    std::lock_guard<std::mutex> lock(contentViewLock_);
    activeContentView_ = std::move(view);
}

void PageStateSet::requestNavigation(uint32_t first, uint32_t second) {
    std::lock_guard<std::mutex> lock(contentViewLock_);
    navigationRequest_ = {first, second};
}

std::pair<uint32_t, uint32_t> PageStateSet::getNavigationRequest() const {
    std::lock_guard<std::mutex> lock(contentViewLock_);
    return navigationRequest_;
}

}  // namespace qz

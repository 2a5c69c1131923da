// The content view a page-state set holds while one is open over its page.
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

}  // namespace qz

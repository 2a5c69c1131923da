// The document renderer's side of content views: closing the view open over its current page,
// and the page turn a panel view asks for after sliding to the neighbouring page.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

bool DocRenderImpl::closeContentView() {
    if (const std::shared_ptr<DocRenderImpl> viewer = activeViewer_) viewer->closeContentView();
    const DocumentPage page = getCurrentPage();
    const auto set = page.getPageStateSet();
    if (!set || !set->getActiveContentView()) return false;
    set->setActiveContentView(nullptr);
    set->setRendered(false);
    setPanelViewActive(false);
    if (NavHandlers* list = handlers()) list->onContentViewClosed();
    return true;
}

bool DocRenderImpl::notifiesNavigation() const { return handlers() != nullptr; }

bool DocRenderImpl::turnPageFromPanelView(bool forward) {
    return turnPage(true, forward, true, 1, false);
}

}  // namespace qz

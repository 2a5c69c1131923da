// The document renderer closing the content view open over its current page.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

void DocRenderImpl::closeContentView() {
    const DocumentPage page = getCurrentPage();
    const auto set = page.getPageStateSet();
    if (!set || !set->getActiveContentView()) return;
    set->setActiveContentView(nullptr);
    set->setRendered(false);
    setPanelViewActive(false);
    if (NavHandlers* list = handlers()) list->onContentViewClosed();
}

}  // namespace qz

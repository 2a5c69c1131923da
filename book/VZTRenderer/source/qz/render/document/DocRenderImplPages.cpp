// The page the renderer shows: where a turned-to page's spread navigator starts, and the
// pan and zoom that stop when the host begins work of its own.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/layout/PanZoomNavigator.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

void DocRenderImpl::scrollNavigatorOnShow(const DocumentPage& page, int kind) {
    if (kind != 0 && kind != 1) return;
    const std::shared_ptr<RenderDocPage> rendered = page.getRenderDocPage();
    if (!rendered) return;
    const std::shared_ptr<PanZoomNavigator>& navigator = rendered->getNavigationHandler();
    if (!navigator || navigator->getStops().empty()) return;
    const int last = static_cast<int>(navigator->getStops().size()) - 1;
    navigator->scrollToIndex(kind == 0 ? 0 : last, 0);
}

void DocRenderImpl::beginHostBusy() {
    const DocumentPage page = getCurrentPage(false);
    const std::shared_ptr<RenderDocPage> rendered =
        page.isEmpty() ? nullptr : page.getRenderDocPage();
    if (rendered && rendered->isPanZoomBusy()) {
        if (NavHandlers* list = panZoomObservers()) list->onPanZoomEnded();
        rendered->clearBusyFlagRecursively();
    }
    hostBusy_ = true;
}

}  // namespace qz

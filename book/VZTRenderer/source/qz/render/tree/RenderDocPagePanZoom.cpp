// Pan and zoom of a page of a book with publisher panels or graphical highlights: the extent of
// a panel page, and the navigator that steps a connected spread from page to page.
#include <vector>

#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/layout/PanZoomNavigator.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/PageQueries.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

constexpr int kPanelPageZoomMode = 3;

// The scale-to-fit containers below the container, depth first, children in order.
void collectSpreadPanels(Container& container, std::vector<Container*>& out) {
    for (Container* child : container.getChildren()) {
        if (child == nullptr) continue;
        if (ContainerUtils::isScaleFitLayout(child)) out.push_back(child);
        collectSpreadPanels(*child, out);
    }
}

}  // namespace

void RenderDocPage::setUpPanZoom() {
    IDocument* document = documentRender_ != nullptr ? documentRender_->getDocument() : nullptr;
    if (document == nullptr) return;
    const bool publisherPanels = document->hasPublisherPanels();
    if (!publisherPanels && !document->hasGraphicalHighlights()) return;
    if (isConnectedPageSpread()) {
        if (publisherPanels) setPanZoomHandler(nullptr);
        createNavigationHandler();
        return;
    }
    const std::shared_ptr<PanZoomViewport>& handler = getPanZoomHandler();
    if (!publisherPanels || !handler || getChildren().empty() || getChildren()[0] == nullptr) {
        return;
    }
    const Rectangle extent = getChildren()[0]->getMarginRect();
    std::lock_guard<std::recursive_mutex> lock(handler->mutex());
    handler->setExtent(extent.width, extent.height);
    handler->setExtentKnown(true);
    handler->setZoomMode(kPanelPageZoomMode);
}

void RenderDocPage::createNavigationHandler() {
    Container* holder = ContainerUtils::findFirstWithComponentOrSelf(this);
    if (holder == nullptr || !holder->getPanZoomHandler()) return;
    const std::shared_ptr<PanZoomViewport> handler = holder->getPanZoomHandler();
    std::vector<Container*> panels;
    collectSpreadPanels(*this, panels);
    // A page that is not held by a shared pointer cannot give the navigator its link.
    const std::shared_ptr<RenderDocPage> self(weakThis_);
    navigationHandler_ =
        makePanZoomNavigator(handler, std::move(panels), std::weak_ptr<Container>(self));
    std::lock_guard<std::recursive_mutex> lock(handler->mutex());
    handler->setNavigator(navigationHandler_);
}

}  // namespace qz

// The document renderer's side of content views: opening one over a container of its current
// page, closing the view open there, and the page turn a panel view asks for after sliding to
// the neighbouring page.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/ContentView.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// The innermost container under the point (in the page's coordinates) that shows an element of
// the book; lines of text do not count, their paragraph's container does.
const Container* viewContentAt(const Container& container, const Container& page,
                               const Point& point) {
    const auto& children = container.getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const Container* child = *it;
        if (child == nullptr || !child->isVisible()) continue;
        const Rectangle box = child->getMarginRect(&page, true);
        if (point.x < box.left() || point.x >= box.right() || point.y < box.top() ||
            point.y >= box.bottom())
            continue;
        if (const Container* inner = viewContentAt(*child, page, point)) return inner;
        if (child->getStructure() && child->getContentType() != 19) return child;
    }
    return nullptr;
}

}  // namespace

bool DocRenderImpl::openContentView(const Point& point, const LocationEvent& event) {
    if (const std::shared_ptr<DocRenderImpl> viewer = activeViewer_)
        return viewer->openContentView(point, event);
    const std::shared_ptr<PageStateSet> set = getCurrentPage().getPageStateSet();
    const std::shared_ptr<RenderDocPage> page = set ? set->getPage(false) : nullptr;
    const std::shared_ptr<RenderDocSection> section = set ? set->getSectionContext() : nullptr;
    if (!page || !section) return false;
    const Container* source = viewContentAt(*page, *page, point);
    if (source == nullptr) return false;
    // The view lays the element out afresh at its own size.
    std::unique_ptr<Container> content =
        LayoutState::create(section)->buildContainer(source->getStructure(), nullptr);
    if (!content || !qz::openContentView(set, std::move(content), source, event, point)) return false;
    if (NavHandlers* list = handlers()) list->onViewPageShown();
    return true;
}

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

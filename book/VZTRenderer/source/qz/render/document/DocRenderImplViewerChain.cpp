// The document renderer's chain of viewers: the component viewer opened for an element of the
// page, what passes down to the viewer open over the page (its page, page turns, render mode,
// hooks), and the viewport operations that scroll the innermost page and report its content.
#include <algorithm>
#include <cmath>
#include <memory>

#include "model/Structure.h"
#include "qz/render/layout/ContainerViewerConfig.h"
#include "qz/render/document/ComponentViewerMap.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/base/SessionResult.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Opens an image element of the page in a renderer of its own, kept in activeViewer_, and passes
// calls down to it. Since that viewer is again a DocRenderImpl, a forwarded call repeats itself
// until it reaches a renderer with no viewer over it, which answers for the chain. The viewport
// methods work through the pan and zoom handler, and a scroll ends in followViewportChange, which
// updates the innermost page and then tells the observers.
constexpr qzsdk::SymbolID kChainLayout = qzsdk::qzSymbol("layout");
constexpr qzsdk::SymbolID kChainImageLayout = qzsdk::qzSymbol("image");

// The container at or below c that shows the element and has its structure.
Container* findComponentOfElement(Container* c, qzsdk::ElementID elementId) {
    if (c == nullptr) return nullptr;
    if (c->getElementId() == elementId && c->getStructure()) return c;
    for (Container* child : c->getChildren()) {
        if (Container* found = findComponentOfElement(child, elementId)) return found;
    }
    return nullptr;
}

// Whether the structure's layout is a picture's.
bool hasImageLayout(const std::shared_ptr<qzsdk::IStructure>& structure) {
    const auto list = structure ? structure->getPropertyList() : nullptr;
    if (!list) return false;
    const qzsdk::PropertyValue layout = list->getProperty(kChainLayout);
    return layout.isSymbol() && layout.getPayload() == kChainImageLayout;
}

// The rectangle's corners mapped through the matrix, as a normalised rectangle.
Rectangle mapThrough(const GenericMatrix33<double>& m, const Rectangle& r) {
    const Vector3<double> a = m.transformPoint(r.x, r.y, 1.0);
    const Vector3<double> b = m.transformPoint(r.x + r.width, r.y + r.height, 1.0);
    const double x0 = std::min(a.x, b.x);
    const double y0 = std::min(a.y, b.y);
    return {static_cast<float>(x0), static_cast<float>(y0),
            static_cast<float>(std::max(a.x, b.x) - x0),
            static_cast<float>(std::max(a.y, b.y) - y0)};
}

}  // namespace

// Returns a new object that the caller must own; openComponentViewer puts it straight into a
// shared pointer. The result is null when there is no page, the element is not on it, or its
// layout is not an image. The last two arguments have no effect here.
DocRenderImpl* DocRenderImpl::createComponentRender(qzsdk::ElementID elementId, int loadingMode,
                                                    bool ownLayoutSettings) {
    (void)loadingMode;
    (void)ownLayoutSettings;
    const auto page = getCurrentPage().getRenderDocPage();
    Container* found = page ? findComponentOfElement(page.get(), elementId) : nullptr;
    if (found == nullptr || !hasImageLayout(found->getStructure())) return nullptr;
    // The picture component is shown in the book's picture template; a book without one
    // shows the component itself.
    const std::shared_ptr<qzsdk::IStructure> own = found->getStructure();
    qzsdk::IDigitalBook* book = getDigitalBook();
    // Any failure on the way to the book's template falls through to the element's own structure.
    // Either way a duplicate is handed out, so the viewer does not work on the structure that the
    // book or the page holds. Capturing own keeps that structure alive as long as the function.
    auto templates = [book, own](qzsdk::SymbolID name) -> ComponentRender::StructurePtr {
        std::shared_ptr<qzsdk::IBookContent> content;
        std::shared_ptr<qzsdk::IStructure> shown;
        if (book != nullptr && book->getBookContent(content) == 0 && content &&
            content->getStructure(shown, name) == 0 && shown) {
            return shown->duplicate();
        }
        return own->duplicate();
    };
    const Rectangle place = found->getBorderRect(page.get(), true);
    return new ImageComponentRender(elementId, std::move(templates), place, *this,
                                    page->getSection());
}

bool DocRenderImpl::openComponentViewer(qzsdk::ElementID elementId, int loadingMode,
                                        bool ownLayoutSettings) {
    if (!getCurrentPage().getRenderDocPage()) return false;
    std::shared_ptr<DocRenderImpl> viewer(
        createComponentRender(elementId, loadingMode, ownLayoutSettings));
    if (!viewer) return false;
    // The old chain is closed only once the new viewer exists, so a request that fails leaves the
    // open viewer in place.
    closeViewerChain();
    // The viewer keeps settings of its own but draws where the page is drawn.
    viewer->setCanvas(getCanvas());
    // A mode switched on earlier was passed only to the viewer open at that time, so a new viewer
    // has to be told of it.
    if (renderMode_ != 0) viewer->enableRenderMode();
    // Layout comes after the canvas and the render mode are set, and before the viewer is
    // published in activeViewer_, so forwarded calls do not reach a viewer that has not been laid
    // out.
    if (auto* component = dynamic_cast<ComponentRender*>(viewer.get())) {
        component->layoutComponent();
    }
    activeViewer_ = std::move(viewer);
    return activeViewer_ != nullptr;
}

// With own set, this renderer's page is returned even under an open viewer. Otherwise false is
// passed on, which leads down to the innermost page. The local shared pointer keeps the viewer
// alive during the call.
DocumentPage DocRenderImpl::getCurrentPage(bool own) const {
    if (!own) {
        if (const std::shared_ptr<DocRenderImpl> viewer = activeViewer_) {
            return viewer->getCurrentPage(false);
        }
    }
    return getCurrentPage();
}

// While a viewer is open its answer stands alone, and this renderer's own renderIncomplete_ is not
// consulted.
bool DocRenderImpl::isRenderComplete() const {
    if (const std::shared_ptr<DocRenderImpl> viewer = activeViewer_) {
        return viewer->isRenderComplete();
    }
    return !renderIncomplete_;
}

// The renderer's own mode is set as well as the viewer's, so the page is in the same mode once the
// viewer closes, and later viewers can take it over.
void DocRenderImpl::enableRenderMode() {
    renderMode_ = 1;
    if (const std::shared_ptr<DocRenderImpl> viewer = activeViewer_) viewer->enableRenderMode();
}

void DocRenderImpl::disableRenderMode() {
    renderMode_ = 0;
    if (const std::shared_ptr<DocRenderImpl> viewer = activeViewer_) viewer->disableRenderMode();
}

// The hook runs down the chain and ends as false where no viewer is open.
bool DocRenderImpl::viewerHook1() {
    const std::shared_ptr<DocRenderImpl> viewer = activeViewer_;
    return viewer ? viewer->viewerHook1() : false;
}

bool DocRenderImpl::viewerHook2() {
    const std::shared_ptr<DocRenderImpl> viewer = activeViewer_;
    return viewer ? viewer->viewerHook2() : false;
}

// The default is the reverse of the hooks': a renderer with no viewer over it answers true.
bool DocRenderImpl::canOpenViewer() {
    const std::shared_ptr<DocRenderImpl> viewer = activeViewer_;
    return viewer ? viewer->canOpenViewer() : true;
}

bool DocRenderImpl::isInnermostMain() {
    return innermostRenderer().isMainRenderer();
}

// Page state and rendering are brought up to date on the innermost renderer, but the observers
// told afterwards are those of the renderer that was called.
void DocRenderImpl::followViewportChange() {
    DocRenderImpl& inner = innermostRenderer();
    if (const auto set = inner.getCurrentPage().getPageStateSet()) {
        set->setPendingDrawing(false);
        set->refreshSubPageDecorations(1);
    }
    inner.finishPageRender(false);
    if (NavHandlers* list = panZoomObservers()) list->onPanZoomMoved();
}

bool DocRenderImpl::scrollTo(const Point& offset, int64_t durationMs, bool interruptible) {
    // The pan and zoom must be prepared before the handler is fetched; if either step fails,
    // nothing scrolls and no observer is told.
    if (preparePanZoom() != SessionResult::Success) return false;
    const std::shared_ptr<PanZoomViewport> handler = getPanZoomHandler();
    if (!handler) return false;
    handler->scrollTo(offset, durationMs, interruptible);
    followViewportChange();
    return true;
}

Point DocRenderImpl::getViewportOffset() {
    const std::shared_ptr<PanZoomViewport> handler = getPanZoomHandler();
    // No handler gives the zero offset, which looks the same as a page that has not been scrolled.
    if (!handler) return {};
    const auto [x, y] = handler->getOffset();
    return {static_cast<float>(x), static_cast<float>(y)};
}

Rectangle DocRenderImpl::getContentRect(bool own) {
    const DocumentPage shown = own ? getCurrentPage() : innermostRenderer().getCurrentPage();
    const auto page = shown.getRenderDocPage();
    if (!page) return {};
    const Rectangle margin = page->getMarginRect();
    const Rectangle content = page->getContentRect();
    Container* holder = page->findFirstWithComponent();
    const std::shared_ptr<PanZoomViewport> handler =
        holder != nullptr ? holder->getPanZoomHandler() : nullptr;
    if (handler) {
        // The view is taken back through the pan and zoom, giving the part of the content that
        // shows. With a margin box of 400 by 600, scale 2 and a shift of -100 in x, the left edge
        // is (0 + 100) / 2 = 50 and the size 200 by 300.
        return mapThrough(handler->getTransform().inverted(),
                          {0.0f, 0.0f, margin.width, margin.height});
    }
    const TransformRecord& scale = page->getTransform();
    // Without a handler the origin is half the difference in size: content 300 wide in a margin
    // box of 400 gives x = -50. The size alone is scaled, so at scale 1.5 the width is 450.
    return {(content.width - margin.width) * 0.5f, (content.height - margin.height) * 0.5f,
            content.width * scale.a, content.height * scale.d};
}

std::pair<float, float> DocRenderImpl::getContentSize() {
    const std::shared_ptr<PanZoomViewport> handler = getPanZoomHandler();
    // The size comes from the handler's owner, so a missing owner gives zero just as a missing
    // handler does.
    if (!handler || handler->getOwner() == nullptr) return {0.0f, 0.0f};
    const Rectangle content = handler->getOwner()->getContentRect();
    const double scale = handler->getScale();
    auto width = static_cast<float>(content.width * scale);
    auto height = static_cast<float>(content.height * scale);
    float insets[4] = {};  // top, bottom, left, right
    if (innermostRenderer().getPageInsets(insets) == SessionResult::Success) {
        // Insets are added after scaling and are not scaled themselves: content 400 wide at scale
        // 1.5 with 10 on the left and right gives 620. If they cannot be read, the scaled size is
        // returned alone.
        width += insets[2] + insets[3];
        height += insets[0] + insets[1];
    }
    return {width, height};
}

}  // namespace qz

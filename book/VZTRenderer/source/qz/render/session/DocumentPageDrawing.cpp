// Document pages drawn: the pass that advances a page's animations, drawing into a canvas
// target, the page's first picture drawn into a region, the work after a page was shown, and
// whether the reader can turn further.
#include <cmath>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/base/SessionResult.h"
#include "qz/render/tree/ContainerRenderers.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/RenderVisitor.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

constexpr int kImageContentType = 2;
// Book trees nest a few levels; the search stops far below any real depth.
constexpr int kImageSearchMaxDepth = 1000;

// Whether the page or its image loaders still have work that needs another pass.
bool pageStillAnimating(const RenderDocPage& page) {
    return page.isAnimating() || page.queryImageLoaders();
}

const Container* firstImageContent(const Container& c, int depth) {
    if (depth > kImageSearchMaxDepth) return nullptr;
    if (c.getContentType() == kImageContentType) return &c;
    for (const Container* child : c.getChildren()) {
        if (child == nullptr) continue;
        if (const Container* found = firstImageContent(*child, depth + 1)) return found;
    }
    return nullptr;
}

// A page with content, walking the set's neighbours in one direction over laid-out pages only.
bool neighbourWithContent(const std::shared_ptr<PageStateSet>& set, bool forward) {
    constexpr int kLaidOutOnly = PageStateSet::NavByPosition | PageStateSet::NavCachedLink;
    std::shared_ptr<PageStateSet> cursor = set;
    while (cursor) {
        cursor = forward ? cursor->getNextPage(kLaidOutOnly)
                         : cursor->getPreviousPage(kLaidOutOnly).lock();
        if (cursor && !cursor->isBlank()) return true;
    }
    return false;
}

int statusOf(bool start, bool end) {
    if (start && end) return 3;
    if (end) return 2;
    return start ? 1 : 0;
}

}  // namespace

int DocumentPage::drawPass(int64_t elapsed, int renderMode, const CanvasTarget& view,
                           bool partial) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!set_) return SessionResult::Success;
    const bool pendingBefore = set_->hasPendingDrawing();
    PageStateSet::PagePtr page;
    const bool progressed = set_->advanceAnimations(elapsed, page);
    if (!page) return SessionResult::Success;
    const bool level = view.viewLevel();
    // No page is drawn through a component here, so both branches take the container pass.
    page->updateImageLoaders(renderMode, level ? 1 : 0, partial ? 1 : 0);
    const bool stillAnimating = pageStillAnimating(*page);
    if (!stillAnimating && !progressed) {
        set_->setPendingDrawing(false);
        return SessionResult::Success;
    }
    const int result = !stillAnimating || (!progressed && pendingBefore)
                           ? SessionResult::Success
                           : SessionResult::RenderAgain;
    set_->setPendingDrawing(stillAnimating);
    return result;
}

int DocumentPage::drawWithOptions(bool progressive, const CanvasTarget& target,
                                  bool suppressSecond, bool* complete, bool optionByte) {
    (void)progressive;
    DocRenderImpl* renderer = getRenderer();
    RenderOptions options(renderer != nullptr ? *renderer->getRenderSettings() : RenderSettings());
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    options.setRenderFlag1(document != nullptr && document->hasGraphicalHighlights());
    options.setRenderFlag2(!suppressSecond);
    options.setRenderFlag4(optionByte);
    CanvasTarget copy(target);
    return drawInto(copy, options, complete);
}

int DocumentPage::drawInto(CanvasTarget& target, const RenderOptions& options, bool* complete) {
    if (complete != nullptr) *complete = false;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!set_ || !target.canvas) return SessionResult::Failure;
    auto page = set_->getPage(true);
    if (!page) return SessionResult::Failure;
    const bool level = target.viewLevel();
    if (page->isSelectionAllowed(level ? 1 : 0)) return drawComponent(target, options, *page, complete);
    // No page keeps a refresh need here, so a drawn page is complete.
    if (complete != nullptr) *complete = true;
    DocRenderImpl* renderer = set_->getRenderer();
    if (renderer != nullptr) target.applyRenderSettings(*renderer->getRenderSettings());
    // The page draws its decorations over itself from the map built here.
    page->buildDecorationMap();
    const int result = set_->render(*target.canvas, options);
    // A page laid out while resources were missing is drawn again once they arrive.
    if (page->hasMissingResources()) {
        target.redrawLater = true;
        return SessionResult::WaitingForResources;
    }
    return result;
}

int DocumentPage::drawComponent(CanvasTarget& target, const RenderOptions& options,
                                RenderDocPage& page, bool* complete) {
    (void)options;
    if (page.hasMissingResources()) return SessionResult::WaitingForResources;
    DocRenderImpl* renderer = getRenderer();
    const std::shared_ptr<RenderSettings> settings =
        renderer != nullptr ? renderer->getRenderSettings() : nullptr;
    if (settings && settings->colorTheme && target.canvas) {
        target.canvas->setColorTheme(settings->colorTheme);
    }
    // The page is drawn from its page image, made by the renderer's preloader; with progressive
    // drawing on, the drawing waits for it.
    const std::shared_ptr<AbstractImageLoader> image = page.buildPageImage();
    Preloader::AsyncLoader* preloader = renderer != nullptr ? renderer->getPreloader() : nullptr;
    const bool wait = !settings || settings->renderSwitch2;
    const std::shared_ptr<IRenderableResource> drawable =
        image ? image->getImage(preloader, target.viewLevel(), wait) : nullptr;
    if (!drawable || !target.canvas) return SessionResult::Failure;
    const Point origin{0.0f, 0.0f};
    drawable->draw(target.canvas.get(), &origin, 0);
    // No page keeps a refresh need here, so a drawn image is complete.
    if (complete != nullptr) *complete = true;
    return SessionResult::Success;
}

int DocumentPage::drawImageRegion(const CanvasTarget& target, const Rectangle& source,
                                  const Rectangle& destination) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!set_) return SessionResult::Success;
    auto page = set_->getPage(true);
    const Container* image = page ? firstImageContent(*page, 0) : nullptr;
    const float sourceWidth = source.right() - source.left();
    const float sourceHeight = source.bottom() - source.top();
    if (image == nullptr || !target.canvas || !(sourceWidth > 0.0f) || !(sourceHeight > 0.0f)) {
        return SessionResult::Failure;
    }
    DocRenderImpl* renderer = set_->getRenderer();
    RenderOptions options(renderer != nullptr ? *renderer->getRenderSettings() : RenderSettings());
    options.setRenderFlag3(true);
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    options.setRenderFlag1(document != nullptr && document->hasGraphicalHighlights());
    __AbstractCanvas& canvas = *target.canvas;
    canvas.save();
    canvas.clipRect(destination);
    canvas.translate(destination.left(), destination.top());
    canvas.scale((destination.right() - destination.left()) / sourceWidth,
                 (destination.bottom() - destination.top()) / sourceHeight);
    canvas.translate(-source.left(), -source.top());
    // The picture is drawn in the space of its parent, placed where the parent is on the page.
    const Point origin =
        Container::transformPointToAncestor(image->getParent(), nullptr, Point{0.0f, 0.0f});
    canvas.translate(origin.x, origin.y);
    RenderPassContext context;
    const int result = renderContainer(*image, canvas, options, context);
    canvas.restore();
    return result == SessionResult::Success ? SessionResult::Success : SessionResult::Failure;
}

void DocumentPage::afterShown(bool neighbours, bool viewPreparation, bool viewLevel,
                              bool optionByte) {
    (void)viewPreparation;
    (void)viewLevel;
    (void)optionByte;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!set_) return;
    // A page that cannot be selected is drawn ahead into an image in the background, once.
    const auto page = set_->getPage(false);
    DocRenderImpl* renderer = set_->getRenderer();
    if (page && renderer != nullptr && page->isSelectionDisabled() && !set_->isRendered()) {
        renderer->preloadRendering(set_, false);
    }
    // Pages keep no refresh needs here, so there is nothing to prepare for the view.
    if (neighbours) prepareNeighbours();
}

void DocumentPage::prepareNeighbours() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!set_ || !set_->getPage(true)) return;
    DocRenderImpl* renderer = set_->getRenderer();
    if (renderer != nullptr && renderer->isPanelViewActive()) prepareNeighbourPanels(*renderer);
    if (renderer != nullptr) renderer->collectPreloads();
    auto next = set_->getNextPage(PageStateSet::NavBuild);
    auto previous = set_->getPreviousPage(PageStateSet::NavBuild).lock();
    if (next) next->getPage(true);
    if (previous) previous->getPage(true);
    if (next && previous) return;
    Preloader::AsyncLoader* preloader = renderer != nullptr ? renderer->getPreloader() : nullptr;
    // The page after is laid out by the preloader (on its worker when it has one); the page
    // before, which pagination reaches only from its section's start, is laid out here when
    // nothing works in the background.
    if (!next && preloader != nullptr) renderer->layOutNeighbour(set_, true);
    const bool inBackground = preloader != nullptr && preloader->hasWorker();
    if (inBackground) return;
    constexpr int kLayOut =
        PageStateSet::NavPaginate | PageStateSet::NavByPosition | PageStateSet::NavBuild;
    if (!next && preloader == nullptr) {
        if (auto made = set_->getNextPage(kLayOut)) made->getPage(true);
    }
    if (!previous) {
        if (auto made = set_->getPreviousPage(kLayOut).lock()) made->getPage(true);
    }
}

void DocumentPage::prepareNeighbourPanels(DocRenderImpl& renderer) {
    for (const bool forward : {false, true}) {
        const SubPageKey key =
            forward ? set_->getNextPanelKey(false) : set_->getPreviousPanelKey(false);
        if (key.isMain()) continue;
        if (set_->hasSubPage(key.k0, key.k1)) {
            set_->getSubPage(key.k0, key.k1);
        } else {
            renderer.preloadPage(set_, Preloader::SubPageKey{key.k0, key.k1}, false);
        }
    }
}

int DocumentPage::pageTurnStatus(bool documentEnds, int mode) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (mode == 2) {
        DocRenderImpl* renderer = set_ ? set_->getRenderer() : nullptr;
        const bool panelView = renderer != nullptr && renderer->isPanelViewActive();
        if (panelView && isPanelPage()) return 0;
        mode = panelView ? 1 : 0;
    }
    return mode == 1 ? panelTurnStatus(documentEnds) : plainTurnStatus(documentEnds);
}

int DocumentPage::plainTurnStatus(bool documentEnds) {
    if (!set_) return 4;
    if (documentEnds) return statusOf(atDocumentStart(), atDocumentEnd());
    DocRenderImpl* renderer = set_->getRenderer();
    if (renderer == nullptr) return 4;
    const uint32_t section = set_->getSectionId();
    const bool start = section == renderer->firstSection() && set_->isFirstPageOfSection();
    // A page whose section goes on is not at the end, even when its following page is still
    // to be laid out.
    const bool end = section == renderer->lastSection() && set_->isLastPageOfSection() &&
                     !set_->getNextPage(PageStateSet::NavCachedLink);
    if (start || end) return statusOf(start, end);
    return neighbourWithContent(set_, true) && neighbourWithContent(set_, false) ? 0 : 5;
}

int DocumentPage::panelTurnStatus(bool documentEnds) {
    if (!set_) return 4;
    const std::optional<bool> forward = set_->hasNextPanel(false);
    const std::optional<bool> backward = set_->hasPreviousPanel(false);
    if (forward.value_or(false) && backward.value_or(false)) return 0;
    const int plain = plainTurnStatus(documentEnds);
    if (plain == 4 || plain == 5) return plain;
    if (plain == 1 && backward.has_value() && !*backward) return 1;
    if (plain == 2 && forward.has_value()) {
        if (!*forward) return 2;
    } else if (plain != 2 && !forward.has_value()) {
        return 5;
    }
    if (!backward.has_value()) return 5;
    if (plain == 3 && forward.has_value()) {
        if (!*forward) return *backward ? 2 : 3;
        return 1;
    }
    return 0;
}

}  // namespace qz

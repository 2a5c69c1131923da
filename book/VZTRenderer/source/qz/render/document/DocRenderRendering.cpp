// The document renderer draws: its current page into the shared canvas, with animation
// accounting while the page's animations run, the selection overlays over it, a region or a
// thumbnail of the page, and the canvas it draws into.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/content/Icon.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/PageSelection.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/PluginManager.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/layout/RenderSupport.h"
#include "qz/base/SessionResult.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// The built-in mark drawn over pages while the experience settings' icon switch is set.
constexpr uint32_t kRenderMarkIcon = 14;
// Its place from the page's top-left corner, in inches.
constexpr float kRenderMarkInset = 0.05f;

bool panZoomActive(const std::shared_ptr<RenderDocPage>& page) {
    return page && page->isPanZoomBusy();
}

// The handler of the page's first container with a component; null when none.
std::shared_ptr<PanZoomViewport> firstPanZoomHandler(RenderDocPage& page) {
    Container* holder = page.findFirstWithComponent();
    return holder != nullptr ? holder->getPanZoomHandler() : nullptr;
}

// While it lives, readers of the handler (if any) get its snapshot instead of the live
// transform, however the drawing ends.
class SnapshotInUse {
  public:
    explicit SnapshotInUse(std::shared_ptr<PanZoomViewport> handler)
        : handler_(std::move(handler)) {
        if (handler_) handler_->setUseSnapshot(true);
    }
    ~SnapshotInUse() {
        if (handler_) handler_->setUseSnapshot(false);
    }
    // Copying is barred because a copy's destructor would switch the handler back to the live
    // transform while the first guard is still in use.
    SnapshotInUse(const SnapshotInUse&) = delete;
    SnapshotInUse& operator=(const SnapshotInUse&) = delete;

  private:
    std::shared_ptr<PanZoomViewport> handler_;
};

// The frame times of every renderer of the process, recorded while frame-time logging is on.
std::mutex& frameTimeLock() {
    static std::mutex lock;
    return lock;
}
FrameTimeRing& frameTimes() {
    static FrameTimeRing ring;
    return ring;
}

// The inset grows with the resolution: at 160 dpi the mark is placed at 0.05 * 160 = 8 on both
// axes. Without the icon nothing is drawn.
void drawRenderMark(__AbstractCanvas& canvas, int dpi) {
    std::shared_ptr<Icon> icon =
        Icon::getBuiltinIcon(kRenderMarkIcon, canvas.graphicsContext().type());
    if (!icon) return;
    const float at = kRenderMarkInset * static_cast<float>(dpi);
    std::lock_guard<std::mutex> lock(icon->mutex());
    icon->draw(canvas, at, at);
}

}  // namespace

// Runs one drawing pass of the shown page, moved on by the elapsed time, and compares the pan and
// zoom state before and after it to tell the observers what happened. A null elapsed counts as a
// step of 0. With a viewer active, its frame replaces everything after the preloads are collected.
int DocRenderImpl::renderCurrentPage(int64_t* elapsed) {
    return guardResult([&] {
        collectPreloads();
        if (activeViewer_) return renderViewerFrame(elapsed);
        const int64_t step = elapsed != nullptr ? *elapsed : 0;
        DocumentPage page = getCurrentPage();
        auto rendered = page.getRenderDocPage();
        // Read before the pass, since the movement may end during it; the second reading alone
        // could not tell an ended movement from none.
        const bool wasMoving = panZoomActive(rendered);
        const bool partial = wasMoving ? false : !hostBusy_;
        int result = page.drawPass(step, renderMode_, CanvasTarget(getCanvas()), partial);
        const bool moving = panZoomActive(rendered);
        // Busy before and after with RenderAgain reports a move; busy before and idle after
        // reports the end. A movement that starts during this pass is reported by neither.
        if (NavHandlers* list = panZoomObservers()) {
            if (wasMoving && moving && result == SessionResult::RenderAgain) list->onPanZoomMoved();
            if (wasMoving && !moving) list->onPanZoomEnded();
        }
        // A link the viewer asks for is taken once the viewer has drawn.
        takeViewerPendingLink();
        // While the page keeps drawing, a selection that still has to be drawn asks for
        // another frame.
        if (result == SessionResult::Success && page.hasPendingDrawing()) {
            for (const auto& handler : selectionHandlers()) {
                if (!handler->needsRedraw()) continue;
                result = SessionResult::RenderAgain;
                break;
            }
        }
        // Plug-ins on the page learn the area they are shown in.
        if (const std::shared_ptr<__AbstractCanvas> canvas = getCanvas()) {
            if (Plugin::Manager* plugins = getPluginManager()) {
                plugins->visibleAreaChanged(canvas->width(), canvas->height(), page);
            }
        }
        // The completeness passed on is the one renderPage left in renderIncomplete_, as this
        // method does not set it.
        if (shared_->experienceSettings->backgroundPreloading) {
            accountAnimationTime(page, step, result == SessionResult::RenderAgain,
                                 !renderIncomplete_, partial);
        }
        return result;
    });
}

// renderPage opens the accounting and each pass adds its step here. With a threshold of 500 and
// steps of 200 the sums run 200, 400, 600, so the third pass is the first that can report. While
// the page still animates, or has no rendered page, the report waits for a later pass.
void DocRenderImpl::accountAnimationTime(DocumentPage& page, int64_t elapsed, bool stillAnimating,
                                         bool complete, bool partial) {
    if (!accounting_.active) return;
    accounting_.sum += elapsed;
    if (accounting_.sum <= static_cast<int64_t>(animationThreshold_) || stillAnimating ||
        !page.getRenderDocPage()) {
        return;
    }
    // The first argument is true only for the first report since finishPageRender last cleared
    // afterShownSent. Clearing active then keeps later passes silent until renderPage opens the
    // accounting again.
    page.afterShown(!accounting_.afterShownSent, complete, false, partial);
    accounting_.afterShownSent = true;
    accounting_.active = false;
}

int DocRenderImpl::renderRegion(bool progressive, const Rectangle& source,
                                const Rectangle& target) {
    // Works on a copy, so the region and switch of this one drawing do not reach the shared render
    // settings.
    RenderSettings settings(*getRenderSettings());
    settings.region = RenderRegion(source, target);
    settings.renderSwitch2 = progressive;
    return renderPage(settings);
}

int DocRenderImpl::renderPage(const RenderSettings& settings) {
    // A target width other than 0 selects the region path, which leaves out the frame times, the
    // overlays, the render mark and the start of the animation accounting.
    if (settings.region.target.width != 0.0f) {
        return renderPageRegion(settings.region.source, settings.region.target);
    }
    return guardResult([&] {
        if (shared_->frameTimeLogging) {
            std::lock_guard<std::mutex> lock(frameTimeLock());
            frameTimes().startFrame();
        }
        if (activeViewer_) return renderViewerPage(settings);
        DocumentPage page = getCurrentPage();
        auto rendered = page.getRenderDocPage();
        if (!rendered) return SessionResult::MissingResult;
        const bool noPartial = panZoomActive(rendered) || hostBusy_;
        std::shared_ptr<__AbstractCanvas> canvas = getCanvas();
        if (canvas) canvas->setAuxFlag(!noPartial);
        bool complete = false;
        int result = SessionResult::Failure;
        {
            // The page is drawn where its pan and zoom stand now; the selections drawn over
            // it later take the same place, however the handler moves meanwhile.
            const std::shared_ptr<PanZoomViewport> panZoom = firstPanZoomHandler(*rendered);
            if (panZoom) panZoom->commitSnapshot();
            // The inner block ends this guard right after the drawing, before
            // drawSelectionOverlays sets up one of its own. An exception from drawWithOptions also
            // passes through it, so the live transform is back in use by then.
            const SnapshotInUse snapshot(panZoom);
            result = page.drawWithOptions(settings.renderSwitch2, CanvasTarget(canvas),
                                          renderMode_ != 0, &complete, !noPartial);
        }
        renderIncomplete_ = !complete;
        // Accounting already running is left alone, so drawing the page again does not set the
        // collected time back to 0.
        if (result != SessionResult::MissingResult && !accounting_.active) {
            accounting_.active = true;
            accounting_.sum = 0;
        }
        // With overlaysOnRequest set, the overlays wait for a call of drawOverlays, which needs
        // the rendered mark set below.
        if (result == SessionResult::Success && !shared_->experienceSettings->overlaysOnRequest) {
            drawSelectionOverlays();
        }
        if (canvas) drawAfterPage(*canvas);
        // Unlike a region or thumbnail drawing, a full drawing that does not succeed also takes
        // the rendered mark away, so drawOverlays fails until a later success.
        if (auto set = page.getPageStateSet()) set->setRendered(result == SessionResult::Success);
        if (result == SessionResult::Success) markSelectionsDrawn();
        return result;
    });
}

// Called after the overlays, so the frame times and the mark land on top of them, and also when
// the page drawing did not succeed.
void DocRenderImpl::drawAfterPage(__AbstractCanvas& canvas) {
    if (shared_->frameTimeLogging) {
        std::lock_guard<std::mutex> lock(frameTimeLock());
        frameTimes().recordAndDraw(canvas);
    }
    if (shared_->experienceSettings->iconSwitch)
        drawRenderMark(canvas, shared_->layoutSettings->dpi);
}

// The rendered mark is only raised here: a region drawing that does not succeed leaves the mark of
// an earlier success in place.
int DocRenderImpl::renderPageRegion(const Rectangle& source, const Rectangle& target) {
    return guardResult([&] {
        DocumentPage page = getCurrentPage();
        auto rendered = page.getRenderDocPage();
        std::shared_ptr<__AbstractCanvas> canvas = getCanvas();
        if (canvas) canvas->setAuxFlag(!(panZoomActive(rendered) || hostBusy_));
        const int result = page.drawImageRegion(CanvasTarget(canvas), source, target);
        if (result == SessionResult::Success) {
            if (auto set = page.getPageStateSet()) set->setRendered(true);
        }
        return result;
    });
}

int DocRenderImpl::renderThumbnail(int width, int height) {
    return guardResult([&] {
        DocumentPage page = getCurrentPage();
        auto rendered = page.getRenderDocPage();
        std::shared_ptr<__AbstractCanvas> canvas = getCanvas();
        if (!rendered || !canvas) return SessionResult::Failure;
        const Rectangle bounds = rendered->getBorderRect();
        const float boundsWidth = bounds.right() - bounds.left();
        const float boundsHeight = bounds.bottom() - bounds.top();
        // The negated comparisons refuse NaN along with zero and negative sizes, ahead of the
        // divisions below.
        if (!(boundsWidth > 0.0f) || !(boundsHeight > 0.0f)) return SessionResult::Failure;
        // The smaller ratio wins, so the page fits both ways: 600 by 800 into 150 by 100 gives
        // min(100/800, 150/600) = 0.125 and a picture of 75 by 100.
        const float scale = std::min(static_cast<float>(height) / boundsHeight,
                                     static_cast<float>(width) / boundsWidth);
        // The canvas transform is the caller's: it is put back however the drawing ends.
        canvas->save();
        canvas->scale(scale, scale);
        canvas->translate(-bounds.left(), -bounds.top());
        bool complete = false;
        int result = SessionResult::Failure;
        try {
            result = page.drawWithOptions(true, CanvasTarget(canvas), false, &complete, true);
        } catch (...) {
            canvas->restore();
            throw;
        }
        canvas->restore();
        if (result != SessionResult::Success) return result;
        if (auto set = page.getPageStateSet()) set->setRendered(true);
        return SessionResult::Success;
    });
}

// Fails until the page carries the rendered mark. When the overlays are not on request, renderPage
// draws them itself, so the call succeeds without drawing.
int DocRenderImpl::drawOverlays() {
    auto set = getCurrentPage().getPageStateSet();
    if (!set || !set->isRendered()) return SessionResult::Failure;
    if (!shared_->experienceSettings->overlaysOnRequest) return SessionResult::Success;
    return guardResult([&] {
        drawSelectionOverlays();
        return SessionResult::Success;
    });
}

void DocRenderImpl::drawSelectionOverlays() {
    const std::shared_ptr<__AbstractCanvas> canvas = getCanvas();
    if (!canvas || !getCurrentPage(false).getRenderDocPage()) return;
    // The selections are drawn where the page's pan and zoom stood when the page was drawn.
    const SnapshotInUse snapshot(getPanZoomHandler());
    std::vector<std::shared_ptr<IPageSelection>> extra;
    std::shared_ptr<IPageSelection> main;
    {
        // The lock covers only the copying. The copies keep the handlers alive while they draw,
        // and their draw calls run after this block has released selectionLock_.
        std::lock_guard<std::mutex> lock(selectionLock_);
        if (hasExtraHandlers_.load()) extra = transientHighlighters_;
        main = selectionHandler_;
    }
    // Later drawings cover earlier ones: the extra highlighters lie lowest, then the main
    // selection, then the annotation bar.
    for (const auto& handler : extra) handler->draw(*canvas);
    if (main) main->draw(*canvas);
    drawAnnotationBar(*canvas);
}

bool DocRenderImpl::ensureCanvas(ImageBufferFormat format, int width, int height) {
    std::shared_ptr<__AbstractCanvas> canvas = getCanvas();
    if (canvas && canvas->width() == width && canvas->height() == height) {
        auto* cairoCanvas = dynamic_cast<__CairoCanvas*>(canvas.get());
        const bool accepted = cairoCanvas != nullptr && cairoCanvas->surface() != nullptr;
        if (accepted) return true;
    }
    if (width <= 0 || height <= 0) return false;
    canvas = createCanvas(AbstractGC::defaultType(), width, height, format, nullptr, 0, false);
    // The order of the tests keeps a null or failed canvas from reaching setCanvas, so the canvas
    // installed before stays in place.
    const bool ok = canvas && !canvas->isNull() && setCanvas(canvas);
    std::lock_guard<std::recursive_mutex> lock(pageLock_);
    // setCanvas leaves canvasOk_ false even when it succeeds, so the verdict is written after it.
    canvasOk_ = ok;
    return ok;
}

// Passing null takes the current canvas away and returns false without finishing the page render.
// A new canvas gets the render settings before getCanvas can hand it out, because both steps
// happen under pageLock_.
bool DocRenderImpl::setCanvas(std::shared_ptr<__AbstractCanvas> canvas) {
    {
        std::lock_guard<std::recursive_mutex> lock(pageLock_);
        if (canvas) CanvasTarget(canvas).applyRenderSettings(*getRenderSettings());
        canvas_ = std::move(canvas);
        canvasOk_ = false;
        if (!canvas_) return false;
    }
    finishPageRender(false);
    return true;
}

std::shared_ptr<__AbstractCanvas> DocRenderImpl::getCanvas() const {
    std::lock_guard<std::recursive_mutex> lock(pageLock_);
    return canvas_;
}

// Closes the accounting of the page shown so far, so the next renderPage can start a new sum and
// the next report counts as the first again. setCanvas and invalidate both come through here.
void DocRenderImpl::finishPageRender(bool notify) {
    DocumentPage page = getCurrentPage();
    if (shared_->experienceSettings->backgroundPreloading) {
        auto rendered = page.getRenderDocPage();
        page.requestRedraw(renderMode_, getCanvas(), !panZoomActive(rendered) && !hostBusy_);
    }
    accounting_.active = false;
    accounting_.afterShownSent = false;
    if (notify) {
        if (auto set = page.getPageStateSet()) set->getReadingPosition(lastPosition_);
    }
}

}  // namespace qz

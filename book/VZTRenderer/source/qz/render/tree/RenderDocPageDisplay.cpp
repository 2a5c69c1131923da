// What a page does while it is shown: the viewport it takes from its page-state set, location
// events sent into its tree, its image loaders and page image, and its selection mode.
#include "qz/graphics/Canvas.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/PageStates.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// Clears the page's dispatch context when the dispatch ends, however it ends.
class PageEventContextScope {
  public:
    PageEventContextScope(const RenderDocPage::EventContext*& slot,
                          const RenderDocPage::EventContext& context)
        : slot_(slot), previous_(slot) {
        slot_ = &context;
    }
    ~PageEventContextScope() { slot_ = previous_; }
    PageEventContextScope(const PageEventContextScope&) = delete;
    PageEventContextScope& operator=(const PageEventContextScope&) = delete;

  private:
    const RenderDocPage::EventContext*& slot_;
    const RenderDocPage::EventContext* previous_;
};

}  // namespace

bool RenderDocPage::drawsIntoViewKind(const DocumentRender* renderer) {
    if (renderer == nullptr) return false;
    const std::shared_ptr<__AbstractCanvas> canvas = renderer->getCanvas();
    return canvas && canvas->graphicsContext().type() == AbstractGC::kOpenGL;
}

std::shared_ptr<ViewportContext> RenderDocPage::getViewportContext() const {
    if (viewportContext_) return viewportContext_;
    const std::shared_ptr<PageStates> set = pageStates_.lock();
    std::shared_ptr<ViewportContext> context = set ? set->getViewportContext() : nullptr;
    return context ? context : std::make_shared<ViewportContext>();
}

bool RenderDocPage::queryImageLoaders() const {
    return isPanelZoomActive() || StandardContainer::queryImageLoaders();
}

void RenderDocPage::detachImageLoaders() {
    {
        std::lock_guard<std::mutex> lock(pageImageMutex_);
        if (pageImage_) pageImage_->detach();
    }
    StandardContainer::detachImageLoaders();
}

void RenderDocPage::releasePageImage() {
    std::shared_ptr<AbstractImageLoader> released;
    {
        std::lock_guard<std::mutex> lock(pageImageMutex_);
        released = std::move(pageImage_);
    }
    // The image goes outside the lock: its release may reach back into the page.
    released.reset();
}

bool RenderDocPage::dispatchEvent(int32_t code, bool viewLevel, bool selecting, bool refresh) {
    EventContext context;
    context.renderMode = renderMode_.load();
    context.missingQueue = &missingQueue_.head;
    context.viewLevel = viewLevel;
    context.selecting = selecting && !animating_;
    context.refresh = refresh;
    PageEventContextScope scope(eventContext_, context);
    const LocationEvent event(code);
    return dispatchLocationEvent(event, Point{});
}

void RenderDocPage::updateImageLoaders(int mode, int level, bool refine, DocumentRender* renderer) {
    if (renderer != nullptr) {
        if (isSelectionAllowed(level)) {
            // A page drawn through its image: the image follows the renderer's state.
            if (const std::shared_ptr<AbstractImageLoader> image = getPageImage()) {
                image->updateQuality(renderer->getRenderingState(), mode, level);
            }
            return;
        }
        if (const std::shared_ptr<RenderDocPage> self = weakThis_.lock()) {
            renderer->addObserver(self);
        }
    }
    renderMode_.store(mode);
    syncPageImageZoom(refine);
    updateImageLoaders(mode, level, refine && !animating_ ? 1 : 0);
}

bool RenderDocPage::setSelectionMode(int mode) {
    return selectionMode_.exchange(mode) != mode;
}

}  // namespace qz

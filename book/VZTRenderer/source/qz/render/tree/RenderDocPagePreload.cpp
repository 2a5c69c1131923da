// Pages prepared ahead: the image loaders of the page's tree hear of it, and a page is readied
// for display at a level before it is shown.
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

void RenderDocPage::notifyAllViewers(int notification) {
    notifyImageLoaders(notification);
}

void RenderDocPage::prepareForDisplay(int32_t level, bool flag, bool update,
                                      DocumentRender* renderer) {
    if (renderer != nullptr) {
        std::shared_ptr<AbstractImageLoader> image;
        {
            std::lock_guard<std::mutex> lock(pageImageMutex_);
            image = pageImage_;
        }
        Preloader::AsyncLoader* preloader = renderer->getPreloader();
        if (image && preloader != nullptr) {
            // The page is drawn from its image: its pictures load in the background.
            image->prepare(preloader, level, image->isTiled());
        } else if (const auto self = sharedFromThis()) {
            renderer->addObserver(self);
        }
    }
    displayLevel_.store(level);
    updateViewers(level, flag, update);
}

void RenderDocPage::updateViewers(int32_t level, bool flag, bool update) {
    updateImageLoaders(level, flag ? 1 : 0, update ? 1 : 0);
}

}  // namespace qz

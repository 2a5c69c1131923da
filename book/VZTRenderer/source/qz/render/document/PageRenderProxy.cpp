// Page-render and rendered-image proxies.
#include "qz/render/resources/PageRenderProxy.h"

#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

// PageRenderProxy

PageRenderProxy::PageRenderProxy(std::weak_ptr<RenderDocPage> page, const ImageParams& params,
                                 uint32_t full, bool keepImage)
    : AbstractImageResourceProxy(params, full, keepImage), page_(std::move(page)) {}

bool PageRenderProxy::requestLoad(Preloader::AsyncLoader* preloader, int32_t priority, bool) {
    touch();
    std::unique_lock<std::recursive_mutex> lock(loadLock_);
    if (isLoadInFlight(preloader)) return true;
    if (const auto held = getHeldImage()) shareHeldWithWaiters(held);
    if (preloader == nullptr) return true;
    auto self = std::static_pointer_cast<PageRenderProxy>(shared_from_this());
    preloader->requestRenderPage(priority, std::move(self), pendingLoad_, lock);
    return true;
}

void PageRenderProxy::prepareRender(int32_t) {
    const auto page = page_.lock();
    const DocumentRender* renderer = page ? page->getDocumentRender() : nullptr;
    if (renderer == nullptr) return;
    std::lock_guard<std::mutex> lock(stateLock_);
    renderState_ = renderer->getRenderStateIdentity();
    stateRecorded_ = true;
}

bool PageRenderProxy::isCurrent() {
    const auto page = page_.lock();
    const DocumentRender* renderer = page ? page->getDocumentRender() : nullptr;
    if (renderer == nullptr) return false;
    const auto current = renderer->getRenderStateIdentity();
    std::lock_guard<std::mutex> lock(stateLock_);
    // A state that was replaced is gone or another object: it never compares equal.
    const auto recorded = renderState_.lock();
    return stateRecorded_ && current && recorded == current;
}

DocumentRender* PageRenderProxy::getRenderer() {
    const auto page = page_.lock();
    return page ? page->getDocumentRender() : nullptr;
}

std::shared_ptr<__AbstractImage> PageRenderProxy::getImage(Preloader::AsyncLoader* preloader,
                                                           bool wait) {
    touch();
    if (auto held = getHeldImage()) return held;
    return waitForImage(preloader, wait);
}

bool PageRenderProxy::hasFormat12() {
    // The page's own answer, decided once: a page that paints no colour renders in grey.
    const auto page = page_.lock();
    return page && page->isGrayscalePage();
}

bool PageRenderProxy::setRenderedImage(std::unique_ptr<__AbstractImage> image) {
    if (!isCurrent()) return false;
    const auto page = page_.lock();
    DocumentRender* renderer = page ? page->getDocumentRender() : nullptr;
    if (renderer != nullptr) renderer->addObserver(page);
    publish(wrapImage(std::move(image)));
    return true;
}

ImageBufferFormat PageRenderProxy::getCanvasFormat() {
    return usesFormat12Canvas() ? kBufferGray8 : kBufferRGB32;
}

std::shared_ptr<PageRenderProxy> makePageRenderProxy(std::weak_ptr<RenderDocPage> page,
                                                     const ImageParams& params, uint32_t full,
                                                     bool keepImage) {
    auto proxy = std::make_shared<PageRenderProxy>(std::move(page), params, full, keepImage);
    if (keepImage) CacheManager::instance().addEntry(proxy);
    return proxy;
}

// RenderedImageProxy

RenderedImageProxy::RenderedImageProxy(std::shared_ptr<RenderedImageGenerator> generator,
                                       const ImageParams& params, uint32_t full, bool keepImage)
    : AbstractImageResourceProxy(params, full, keepImage), generator_(std::move(generator)) {}

bool RenderedImageProxy::requestLoad(Preloader::AsyncLoader* preloader, int32_t, bool) {
    touch();
    std::lock_guard<std::recursive_mutex> lock(loadLock_);
    if (isLoadInFlight(preloader)) return true;
    if (const auto held = getHeldImage()) shareHeldWithWaiters(held);
    return true;
}

std::shared_ptr<__AbstractImage> RenderedImageProxy::getImage(Preloader::AsyncLoader*, bool) {
    touch();
    if (auto held = getHeldImage()) return held;
    if (!generator_) return nullptr;
    return generator_->generate(std::static_pointer_cast<RenderedImageProxy>(shared_from_this()));
}

bool RenderedImageProxy::hasFormat12() {
    const auto held = getHeldImage();
    return held && held->format() == kBufferGray8;
}

bool RenderedImageProxy::setImage(const std::shared_ptr<__AbstractImage>& image) {
    publish(image);
    return true;
}

std::shared_ptr<RenderedImageProxy> makeRenderedImageProxy(
    std::shared_ptr<RenderedImageGenerator> generator, const ImageParams& params, uint32_t full,
    bool keepImage) {
    auto proxy =
        std::make_shared<RenderedImageProxy>(std::move(generator), params, full, keepImage);
    if (keepImage) CacheManager::instance().addEntry(proxy);
    return proxy;
}

}  // namespace qz

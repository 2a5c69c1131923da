// The variable-quality and tiled image loaders and their factories.
#include "qz/render/resources/ImageLoader.h"

#include <cmath>
#include <cstdio>

#include "qz/render/resources/ImageManager.h"
#include "qz/render/resources/PageRenderProxy.h"
#include "qz/render/resources/ResourceProxy.h"
#include "qz/render/resources/TileManager.h"
#include "qz/render/resources/TileProvider.h"
#include "qz/base/RenderLog.h"

namespace qz {

namespace {

constexpr uint32_t kPdfResourceFormat = 565;
// Scales that differ by less than this count as equal, so rounding noise does not cause a new view
// to be applied.
constexpr float kLoaderScaleTolerance = 0.0001f;
constexpr int kWaitedPriority = 5;

// Asking for the usage with null pointers serves as a test for a loaded image; the byte counts are
// not needed.
bool proxyHoldsImage(const std::shared_ptr<AbstractImageResourceProxy>& proxy) {
    return proxy && proxy->getMemoryUsage(nullptr, nullptr);
}

// The steady clock does not jump when the system time is changed, which keeps the update throttle
// reliable.
int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The untiled loader takes no display id, size or base scale, and the tiled one takes no scale2;
// those arguments are dropped for the kind that does not use them.
std::shared_ptr<AbstractImageLoader> AbstractImageLoader::create(
    ImageManager* manager, uint32_t resourceId, uint32_t displayId, uint32_t thumbnailId,
    bool tiled, float scale, uint32_t width, uint32_t height, float baseScale,
    const Rectangle& clip, bool keepImages, float scale2) {
    if (tiled) {
        return std::make_shared<TiledImage>(manager, resourceId, displayId, thumbnailId,
                                            std::weak_ptr<RenderDocPage>(), scale, width, height,
                                            baseScale, clip, keepImages);
    }
    return std::make_shared<VariableQualityImage>(manager, resourceId, thumbnailId, keepImages,
                                                  scale, clip, scale2);
}

// Resource id 0 is what marks a loader as showing a page, both in TiledImage and in
// VariableQualityImage. The untiled page loader ignores scale, size and clip.
std::shared_ptr<AbstractImageLoader> AbstractImageLoader::createForPage(
    ImageManager* manager, const std::weak_ptr<RenderDocPage>& page, bool keepImages, bool tiled,
    float scale, uint32_t width, uint32_t height, float baseScale, const Rectangle& clip) {
    if (tiled) {
        return std::make_shared<TiledImage>(manager, 0, 0, 0, page, scale, width, height, baseScale,
                                            clip, keepImages);
    }
    return std::make_shared<VariableQualityImage>(manager, page, keepImages);
}

// VariableQualityImage

VariableQualityImage::VariableQualityImage(ImageManager* manager, uint32_t resourceId,
                                           uint32_t previewId, bool keepImages, float scale,
                                           const Rectangle& clip, float scale2)
    : manager_(manager),
      resourceId_(resourceId),
      previewId_(previewId),
      scale_(scale),
      keepImages_(keepImages),
      singleLevel_(previewId == 0 && resourceId != 0),
      scale2_(scale2),
      clip_(clip) {}

VariableQualityImage::VariableQualityImage(ImageManager* manager,
                                           const std::weak_ptr<RenderDocPage>& page,
                                           bool keepImages)
    : manager_(manager),
      resourceId_(0),
      previewId_(0),
      scale_(1.0f),
      keepImages_(keepImages),
      // Pages are rendered at one level: this renderer keeps no page previews.
      singleLevel_(true),
      page_(page),
      scale2_(1.0f) {}

// The raw pointer goes to the delegated constructor first, and the body then keeps the shared one,
// so manager_ stays valid until detach(). A thumbnail id of 0 makes the loader single-level.
VariableQualityImage::VariableQualityImage(std::shared_ptr<ImageManager> manager,
                                           qzsdk::SymbolID resource, qzsdk::SymbolID format,
                                           bool selectable, double scale)
    : VariableQualityImage(manager.get(), resource,
                           manager ? manager->getResourceThumbnail(resource) : 0, true,
                           static_cast<float>(scale), Rectangle{}, 1.0f) {
    ownedManager_ = std::move(manager);
    format_ = format;
    selectable_ = selectable;
}

// The proxies are dropped before the shared manager they came from. With manager_ null,
// makeProxies() creates no more proxies for a resource.
void VariableQualityImage::detach() {
    std::lock_guard<std::recursive_mutex> lock(proxyLock_);
    previewProxy_.reset();
    fullProxy_.reset();
    ownedManager_.reset();
    manager_ = nullptr;
}

// Creates whichever proxy is absent, so one that was reset is made again on the next call. The
// lock is recursive because callers may already hold it.
void VariableQualityImage::makeProxies() {
    std::lock_guard<std::recursive_mutex> lock(proxyLock_);
    const auto page = page_.lock();
    const bool forPage = resourceId_ == 0;
    if (!previewProxy_) {
        if (forPage) {
            // The third argument is the level: 0 for the preview and 1 for the full image. An
            // expired page yields no proxy.
            if (page) previewProxy_ = makePageRenderProxy(page_, ImageParams{}, 0, keepImages_);
        } else if (manager_ != nullptr) {
            // Without a thumbnail the resource stands in for its own preview at the loader's
            // scale. With resource 42, scale 0.5 and no preview id, level 0 is image 42 at 0.5;
            // with preview id 7 it is image 7 at 1.0.
            const uint32_t id = previewId_ != 0 ? previewId_ : resourceId_;
            auto proxy = manager_->getImageProxy(id, 0, ImageParams{}, ImageRequest(id, 0),
                                                 keepImages_, false);
            const float s = previewId_ != 0 ? 1.0f : scale_;
            proxy->setScale(s);
            proxy->setScale2(s);
            previewProxy_ = std::move(proxy);
        }
    }
    if (!fullProxy_) {
        if (forPage) {
            if (page) fullProxy_ = makePageRenderProxy(page_, ImageParams{}, 1, keepImages_);
        } else if (manager_ != nullptr) {
            auto proxy = manager_->getImageProxy(resourceId_, 1, ImageParams{},
                                                 ImageRequest(resourceId_, 1), keepImages_, false);
            proxy->setScale(scale_);
            proxy->setScale2(scale2_);
            fullProxy_ = std::move(proxy);
        }
    }
}

std::shared_ptr<AbstractImageResourceProxy> VariableQualityImage::fullProxy() {
    makeProxies();
    std::lock_guard<std::recursive_mutex> lock(proxyLock_);
    return fullProxy_;
}

std::shared_ptr<AbstractImageResourceProxy> VariableQualityImage::previewProxy() {
    makeProxies();
    std::lock_guard<std::recursive_mutex> lock(proxyLock_);
    // A single-level loader answers with the full proxy, so code that asks for a preview works on
    // the same image as code that asks for the full one.
    return singleLevel_ ? fullProxy_ : previewProxy_;
}

// Prefers the full image once it is loaded. Until then the stored level 0 proxy is returned
// whether or not it holds an image, so the caller must still check.
std::shared_ptr<AbstractImageResourceProxy> VariableQualityImage::bestProxy() {
    const auto full = fullProxy();
    if (proxyHoldsImage(full)) return full;
    std::lock_guard<std::recursive_mutex> lock(proxyLock_);
    return previewProxy_ ? previewProxy_ : full;
}

void VariableQualityImage::discardImages() {
    std::shared_ptr<AbstractImageResourceProxy> full;
    std::shared_ptr<AbstractImageResourceProxy> preview;
    {
        std::lock_guard<std::recursive_mutex> lock(proxyLock_);
        full = fullProxy_;
        preview = previewProxy_;
    }
    // The proxies stay and just their images go. They are released outside the lock, working on
    // copies of the pointers.
    if (full) full->release();
    if (preview) preview->release();
    // Marking the full image as pending makes the next update() request it again.
    fullPending_ = true;
}

bool VariableQualityImage::hasFailed() {
    const auto full = fullProxy();
    if (full && full->hasFailed()) return true;
    const auto preview = previewProxy();
    return preview && preview->hasFailed();
}

bool VariableQualityImage::isWaitingForResource() {
    const auto full = fullProxy();
    if (full && full->isWaitingForResource()) return true;
    std::shared_ptr<AbstractImageResourceProxy> preview;
    {
        std::lock_guard<std::recursive_mutex> lock(proxyLock_);
        preview = previewProxy_;
    }
    return proxyHoldsImage(preview) && preview->isWaitingForResource();
}

void VariableQualityImage::prepare(Preloader::AsyncLoader* preloader, int level, bool) {
    if (preloader == nullptr) return;
    // stateLock_ is taken before proxyLock_ here and in update(). Keep that order, since the
    // reverse on another thread could deadlock.
    std::lock_guard<std::recursive_mutex> state(stateLock_);
    // A single-level loader targets level 1 whatever was asked, and asking for the current level
    // again does nothing.
    const int target = singleLevel_ ? 1 : level;
    if (target == level_.load()) return;
    const auto full = fullProxy();
    std::shared_ptr<AbstractImageResourceProxy> proxy;
    int next = 1;
    // The preview is chosen just while the full image is absent. If level 0 is asked for and the
    // full image is already held, next stays 1 and the following update() reports the full image
    // as ready.
    if (target == 0 && !proxyHoldsImage(full)) {
        previewPending_ = true;
        proxy = previewProxy();
        next = 0;
    } else {
        fullPending_ = true;
        proxy = full;
    }
    if (proxy) {
        proxy->requestLoad(preloader, kWaitedPriority, true);
        proxy->touch();
    }
    level_ = next;
    if (next == 1 && !singleLevel_) {
        std::lock_guard<std::recursive_mutex> lock(proxyLock_);
        // Moving to level 1 frees the preview's image at once but keeps its proxy.
        if (previewProxy_) previewProxy_->release();
    }
}

// Returns true when there is something new to draw. A pending full image is handled first, then a
// pending preview, then a changed scale; while a load is outstanding each call repeats the request
// and returns false.
bool VariableQualityImage::update(Preloader::AsyncLoader* preloader, bool) {
    std::lock_guard<std::recursive_mutex> state(stateLock_);
    const auto full = fullProxy();
    if (fullPending_.load()) {
        if (proxyHoldsImage(full)) {
            full->touch();
            std::lock_guard<std::recursive_mutex> lock(proxyLock_);
            // The arrival of the full image settles both requests, and the preview proxy is no
            // longer needed when it is a separate one.
            fullPending_ = false;
            previewPending_ = false;
            if (!singleLevel_) previewProxy_.reset();
            return true;
        }
        if (full) full->requestLoad(preloader, kWaitedPriority, true);
        return false;
    }
    if (previewPending_.load()) {
        // A full image that arrived in the meantime satisfies the wait for a preview too.
        if (proxyHoldsImage(full)) {
            full->touch();
            previewPending_ = false;
            return true;
        }
        const auto preview = previewProxy();
        if (proxyHoldsImage(preview)) {
            preview->touch();
            previewPending_ = false;
            return true;
        }
        if (preview) preview->requestLoad(preloader, kWaitedPriority, true);
        return false;
    }
    if (scaleChanged_.load()) {
        const auto resource = std::dynamic_pointer_cast<ImageResourceProxy>(full);
        // Exact comparison works because setQuality() gave the proxy the same float it stored in
        // scale_.
        if (resource && resource->getScale() == scale_) {
            scaleChanged_ = false;
            return true;
        }
    }
    return false;
}

void VariableQualityImage::setQuality(float quality) {
    const auto resource = std::dynamic_pointer_cast<ImageResourceProxy>(fullProxy());
    // A proxy that is not an ImageResourceProxy has its quality left alone, and scale_ keeps its
    // old value.
    if (!resource) return;
    scale_ = quality;
    resource->setScale(quality);
    scaleChanged_ = true;
}

bool VariableQualityImage::ensureLoaded(Preloader::AsyncLoader* preloader, bool wantFull, bool,
                                        bool loadIfMissing) {
    // The condition groups as (pending or wanted) before the choice: either one insists on the
    // full proxy, otherwise the best available will do.
    const auto proxy = fullPending_.load() || wantFull ? fullProxy() : bestProxy();
    if (!proxy) return hasFailed();
    if (loadIfMissing && !proxyHoldsImage(proxy)) {
        // The flag follows the level of the chosen proxy, so that update() waits for the image
        // actually requested.
        if (proxy->getFull() == 1) {
            fullPending_ = true;
        } else {
            previewPending_ = true;
        }
        proxy->requestLoad(preloader, kWaitedPriority, true);
    }
    // A failure also counts as finished, so a caller waiting for true does not wait forever on an
    // image that cannot load.
    return proxyHoldsImage(proxy) || hasFailed();
}

std::shared_ptr<IRenderableResource> VariableQualityImage::getImage(
    Preloader::AsyncLoader* preloader, bool, bool wait) {
    const auto proxy = bestProxy();
    return proxy ? proxy->getResource(preloader, wait) : nullptr;
}

std::shared_ptr<IRenderableResource> VariableQualityImage::getImageWaiting(
    Preloader::AsyncLoader* preloader, bool) {
    // Unlike getImage(), this does not settle for the preview: it uses the full proxy and waits
    // for it.
    const auto proxy = fullProxy();
    return proxy ? proxy->getResource(preloader, true) : nullptr;
}

bool VariableQualityImage::hasFormat12() {
    // Looks at existing proxies without calling makeProxies(), so before any are made the answer
    // is false.
    std::lock_guard<std::recursive_mutex> lock(proxyLock_);
    if (fullProxy_) return fullProxy_->hasFormat12();
    if (singleLevel_) return false;
    return previewProxy_ && previewProxy_->hasFormat12();
}

void VariableQualityImage::setKeepImages(bool keep) {
    // The stored value reaches proxies made later through makeProxies(); the ones that exist are
    // told directly.
    keepImages_ = keep;
    std::lock_guard<std::recursive_mutex> lock(proxyLock_);
    if (fullProxy_) fullProxy_->setKeepImage(keep);
    if (previewProxy_) previewProxy_->setKeepImage(keep);
}

// TiledImage

TiledImage::TiledImage(ImageManager* manager, uint32_t resourceId, uint32_t displayId,
                       uint32_t thumbnailId, const std::weak_ptr<RenderDocPage>& page, float scale,
                       uint32_t width, uint32_t height, float baseScale, const Rectangle& clip,
                       bool keepImages)
    : resourceId_(resourceId),
      requestedScale_(scale),
      requestedView_(clip),
      width_(width),
      height_(height),
      thumbnailId_(thumbnailId) {
    // The format can be looked up only with a manager and a real id. Id 0 means a book page, and
    // anything not in the PDF format is a plain image resource.
    if (manager != nullptr && resourceId != 0 &&
        manager->getResourceFormat(resourceId) == kPdfResourceFormat) {
        kind_ = kTilePdfPage;
    } else {
        kind_ = resourceId == 0 ? kTileBookPage : kTileImageResource;
    }
    provider_ = createTileProvider(kind_, manager, resourceId, displayId, thumbnailId, page);
    if (provider_) provider_->setKeepImages(keepImages);
    tileManager_ = createTileManager(kind_, width, height);
    tileManager_->setBaseScale(baseScale);
    tileManager_->setSourceScale(scale);
    tileManager_->setSourceRect(clip);
    tileManager_->setProvider(provider_);
    hasPreview_ = provider_ && provider_->hasPreview();
    // With no preview the mode is fixed at 1 here, and prepare() then leaves it alone.
    if (!hasPreview_) tileManager_->setMode(1);
    applyView();
}

bool TiledImage::hasFailed() {
    // Failure and waiting are judged by the base image alone; the state of single tiles is not
    // consulted.
    const auto base = tileManager_->getBaseProxy();
    return base && base->hasFailed();
}

bool TiledImage::isWaitingForResource() {
    const auto base = tileManager_->getBaseProxy();
    return base && base->isWaitingForResource();
}

// Passes the requested view on only if it differs from the applied one. Rectangles are compared
// exactly and scales with the tolerance: going from 1.0 to 1.00005 changes nothing, while 1.001 is
// applied.
void TiledImage::applyView() {
    bool changed = false;
    if (!(requestedView_ == appliedView_)) {
        appliedView_ = requestedView_;
        changed = true;
    }
    if (std::fabs(appliedScale_ - requestedScale_) >= kLoaderScaleTolerance) {
        appliedScale_ = requestedScale_;
        changed = true;
    }
    if (!changed) return;
    // The provider is woken before the new view reaches the tile manager.
    if (provider_) provider_->wake();
    tileManager_->setView(appliedView_, appliedScale_);
}

void TiledImage::applyPending(Preloader::AsyncLoader* preloader, bool tiling) {
    if (provider_) provider_->setPreloader(preloader);
    tileManager_->setTilingActive(tiling);
}

bool TiledImage::throttleAllows() {
    const int64_t now = nowNanoseconds();
    // The division turns nanoseconds into seconds, allowing one update per tenth of a second. A
    // gap of 50,000,000 ns is 0.05 and is refused; 150,000,000 ns is 0.15 and passes. Refused
    // calls leave lastUpdate_ alone, so they do not push the next update back.
    if (static_cast<double>(now - lastUpdate_) / 1000.0 / 1000000.0 < 0.1) return false;
    lastUpdate_ = now;
    return true;
}

void TiledImage::prepare(Preloader::AsyncLoader* preloader, int level, bool tiling) {
    if (preloader == nullptr) return;
    applyPending(preloader, tiling);
    if (hasPreview_) tileManager_->setMode(level);
    tileManager_->update();
}

void TiledImage::setLowPriority(bool low) {
    if (provider_) provider_->setLowPriority(low);
}

bool TiledImage::update(Preloader::AsyncLoader* preloader, bool tiling) {
    if (!throttleAllows()) return false;
    // While a requested view or scale has not been applied yet, the tiles belong to the old view,
    // so nothing is reported as ready.
    if (std::fabs(appliedScale_ - requestedScale_) >= kLoaderScaleTolerance ||
        !(requestedView_ == appliedView_)) {
        return false;
    }
    applyPending(preloader, tiling);
    const int status = tileManager_->update();
    // Completion is reported until getImage() has fetched a complete set, since that is where
    // lastComplete_ is set. A newly ready level is reported regardless.
    return ((status & TileManager::kComplete) != 0 && !lastComplete_) ||
           (status & TileManager::kLevelReady) != 0;
}

bool TiledImage::ensureLoaded(Preloader::AsyncLoader* preloader, bool exact, bool tiling, bool) {
    applyPending(preloader, tiling);
    const int status = tileManager_->update();
    if (exact) {
        // Exact means that the status is complete with no other bit set and that the applied scale
        // matches the requested one. Otherwise any drawable result is enough. Unlike update(),
        // this path is not throttled.
        return status == TileManager::kComplete &&
               std::fabs(appliedScale_ - requestedScale_) < kLoaderScaleTolerance;
    }
    return status != TileManager::kNothing;
}

std::shared_ptr<IRenderableResource> TiledImage::getImage(Preloader::AsyncLoader* preloader,
                                                          bool composite, bool wait) {
    // Without compositing, the tile manager's single image proxy supplies the picture and no tiles
    // are gathered.
    if (!composite) {
        const auto proxy = tileManager_->getImageProxy();
        return proxy ? proxy->getImage(preloader, wait) : nullptr;
    }
    // A waiting caller needs the tiles themselves, so tiling is switched on whatever the last
    // setting was.
    if (wait) applyPending(preloader, true);
    std::vector<TileImage> images;
    const int status = tileManager_->getImages(images, requestedView_, requestedScale_, wait);
    if (status == TileManager::kNothing) return nullptr;
    lastComplete_ = status == TileManager::kComplete;
    Rectangle placement = appliedView_;
    float scale = appliedScale_;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    if (kind_ == kTileBookPage) {
        scale = requestedScale_;
        const float factor = appliedScale_ != 0.0f ? requestedScale_ / appliedScale_ : 1.0f;
        placement = Rectangle{placement.x * factor, placement.y * factor, placement.width * factor,
                              placement.height * factor};
        // A page composite is drawn relative to the view, so its origin is shifted back: a view
        // starting at x = 100 gives an offset of -100. Other kinds keep offset 0 and the applied
        // scale.
        offsetX = -requestedView_.x;
        offsetY = -requestedView_.y;
    }
    (void)placement;
    std::vector<CompositeResource::Part> parts;
    for (const TileImage& tile : images) {
        CompositeResource::Part part;
        part.resource = tile.image;
        // Each part keeps the scale and clip its tile was made with, separate from the scale of
        // the composite as a whole.
        part.resolutionA = tile.parameters.scale;
        part.resolutionB = 1.0f;
        part.rect = tile.parameters.clip;
        parts.push_back(std::move(part));
    }
    return CompositeResource::create(std::move(parts), width_, height_, scale, offsetX, offsetY,
                                     kind_ == kTileBookPage);
}

void TiledImage::releaseAll() {
    tileManager_->releaseAll();
}

std::shared_ptr<AbstractResourceProxy> TiledImage::getBaseProxy() {
    tileManager_->getBaseProxy();
    // The proxy handed out is created by the provider from the description of the base image;
    // without a provider the result is null.
    return provider_ ? provider_->createProxy(tileManager_->describeBase()) : nullptr;
}

void TiledImage::markTextureToBeShifted() {
    if (isLogLevelEnabled(2)) {
        std::printf("QZ-ERROR:   TiledImage::markTextureToBeShifted not implemented.\n");
    }
}

void TiledImage::setOverrideRect(const Rectangle& rect) {
    tileManager_->setOverrideRect(rect);
}

void TiledImage::releaseTiles(int level) {
    tileManager_->releaseTiles(level);
    // A non-zero level also pins the provider's tiles, and level 0 unpins them.
    if (provider_) provider_->setPinTiles(level != 0);
}

void TiledImage::setKeepImages(bool keep) {
    if (provider_) provider_->setKeepImages(keep);
}

void TiledImage::rescale() {
    tileManager_->rescale();
}

void TiledImage::setAllowTiling(bool allow) {
    tileManager_->setAllowTiling(allow);
}

}  // namespace qz

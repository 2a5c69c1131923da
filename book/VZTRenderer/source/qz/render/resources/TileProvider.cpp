// Tile providers: proxies for tile descriptions, base descriptions and background loads.
#include "qz/render/resources/TileProvider.h"

#include <cmath>
#include <cstdio>

#include "qz/render/resources/ImageManager.h"
#include "qz/render/resources/PageRenderProxy.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/resources/TileManager.h"
#include "qz/base/RenderLog.h"

namespace qz {

namespace {

// Prints nothing unless log level 2 is enabled, so a null result from this file can come without a
// line in the output.
void logTileProviderError(const char* line) {
    if (isLogLevelEnabled(2)) std::printf("QZ-ERROR:   %s\n", line);
}

}  // namespace

// A null proxy gives a null image. With load set, the call passes the preloader on as it stands,
// which may still be null when none has been set. Without load, it asks only for what is already
// there.
std::shared_ptr<IRenderableResource> TileProvider::getImage(
    const std::shared_ptr<AbstractResourceProxy>& proxy, bool load) {
    if (!proxy) return nullptr;
    return load ? proxy->getResource(getPreloader(), true) : proxy->getLoadedResource();
}

// An existing proxy is returned before buffering support is checked. A missing one is created from
// the tile's spec and stored on the tile, so later calls share it. If createProxy returns null,
// that null is stored too, and the next call tries again.
std::shared_ptr<AbstractResourceProxy> TileProvider::getTileProxy(Tile& tile, bool buffered) {
    auto proxy = buffered ? tile.getPending() : tile.getCurrent();
    if (proxy) return proxy;
    // Only the book-page provider passes true for buffering; image and PDF tiles have no pending
    // proxy made here.
    if (buffered && !bufferedSupported_) {
        logTileProviderError("Buffered resource requested, but not supported");
        return nullptr;
    }
    proxy = createProxy(tile.getSpec());
    if (buffered) {
        tile.setPending(proxy);
    } else {
        tile.setCurrent(proxy);
    }
    return proxy;
}

// Priority is chosen when the load is posted: 2 for a low-priority provider, 3 otherwise. Without
// a preloader or a proxy nothing is posted.
void TileProvider::requestLoad(const std::shared_ptr<AbstractResourceProxy>& proxy) {
    Preloader::AsyncLoader* preloader = getPreloader();
    if (preloader == nullptr || !proxy) return;
    proxy->requestLoad(preloader, lowPriority_.load() ? 2 : 3, false);
}

void TileProvider::wake() {
    if (Preloader::AsyncLoader* preloader = getPreloader()) preloader->wake();
}

void TileProvider::setPreloader(Preloader::AsyncLoader* preloader) {
    if (preloader == nullptr) return;
    Preloader::AsyncLoader* none = nullptr;
    // The exchange succeeds only while the pointer is null, so when several threads call this, the
    // first preloader wins and later ones are ignored. Null is turned away above, so this method
    // cannot clear the pointer.
    preloader_.compare_exchange_strong(none, preloader);
}

std::shared_ptr<AbstractResourceProxy> ImageTileProvider::createProxy(const TileSpec& spec) {
    if (manager_ == nullptr) return nullptr;
    // Specs from describe may name the display or thumbnail image; a spec with 0 means the full
    // image. With resource 80 and thumbnail 81, a preview base requests 81 and an ordinary tile
    // requests 80.
    const uint32_t resource = spec.resourceId != 0 ? spec.resourceId : resourceId_;
    // Only a tile puts its level and rectangle into the request. Otherwise the request names just
    // the resource, and the last argument below is true.
    const ImageRequest request =
        spec.asTile != 0 ? ImageRequest(resource, spec.parameters) : ImageRequest(resource, 1);
    return manager_->getImageProxy(resource, 1, spec.parameters, request, getKeepImages(),
                                   spec.asTile == 0);
}

std::pair<float, float> ImageTileProvider::getTileSize() {
    return manager_ != nullptr ? manager_->getTileSize(resourceId_) : std::pair{0.0f, 0.0f};
}

TileSpec ImageTileProvider::describe(float scale, float width, float, int32_t mode) {
    TileSpec spec;
    // Written as a negation so that a NaN width is refused along with zero and negative ones,
    // before it is used as a divisor.
    if (manager_ == nullptr || !(width > 0.0f)) return spec;
    // Mode 0 prefers the thumbnail and falls back to the display image when there is none. Other
    // modes use the display image alone; without one the spec stays at its defaults.
    if (mode == 0 && thumbnailId_ != 0) {
        spec.resourceId = thumbnailId_;
        spec.parameters.scale = 1.0f;
        // The ratio of stored width to full width: a thumbnail 1000 wide for an image 4000 wide
        // gives 0.25.
        spec.parameters.scale3 = manager_->getResourceSize(thumbnailId_).first / width;
    } else if (displayId_ != 0) {
        spec.resourceId = displayId_;
        spec.parameters.scale3 = manager_->getResourceSize(displayId_).first / width;
        // Divides out the reduction already in the stored image: a wanted scale of 0.5 with a
        // display image at 0.25 gives 2. A stored width of 0 yields scale 0 instead of a division
        // by zero.
        spec.parameters.scale =
            spec.parameters.scale3 > 0.0f ? scale / spec.parameters.scale3 : 0.0f;
    }
    return spec;
}

std::shared_ptr<AbstractResourceProxy> PDFTileProvider::createProxy(const TileSpec& spec) {
    if (manager_ == nullptr) return nullptr;
    // The parameters go into the request for the base as well as for tiles; the spec's resourceId
    // and asTile are not consulted.
    const ImageRequest request(resourceId_, spec.parameters);
    return manager_->getImageProxy(resourceId_, 1, spec.parameters, request, getKeepImages(),
                                   false);
}

TileSpec PDFTileProvider::describe(float scale, float, float, int32_t) {
    TileSpec spec;
    spec.parameters.scale = scale;
    return spec;
}

// Needs no image manager, so unlike the other two it does not test for one.
std::shared_ptr<AbstractResourceProxy> QZPageTileProvider::createProxy(const TileSpec& spec) {
    return makePageRenderProxy(page_, spec.parameters, 1, getKeepImages());
}

TileSpec QZPageTileProvider::describe(float scale, float width, float height, int32_t) {
    TileSpec spec;
    spec.parameters.scale = scale;
    // Rounds up so that a partly covered pixel is kept, but first takes off 0.001 so that float
    // noise adds no extra one: 100.0004 gives 100, while 100.3 gives 101.
    spec.parameters.clip = Rectangle{0.0f, 0.0f, std::ceil(width * scale - 0.001f),
                                     std::ceil(height * scale - 0.001f)};
    return spec;
}

std::shared_ptr<TileProvider> createTileProvider(int32_t kind, ImageManager* manager,
                                                 uint32_t resourceId, uint32_t displayId,
                                                 uint32_t thumbnailId,
                                                 const std::weak_ptr<RenderDocPage>& page) {
    switch (kind) {
        case kTileImageResource:
            return std::make_shared<ImageTileProvider>(manager, resourceId, displayId, thumbnailId);
        case kTileBookPage:
            return std::make_shared<QZPageTileProvider>(manager, page);
        case kTilePdfPage:
            return std::make_shared<PDFTileProvider>(manager, resourceId);
        default:
            logTileProviderError(
                "Unknown type of tile content when creating a TileProvider object");
            return nullptr;
    }
}

}  // namespace qz

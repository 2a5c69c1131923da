// The common proxy machinery (use ticks, pinning, waiting, publishing and image wrapping) and
// the proxy of a book image resource.
#include "qz/render/resources/ResourceProxy.h"

#include <chrono>
#include <future>

#include "qz/render/resources/CacheManager.h"
#include "qz/render/resources/Preloader.h"

namespace qz {

// Runs the life of a proxy's image: a request stamps the use tick, posts a load through the
// preloader and, if asked, waits for its future. A decoded image comes back through
// setLoadedImage, which wraps it for memory accounting and publishes it to the held slot, to
// waiting threads, or both. The load lock guards the pending future, the image lock guards the two
// image slots, and the parameters have a lock of their own. Images are dropped after the image
// lock is released, because their deleter calls the cache manager.
int32_t imageMemoryUsage(const IRenderableResource* image) {
    int size = 0;
    if (image == nullptr || !image->bufferSize(&size, nullptr)) return 0;
    return size > 0 ? size : 0;
}

// AbstractResourceProxy

float AbstractResourceProxy::getLastUse() {
    if (pinned_.load()) return kPinnedUse;
    return static_cast<float>(lastUse_.load());
}

// Measures only what is already held, so asking neither starts a load nor counts as a use. The
// local shared pointer keeps the image alive while it is measured.
bool AbstractResourceProxy::getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes) {
    const auto resource = getLoadedResource();
    if (!resource) {
        if (primaryBytes != nullptr) *primaryBytes = 0;
        if (secondaryBytes != nullptr) *secondaryBytes = 0;
        return false;
    }
    if (primaryBytes != nullptr) *primaryBytes = imageMemoryUsage(resource.get());
    if (secondaryBytes != nullptr) *secondaryBytes = 0;
    return true;
}

bool AbstractResourceProxy::adoptImageFrom(const std::shared_ptr<AbstractResourceProxy>&) {
    return false;
}

void AbstractResourceProxy::touch() {
    lastUse_ = nextProxyGeneration();
}

bool AbstractResourceProxy::isLoadInFlight(Preloader::AsyncLoader* preloader) {
    std::lock_guard<std::recursive_mutex> lock(loadLock_);
    // A worker that waited for a queued load could be waiting for itself, so on that thread
    // nothing counts as in flight.
    if (preloader == nullptr || !preloader->hasWorker() || preloader->isWorkerThread()) {
        return false;
    }
    if (!pendingLoad_.valid()) return false;
    // A wait of zero seconds only polls the future: timeout means the result is not there yet.
    return pendingLoad_.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
}

// AbstractImageResourceProxy

void AbstractImageResourceProxy::release() {
    std::shared_ptr<__AbstractImage> dropped;
    {
        std::lock_guard<std::recursive_mutex> lock(imageLock_);
        // Only the proxy's own reference goes; the memory is freed once the last other holder lets
        // go of the image.
        dropped = std::move(heldImage_);
    }
    // The image's deleter reports the freed memory outside the image lock.
}

std::shared_ptr<IRenderableResource> AbstractImageResourceProxy::getResource(
    Preloader::AsyncLoader* preloader, bool wait) {
    return getImage(preloader, wait);
}

std::shared_ptr<IRenderableResource> AbstractImageResourceProxy::getLoadedResource() {
    return getHeldImage();
}

std::shared_ptr<__AbstractImage> AbstractImageResourceProxy::getHeldImage() {
    std::lock_guard<std::recursive_mutex> lock(imageLock_);
    return heldImage_;
}

bool AbstractImageResourceProxy::usesFormat12Canvas() {
    if (AbstractGC::defaultType() != 2) return false;
    const bool answer = hasFormat12();
    // The answer is stored before the flag, so a thread that sees formatKnown_ set also finds a
    // valid answer.
    formatAnswer_ = answer;
    formatKnown_ = true;
    return answer;
}

ImageParams AbstractImageResourceProxy::getParameters() {
    std::lock_guard<std::mutex> lock(parametersLock_);
    return parameters_;
}

void AbstractImageResourceProxy::shareHeldWithWaiters(
    const std::shared_ptr<__AbstractImage>& held) {
    std::lock_guard<std::recursive_mutex> lock(imageLock_);
    // Needed when requestLoad finds a current image and posts nothing: waitForImage reads only
    // publishedImage_ and would otherwise return null.
    if (waiters_.load() > 0) publishedImage_ = held;
}

std::shared_ptr<__AbstractImage> AbstractImageResourceProxy::waitForImage(
    Preloader::AsyncLoader* preloader, bool wait) {
    if (!wait) return nullptr;
    // Counted before the load is requested, since publish fills publishedImage_ only while the
    // count is above zero.
    ++waiters_;
    struct WaiterRelease {
        AbstractImageResourceProxy* proxy;
        std::shared_ptr<__AbstractImage> dropped;
        ~WaiterRelease() {
            std::lock_guard<std::recursive_mutex> lock(proxy->imageLock_);
            // The last waiter clears the published slot. The image moves into a member, which is
            // destroyed after the destructor body has released the lock.
            if (--proxy->waiters_ == 0) dropped = std::move(proxy->publishedImage_);
        }
    };
    std::shared_ptr<__AbstractImage> result;
    {
        WaiterRelease leave{this, nullptr};
        // Only a rejected load or a refused request leads to the second attempt; a failed or
        // cancelled load ends the loop. Without a preloader both requests are refused, and the
        // result is the held image, even an outdated one, if there is one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!requestLoad(preloader, 5, true)) continue;
            PendingLoad pending;
            {
                // The future is copied under the lock but waited on outside it, so this function
                // does not block other users of loadLock_ during the load.
                std::lock_guard<std::recursive_mutex> lock(loadLock_);
                pending = pendingLoad_;
            }
            if (!pending.valid()) throw std::future_error(std::future_errc::no_state);
            if (pending.get() != Preloader::Rejected) break;
        }
        std::lock_guard<std::recursive_mutex> lock(imageLock_);
        result = publishedImage_;
    }
    return result;
}

void AbstractImageResourceProxy::publish(const std::shared_ptr<__AbstractImage>& image) {
    // Declared before the lock so that it is destroyed after it: the old image's deleter then runs
    // with the lock released.
    std::shared_ptr<__AbstractImage> replaced;
    std::lock_guard<std::recursive_mutex> lock(imageLock_);
    if (keepImage_.load()) {
        replaced = std::move(heldImage_);
        heldImage_ = image;
    }
    if (waiters_.load() > 0) publishedImage_ = image;
}

std::shared_ptr<__AbstractImage> AbstractImageResourceProxy::wrapImage(
    std::unique_ptr<__AbstractImage> image) {
    if (!image) return nullptr;
    if (!keepImage_.load()) return std::shared_ptr<__AbstractImage>(std::move(image));
    // The bytes added here are subtracted by the deleter, whichever holder is last. The deleter
    // measures the image before deleting it, as it cannot be asked afterwards.
    CacheManager::instance().adjustUsage(imageMemoryUsage(image.get()), 0, true);
    std::shared_ptr<__AbstractImage> wrapped(image.release(), [](__AbstractImage* counted) {
        const int32_t usage = imageMemoryUsage(counted);
        delete counted;
        CacheManager::instance().adjustUsage(-usage, 0, true);
    });
    return wrapped;
}

// ImageResourceProxy

ImageResourceProxy::ImageResourceProxy(uint32_t resourceId, ImageManager* manager,
                                       const ImageParams& params, uint32_t full, bool keepImage)
    : AbstractImageResourceProxy(params, full, keepImage),
      resourceId_(resourceId),
      manager_(manager) {}

std::shared_ptr<ImageResourceProxy> makeImageResourceProxy(uint32_t resourceId,
                                                           ImageManager* manager,
                                                           const ImageParams& params, uint32_t full,
                                                           bool keepImage) {
    auto proxy = std::make_shared<ImageResourceProxy>(resourceId, manager, params, full, keepImage);
    if (keepImage) CacheManager::instance().addEntry(proxy);
    return proxy;
}

// Returns false when the held image is current or there is no preloader. An outdated image is
// still shared with waiters before a new load is requested. The proxy must be owned by a
// shared_ptr, because shared_from_this throws otherwise.
bool ImageResourceProxy::requestLoad(Preloader::AsyncLoader* preloader, int32_t priority,
                                     bool allowInline) {
    touch();
    std::unique_lock<std::recursive_mutex> lock(loadLock_);
    if (isLoadInFlight(preloader)) return true;
    if (const auto held = getHeldImage()) {
        shareHeldWithWaiters(held);
        if (isUpToDate()) return false;
    }
    if (preloader == nullptr) return false;
    auto self = std::static_pointer_cast<ImageResourceProxy>(shared_from_this());
    preloader->requestLoadResource(priority, std::move(self), pendingLoad_, lock, allowInline);
    return true;
}

bool ImageResourceProxy::canLoad() {
    switch (status_.load()) {
        case kReady:
            return true;
        case kMissingContainer:
            // After a missing container, loading resumes only once markForReload has been called;
            // setStatus withdraws that permission again.
            return reloadAllowed_.load();
        default:
            return false;
    }
}

bool ImageResourceProxy::adoptImageFrom(const std::shared_ptr<AbstractResourceProxy>& other) {
    const auto source = std::dynamic_pointer_cast<ImageResourceProxy>(other);
    if (!source || source.get() == this) return false;
    const auto image = source->getHeldImage();
    if (!image) return false;
    publish(image);
    // Marking the image as borrowed keeps isUpToDate false, so the next request still loads this
    // proxy's own image; setLoadedImage clears the mark.
    borrowed_ = true;
    return true;
}

// A status that forbids loading gives null. A current image is returned at once. An outdated one
// is returned while a reload is requested, unless the caller waits for the new one. With nothing
// held and no wait, the answer is null and no load is requested.
std::shared_ptr<__AbstractImage> ImageResourceProxy::getImage(Preloader::AsyncLoader* preloader,
                                                              bool wait) {
    if (!canLoad()) return nullptr;
    touch();
    const auto held = getHeldImage();
    if (!held) return waitForImage(preloader, wait);
    if (!isUpToDate()) {
        if (wait) return waitForImage(preloader, true);
        requestLoad(preloader, 5, true);
    }
    return held;
}

bool ImageResourceProxy::hasFormat12() {
    if (formatKnown_.load()) return formatAnswer_.load();
    const auto held = getHeldImage();
    return held && held->format() == kBufferGray8;
}

// An image loaded at 0.5 serves a request for 0.25 but not one for 0.75; once an exact scale is
// required, only 0.5 itself matches.
bool ImageResourceProxy::isUpToDate() {
    if (borrowed_.load()) return false;
    const float requested = getScale();
    if (exactScale_.load()) return loadedScale_.load() == requested;
    return loadedScale_.load() >= requested;
}

float ImageResourceProxy::getScale2() {
    return getParameters().scale2;
}

float ImageResourceProxy::getScale() {
    return getParameters().scale;
}

bool ImageResourceProxy::setScale(float scale) {
    // NaN and negative values become 0; the first scale is always taken, later ones only when
    // larger.
    const float accepted = scale >= 1.0f ? 1.0f : (scale > 0.0f ? scale : 0.0f);
    std::lock_guard<std::mutex> lock(parametersLock_);
    // The constructor's scale does not count as the first: a proxy built with 1.0 takes 0.5 from
    // its first call, then refuses 0.3 and accepts 0.75.
    if (!(accepted > parameters_.scale) && scaleSet_.load()) return false;
    parameters_.scale = accepted;
    scaleSet_ = true;
    return true;
}

void ImageResourceProxy::describe(ProxyDescription& out) {
    out.resourceId = resourceId_;
    out.hasResourceId = true;
    out.scale = getScale();
    out.hasScale = true;
    out.full = getFull();
    out.hasFull = true;
}

void ImageResourceProxy::setScale2(float scale2) {
    std::lock_guard<std::mutex> lock(parametersLock_);
    parameters_.scale2 = scale2;
}

void ImageResourceProxy::setParameters(const ImageParams& params) {
    // Called before locking because parametersLock_ is not recursive. The scale it settled on is
    // then put back over the copied parameters: with 0.8 in force, a request at 0.5 changes the
    // clip and tile but leaves 0.8.
    setScale(params.scale);
    std::lock_guard<std::mutex> lock(parametersLock_);
    const float kept = parameters_.scale;
    parameters_ = params;
    parameters_.scale = kept;
}

void ImageResourceProxy::setStatus(int32_t status) {
    // The status changes before the release, so getImage already refuses new requests when the
    // image is dropped.
    status_.exchange(status);
    if (status != kReady) release();
    reloadAllowed_ = false;
}

void ImageResourceProxy::setLoadedImage(std::unique_ptr<__AbstractImage> image, float loadedScale) {
    // Read before the image is moved away. A null image counts as not gray and, when the proxy
    // keeps its image, empties the held slot.
    const bool gray = image && image->format() == kBufferGray8;
    const auto wrapped = wrapImage(std::move(image));
    publish(wrapped);
    borrowed_ = false;
    loadedScale_ = loadedScale;
    formatAnswer_ = gray;
    formatKnown_ = true;
}

}  // namespace qz

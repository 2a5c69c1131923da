// Encoded-image proxies: loading through the graphics context, watching the book for missing
// containers and telling the callbacks.
#include "qz/render/resources/EncodedImageProxy.h"

#include <vector>

#include "model/Resource.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/resources/ImageManager.h"
#include "qzds/StringTable.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr uint32_t kPdfFormat = 565;
constexpr uint32_t kNullFormat = 348;

// Only the primary byte count is used for the cache accounting. A null image, or one that reports
// no usage, counts as 0 bytes.
int32_t encodedImageUsage(const std::shared_ptr<__AbstractEncodedImage>& image) {
    int32_t primary = 0;
    if (!image || !image->getMemoryUsage(&primary, nullptr)) return 0;
    return primary;
}

// The name of the container holding the resource; false when the book cannot name it.
bool resourceContainerName(ImageManager* manager, uint32_t resourceId, qzds::ImmutableString& out) {
    const auto book = manager != nullptr ? manager->getBook() : nullptr;
    // The book's calls return a status where 0 means success.
    return book && book->getResourceContainerName(out, resourceId) == 0;
}

}  // namespace

// With no image built, load() stores an empty pointer and adds nothing to the cache usage, so
// callers must accept a null image.
std::shared_ptr<__AbstractEncodedImage> createEncodedImage(
    const std::shared_ptr<qzio::__ISimpleIStream>&, uint32_t, uint32_t, AbstractGC::GCType) {
    return nullptr;
}

std::shared_ptr<__AbstractEncodedImage> createEncodedPdfPageImage(
    const std::shared_ptr<qzio::__ISimpleIStream>&, uint32_t, int32_t, AbstractGC::GCType) {
    return nullptr;
}

AbstractEncodedImageProxy::AbstractEncodedImageProxy(uint32_t resourceId, ImageManager* manager,
                                                     uint32_t typeWord, bool askHandler)
    : resourceId_(resourceId), manager_(manager), typeWord_(typeWord), askHandler_(askHandler) {}

AbstractEncodedImageProxy::~AbstractEncodedImageProxy() {
    // release() returns early when no image is held and then leaves the listener registered, so
    // stopWatching() is called here as well. It does nothing if the listener is already gone.
    release();
    stopWatching();
}

std::shared_ptr<__AbstractEncodedImage> AbstractEncodedImageProxy::heldImage() {
    // The shared pointer is copied under the lock, so the caller's image stays alive even if
    // release() runs on another thread meanwhile.
    std::lock_guard<std::mutex> lock(imageLock_);
    return encodedImage_;
}

bool AbstractEncodedImageProxy::getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes) {
    const auto image = heldImage();
    return image && image->getMemoryUsage(primaryBytes, secondaryBytes);
}

void AbstractEncodedImageProxy::release() {
    std::shared_ptr<__AbstractEncodedImage> dropped;
    {
        std::lock_guard<std::mutex> lock(imageLock_);
        // The image is moved out under the lock and dropped after it. stopWatching() below takes
        // the same non-recursive mutex, so calling it inside this scope would deadlock.
        dropped = std::move(encodedImage_);
    }
    if (!dropped) return;
    // The usage must be read before the image is dropped. The negative adjustment takes back what
    // load() added.
    const int32_t usage = encodedImageUsage(dropped);
    dropped.reset();
    CacheManager::instance().adjustUsage(-usage, 0, true);
    stopWatching();
}

bool AbstractEncodedImageProxy::fetchData(std::shared_ptr<qzio::__ISimpleIStream>& out) {
    const auto resource = manager_ != nullptr ? manager_->getResource(resourceId_) : nullptr;
    return resource && resource->getResourceStream(out) == 0 && out;
}

// The stored tile is asked for by row first and then column, the reverse of the constructor's
// parameter order.
bool AbstractEncodedImageTileProxy::fetchData(std::shared_ptr<qzio::__ISimpleIStream>& out) {
    ImageManager* manager = getManager();
    const auto resource = manager != nullptr ? manager->getResource(getResourceId()) : nullptr;
    return resource && resource->getTileResourceStream(out, tileRow_, tileColumn_) == 0 && out;
}

void AbstractEncodedImageProxy::load() {
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (!fetchData(stream)) return;
    // manager_ needs no null check here, because fetchData() succeeds only with a manager.
    const auto resource = manager_->getResource(resourceId_);
    const auto list = resource ? resource->getPropertyList() : nullptr;
    const auto null = qzsdk::PropertyValue::fromInt(kNullFormat, qzsdk::PropertyValue::px);
    // A resource without a list or a format property gets kNullFormat and so takes the ordinary
    // branch. The PDF branch can therefore use list without checking it.
    const uint32_t format =
        list ? list->getPropertyDefault(qzsdk::qzSymbol("format"), null).getPayload() : kNullFormat;
    std::shared_ptr<__AbstractEncodedImage> image;
    if (format == kPdfFormat) {
        const auto index =
            list->getPropertyDefault(qzsdk::qzSymbol("page_index"), qzsdk::PropertyValue::Zero);
        // A page index that is not a number selects page 0.
        image = createEncodedPdfPageImage(stream, typeWord_, index.isNumber() ? index.asInt() : 0);
    } else {
        image = createEncodedImage(stream, typeWord_, format);
    }
    {
        // Fetching and building happen outside the lock, which covers just the pointer swap, so
        // readers of the held image are not blocked by a slow load.
        std::lock_guard<std::mutex> lock(imageLock_);
        encodedImage_ = image;
    }
    // Null pointers ask merely whether the image has a usage to report. Without one the cache
    // total stays as it is.
    if (image && image->getMemoryUsage(nullptr, nullptr)) {
        CacheManager::instance().adjustUsage(encodedImageUsage(image), 0, true);
    }
}

void AbstractEncodedImageProxy::startWatching() {
    std::lock_guard<std::mutex> lock(imageLock_);
    // At most one listener is registered at a time. If the book or its notifier cannot be had,
    // listener_ stays empty and a later call tries again.
    if (listener_) return;
    const auto book = manager_ != nullptr ? manager_->getBook() : nullptr;
    std::shared_ptr<qzsdk::BookNotifier> notifier;
    if (!book || book->getBookNotifier(notifier) != 0 || !notifier) return;
    // shared_from_this() requires the proxy to be owned by a shared_ptr, as the make functions
    // ensure. The listener keeps a weak pointer, so being registered does not keep the proxy
    // alive.
    auto self = std::static_pointer_cast<AbstractEncodedImageProxy>(shared_from_this());
    listener_ = std::make_shared<ContentAttachedListener>(self);
    notifier->addObserver(listener_, {qzsdk::kContainerAttachedEvent});
}

void AbstractEncodedImageProxy::stopWatching() {
    std::shared_ptr<ContentAttachedListener> listener;
    {
        std::lock_guard<std::mutex> lock(imageLock_);
        // Taking the listener out makes a second call a no-op. The notifier is then called without
        // imageLock_, which an event in progress may need through reloadNow().
        listener = std::move(listener_);
    }
    if (!listener) return;
    const auto book = manager_ != nullptr ? manager_->getBook() : nullptr;
    std::shared_ptr<qzsdk::BookNotifier> notifier;
    if (book && book->getBookNotifier(notifier) == 0 && notifier)
        notifier->removeObserver(listener);
}

bool AbstractEncodedImageProxy::isWatching() {
    std::lock_guard<std::mutex> lock(imageLock_);
    return listener_ != nullptr;
}

std::shared_ptr<__AbstractEncodedImage> AbstractEncodedImageProxy::getEncodedImage() {
    lastUse_ = nextProxyGeneration();
    if (auto image = heldImage()) return image;
    // Watching starts before the container is checked, so one that arrives between the check and
    // the return is still noticed.
    if (!loaded_.load()) startWatching();
    qzds::ImmutableString container;
    const bool named = resourceContainerName(manager_, resourceId_, container);
    const auto book = manager_ != nullptr ? manager_->getBook() : nullptr;
    // Only an answer of exactly 1 counts as missing. A container that cannot be named goes
    // straight to load().
    if (named && book && book->isContainerMissing(container.cstring()) == 1) {
        IResourceHandler* handler = askHandler_ ? manager_->getResourceHandler() : nullptr;
        if (handler != nullptr) handler->requestResource(container, 1);
        // The listener stays registered here, and its event later leads to reloadNow().
        return nullptr;
    }
    load();
    // The flag is set even when load() produced no image, so an event still under way finds
    // reloadNow() already done.
    loaded_ = true;
    stopWatching();
    return heldImage();
}

void AbstractEncodedImageProxy::reloadNow() {
    // The exchange lets a single caller through, so repeated or concurrent events load and notify
    // once.
    if (loaded_.exchange(true)) return;
    load();
    std::vector<std::shared_ptr<EncodedImageCallback>> alive;
    {
        std::lock_guard<std::mutex> lock(callbackLock_);
        callbacks_.remove_if([](const auto& weak) { return weak.expired(); });
        for (const auto& weak : callbacks_) {
            // Strong references are collected under the lock and called after it, so a callback
            // may add or remove callbacks without deadlocking on callbackLock_.
            if (auto callback = weak.lock()) alive.push_back(std::move(callback));
        }
    }
    const auto image = heldImage();
    const std::weak_ptr<AbstractEncodedImageProxy> self =
        std::static_pointer_cast<AbstractEncodedImageProxy>(shared_from_this());
    // The image passed on may be null when the load gave none.
    for (const auto& callback : alive) callback->onEncodedImage(image, self);
}

void AbstractEncodedImageProxy::addCallback(const std::weak_ptr<EncodedImageCallback>& callback) {
    if (callback.expired()) return;
    std::lock_guard<std::mutex> lock(callbackLock_);
    // Duplicates are not filtered: a callback added twice is told twice, and removeCallback()
    // takes out both entries.
    callbacks_.push_back(callback);
}

void AbstractEncodedImageProxy::removeCallback(
    const std::shared_ptr<EncodedImageCallback>& callback) {
    std::lock_guard<std::mutex> lock(callbackLock_);
    callbacks_.remove_if([&](const std::weak_ptr<EncodedImageCallback>& weak) {
        // Neither side ordering before the other means both share one owner. This compares without
        // locking the weak pointer.
        return !weak.owner_before(callback) && !callback.owner_before(weak);
    });
}

void AbstractEncodedImageProxy::ContentAttachedListener::onBookEvent(
    int, int, std::shared_ptr<qzsdk::__PropertyList> properties) {
    // The strong reference keeps the proxy alive until the reload has finished.
    const auto proxy = proxy_.lock();
    if (!proxy || !properties) return;
    const auto book = proxy->manager_ != nullptr ? proxy->manager_->getBook() : nullptr;
    if (!book) return;
    const qzsdk::PropertyValue asset = properties->getProperty(qzsdk::qzSymbol("asset_id"));
    if (!asset.isString()) return;
    int length = 0;
    const char* text = asset.asRawString(properties->getStringTable(), length);
    if (text == nullptr) return;
    qzds::ImmutableString container;
    if (book->getResourceContainerName(container, proxy->resourceId_) != 0) return;
    // Events for other containers are ignored; just the one holding this proxy's resource triggers
    // the reload.
    if (container == qzds::ImmutableString(text, static_cast<unsigned>(length))) {
        proxy->reloadNow();
    }
}

std::shared_ptr<AbstractEncodedImageProxy> makeEncodedImageProxy(uint32_t resourceId,
                                                                 ImageManager* manager,
                                                                 uint32_t typeWord,
                                                                 bool askHandler) {
    auto proxy =
        std::make_shared<AbstractEncodedImageProxy>(resourceId, manager, typeWord, askHandler);
    CacheManager::instance().addEntry(proxy);
    return proxy;
}

std::shared_ptr<AbstractEncodedImageProxy> makeEncodedImageTileProxy(
    uint32_t resourceId, ImageManager* manager, uint32_t typeWord, bool askHandler,
    uint32_t tileColumn, uint32_t tileRow) {
    auto proxy = std::make_shared<AbstractEncodedImageTileProxy>(resourceId, manager, typeWord,
                                                                 askHandler, tileColumn, tileRow);
    CacheManager::instance().addEntry(proxy);
    return proxy;
}

}  // namespace qz

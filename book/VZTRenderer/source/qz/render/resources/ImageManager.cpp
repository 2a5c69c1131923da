// The document's image manager: cached resources, their property questions, shared image
// proxies with the recent list, and reloading when a container arrives.
#include "qz/render/resources/ImageManager.h"

#include <algorithm>

#include "model/Resource.h"
#include "qz/render/resources/EncodedImageProxy.h"
#include "qz/render/resources/ResourceProxy.h"
#include "qz/render/layout/IDocument.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Gives the fallback in three cases: a null resource, a resource without a property list and,
// through getPropertyDefault, a list without the property. Callers can therefore pass the result
// of getResource on without a null check.
qzsdk::PropertyValue resourcePropertyOr(const std::shared_ptr<qzsdk::IResource>& resource,
                                        qzsdk::SymbolID name,
                                        const qzsdk::PropertyValue& fallback) {
    const auto list = resource ? resource->getPropertyList() : nullptr;
    return list ? list->getPropertyDefault(name, fallback) : fallback;
}

// A missing property and one that is not a number both read as 0, so callers can't tell "absent"
// from a real zero.
float resourceIntegerProperty(const std::shared_ptr<qzsdk::IResource>& resource,
                              qzsdk::SymbolID name) {
    const auto value = resourcePropertyOr(
        resource, name, qzsdk::PropertyValue::fromInt(0, qzsdk::PropertyValue::px));
    return static_cast<float>(value.isNumber() ? value.asInt() : 0);
}

}  // namespace

// Only the lowest bit of fullWord survives the shift, and it lands in bit 31. Resource 5 gives key
// 5 with fullWord 0 and 0x80000005 with fullWord 1.
ImageRequest::ImageRequest(uint32_t resource, uint32_t fullWord)
    : resourceId(resource), full(fullWord), key(resource | (fullWord << 31)) {}

// Folds the clip's grid cell and the scale into the key, so parts of one resource get separate
// proxies. A 256 by 256 clip at x 512, y 256 is column 3, row 2; at scale 0.5 the sum is 20 + 50 +
// 3 = 73, and the key is resource ^ (73 << 15).
ImageRequest::ImageRequest(uint32_t resource, const ImageParams& params)
    : resourceId(resource), full(1), parameters(params) {
    const Rectangle& clip = params.clip;
    // Cells count from 1, which leaves 0 to mean a clip without width. The width test also
    // prevents a division by zero.
    const float column = clip.width > 0.0f
                             ? static_cast<float>(static_cast<int64_t>(clip.x / clip.width + 1.0f))
                             : 0.0f;
    const float row = clip.height > 0.0f
                          ? static_cast<float>(static_cast<int64_t>(clip.y / clip.height + 1.0f))
                          : 0.0f;
    const float sum = 10.0f * row + params.scale * 100.0f + column;
    // Converting a float outside the range of uint32_t is undefined behaviour, so such sums become
    // 0, as does NaN, which fails both comparisons. The key is then the plain resource id.
    const uint32_t s = sum > 0.0f && sum < 4294967296.0f ? static_cast<uint32_t>(sum) : 0;
    key = resource ^ (s << 15);
}

ImageManager::ImageManager(IDocument* owner) : owner_(owner) {
    proxies_.reserve(10);
    proxies_.max_load_factor(1.0f);
    recent_.reserve(kRecentProxies);
}

ImageManager::~ImageManager() = default;

// Looks the resource up once and keeps it. A failed lookup leaves a null entry, which the next
// call tries again, so a resource that arrives later is still found.
std::shared_ptr<qzsdk::IResource> ImageManager::getResource(qzsdk::SymbolID id) {
    std::lock_guard<std::recursive_mutex> lock(resourceLock_);
    auto& entry = resources_[id];
    if (!entry) {
        qzsdk::IBookContent* content = owner_ != nullptr ? owner_->getBookContent() : nullptr;
        if (content == nullptr || content->getResource(entry, id) != 0) entry.reset();
    }
    return entry;
}

// The fallback carries the id of the symbol "null", so a resource without a format is not reported
// as 0.
qzsdk::SymbolID ImageManager::getResourceFormat(qzsdk::SymbolID id) {
    const auto value = resourcePropertyOr(
        getResource(id), qzsdk::qzSymbol("format"),
        qzsdk::PropertyValue::fromInt(qzsdk::qzSymbol("null"), qzsdk::PropertyValue::px));
    return value.getPayload();
}

qzsdk::SymbolID ImageManager::getResourceThumbnail(qzsdk::SymbolID id) {
    return resourcePropertyOr(getResource(id), qzsdk::qzSymbol("thumbnails"),
                              qzsdk::PropertyValue::fromSymbol(0))
        .getPayload();
}

std::pair<float, float> ImageManager::getResourceSize(qzsdk::SymbolID id) {
    const auto resource = getResource(id);
    if (!resource) return {0.0f, 0.0f};
    return {resourceIntegerProperty(resource, qzsdk::qzSymbol("resource_width")),
            resourceIntegerProperty(resource, qzsdk::qzSymbol("resource_height"))};
}

std::pair<float, float> ImageManager::getTileSize(qzsdk::SymbolID id) {
    const auto resource = getResource(id);
    if (!resource) return {0.0f, 0.0f};
    return {resourceIntegerProperty(resource, qzsdk::qzSymbol("qz.tile_width")),
            resourceIntegerProperty(resource, qzsdk::qzSymbol("qz.tile_height"))};
}

bool ImageManager::isTiled(qzsdk::SymbolID id) {
    const auto resource = getResource(id);
    return resource && resource->isTiled();
}

// Appends to out without clearing it, and leaves it untouched when the result is false. An empty
// list counts as no variants.
bool ImageManager::getVariants(qzsdk::SymbolID id, std::vector<qzsdk::SymbolID>& out) {
    const auto resource = getResource(id);
    const auto list = resource ? resource->getPropertyList() : nullptr;
    if (!list) return false;
    const qzsdk::PropertyValue value = list->getProperty(qzsdk::qzSymbol("qz.variants"));
    const std::vector<qzsdk::PropertyValue>* items = nullptr;
    if (!value.asList(&items) || items == nullptr || items->empty()) return false;
    for (const auto& item : *items) out.push_back(item.getPayload());
    return true;
}

// Calling back() is valid because getVariants returns true only after adding at least one item.
qzsdk::SymbolID ImageManager::getLastVariant(qzsdk::SymbolID id) {
    std::vector<qzsdk::SymbolID> variants;
    return getVariants(id, variants) ? variants.back() : 0;
}

bool ImageManager::isSimpleFixedLayout() const {
    if (owner_ == nullptr) return false;
    return owner_->isFixedLayout() && !owner_->hasPublisherPanels() && !owner_->isPeriodical() &&
           !owner_->isFixedLayoutVariant2();
}

// Keeps recent_ ordered from oldest to newest: using B in A, B, C, D gives A, C, D, B. The list
// holds owning pointers while proxies_ holds weak ones, so dropping the oldest entry can destroy
// that proxy. It takes no lock itself; getImageProxy calls it with proxyLock_ held.
void ImageManager::moveToMostRecent(const std::shared_ptr<ImageResourceProxy>& proxy) {
    const auto found = std::find(recent_.begin(), recent_.end(), proxy);
    if (found != recent_.end()) {
        std::rotate(found, found + 1, recent_.end());
    } else if (recent_.size() >= kRecentProxies) {
        // Brings the oldest entry to the back, where the new proxy overwrites it, so the list
        // never grows past kRecentProxies.
        std::rotate(recent_.begin(), recent_.begin() + 1, recent_.end());
        recent_.back() = proxy;
    } else {
        recent_.push_back(proxy);
    }
}

// On a hit the request alone selects the proxy; id and full matter only when one is made. A proxy
// that isn't cacheable is always new and enters neither the map nor the recent list, so the
// caller's pointer decides how long it lives.
std::shared_ptr<ImageResourceProxy> ImageManager::getImageProxy(uint32_t id, uint32_t full,
                                                                const ImageParams& parameters,
                                                                const ImageRequest& request,
                                                                bool cacheable,
                                                                bool updateParameters) {
    std::lock_guard<std::recursive_mutex> lock(proxyLock_);
    if (cacheable) {
        const auto found = proxies_.find(request);
        if (found != proxies_.end()) {
            if (auto proxy = found->second.lock()) {
                moveToMostRecent(proxy);
                // Without updateParameters, a shared proxy keeps the parameters it already has,
                // whatever this caller passed.
                if (updateParameters) proxy->setParameters(parameters);
                return proxy;
            }
        }
    }
    ImageParams own = parameters;
    own.documentOption = isSimpleFixedLayout() ? 1 : 0;
    auto proxy = makeImageResourceProxy(id, this, own, full, cacheable);
    if (cacheable) {
        // Assignment also replaces an entry whose proxy has expired; an insert would leave the
        // dead pointer in place.
        proxies_[request] = proxy;
        moveToMostRecent(proxy);
    }
    return proxy;
}

std::shared_ptr<AbstractEncodedImageProxy> ImageManager::getEncodedImageProxy(uint32_t id,
                                                                              uint32_t typeWord) {
    // Several renderer threads may ask at once: the map has its own lock.
    std::lock_guard<std::mutex> lock(encodedLock_);
    // One proxy per id, held by the map. typeWord counts only when the proxy is made; later calls
    // with another value get the existing one. encodedLock_ is not recursive, so making a proxy
    // must not call back into this method on the same thread.
    auto& entry = encodedProxies_[id];
    if (!entry) entry = makeEncodedImageProxy(id, this, typeWord, true);
    return entry;
}

std::shared_ptr<qzsdk::IDigitalBook> ImageManager::getBook() const {
    return owner_ != nullptr ? owner_->getSharedDigitalBook() : nullptr;
}

// With a name, marks the live proxies whose resource is in that container. With an empty name, it
// asks the book about each proxy's container and marks those no longer missing.
void ImageManager::markResourceAvailable(const qzds::ImmutableString& name) {
    std::lock_guard<std::recursive_mutex> lock(proxyLock_);
    qzsdk::IDigitalBook* book = owner_ != nullptr ? owner_->getDigitalBook() : nullptr;
    if (book == nullptr) return;
    // The loop runs over proxies_ itself, so nothing called from it may add entries: a rehash
    // would invalidate the iterator. The recursive lock does not stop the same thread from doing
    // so.
    for (const auto& entry : proxies_) {
        const auto proxy = entry.second.lock();
        if (!proxy) continue;
        qzds::ImmutableString container;
        // A nonzero result means no container name was obtained, so the proxy is left as it is.
        if (book->getResourceContainerName(container, proxy->getResourceId()) != 0) continue;
        if (name.length() == 0) {
            if (book->isContainerMissing(container.cstring()) == 0) proxy->markForReload();
        } else if (container == name) {
            proxy->markForReload();
        }
    }
}

}  // namespace qz

// The image manager of an opened document: the single place that turns a book resource id into
// an image. It finds and caches the book's resources, answers the property questions layout
// and tiling ask about them, hands out one shared image proxy per distinct request (keeping the
// five most recently requested alive), and holds the host's resource handler.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qz/render/resources/ImageRequest.h"
#include "qzsdk/SymbolIDs.h"

namespace qzds {
class ImmutableString;
}
namespace qzsdk {
class IDigitalBook;
class IResource;
}  // namespace qzsdk

namespace qz {

class AbstractEncodedImageProxy;
class IDocument;
class ImageResourceProxy;

// The host's fetcher of resources whose container is not in the book yet.
class IResourceHandler {
  public:
    virtual ~IResourceHandler() = default;
    // Asks for the named container; the flag is always 1.
    virtual void requestResource(const qzds::ImmutableString& container, int flag) = 0;
};

class ImageManager {
  public:
    static constexpr size_t kRecentProxies = 5;

    // The owner outlives its manager; a manager without owner knows no resources.
    explicit ImageManager(IDocument* owner = nullptr);
    virtual ~ImageManager();
    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;

    // The book's resource of that id, looked up once; empty (and asked again next time) when
    // the book has none.
    std::shared_ptr<qzsdk::IResource> getResource(qzsdk::SymbolID id);
    // The resource's `format` symbol; `null` when the book has no such resource.
    virtual qzsdk::SymbolID getResourceFormat(qzsdk::SymbolID id);
    // The id of the resource's thumbnail image; 0 for none.
    qzsdk::SymbolID getResourceThumbnail(qzsdk::SymbolID id);
    // `resource_width` and `resource_height`; zero for an unknown resource.
    virtual std::pair<float, float> getResourceSize(qzsdk::SymbolID id);
    // `qz.tile_width` and `qz.tile_height`; zero for an unknown resource.
    std::pair<float, float> getTileSize(qzsdk::SymbolID id);
    // Whether the resource carries stored tiles.
    bool isTiled(qzsdk::SymbolID id);
    // Appends the ids of `qz.variants`; false without a non-empty list.
    bool getVariants(qzsdk::SymbolID id, std::vector<qzsdk::SymbolID>& out);
    qzsdk::SymbolID getLastVariant(qzsdk::SymbolID id);

    // The proxy of a request: shared while anyone holds it when cacheable (the parameters
    // updated when asked), a fresh unrecorded one otherwise.
    std::shared_ptr<ImageResourceProxy> getImageProxy(uint32_t id, uint32_t full,
                                                      const ImageParams& parameters,
                                                      const ImageRequest& request, bool cacheable,
                                                      bool updateParameters);
    // The encoded-image proxy of a resource, one per id.
    std::shared_ptr<AbstractEncodedImageProxy> getEncodedImageProxy(uint32_t id, uint32_t typeWord);

    void setResourceHandler(IResourceHandler* handler) {
        std::lock_guard<std::mutex> lock(handlerLock_);
        resourceHandler_ = handler;
    }
    IResourceHandler* getResourceHandler() const {
        std::lock_guard<std::mutex> lock(handlerLock_);
        return resourceHandler_;
    }
    // The owner's book; empty without one.
    std::shared_ptr<qzsdk::IDigitalBook> getBook() const;
    IDocument* getOwner() const { return owner_; }
    // A container arrived: marks the live proxies whose resource lies in it for reloading.
    void markResourceAvailable(const qzds::ImmutableString& name);

  private:
    void moveToMostRecent(const std::shared_ptr<ImageResourceProxy>& proxy);
    bool isSimpleFixedLayout() const;

    std::unordered_map<ImageRequest, std::weak_ptr<ImageResourceProxy>, ImageRequestHash> proxies_;
    std::vector<std::shared_ptr<ImageResourceProxy>> recent_;
    std::map<qzsdk::SymbolID, std::shared_ptr<qzsdk::IResource>> resources_;
    std::recursive_mutex resourceLock_;
    std::map<uint32_t, std::shared_ptr<AbstractEncodedImageProxy>> encodedProxies_;
    std::mutex encodedLock_;
    std::recursive_mutex proxyLock_;
    IDocument* owner_;
    mutable std::mutex handlerLock_;
    IResourceHandler* resourceHandler_ = nullptr;
};

}  // namespace qz

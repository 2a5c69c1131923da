// Encoded-image proxies: the still-encoded form of a book image resource (or of one stored
// tile of it) handed to the graphics context, which may build an image that decodes on its
// own. A proxy whose container is missing asks the host's resource handler for it, watches the
// book for the container's arrival and then loads and tells its callbacks.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "model/BookNotifier.h"
#include "qz/graphics/Canvas.h"
#include "qz/render/resources/Proxy.h"

namespace qzio {
class __ISimpleIStream;
}

namespace qz {

class ImageManager;
class AbstractEncodedImageProxy;

// An image object of a graphics context that decodes its own bytes.
class __AbstractEncodedImage {
  public:
    virtual ~__AbstractEncodedImage() = default;
    virtual bool getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes) = 0;
};

// The graphics context's two factories of encoded images; the Cairo context builds none.
std::shared_ptr<__AbstractEncodedImage> createEncodedImage(
    const std::shared_ptr<qzio::__ISimpleIStream>& stream, uint32_t typeWord, uint32_t format,
    AbstractGC::GCType type = AbstractGC::defaultType());
std::shared_ptr<__AbstractEncodedImage> createEncodedPdfPageImage(
    const std::shared_ptr<qzio::__ISimpleIStream>& stream, uint32_t typeWord, int32_t pageIndex,
    AbstractGC::GCType type = AbstractGC::defaultType());

// Told when an encoded image arrives.
class EncodedImageCallback {
  public:
    virtual ~EncodedImageCallback() = default;
    virtual void onEncodedImage(const std::shared_ptr<__AbstractEncodedImage>& image,
                                const std::weak_ptr<AbstractEncodedImageProxy>& proxy) = 0;
};

class AbstractEncodedImageProxy : public Proxy {
  public:
    // Watches the book for containers that arrive.
    class ContentAttachedListener : public qzsdk::IBookObserver {
      public:
        explicit ContentAttachedListener(std::weak_ptr<AbstractEncodedImageProxy> proxy)
            : proxy_(std::move(proxy)) {}
        int getObserverKind() override { return 0; }
        void onBookEvent(int event, int detail,
                         std::shared_ptr<qzsdk::__PropertyList> properties) override;

      private:
        std::weak_ptr<AbstractEncodedImageProxy> proxy_;
    };

    AbstractEncodedImageProxy(uint32_t resourceId, ImageManager* manager, uint32_t typeWord,
                              bool askHandler);
    ~AbstractEncodedImageProxy() override;

    float getLastUse() override { return static_cast<float>(lastUse_.load()); }
    bool getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes) override;
    void release() override;
    // The resource's bytes (the stored tile's for a tile proxy); false when they cannot be had.
    virtual bool fetchData(std::shared_ptr<qzio::__ISimpleIStream>& out);

    // The encoded image, loaded when its container is present; may be empty.
    std::shared_ptr<__AbstractEncodedImage> getEncodedImage();
    // Loads once after the container arrived and tells the callbacks.
    void reloadNow();
    void addCallback(const std::weak_ptr<EncodedImageCallback>& callback);
    void removeCallback(const std::shared_ptr<EncodedImageCallback>& callback);

    uint32_t getResourceId() const { return resourceId_; }
    ImageManager* getManager() const { return manager_; }
    bool isLoaded() const { return loaded_.load(); }
    bool isWatching();

  private:
    void load();
    void startWatching();
    void stopWatching();
    std::shared_ptr<__AbstractEncodedImage> heldImage();

    uint32_t resourceId_;
    ImageManager* manager_;
    std::mutex imageLock_;  // the image and the listener are read and written from two threads
    std::shared_ptr<__AbstractEncodedImage> encodedImage_;
    uint32_t typeWord_;
    std::atomic<bool> loaded_{false};
    bool askHandler_;
    std::mutex callbackLock_;
    std::list<std::weak_ptr<EncodedImageCallback>> callbacks_;
    std::shared_ptr<ContentAttachedListener> listener_;
    std::atomic<uint32_t> lastUse_{0};
};

class AbstractEncodedImageTileProxy : public AbstractEncodedImageProxy {
  public:
    AbstractEncodedImageTileProxy(uint32_t resourceId, ImageManager* manager, uint32_t typeWord,
                                  bool askHandler, uint32_t tileColumn, uint32_t tileRow)
        : AbstractEncodedImageProxy(resourceId, manager, typeWord, askHandler),
          tileColumn_(tileColumn),
          tileRow_(tileRow) {}
    bool fetchData(std::shared_ptr<qzio::__ISimpleIStream>& out) override;

  private:
    uint32_t tileColumn_;
    uint32_t tileRow_;
};

// New proxies, registered with the cache manager.
std::shared_ptr<AbstractEncodedImageProxy> makeEncodedImageProxy(uint32_t resourceId,
                                                                 ImageManager* manager,
                                                                 uint32_t typeWord,
                                                                 bool askHandler);
std::shared_ptr<AbstractEncodedImageProxy> makeEncodedImageTileProxy(
    uint32_t resourceId, ImageManager* manager, uint32_t typeWord, bool askHandler,
    uint32_t tileColumn, uint32_t tileRow);

}  // namespace qz

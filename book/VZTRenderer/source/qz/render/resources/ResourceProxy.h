// Resource proxies: objects that stand for an image which may not exist yet. A proxy produces
// its image when asked (through the preloader), keeps it while memory allows, gives it up when
// the cache manager needs memory and produces it again on the next request. Here the common
// machinery and the proxy of a book image resource.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>

#include "qz/base/SessionResult.h"
#include "qz/graphics/Canvas.h"
#include "qz/render/resources/ImageRequest.h"
#include "qz/render/resources/Proxy.h"

namespace qz {

class DocumentRender;
class ImageManager;

namespace Preloader {

// The status every preloader work item completes its future with.
enum ResultStatusType : int32_t { Done = 0, Failed = 1, Cancelled = 2, Rejected = 3 };

class AsyncLoader;

}  // namespace Preloader

// What `describe` writes: each value with a flag saying whether it was given.
struct ProxyDescription {
    uint32_t resourceId = 0;
    bool hasResourceId = false;
    float scale = 0.0f;
    bool hasScale = false;
    uint32_t full = 0;
    bool hasFull = false;
};

class AbstractResourceProxy : public Proxy {
  public:
    using PendingLoad = std::shared_future<Preloader::ResultStatusType>;
    static constexpr float kPinnedUse = 3.4028235e38f;

    float getLastUse() override;
    bool getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes) override;

    virtual std::shared_ptr<IRenderableResource> getResource(Preloader::AsyncLoader* preloader,
                                                             bool wait) = 0;
    // What the proxy holds now, without loading.
    virtual std::shared_ptr<IRenderableResource> getLoadedResource() = 0;
    // Asks for the image to be produced; true when a load was posted, run or is in flight.
    virtual bool requestLoad(Preloader::AsyncLoader* preloader, int32_t priority,
                             bool allowInline) = 0;
    virtual bool canLoad() = 0;
    virtual bool hasFailed() = 0;
    virtual bool isWaitingForResource() = 0;
    virtual void prepareRender(int32_t value) = 0;
    virtual bool isCurrent() = 0;
    virtual DocumentRender* getRenderer() = 0;
    // Shows another proxy's image here until this proxy has its own.
    virtual bool adoptImageFrom(const std::shared_ptr<AbstractResourceProxy>& other);
    // Slots that keep their fixed answers in every proxy; nothing asks them.
    virtual bool reserved15() const { return false; }
    virtual int32_t reserved16() const { return 2; }
    virtual bool reserved17() const { return false; }
    virtual void reserved18() {}
    virtual void reserved19() {}
    virtual void reserved20() {}
    virtual bool reserved21() const { return true; }
    virtual bool reserved22() const { return false; }
    virtual void reserved23() {}
    virtual bool reserved24() const { return false; }
    virtual bool reserved25() const { return true; }

    // Stamps the last use with the next use tick.
    void touch();
    void setPinned(bool pinned) { pinned_ = pinned; }
    bool isPinned() const { return pinned_.load(); }
    void setKeepImage(bool keep) { keepImage_ = keep; }
    bool getKeepImage() const { return keepImage_.load(); }
    // Whether a posted load is still running (never on the worker thread or without one).
    bool isLoadInFlight(Preloader::AsyncLoader* preloader);
    int32_t getWaiterCount() const { return waiters_.load(); }
    // The future of the last load posted or run; empty before the first.
    PendingLoad getPendingLoad() {
        std::lock_guard<std::recursive_mutex> lock(loadLock_);
        return pendingLoad_;
    }

  protected:
    explicit AbstractResourceProxy(bool keepImage) : keepImage_(keepImage) {}

    std::atomic<int32_t> waiters_{0};
    std::recursive_mutex imageLock_;
    std::recursive_mutex loadLock_;
    PendingLoad pendingLoad_;
    std::atomic<uint32_t> lastUse_{0};
    std::atomic<bool> pinned_{false};
    std::atomic<bool> keepImage_;
};

class AbstractImageResourceProxy : public AbstractResourceProxy {
  public:
    void release() override;
    std::shared_ptr<IRenderableResource> getResource(Preloader::AsyncLoader* preloader,
                                                     bool wait) override;
    std::shared_ptr<IRenderableResource> getLoadedResource() override;

    virtual std::shared_ptr<__AbstractImage> getImage(Preloader::AsyncLoader* preloader,
                                                      bool wait) = 0;
    virtual bool hasFormat12() = 0;
    virtual bool isUpToDate() = 0;
    virtual void requireExactScale() = 0;
    virtual float getScale2() = 0;
    virtual float getScale() = 0;
    virtual bool setScale(float scale) = 0;
    virtual void describe(ProxyDescription& out) = 0;
    // Whether pages are drawn into 8-bit grey canvases for this proxy: only with a graphics
    // context of type 2; false with Cairo.
    virtual bool usesFormat12Canvas();

    uint32_t getFull() const { return full_.load(); }
    ImageParams getParameters();
    // The held image, under the image lock.
    std::shared_ptr<__AbstractImage> getHeldImage();
    // Requests a load and waits for it (up to two attempts); the image it published or none.
    std::shared_ptr<__AbstractImage> waitForImage(Preloader::AsyncLoader* preloader, bool wait);
    // Stores an already wrapped image: held when keepImage is set, published while threads
    // wait.
    void publish(const std::shared_ptr<__AbstractImage>& image);
    // Takes the image over: counted by the cache manager when keepImage is set.
    std::shared_ptr<__AbstractImage> wrapImage(std::unique_ptr<__AbstractImage> image);

  protected:
    AbstractImageResourceProxy(const ImageParams& params, uint32_t full, bool keepImage)
        : AbstractResourceProxy(keepImage), full_(full), parameters_(params) {}
    // Makes the held image the published one too while threads wait.
    void shareHeldWithWaiters(const std::shared_ptr<__AbstractImage>& held);

    std::shared_ptr<__AbstractImage> heldImage_;
    std::shared_ptr<__AbstractImage> publishedImage_;
    std::atomic<uint32_t> full_;
    std::atomic<bool> formatAnswer_{false};
    std::atomic<bool> formatKnown_{false};
    std::mutex parametersLock_;
    ImageParams parameters_;
};

// The proxy of a book image resource, handed out by the image manager.
class ImageResourceProxy : public AbstractImageResourceProxy {
  public:
    // Load statuses.
    static constexpr int32_t kReady = SessionResult::Success;
    static constexpr int32_t kMissingContainer = SessionResult::WaitingForResources;
    static constexpr int32_t kLoadFailed = SessionResult::Failure;

    ImageResourceProxy(uint32_t resourceId, ImageManager* manager, const ImageParams& params,
                       uint32_t full, bool keepImage);

    bool requestLoad(Preloader::AsyncLoader* preloader, int32_t priority,
                     bool allowInline) override;
    bool canLoad() override;
    bool hasFailed() override { return status_.load() != kReady; }
    bool isWaitingForResource() override { return status_.load() == kMissingContainer; }
    void prepareRender(int32_t) override {}
    bool isCurrent() override { return true; }
    DocumentRender* getRenderer() override { return nullptr; }
    bool adoptImageFrom(const std::shared_ptr<AbstractResourceProxy>& other) override;
    std::shared_ptr<__AbstractImage> getImage(Preloader::AsyncLoader* preloader,
                                              bool wait) override;
    bool hasFormat12() override;
    bool isUpToDate() override;
    void requireExactScale() override { exactScale_ = true; }
    float getScale2() override;
    float getScale() override;
    bool setScale(float scale) override;
    void describe(ProxyDescription& out) override;

    uint32_t getResourceId() const { return resourceId_; }
    ImageManager* getManager() const { return manager_; }
    void setScale2(float scale2);
    // New parameters; the scale only as far as setScale accepts it.
    void setParameters(const ImageParams& params);
    // Exchanges the status; any status but ready releases the held image. Clears the reload
    // permission.
    void setStatus(int32_t status);
    int32_t getStatus() const { return status_.load(); }
    // Lets a proxy whose container was missing load again.
    void markForReload() { reloadAllowed_ = true; }
    // Stores a newly decoded image produced at that scale.
    void setLoadedImage(std::unique_ptr<__AbstractImage> image, float loadedScale);
    float getLoadedScale() const { return loadedScale_.load(); }
    bool isBorrowed() const { return borrowed_.load(); }

  private:
    uint32_t resourceId_;
    std::atomic<bool> scaleSet_{false};
    std::atomic<float> loadedScale_{0.0f};
    std::atomic<bool> exactScale_{false};
    std::atomic<int32_t> status_{kReady};
    std::atomic<bool> reloadAllowed_{false};
    std::atomic<bool> borrowed_{false};
    ImageManager* manager_;
};

// A new image resource proxy, registered with the cache manager when it keeps its image.
std::shared_ptr<ImageResourceProxy> makeImageResourceProxy(uint32_t resourceId,
                                                           ImageManager* manager,
                                                           const ImageParams& params, uint32_t full,
                                                           bool keepImage);

// The memory an image occupies (stride × height); 0 without one.
int32_t imageMemoryUsage(const IRenderableResource* image);

}  // namespace qz

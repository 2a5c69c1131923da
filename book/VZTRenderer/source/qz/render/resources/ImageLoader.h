// Image loaders: the object a drawn image element holds to obtain pixels at the right quality.
// A variable-quality image shows a preview first and replaces it with the full image; a tiled
// image shows a base image plus tiles through a tile manager and a tile provider. The loaders
// do no decoding: they choose proxies, ask them to load through the preloader and report what
// is ready.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "qz/graphics/Canvas.h"
#include "qz/graphics/Geometry.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class AbstractImageResourceProxy;
class AbstractResourceProxy;
class Event;
class ImageManager;
class LocationEvent;
class RenderDocPage;
class RenderingState;
class TileManager;
class TileProvider;

namespace Preloader {
class AsyncLoader;
}

class AbstractImageLoader {
  public:
    // The load state that counts as loaded.
    static constexpr int kLoaded = 2;

    virtual ~AbstractImageLoader() = default;

    // Factories: a tiled image when `tiled` is set, else a variable-quality image.
    static std::shared_ptr<AbstractImageLoader> create(ImageManager* manager, uint32_t resourceId,
                                                       uint32_t displayId, uint32_t thumbnailId,
                                                       bool tiled, float scale, uint32_t width,
                                                       uint32_t height, float baseScale,
                                                       const Rectangle& clip, bool keepImages,
                                                       float scale2);
    static std::shared_ptr<AbstractImageLoader> createForPage(
        ImageManager* manager, const std::weak_ptr<RenderDocPage>& page, bool keepImages,
        bool tiled, float scale, uint32_t width, uint32_t height, float baseScale,
        const Rectangle& clip);

    // What the render tree asks of a loader.
    virtual void updateQuality(const std::shared_ptr<RenderingState>& state, int a, int b) {
        (void)state, (void)a, (void)b;
    }
    virtual void notify(int value) { (void)value; }
    // True when the loader handled the event.
    virtual bool handleEvent(const std::shared_ptr<RenderingState>& state, const Event& event) {
        (void)state, (void)event;
        return false;
    }
    // False stops the dispatch of the location event.
    virtual bool handleLocationEvent(const std::shared_ptr<RenderingState>& state,
                                     const LocationEvent& event, const Point& point) {
        (void)state, (void)event, (void)point;
        return true;
    }
    virtual void detach() {}
    // The page or container that holds the loader became active or inactive.
    virtual void setActive(bool active) { (void)active; }
    virtual int getLoadState() const { return 0; }
    virtual bool isReady() const { return false; }
    virtual bool isGray() const { return true; }
    virtual void setSelectionAccessible(bool accessible) { (void)accessible; }
    // The image resource the loader was made for.
    virtual qzsdk::SymbolID getResourceId() const { return 0; }

    // Producing the pixels.
    virtual void discardImages() {}
    virtual bool isDrawable(bool first, bool second) {
        (void)first, (void)second;
        return true;
    }
    virtual bool hasFailed() { return false; }
    virtual bool isWaitingForResource() { return false; }
    virtual void prepare(Preloader::AsyncLoader* preloader, int level, bool tiling) {
        (void)preloader, (void)level, (void)tiling;
    }
    virtual void setLowPriority(bool low) { (void)low; }
    // True when a better image has become ready and the element should be drawn again.
    virtual bool update(Preloader::AsyncLoader* preloader, bool tiling) {
        (void)preloader, (void)tiling;
        return false;
    }
    virtual bool ensureLoaded(Preloader::AsyncLoader* preloader, bool wantFull, bool tiling,
                              bool loadIfMissing) {
        (void)preloader, (void)wantFull, (void)tiling, (void)loadIfMissing;
        return false;
    }
    virtual std::shared_ptr<IRenderableResource> getImage(Preloader::AsyncLoader* preloader,
                                                          bool composite, bool wait) {
        (void)preloader, (void)composite, (void)wait;
        return nullptr;
    }
    virtual std::shared_ptr<IRenderableResource> getImageWaiting(Preloader::AsyncLoader* preloader,
                                                                 bool composite) {
        (void)preloader, (void)composite;
        return nullptr;
    }
    virtual void releaseAll() {}
    virtual std::shared_ptr<AbstractResourceProxy> getBaseProxy() { return nullptr; }
    virtual void markTextureToBeShifted() {}
    virtual void setScale(float scale) { (void)scale; }
    virtual void setQuality(float quality) { (void)quality; }
    virtual float getEffectiveScale() { return 1.0f; }
    virtual float getScale() { return getEffectiveScale(); }
    virtual void applyView() {}
    virtual void viewChanged() {}
    virtual void setViewRect(const Rectangle& rect) { (void)rect; }
    virtual void setOverrideRect(const Rectangle& rect) { (void)rect; }
    virtual int32_t getLevel() { return 2; }
    virtual bool isTiled() { return false; }
    virtual void releaseTiles(int level) { (void)level; }
    virtual bool isSingleLevel() { return false; }
    virtual bool hasPreview() { return false; }
    virtual bool hasFormat12() { return false; }
    virtual void setKeepImages(bool keep) { (void)keep; }
    virtual void rescale() {}
    virtual bool isVariableQuality() { return false; }
    virtual void setAllowTiling(bool allow) { (void)allow; }
};

// One image at two levels: a preview (a thumbnail, the resource at a reduced scale or a page
// rendered as a preview) first, then the full image.
class VariableQualityImage : public AbstractImageLoader {
  public:
    // A book resource with its thumbnail (0 for none) as preview.
    VariableQualityImage(ImageManager* manager, uint32_t resourceId, uint32_t previewId,
                         bool keepImages, float scale, const Rectangle& clip, float scale2);
    // A laid-out page.
    VariableQualityImage(ImageManager* manager, const std::weak_ptr<RenderDocPage>& page,
                         bool keepImages);
    // The loader a container or a text line makes for a background image of the document
    // shown: the manager kept alive, the resource's format and its thumbnail as preview.
    VariableQualityImage(std::shared_ptr<ImageManager> manager, qzsdk::SymbolID resource,
                         qzsdk::SymbolID format, bool selectable, double scale);

    void detach() override;
    bool isGray() const override { return true; }
    void setSelectionAccessible(bool accessible) override { selectable_ = accessible; }
    qzsdk::SymbolID getResourceId() const override { return resourceId_; }

    void discardImages() override;
    bool isDrawable(bool, bool) override { return true; }
    bool hasFailed() override;
    bool isWaitingForResource() override;
    void prepare(Preloader::AsyncLoader* preloader, int level, bool tiling) override;
    bool update(Preloader::AsyncLoader* preloader, bool tiling) override;
    bool ensureLoaded(Preloader::AsyncLoader* preloader, bool wantFull, bool extra,
                      bool loadIfMissing) override;
    std::shared_ptr<IRenderableResource> getImage(Preloader::AsyncLoader* preloader, bool composite,
                                                  bool wait) override;
    std::shared_ptr<IRenderableResource> getImageWaiting(Preloader::AsyncLoader* preloader,
                                                         bool composite) override;
    void setScale(float scale) override { scale2_ = scale; }
    void setQuality(float quality) override;
    float getEffectiveScale() override { return scale_; }
    float getScale() override { return scale_; }
    void setViewRect(const Rectangle& rect) override { clip_ = rect; }
    int32_t getLevel() override { return level_.load(); }
    bool isSingleLevel() override { return singleLevel_; }
    bool hasPreview() override { return !singleLevel_; }
    bool hasFormat12() override;
    void setKeepImages(bool keep) override;
    void rescale() override { discardImages(); }
    bool isVariableQuality() override { return true; }

    std::shared_ptr<AbstractImageResourceProxy> fullProxy();
    // The full proxy when single-level, else the preview proxy.
    std::shared_ptr<AbstractImageResourceProxy> previewProxy();
    // The full proxy when it holds an image, else the preview proxy, else the full proxy.
    std::shared_ptr<AbstractImageResourceProxy> bestProxy();
    qzsdk::SymbolID getFormat() const { return format_; }
    bool isSelectable() const { return selectable_; }
    bool isPreviewPending() const { return previewPending_.load(); }
    bool isFullPending() const { return fullPending_.load(); }

  private:
    void makeProxies();

    ImageManager* manager_;
    uint32_t resourceId_;
    uint32_t previewId_;
    float scale_;
    std::atomic<bool> keepImages_;
    bool singleLevel_ = false;
    std::recursive_mutex stateLock_;
    std::atomic<int32_t> level_{2};
    std::weak_ptr<RenderDocPage> page_;
    std::recursive_mutex proxyLock_;
    std::atomic<bool> previewPending_{false};
    std::atomic<bool> fullPending_{false};
    std::atomic<bool> scaleChanged_{false};
    std::shared_ptr<AbstractImageResourceProxy> previewProxy_;
    std::shared_ptr<AbstractImageResourceProxy> fullProxy_;
    float scale2_;
    Rectangle clip_;
    // Held for the loaders made for a document shown: the manager lives while they do.
    std::shared_ptr<ImageManager> ownedManager_;
    qzsdk::SymbolID format_ = 0;
    bool selectable_ = false;
};

// An image too large to decode or render whole at the current magnification: a base image
// plus tiles.
class TiledImage : public AbstractImageLoader {
  public:
    TiledImage(ImageManager* manager, uint32_t resourceId, uint32_t displayId, uint32_t thumbnailId,
               const std::weak_ptr<RenderDocPage>& page, float scale, uint32_t width,
               uint32_t height, float baseScale, const Rectangle& clip, bool keepImages);

    qzsdk::SymbolID getResourceId() const override { return resourceId_; }
    bool isDrawable(bool first, bool second) override { return first || !second; }
    bool hasFailed() override;
    bool isWaitingForResource() override;
    void prepare(Preloader::AsyncLoader* preloader, int level, bool tiling) override;
    void setLowPriority(bool low) override;
    bool update(Preloader::AsyncLoader* preloader, bool tiling) override;
    bool ensureLoaded(Preloader::AsyncLoader* preloader, bool exact, bool tiling,
                      bool loadIfMissing) override;
    std::shared_ptr<IRenderableResource> getImage(Preloader::AsyncLoader* preloader, bool composite,
                                                  bool wait) override;
    std::shared_ptr<IRenderableResource> getImageWaiting(Preloader::AsyncLoader* preloader,
                                                         bool composite) override {
        return getImage(preloader, composite, true);
    }
    void releaseAll() override;
    std::shared_ptr<AbstractResourceProxy> getBaseProxy() override;
    void markTextureToBeShifted() override;
    void setScale(float scale) override { requestedScale_ = scale; }
    float getEffectiveScale() override { return appliedScale_; }
    float getScale() override { return requestedScale_; }
    void applyView() override;
    void setViewRect(const Rectangle& rect) override { requestedView_ = rect; }
    void setOverrideRect(const Rectangle& rect) override;
    int32_t getLevel() override { return 1; }
    bool isTiled() override { return true; }
    void releaseTiles(int level) override;
    bool hasPreview() override { return hasPreview_; }
    void setKeepImages(bool keep) override;
    void rescale() override;
    void setAllowTiling(bool allow) override;

    const std::shared_ptr<TileManager>& getTileManager() const { return tileManager_; }
    const std::shared_ptr<TileProvider>& getTileProvider() const { return provider_; }
    int32_t getKind() const { return kind_; }

  private:
    void applyPending(Preloader::AsyncLoader* preloader, bool tiling);
    bool throttleAllows();

    uint32_t resourceId_;
    float appliedScale_ = 0.0f;
    float requestedScale_;
    Rectangle appliedView_;
    Rectangle requestedView_;
    uint32_t width_;
    uint32_t height_;
    uint32_t thumbnailId_;
    int64_t lastUpdate_ = 0;
    int32_t kind_;
    std::shared_ptr<TileManager> tileManager_;
    std::shared_ptr<TileProvider> provider_;
    bool hasPreview_ = false;
    bool lastComplete_ = false;
};

}  // namespace qz

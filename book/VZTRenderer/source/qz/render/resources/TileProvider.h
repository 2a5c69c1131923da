// Tile providers: the source side of a tiled image. For a tile description a provider makes
// the proxy that will hold the tile's pixels, describes the whole content at a scale (the base
// image), gives the stored tile size and asks the preloader to load proxies with a priority of
// its own. Image tiles, whole images and PDF regions come from the image manager, book pages
// from page-render proxies.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "qz/render/resources/ImageRequest.h"
#include "qz/render/resources/ResourceProxy.h"

namespace qz {

class ImageManager;
class RenderDocPage;
class Tile;

// Kinds of tiled content.
enum TileContentKind : int32_t { kTilePdfPage = 0, kTileImageResource = 1, kTileBookPage = 2 };

// One tile or the base image: parameters (level, further scales, rectangle at that level,
// document option, column, row, isTile), the resource to request (0: the provider's own) and
// whether the rectangle is requested as a tile.
struct TileSpec {
    ImageParams parameters;
    uint32_t resourceId = 0;
    uint8_t asTile = 0;
};

class ITileProvider {
  public:
    virtual ~ITileProvider() = default;
};

class TileProvider : public ITileProvider {
  public:
    // The proxy's image: waited for when loading, else only what it holds.
    virtual std::shared_ptr<IRenderableResource> getImage(
        const std::shared_ptr<AbstractResourceProxy>& proxy, bool load);
    // The tile's pending (buffered) or current proxy, made when missing; null for a buffered
    // proxy where the provider has none.
    virtual std::shared_ptr<AbstractResourceProxy> getTileProxy(Tile& tile, bool buffered);
    // Posts the proxy's load to the preloader at the provider's priority.
    virtual void requestLoad(const std::shared_ptr<AbstractResourceProxy>& proxy);
    virtual std::shared_ptr<AbstractResourceProxy> createProxy(const TileSpec& spec) = 0;
    virtual bool getPinTiles() { return pinTiles_; }
    virtual std::pair<float, float> getTileSize() { return {0.0f, 0.0f}; }
    virtual TileSpec describe(float scale, float width, float height, int32_t mode) = 0;
    virtual bool hasPreview() { return false; }
    virtual void setPinTiles(bool pin) { pinTiles_ = pin; }
    virtual void setLowPriority(bool low) { lowPriority_ = low; }
    virtual void wake();

    // Kept only when none is set yet.
    void setPreloader(Preloader::AsyncLoader* preloader);
    Preloader::AsyncLoader* getPreloader() const { return preloader_.load(); }
    void setKeepImages(bool keep) { keepImages_ = keep; }
    bool getKeepImages() const { return keepImages_.load(); }
    bool isLowPriority() const { return lowPriority_.load(); }

  protected:
    TileProvider(ImageManager* manager, bool bufferedSupported)
        : manager_(manager), bufferedSupported_(bufferedSupported) {}

    ImageManager* manager_;
    std::atomic<Preloader::AsyncLoader*> preloader_{nullptr};
    std::atomic<bool> lowPriority_{false};
    std::atomic<bool> pinTiles_{false};
    std::atomic<bool> keepImages_{true};
    const bool bufferedSupported_;
};

class ResourceIDTileProvider : public TileProvider {
  public:
    uint32_t getResourceId() const { return resourceId_; }

  protected:
    ResourceIDTileProvider(ImageManager* manager, uint32_t resourceId)
        : TileProvider(manager, false), resourceId_(resourceId) {}
    uint32_t resourceId_;
};

class ImageTileProvider : public ResourceIDTileProvider {
  public:
    ImageTileProvider(ImageManager* manager, uint32_t resourceId, uint32_t displayId,
                      uint32_t thumbnailId)
        : ResourceIDTileProvider(manager, resourceId),
          displayId_(displayId),
          thumbnailId_(thumbnailId) {}
    std::shared_ptr<AbstractResourceProxy> createProxy(const TileSpec& spec) override;
    std::pair<float, float> getTileSize() override;
    TileSpec describe(float scale, float width, float height, int32_t mode) override;
    bool hasPreview() override { return thumbnailId_ != 0; }

  private:
    uint32_t displayId_;
    uint32_t thumbnailId_;
};

class PDFTileProvider : public ResourceIDTileProvider {
  public:
    PDFTileProvider(ImageManager* manager, uint32_t resourceId)
        : ResourceIDTileProvider(manager, resourceId) {}
    std::shared_ptr<AbstractResourceProxy> createProxy(const TileSpec& spec) override;
    TileSpec describe(float scale, float width, float height, int32_t mode) override;
};

class QZPageTileProvider : public TileProvider {
  public:
    QZPageTileProvider(ImageManager* manager, std::weak_ptr<RenderDocPage> page)
        : TileProvider(manager, true), page_(std::move(page)) {}
    std::shared_ptr<AbstractResourceProxy> createProxy(const TileSpec& spec) override;
    TileSpec describe(float scale, float width, float height, int32_t mode) override;

  private:
    std::weak_ptr<RenderDocPage> page_;
};

// Kind 1 an image provider, 2 a book-page provider, 0 a PDF provider; null (and an error line)
// for any other kind.
std::shared_ptr<TileProvider> createTileProvider(int32_t kind, ImageManager* manager,
                                                 uint32_t resourceId, uint32_t displayId,
                                                 uint32_t thumbnailId,
                                                 const std::weak_ptr<RenderDocPage>& page);

}  // namespace qz

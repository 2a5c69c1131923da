// Tile managers: the grid of tiles of one tiled image. A manager builds the grid for the
// current view and scale, creates and loads the tiles' proxies through its provider, keeps the
// previous grid on screen until a new one is ready, and answers which images cover a view.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qz/render/resources/TileProvider.h"

namespace qz {

// One image of an answer and the parameters that place it (its level and rectangle).
struct TileImage {
    std::shared_ptr<IRenderableResource> image;
    ImageParams parameters;
};

class Tile {
  public:
    explicit Tile(const TileSpec& spec) : spec_(spec) {}
    virtual ~Tile() = default;
    // Whether the tile's rectangle intersects the rectangle.
    virtual bool intersects(const Rectangle& rect) const {
        return spec_.parameters.clip.intersects(rect);
    }

    const TileSpec& getSpec() const { return spec_; }
    std::shared_ptr<AbstractResourceProxy> getCurrent();
    std::shared_ptr<AbstractResourceProxy> getPending();
    // Stores a proxy, unpinning the one it replaces.
    void setCurrent(std::shared_ptr<AbstractResourceProxy> proxy);
    void setPending(std::shared_ptr<AbstractResourceProxy> proxy);
    // The pending proxy becomes current (pinned); the current one is unpinned and dropped.
    void promotePending();
    bool isDirty() const { return dirty_.load(); }
    void setDirty(bool dirty) { dirty_ = dirty; }

  private:
    std::mutex lock_;
    std::shared_ptr<AbstractResourceProxy> current_;
    std::shared_ptr<AbstractResourceProxy> pending_;
    TileSpec spec_;
    std::atomic<bool> dirty_{false};
};

class TileManager {
  public:
    // Status bits of update and getImages.
    static constexpr int kNothing = 1;
    static constexpr int kBaseOnly = 2;
    static constexpr int kComplete = 4;
    static constexpr int kLevelReady = 8;

    virtual ~TileManager() = default;

    // The images that cover the rectangle at the scale, with the status.
    virtual int getImages(std::vector<TileImage>& out, const Rectangle& rect, float scale,
                          bool load);
    // The base proxy as an image resource proxy; null for another kind.
    virtual std::shared_ptr<ImageResourceProxy> getImageProxy();
    virtual void releaseTiles(int level);
    virtual void setSourceScale(float scale) { (void)scale; }
    virtual void setSourceRect(const Rectangle& rect) { (void)rect; }
    virtual void rebuildTiles() = 0;

    void setView(const Rectangle& rect, float scale);
    void setOverrideRect(const Rectangle& rect);
    void setBaseScale(float scale);
    void setAllowTiling(bool allow);
    void setProvider(std::shared_ptr<TileProvider> provider);
    void setTilingActive(bool active);
    void setMode(int32_t mode);
    std::shared_ptr<AbstractResourceProxy> getBaseProxy();
    int update();
    void releaseAll();
    void rescale();
    // The base description in the current mode.
    TileSpec describeBase();

    std::vector<std::shared_ptr<Tile>> getTiles();
    size_t previousTileCount();
    int32_t getMode() const { return mode_.load(); }
    bool isTilingActive() const { return tilingActive_.load(); }
    float getScale();
    int32_t getKind() const { return kind_; }

  protected:
    TileManager(int32_t kind, uint32_t width, uint32_t height)
        : width_(width), height_(height), kind_(kind) {}

    TileSpec describeBaseInMode(int32_t mode);
    int statusFor(bool baseHasImage, bool tilesReady);
    bool refreshTiles();
    Rectangle scaledViewRect();
    void clearTileLists();
    bool swapInReadyLevel();

    std::recursive_mutex tilesLock_;
    std::vector<std::shared_ptr<Tile>> tiles_;
    Rectangle view_;
    float scale_ = 0.0f;
    std::atomic<float> viewScale_{0.0f};  // scale_ for readers outside the tiles lock
    const uint32_t width_;
    const uint32_t height_;
    const int32_t kind_;
    std::shared_ptr<TileProvider> provider_;
    std::vector<std::shared_ptr<Tile>> previousTiles_;
    bool preparedSingle_ = false;
    float preparedScale_ = -1.0f;
    std::atomic<float> baseScale_{1.0f};
    std::atomic<bool> allowTiling_{true};
    std::atomic<int32_t> mode_{0};
    std::atomic<bool> tilingActive_{false};
    std::recursive_mutex baseLock_;
    std::shared_ptr<AbstractResourceProxy> baseProxy_;
    Rectangle overrideRect_;
    std::atomic<bool> levelReady_{false};
};

class ImageTileManager : public TileManager {
  public:
    ImageTileManager(uint32_t width, uint32_t height)
        : TileManager(kTileImageResource, width, height) {}
    void rebuildTiles() override;
};

class NonImageTileManager : public TileManager {
  public:
    NonImageTileManager(uint32_t width, uint32_t height)
        : TileManager(kTileBookPage, width, height) {}
    void rebuildTiles() override;
    virtual bool buildSingleTile() { return false; }

  protected:
    NonImageTileManager(int32_t kind, uint32_t width, uint32_t height)
        : TileManager(kind, width, height) {}
};

class PDFTileManager : public NonImageTileManager {
  public:
    PDFTileManager(uint32_t width, uint32_t height)
        : NonImageTileManager(kTilePdfPage, width, height) {}
    void releaseTiles(int level) override;
    void setSourceScale(float scale) override;
    void setSourceRect(const Rectangle& rect) override;
    bool buildSingleTile() override;

  private:
    float pdfScale_ = 0.0f;
    Rectangle pdfCrop_;
};

// Kind 1 an image manager, 2 a non-image one, 0 a PDF one; null (and an error line) for any
// other kind.
std::shared_ptr<TileManager> createTileManager(int32_t kind, uint32_t width, uint32_t height);

}  // namespace qz

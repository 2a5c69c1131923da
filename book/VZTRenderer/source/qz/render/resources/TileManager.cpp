// Tile managers: grids of stored image tiles and of rendered page tiles, the base image, and
// the answer of which images cover a view.
#include "qz/render/resources/TileManager.h"

#include <cmath>
#include <cstdio>

#include "qz/render/resources/CacheManager.h"
#include "qz/base/RenderLog.h"

namespace qz {

namespace {

// Works out which images cover a view: one base image of the whole content, plus a grid of tiles
// made for the view's scale. update() lets the subclass rebuild the grid, requests what is not
// loaded and returns a status; getImages() calls it first, swaps in a finished set of pending
// tiles and then collects images. The provider supplies descriptions, proxies and images. View and
// tile lists are used under tilesLock_, the base proxy under baseLock_; code that needs both takes
// tilesLock_ first.
constexpr float kScaleTolerance = 0.0001f;
// Grids with more rows or columns than this are not built.
constexpr uint64_t kMaxGridSide = 8000;
constexpr uint32_t kRenderedTileStep = 512;

// The tolerance is absolute, not relative to the scale: 1.0 and 1.00005 count as equal, 1.0 and
// 1.001 do not.
bool nearlyEqualScale(float a, float b) {
    return std::fabs(a - b) < kScaleTolerance;
}

bool holdsImage(const std::shared_ptr<AbstractResourceProxy>& proxy) {
    return proxy && proxy->getMemoryUsage(nullptr, nullptr);
}

void unpin(const std::shared_ptr<AbstractResourceProxy>& proxy) {
    if (proxy) proxy->setPinned(false);
}

Rectangle scaledRect(const Rectangle& r, float factor) {
    return Rectangle{r.x * factor, r.y * factor, r.width * factor, r.height * factor};
}

}  // namespace

// Tile

std::shared_ptr<AbstractResourceProxy> Tile::getCurrent() {
    std::lock_guard<std::mutex> lock(lock_);
    return current_;
}

std::shared_ptr<AbstractResourceProxy> Tile::getPending() {
    std::lock_guard<std::mutex> lock(lock_);
    return pending_;
}

// The old proxy is swapped out under the lock but unpinned after it, since getCurrent() takes the
// same non-recursive mutex. The comparison keeps the pin when the same proxy is set again.
void Tile::setCurrent(std::shared_ptr<AbstractResourceProxy> proxy) {
    std::shared_ptr<AbstractResourceProxy> replaced;
    {
        std::lock_guard<std::mutex> lock(lock_);
        replaced = std::exchange(current_, std::move(proxy));
    }
    if (replaced && replaced != getCurrent()) unpin(replaced);
}

void Tile::setPending(std::shared_ptr<AbstractResourceProxy> proxy) {
    std::shared_ptr<AbstractResourceProxy> replaced;
    {
        std::lock_guard<std::mutex> lock(lock_);
        replaced = std::exchange(pending_, std::move(proxy));
    }
    if (replaced && replaced != getPending()) unpin(replaced);
}

// Moving pending_ leaves it null, so the tile ends up clean with a single proxy. A null pending
// proxy would leave the tile without a current one, so swapInReadyLevel() checks for a loaded
// image first.
void Tile::promotePending() {
    std::shared_ptr<AbstractResourceProxy> old;
    {
        std::lock_guard<std::mutex> lock(lock_);
        dirty_ = false;
        old = std::move(current_);
        current_ = std::move(pending_);
        if (current_) current_->setPinned(true);
    }
    unpin(old);
}

// TileManager

std::shared_ptr<TileManager> createTileManager(int32_t kind, uint32_t width, uint32_t height) {
    switch (kind) {
        case kTileImageResource:
            return std::make_shared<ImageTileManager>(width, height);
        case kTileBookPage:
            return std::make_shared<NonImageTileManager>(width, height);
        case kTilePdfPage:
            return std::make_shared<PDFTileManager>(width, height);
        default:
            if (isLogLevelEnabled(2)) {
                std::printf(
                    "QZ-ERROR:   Unknown type of tile content when creating a TileManager "
                    "object\n");
            }
            return nullptr;
    }
}

void TileManager::setView(const Rectangle& rect, float scale) {
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    view_ = rect;
    scale_ = scale;
    // A second copy that getScale() reads without tilesLock_. describeBaseInMode() needs the scale
    // while it holds baseLock_, and taking tilesLock_ there would reverse the lock order used by
    // ImageTileManager::rebuildTiles().
    viewScale_ = scale;
}

float TileManager::getScale() {
    return viewScale_.load();
}

void TileManager::setOverrideRect(const Rectangle& rect) {
    std::lock_guard<std::recursive_mutex> lock(baseLock_);
    overrideRect_ = rect;
}

void TileManager::setBaseScale(float scale) {
    baseScale_ = scale;
}

void TileManager::setAllowTiling(bool allow) {
    allowTiling_ = allow;
}

void TileManager::setProvider(std::shared_ptr<TileProvider> provider) {
    std::lock_guard<std::recursive_mutex> lock(baseLock_);
    provider_ = std::move(provider);
}

// Returns a copy of the list, so a caller can walk it without the lock while a rebuild replaces
// the grid; the tiles themselves are shared.
std::vector<std::shared_ptr<Tile>> TileManager::getTiles() {
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    return tiles_;
}

size_t TileManager::previousTileCount() {
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    return previousTiles_.size();
}

// Unpins before letting go: proxies are shared, and one that lives on elsewhere must not stay
// pinned for a tile that has left the lists.
void TileManager::clearTileLists() {
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    for (const auto* list : {&tiles_, &previousTiles_}) {
        for (const auto& tile : *list) {
            unpin(tile->getCurrent());
            unpin(tile->getPending());
        }
    }
    tiles_.clear();
    previousTiles_.clear();
}

TileSpec TileManager::describeBaseInMode(int32_t mode) {
    std::lock_guard<std::recursive_mutex> lock(baseLock_);
    if (!provider_) return TileSpec{};
    // With tiling on, the tiles carry the detail and the base stays at its fixed scale; without
    // tiling, the base itself has to follow the view's scale.
    const float scale = tilingActive_.load() ? baseScale_.load() : getScale();
    TileSpec spec =
        provider_->describe(scale, static_cast<float>(width_), static_cast<float>(height_), mode);
    // A width of 0 means that no override is set, and the provider's own clip stays.
    if (overrideRect_.width != 0.0f) spec.parameters.clip = overrideRect_;
    return spec;
}

TileSpec TileManager::describeBase() {
    return describeBaseInMode(mode_.load());
}

void TileManager::setTilingActive(bool active) {
    // The exchange tests and sets in one step, so a call that changes nothing returns at once. A
    // real change needs a new base proxy, because the flag decides the scale the base is described
    // at.
    if (tilingActive_.exchange(active) == active) return;
    clearTileLists();
    std::lock_guard<std::recursive_mutex> lock(baseLock_);
    if (provider_) baseProxy_ = provider_->createProxy(describeBase());
}

void TileManager::setMode(int32_t mode) {
    std::lock_guard<std::recursive_mutex> lock(baseLock_);
    if (mode_.exchange(mode) == mode || !provider_) return;
    // A request for mode 0 can end in mode 1: if the proxy for mode 1 already holds an image, it
    // becomes the base and mode_ is set to match. Otherwise the base is recreated for mode 0, but
    // only if there was one; getBaseProxy() creates a missing base on demand.
    if (mode == 0) {
        auto full = provider_->createProxy(describeBaseInMode(1));
        if (holdsImage(full)) {
            baseProxy_ = std::move(full);
            mode_ = 1;
        } else if (baseProxy_) {
            baseProxy_ = provider_->createProxy(describeBaseInMode(0));
        }
        return;
    }
    if (baseProxy_) {
        auto next = provider_->createProxy(describeBaseInMode(mode));
        // This must come before the assignment below, which drops the manager's hold on the old
        // base.
        if (next) next->adoptImageFrom(baseProxy_);
        baseProxy_ = std::move(next);
    }
}

// Creates the base on first use. describeBase() takes baseLock_ again, which works because the
// mutex is recursive.
std::shared_ptr<AbstractResourceProxy> TileManager::getBaseProxy() {
    std::lock_guard<std::recursive_mutex> lock(baseLock_);
    if (!baseProxy_ && provider_) baseProxy_ = provider_->createProxy(describeBase());
    return baseProxy_;
}

std::shared_ptr<ImageResourceProxy> TileManager::getImageProxy() {
    return std::dynamic_pointer_cast<ImageResourceProxy>(getBaseProxy());
}

int TileManager::statusFor(bool baseHasImage, bool tilesReady) {
    int status = kNothing;
    if (!baseHasImage) {
        status = tilesReady ? kComplete : kNothing;
    } else if (tilesReady) {
        status = kComplete;
    } else {
        std::lock_guard<std::recursive_mutex> lock(tilesLock_);
        // Reached with a base image but no ready tiles. An empty grid in mode 1 is complete, and
        // so is any state with tiling off, as no tiles are expected then; otherwise the base is
        // only a partial answer.
        if (tiles_.empty() && mode_.load() == 1) {
            status = kComplete;
        } else {
            status = tilingActive_.load() ? kBaseOnly : kComplete;
        }
    }
    // Added on top of the status above once every dirty tile has a loaded pending image, which is
    // the condition under which swapInReadyLevel() will swap.
    if (levelReady_.load()) {
        std::lock_guard<std::recursive_mutex> lock(tilesLock_);
        bool ready = true;
        for (const auto& tile : tiles_) {
            if (tile->isDirty() && !holdsImage(tile->getPending())) ready = false;
        }
        if (ready) status |= kLevelReady;
    }
    return status;
}

int TileManager::update() {
    // The rebuild has to come before refreshTiles(), so that loads are requested for the grid of
    // the current scale and not for one about to be dropped.
    if (tilingActive_.load()) rebuildTiles();
    const auto base = getBaseProxy();
    if (!base || !provider_) return kNothing;
    if (!holdsImage(base)) {
        provider_->requestLoad(base);
    } else {
        base->touch();
    }
    // A failed base ends the update as complete, before any tile is refreshed, so a caller waiting
    // for completion is not kept waiting for it.
    if (base->hasFailed()) return kComplete;
    return statusFor(holdsImage(base), refreshTiles());
}

// Tile clips are in pixels of the grid's level, the view in pixels of its own scale. With level 1
// and scale 2, a view at x 200 and 400 wide becomes x 100 and 200 wide. A scale that is not
// positive returns the view as it is and avoids the division.
Rectangle TileManager::scaledViewRect() {
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    if (tiles_.empty() || !(scale_ > 0.0f)) return view_;
    const float level = tiles_.front()->getSpec().parameters.scale;
    if (nearlyEqualScale(level, scale_)) return view_;
    return scaledRect(view_, level / scale_);
}

// Makes two passes: each dirty tile needs a loaded pending image wherever it lies, while current
// images are needed only inside the view. A missing image does not stop the loops, so one call
// requests all that is lacking. False is also the answer when there is no grid, which leaves
// statusFor() to judge by the base.
bool TileManager::refreshTiles() {
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    if (!tilingActive_.load() || tiles_.empty() || !provider_) return false;
    const bool pin = provider_->getPinTiles();
    bool ready = true;
    for (const auto& tile : tiles_) {
        if (!tile->isDirty()) continue;
        // A dirty tile without a pending proxy never counts as ready.
        const auto pending = provider_->getTileProxy(*tile, true);
        if (!pending) {
            ready = false;
            continue;
        }
        if (!holdsImage(pending)) {
            provider_->requestLoad(pending);
            ready = false;
        }
        if (pin) pending->setPinned(true);
    }
    const Rectangle view = scaledViewRect();
    for (const auto& tile : tiles_) {
        if (!tile->intersects(view)) {
            // Tiles that have scrolled out of the view give up their pin; those inside are pinned
            // again below.
            if (pin) unpin(tile->getCurrent());
            continue;
        }
        const auto current = provider_->getTileProxy(*tile, false);
        if (!current) {
            ready = false;
            continue;
        }
        if (!holdsImage(current)) {
            provider_->requestLoad(current);
            ready = false;
        }
        if (pin) current->setPinned(true);
    }
    return ready;
}

// All or nothing: the first loop changes no tile, so a single missing pending image leaves the old
// set intact and a view never mixes promoted and waiting tiles. Both loops run under one lock, so
// the grid cannot be replaced between them.
bool TileManager::swapInReadyLevel() {
    if (!levelReady_.load()) return false;
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    for (const auto& tile : tiles_) {
        if (tile->isDirty() && !holdsImage(tile->getPending())) return false;
    }
    for (const auto& tile : tiles_) {
        if (tile->isDirty()) tile->promotePending();
    }
    levelReady_ = false;
    return true;
}

int TileManager::getImages(std::vector<TileImage>& out, const Rectangle& rect, float scale,
                           bool load) {
    update();
    const auto base = getBaseProxy();
    const auto baseImage = provider_ && base ? provider_->getImage(base, load) : nullptr;
    const TileSpec baseSpec = describeBase();
    TileImage baseEntry{baseImage, baseSpec.parameters};
    const float baseWidth = static_cast<float>(width_) * baseSpec.parameters.scale3;
    if (baseImage && baseImage->width() > 0 && baseWidth > 0.0f) {
        // Reports the scale the image really has, not the one described: with width_ 1000 and
        // scale3 1, an image 500 pixels wide gives 0.5.
        baseEntry.parameters.scale = static_cast<float>(baseImage->width()) / baseWidth;
    }
    // The grid fits only the view given to setView(). Any other rectangle or scale gets just the
    // base image; a rectangle of width 0 skips this test and means the current view.
    if (rect.width != 0.0f) {
        std::lock_guard<std::recursive_mutex> lock(tilesLock_);
        if (!(rect == view_) || !nearlyEqualScale(scale, scale_)) {
            if (baseImage) out.push_back(baseEntry);
            return statusFor(baseImage != nullptr, false);
        }
    }
    bool complete = true;
    std::vector<TileImage> found;
    {
        std::lock_guard<std::recursive_mutex> lock(tilesLock_);
        swapInReadyLevel();
        const Rectangle view = scaledViewRect();
        for (const auto& tile : tiles_) {
            const auto current = tile->getCurrent();
            if (!current || !tile->intersects(view)) continue;
            auto image = provider_->getImage(current, load);
            if (!image) {
                complete = false;
                break;
            }
            found.push_back(TileImage{std::move(image), tile->getSpec().parameters});
        }
        // Tiles of the level before fill in while the new ones load. Their images are taken
        // straight from the proxies, without asking the provider to load anything for an outdated
        // level.
        for (const auto& tile : previousTiles_) {
            const auto current = tile->getCurrent();
            const float level = tile->getSpec().parameters.scale;
            if (!current || !(level > 0.0f)) continue;
            // Brings the clip from its old level to the view's scale: x 512 at level 0.5 lies at
            // 1024 when the scale is 1.
            if (!scaledRect(tile->getSpec().parameters.clip, scale_ / level).intersects(view_)) {
                continue;
            }
            if (auto image = current->getLoadedResource()) {
                found.push_back(TileImage{std::move(image), tile->getSpec().parameters});
            }
        }
        // An incomplete set is replaced as a whole by the base image, so the view shows no gaps.
        // Without a base image, whatever was found is still returned.
        if (baseImage && (tiles_.empty() || !complete)) found.assign(1, baseEntry);
    }
    out.insert(out.end(), found.begin(), found.end());
    return statusFor(baseImage != nullptr, complete);
}

void TileManager::releaseTiles(int level) {
    if (level == 0) clearTileLists();
}

// Releases the proxies but keeps them and the grid in place, so a later update() can request the
// images again. The base lock is dropped before tilesLock_ is taken, to keep the lock order.
void TileManager::releaseAll() {
    {
        std::lock_guard<std::recursive_mutex> lock(baseLock_);
        if (baseProxy_) baseProxy_->release();
    }
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    for (const auto* list : {&tiles_, &previousTiles_}) {
        for (const auto& tile : *list) {
            if (const auto current = tile->getCurrent()) current->release();
            if (const auto pending = tile->getPending()) pending->release();
        }
    }
}

// Prepares new images for the same grid. Visible tiles become dirty but keep their current proxy,
// so there is something to show until swapInReadyLevel() promotes the whole set; tiles outside the
// view drop theirs.
void TileManager::rescale() {
    {
        std::lock_guard<std::recursive_mutex> lock(baseLock_);
        if (baseProxy_) baseProxy_->release();
    }
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    previousTiles_.clear();
    const Rectangle view = scaledViewRect();
    for (const auto& tile : tiles_) {
        tile->setDirty(false);
        // Discards what an earlier, unfinished call left pending, so that it cannot be promoted as
        // part of the new set.
        tile->setPending(nullptr);
        if (tile->intersects(view)) {
            tile->setDirty(true);
            levelReady_ = true;
        } else {
            tile->setCurrent(nullptr);
        }
    }
}

// The image grid.

void ImageTileManager::rebuildTiles() {
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    const TileSpec base = describeBase();
    // The product is the scale the base already offers. If the view asks for no more than that,
    // tiles would add no detail: a base at 0.5 with scale3 1 serves a view at 0.5 or below.
    if (scale_ - base.parameters.scale * base.parameters.scale3 < kScaleTolerance) {
        clearTileLists();
        return;
    }
    if (!allowTiling_.load() || !provider_) return;
    float level = 1.0f;
    // Picks the smallest step that is not below the view's scale, so tiles are shrunk rather than
    // enlarged: 0.3 gives 0.5, while 0.6 finds no step and stays at 1.
    for (float step : {0.125f, 0.25f, 0.5f}) {
        if (step >= scale_) {
            level = step;
            break;
        }
    }
    const auto [tileW, tileH] = provider_->getTileSize();
    const uint64_t tw = tileW > 0.0f ? static_cast<uint64_t>(tileW) : 0;
    const uint64_t th = tileH > 0.0f ? static_cast<uint64_t>(tileH) : 0;
    // A resource without a positive stored tile size has no grid.
    if (tw == 0 || th == 0) return;
    // Estimates how many tiles cover the view and what they cost at 4 bytes a pixel. With tiles
    // 256 wide at scale 0.5, each covers 128 view pixels, so a view 1024 wide needs 8 across.
    const double across = std::ceil(view_.width / (static_cast<double>(tw) * scale_));
    const double down = std::ceil(view_.height / (static_cast<double>(th) * scale_));
    const double bytes = across * down * static_cast<double>(tw * th) * 4.0 * level;
    const uint32_t budget = CacheManager::instance().getLimits().first;
    // If the estimate exceeds half the cache budget, the tiles take the view's own scale in place
    // of the step, such as 0.3 instead of 0.5. A budget of 0 skips the test.
    if (budget != 0 && bytes > budget / 2.0) level = scale_;
    // The same level means the same grid, so the tiles and their loaded images are kept. The test
    // has to follow the budget check, which can still change the level.
    if (!tiles_.empty() && nearlyEqualScale(tiles_.front()->getSpec().parameters.scale, level)) {
        return;
    }
    // Rounds up, so a partial tile closes each row and column: a width of 1000 with tiles of 256
    // gives 4 columns, the last 1000 - 768 = 232 wide.
    const uint64_t rows = (height_ + th - 1) / th;
    const uint64_t columns = (width_ + tw - 1) / tw;
    if (rows == 0 || columns == 0 || rows > kMaxGridSide || columns > kMaxGridSide) return;
    for (const auto& tile : tiles_) unpin(tile->getCurrent());
    tiles_.clear();
    for (uint64_t row = 0; row < rows; ++row) {
        for (uint64_t column = 0; column < columns; ++column) {
            const uint64_t x = column * tw;
            const uint64_t y = row * th;
            const uint64_t w = column + 1 == columns ? width_ - x : tw;
            const uint64_t h = row + 1 == rows ? height_ - y : th;
            TileSpec spec;
            spec.parameters.scale = level;
            // Positions are counted in unscaled pixels and only the clip is scaled: at level 0.5
            // the second column of 256 starts at 128 and is 128 wide.
            spec.parameters.clip =
                Rectangle{static_cast<float>(x) * level, static_cast<float>(y) * level,
                          static_cast<float>(w) * level, static_cast<float>(h) * level};
            spec.parameters.tileColumn = static_cast<uint32_t>(column);
            spec.parameters.tileRow = static_cast<uint32_t>(row);
            spec.parameters.isTile = 1;
            spec.asTile = 1;
            tiles_.push_back(std::make_shared<Tile>(spec));
        }
    }
}

// The rendered grid.

void NonImageTileManager::rebuildTiles() {
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    // At the base's own scale the base image is enough, so no tiles are kept.
    if (nearlyEqualScale(baseScale_.load(), scale_)) {
        clearTileLists();
        return;
    }
    if (buildSingleTile()) return;
    // The comparison is exact, as these tiles are rendered for precisely one scale. A single tile
    // left by buildSingleTile() does not count as a grid and is replaced.
    if (!tiles_.empty() && !preparedSingle_ && preparedScale_ == scale_) return;
    // Subtracting 0.001 stops float noise from adding a pixel: 1000 times 0.3f is slightly above
    // 300, and ceil alone would give 301.
    const double wide = std::ceil(static_cast<double>(width_) * scale_ - 0.001);
    const double high = std::ceil(static_cast<double>(height_) * scale_ - 0.001);
    // The negated test also rejects NaN, and the upper limits keep the conversion to integers
    // below in range.
    if (!(wide >= 1.0 && high >= 1.0) || wide > 4.0e9 || high > 4.0e9) return;
    const auto total = [](double v) { return static_cast<uint64_t>(v); };
    const uint64_t W = total(wide);
    const uint64_t H = total(high);
    const uint64_t tw = std::min<uint64_t>(W, kRenderedTileStep);
    const uint64_t th = std::min<uint64_t>(H, kRenderedTileStep);
    const uint64_t columns = (W + tw - 1) / tw;
    const uint64_t rows = (H + th - 1) / th;
    if (columns > kMaxGridSide || rows > kMaxGridSide) return;
    previousTiles_.clear();
    // Only tiles with a loaded image move to the previous list, where getImages() can still show
    // them; they lose their pin because they are no longer the wanted level. Just one older level
    // is kept.
    for (const auto& tile : tiles_) {
        const auto current = tile->getCurrent();
        if (holdsImage(current)) {
            unpin(current);
            previousTiles_.push_back(tile);
        }
    }
    tiles_.clear();
    for (uint64_t row = 0; row < rows; ++row) {
        for (uint64_t column = 0; column < columns; ++column) {
            const uint64_t x = column * tw;
            const uint64_t y = row * th;
            TileSpec spec;
            spec.parameters.scale = scale_;
            // Inner tiles reach one pixel into their neighbour, while the last ones end at the
            // edge. A width of 1200 gives tiles at 0, 512 and 1024 that are 513, 513 and 176 wide.
            spec.parameters.clip =
                Rectangle{static_cast<float>(x), static_cast<float>(y),
                          static_cast<float>(column + 1 == columns ? W - x : tw + 1),
                          static_cast<float>(row + 1 == rows ? H - y : th + 1)};
            spec.asTile = 1;
            tiles_.push_back(std::make_shared<Tile>(spec));
        }
    }
    preparedSingle_ = false;
    preparedScale_ = scale_;
}

void PDFTileManager::setSourceScale(float scale) {
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    pdfScale_ = scale;
}

void PDFTileManager::setSourceRect(const Rectangle& rect) {
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    pdfCrop_ = rect;
}

// When the view is exactly the source rectangle at the source scale, one tile covers it and no
// grid is needed. True tells rebuildTiles() to stop there; false lets it go on to the grid.
bool PDFTileManager::buildSingleTile() {
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    const bool applies = !nearlyEqualScale(scale_, baseScale_.load()) && view_ == pdfCrop_ &&
                         nearlyEqualScale(scale_, pdfScale_);
    if (!applies) return false;
    if (preparedSingle_ && preparedScale_ == pdfScale_) return true;
    // Drops the previous level as well, so only the single tile is left in the lists.
    clearTileLists();
    TileSpec spec;
    spec.parameters.scale = pdfScale_;
    spec.parameters.clip = pdfCrop_;
    spec.asTile = 1;
    tiles_.push_back(std::make_shared<Tile>(spec));
    preparedSingle_ = true;
    preparedScale_ = pdfScale_;
    return true;
}

void PDFTileManager::releaseTiles(int level) {
    std::lock_guard<std::recursive_mutex> lock(tilesLock_);
    // A single tile survives this call; only a grid is dropped, and only at level 0.
    if (level == 0 && !preparedSingle_) clearTileLists();
}

}  // namespace qz

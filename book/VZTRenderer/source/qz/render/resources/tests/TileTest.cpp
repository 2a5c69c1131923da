// Tile grids (rendered and stored-image), tile providers, and the tiles of a 12-megapixel
// image compared with a direct decode of the whole image.
#include <gtest/gtest.h>

#include "ResourceFixtures.h"
#include "qz/graphics/CairoResources.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/resources/TileManager.h"

namespace {

using qz::Rectangle;
using qz::TileManager;

// Keeps the order of getTiles(), which the tests index by position.
std::vector<Rectangle> rects(TileManager& manager) {
    std::vector<Rectangle> out;
    for (const auto& tile : manager.getTiles()) out.push_back(tile->getSpec().parameters.clip);
    return out;
}

TEST(TileGridTest, RenderedGridsOf512PixelsWithAOnePixelOverlap) {
    auto manager = qz::createTileManager(qz::kTileBookPage, 1000, 700);
    manager->setBaseScale(1.0f);
    // The content at scale 1.5 is 1500 by 1050 pixels. Tiles start at 0, 512 and 1024 on both
    // axes, which gives 3 by 3. Inner tiles are 513 long because of the overlap, and the last ones
    // take what remains: 1500 - 1024 = 476 and 1050 - 1024 = 26.
    manager->setView({0, 0, 1500, 1050}, 1.5f);
    manager->setTilingActive(true);
    manager->rebuildTiles();
    const std::vector<Rectangle> grid = rects(*manager);
    ASSERT_EQ(grid.size(), 9u);
    EXPECT_EQ(grid[0], (Rectangle{0, 0, 513, 513}));
    // The grid is stored row by row, so index 2 ends the first row, 6 starts the third and 8 is
    // the bottom right corner.
    EXPECT_EQ(grid[2], (Rectangle{1024, 0, 476, 513}));
    EXPECT_EQ(grid[6], (Rectangle{0, 1024, 513, 26}));
    EXPECT_EQ(grid[8], (Rectangle{1024, 1024, 476, 26}));
    EXPECT_FLOAT_EQ(manager->getTiles()[4]->getSpec().parameters.scale, 1.5f);

    // The view scale now equals the base scale set above, so the rebuild has to drop the nine
    // earlier tiles.
    manager->setView({0, 0, 1000, 700}, 1.0f);
    manager->rebuildTiles();
    EXPECT_TRUE(manager->getTiles().empty()) << "the base image is the content at this scale";

    // 5000000 / 512 gives 9766 columns, above the limit. The base scale of 0.5 differs from the
    // view scale of 1.0, so the empty grid can't come from the equal-scale rule.
    auto huge = qz::createTileManager(qz::kTileBookPage, 5000000, 10);
    huge->setBaseScale(0.5f);
    huge->setView({0, 0, 100, 10}, 1.0f);
    huge->setTilingActive(true);
    huge->rebuildTiles();
    EXPECT_TRUE(huge->getTiles().empty()) << "more than 8000 columns are not built";
}

TEST(TileGridTest, UnknownContentKindsMakeNothing) {
    EXPECT_EQ(qz::createTileManager(7, 10, 10), nullptr);
    EXPECT_EQ(qz::createTileProvider(-1, nullptr, 1, 0, 0, {}), nullptr);
}

class ImageTilesTest : public testing::Test {
  protected:
    // The cache manager is one instance for the whole process, so limits set by a test would reach
    // the next one unless they are reset on both sides.
    void SetUp() override { qz::CacheManager::instance().setLimits(0, 0); }
    void TearDown() override { qz::CacheManager::instance().setLimits(0, 0); }

    // Builds the grid of a stored image. The provider has to be set before rebuildTiles(), and the
    // base scale of 1/16 lies below the scales the tests ask for, so the equal-scale rule doesn't
    // empty the grid.
    std::shared_ptr<TileManager> gridFor(uint32_t id, uint32_t width, uint32_t height, float scale,
                                         uint32_t displayId) {
        auto provider =
            qz::createTileProvider(qz::kTileImageResource, &book_.manager, id, displayId, 0, {});
        auto manager = qz::createTileManager(qz::kTileImageResource, width, height);
        manager->setProvider(provider);
        manager->setMode(1);
        manager->setBaseScale(0.0625f);
        manager->setView({0, 0, 1024, 1024}, scale);
        manager->setTilingActive(true);
        manager->rebuildTiles();
        return manager;
    }

    qztest::ImageBook book_;
};

TEST_F(ImageTilesTest, LevelsArePowersOfTwoUnlessTheyWouldTakeHalfTheBudget) {
    auto resource = book_.addResource(70, 2048, 2048);
    // The stored tile size comes from these two properties; further down, a resource without them
    // gets no grid.
    resource->getPropertyList()->setProperty(
        qzsdk::qzSymbol("qz.tile_width"),
        qzsdk::PropertyValue::fromInt(256, qzsdk::PropertyValue::px));
    resource->getPropertyList()->setProperty(
        qzsdk::qzSymbol("qz.tile_height"),
        qzsdk::PropertyValue::fromInt(256, qzsdk::PropertyValue::px));
    book_.addResource(71, 128, 128);  // the display rendition
    struct Case {
        float scale;
        uint32_t budget;
        float level;
    };
    // With budget 0 the level is the next power of two at or above the scale: 0.3 gives 0.5, 0.6
    // gives 1 and 0.1 gives 0.125. The budget of 20000 makes the last case keep 0.1 as asked.
    for (const Case& c : {Case{0.3f, 0, 0.5f}, Case{0.6f, 0, 1.0f}, Case{0.1f, 0, 0.125f},
                          Case{0.1f, 20000, 0.1f}}) {
        qz::CacheManager::instance().setLimits(c.budget, 0);
        auto manager = gridFor(70, 2048, 2048, c.scale, 71);
        // 2048 / 256 gives 8 columns and 8 rows at each level, so the grid spans the whole image
        // and not just the 1024 by 1024 view.
        ASSERT_EQ(manager->getTiles().size(), 64u) << c.scale;
        const auto& first = manager->getTiles().front()->getSpec();
        EXPECT_FLOAT_EQ(first.parameters.scale, c.level) << c.scale;
        // Clips are in pixels of the level: a 256 pixel tile is 128 long at level 0.5.
        EXPECT_EQ(first.parameters.clip, (Rectangle{0, 0, 256 * c.level, 256 * c.level}));
        EXPECT_EQ(first.parameters.isTile, 1);
        // With 8 tiles to a row, index 9 is 1 * 8 + 1, hence row 1 and column 1.
        EXPECT_EQ(manager->getTiles()[9]->getSpec().parameters.tileRow, 1u);
        EXPECT_EQ(manager->getTiles()[9]->getSpec().parameters.tileColumn, 1u);
    }
    // Without a stored tile size there is no grid, nor with more than 8000 rows or columns.
    book_.addResource(72, 2048, 2048);
    EXPECT_TRUE(gridFor(72, 2048, 2048, 0.5f, 71)->getTiles().empty());
    // One-pixel tiles on a width of 9000 make 9000 columns, which is over the limit although there
    // are only 16 rows.
    auto fine = book_.addResource(73, 9000, 16);
    const auto onePixel = qzsdk::PropertyValue::fromInt(1, qzsdk::PropertyValue::px);
    fine->getPropertyList()->setProperty(qzsdk::qzSymbol("qz.tile_width"), onePixel);
    fine->getPropertyList()->setProperty(qzsdk::qzSymbol("qz.tile_height"), onePixel);
    EXPECT_TRUE(gridFor(73, 9000, 16, 0.5f, 71)->getTiles().empty());
}

TEST_F(ImageTilesTest, ProvidersMakeBufferedProxiesOnlyForPages) {
    auto image = qz::createTileProvider(qz::kTileImageResource, &book_.manager, 1, 0, 0, {});
    auto page = qz::createTileProvider(qz::kTileBookPage, &book_.manager, 0, 0, 0, {});
    qz::Tile tile(qz::TileSpec{});
    // The image provider answers a buffered request with null. The page provider returns a proxy
    // and also leaves it pending on the tile, so the image call has to come first here.
    EXPECT_EQ(image->getTileProxy(tile, true), nullptr);
    EXPECT_NE(page->getTileProxy(tile, true), nullptr);
    EXPECT_NE(tile.getPending(), nullptr);
    qz::Preloader::AsyncLoader first(nullptr);
    qz::Preloader::AsyncLoader second(nullptr);
    // The first preloader stays: the second call has no effect once one is set.
    image->setPreloader(&first);
    image->setPreloader(&second);
    EXPECT_EQ(image->getPreloader(), &first);
    // The display id given to this provider is 0, so the requested scale of 0.5 is not taken over
    // and the default of 1 comes back.
    const qz::TileSpec base = image->describe(0.5f, 100, 100, 1);
    EXPECT_EQ(base.resourceId, 0u) << "without a display resource: default parameters";
    EXPECT_FLOAT_EQ(base.parameters.scale, 1.0f);
}

TEST_F(ImageTilesTest, TilesOfATwelveMegapixelImageMatchADirectDecode) {
    constexpr int kWidth = 4000;
    constexpr int kHeight = 3000;
    book_.addTiledPng(80, kWidth, kHeight, 512);
    // A quarter of the full size on each axis, in line with the 0.25 passed to create() below.
    book_.addPng(81, 1000, 750);  // the display rendition
    qz::Preloader::AsyncLoader preloader(book_.book);
    preloader.setRunning(true);
    // The view covers x from 1000 to 2200 and y from 800 to 1700. Divided by 512 that is columns 1
    // to 4 and rows 1 to 3, so 12 tiles.
    const Rectangle view{1000, 800, 1200, 900};
    auto loader = qz::AbstractImageLoader::create(&book_.manager, 80, 81, 0, true, 1.0f, kWidth,
                                                  kHeight, 0.25f, view, true, 1.0f);
    // The cast succeeds only if create() chose the tiled loader, whose tile manager is needed
    // below.
    auto* tiled = dynamic_cast<qz::TiledImage*>(loader.get());
    ASSERT_NE(tiled, nullptr);
    loader->prepare(&preloader, 1, true);
    std::vector<qz::TileImage> images;
    const int status = tiled->getTileManager()->getImages(images, view, 1.0f, true);
    // The status is masked because only the complete bit matters here, and others may be set with
    // it.
    EXPECT_EQ(status & TileManager::kComplete, TileManager::kComplete);
    ASSERT_EQ(images.size(), 12u) << "columns 1-4 of rows 1-3 cover the view";
    EXPECT_NE(loader->getImage(&preloader, true, true), nullptr);

    // The reference is the whole picture decoded in one go, without tiles or cache manager.
    const auto whole = qztest::patternPng(0, 0, kWidth, kHeight);
    auto direct = qz::createImage(
        qzsdk::kImageFormatPng,
        std::make_shared<qztest::ByteStream>(std::make_shared<std::vector<uint8_t>>(whole)),
        nullptr, 0, nullptr, 0);
    ASSERT_NE(direct, nullptr);
    for (const qz::TileImage& tile : images) {
        auto* image = dynamic_cast<qz::__AbstractImage*>(tile.image.get());
        ASSERT_NE(image, nullptr);
        // At scale 1 a clip is measured in pixels of the full image, so its x and y serve directly
        // as the offset into the reference.
        const Rectangle& r = tile.parameters.clip;
        ASSERT_EQ(image->width(), static_cast<int>(r.width));
        ASSERT_EQ(image->height(), static_cast<int>(r.height));
        int differing = 0;
        // Samples every 7th row and 5th column, which is 74 * 103 = 7622 pixels for a 512 by 512
        // tile, and compares the first byte of each.
        for (int y = 0; y < image->height(); y += 7) {
            for (int x = 0; x < image->width(); x += 5) {
                // Rows are stepped by stride and not by width * 4, since the two images may pad
                // their rows differently.
                const auto* mine = image->data() + y * image->stride() + x * 4;
                const auto* theirs = direct->data() +
                                     (y + static_cast<int>(r.y)) * direct->stride() +
                                     (x + static_cast<int>(r.x)) * 4;
                if (mine[0] != theirs[0]) ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << r.x << "," << r.y;
    }
    // Stops the worker while the loader still exists; as the later local, the loader would
    // otherwise be destroyed before the preloader.
    preloader.shutdown();
}

}  // namespace

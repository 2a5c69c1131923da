// Variable-quality and tiled image loaders, the page and rendered-image proxies, the shadow
// strip and encoded-image proxies.
#include <gtest/gtest.h>

#include <thread>

#include "ResourceFixtures.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/EncodedImageProxy.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/PageRenderProxy.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/resources/ShadowImage.h"
#include "qz/render/resources/TileManager.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace {

class ImageLoaderTest : public testing::Test {
  protected:
    void SetUp() override {
        // Picture 60 is 64 by 48 with the 16 by 12 picture 61 as its thumbnail, and picture 62 has
        // no thumbnail. The widths expected in the tests follow from these sizes.
        book_.addPng(60, 64, 48, 61);
        book_.addPng(61, 16, 12);
        book_.addPng(62, 40, 40);
    }
    qztest::ImageBook book_;
    qz::Preloader::AsyncLoader preloader_{nullptr};  // never started: loads run at once
};

TEST_F(ImageLoaderTest, APreviewComesFirstAndIsDroppedWhenTheFullImageArrives) {
    // The quality of 0.5 applies to the full image only: it arrives 64 x 0.5 = 32 wide, while the
    // preview keeps its 16.
    qz::VariableQualityImage loader(&book_.manager, 60, 61, true, 0.5f, {}, 1.0f);
    EXPECT_TRUE(loader.hasPreview());
    loader.prepare(&preloader_, 0, false);
    EXPECT_EQ(loader.getLevel(), 0);
    auto preview = loader.previewProxy();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->getHeldImage(), nullptr);
    EXPECT_EQ(preview->getHeldImage()->width(), 16) << "the thumbnail at scale 1";
    // The update reports that an image has arrived, and with that the preview is no longer
    // pending.
    EXPECT_TRUE(loader.update(&preloader_, false));
    EXPECT_FALSE(loader.isPreviewPending());

    // The count is taken after the first load, so that any further opening of the thumbnail's
    // stream shows up as a difference.
    const int opened = book_.book->content->resources[61]->streamsOpened.load();
    loader.prepare(&preloader_, 0, false);
    EXPECT_EQ(book_.book->content->resources[61]->streamsOpened.load(), opened)
        << "the same level twice does nothing";

    // Going to level 1 loads the full image. The preview proxy held by the test stays valid but
    // gives up its image, so its holder must be ready for null.
    loader.prepare(&preloader_, 1, false);
    EXPECT_EQ(loader.getLevel(), 1);
    EXPECT_EQ(preview->getHeldImage(), nullptr) << "the preview's image is released";
    EXPECT_TRUE(loader.update(&preloader_, false));
    EXPECT_EQ(loader.fullProxy()->getHeldImage()->width(), 32);
    EXPECT_EQ(loader.bestProxy(), loader.fullProxy());
    // Once the full image is there, getImage returns the very one its proxy holds and not a copy.
    EXPECT_EQ(loader.getImage(&preloader_, false, false), loader.fullProxy()->getHeldImage());
}

// A thumbnail id of 0 means there is none, which leaves the full image as the only level.
TEST_F(ImageLoaderTest, WithoutAThumbnailTheLoaderHasOneLevel) {
    qz::VariableQualityImage loader(&book_.manager, 62, 0, true, 1.0f, {}, 1.0f);
    EXPECT_TRUE(loader.isSingleLevel());
    EXPECT_FALSE(loader.hasPreview());
    loader.prepare(&preloader_, 0, false);
    // Level 0 was asked for, but the loader goes straight to level 1.
    EXPECT_EQ(loader.getLevel(), 1);
    EXPECT_TRUE(loader.isFullPending());
    EXPECT_TRUE(loader.update(&preloader_, false));
    // A lower quality on a proxy that accepted 1.0 is refused: no scale change is reported.
    loader.setQuality(0.5f);
    EXPECT_FALSE(loader.update(&preloader_, false));
    // Asked a second time, because a refused change must not turn up at a later update either.
    EXPECT_FALSE(loader.update(&preloader_, false));
}

TEST_F(ImageLoaderTest, AFailedLoaderStopsWaiting) {
    qz::VariableQualityImage loader(&book_.manager, 404, 0, true, 1.0f, {}, 1.0f);
    // The book has no picture 404. The true result therefore says that waiting is over, not that
    // there is an image; hasFailed tells the two apart.
    EXPECT_TRUE(loader.ensureLoaded(&preloader_, true, false, true));
    EXPECT_TRUE(loader.hasFailed());
    EXPECT_EQ(loader.getImage(&preloader_, false, false), nullptr);
}

TEST_F(ImageLoaderTest, BackgroundLoadersOfTheDocumentTakeTheThumbnail) {
    // The manager belongs to the fixture's book, so the shared pointer gets a deleter that does
    // nothing. With the default one it would be destroyed twice.
    auto shared = std::shared_ptr<qz::ImageManager>(&book_.manager, [](qz::ImageManager*) {});
    qz::VariableQualityImage loader(shared, 60, qzsdk::kImageFormatPng, true, 1.0);
    EXPECT_EQ(loader.getResourceId(), 60u);
    EXPECT_EQ(loader.getFormat(), static_cast<uint32_t>(qzsdk::kImageFormatPng));
    // No thumbnail id is passed in; the loader finds it from picture 60 itself.
    EXPECT_TRUE(loader.hasPreview());
    // After detaching, the loader has no full proxy, so callers must check for null.
    loader.detach();
    EXPECT_EQ(loader.fullProxy(), nullptr);
}

TEST_F(ImageLoaderTest, TiledUpdatesAreThrottledAndPageCompositionsScaled) {
    auto loader = qz::AbstractImageLoader::createForPage(&book_.manager, {}, true, true, 2.0f, 100,
                                                         80, 1.0f, {10, 20, 50, 40});
    // The cast pointer only borrows the tiled image; loader remains its owner.
    auto* tiled = dynamic_cast<qz::TiledImage*>(loader.get());
    ASSERT_NE(tiled, nullptr);
    EXPECT_EQ(tiled->getKind(), qz::kTileBookPage);
    // This update starts the 0.1 second interval. Its result is not checked; what matters is that
    // the next call follows at once.
    loader->update(&preloader_, true);
    EXPECT_FALSE(loader->update(&preloader_, true)) << "within 0.1 s";
    EXPECT_EQ(loader->getEffectiveScale(), 2.0f);
    // The general factory picks the variable-quality loader for picture 62, although it has no
    // thumbnail.
    EXPECT_EQ(qz::AbstractImageLoader::create(&book_.manager, 62, 0, 0, false, 1.0f, 0, 0, 1.0f, {},
                                              true, 1.0f)
                  ->isVariableQuality(),
              true);
}

TEST(RenderedImageTest, TheShadowStripIsGeneratedOnceIntoItsProxy) {
    qz::ShadowImage::Parameters params;
    // The image takes its size from the width and height, 300 by 6; the negative top does not
    // change it.
    params.rect = {0, -6, 300, 6};
    params.color = 0x80000000u;
    auto shadow = std::make_shared<qz::ShadowImage>(params);
    auto proxy = qz::makeRenderedImageProxy(shadow, qz::ImageParams{}, 1, true);
    // No preloader is given, so the strip has to be generated within this call.
    auto image = proxy->getImage(nullptr, false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 300);
    EXPECT_EQ(image->height(), 6);
    EXPECT_EQ(proxy->getHeldImage(), image) << "the proxy receives the generated image";
    EXPECT_EQ(proxy->getImage(nullptr, false), image) << "not generated again";
    // A rendered image's scale is fixed here: the change is refused and the scale stays 1.
    EXPECT_FALSE(proxy->setScale(0.5f));
    EXPECT_EQ(proxy->getScale(), 1.0f);
}

// The proxy is made with an empty page reference. Each request must then end in false or null,
// even with a preloader at hand.
TEST(RenderedImageTest, APageProxyWithoutItsPageRendersNothing) {
    auto proxy = qz::makePageRenderProxy({}, qz::ImageParams{}, 1, true);
    qz::Preloader::AsyncLoader preloader(nullptr);
    EXPECT_FALSE(proxy->isCurrent());
    EXPECT_FALSE(proxy->setRenderedImage(nullptr));
    EXPECT_EQ(proxy->getImage(&preloader, true), nullptr);
    EXPECT_EQ(proxy->getCanvasFormat(), qz::kBufferRGB32);
    EXPECT_FALSE(proxy->setScale(2.0f));
}

// A renderer that only answers its current render settings.
class SettingsRenderer : public qz::DocumentRender {
  public:
    bool supportsViewer(int) const override { return false; }
    bool isSelectionEnabled() const override { return false; }
    std::shared_ptr<qz::RenderingState> getRenderingState() const override { return nullptr; }
    const qz::ExperienceSettings* getExperienceSettings() const override { return nullptr; }
    std::shared_ptr<qz::ImageManager> getImageManager() const override { return nullptr; }
    // Returns the address of its own member, so the pointer is good only as long as the renderer
    // lives.
    const qz::RenderSettings* getCurrentRenderSettings() const override { return &settings; }
    qz::RenderSettings settings;
};

TEST(RenderedImageTest, APageRenderTakesItsOptionsFromTheProxyAndTheRenderer) {
    SettingsRenderer renderer;
    renderer.settings.renderSwitch3 = false;  // the renderer's own switches are kept
    renderer.settings.renderSwitch2 = false;  // but the second is always turned on
    // An empty clip stands for the whole page and leaves clipping off; only the second case has a
    // region.
    const struct {
        const char* name;
        bool withRenderer;
        qz::Rectangle clip;
        float scale;
        bool direct;
    } cases[] = {
        {"whole page, defaults", false, {}, 1.0f, false},
        {"region of the page, for the host", true, {10, 20, 30, 40}, 0.5f, true},
        {"whole page, renderer's settings", true, {}, 2.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = qz::RenderDocPage::make(nullptr);
        // The page is given a plain pointer. The renderer is declared before the loop and so
        // outlives the pages made in it.
        if (c.withRenderer) page->setDocumentRender(&renderer);
        qz::ImageParams params;
        params.clip = c.clip;
        params.scale = c.scale;
        auto proxy = qz::makePageRenderProxy(page, params, 1, false);
        proxy->setDirectRender(c.direct);
        const qz::RenderOptions options = qz::Preloader::renderPageOptions(*proxy, *page);
        EXPECT_EQ(options.region.source, c.clip);
        EXPECT_EQ(options.region.target, qz::Rectangle{});
        EXPECT_EQ(options.isClipEnabled(), c.clip != qz::Rectangle{});
        EXPECT_EQ(options.getScale(), c.scale);
        // The direct flag of the proxy becomes render mode 1, otherwise the mode is 0.
        EXPECT_EQ(options.renderMode, c.direct ? 1 : 0) << "the direct-render flag byte";
        EXPECT_TRUE(options.renderSwitch2);
        // Without a renderer the third switch is on by default; with one, its false is carried
        // over. The second switch ends up on in both situations.
        EXPECT_EQ(options.renderSwitch3, !c.withRenderer);
        EXPECT_FALSE(options.getRenderFlag3());
        EXPECT_FALSE(options.getRenderFlag1()) << "no document reports graphical highlights";
    }
}

class CountingCallback : public qz::EncodedImageCallback {
  public:
    // Only the number of calls matters here; the image and the proxy are ignored.
    void onEncodedImage(const std::shared_ptr<qz::__AbstractEncodedImage>&,
                        const std::weak_ptr<qz::AbstractEncodedImageProxy>&) override {
        ++calls;
    }
    int calls = 0;
};

TEST_F(ImageLoaderTest, AnEncodedProxyWaitsForItsMissingContainer) {
    qztest::RecordingHandler handler;
    book_.manager.setResourceHandler(&handler);
    // Picture 62 lies in the container "box", which is marked as missing, so the first request
    // cannot be met at once.
    book_.book->containers = {{62, "box"}};
    book_.book->missing = {"box"};
    auto proxy = book_.manager.getEncodedImageProxy(62, 0);
    // A second request for the same picture gives the same proxy, so callbacks and loading state
    // are shared.
    EXPECT_EQ(book_.manager.getEncodedImageProxy(62, 0), proxy);
    auto callback = std::make_shared<CountingCallback>();
    auto gone = std::make_shared<CountingCallback>();
    proxy->addCallback(callback);
    proxy->addCallback(gone);
    // This callback is released before the event arrives, so the notification also has to cope
    // with a listener that its owner has let go.
    gone.reset();
    // The failed request returns null, asks the handler for "box" once and leaves the proxy
    // watching for its arrival.
    EXPECT_EQ(proxy->getEncodedImage(), nullptr);
    EXPECT_EQ(handler.asked, (std::vector<std::pair<std::string, int>>{{"box", 1}}));
    EXPECT_TRUE(proxy->isWatching());

    auto event = std::make_shared<qzsdk::__PropertyList>(nullptr);
    // The event names its container in asset_id, and the proxy must ignore names other than the
    // one it waits for.
    event->setProperty(qzsdk::qzSymbol("asset_id"), qzsdk::PropertyValue::fromString("other", -1));
    book_.book->notifier->notify(0, 0, event);
    EXPECT_FALSE(proxy->isLoaded()) << "another container";
    // The arrival is set before the event is sent, because the proxy reacts within notify and must
    // find the container there.
    book_.book->arrive("box");
    event->setProperty(qzsdk::qzSymbol("asset_id"), qzsdk::PropertyValue::fromString("box", -1));
    book_.book->notifier->notify(0, 0, event);
    EXPECT_TRUE(proxy->isLoaded());
    // Exactly one call: the event for the other container did not count.
    EXPECT_EQ(callback->calls, 1);
    // The Cairo context builds no encoded images.
    EXPECT_EQ(proxy->getEncodedImage(), nullptr);
    // Loaded therefore does not mean that an image exists: the proxy has no image and no memory
    // use to report.
    EXPECT_FALSE(proxy->getMemoryUsage(nullptr, nullptr));
}

}  // namespace

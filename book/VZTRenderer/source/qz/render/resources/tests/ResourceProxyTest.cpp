// Image resource proxies: accepted scales, up-to-date images, loads through a preloader that
// runs them at once, failed and missing resources, adopted images and pinning.
#include <gtest/gtest.h>

#include "ResourceFixtures.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/resources/ResourceProxy.h"

namespace {

using qz::ImageParams;
using qz::ImageRequest;
using qz::ImageResourceProxy;

// An offered scale is first brought into the range 0 to 1. The first offer is accepted whatever it
// is, and later ones only if they are larger than the scale held.
TEST(ImageResourceProxyTest, ScalesAreClampedAndOnlyLargerOnesAcceptedAfterTheFirst) {
    struct Step {
        float offered;
        bool accepted;
        float kept;
    };
    // In the first run 2.0 is cut to 1.0, which still beats 0.8. Negative numbers and NaN become
    // 0, and the 0 offered after NaN is refused because it is equal and not larger.
    const std::vector<std::vector<Step>> runs = {
        {{0.5f, true, 0.5f}, {0.3f, false, 0.5f}, {0.8f, true, 0.8f}, {2.0f, true, 1.0f}},
        {{-1.0f, true, 0.0f}},
        {{std::nanf(""), true, 0.0f}, {0.0f, false, 0.0f}},
    };
    for (const auto& run : runs) {
        // Each run needs a new proxy, as the rule for the first offer applies once per proxy.
        ImageResourceProxy proxy(1, nullptr, ImageParams{}, 1, false);
        for (const Step& step : run) {
            EXPECT_EQ(proxy.setScale(step.offered), step.accepted) << step.offered;
            EXPECT_FLOAT_EQ(proxy.getScale(), step.kept);
        }
    }
    ImageResourceProxy proxy(1, nullptr, ImageParams{}, 1, false);
    proxy.setScale(0.5f);
    ImageParams next;
    next.scale = 0.3f;
    next.scale2 = 0.25f;
    next.tileRow = 6;
    // The new scale 0.3 is not larger than 0.5 and is dropped, while scale2 and the tile row are
    // overwritten, even though scale2 is small.
    proxy.setParameters(next);
    EXPECT_FLOAT_EQ(proxy.getParameters().scale, 0.5f);
    EXPECT_FLOAT_EQ(proxy.getParameters().scale2, 0.25f);
    EXPECT_EQ(proxy.getParameters().tileRow, 6u);
}

class ProxyLoadTest : public testing::Test {
  protected:
    // Resource 40 loads normally. Resource 41 is given a container that is still missing, but it
    // is added to the book only in the test that needs it, and the handler records requests for
    // containers.
    void SetUp() override {
        book_.addPng(40, 64, 48);
        book_.book->containers = {{41, "late"}};
        book_.book->missing = {"late"};
        book_.manager.setResourceHandler(&handler_);
    }
    // keep is passed as the sharing argument of getImageProxy. With false, the proxy does not hold
    // on to the image it loads.
    std::shared_ptr<ImageResourceProxy> proxyFor(uint32_t id, bool keep) {
        return book_.manager.getImageProxy(id, 1, ImageParams{}, ImageRequest(id, 1), keep, false);
    }

    qztest::ImageBook book_;
    qztest::RecordingHandler handler_;
    qz::Preloader::AsyncLoader preloader_{nullptr};  // never started: loads run at once
};

TEST_F(ProxyLoadTest, AProxyThatKeepsNothingLoadsOnlyForWaiters) {
    auto proxy = proxyFor(40, false);
    // Nobody waits and the proxy would not keep the result, so no load starts and no stream is
    // opened.
    EXPECT_EQ(proxy->getImage(&preloader_, false), nullptr);
    EXPECT_EQ(book_.book->content->resources[40]->streamsOpened.load(), 0) << "nothing requested";
    // The waiting caller receives the image as the return value. The proxy itself holds none
    // afterwards and reports no memory.
    auto image = proxy->getImage(&preloader_, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 64);
    EXPECT_EQ(image->height(), 48);
    EXPECT_EQ(proxy->getHeldImage(), nullptr);
    EXPECT_FALSE(proxy->getMemoryUsage(nullptr, nullptr));
    // Starting at -1 shows that both outputs are set to 0 even when the answer is false.
    int32_t primary = -1;
    int32_t secondary = -1;
    EXPECT_FALSE(proxy->getMemoryUsage(&primary, &secondary));
    EXPECT_EQ(primary, 0);
    EXPECT_EQ(secondary, 0);
}

TEST_F(ProxyLoadTest, AKeptImageIsCountedUntilItIsReleased) {
    auto& cache = qz::CacheManager::instance();
    // The cache is one instance for the whole process, so the test compares differences from this
    // value and not absolute numbers.
    const uint32_t before = cache.getPrimaryUsage();
    auto proxy = proxyFor(40, true);
    ASSERT_NE(proxy->getImage(&preloader_, true), nullptr);
    int32_t primary = 0;
    ASSERT_TRUE(proxy->getMemoryUsage(&primary, nullptr));
    // 64 pixels of 4 bytes in 48 rows make 12288 bytes.
    EXPECT_EQ(primary, 64 * 4 * 48);
    EXPECT_EQ(cache.getPrimaryUsage() - before, static_cast<uint32_t>(primary));
    proxy->release();
    EXPECT_EQ(cache.getPrimaryUsage(), before);
    EXPECT_NE(proxy->getImage(&preloader_, true), nullptr) << "loads again after a release";
}

TEST_F(ProxyLoadTest, ScaledLoadsAndExactScales) {
    auto proxy = proxyFor(40, true);
    proxy->setScale(0.5f);
    auto half = proxy->getImage(&preloader_, true);
    ASSERT_NE(half, nullptr);
    // Half of the 64 pixel width.
    EXPECT_EQ(half->width(), 32);
    EXPECT_TRUE(proxy->isUpToDate());
    // An image loaded at 1.0 answers a request of 0.5, unless the exact scale is required.
    ImageResourceProxy exact(40, &book_.manager, ImageParams{}, 1, true);
    exact.setScale(0.5f);
    // The image is null on purpose: being up to date is judged by the loaded scale. 1.0 covers the
    // wanted 0.5 until the exact scale is required.
    exact.setLoadedImage(nullptr, 1.0f);
    EXPECT_TRUE(exact.isUpToDate());
    exact.requireExactScale();
    EXPECT_FALSE(exact.isUpToDate());
    ImageResourceProxy zero(40, &book_.manager, ImageParams{}, 1, true);
    zero.setScale(0.0f);
    // The loader fails on a zero scale but leaves the status ready, so the proxy is not blocked
    // for later loads.
    EXPECT_EQ(qz::Preloader::AsyncLoader::loadImageResource(zero), qz::Preloader::Failed);
    EXPECT_EQ(zero.getStatus(), ImageResourceProxy::kReady) << "no status for a zero scale";
}

// Resource 99 is unknown and has no container, so its load simply fails. Resource 41 names a
// missing container, so the proxy waits and the handler is asked for it.
TEST_F(ProxyLoadTest, FailedAndMissingResourcesStopLoadingUntilTheContainerArrives) {
    auto unknown = proxyFor(99, true);
    EXPECT_EQ(unknown->getImage(&preloader_, true), nullptr);
    EXPECT_EQ(unknown->getStatus(), ImageResourceProxy::kLoadFailed);
    EXPECT_TRUE(unknown->hasFailed());
    EXPECT_FALSE(unknown->canLoad());

    book_.addResource(41, 10, 10);  // no bytes until its container arrives
    auto late = proxyFor(41, true);
    EXPECT_EQ(late->getImage(&preloader_, true), nullptr);
    EXPECT_EQ(late->getStatus(), ImageResourceProxy::kMissingContainer);
    EXPECT_TRUE(late->isWaitingForResource());
    EXPECT_EQ(handler_.asked, (std::vector<std::pair<std::string, int>>{{"late", 1}}));
    // canLoad is false by now, so this call ends before the loader and sends no second request.
    EXPECT_EQ(late->getImage(&preloader_, true), nullptr);
    EXPECT_EQ(handler_.asked.size(), 1u) << "not asked again while it cannot load";

    // The order matters: the bytes are there first, then the book stops calling the container
    // missing, then the manager unblocks the proxy. The next getImage then finds data to load.
    book_.book->content->resources[41]->bytes =
        std::make_shared<std::vector<uint8_t>>(qztest::patternPng(0, 0, 10, 10));
    book_.book->arrive("late");
    book_.manager.markResourceAvailable(qzds::ImmutableString("late", 4));
    EXPECT_NE(late->getImage(&preloader_, true), nullptr);
    EXPECT_EQ(late->getStatus(), ImageResourceProxy::kReady);
}

TEST_F(ProxyLoadTest, AnAdoptedImageIsShownAndReplacedByAReload) {
    auto source = proxyFor(40, true);
    ASSERT_NE(source->getImage(&preloader_, true), nullptr);
    ImageParams half;
    half.scale = 0.5f;
    // The half scale makes this a different request, so the manager returns a second proxy and not
    // the source.
    auto target = book_.manager.getImageProxy(40, 1, half, ImageRequest(40, half), true, false);
    ASSERT_TRUE(target->adoptImageFrom(source));
    EXPECT_TRUE(target->isBorrowed());
    // A borrowed image can be shown but does not count as loaded for this request, which is what
    // makes the next getImage start a reload.
    EXPECT_FALSE(target->isUpToDate());
    // Without waiting: the borrowed image at once, and a reload (run at once here).
    EXPECT_EQ(target->getImage(&preloader_, false), source->getHeldImage());
    EXPECT_FALSE(target->isBorrowed());
    // The reload ran at the target's own scale of 0.5, so 64 pixels became 32.
    EXPECT_EQ(target->getHeldImage()->width(), 32);
}

TEST(ProxyUseTest, PinnedProxiesReportTheLargestUse) {
    ImageResourceProxy proxy(1, nullptr, ImageParams{}, 1, false);
    proxy.touch();
    const float used = proxy.getLastUse();
    EXPECT_GT(used, 0.0f);
    proxy.setPinned(true);
    // The largest finite float, which no recorded use can exceed. Pinning does not overwrite the
    // recorded use, so unpinning brings the earlier value back.
    EXPECT_EQ(proxy.getLastUse(), 3.4028235e38f);
    proxy.setPinned(false);
    EXPECT_EQ(proxy.getLastUse(), used);
}

}  // namespace

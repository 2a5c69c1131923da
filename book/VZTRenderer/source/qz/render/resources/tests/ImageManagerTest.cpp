// Image requests and their keys, the image manager's property answers, sharing of image
// proxies with the recent list, and reloading when a container arrives.
#include <gtest/gtest.h>

#include "ResourceFixtures.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/resources/ResourceProxy.h"

namespace {

using qz::ImageParams;
using qz::ImageRequest;
using qz::Rectangle;

// Fields other than scale and clip keep their defaults, so two results can differ only in these
// two arguments.
ImageParams tileParams(float scale, Rectangle clip) {
    ImageParams p;
    p.scale = scale;
    p.clip = clip;
    return p;
}

// The expected tile keys fit one sum: the scale in hundredths, plus ten times the row, plus the
// column, shifted left by 15 and XORed with the id. Clip {512, 1024, 512, 512} lies one width
// across and two heights down, counted from 1 as column 2 and row 3, so 100 + 30 + 2 = 132. A clip
// without size adds no row or column and leaves 100.
TEST(ImageRequestTest, KeysAndEquality) {
    struct Case {
        const char* what;
        ImageRequest request;
        uint32_t key;
    };
    const Case cases[] = {
        {"whole full", ImageRequest(77, 1), 77u | 0x80000000u},
        {"whole preview", ImageRequest(77, 0), 77u},
        {"tile column 2 row 3", ImageRequest(77, tileParams(1.0f, {512, 1024, 512, 512})),
         77u ^ (132u << 15)},
        {"tile at half scale", ImageRequest(77, tileParams(0.5f, {0, 0, 256, 256})),
         77u ^ ((10u + 50u + 1u) << 15)},
        {"region without size", ImageRequest(77, tileParams(1.0f, {})), 77u ^ (100u << 15)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.request.key, c.key) << c.what;
    EXPECT_TRUE(ImageRequest(77, 1) == ImageRequest(77, 1));
    EXPECT_FALSE(ImageRequest(77, 1) == ImageRequest(77, 0));
    // Id, scale and origin agree here and just the clip height differs, so equality has to compare
    // the whole clip and not merely where the tile lies.
    EXPECT_FALSE(ImageRequest(77, tileParams(1.0f, {0, 0, 1, 1})) ==
                 ImageRequest(77, tileParams(1.0f, {0, 0, 1, 2})));
    // The tile row counts for equality as well, even when scale and clip are the same.
    ImageParams other = tileParams(1.0f, {0, 0, 1, 1});
    other.tileRow = 4;
    EXPECT_FALSE(ImageRequest(77, other) == ImageRequest(77, tileParams(1.0f, {0, 0, 1, 1})));
}

class ImageManagerTest : public testing::Test {
  protected:
    qztest::ImageBook book_;
};

TEST_F(ImageManagerTest, PropertyAnswersAndDefaults) {
    auto picture = book_.addPng(500, 600, 800, 501);
    // The variants go into the list the resource already holds, and before the manager is first
    // asked about 500, since it fetches a known resource just once.
    picture->getPropertyList()->setProperty(
        qzsdk::qzSymbol("qz.variants"),
        qzsdk::PropertyValue::fromList(
            {qzsdk::PropertyValue::fromSymbol(601), qzsdk::PropertyValue::fromSymbol(602)}));
    qz::ImageManager& m = book_.manager;
    EXPECT_EQ(m.getResourceFormat(500), static_cast<uint32_t>(qzsdk::kImageFormatPng));
    // 999 is not in the book. The manager still answers, with a fixed format value here and with
    // zeros for the size and the last variant below.
    EXPECT_EQ(m.getResourceFormat(999), 348u);
    EXPECT_EQ(m.getResourceSize(500), (std::pair<float, float>{600, 800}));
    EXPECT_EQ(m.getResourceSize(999), (std::pair<float, float>{0, 0}));
    // addPng sets no tile width or height, which reads as a tile size of 0 by 0.
    EXPECT_EQ(m.getTileSize(500), (std::pair<float, float>{0, 0}));
    EXPECT_EQ(m.getResourceThumbnail(500), 501u);
    EXPECT_FALSE(m.isTiled(500));
    std::vector<qzsdk::SymbolID> variants;
    EXPECT_TRUE(m.getVariants(500, variants));
    EXPECT_EQ(variants, (std::vector<qzsdk::SymbolID>{601, 602}));
    EXPECT_EQ(m.getLastVariant(500), 602u);
    EXPECT_EQ(m.getLastVariant(999), 0u);

    // A resource is fetched from the book once; an unknown one every time.
    const int before = book_.book->content->lookups;
    // 500 was fetched by the answers above and adds no lookup. The two calls for 999 add one each,
    // which gives the difference of 2.
    m.getResource(500);
    m.getResource(999);
    m.getResource(999);
    EXPECT_EQ(book_.book->content->lookups - before, 2);
}

// The fifth argument decides about sharing: with true, equal requests get the same proxy; with
// false, a call makes a new one even while an equal request is alive.
TEST_F(ImageManagerTest, ProxiesAreSharedByRequestAndTheFiveMostRecentStayAlive) {
    qz::ImageManager& m = book_.manager;
    const ImageParams defaults;
    auto first = m.getImageProxy(1, 1, defaults, ImageRequest(1, 1), true, false);
    EXPECT_EQ(m.getImageProxy(1, 1, defaults, ImageRequest(1, 1), true, false), first);
    EXPECT_NE(m.getImageProxy(1, 0, defaults, ImageRequest(1, 0), true, false), first);
    auto loose = m.getImageProxy(1, 1, defaults, ImageRequest(1, 1), false, false);
    EXPECT_NE(loose, first);
    EXPECT_NE(m.getImageProxy(1, 1, defaults, ImageRequest(1, 1), false, false), loose);

    // Recent now: (1,1) (1,0). Four more distinct requests push (1,1) out when nobody holds it.
    std::weak_ptr<qz::ImageResourceProxy> weakFirst = first;
    // The weak pointer had to be taken before this. From here on the manager's recent list alone
    // keeps the proxy alive, so expiry shows when the list drops it.
    first.reset();
    for (uint32_t id = 2; id <= 4; ++id)
        m.getImageProxy(id, 1, defaults, ImageRequest(id, 1), true, false);
    EXPECT_FALSE(weakFirst.expired()) << "five kept: (1,1) (1,0) 2 3 4";
    // Asking (1,0) again moves it to the most recent end without dropping anything.
    m.getImageProxy(1, 0, defaults, ImageRequest(1, 0), true, false);
    EXPECT_FALSE(weakFirst.expired());
    m.getImageProxy(5, 1, defaults, ImageRequest(5, 1), true, false);
    EXPECT_TRUE(weakFirst.expired()) << "the sixth request drops the least recent";
    // The earlier proxy is gone, so the manager has to build another for the same request.
    auto again = m.getImageProxy(1, 1, defaults, ImageRequest(1, 1), true, false);
    EXPECT_NE(again, nullptr);
}

TEST_F(ImageManagerTest, ParameterUpdatesKeepAHigherScale) {
    qz::ImageManager& m = book_.manager;
    const ImageRequest request(9, 1);
    auto proxy = m.getImageProxy(9, 1, ImageParams{}, request, true, false);
    // This is the first scale offered to the proxy, so it is accepted and becomes the one to beat.
    ASSERT_TRUE(proxy->setScale(0.5f));
    ImageParams lower;
    lower.scale = 0.3f;
    lower.scale2 = 0.7f;
    // With the last argument true, the parameters are passed on to the proxy that already exists.
    // Scale 0.3 is below the held 0.5 and is ignored, while scale2 is taken over as 0.7.
    EXPECT_EQ(m.getImageProxy(9, 1, lower, request, true, true), proxy);
    EXPECT_FLOAT_EQ(proxy->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(proxy->getScale2(), 0.7f);
    book_.document.fixedLayout = true;
    // Id 10 is new, so its proxy is created after the document became fixed layout and carries the
    // option 1.
    EXPECT_EQ(m.getImageProxy(10, 1, ImageParams{}, ImageRequest(10, 1), true, false)
                  ->getParameters()
                  .documentOption,
              1);
}

TEST_F(ImageManagerTest, AnArrivedContainerMarksExactlyItsProxiesForReload) {
    book_.book->containers = {{21, "pics-a"}, {22, "pics-a"}, {23, "pics-b"}};
    qz::ImageManager& m = book_.manager;
    std::vector<std::shared_ptr<qz::ImageResourceProxy>> proxies;
    for (uint32_t id : {21u, 22u, 23u}) {
        proxies.push_back(m.getImageProxy(id, 1, ImageParams{}, ImageRequest(id, 1), true, false));
        // No load runs in this test, so the status that a load would leave for a missing container
        // is set by hand. It blocks loading until the manager clears it.
        proxies.back()->setStatus(qz::ImageResourceProxy::kMissingContainer);
        EXPECT_FALSE(proxies.back()->canLoad());
    }
    // The length 6 leaves out the terminating zero. The name matches the containers of 21 and 22
    // but not that of 23.
    m.markResourceAvailable(qzds::ImmutableString("pics-a", 6));
    EXPECT_TRUE(proxies[0]->canLoad());
    EXPECT_TRUE(proxies[1]->canLoad());
    EXPECT_FALSE(proxies[2]->canLoad());
    // Without a name: every proxy whose container is no longer missing.
    book_.book->missing = {"pics-b"};
    m.markResourceAvailable(qzds::ImmutableString());
    EXPECT_FALSE(proxies[2]->canLoad());
    // This changes the book's set alone; the proxy stays blocked until the manager is told in the
    // next call.
    book_.book->arrive("pics-b");
    m.markResourceAvailable(qzds::ImmutableString());
    EXPECT_TRUE(proxies[2]->canLoad());
}

}  // namespace

// A content provider with its own renderer indexes the pages between two positions up to its
// page limit; its pages draw themselves and hand out their containers and page image; the
// renderer hears of attached assets through the book's notifier.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/document/ContentLayoutParams.h"
#include "qz/render/document/ContentProvider.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/Indexer.h"
#include "qz/render/document/PageIndexPage.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/SnippetGenerator.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/session/Document.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/PageRenderSettings.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;

// Tests a content provider that paginates a range of the book with its own renderer. The expected
// page counts come from a SnippetGenerator walk over the same range with the same layout settings,
// so no count is hard-coded. Later tests take a page from the index, draw it and ask for its
// containers and image, then check that render settings and asset events reach the pages. The
// fixture holds one open book of three chapters, which providers and walker share.
class ContentProviderPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(300, 200);
        testing::useBookText(true);
    }
    void TearDown() override {
        testing::useBookText(false);
        book_.close();
    }

    static IContentLayoutParams between(const qzsdk::Position& start, const qzsdk::Position& end,
                                        uint32_t limit) {
        return IContentLayoutParams::Builder()
            .withStartPosition(start)
            .withEndPosition(end)
            .withMaxPageCountFromBeginning(limit)
            .build();
    }
    // The provider gets the layout settings of the book's renderer, so its page breaks can be
    // compared with the walker's. The cast is to a reference and throws if the document is of
    // another type.
    std::unique_ptr<Layout::ContentProvider> provider(const IContentLayoutParams& params) {
        auto& document = dynamic_cast<Document&>(book_.document());
        return document.createContentProvider(*book_.renderer().getLayoutSettings(),
                                              IndexingProperties(), params);
    }
    // Pages per section of a walk from the start to the end.
    std::vector<uint32_t> walkedPagesPerSection(const IContentLayoutParams& params) {
        SnippetGenerator walker(params, *book_.renderer().getLayoutSettings(), &book_.document(),
                                &book_.renderer());
        std::vector<uint32_t> counts;
        uint32_t section = 0;
        // The walker already stands on the first page when it is made, so that page is counted
        // before the first call of next.
        do {
            // A change of section id starts a new count; pages in the order A, A, B give 2 and 1.
            // The test for an empty list covers the first page, which has no earlier section to
            // compare with.
            if (counts.empty() || walker.getCurrentSectionId() != section) counts.push_back(0);
            section = walker.getCurrentSectionId();
            ++counts.back();
        } while (walker.next());
        return counts;
    }

    PagedBook book_{{ChapterSize{6}, ChapterSize{3}, ChapterSize{6}}};
};

TEST_F(ContentProviderPagesTest, TheFirstPassIndexesTheWalkedPagesUpToItsLimit) {
    const qzsdk::Position start = PagedBook::position(1, 2, 5);
    const qzsdk::Position end = PagedBook::position(3, 1, 0);
    // This walk, with a limit well above the small book, is the reference that the indexed pages
    // are measured against.
    const std::vector<uint32_t> walked = walkedPagesPerSection(between(start, end, 1000));
    ASSERT_EQ(walked.size(), 3u);
    uint32_t total = 0;
    for (uint32_t count : walked) total += count;
    ASSERT_GT(walked[0], 1u) << "the first section needs two pages for the limits below";

    // The limits stop after one page, exactly at the end of the first section, one page into the
    // second, exactly at the end, and beyond it.
    for (const uint32_t limit : {1u, walked[0], walked[0] + 1, total, total + 5}) {
        SCOPED_TRACE(limit);
        auto made = provider(between(start, end, limit));
        ASSERT_NE(made->getRenderer(), nullptr);
        EXPECT_NE(made->getIndexer(), nullptr);
        auto index = made->getIndexedDocument();
        ASSERT_NE(index, nullptr);
        // Sections fill in reading order until the limit; every section reached is complete.
        std::vector<uint32_t> expected;
        // Shares the limit out in reading order. If the walk gave 3, 2 and 4 pages, a limit of 4
        // would leave 3 and 1, and a limit of 14 would be cut to the total of 9 and give all three
        // in full.
        uint32_t left = std::min(limit, total);
        for (uint32_t count : walked) {
            // A section the limit doesn't reach is left out altogether; the index must not list it
            // with zero pages.
            if (left == 0) break;
            expected.push_back(std::min(count, left));
            left -= expected.back();
        }
        std::vector<uint32_t> counts;
        for (uint32_t i = 0; i < index->getSectionCount(); ++i) {
            auto section = index->getSectionAt(i);
            EXPECT_EQ(section->getState(), Layout::Complete);
            // The index counts sections from 0 and the book's chapters from 1.
            EXPECT_EQ(section->getSectionId(), book_.section(static_cast<int>(i) + 1));
            counts.push_back(section->getPageCount());
        }
        EXPECT_EQ(counts, expected);
        EXPECT_EQ(index->getPageCount(), std::min(limit, total));

        // The start is on the first indexed page.
        const Layout::IPageIndex at = made->getIndexForPosition(start);
        // Page numbers count from the start of the range, here paragraph 2 of chapter 1, and not
        // from the beginning of the chapter.
        EXPECT_EQ(at, (Layout::IPageIndex{index->getLayoutKey(), 0, 0}));
        auto page = made->getPage(at);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->containsPositionId(book_.pidOf(start)));
    }
}

TEST_F(ContentProviderPagesTest, InvalidParametersGiveAProviderWithoutIndex) {
    // Default parameters name no range. A provider object is still returned, so callers have to
    // check for a missing renderer or index instead of a null provider.
    auto made = provider(IContentLayoutParams());
    EXPECT_EQ(made->getRenderer(), nullptr);
    EXPECT_EQ(made->getIndexedDocument(), nullptr);
    EXPECT_FALSE(made->getIndexForPosition(PagedBook::position(1, 0, 0)).isValid());
    // Nothing to pass the render settings to.
    made->setRenderSettings(RenderSettings());
}

TEST_F(ContentProviderPagesTest, AnIndexedPageDrawsItselfAndHandsOutItsContainersAndImage) {
    auto made = provider(between(PagedBook::position(1, 0, 0), PagedBook::position(2, 0, 0), 2));
    auto page = made->getPage(Layout::IPageIndex{made->getIndexedDocument()->getLayoutKey(), 0, 0});
    ASSERT_NE(page, nullptr);

    // Keeps hold of the rendered page, so that its state can be compared before and after the page
    // image is built.
    const auto rendered = page->getPageState()->getPage(true);
    ASSERT_NE(rendered, nullptr);
    EXPECT_TRUE(rendered->isPageImageReady()) << "no image yet: nothing to wait for";
    EXPECT_TRUE(rendered->scrollPageToPosition(PagedBook::position(1, 0, 0)));

    auto canvas = std::make_shared<__CairoCanvas>(300, 200, kBufferRGB24, nullptr, 0);
    // A white background means that dark bytes found later come from the drawing.
    canvas->fillWithColor(1, 1, 1, 1);
    Layout::IPageRenderSettings settings;
    // Without a canvas the page reports failure.
    EXPECT_FALSE(page->renderInto(nullptr, settings));
    ASSERT_TRUE(page->renderInto(canvas, settings));
    // Cairo may still have drawing pending, so the surface is flushed before its memory is read
    // directly.
    cairo_surface_flush(canvas->surface());
    const unsigned char* pixels = cairo_image_surface_get_data(canvas->surface());
    const int stride = cairo_image_surface_get_stride(canvas->surface());
    bool inked = false;
    for (int y = 0; y < 200 && !inked; ++y) {
        // A pixel takes four bytes, so a row holds 300 * 4 of them. Rows start at multiples of the
        // stride, which may be larger than that. The search stops at the first byte below 128.
        for (int x = 0; x < 300 * 4 && !inked; ++x) inked = pixels[y * stride + x] < 128;
    }
    EXPECT_TRUE(inked) << "the page's text is drawn";

    auto containers = page->createContainerIterator();
    ASSERT_NE(containers, nullptr);
    // The first cursor is still held during the comparison, so differing pointers do mean two
    // objects.
    EXPECT_NE(containers, page->createContainerIterator()) << "a new cursor each time";
    auto image = page->buildPageImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image, page->buildPageImage()) << "the page keeps its image";
    EXPECT_TRUE(image->isVariableQuality()) << "no panel zoom: never tiled";
    EXPECT_FALSE(rendered->isPanelZoomActive());
    // The same question was answered with true before the image was built. Building it changes the
    // answer, so the order of these checks matters.
    EXPECT_FALSE(rendered->isPageImageReady()) << "an image outside panel zoom is never ready";

    // A page whose page state is gone and not in any cache has nothing to draw or hand out.
    Layout::IndexedPage lost(made->getLayoutSettings(), Layout::IPageIndex{1, 0, 0}, nullptr,
                             book_.section(1), nullptr);
    // With no page state to fall back on, each request must answer false or null.
    EXPECT_FALSE(lost.renderInto(canvas, settings));
    EXPECT_EQ(lost.createContainerIterator(), nullptr);
    EXPECT_EQ(lost.buildPageImage(), nullptr);
}

TEST_F(ContentProviderPagesTest, RenderSettingsReachTheProvidersRenderer) {
    auto made = provider(between(PagedBook::position(1, 0, 0), PagedBook::position(1, 1, 0), 1));
    RenderSettings settings;
    // Flipping the default makes the comparison meaningful: a renderer left with default settings
    // would fail it.
    settings.renderSwitch13 = !settings.renderSwitch13;
    made->setRenderSettings(settings);
    EXPECT_EQ(made->getRenderer()->getRenderSettings()->renderSwitch13, settings.renderSwitch13);
}

// A book event with the id of an attached asset redraws the page shown when it waited for it.
TEST_F(ContentProviderPagesTest, AnAttachedAssetRedrawsThePageThatWaitedForIt) {
    std::shared_ptr<qzsdk::BookNotifier> notifier;
    ASSERT_EQ(book_.renderer().getDigitalBook()->getBookNotifier(notifier), 0);
    ASSERT_NE(notifier, nullptr);
    ASSERT_TRUE(book_.renderer().goToFirstPage());
    // The set carries the flag for pending drawing and the page carries the queue of missing
    // assets; the redraw needs both.
    const auto set = book_.renderer().getCurrentPage().getPageStateSet();
    const auto shown = book_.renderer().getCurrentPage().getRenderDocPage();
    ASSERT_TRUE(set && shown);

    // The first and third cases differ only in the status, which shows that a failed attach is
    // ignored even when the id matches.
    const struct {
        const char* name;
        int status;
        qzsdk::PropertyValue assetId;
        bool redrawn;
    } cases[] = {
        {"a failed attach", 1, qzsdk::PropertyValue::fromString("asset-x", -1), false},
        {"another asset", 0, qzsdk::PropertyValue::fromString("other", -1), false},
        {"the asset waited for", 0, qzsdk::PropertyValue::fromString("asset-x", -1), true},
        // Without a text id any resource that has arrived counts.
        {"an id that is no text", 0, qzsdk::PropertyValue::fromUnsignedInt(7), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The missing asset and the pending flag are set again for each case, because a redraw in
        // one case must not decide the next.
        RenderDocPage::reportMissingResource(shown->getMissingQueue(), "asset-x");
        set->setPendingDrawing(true);
        auto event = std::make_shared<qzsdk::__PropertyList>(nullptr);
        event->setProperty(qzsdk::qzSymbol("asset_id"), c.assetId);
        notifier->notify(c.status, qzsdk::kContainerAttachedEvent, event);
        // The redraw is seen indirectly, through the pending flag being cleared. An event that
        // doesn't concern the page leaves it set.
        EXPECT_EQ(set->hasPendingDrawing(), !c.redrawn);
    }
}

}  // namespace
}  // namespace qz

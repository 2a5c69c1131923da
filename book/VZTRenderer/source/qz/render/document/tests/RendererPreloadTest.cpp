// The document renderer's background work over a paginated book: the preloader the root owns
// and its children share, section and neighbour layouts collected through the root key, page
// images rendered for the render state they were prepared for; its answers to changed
// decorations and to edits; and the content providers of its document.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "TestWait.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/ContentLayoutParams.h"
#include "qz/render/document/ContentProvider.h"
#include "qz/render/document/EditingHelper.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/ChangeEdit.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/resources/BookImageManager.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/resources/PageRenderProxy.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/settings/ExperienceSettings.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;

class RendererPreloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(200, 150);
        // The stand-in takes the place of any text content the session registered.
        pagetest::useFlowTextStandIn(true);
        ASSERT_TRUE(book_.renderer().goToFirstPage());
        ASSERT_TRUE(book_.renderer().getCurrentPage().getPageStateSet()->hasValidRange())
            << "the pagination lays out no text of this book";
    }
    void TearDown() override {
        pagetest::useFlowTextStandIn(false);
        book_.close();
    }

    std::unique_ptr<DocRenderImpl> makeChild() {
        DocRenderImpl& root = book_.renderer();
        return std::make_unique<DocRenderImpl>(
            &book_.document(), *root.getLayoutSettings(), *root.getRenderSettings(),
            *root.getExperienceSettings(), root.getReadingOrder(), true, root.getSharedState(),
            false);
    }

    PagedBook book_{{ChapterSize{14}, ChapterSize{3}, ChapterSize{9}}};
};

TEST_F(RendererPreloadTest, TheRootOwnsThePreloaderItsChildrenShareIt) {
    DocRenderImpl& root = book_.renderer();
    const auto preloader = root.getSharedState()->preloader;
    ASSERT_TRUE(preloader);
    EXPECT_TRUE(preloader->isRunning());  // background preloading is on by default
    auto child = makeChild();
    EXPECT_EQ(child->getPreloader(), preloader.get());
    child.reset();
    EXPECT_TRUE(preloader->isRunning());

    ExperienceSettings quiet(*root.getExperienceSettings());
    quiet.backgroundPreloading = false;
    root.setExperienceSettings(quiet);
    EXPECT_FALSE(preloader->isRunning());
    quiet.backgroundPreloading = true;
    root.setExperienceSettings(quiet);
    EXPECT_TRUE(preloader->isRunning());

    book_.close();
    EXPECT_FALSE(preloader->hasWorker());
}

TEST_F(RendererPreloadTest, TheRendererServesItsDocumentsImageManager) {
    DocRenderImpl& root = book_.renderer();
    const auto manager = root.getImageManager();
    ASSERT_TRUE(manager);
    const std::shared_ptr<ImageManager> own =
        static_cast<Document&>(book_.document()).getImageManager();
    EXPECT_EQ(manager, own);
    root.onResourceAvailable("images-container");  // nothing waits for it
    root.onResourceAvailable(nullptr);
}

TEST_F(RendererPreloadTest, SectionLayoutsReachThePageCacheOfTheirGenerationOnly) {
    DocRenderImpl& root = book_.renderer();
    const qzsdk::SymbolID third = book_.section(3);
    root.preloadSection(third, true);
    EXPECT_EQ(root.collectPreloads(), 1u);
    const auto entry = root.getPageCache()->getSectionPageCache(third, false);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->firstPage);
    EXPECT_EQ(entry->firstPage->getSectionId(), third);
    // Its first page is prepared ahead, to be shown in full.
    const auto first = entry->firstPage->getPage(false);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isPreloaded());
    EXPECT_EQ(first->getDisplayLevel(), 1);
    EXPECT_EQ(root.collectPreloads(), 0u);

    // A layout of an older generation of the settings is left out.
    root.preloadSection(book_.section(2), true);
    LayoutSettings wider(*root.getLayoutSettings());
    wider.pageWidth.assign(220);
    ASSERT_EQ(root.setLayoutSettings(wider), 1001);
    EXPECT_EQ(root.collectPreloads(), 0u);
}

TEST_F(RendererPreloadTest, NeighbourLayoutsContinueIntoTheNextSection) {
    DocRenderImpl& root = book_.renderer();
    ASSERT_TRUE(root.goToSection(book_.section(2)));
    ASSERT_TRUE(root.goToPreviousPage(true, false));
    const auto lastOfFirst = root.getCurrentPage().getPageStateSet();
    ASSERT_TRUE(root.goToFirstPage());
    const auto first = root.getCurrentPage().getPageStateSet();
    ASSERT_TRUE(lastOfFirst && first && lastOfFirst != first);
    ASSERT_TRUE(lastOfFirst->isLastPageOfSection());

    const struct {
        std::shared_ptr<PageStateSet> set;
        bool nextInSection;
    } cases[] = {{first, true}, {lastOfFirst, false}};
    Preloader::AsyncLoader& preloader = *root.getPreloader();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nextInSection);
        root.preloadNeighbour(c.set, true, true);
        const auto pages = preloader.takePageLayoutResults(root.getRootPreloadKey());
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].set, c.set);
        const auto sections = preloader.takeSectionLayoutResults(root.getRootPreloadKey());
        if (c.nextInSection) {
            ASSERT_TRUE(pages[0].nextSet);
            EXPECT_EQ(pages[0].nextSet->getSectionId(), book_.section(1));
            EXPECT_GT(pages[0].nextSet->getFirstPid(), c.set->getLastPid());
            EXPECT_TRUE(sections.empty());
        } else {
            EXPECT_FALSE(pages[0].nextSet);
            ASSERT_EQ(sections.size(), 1u);
            EXPECT_EQ(sections[0].sectionId, book_.section(2));
            EXPECT_TRUE(sections[0].firstSet);
        }
    }
}

// Once a page has been shown for a while, the page after it is laid out: by the preloader's
// worker when background preloading is on, else at once.
TEST_F(RendererPreloadTest, AShownPageHasThePageAfterItLaidOut) {
    DocRenderImpl& root = book_.renderer();
    for (const bool background : {true, false}) {
        SCOPED_TRACE(background);
        ExperienceSettings experience(*root.getExperienceSettings());
        experience.backgroundPreloading = background;
        root.setExperienceSettings(experience);
        ASSERT_EQ(root.getPreloader()->hasWorker(), background);
        // A page in the middle of the first section, whose following page nothing has linked.
        ASSERT_TRUE(root.goToSection(book_.section(1)));
        ASSERT_TRUE(root.goToNextPage(true, false));
        DocumentPage page = root.getCurrentPage();
        const auto set = page.getPageStateSet();
        ASSERT_TRUE(set && !set->isLastPageOfSection());
        set->detachFollowingForRelayout();
        ASSERT_FALSE(set->getNextPage(PageStateSet::NavCachedLink));

        page.afterShown(true, false, false, false);
        std::shared_ptr<PageStateSet> next;
        testwait::until([&] {
            next = set->getNextPage(PageStateSet::NavCachedLink);
            return next != nullptr;
        });
        ASSERT_TRUE(next);
        EXPECT_EQ(next->getFirstPid(), set->getLastPid() + 1);
        EXPECT_EQ(next->getSectionId(), set->getSectionId());
    }
}

TEST_F(RendererPreloadTest, ASubPageIsLaidOutAgainOnACopyOfItsSection) {
    DocRenderImpl& root = book_.renderer();
    const auto set = root.getCurrentPage().getPageStateSet();
    const auto before = set->getPage(false);
    ASSERT_TRUE(before);
    before->setDisplayState(3);
    Preloader::AsyncLoader& preloader = *root.getPreloader();
    auto start = std::make_shared<qzsdk::Position>(set->getFirstPosition());
    preloader.requestRelayoutSubPage(1, start, &root, {0, 0}, root.getLayoutSettings(),
                                     root.getRootPreloadKey(), set, true);
    const auto results = preloader.takePageLayoutResults(root.getRootPreloadKey());
    ASSERT_EQ(results.size(), 1u);
    const auto made = results[0].newPage;
    ASSERT_TRUE(made);
    EXPECT_NE(made, before);
    EXPECT_EQ(set->getPage(false), made);
    EXPECT_EQ(made->getFirstPosition(), before->getFirstPosition());
    EXPECT_EQ(made->getLastPosition(), before->getLastPosition());
    EXPECT_NE(made->getSection(), before->getSection());  // laid out on a private copy
    EXPECT_EQ(made->getDisplayState(), 3);
    EXPECT_FALSE(set->isLayoutPending());

    // A relayout dropped from the queue takes its pending mark with it.
    Preloader::LayoutItem dropped(1, &root);
    dropped.set = set;
    dropped.startPosition = start;
    dropped.pendingMarked = true;
    set->setLayoutPending(0, 0, true);
    auto done = dropped.future();
    dropped.cancel();
    EXPECT_EQ(done.get(), Preloader::Cancelled);
    EXPECT_FALSE(set->isLayoutPending());
}

TEST_F(RendererPreloadTest, WithTheFitSwitchThePageIsScaledToTheView) {
    DocRenderImpl& root = book_.renderer();
    LayoutSettings fitting(*root.getLayoutSettings());
    fitting.switchE = true;
    DocRenderImpl fitted(&book_.document(), fitting, *root.getRenderSettings(),
                         *root.getExperienceSettings(), root.getReadingOrder(), false, nullptr,
                         false);
    ASSERT_TRUE(fitted.goToFirstPage());
    const auto page = fitted.getCurrentPage().getRenderDocPage();
    ASSERT_TRUE(page);
    // A page laid out for the view fits it as it is; a page twice as large is halved.
    EXPECT_EQ(page->getTransform().a, 1.0f);
    page->setSize(400.0f, 300.0f);
    const AvailableSize content = page->getContentRectSize();
    const float expected = std::min(150.0f / content.height, 200.0f / content.width);
    ASSERT_LT(expected, 1.0f);
    EXPECT_TRUE(fitted.fitPageToViewport(page.get()));
    EXPECT_FLOAT_EQ(page->getTransform().a, expected);
    EXPECT_FLOAT_EQ(page->getTransform().d, expected);
    EXPECT_FALSE(fitted.fitPageToViewport(page.get()));  // fitted already

    // Without the switch the page keeps its own scale.
    const auto own = root.getCurrentPage().getRenderDocPage();
    own->setSize(400.0f, 300.0f);
    EXPECT_FALSE(root.fitPageToViewport(own.get()));
    EXPECT_EQ(own->getTransform().a, 1.0f);
}

TEST_F(RendererPreloadTest, PreparedSubPagesAreStoredOnceIntoTheirSets) {
    DocRenderImpl& root = book_.renderer();
    const auto set = root.getCurrentPage().getPageStateSet();
    const auto section = root.getCurrentPage().getRenderDocPage()->getSection();
    Preloader::AsyncLoader& preloader = *root.getPreloader();
    const struct {
        PreloadKey key;
        uint32_t state;
        size_t stored;
    } cases[] = {
        {root.getRootPreloadKey(), 1, 1},
        {root.getRootPreloadKey(), 1, 0},  // stored already
        {PreloadKey{&root, 99}, 2, 0},     // another generation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        auto* posted = new Preloader::StateResultItem();
        posted->result.set = set;
        posted->result.subPageKey = {7, c.state};
        posted->result.subPage = RenderDocPage::make(section);
        posted->result.key = c.key;
        preloader.postResult(posted);
        EXPECT_EQ(root.storePreloadedSubPages(), c.stored);
    }
    EXPECT_TRUE(set->hasSubPage(7, 1));
    EXPECT_FALSE(set->hasSubPage(7, 2));
}

// Counts the pages reported shown.
class CountingPageListener : public PageShownListener {
  public:
    void pageShown(const std::shared_ptr<RenderDocPage>& page) override {
        if (page) ++shown;
    }
    int shown = 0;
};

// Notes, before each jump to a position, whether background preloading was on.
class PreloadingSwitchRecorder : public Callbacks::Navigation::Handler {
  public:
    explicit PreloadingSwitchRecorder(const DocRenderImpl& renderer) : renderer_(renderer) {}
    void onBeforeGoToPosition(const qzsdk::Position&) override {
        seen.push_back(renderer_.getExperienceSettings()->backgroundPreloading);
    }
    std::vector<bool> seen;

  private:
    const DocRenderImpl& renderer_;
};

// A renderer whose render state the test replaces.
class ReplaceableStateRenderer : public DocumentRender {
  public:
    bool supportsViewer(int) const override { return false; }
    bool isSelectionEnabled() const override { return false; }
    std::shared_ptr<RenderingState> getRenderingState() const override { return nullptr; }
    const ExperienceSettings* getExperienceSettings() const override { return nullptr; }
    std::shared_ptr<ImageManager> getImageManager() const override { return nullptr; }
    std::shared_ptr<const void> getRenderStateIdentity() const override { return state; }
    std::shared_ptr<int> state = std::make_shared<int>(0);
};

std::unique_ptr<__AbstractImage> smallImage() {
    auto canvas = createCanvas(AbstractGC::defaultType(), 4, 4, kBufferRGB32, nullptr, 0, false);
    return std::unique_ptr<__AbstractImage>(canvas ? canvas->snapshot() : nullptr);
}

TEST_F(RendererPreloadTest, APageImageIsRenderedAtTheViewSizeAndRegistersThePage) {
    DocRenderImpl& root = book_.renderer();
    CountingPageListener listener;
    root.setTrackedValue(true, &listener);
    const auto page = root.getCurrentPage().getRenderDocPage();
    const auto set = root.getCurrentPage().getPageStateSet();
    ASSERT_TRUE(page && set);
    Preloader::AsyncLoader atOnce(nullptr);  // no worker: the render runs on this thread
    auto proxy = makePageRenderProxy(page, ImageParams{}, 1, true);
    const auto image = proxy->getImage(&atOnce, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->logicalWidth(), 200.0f);
    EXPECT_EQ(image->logicalHeight(), 150.0f);
    EXPECT_GE(listener.shown, 1);
    EXPECT_EQ(page->getDisplayLevel(), 1) << "readied at the level of the render";
    EXPECT_EQ(set->getActiveRenders(), 0);
    root.setTrackedValue(false, nullptr);
}

TEST_F(RendererPreloadTest, ARenderIsKeptOnlyForTheStateItWasPreparedFor) {
    const auto section = book_.renderer().getCurrentPage().getRenderDocPage()->getSection();
    ReplaceableStateRenderer renderer;
    const struct {
        const char* name;
        bool replaceState;
        bool dropPage;
        bool accepted;
    } cases[] = {
        {"same state", false, false, true},
        {"state replaced", true, false, false},
        {"page gone", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = RenderDocPage::make(section);
        page->setDocumentRender(&renderer);
        auto proxy = makePageRenderProxy(page, ImageParams{}, 1, true);
        proxy->prepareRender(0);
        if (c.replaceState) renderer.state = std::make_shared<int>(1);
        if (c.dropPage) page.reset();
        auto image = smallImage();
        ASSERT_TRUE(image);
        EXPECT_EQ(proxy->setRenderedImage(std::move(image)), c.accepted);
        EXPECT_EQ(proxy->getMemoryUsage(nullptr, nullptr), c.accepted);
    }
}

TEST_F(RendererPreloadTest, ChangedRangesRedrawOnlyTheCachedPagesTheyMeet) {
    DocRenderImpl& root = book_.renderer();
    std::vector<std::shared_ptr<PageStateSet>> sets{root.getCurrentPage().getPageStateSet()};
    for (int i = 0; i < 3 && root.goToNextPage(true, false); ++i) {
        sets.push_back(root.getCurrentPage().getPageStateSet());
    }
    ASSERT_EQ(sets.size(), 4u);
    const int64_t secondFirst = sets[1]->getFirstPid();
    const int64_t secondLast = sets[1]->getLastPid();
    const struct {
        int64_t first;
        int64_t last;
        std::vector<bool> redrawn;
    } cases[] = {
        {secondFirst, secondLast, {false, true, false, false}},
        {secondLast, secondLast, {false, true, false, false}},
        {secondLast, secondLast + 1, {false, true, true, false}},
        {secondLast, secondFirst, {false, false, false, false}},  // backwards: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        for (const auto& set : sets) set->setRendered(true);
        root.dropPageImages(c.first, c.last);
        for (size_t i = 0; i < sets.size(); ++i) EXPECT_EQ(!sets[i]->isRendered(), c.redrawn[i]);
    }
    for (const auto& set : sets) set->setRendered(true);
    root.refreshCachedPages();
    for (const auto& set : sets) EXPECT_FALSE(set->isRendered());
}

TEST_F(RendererPreloadTest, OnlyAPageShowingTheChangeIsLaidOutAgain) {
    DocRenderImpl& root = book_.renderer();
    const auto shown = root.getCurrentPage().getPageStateSet();
    const qzsdk::Position first = shown->getFirstPosition();
    const qzsdk::Position elsewhere = PagedBook::position(3, 8, 0);
    EXPECT_FALSE(root.relayoutPageShowing(elsewhere, elsewhere));
    EXPECT_EQ(root.getCurrentPage().getPageStateSet(), shown);
    EXPECT_TRUE(root.relayoutPageShowing(elsewhere, first));
    const auto again = root.getCurrentPage().getPageStateSet();
    ASSERT_TRUE(again);
    EXPECT_NE(again, shown);
    EXPECT_EQ(again->getFirstPid(), shown->getFirstPid());
    EXPECT_EQ(again->getLastPid(), shown->getLastPid());
}

TEST_F(RendererPreloadTest, AProviderWithoutAnIndexAnswersEveryQuestionAsSuch) {
    auto& document = static_cast<Document&>(book_.document());
    const auto fromRenderer = book_.renderer().getContentProvider();
    const auto shared = document.createSharedContentProvider(
        *book_.renderer().getLayoutSettings(), IndexingProperties(), IContentLayoutParams());
    const auto owned = document.createContentProvider(*book_.renderer().getLayoutSettings(),
                                                      IContentLayoutParams());
    // The renderer's own provider takes the index of the renderer's indexer.
    ASSERT_NE(fromRenderer, nullptr);
    EXPECT_NE(fromRenderer->getIndexedDocument(), nullptr);
    for (Layout::ContentProvider* provider : {shared.get(), owned.get()}) {
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->getBook(), document.getSharedDigitalBook());
        const qzsdk::Position position = PagedBook::position(1, 0, 0);
        EXPECT_EQ(provider->comparePositions(position, position), Layout::NeitherValid);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(provider->getIndexForPosition(position).isValid());
        EXPECT_FALSE(provider->getIndexOfNextPage(Layout::IPageIndex{1, 0, 0}).isValid());
        EXPECT_FALSE(provider->getIndexOfPreviousPage(Layout::IPageIndex{1, 0, 1}).isValid());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "QZ-ERROR:   ContentProvider::getIndexForPosition Invalid Document\n"
                  "QZ-ERROR:   ContentProvider::getIndexOfNextPage Invalid Document\n"
                  "QZ-ERROR:   ContentProvider::getIndexOfPreviousPage Invalid Document\n");
        EXPECT_EQ(provider->getPage(Layout::IPageIndex{1, 0, 0}), nullptr);
    }
    EXPECT_EQ(shared->shared_from_this(), shared);
    EXPECT_EQ(book_.renderer().getContentProvider(), fromRenderer);
}

std::shared_ptr<Edit::IEdit> bookEdit(int32_t kind, std::vector<qzsdk::PositionRange> ranges = {}) {
    return std::make_shared<edittest::ChangeEdit>(kind, std::move(ranges));
}

TEST_F(RendererPreloadTest, AnEditLaysOutThePagesFromTheChangeOnAndReturnsToTheReader) {
    DocRenderImpl& root = book_.renderer();
    EXPECT_EQ(root.onEdit(bookEdit(1)), 1022);  // editing is off
    root.setEditingEnabled(true);
    ASSERT_TRUE(root.getEditingHelper());
    std::vector<std::shared_ptr<PageStateSet>> sets{root.getCurrentPage().getPageStateSet()};
    for (int i = 0; i < 3 && root.goToNextPage(true, false); ++i) {
        sets.push_back(root.getCurrentPage().getPageStateSet());
    }
    ASSERT_EQ(sets.size(), 4u);

    ASSERT_EQ(root.onEdit(bookEdit(1)), 1001);
    EXPECT_TRUE(root.getCurrentPage().isEmpty());
    const qzsdk::Position changed = sets[2]->getFirstPosition();
    ASSERT_EQ(
        root.onEdit(bookEdit(0, {qzsdk::PositionRange(changed, qzsdk::ElementOffset::scalar(1))})),
        1001);
    // The page before the changed one is where the section is laid out again from.
    EXPECT_EQ(root.getEditingHelper()->getPendingPage(book_.section(1)), sets[1]);
    EXPECT_EQ(sets[1]->getNextPage(PageStateSet::NavCachedLink), sets[2]);

    CountingPageListener listener;
    root.setTrackedValue(true, &listener);
    PreloadingSwitchRecorder jumps(root);
    ASSERT_TRUE(root.addNavigationHandler(&jumps));
    ASSERT_TRUE(root.getExperienceSettings()->backgroundPreloading);
    ASSERT_EQ(root.onEdit(bookEdit(3)), 1001);
    root.removeNavigationHandler(&jumps);
    root.setTrackedValue(false, nullptr);
    // The way back runs with background preloading off, which is on again afterwards.
    EXPECT_EQ(jumps.seen, std::vector<bool>{false});
    EXPECT_TRUE(root.getExperienceSettings()->backgroundPreloading);
    EXPECT_GE(listener.shown, 1) << "the listener hears of the page the reader is back on";
    EXPECT_FALSE(root.getEditingHelper()->getPendingPage(book_.section(1)));
    // The cached pages from the pending one on were dropped and laid out afresh.
    EXPECT_NE(sets[0]->getNextPage(PageStateSet::NavCachedLink), sets[1]);
    const auto shown = root.getCurrentPage().getPageStateSet();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown, sets[3]);
    EXPECT_EQ(shown->getFirstPid(), sets[3]->getFirstPid());
    root.setEditingEnabled(false);
    EXPECT_FALSE(root.getEditingHelper());
}

}  // namespace
}  // namespace qz

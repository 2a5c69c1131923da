// Page state sets over pages made by hand on a real book: the record's range, storing and
// selecting sub-pages, links and their trust, linking chains, blank pages, records stored
// backwards, and what unloading refuses; the cache manager's trimming order.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/LayoutStateRecord.h"
#include "qz/render/document/PageMetadata.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/document/CaretIndex.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;
using SetPtr = std::shared_ptr<PageStateSet>;

// Tests look for this as a substring of what the set prints to stdout, so its wording and its
// three spaces must match the logged text exactly.
constexpr const char* kInvalidRange = "QZ-ERROR:   Invalid position range stored at PageRecord";

// Most tests build their pages by hand, one paragraph to a page, so a set's range can be worked
// out from paragraph numbers instead of from a real layout. Tests that need a page the renderer
// can restore or draw ask the renderer for one instead.
class PageStateSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(300, 400);
        section_ = book_.renderer().getPageCache()->getSectionPageCache(book_.section(1), true)->section;
        ASSERT_NE(section_, nullptr);
    }
    void TearDown() override { book_.close(); }

    // A page of chapter 1 showing paragraph p (all of it), or blank.
    std::shared_ptr<RenderDocPage> page(int p, bool blank = false, bool lastOfSection = false) {
        // First and last paragraph are the same, so the page's range ends one position before the
        // next paragraph starts.
        return book_.handPage(1, p, p, blank, lastOfSection);
    }
    // Sets of the paragraphs, each linked after the one before.
    std::vector<SetPtr> chain(const std::vector<int>& paragraphs) {
        // Each link is made with force on, between the last two sets of the vector. chain({0, 1,
        // 2}) thus links 0 to 1 and then 1 to 2. Paragraph numbers with a gap would give linked
        // pages whose ranges do not touch.
        std::vector<SetPtr> sets;
        for (int p : paragraphs) {
            sets.push_back(PageStateSet::create(page(p)));
            if (sets.size() > 1) {
                // EXPECT is needed here because the ASSERT macros return without a value, which
                // does not compile in a function that returns the sets.
                EXPECT_TRUE(sets[sets.size() - 2]->insertAfter(sets.back(), true));
            }
        }
        return sets;
    }
    // The id of the paragraph's first position. Since ids run on from one paragraph to the next,
    // firstPidOf(p + 1) - 1 is the last id of paragraph p.
    uint32_t firstPidOf(int p) { return book_.pidOf(PagedBook::position(1, p, 0)); }

    // The tests ask for paragraphs 0 to 6 of chapter 1, so the chapter must stay long enough for
    // that.
    PagedBook book_{{ChapterSize{8}}};
    std::shared_ptr<RenderDocSection> section_;
};

TEST_F(PageStateSetTest, AFreshSetReportsItsUnknownRange) {
    // A set made without a page has no range to take. It answers first 1 and last 0, an empty
    // range because the first lies above the last, and the page and layout tree getters give null
    // even when asked with true.
    SetPtr set = PageStateSet::create(nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(set->hasValidRange());
    EXPECT_EQ(set->getFirstPid(), 1u);
    EXPECT_EQ(set->getLastPid(), 0u);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(kInvalidRange), std::string::npos);
    EXPECT_EQ(set->getPage(true), nullptr);
    EXPECT_EQ(set->getLayoutTree(true), nullptr);
}

TEST_F(PageStateSetTest, StoredPagesTakeTheirRangeOnceAndChargeTheirSize) {
    // The page goes in under the key (2, 3), which also becomes the current key. The set still
    // answers yes for (0, 0), so callers using the plain key find a page too.
    SetPtr set = PageStateSet::create(page(2), 2, 3);
    EXPECT_TRUE(set->hasSubPage(2, 3));
    EXPECT_TRUE(set->hasSubPage(0, 0));
    EXPECT_EQ(set->getCurrentKey(), (SubPageKey{2, 3}));
    EXPECT_EQ(set->getFirstPid(), firstPidOf(2));
    EXPECT_EQ(set->getLastPid(), firstPidOf(3) - 1);

    // Both the estimate and the old page's size are read before the store, because afterwards the
    // old page is no longer reachable through the set. The charge moves by the difference: with an
    // estimate of 1000, an old page of 400 and a new one of 600, the result must be 1200.
    const int32_t before = set->getMemoryEstimate();
    auto replacement = page(5);
    const int64_t oldSize = set->getSubPage(2, 3)->estimateMemoryUsage();
    ASSERT_TRUE(set->storeSubPage(2, 3, replacement));
    EXPECT_EQ(set->getMemoryEstimate(), before + replacement->estimateMemoryUsage() - oldSize);
    // The new page shows paragraph 5, yet the set goes on reporting paragraph 2. Neighbours are
    // linked by this range, so storing another sub-page must not move it.
    EXPECT_EQ(set->getFirstPid(), firstPidOf(2)) << "the range stays the first page's";
    EXPECT_EQ(replacement->getPageState(), set);
}

TEST_F(PageStateSetTest, LinksAreFollowedOnlyWhenTrustedUnlessCachedLinksAreAsked) {
    std::vector<SetPtr> sets = chain({0, 1, 2});
    EXPECT_EQ(sets[0]->getNextPage(0), sets[1]);
    // The link backwards is handed out as a weak pointer and has to be locked, while the link
    // forwards comes as a shared one. Two neighbours therefore do not keep each other alive.
    EXPECT_EQ(sets[2]->getPreviousPage(0).lock(), sets[1]);
    EXPECT_TRUE(sets[0]->isFirstPageOfSection());
    EXPECT_FALSE(sets[1]->isFirstPageOfSection());

    // A later pagination, not touching the page before it, is not trusted.
    SetPtr far = PageStateSet::create(page(5));
    // A differing record key marks the page as belonging to another pagination. Paragraphs 3 and 4
    // also lie between the two pages, so the link fails on the key and on the gap.
    far->getPageRecord()->recordKey = 77;
    ASSERT_TRUE(sets[2]->insertAfter(far, true));
    EXPECT_FALSE(sets[2]->isLinkContiguous(true));
    // The same link gives two answers: NavCachedLink returns whatever is stored, while flag 0
    // checks the link first and gives null.
    EXPECT_EQ(sets[2]->getNextPage(PageStateSet::NavCachedLink), far);
    EXPECT_EQ(sets[2]->getNextPage(0), nullptr);

    SetPtr found;
    // The search starts at paragraph 0 and follows the links until a page's range holds the id.
    // The fourth position of paragraph 1 lies inside the second page, not at its edge.
    EXPECT_TRUE(PageStateSet::findPageForPid(firstPidOf(1) + 3, qzsdk::Position(), sets[0],
                                             PageStateSet::NavCachedLink, found));
    EXPECT_EQ(found, sets[1]);
    // The linked pages cover paragraphs 0, 1, 2 and 5, so an id in paragraph 6 lies past the last
    // of them and the search runs out of links.
    EXPECT_FALSE(PageStateSet::findPageForPid(firstPidOf(6), qzsdk::Position(), sets[0],
                                              PageStateSet::NavCachedLink, found));
}

TEST_F(PageStateSetTest, InsertingAChainRefusesOverlapsUnlessForcedAndDropsSupersededPages) {
    std::vector<SetPtr> sets = chain({0, 1, 2, 3});
    // A chain reaching the existing next page's end is not a gap filler.
    SetPtr again = PageStateSet::create(page(1));
    // The new chain covers paragraphs 1 and 2, while the old next page ends with paragraph 1.
    // Reaching that far means it would replace pages rather than fill a gap, so without force the
    // insert is refused and the old link stays as it was.
    SetPtr againNext = PageStateSet::create(page(2));
    ASSERT_TRUE(again->insertAfter(againNext, true));
    EXPECT_FALSE(sets[0]->insertAfter(again, false));
    EXPECT_EQ(sets[0]->getNextPage(PageStateSet::NavCachedLink), sets[1]);

    // With force the links become 0, new 1, new 2, old 3. The old pages for 1 and 2 end no later
    // than the new chain does and drop out; old 3 starts after it, so it is kept and joined in
    // both directions.
    ASSERT_TRUE(sets[0]->insertAfter(again, true));
    EXPECT_EQ(sets[0]->getNextPage(PageStateSet::NavCachedLink), again);
    EXPECT_EQ(againNext->getNextPage(PageStateSet::NavCachedLink), sets[3])
        << "the old pages ending at or before the chain's end are gone";
    EXPECT_EQ(sets[3]->getPreviousPage(PageStateSet::NavCachedLink).lock(), againNext);
    // A superseded page also loses its own forward link, so someone still holding it cannot walk
    // from it back into the live chain.
    EXPECT_EQ(sets[1]->getNextPage(PageStateSet::NavCachedLink), nullptr);

    EXPECT_FALSE(PageStateSet::create(nullptr)->insertAfter(again, true)) << "no section";
    EXPECT_FALSE(sets[3]->insertAfter(nullptr, true));
}

TEST_F(PageStateSetTest, BlankPagesAtTheEndOfASection) {
    SetPtr text = PageStateSet::create(page(0));
    text->setRenderer(&book_.renderer());
    SetPtr blank = PageStateSet::create(page(1, true));
    SetPtr last = PageStateSet::create(page(2, true, true));
    // The two blank pages are joined first and then hung behind the text as one chain. Only the
    // second carries the end of section mark, so the text page and the first blank have to look
    // past their blank neighbours to find it.
    ASSERT_TRUE(blank->insertAfter(last, true));
    ASSERT_TRUE(text->insertAfter(blank, true));
    EXPECT_TRUE(text->isLastPageOfSection()) << "the last page with content ends the section";
    EXPECT_TRUE(blank->isLastPageOfSection());

    SetPtr lone = PageStateSet::create(page(3));
    SetPtr lonelyBlank = PageStateSet::create(page(4, true));
    ASSERT_TRUE(lone->insertAfter(lonelyBlank, true));
    // Here no page is marked as the last of the section. Only a blank page follows, and that is
    // enough for the page to count as standing at the document's end.
    EXPECT_TRUE(lone->isAtDocumentEnd());
    EXPECT_EQ(PageStateSet::findNearestNonBlank(lone, 3), lone);
    // A page with content is its own nearest one. From a blank page the search goes back over the
    // link to paragraph 3, and a blank page without neighbours gives null.
    EXPECT_EQ(PageStateSet::findNearestNonBlank(lonelyBlank, 3), lone);
    EXPECT_EQ(PageStateSet::findNearestNonBlank(PageStateSet::create(page(5, true)), 3), nullptr);
}

TEST_F(PageStateSetTest, RecordsThatCannotBeUsedAreReportedAndLeftAlone) {
    struct Case {
        const char* what;
        uint32_t first;
        uint32_t last;
        uint8_t valid;
        bool reported;
    };
    // The valid flag alone is not enough: 50 to 10 is flagged valid but rejected because it runs
    // backwards. Both ends belong to the range, so 40 to 40 is a proper range of one position.
    const Case cases[] = {
        {"stored backwards", 50, 10, 1, true},
        {"never filled", 1, 0, 0, true},
        {"one position", 40, 40, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = std::make_shared<PageRecord>();
        record->startPositionId = c.first;
        record->endPositionId = c.last;
        record->positionIdsValid = c.valid;
        ::testing::internal::CaptureStdout();
        // The capture has to be running before the first question about the range, since the
        // report is printed while answering it.
        SetPtr set = PageStateSet::createFromRecord(record, section_);
        const bool valid = set->hasValidRange();
        set->getFirstPid();
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(valid, !c.reported);
        EXPECT_EQ(log.find(kInvalidRange) != std::string::npos, c.reported);
        // Asking for the range reads the record only. It must not load the page, whether the
        // record is usable or not.
        EXPECT_EQ(set->getLoadState(), PageStateSet::kUnloaded);
    }
    // Without a restore point the page cannot be rebuilt.
    SetPtr unrestorable = PageStateSet::createFromRecord(std::make_shared<PageRecord>(), section_);
    ::testing::internal::CaptureStdout();
    // Asking with true tries to rebuild the page. The failure is reported and answered with null,
    // and the set stays unloaded instead of being left half restored.
    EXPECT_EQ(unrestorable->getPage(true), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("QZ-ERROR:   Cannot restore page!"),
              std::string::npos);
    EXPECT_EQ(unrestorable->getLoadState(), PageStateSet::kUnloaded);
    // A position with recognisable values goes in, so the test can tell that a failing
    // getReadingPosition leaves its output argument alone rather than resetting it.
    qzsdk::Position untouched(7, qzsdk::ElementOffset::scalar(3));
    unrestorable->getReadingPosition(untouched);
    EXPECT_EQ(untouched, qzsdk::Position(7, qzsdk::ElementOffset::scalar(3)));
}

TEST_F(PageStateSetTest, UnloadingNeedsAnIdleSetWithOnePageAndARestorePoint) {
    // Gives a set the restore point and layout state it must have before its page may be dropped.
    auto ready = [&](SetPtr set) {
        set->setRestorePoint(std::make_unique<PageLayoutSnapshot>());
        set->setLayoutState(LayoutState::create(section_, section_->getBook()));
        return set;
    };
    // The first three sets each have a reason to refuse: one is busy, one holds its page under the
    // panel key (2, 1), and one skipped the helper and has nothing to restore from. Only the last
    // meets all the conditions.
    SetPtr busy = ready(PageStateSet::create(page(0)));
    busy->setBusy(true);
    SetPtr panels = ready(PageStateSet::create(page(1), 2, 1));
    SetPtr bare = PageStateSet::create(page(2));
    SetPtr idle = ready(PageStateSet::create(page(3, true)));
    for (const SetPtr& set : {busy, panels, bare, idle}) set->unload();
    EXPECT_EQ(busy->getLoadState(), PageStateSet::kLoaded);
    EXPECT_EQ(panels->getLoadState(), PageStateSet::kLoaded);
    EXPECT_EQ(bare->getLoadState(), PageStateSet::kLoaded);
    ASSERT_EQ(idle->getLoadState(), PageStateSet::kUnloaded);
    // Unloading gives back the whole memory charge and the layout state, while blankness and range
    // are still answered from the record, so navigation can go on without loading the page.
    EXPECT_EQ(idle->getMemoryEstimate(), 0);
    EXPECT_EQ(idle->getLayoutState(), nullptr);
    EXPECT_TRUE(idle->isBlank()) << "kept in the record";
    EXPECT_TRUE(idle->hasValidRange());
}

// A proxy that counts what it holds and records the order it was asked to give memory back.
class CountingProxy : public Proxy {
  public:
    // The order list is borrowed, not owned, and must outlive the proxy because release writes to
    // it.
    CountingProxy(float priority, size_t bytes, std::vector<float>* order)
        : priority_(priority), bytes_(bytes), order_(order) {}
    // Kept apart from the constructor, so the test decides when the bytes count towards the
    // manager's total. Each charge has to be matched by the release that subtracts the same
    // amount.
    void charge() { CacheManager::instance().adjustMemory(static_cast<int64_t>(bytes_), 0, false); }
    float getLastUse() override { return priority_; }
    bool getMemoryUsage(int32_t* primary, int32_t* secondary) override {
        if (primary != nullptr) *primary = static_cast<int32_t>(bytes_);
        if (secondary != nullptr) *secondary = 0;
        return true;
    }
    void release() override {
        order_->push_back(priority_);
        CacheManager::instance().adjustMemory(-static_cast<int64_t>(bytes_), 0, false);
        // With the size set to zero, a second release would subtract nothing and later usage
        // queries report an empty proxy.
        bytes_ = 0;
    }

  private:
    float priority_;
    size_t bytes_;
    std::vector<float>* order_;
};

TEST(CacheManagerTest, TrimsTheLeastRecentlyUsedUntilUnderTheLimit) {
    CacheManager& manager = CacheManager::instance();
    // The manager is one instance for the whole process, so totals and entries left by other tests
    // are cleared first.
    manager.reset();
    std::vector<float> order;
    std::vector<std::shared_ptr<CountingProxy>> proxies;
    for (float priority : {5.0f, 1.0f, 9.0f, 3.0f}) {
        proxies.push_back(std::make_shared<CountingProxy>(priority, 100, &order));
        proxies.back()->charge();
        manager.addEntry(proxies.back());
    }
    EXPECT_TRUE(order.empty()) << "no limit yet";
    manager.setLimits(250, 0);
    // Four proxies of 100 bytes and this extra byte make 401 against a limit of 250. Dropping
    // priority 1 leaves 301, still too much; dropping 3 leaves 201 and trimming stops, so 5 and 9
    // survive. The order of adding, 5, 1, 9, 3, plays no part.
    manager.adjustMemory(1, 0, true);
    EXPECT_EQ(order, (std::vector<float>{1.0f, 3.0f}));
    EXPECT_LE(manager.getFirstTotal(), 250);
    // The proxies go before the manager is put back, so later tests find neither a limit nor
    // entries from this one.
    proxies.clear();
    manager.setLimits(0, 0);
    manager.reset();
}

TEST(PageMetadataTest, SpreadPageCountSaturates) {
    struct Case {
        const char* what;
        uint32_t layout;
        int children;
        int depth;
        uint8_t expected;
    };
    // A tree without a spread counts as one page. The count is held in eight bits, so 300 pages
    // must stop at 255; simply cut down to a byte, 300 would become 44.
    const Case cases[] = {
        {"no spread", StandardContainer::kVertical, 2, 1, 1},
        {"facing pages", StandardContainer::kFacingPage, 2, 1, 2},
        {"nested connected spread", StandardContainer::kConnectedPageSpread, 3, 3, 3},
        {"more pages than the count holds", StandardContainer::kPageSpread, 300, 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto style = [] { return std::make_shared<RenderPropertyList>(nullptr); };
        auto root = std::make_unique<StandardContainer>(style(), StandardContainer::kNullLayout);
        Container* holder = root.get();
        // Depth 1 puts the spread directly below the root. Depth 3 puts two plain containers in
        // between, so the search has to go down through them. The holder is a plain pointer into
        // the tree, which the root owns.
        for (int d = 1; d < c.depth; ++d) {
            holder = holder->adoptChild(
                std::make_unique<StandardContainer>(style(), StandardContainer::kNullLayout));
        }
        auto spread = std::make_unique<StandardContainer>(style(), c.layout);
        spread->getOrientedProperties().setProperty(
            csym::kLayout, qzsdk::PropertyValue::fromSymbol(c.layout), true);
        for (int i = 0; i < c.children; ++i) {
            spread->adoptChild(
                std::make_unique<StandardContainer>(style(), StandardContainer::kNullLayout));
        }
        holder->adoptChild(std::move(spread));
        EXPECT_EQ(spreadPageCount(*root), c.expected);
    }
}

TEST_F(PageStateSetTest, APageKeepsTheMetadataItMadeFirst) {
    DocumentPage page(PageStateSet::create(book_.handPage(1, 0, 1)));
    auto metadata = page.getPageMetadata();
    ASSERT_NE(metadata, nullptr);
    // Comparing pointers shows that the second call returns the kept object, not an equal one made
    // anew.
    EXPECT_EQ(page.getPageMetadata(), metadata);
    EXPECT_FALSE(metadata->hasPageStates());
    EXPECT_EQ(metadata->getSpreadPageCount(), 1);
    EXPECT_EQ(DocumentPage().getPageMetadata(), nullptr);
}

TEST(PageMetadataTest, DefaultsAndPanelStatesOfAPlainSet) {
    PageMetadata metadata;
    // Without panel states the metadata stands for one ordinary page with both page flags set. A
    // set that has no page gives an empty list of panel states.
    EXPECT_FALSE(metadata.hasPageStates());
    EXPECT_EQ(metadata.getSpreadPageCount(), 1);
    EXPECT_TRUE(metadata.getFirstPageFlag());
    EXPECT_TRUE(metadata.getSecondPageFlag());
    EXPECT_TRUE(buildStepviewPanelStates(PageStateSet::create(nullptr)).empty());

    auto a = std::make_shared<StepviewPanelState>(PanelRect{1, 2, 3, 4}, 0xFF00FF00u, nullptr, 5, 6);
    auto b = std::make_shared<StepviewPanelState>(PanelRect{}, 0xFF000000u, nullptr, 7, 0);
    // Links are set in both directions by hand. The next state is handed out as a weak pointer, so
    // the list given to setPageStates is what keeps the panels alive.
    a->setNextState(b);
    b->setPreviousState(a);
    metadata.setPageStates({a, b});
    EXPECT_TRUE(metadata.hasPageStates());
    EXPECT_EQ(metadata.getPageStates()[0]->getNextState().lock(), b);
    EXPECT_EQ(a->getStateType(), 1);
    EXPECT_EQ(a->getVariant(), 0);
    EXPECT_EQ(a->getOwnerPid(), 6u);
}

// A zoomable container: a pan and zoom handler over a 300 x 400 view.
std::shared_ptr<PanZoomHandler> makeZoomable(Container& container) {
    // The handler is given the container's address while the container holds the handler. The
    // caller shares ownership of the handler, not of the container, so the page has to live as
    // long as the returned handler is used.
    auto handler = std::make_shared<PanZoomHandler>(&container);
    handler->setViewportSize(300, 400, false);
    container.setPanZoomHandler(handler);
    return handler;
}

// The zoom sits on the page itself, or on a box inside it (relayouts carry the zoom of the
// first zoomable box below the page).
std::shared_ptr<PanZoomHandler> zoomablePage(RenderDocPage& page, bool onChild) {
    if (!onChild) return makeZoomable(page);
    auto box = std::make_unique<StandardContainer>(std::make_shared<RenderPropertyList>(nullptr),
                                                   StandardContainer::kVertical);
    // The page owns the box from here on, and the returned plain pointer is valid only as long as
    // the page is.
    Container* child = page.adoptChild(std::move(box));
    child->setParent(&page);
    return makeZoomable(*child);
}

TEST_F(PageStateSetTest, APageShownInPlaceOfAnotherKeepsItsZoom) {
    struct Case {
        const char* how;
        bool onChild;
        // Shows `fresh` in place of the shown page of `set`; answers the set now showing it.
        std::function<SetPtr(SetPtr set, std::shared_ptr<RenderDocPage> fresh)> show;
    };
    // Three ways in which the shown page gets replaced, each of which has to carry the zoom over.
    // The first picks another sub-page within one set, the second moves to a new set, and the
    // third replaces the page under the current key (0, 0).
    const Case cases[] = {
        {"another sub-page selected", false,
         [this](SetPtr set, std::shared_ptr<RenderDocPage> fresh) {
             set->setRenderer(&book_.renderer());
             set->storeSubPage(5, 1, fresh);
             EXPECT_TRUE(set->selectSubPage(5, 1));
             return set;
         }},
        {"a new layout adopting the old view", true,
         [](SetPtr set, std::shared_ptr<RenderDocPage> fresh) {
             SetPtr relaid = PageStateSet::create(fresh);
             relaid->adoptViewState(*set);
             return relaid;
         }},
        {"the preloader handing back the shown page", true,
         [](SetPtr set, std::shared_ptr<RenderDocPage> fresh) {
             set->replaceSubPage(0, 0, fresh, false);
             EXPECT_EQ(set->getPage(false), fresh);
             return set;
         }},
    };
    for (const Case& c : cases) {
        // New pages for each case, so no zoom is left over from the case before.
        auto old = page(2);
        auto fresh = page(2);
        std::shared_ptr<PanZoomHandler> before = zoomablePage(*old, c.onChild);
        std::shared_ptr<PanZoomHandler> after = zoomablePage(*fresh, c.onChild);
        // Only the old page is zoomed. A fresh handler stands at 1.0, so a scale of 2.0 on the new
        // page can come only from the handover, and it must arrive in the new page's own handler.
        before->setOffsetAndScale(0, 0, 2.0);
        SetPtr shown = c.show(PageStateSet::create(old), fresh);
        EXPECT_DOUBLE_EQ(after->getScale(), 2.0) << c.how;
        EXPECT_DOUBLE_EQ(before->getScale(), 2.0) << c.how << ": the old page is left alone";
    }
}

TEST_F(PageStateSetTest, PanelViewKeepsEachSubPageItsOwnZoom) {
    auto old = page(2);
    auto fresh = page(2);
    makeZoomable(*old)->setOffsetAndScale(0, 0, 2.0);
    std::shared_ptr<PanZoomHandler> after = makeZoomable(*fresh);
    SetPtr set = PageStateSet::create(old);
    set->setRenderer(&book_.renderer());
    // The same steps as the first case of the test above, but with panel view on before the
    // sub-page is selected. The zoom is then not handed over and the new page stays at 1.0.
    book_.renderer().setPanelViewActive(true);
    set->storeSubPage(5, 1, fresh);
    ASSERT_TRUE(set->selectSubPage(5, 1));
    book_.renderer().setPanelViewActive(false);
    EXPECT_DOUBLE_EQ(after->getScale(), 1.0);
}

TEST_F(PageStateSetTest, TheCaretIndexIsBuiltOnceAndDroppedWithThePage) {
    // A page laid out by the renderer is used here, because it has to be unloaded and then
    // restored.
    SetPtr set = book_.renderer().getPageSetAtPosition(PagedBook::position(1, 2, 0), true);
    ASSERT_NE(set, nullptr);
    const CaretIndex* index = set->getCaretIndex();
    ASSERT_NE(index, nullptr);
    EXPECT_FALSE(index->getTopLines().empty());
    EXPECT_EQ(set->getCaretIndex(), index);
    // A copy is taken because the index goes away with the page. A busy set refuses to unload, so
    // the busy state is cleared next.
    const auto lines = index->getTopLines();
    set->setBusy(false);
    set->unload();
    ASSERT_EQ(set->getLoadState(), PageStateSet::kUnloaded);
    // Asking for the index brings the page back by itself. It has as many top lines as before, but
    // the entries differ because they belong to the restored page.
    const CaretIndex* rebuilt = set->getCaretIndex();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(set->getLoadState(), PageStateSet::kLoaded);
    ASSERT_EQ(rebuilt->getTopLines().size(), lines.size());
    EXPECT_NE(rebuilt->getTopLines().front(), lines.front()) << "made for the restored page";
}

TEST_F(PageStateSetTest, RefreshedDecorationsAreEvaluatedAgainOnEveryStoredPage) {
    SetPtr set = PageStateSet::create(page(2));
    set->setRenderer(&book_.renderer());
    set->storeSubPage(5, 1, page(3));
    const auto main = set->getSubPage(0, 0);
    const auto panel = set->getSubPage(5, 1);
    // Decorations are not evaluated until asked for. The refresh then covers the panel page stored
    // under (5, 1) as well as the one being shown.
    EXPECT_EQ(main->getDecorationMap(), nullptr);
    set->refreshDecorations();
    const auto first = main->getDecorationMap();
    EXPECT_NE(first, nullptr);
    EXPECT_NE(panel->getDecorationMap(), nullptr);
    set->refreshDecorations();
    EXPECT_NE(main->getDecorationMap(), first) << "made again, not kept";
}


TEST_F(PageStateSetTest, TheShownPageTakesSelectionAndDisplayModes) {
    struct Case {
        const char* what;
        std::function<bool(PageStateSet&)> act;
        bool answer;
        bool incompleteAfter;
    };
    // The cases run in this order on one set and build on each other: the page starts in mode 0,
    // changes to 3, then is asked for 3 again.
    const Case cases[] = {
        {"the mode the page has", [](PageStateSet& s) { return s.setSelectionMode(0); }, false,
         true},
        {"a new mode", [](PageStateSet& s) { return s.setSelectionMode(3); }, true, false},
        {"the new mode again", [](PageStateSet& s) { return s.setSelectionMode(3); }, false,
         true},
    };
    SetPtr set = PageStateSet::create(page(2));
    set->setRenderer(&book_.renderer());
    for (const Case& c : cases) {
        // The flag is raised before each case. A real change of mode clears it, while a request
        // for the current mode answers false and leaves it standing.
        set->setRenderIncomplete(true);
        EXPECT_EQ(c.act(*set), c.answer) << c.what;
        EXPECT_EQ(set->isRenderIncomplete(), c.incompleteAfter) << c.what;
    }
    EXPECT_EQ(set->getPage(false)->getSelectionMode(), 3);

    // The display mode reaches the page only while the renderer draws into a canvas; the
    // renderer's own mode bit is added.
    const auto shown = set->getPage(false);
    set->updateDisplayMode(4, false);
    EXPECT_EQ(shown->getRenderMode(), 0) << "no canvas yet";
    ASSERT_TRUE(book_.renderer().ensureCanvas(kBufferRGB24, 300, 400));
    set->updateDisplayMode(4, false);
    EXPECT_EQ(shown->getRenderMode(), 4);
    book_.renderer().enableRenderMode();
    set->updateDisplayMode(4, true);
    // The requested mode 4 and the renderer's own bit 1 combine to 5. Before enableRenderMode the
    // page received the plain 4.
    EXPECT_EQ(shown->getRenderMode(), 5);
    book_.renderer().disableRenderMode();
}

// Records the image loader calls that concern the page's display.
class DetachRecorder : public AbstractImageLoader {
  public:
    // The log is held by reference and shared by several recorders; the id tells whose loader was
    // detached.
    explicit DetachRecorder(std::vector<int>& log, int id) : log_(log), id_(id) {}
    void detach() override { log_.push_back(id_); }

  private:
    std::vector<int>& log_;
    int id_;
};

TEST_F(PageStateSetTest, EveryStoredPageLosesItsImageAndDetachesItsLoaders) {
    SetPtr set = PageStateSet::create(page(2));
    set->setRenderer(&book_.renderer());
    set->storeSubPage(5, 1, page(3));
    const auto main = set->getSubPage(0, 0);
    const auto panel = set->getSubPage(5, 1);
    const auto mainImage = main->getPageImage();
    const auto panelImage = panel->getPageImage();
    ASSERT_NE(mainImage, nullptr);
    // The image is made on the first request and kept. After the release a new request makes
    // another, which is how the test sees that both stored pages let go of theirs.
    EXPECT_EQ(main->getPageImage(), mainImage) << "kept until released";
    set->releasePageImages();
    EXPECT_NE(main->getPageImage(), mainImage);
    EXPECT_NE(panel->getPageImage(), panelImage);

    std::vector<int> detached;
    main->setImageLoader(std::make_shared<DetachRecorder>(detached, 1));
    panel->setImageLoader(std::make_shared<DetachRecorder>(detached, 2));
    set->detachViewers();
    // Sorted because it matters only that both loaders were detached, once each, not which page
    // came first.
    std::sort(detached.begin(), detached.end());
    EXPECT_EQ(detached, (std::vector<int>{1, 2}));
}

// A box that records the location events sent through its page, with the dispatch's context.
class EventRecordingBox : public StandardContainer {
  public:
    struct Seen {
        int32_t kind;
        bool selecting;
        bool viewLevel;
    };
    EventRecordingBox()
        : StandardContainer(std::make_shared<RenderPropertyList>(nullptr), kVertical) {}
    bool onLocationEvent(const LocationEvent& event, const Point& point) override {
        // The context is reached through the page at the root of the box, the way a container
        // would find it during an event. Without a page root nothing is recorded, and the size
        // checks in the tests fail as well.
        const auto* root = dynamic_cast<const RenderDocPage*>(getPageRoot());
        const RenderDocPage::EventContext* context = root ? root->getEventContext() : nullptr;
        EXPECT_NE(context, nullptr) << "the page's context is there while the event runs";
        if (context) seen.push_back({event.getKind(), context->selecting, context->viewLevel});
        // Passing the event on keeps the normal handling, so recording does not change what the
        // dispatch does.
        return StandardContainer::onLocationEvent(event, point);
    }
    std::vector<Seen> seen;
};

EventRecordingBox* addRecordingBox(RenderDocPage& page) {
    // The cast holds because adoptChild returns the very box it was just given. The page owns it,
    // so the pointer must not be used after the page is gone.
    auto* box =
        static_cast<EventRecordingBox*>(page.adoptChild(std::make_unique<EventRecordingBox>()));
    box->setParent(&page);
    return box;
}

TEST_F(PageStateSetTest, AnEventSentThroughThePageRootReachesItsContainers) {
    auto shown = page(2);
    EventRecordingBox* box = addRecordingBox(*shown);
    EXPECT_TRUE(shown->dispatchEvent(6, true, true, false));
    ASSERT_EQ(box->seen.size(), 1u);
    EXPECT_EQ(box->seen[0].kind, 6);
    EXPECT_TRUE(box->seen[0].selecting);
    EXPECT_TRUE(box->seen[0].viewLevel);
    // The context exists only during the dispatch. Code that needs it later has to copy the
    // values, as the recording box does.
    EXPECT_EQ(shown->getEventContext(), nullptr) << "cleared when the dispatch ends";

    // The preloader's rebuilt page, handed back while shown, learns where it is.
    SetPtr set = PageStateSet::create(shown);
    auto rebuilt = page(2);
    EventRecordingBox* rebuiltBox = addRecordingBox(*rebuilt);
    // Key (0, 0) is the one being shown, so the replacement page gets one event of kind 0 at once.
    // Under (5, 1) further down, the page is stored without hearing anything.
    set->replaceSubPage(0, 0, rebuilt, true);
    ASSERT_EQ(rebuiltBox->seen.size(), 1u);
    EXPECT_EQ(rebuiltBox->seen[0].kind, 0);
    EXPECT_TRUE(rebuiltBox->seen[0].selecting);
    EXPECT_EQ(box->seen.size(), 1u) << "the old page hears nothing";
    // A sub-page that is not shown is only stored.
    auto other = page(3);
    EventRecordingBox* otherBox = addRecordingBox(*other);
    set->replaceSubPage(5, 1, other, false);
    EXPECT_TRUE(otherBox->seen.empty());
}

TEST_F(PageStateSetTest, TouchingPagesOfAnotherPaginationAreJoinedWhenTheSettingsAllowIt) {
    std::vector<SetPtr> sets = chain({0, 1});
    SetPtr touching = PageStateSet::create(page(2));
    touching->getPageRecord()->recordKey = 77;
    ASSERT_TRUE(sets[1]->insertAfter(touching, true));
    SetPtr far = PageStateSet::create(page(5));
    far->getPageRecord()->recordKey = 78;
    ASSERT_TRUE(touching->insertAfter(far, true));
    auto settings = std::make_shared<LayoutSettings>();
    // All three sets share one settings object, so flipping the switch in the loop reaches each of
    // them, and the links have to be judged anew on each question.
    for (const SetPtr& set : {sets[1], touching, far}) set->setLayoutSettings(settings);
    for (const bool join : {false, true}) {
        settings->startIndexingNearFocus = join;
        // True asks about the link to the next page and false about the one to the previous page.
        // Paragraphs 1 and 2 touch, so the setting decides for them, seen from either side;
        // paragraphs 2 and 5 do not touch and stay apart with the setting on or off.
        EXPECT_EQ(sets[1]->isLinkContiguous(true), join) << join;
        EXPECT_EQ(touching->isLinkContiguous(false), join) << join;
        EXPECT_FALSE(touching->isLinkContiguous(true)) << "ranges apart stay untrusted";
    }
}


// Reaches the drawing of a page from its layout tree, which the process's fixed debug flags
// leave to pages that draw themselves.
class TreeDrawingSet : public PageStateSet {
  public:
    using PageStateSet::registerSet;
    using PageStateSet::renderLayoutTree;
};

// Dark pixels of a drawn page.
int darkPixels(__CairoCanvas& canvas) {
    cairo_surface_t* surface = canvas.surface();
    // Cairo may hold back drawing, so the surface is flushed before its bytes are read directly.
    // Rows are stepped by the stride, which can be larger than four bytes times the width.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int dark = 0;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
            // One channel, the green byte at offset 1, is enough to judge black text on a white
            // page.
            if (data[y * stride + 4 * x + 1] < 128) ++dark;
        }
    }
    return dark;
}

TEST_F(PageStateSetTest, ThePageDrawnFromItsLayoutTreeShowsTheTextItDrawsItself) {
    // The book's text in the device fonts.
    testing::useBookText(true);
    // The destructor switches the book's text back even when an ASSERT leaves the test early, so
    // the tests that follow are not affected.
    struct StandInBack {
        ~StandInBack() { testing::useBookText(false); }
    } standInBack;
    SetPtr laid = book_.renderer().getPageSetAtPosition(PagedBook::position(1, 2, 0), true);
    ASSERT_NE(laid, nullptr);
    const auto shown = laid->getPage(true);
    ASSERT_NE(shown, nullptr);
    // The derived set is made directly, since PageStateSet::create would give the base class, and
    // then registered by hand.
    auto made = std::make_shared<TreeDrawingSet>();
    TreeDrawingSet::registerSet(made);
    TreeDrawingSet& drawer = *made;
    drawer.setRenderer(&book_.renderer());
    const RenderOptions options{RenderSettings()};
    // Both canvases have the same size and format and start out white, so each dark pixel comes
    // from the drawing being compared.
    __CairoCanvas fromTree(300, 400, kBufferRGB24, nullptr, 0);
    fromTree.fillWithColor(1, 1, 1, 1);
    EXPECT_EQ(drawer.renderLayoutTree(*shown, fromTree, options), 1001);
    __CairoCanvas itself(300, 400, kBufferRGB24, nullptr, 0);
    itself.fillWithColor(1, 1, 1, 1);
    EXPECT_EQ(shown->render(itself, options), 1001);
    const int tree = darkPixels(fromTree);
    const int own = darkPixels(itself);
    // Guards the comparison below: two empty canvases would agree at zero.
    EXPECT_GT(own, 500);
    // The tolerance is a tenth of the page's own count: with 5000 dark pixels, anything from 4500
    // to 5500 passes.
    EXPECT_NEAR(tree, own, own / 10) << "the same lines of text, drawn either way";
}

}  // namespace
}  // namespace qz

// A book opened through the session, document and document renderer, read page by page: the
// page that holds a position, turning forward and back, stepping through sections, blank pages
// on the way; and, over the pagination of the book, pages unloaded and restored under a small
// memory budget, and without one beyond the last pages a walk laid out.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/LayoutStateRecord.h"
#include "qz/render/document/LoadedPageWindow.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/layout/DocumentPage.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;
using Range = std::pair<uint32_t, uint32_t>;

Range rangeOf(const DocumentPage& page) {
    auto set = page.getPageStateSet();
    return set ? Range{set->getFirstPid(), set->getLastPid()} : Range{0, 0};
}

// The renderer over chapters whose pages are laid out by hand into its page cache: two
// paragraphs a page in chapters 1 and 3, one in chapter 2.
class PageNavigationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(300, 400);
        chapters_ = {book_.handChain(1, 2), book_.handChain(2, 1), book_.handChain(3, 2)};
    }
    void TearDown() override {
        chapters_.clear();
        book_.close();
    }

    // The ranges of every page from the current one to the end of the book.
    std::vector<Range> turnToEnd() {
        std::vector<Range> ranges{rangeOf(book_.renderer().getCurrentPage())};
        while (book_.renderer().goToNextPage(true, false)) {
            ranges.push_back(rangeOf(book_.renderer().getCurrentPage()));
        }
        return ranges;
    }

    PagedBook book_{{ChapterSize{14}, ChapterSize{3}, ChapterSize{9}}};
    std::vector<std::vector<std::shared_ptr<PageStateSet>>> chapters_;
};

TEST_F(PageNavigationTest, PositionsAreFoundOnThePageThatHoldsThem) {
    struct Case {
        const char* what;
        int chapter;
        int paragraph;
        uint32_t offset;
    };
    const Case cases[] = {
        {"first character of the book", 1, 0, 0},
        {"middle of the first chapter", 1, 7, 20},
        {"last paragraph of the first chapter", 1, 13, 5},
        {"short middle chapter", 2, 1, 3},
        {"last chapter, end", 3, 8, 10},
        {"back in the first chapter", 1, 3, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qzsdk::Position position = PagedBook::position(c.chapter, c.paragraph, c.offset);
        ASSERT_TRUE(book_.renderer().goToPosition(position));
        const DocumentPage page = book_.renderer().getCurrentPage();
        const uint32_t pid = book_.pidOf(position);
        const Range range = rangeOf(page);
        EXPECT_LE(range.first, pid);
        EXPECT_GE(range.second, pid);
        EXPECT_TRUE(page.containsPosition(position));
        EXPECT_EQ(page.getSectionID(), book_.section(c.chapter));
    }
}

TEST_F(PageNavigationTest, TurningForwardThenBackReturnsTheSamePages) {
    ASSERT_TRUE(book_.renderer().goToFirstPage());
    const std::vector<Range> forward = turnToEnd();
    ASSERT_EQ(forward.size(), 7u + 3u + 5u);
    // The pages follow one another without gaps or overlaps, across the chapters too.
    for (size_t i = 1; i < forward.size(); ++i) {
        EXPECT_LE(forward[i - 1].first, forward[i - 1].second);
        EXPECT_LE(forward[i - 1].second + 1, forward[i].first) << "page " << i;
    }
    // The book ends: one more turn fails and keeps the page.
    EXPECT_FALSE(book_.renderer().goToNextPage(true, false));
    EXPECT_EQ(rangeOf(book_.renderer().getCurrentPage()), forward.back());

    std::vector<Range> backward{rangeOf(book_.renderer().getCurrentPage())};
    while (book_.renderer().goToPreviousPage(true, false)) {
        backward.push_back(rangeOf(book_.renderer().getCurrentPage()));
    }
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
}

TEST_F(PageNavigationTest, SectionStepsGoToTheFirstPageOfTheNeighbouringSection) {
    DocRenderImpl& renderer = book_.renderer();
    EXPECT_FALSE(renderer.goToPreviousSection()) << "no page yet";
    ASSERT_TRUE(renderer.goToNextSection()) << "the first section from no page";
    ASSERT_TRUE(renderer.goToPosition(PagedBook::position(1, 9, 0)));
    const struct {
        bool forward;
        bool moves;
        int chapter;
    } steps[] = {{true, true, 2}, {true, true, 3}, {true, false, 3},
                 {false, true, 2}, {false, true, 1}, {false, false, 1}};
    for (const auto& step : steps) {
        const bool moved = step.forward ? renderer.goToNextSection() : renderer.goToPreviousSection();
        EXPECT_EQ(moved, step.moves);
        const DocumentPage page = renderer.getCurrentPage();
        EXPECT_EQ(page.getSectionID(), book_.section(step.chapter));
        EXPECT_TRUE(page.containsPosition(PagedBook::position(step.chapter, 0, 0)));
        EXPECT_TRUE(page.getPageStateSet()->isFirstPageOfSection());
    }
}

TEST_F(PageNavigationTest, TurnsAndJumpsMoveOffBlankPages) {
    // Chapter 3 again, with a blank page in the middle.
    std::vector<std::shared_ptr<PageStateSet>> sets{
        PageStateSet::create(book_.handPage(3, 0, 1)),
        PageStateSet::create(book_.handPage(3, 2, 2, true)),
        PageStateSet::create(book_.handPage(3, 3, 8, false, true))};
    for (auto& set : sets) set->setRenderer(&book_.renderer());
    ASSERT_TRUE(sets[1]->insertAfter(sets[2], true));
    ASSERT_TRUE(sets[0]->insertAfter(sets[1], true));
    book_.renderer().getSectionCache(book_.section(3), true)->firstPage = sets[0];
    DocRenderImpl& renderer = book_.renderer();

    ASSERT_TRUE(renderer.goToPosition(PagedBook::position(3, 0, 0)));
    EXPECT_EQ(renderer.getCurrentPage().getPageStateSet(), sets[0]);
    ASSERT_TRUE(renderer.goToNextPage(true, false));
    EXPECT_EQ(renderer.getCurrentPage().getPageStateSet(), sets[2]);
    ASSERT_TRUE(renderer.goToPreviousPage(true, false));
    EXPECT_EQ(renderer.getCurrentPage().getPageStateSet(), sets[0]);
    ASSERT_TRUE(renderer.goToPosition(PagedBook::position(3, 2, 4)));
    EXPECT_EQ(renderer.getCurrentPage().getPageStateSet(), sets[2]) << "the nearest page with content";

    // An element that no section holds keeps the page.
    EXPECT_FALSE(renderer.goToPosition(qzsdk::Position(5000, qzsdk::ElementOffset::scalar(0))));
    EXPECT_EQ(renderer.getCurrentPage().getPageStateSet(), sets[2]);
}

TEST_F(PageNavigationTest, DocumentPagesMoveOnTheirOwnAndShareTheirSet) {
    const DocumentPage empty;
    EXPECT_EQ(empty.firstPosition(), qzsdk::Position());
    EXPECT_EQ(empty.getSectionID(), 0u);
    EXPECT_TRUE(empty.atDocumentStart());
    EXPECT_TRUE(empty.atDocumentEnd());
    EXPECT_EQ(empty.getSectionIndex(), -1);
    EXPECT_FALSE(DocumentPage().goToNextPage(true));

    DocumentPage page = book_.renderer().getPageAtSectionIndex(0);
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(page.atDocumentStart());
    EXPECT_FALSE(page.atDocumentEnd());
    DocumentPage copy = page;
    EXPECT_EQ(copy.getPageStateSet(), page.getPageStateSet());
    ASSERT_TRUE(copy.goToNextPage(true));
    EXPECT_EQ(page.getPageStateSet(), chapters_[0][0]) << "the original stays";
    EXPECT_EQ(copy.getPageStateSet(), chapters_[0][1]);
    EXPECT_FALSE(copy.atDocumentStart());
    ASSERT_TRUE(copy.goToNextSection());
    EXPECT_EQ(copy.getSectionIndex(), 1);
    ASSERT_TRUE(copy.goToPosition(PagedBook::position(3, 8, 0)));
    EXPECT_EQ(copy.getPageStateSet(), chapters_[2].back());
    EXPECT_TRUE(copy.atDocumentEnd());
    EXPECT_FALSE(copy.goToNextPage(true));
    ASSERT_TRUE(copy.goToPreviousSection());
    EXPECT_EQ(copy.getPageStateSet(), chapters_[1][0]);
    EXPECT_FALSE(copy.refreshPage());
    EXPECT_FALSE(copy.hasPageMarginDisabled("qz.other_overlay"));
    EXPECT_FALSE(copy.hasPageMarginDisabled("qz.header_overlay"));
}

// The renderer over the book as the pagination lays it out.
class PaginatedBookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Small pages, so that every chapter takes several.
        book_.open(200, 150);
        // Stories are poured into lines by the pagination checks' text stand-in.
        // The stand-in takes the place of any text content the session registered.
        pagetest::useFlowTextStandIn(true);
        // These checks need pages with text from the pagination of the book's stories.
        ASSERT_TRUE(book_.renderer().goToFirstPage());
        ASSERT_TRUE(book_.renderer().getCurrentPage().getPageStateSet()->hasValidRange())
            << "the pagination lays out no text of this book";
    }
    void TearDown() override {
        CacheManager::instance().setLimits(0, 0);
        pagetest::useFlowTextStandIn(false);
        book_.close();
    }

    std::vector<Range> turnToEnd(DocRenderImpl& renderer) {
        std::vector<Range> ranges{rangeOf(renderer.getCurrentPage())};
        while (renderer.goToNextPage(true, false)) ranges.push_back(rangeOf(renderer.getCurrentPage()));
        return ranges;
    }

    PagedBook book_{{ChapterSize{14}, ChapterSize{3}, ChapterSize{9}}};
};

TEST_F(PaginatedBookTest, PagesFromAMiddlePositionMatchThePagesFromTheStart) {
    ASSERT_TRUE(book_.renderer().goToFirstPage());
    const std::vector<Range> fromStart = turnToEnd(book_.renderer());
    PagedBook fresh({ChapterSize{14}, ChapterSize{3}, ChapterSize{9}});
    book_.close();
    fresh.open(200, 150);
    // The stand-in takes the place of any text content the session registered.
    pagetest::useFlowTextStandIn(true);
    ASSERT_TRUE(fresh.renderer().goToPosition(PagedBook::position(3, 4, 0)));
    std::vector<Range> fromMiddle{rangeOf(fresh.renderer().getCurrentPage())};
    while (fresh.renderer().goToNextPage(true, false)) {
        fromMiddle.push_back(rangeOf(fresh.renderer().getCurrentPage()));
    }
    ASSERT_GT(fromStart.size(), 8u);
    ASSERT_GT(fromMiddle.size(), 2u);
    ASSERT_LT(fromMiddle.size(), fromStart.size());
    const std::vector<Range> tail(fromStart.end() - static_cast<long>(fromMiddle.size()),
                                  fromStart.end());
    EXPECT_EQ(fromMiddle, tail);
}

TEST_F(PaginatedBookTest, PagesUnloadedUnderASmallBudgetAreRestoredEqual) {
    ASSERT_TRUE(book_.renderer().goToFirstPage());
    std::vector<std::shared_ptr<PageStateSet>> sets{
        book_.renderer().getCurrentPage().getPageStateSet()};
    std::vector<std::pair<qzsdk::Position, qzsdk::Position>> shown{
        {sets.back()->getFirstPosition(), sets.back()->getLastPosition()}};
    // From now on the cache manager keeps about one page.
    CacheManager::instance().setLimits(sets.back()->getMemoryEstimate() + 1, 0);
    while (book_.renderer().goToNextPage(true, false)) {
        sets.push_back(book_.renderer().getCurrentPage().getPageStateSet());
        shown.emplace_back(sets.back()->getFirstPosition(), sets.back()->getLastPosition());
    }
    ASSERT_GT(sets.size(), 4u);
    size_t unloaded = 0;
    for (const auto& set : sets) unloaded += set->getLoadState() == PageStateSet::kUnloaded;
    EXPECT_GT(unloaded, sets.size() / 2);
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(sets[i]->getPage(true), nullptr);
        EXPECT_EQ(sets[i]->getLoadState(), PageStateSet::kLoaded);
        EXPECT_EQ(sets[i]->getFirstPosition(), shown[i].first);
        EXPECT_EQ(sets[i]->getLastPosition(), shown[i].second);
    }
    // Walking back over restored pages meets the same sets.
    for (size_t i = sets.size() - 1; i > 0; --i) {
        ASSERT_TRUE(book_.renderer().goToPreviousPage(true, false));
        EXPECT_EQ(book_.renderer().getCurrentPage().getPageStateSet(), sets[i - 1]);
    }
}

// Without any budget a walk through the book keeps only the pages it laid out or showed last;
// the others wait as records and come back as the pages they were.
TEST_F(PaginatedBookTest, AWalkWithoutABudgetKeepsOnlyItsLastPagesLoaded) {
    ASSERT_TRUE(book_.renderer().goToFirstPage());
    std::vector<std::shared_ptr<PageStateSet>> sets{
        book_.renderer().getCurrentPage().getPageStateSet()};
    std::vector<std::pair<qzsdk::Position, qzsdk::Position>> shown{
        {sets.back()->getFirstPosition(), sets.back()->getLastPosition()}};
    while (book_.renderer().goToNextPage(true, false)) {
        sets.push_back(book_.renderer().getCurrentPage().getPageStateSet());
        shown.emplace_back(sets.back()->getFirstPosition(), sets.back()->getLastPosition());
    }
    ASSERT_GT(sets.size(), LoadedPageWindow::kDefaultPages + 2);
    size_t loaded = 0;
    for (const auto& set : sets) loaded += set->getLoadState() == PageStateSet::kLoaded;
    EXPECT_LE(loaded, LoadedPageWindow::kDefaultPages);
    EXPECT_EQ(sets.back()->getLoadState(), PageStateSet::kLoaded) << "the page shown stays";
    for (size_t i = sets.size() - 1; i > 0; --i) {
        SCOPED_TRACE(i - 1);
        ASSERT_TRUE(book_.renderer().goToPreviousPage(true, false));
        const auto set = book_.renderer().getCurrentPage().getPageStateSet();
        EXPECT_EQ(set, sets[i - 1]);
        ASSERT_NE(set->getPage(true), nullptr);
        EXPECT_EQ(set->getFirstPosition(), shown[i - 1].first);
        EXPECT_EQ(set->getLastPosition(), shown[i - 1].second);
    }
}

TEST_F(PaginatedBookTest, ARefreshAfterALayoutChangeShowsTheReadingPositionAgain) {
    DocRenderImpl& renderer = book_.renderer();
    const qzsdk::Position position = PagedBook::position(1, 9, 12);
    ASSERT_TRUE(renderer.goToPosition(position));
    const auto before = renderer.getCurrentPage().getPageStateSet();
    renderer.refreshAfterLayoutChange(false, true);
    const DocumentPage after = renderer.getCurrentPage();
    ASSERT_FALSE(after.isEmpty());
    EXPECT_NE(after.getPageStateSet(), before) << "laid out again";
    EXPECT_TRUE(after.containsPosition(position));
    EXPECT_EQ(renderer.getLastPosition(), position);

    // Dropping the shown section's pages empties the current page.
    renderer.onSectionDropped(book_.section(2));
    EXPECT_FALSE(renderer.getCurrentPage().isEmpty());
    renderer.onSectionDropped(book_.section(1));
    EXPECT_TRUE(renderer.getCurrentPage().isEmpty());
}

// A refresh drops what was laid out and shows its section's first page anew; the page it
// left is answered.
TEST_F(PaginatedBookTest, ARefreshLaysOutTheSectionOfThePageAgain) {
    DocRenderImpl& renderer = book_.renderer();
    ASSERT_TRUE(renderer.goToPosition(PagedBook::position(3, 4, 0)));
    const DocumentPage before = renderer.getCurrentPage();
    ASSERT_TRUE(renderer.goToSection(book_.section(3)));
    const auto firstBefore = renderer.getCurrentPage().getPageStateSet();
    ASSERT_TRUE(renderer.goToPosition(PagedBook::position(3, 4, 0)));
    const DocumentPage left = renderer.refreshPage();
    EXPECT_EQ(left.getPageStateSet(), before.getPageStateSet());
    const DocumentPage now = renderer.getCurrentPage();
    ASSERT_FALSE(now.isEmpty());
    EXPECT_EQ(now.getSectionID(), book_.section(3));
    EXPECT_NE(now.getPageStateSet(), firstBefore) << "laid out again";
    EXPECT_EQ(now.getPageStateSet()->getFirstPid(), firstBefore->getFirstPid());
}

TEST_F(PaginatedBookTest, ARecordStoredBackwardsIsReportedAndRebuilt) {
    ASSERT_TRUE(book_.renderer().goToPosition(PagedBook::position(1, 5, 0)));
    auto original = book_.renderer().getCurrentPage().getPageStateSet();
    auto stored = std::make_shared<PageRecord>();
    stored->snapshot = std::make_unique<PageLayoutSnapshot>(*original->getPageRecord()->snapshot);
    stored->recordKey = original->getPageRecord()->recordKey;
    stored->sectionRef = original->getSectionId();
    stored->startPositionId = original->getLastPid();
    stored->endPositionId = original->getFirstPid() - 1;
    stored->positionIdsValid = 1;
    stored->restoredFromCache = 1;

    ::testing::internal::CaptureStdout();
    auto set = PageStateSet::createFromRecord(stored, original->getSectionContext());
    set->setRenderer(&book_.renderer());
    const bool valid = set->hasValidRange();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(valid);
    EXPECT_NE(log.find("QZ-ERROR:   Invalid position range stored at PageRecord"),
              std::string::npos);

    ASSERT_NE(set->getPage(true), nullptr);
    EXPECT_TRUE(set->hasValidRange());
    EXPECT_EQ(set->getFirstPid(), original->getFirstPid());
    EXPECT_EQ(set->getLastPid(), original->getLastPid());
    EXPECT_EQ(set->getFirstPosition(), original->getFirstPosition());
}

// A jump that lies within the document's estimate of positions (this small book stays below
// its floor) is not far: the pages on the way are laid out from the section's first page and
// chained, none from an estimated start.
TEST_F(PaginatedBookTest, AJumpWithinTheDocumentsEstimateLaysOutThePagesOnTheWay) {
    const qzsdk::Position target = PagedBook::position(1, 13, 0);
    ASSERT_TRUE(book_.renderer().goToPosition(target));
    const auto shown = book_.renderer().getCurrentPage().getPageStateSet();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(book_.renderer().getCurrentPage().containsPosition(target));
    const auto entry = book_.renderer().getSectionCache(book_.section(1), false);
    ASSERT_NE(entry, nullptr);
    int pagesBefore = 0;
    bool reached = false;
    for (auto set = entry->firstPage; set && !reached;
         set = set->getNextPage(PageStateSet::NavCachedLink)) {
        reached = set == shown;
        if (reached) break;
        if (auto next = set->getNextPage(PageStateSet::NavCachedLink)) {
            EXPECT_EQ(next->getFirstPid(), set->getLastPid() + 1) << "page " << pagesBefore;
        }
        ++pagesBefore;
    }
    EXPECT_TRUE(reached);
    EXPECT_GT(pagesBefore, 2);
}

}  // namespace
}  // namespace qz

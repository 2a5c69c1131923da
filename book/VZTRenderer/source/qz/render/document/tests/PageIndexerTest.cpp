// Background indexing of a whole book: the index it settles on equals the foreground
// pagination while the host reads; a change of layout settings replaces the index; an edit
// drops only its section's pages; the work is handed out focus section first.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qz/render/document/ContentProvider.h"
#include "qz/render/document/IndexTask.h"
#include "qz/render/document/IndexerWorkProvider.h"
#include "qz/render/document/tests/ChangeEdit.h"
#include "qz/render/document/tests/IndexingBook.h"
#include "qz/render/document/tests/WorkTestSupport.h"
#include "qz/render/settings/LayoutSettings.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;
using testing::RecordingListener;

class IndexerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(200, 150);
        testing::useFlowTextStandIn(true);
        indexer_ = book_.renderer().getDocumentIndexer();
        ASSERT_NE(indexer_, nullptr);
        indexer_->setListener(&listener_);
    }
    void TearDown() override {
        if (indexer_) indexer_->stop();
        indexer_.reset();
        testing::useFlowTextStandIn(false);
        book_.close();
    }
    bool settle() {
        return testing::waitFor([this] { return testing::indexSettled(*indexer_); });
    }

    PagedBook book_{testing::indexingChapters(9, 78)};
    std::shared_ptr<DocumentIndexer> indexer_;
    RecordingListener listener_;
};

TEST_F(IndexerTest, TheIndexSettlesOnTheForegroundPaginationWhileTheHostReads) {
    DocRenderImpl& renderer = book_.renderer();
    ASSERT_TRUE(indexer_->start());
    ASSERT_TRUE(renderer.goToFirstPage());
    // The host reads on while the index grows; the count it sees never shrinks within one
    // index.
    uint32_t seen = 0;
    for (int turn = 0; turn < 40 && renderer.goToNextPage(true, false); ++turn) {
        const uint32_t count = indexer_->getDocumentIndex()->getPageCount();
        EXPECT_GE(count, seen);
        seen = count;
    }
    ASSERT_TRUE(settle());
    const auto indexed = testing::indexedPages(*indexer_->getIndexedDocument());
    const auto foreground = testing::foregroundPages(renderer);
    EXPECT_GE(foreground.size(), 250u);
    EXPECT_EQ(indexed, foreground);
    const auto snapshot = indexer_->getDocumentIndex();
    EXPECT_FALSE(snapshot->isIndexing());
    EXPECT_EQ(snapshot->getPageCount(), foreground.size());
    EXPECT_EQ(listener_.count('F'), 1u);
    EXPECT_EQ(listener_.count('S'), 9u);

    // The page of a position comes from the index.
    auto provider = renderer.getContentProvider();
    for (const auto& position : {PagedBook::position(1, 0, 0), PagedBook::position(4, 9, 30),
                                 PagedBook::position(9, 80, 2)}) {
        const Layout::IPageIndex index = provider->getIndexForPosition(position);
        ASSERT_TRUE(index.isValid());
        auto page = provider->getPage(index);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->containsPositionId(book_.pidOf(position)));
        EXPECT_EQ(provider->comparePositions(position, position), Layout::Same);
    }
}

// The renderer's thread makes the indexer without building its first index: the first to ask
// for work or for the index builds it, and a focus set before then is where indexing starts.
TEST_F(IndexerTest, TheFirstIndexIsBuiltWhenFirstNeededAndStartsAtTheFocus) {
    EXPECT_EQ(indexer_->getState()->getIndex(), nullptr);
    indexer_->setFocusPosition(PagedBook::position(6, 10, 0));
    EXPECT_EQ(indexer_->getState()->getIndex(), nullptr);
    ASSERT_TRUE(indexer_->start());
    ASSERT_TRUE(settle());
    const std::vector<uint64_t> finished = listener_.values('S');
    ASSERT_EQ(finished.size(), 9u);
    EXPECT_EQ(finished.front(), 5u) << "chapter 6, the focus, alone first";
    EXPECT_EQ(listener_.count('R'), 0u) << "no section was started over";
    EXPECT_EQ(listener_.count('I'), 0u) << "the first index replaces none";

    // Asked for first, the index is built on the asking thread, with the reader's focus.
    DocumentIndexer other(&book_.renderer(), 2, 2);
    other.setFocusPosition(PagedBook::position(3, 0, 0));
    auto index = other.getIndexedDocument();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->getSectionCount(), 9u);
    auto focus = other.getState()->getFocusSection();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->getSectionIndex(), 2u);
    EXPECT_EQ(other.getState()->getFocus().layoutKey, index->getLayoutKey());
}

// Started before the reader's first page, the indexer builds nothing until that page is out,
// and then begins at it: the page is laid out with the process to itself.
TEST_F(IndexerTest, StartedBeforeTheFirstPageTheIndexerWaitsForIt) {
    ASSERT_TRUE(indexer_->start());
    EXPECT_TRUE(indexer_->isRunning());
    EXPECT_EQ(indexer_->getState()->getIndex(), nullptr);
    ASSERT_TRUE(book_.renderer().goToPosition(PagedBook::position(6, 10, 0)));
    ASSERT_TRUE(settle());
    const std::vector<uint64_t> finished = listener_.values('S');
    ASSERT_EQ(finished.size(), 9u);
    EXPECT_EQ(finished.front(), 5u) << "the first page's chapter first";
    EXPECT_EQ(listener_.count('R'), 0u);
    EXPECT_EQ(listener_.count('I'), 0u);
}

TEST_F(IndexerTest, ASettingsChangeReplacesTheIndexAndDropsItsPages) {
    DocRenderImpl& renderer = book_.renderer();
    ASSERT_TRUE(indexer_->start());
    ASSERT_TRUE(renderer.goToFirstPage());
    // Wait for a page of the first section itself: the count can grow elsewhere first.
    ASSERT_TRUE(testing::waitFor([&] {
        const auto section = indexer_->getIndexedDocument()->getSectionAt(0);
        return indexer_->getDocumentIndex()->getPageCount() > 5 && section && section->getPage(0);
    }));
    auto old = indexer_->getIndexedDocument();
    const auto oldCache = indexer_->getState()->getPageCache();
    ASSERT_NE(oldCache, nullptr);
    const auto oldFirst = old->getSectionAt(0)->getPage(0);
    ASSERT_NE(oldFirst, nullptr);
    const Layout::IPageIndex oldPage = oldFirst->getIndex();
    ASSERT_NE(indexer_->getPage(oldPage), nullptr);

    LayoutSettings taller = *renderer.getLayoutSettings();
    taller.pageHeight.assign(260);
    ASSERT_EQ(renderer.setLayoutSettings(taller), 1001);
    auto replaced = indexer_->getIndexedDocument();
    ASSERT_NE(replaced, old);
    EXPECT_NE(replaced->getLayoutKey(), old->getLayoutKey());
    EXPECT_EQ(listener_.values('I').back(), replaced->getLayoutKey());
    // The new index's pages are laid out in a cache of their own.
    const auto newCache = indexer_->getState()->getPageCache();
    ASSERT_NE(newCache, nullptr);
    EXPECT_NE(newCache, oldCache);
    // Pages of the old pagination are refused.
    EXPECT_EQ(indexer_->getPage(oldPage), nullptr);
    EXPECT_EQ(renderer.getContentProvider()->getPage(oldPage), nullptr);

    ASSERT_TRUE(settle());
    for (const auto& section : replaced->getSections()) {
        for (const auto& page : section->getPages()) {
            EXPECT_EQ(page->getIndex().layoutKey, replaced->getLayoutKey());
        }
    }
    EXPECT_EQ(testing::indexedPages(*replaced), testing::foregroundPages(renderer));
}

TEST_F(IndexerTest, AnEditDropsOnlyTheIndexedPagesOfItsSection) {
    DocRenderImpl& renderer = book_.renderer();
    renderer.setEditingEnabled(true);
    ASSERT_TRUE(renderer.goToFirstPage());
    ASSERT_TRUE(indexer_->start());
    ASSERT_TRUE(settle());
    auto index = indexer_->getIndexedDocument();
    const auto before = testing::indexedPages(*index);
    std::vector<uint32_t> counts;
    for (const auto& section : index->getSections()) counts.push_back(section->getPageCount());

    using edittest::ChangeEdit;
    const qzsdk::Position changed = PagedBook::position(3, 12, 4);
    EXPECT_EQ(renderer.onEdit(std::make_shared<ChangeEdit>(1, std::vector<qzsdk::PositionRange>{})),
              1001);
    EXPECT_EQ(renderer.onEdit(std::make_shared<ChangeEdit>(
                  0, std::vector<qzsdk::PositionRange>{
                         {changed, qzsdk::ElementOffset::scalar(3)}})),
              1001);
    const auto sections = index->getSections();
    for (size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 2) {
            EXPECT_EQ(sections[i]->getState(), Layout::Partial);
            EXPECT_LT(sections[i]->getPageCount(), counts[i]);
            EXPECT_GT(sections[i]->getPageCount(), 0u);
            EXPECT_EQ(sections[i]->getPageContaining(book_.pidOf(changed)), nullptr);
        } else {
            EXPECT_EQ(sections[i]->getState(), Layout::Complete);
            EXPECT_EQ(sections[i]->getPageCount(), counts[i]);
        }
    }
    // The end of the edit starts the indexer again, and the section is indexed anew.
    EXPECT_EQ(renderer.onEdit(std::make_shared<ChangeEdit>(3, std::vector<qzsdk::PositionRange>{})),
              1001);
    ASSERT_TRUE(settle());
    EXPECT_EQ(testing::indexedPages(*indexer_->getIndexedDocument()), before);
}

// A page list the renderer's page states changed builds the index anew: once at the report,
// and again when the next page is shown.
TEST_F(IndexerTest, AChangedPageListBuildsTheIndexAgain) {
    DocRenderImpl& renderer = book_.renderer();
    ASSERT_TRUE(indexer_->start());
    ASSERT_TRUE(renderer.goToFirstPage());
    auto old = indexer_->getIndexedDocument();
    const size_t replaced = listener_.count('I');
    const uint32_t section = renderer.getCurrentPage().getSectionID();
    renderer.onSectionPagesChanged(section);
    renderer.onSectionPagesChanged(section);
    EXPECT_EQ(listener_.count('I'), replaced + 1) << "one report until a page is shown";
    auto rebuilt = indexer_->getIndexedDocument();
    EXPECT_NE(rebuilt, old);
    EXPECT_EQ(rebuilt->getLayoutKey(), old->getLayoutKey());
    EXPECT_EQ(rebuilt->getSectionCount(), old->getSectionCount());
    ASSERT_TRUE(renderer.goToNextPage(true, false));
    EXPECT_EQ(listener_.count('I'), replaced + 2);
    EXPECT_NE(indexer_->getIndexedDocument(), rebuilt);
}

// What the renderer's bridge asks of a settled index, with no worker running: pages between two
// positions announced, a section dropped, settings of the same layout and a repeated focus
// left alone, the listeners called, and one item run alone.
TEST_F(IndexerTest, TheBridgesRequestsOnASettledIndex) {
    DocRenderImpl& renderer = book_.renderer();
    ASSERT_TRUE(indexer_->start());
    ASSERT_TRUE(renderer.goToFirstPage());
    ASSERT_TRUE(settle());
    ASSERT_TRUE(indexer_->stop());
    auto index = indexer_->getIndexedDocument();
    auto provider = renderer.getContentProvider();

    // Every indexed page from the page of the start to the page of the end.
    const qzsdk::Position start = PagedBook::position(2, 40, 0);
    const qzsdk::Position end = PagedBook::position(4, 10, 0);
    const Layout::IPageIndex first = provider->getIndexForPosition(start);
    const Layout::IPageIndex last = provider->getIndexForPosition(end);
    ASSERT_TRUE(first.isValid() && last.isValid());
    size_t between = 0;
    for (uint32_t s = first.sectionIndex; s <= last.sectionIndex; ++s) {
        auto section = index->getSectionAt(s);
        const int32_t from = s == first.sectionIndex ? first.pageIndex : section->getFirstPageIndex();
        const int32_t to = s == last.sectionIndex ? last.pageIndex : section->getLastPageIndex();
        between += static_cast<size_t>(to - from + 1);
    }
    const size_t announced = listener_.count('P');
    indexer_->notifyPagesInRange(start, end);
    EXPECT_EQ(listener_.count('P') - announced, between);
    indexer_->notifyPagesInRange(qzsdk::Position(99999, qzsdk::ElementOffset::scalar(0)), end);
    EXPECT_EQ(listener_.count('P') - announced, between) << "an unplaced start announces nothing";

    // Settings of the same layout keep the index; a focus set twice restarts work once.
    const size_t replaced = listener_.count('I');
    indexer_->setLayoutSettings(*renderer.getLayoutSettings());
    EXPECT_EQ(indexer_->getIndexedDocument(), index);
    EXPECT_EQ(listener_.count('I'), replaced);
    (void)indexer_->getState()->takeResetRequest();
    indexer_->setFocusPosition(PagedBook::position(7, 3, 0));
    EXPECT_EQ(indexer_->getState()->getFocus().sectionId, book_.section(7));
    EXPECT_TRUE(indexer_->getState()->takeResetRequest()) << "another section";
    indexer_->setFocusPosition(PagedBook::position(7, 3, 0));
    EXPECT_FALSE(indexer_->getState()->takeResetRequest()) << "the same focus again";

    // A section the index does not hold changes nothing; a held one loses its pages alone.
    const auto pages = testing::indexedPages(*index);
    const size_t resets = listener_.count('R');
    indexer_->invalidateSection(424242);
    EXPECT_EQ(listener_.count('R'), resets);
    EXPECT_EQ(testing::indexedPages(*index), pages);
    indexer_->invalidateSection(book_.section(5));
    EXPECT_EQ(listener_.count('R'), resets + 1);
    EXPECT_EQ(listener_.values('R').back(), 4u);
    EXPECT_EQ(index->getSectionAt(4)->getPageCount(), 0u);
    EXPECT_EQ(index->getSectionAt(4)->getState(), Layout::NotIndexed);
    EXPECT_EQ(index->getSectionAt(3)->getState(), Layout::Complete);

    indexer_->notifyAll();
    EXPECT_EQ(listener_.count('N'), 1u);

    // Only the item given runs: the dropped section stays without pages.
    auto item = std::make_shared<worktest::StepItem>("alone", 2);
    indexer_->runOnly(item);
    ASSERT_TRUE(indexer_->start());
    ASSERT_TRUE(testing::waitFor([&] { return item->isDone(); }));
    ASSERT_TRUE(testing::waitFor([&] { return !index->isIndexing(); }));
    EXPECT_EQ(item->stepsRun.load(), 2);
    EXPECT_EQ(index->getSectionAt(4)->getPageCount(), 0u);
}

// The work provider hands the focus section out alone, then its neighbours nearest first, or
// every section from the beginning without a focus; complete sections get no task.
TEST(IndexWorkOrderTest, TheFocusSectionGoesFirstThenItsNeighbours) {
    using Batches = std::vector<std::vector<uint32_t>>;
    struct Case {
        const char* what;
        uint32_t focus;
        std::vector<uint32_t> complete;
        Batches batches;
    } const cases[] = {
        {"focus in the middle", 5, {}, {{5}, {6, 4}, {7, 3}, {8, 2}, {9, 1}, {10}}},
        {"no focus", 0, {}, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}},
        {"focus complete", 5, {5}, {{6, 4}, {7, 3}, {8, 2}, {9, 1}, {10}}},
        {"complete sections skipped", 5, {2, 7}, {{5}, {6, 4}, {8, 3}, {9, 1}, {10}}},
        {"focus outside the index", 42, {1}, {{2, 3}, {4, 5}, {6, 7}, {8, 9}, {10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = std::make_shared<DocumentIndexerState>(nullptr);
        auto index = std::make_shared<Layout::IndexedDocument>(
            std::make_shared<const LayoutSettings>(state->getLayoutSettings()));
        Layout::IndexedDocument::SectionList sections;
        for (uint32_t id = 1; id <= 10; ++id) {
            sections.push_back(
                std::make_shared<Layout::IndexedSection>(index->getLayoutSettings(), id - 1, id));
        }
        for (uint32_t id : c.complete) sections[id - 1]->setState(Layout::Complete);
        index->replaceSections(sections);
        state->setIndex(index);
        CachedPosition focus = CachedPosition::empty(index->getLayoutKey());
        focus.sectionId = c.focus;
        state->setFocus(focus);
        RecordingListener listener;
        state->getCallbacks()->addListener(&listener);
        state->requestReset();
        DocumentIndexerWorkProvider provider(state);

        Batches batches;
        WorkItemList out;
        for (int round = 0; round < 20; ++round) {
            provider.getWork(2, out);
            if (out.empty()) break;
            std::vector<uint32_t> ids;
            for (const auto& item : out) {
                auto* task = dynamic_cast<IndexSingleSectionWorkItem*>(item.get());
                ASSERT_NE(task, nullptr);
                ids.push_back(task->getSection()->getSectionId());
                item->markDone();
            }
            batches.push_back(ids);
            EXPECT_TRUE(index->isIndexing());
        }
        EXPECT_EQ(batches, c.batches);
        EXPECT_FALSE(index->isIndexing());
        provider.getWork(2, out);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(listener.values('F'), std::vector<uint64_t>{index->getLayoutKey()});
    }
}

// While the focus task runs, a request for two items gets only that one; a reset starts over
// with the focus section.
TEST(IndexWorkOrderTest, TheFocusTaskRunsAloneAndAResetStartsOver) {
    auto state = std::make_shared<DocumentIndexerState>(nullptr);
    auto index = std::make_shared<Layout::IndexedDocument>(
        std::make_shared<const LayoutSettings>(state->getLayoutSettings()));
    Layout::IndexedDocument::SectionList sections;
    for (uint32_t id = 1; id <= 4; ++id) {
        sections.push_back(
            std::make_shared<Layout::IndexedSection>(index->getLayoutSettings(), id - 1, id));
    }
    index->replaceSections(sections);
    state->setIndex(index);
    CachedPosition focus = CachedPosition::empty(index->getLayoutKey());
    focus.sectionId = 3;
    state->setFocus(focus);
    state->requestReset();
    DocumentIndexerWorkProvider provider(state);
    WorkItemList first;
    WorkItemList again;
    provider.getWork(2, first);
    provider.getWork(2, again);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(again, first);
    state->requestReset();
    provider.getWork(2, again);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again.front(), first.front());
}

// Page indexes of a section run on from the pages before index 0, and truncation keeps the
// pages before the cut under their indexes.
TEST(IndexedSectionTest, PagesAreNumberedAroundIndexZero) {
    auto settings = std::make_shared<const LayoutSettings>();
    Layout::IndexedSection section(settings, 4, 77);
    EXPECT_EQ(section.getFirstPageIndex(), 0);
    EXPECT_EQ(section.getLastPageIndex(), 0);
    EXPECT_EQ(section.getPage(0), nullptr);
    section.prependPage(nullptr, nullptr);
    section.prependPage(nullptr, nullptr);
    for (int i = 0; i < 3; ++i) section.appendPage(nullptr, nullptr);
    std::vector<int32_t> numbers;
    for (const auto& page : section.getPages()) numbers.push_back(page->getIndex().pageIndex);
    EXPECT_EQ(numbers, (std::vector<int32_t>{-2, -1, 0, 1, 2}));
    EXPECT_EQ(section.getFirstPageIndex(), -2);
    EXPECT_EQ(section.getLastPageIndex(), 2);
    EXPECT_EQ(section.getPageCount(), 5u);
    EXPECT_EQ(section.getPage(-2)->getIndex().sectionIndex, 4u);
    section.setSectionIndex(6);
    EXPECT_EQ(section.getPage(2)->getIndex().sectionIndex, 6u);
    // No page holds the id: the pages stay, the section must be indexed again.
    section.truncateFrom(1234, true);
    EXPECT_EQ(section.getState(), Layout::Partial);
    EXPECT_EQ(section.getPageCount(), 5u);
    section.reset();
    EXPECT_EQ(section.getPageCount(), 0u);
    section.truncateFrom(1234, false);
    EXPECT_EQ(section.getState(), Layout::NotIndexed);
}

// The pages before and after a page, across sections, by the sections' states.
TEST_F(IndexerTest, NextAndPreviousPagesFollowTheSectionStates) {
    auto settings = std::make_shared<const LayoutSettings>(*book_.renderer().getLayoutSettings());
    auto index = std::make_shared<Layout::IndexedDocument>(settings);
    Layout::IndexedDocument::SectionList sections;
    for (uint32_t i = 0; i < 3; ++i) {
        auto section = std::make_shared<Layout::IndexedSection>(settings, i, 100 + i);
        for (int p = 0; p < 2; ++p) section->appendPage(nullptr, nullptr);
        sections.push_back(section);
    }
    index->replaceSections(sections);
    Layout::ContentProvider provider(book_.document(), *settings);
    provider.setIndexedDocument(index);
    const uint64_t key = index->getLayoutKey();
    using Layout::IPageIndex;
    struct Case {
        const char* what;
        int32_t states[3];
        IPageIndex from;
        bool forward;
        IPageIndex expected;
    } const cases[] = {
        {"within a section", {5, 5, 5}, {key, 1, 0}, true, {key, 1, 1}},
        {"end of a section still indexed", {3, 5, 5}, {key, 0, 1}, true, {0, 0, 2}},
        {"into the next section", {5, 5, 5}, {key, 0, 1}, true, {key, 1, 0}},
        {"next section's beginning not indexed", {5, 2, 5}, {key, 0, 1}, true, {0, 0, 2}},
        {"end of the book", {5, 5, 5}, {key, 2, 1}, true, {}},
        {"back within a section", {5, 5, 5}, {key, 1, 1}, false, {key, 1, 0}},
        {"back into the previous section", {5, 3, 5}, {key, 1, 0}, false, {0, 1, -1}},
        {"back to the previous section's end", {2, 5, 5}, {key, 1, 0}, false, {key, 0, 1}},
        {"previous section's end not indexed", {3, 5, 5}, {key, 1, 0}, false, {0, 1, -1}},
        {"start of the book", {5, 5, 5}, {key, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i) sections[i]->setState(c.states[i]);
        const IPageIndex got = c.forward ? provider.getIndexOfNextPage(c.from)
                                         : provider.getIndexOfPreviousPage(c.from);
        EXPECT_EQ(got.layoutKey, c.expected.layoutKey);
        EXPECT_EQ(got.sectionIndex, c.expected.sectionIndex);
        EXPECT_EQ(got.pageIndex, c.expected.pageIndex);
    }
}

}  // namespace
}  // namespace qz

// Background indexing on its worker threads while the host reads, paused, resumed, stopped
// and started again: the index still settles on the foreground pagination.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "qz/render/document/PageIndex.h"
#include "qz/render/document/tests/IndexingBook.h"
#include "qz/render/settings/LayoutSettings.h"

namespace qz {
namespace {

using testing::PagedBook;

TEST(IndexerThreadsTest, PauseResumeStopAndStartAgainWhileTheHostReads) {
    PagedBook book(testing::indexingChapters(6, 10));
    book.open(200, 150);
    const testing::FlowTextStandInScope standIn;
    DocRenderImpl& renderer = book.renderer();
    auto indexer = renderer.getDocumentIndexer();
    ASSERT_NE(indexer, nullptr);
    ASSERT_TRUE(indexer->start());
    ASSERT_TRUE(renderer.goToFirstPage());
    for (int turn = 0; turn < 6; ++turn) renderer.goToNextPage(true, false);

    // Paused, the workers stand still between two pages: nothing is added.
    ASSERT_TRUE(indexer->pause(true));
    const auto frozen = testing::indexedPages(*indexer->getIndexedDocument());
    renderer.goToNextPage(true, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(testing::indexedPages(*indexer->getIndexedDocument()), frozen);
    ASSERT_TRUE(indexer->resume());
    renderer.goToNextPage(true, false);

    // Stopped and started again with fresh threads (a stopped supervisor keeps its stopped
    // workers until start replaces it).
    ASSERT_TRUE(indexer->stop());
    ASSERT_TRUE(indexer->start());
    EXPECT_TRUE(indexer->isRunning());
    ASSERT_TRUE(renderer.goToPosition(PagedBook::position(4, 3, 0)));
    ASSERT_TRUE(
        testing::waitFor([&] { return testing::indexSettled(*indexer); }, std::chrono::seconds(600)));
    EXPECT_EQ(testing::indexedPages(*indexer->getIndexedDocument()),
              testing::foregroundPages(renderer));
    indexer->stop();
    indexer.reset();
    book.close();
}

// The reader's thread reads sections by place while another thread installs section lists:
// every read takes the list's lock.
TEST(IndexerThreadsTest, SectionsAreReadWhileTheListIsReplaced) {
    auto settings = std::make_shared<const LayoutSettings>();
    Layout::IndexedDocument index(settings);
    Layout::IndexedDocument::SectionList sections;
    for (uint32_t id = 1; id <= 4; ++id) {
        sections.push_back(std::make_shared<Layout::IndexedSection>(settings, id - 1, id));
    }
    index.replaceSections(sections);
    std::thread writer([&] {
        for (int round = 0; round < 300; ++round) {
            sections[static_cast<size_t>(round % 4)]->appendPage(nullptr, nullptr);
            index.replaceSections(sections);
        }
    });
    uint32_t seen = 0;
    for (int round = 0; round < 300; ++round) {
        for (uint32_t i = 0; i < index.getSectionCount(); ++i) {
            seen += index.getSection(i).getPageCount();
        }
    }
    writer.join();
    EXPECT_GT(seen + index.getPageCount(), 0u);
}

}  // namespace
}  // namespace qz

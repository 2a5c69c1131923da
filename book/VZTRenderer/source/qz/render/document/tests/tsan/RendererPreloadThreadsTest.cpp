// The document renderer and its preloader's worker: section layouts posted to the worker while
// the renderer collects the finished ones into its page cache, and a renderer torn down with
// work still queued.
#include <gtest/gtest.h>

#include "TestWait.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/resources/Preloader.h"

namespace qz {
namespace {

TEST(RendererPreloadThreadsTest, PostedSectionLayoutsAreCollectedWhileTheWorkerRuns) {
    testing::PagedBook book(std::vector<testing::ChapterSize>(6, testing::ChapterSize{2}));
    book.open(200, 150);
    DocRenderImpl& renderer = book.renderer();
    ASSERT_TRUE(renderer.getPreloader() && renderer.getPreloader()->hasWorker());
    for (int c = 2; c <= 6; ++c) renderer.preloadSection(book.section(c), false);
    size_t collected = 0;
    testwait::until([&] {
        collected += renderer.collectPreloads();
        return collected >= 5;
    });
    EXPECT_EQ(collected, 5u);
    for (int c = 2; c <= 6; ++c) {
        const auto entry = renderer.getPageCache()->getSectionPageCache(book.section(c), false);
        ASSERT_TRUE(entry);
        EXPECT_TRUE(entry->firstPage);
    }
    // Work still queued when the renderer goes is dropped with its preloader.
    for (int c = 2; c <= 6; ++c) renderer.preloadSection(book.section(c), false);
    book.close();
}

}  // namespace
}  // namespace qz

// Pages trimmed by another thread while the reader turns them: the trimming thread unloads
// only sets it can lock at once and that are not busy, and every page comes back the same.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/resources/CacheManager.h"

namespace qz {
namespace {

using Range = std::pair<uint32_t, uint32_t>;

TEST(PageTrimmingTest, PagesTurnedWhileAnotherThreadTrimsComeBackEqual) {
    testing::PagedBook book({testing::ChapterSize{10}, testing::ChapterSize{6}});
    book.open(200, 150);
    // The stand-in takes the place of any text content the session registered.
    ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
    ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), pagetest::makeFlowText);
    DocRenderImpl& renderer = book.renderer();
    ASSERT_TRUE(renderer.goToFirstPage());
    CacheManager::instance().setLimits(1, 0);

    std::atomic<bool> done{false};
    std::thread trimmer([&] {
        while (!done.load()) CacheManager::instance().trim();
    });
    std::vector<Range> forward;
    do {
        auto set = renderer.getCurrentPage().getPageStateSet();
        forward.emplace_back(set->getFirstPid(), set->getLastPid());
    } while (renderer.goToNextPage(true, false));
    std::vector<Range> backward{forward.back()};
    while (renderer.goToPreviousPage(true, false)) {
        auto set = renderer.getCurrentPage().getPageStateSet();
        backward.emplace_back(set->getFirstPid(), set->getLastPid());
    }
    done = true;
    trimmer.join();

    std::reverse(backward.begin(), backward.end());
    EXPECT_GT(forward.size(), 4u);
    EXPECT_EQ(backward, forward);
    CacheManager::instance().setLimits(0, 0);
    // The preloader's worker may still lay pages out until the renderer goes.
    book.close();
    ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
}

}  // namespace
}  // namespace qz

// Page turns start laying out the next page in the background: a host turning through a book
// forward and back while the preloader's worker links the pages it lays out into the same
// chain of page states.
#include <gtest/gtest.h>

#include <vector>

#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/resources/Preloader.h"

namespace qz {
namespace {

TEST(PageTurnPreloadThreadsTest, AHostTurnsPagesWhileTheirNeighboursAreLaidOut) {
    testing::PagedBook book(std::vector<testing::ChapterSize>(8, testing::ChapterSize{4}));
    book.open(200, 150);
    DocRenderImpl& renderer = book.renderer();
    ASSERT_TRUE(renderer.getPreloader() && renderer.getPreloader()->hasWorker());
    ASSERT_TRUE(renderer.goToFirstPage());
    std::vector<uint32_t> forward;
    do {
        forward.push_back(renderer.getCurrentPage().getPageStateSet()->getFirstPid());
        renderer.collectPreloads();
    } while (renderer.goToNextPage(true, false) && forward.size() < 500);
    ASSERT_GE(forward.size(), 6u);
    for (size_t i = 1; i < forward.size(); ++i) EXPECT_LT(forward[i - 1], forward[i]) << i;
    std::vector<uint32_t> backward{renderer.getCurrentPage().getPageStateSet()->getFirstPid()};
    while (renderer.goToPreviousPage(true, false) && backward.size() < 500) {
        backward.push_back(renderer.getCurrentPage().getPageStateSet()->getFirstPid());
    }
    EXPECT_EQ(std::vector<uint32_t>(backward.rbegin(), backward.rend()), forward);
    book.close();
}

}  // namespace
}  // namespace qz

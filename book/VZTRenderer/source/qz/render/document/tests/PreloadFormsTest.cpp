// The renderer's two preload forms run at once (blocking): a sub-page laid out again from its
// set's first position and left as a layout result for the renderer, and a page drawn into an
// image at the view size; and the page image's format answer, which follows its page.
#include <gtest/gtest.h>

#include <memory>

#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/resources/PageRenderProxy.h"
#include "qz/render/resources/Preloader.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;

class PreloadFormsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(200, 150);
        pagetest::useFlowTextStandIn(true);
        ASSERT_TRUE(book_.renderer().goToFirstPage());
        ASSERT_TRUE(book_.renderer().getCurrentPage().getPageStateSet()->hasValidRange())
            << "the pagination lays out no text of this book";
    }
    void TearDown() override {
        pagetest::useFlowTextStandIn(false);
        book_.close();
    }

    PagedBook book_{{ChapterSize{6}, ChapterSize{2}}};
};

TEST_F(PreloadFormsTest, ASubPageIsLaidOutAgainFromItsSetsFirstPosition) {
    DocRenderImpl& renderer = book_.renderer();
    const auto set = renderer.getCurrentPage().getPageStateSet();
    renderer.preloadPage(set, Preloader::SubPageKey{0, 0}, true);
    EXPECT_FALSE(set->isLayoutPending());
    const auto results =
        renderer.getPreloader()->takePageLayoutResults(renderer.getRootPreloadKey());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front().set, set);
    ASSERT_TRUE(results.front().newPage);
    EXPECT_EQ(results.front().newPage->getFirstPosition(), set->getFirstPosition());
    renderer.preloadPage(nullptr, Preloader::SubPageKey{0, 0}, true);  // nothing to lay out
}

TEST_F(PreloadFormsTest, APageIsDrawnAtTheViewSizeAndAnswersItsFormat) {
    DocRenderImpl& renderer = book_.renderer();
    const auto set = renderer.getCurrentPage().getPageStateSet();
    auto proxy = renderer.preloadRendering(set, true);
    ASSERT_TRUE(proxy);
    const auto image = proxy->getImage(renderer.getPreloader(), true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->logicalWidth(), 200.0f);
    EXPECT_EQ(image->logicalHeight(), 150.0f);
    // Plain black text on white paints no colour: the page renders in grey.
    EXPECT_TRUE(proxy->hasFormat12());
    auto orphan = makePageRenderProxy(std::weak_ptr<RenderDocPage>(), ImageParams{}, 1, false);
    EXPECT_FALSE(orphan->hasFormat12()) << "no page, no answer";
    EXPECT_EQ(renderer.preloadRendering(nullptr, true), nullptr);
}

}  // namespace
}  // namespace qz

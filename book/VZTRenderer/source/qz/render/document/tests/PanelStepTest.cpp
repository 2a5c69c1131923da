// Panel steps of the document renderer: a page's own panel stops come before the next page.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/layout/DocumentPage.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;

// A page with a number of panel stops, stepped through in either direction.
class PanelStopPage : public RenderDocPage {
  public:
    PanelStopPage(std::shared_ptr<RenderDocSection> section, int stops)
        : RenderDocPage(std::move(section), false), stops_(stops) {}
    bool stepPanel(bool forward) override {
        const int next = current_ + (forward ? 1 : -1);
        if (next < 0 || next >= stops_) return false;
        current_ = next;
        return true;
    }
    int current() const { return current_; }

  private:
    int stops_;
    int current_ = 0;
};

class PanelStepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(300, 400);
        // Chapter 1 is laid out by hand, one paragraph a page; its first page has three stops.
        DocRenderImpl& renderer = book_.renderer();
        const auto reference = book_.handPage(1, 0, 0);
        panels_ = std::make_shared<PanelStopPage>(reference->getSection(), 3);
        panels_->setSelf(panels_);
        LayoutResult result;
        result.addPositions(reference->getPositionSet().get());
        panels_->setLayoutResults(result);
        panels_->getOrientedProperties().setProperty(csym::kBlank, qzsdk::PropertyValue::False,
                                                     true);
        auto first = PageStateSet::create(panels_);
        first->setRenderer(&renderer);
        second_ = PageStateSet::create(book_.handPage(1, 1, 1, false, true));
        second_->setRenderer(&renderer);
        ASSERT_TRUE(first->insertAfter(second_, true));
        auto entry = renderer.getPageCache()->getSectionPageCache(book_.section(1), true);
        ASSERT_TRUE(entry);
        entry->firstPage = first;
        ASSERT_TRUE(book_.renderer().goToFirstPage());
        ASSERT_EQ(book_.renderer().getCurrentPage().getRenderDocPage(), panels_);
    }
    void TearDown() override {
        panels_.reset();
        second_.reset();
        book_.close();
    }

    PagedBook book_{{ChapterSize{2}}};
    std::shared_ptr<PanelStopPage> panels_;
    std::shared_ptr<PageStateSet> second_;
};

TEST_F(PanelStepTest, PanelStopsComeBeforeThePageTurn) {
    DocRenderImpl& renderer = book_.renderer();
    const struct {
        bool forward;
        int stop;
        bool onPanelPage;
    } steps[] = {
        {true, 1, true},  {true, 2, true}, {true, 2, false},  // the third step turns the page
        {false, 2, true},                                     // back onto the page, at its stop
        {false, 1, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.forward << " to " << step.stop);
        EXPECT_TRUE(step.forward ? renderer.nextPanel() : renderer.previousPanel());
        EXPECT_EQ(panels_->current(), step.stop);
        EXPECT_EQ(renderer.getCurrentPage().getRenderDocPage() == panels_, step.onPanelPage);
        if (!step.onPanelPage) {
            EXPECT_EQ(renderer.getCurrentPage().getPageStateSet(), second_);
        }
    }
}

}  // namespace
}  // namespace qz

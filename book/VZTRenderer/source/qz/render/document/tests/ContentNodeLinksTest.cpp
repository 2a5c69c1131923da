// The links of a page's text: each linked run of a line becomes a link with its area on the
// page and the target of its anchor; adjacent runs of one target merge into one link.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/tree/ContentNodes.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;

// Chapter 1's first paragraph: "If you persist, lawyers' clerks will have to make ...".
// "you " and the italic "persist" lead to one anchor, "clerks" to another.
constexpr const char* kLinkedRuns =
    "[{offset: 3, length: 4, link_to: harbour}, "
    "{offset: 7, length: 7, link_to: harbour, font_style: italic}, "
    "{offset: 25, length: 6, link_to: elsewhere}]";

class ContentNodeLinksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.addAnchor("harbour", PagedBook::position(2, 1, 0));
        book_.addAnchor("elsewhere", PagedBook::position(1, 2, 5));
        book_.setFirstParagraphEvents(1, kLinkedRuns);
        book_.open(600, 800);
        testing::useBookText(true);
    }
    void TearDown() override {
        testing::useBookText(false);
        book_.close();
    }

    PagedBook book_{{ChapterSize{3}, ChapterSize{2}}};
};

TEST_F(ContentNodeLinksTest, LinkedRunsOfOneTargetMergeAndOthersStayApart) {
    ASSERT_TRUE(book_.renderer().goToFirstPage());
    const auto page = book_.renderer().getCurrentPage().getRenderDocPage();
    ASSERT_NE(page, nullptr);
    auto nodes = page->getContainerIterator(nullptr);
    ASSERT_NE(nodes, nullptr);
    std::vector<ContentLinkInfo> links;
    for (auto node = nodes->nextOfType(18); node && !node->isNull(); node = nodes->nextOfType(18)) {
        const auto& found = node->getLinks();
        links.insert(links.end(), found.begin(), found.end());
    }
    ASSERT_EQ(links.size(), 2u);

    const ContentLinkInfo& harbour = links[0];
    EXPECT_EQ(harbour.startPosition, PagedBook::position(1, 0, 3));
    EXPECT_EQ(harbour.endPosition, PagedBook::position(1, 0, 13));
    EXPECT_EQ(harbour.targetPosition, PagedBook::position(2, 1, 0));
    EXPECT_FALSE(harbour.openExternally);
    ASSERT_EQ(harbour.rects.size(), 2u) << "one area per run";
    EXPECT_LE(harbour.rects[0].right(), harbour.rects[1].left() + 0.5f);

    const ContentLinkInfo& elsewhere = links[1];
    EXPECT_EQ(elsewhere.startPosition, PagedBook::position(1, 0, 25));
    EXPECT_EQ(elsewhere.endPosition, PagedBook::position(1, 0, 30));
    EXPECT_EQ(elsewhere.targetPosition, PagedBook::position(1, 2, 5));
    ASSERT_EQ(elsewhere.rects.size(), 1u);
    // The areas are on the page, inside its width, one line high.
    for (const ContentLinkInfo& link : links) {
        for (const Rectangle& r : link.rects) {
            EXPECT_GT(r.width, 0.0f);
            EXPECT_GT(r.height, 0.0f);
            EXPECT_GE(r.left(), 0.0f);
            EXPECT_LE(r.right(), 600.0f);
        }
    }
    EXPECT_FLOAT_EQ(harbour.rects[0].top(), elsewhere.rects[0].top()) << "the same line";
    EXPECT_LT(harbour.rects[1].right(), elsewhere.rects[0].left());
}

}  // namespace
}  // namespace qz

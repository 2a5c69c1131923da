// A story's real text becomes pages: the session's text content lays the story's paragraphs
// out page by page, every character on exactly one page, in order.
#include "qz/render/document/tests/TextPagination.h"

namespace pagetest {
namespace {

TEST_F(TextPaginationTest, ParagraphsFlowOntoPagesEachCharacterOnce) {
    const std::vector<std::string> story = generatedStory(30);
    openTextBook(storyBookText(story));
    auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
    const auto pages = paginate(*state);
    ASSERT_GE(pages.size(), 2u);
    expectEveryCharacterOnce(pages, story);
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i]->lastPage, i + 1 == pages.size()) << i;
        // The page holds the text content with its lines.
        ASSERT_EQ(pages[i]->page->getChildren().size(), 1u);
        const qz::Container* content = pages[i]->page->getChildren().front();
        EXPECT_EQ(content->getContentType(), 18);
        EXPECT_FALSE(content->getChildren().empty()) << i;
    }
    EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
}

}  // namespace
}  // namespace pagetest

// A section's real text becomes pages: the session's text content lays the story out page by
// page over the device fonts, every character on exactly one page, in order; golden tables of
// every page's first and last position (our own story and the sample book, at two page
// sizes); and pagination started at a page's first position gives the pages that follow.
#include "qz/render/document/tests/TextPagination.h"
#include "qz/render/text/tests/GoldenText.h"

namespace pagetest {
namespace {

// Paragraphs of the story the checks paginate.
constexpr int kStoryParagraphs = 120;

std::string pageEdges(const qz::PaginatedPage& p) {
    return positionText(p.page->getFirstPosition()) + "\t" +
           positionText(p.page->getLastPosition());
}

TEST_F(TextPaginationTest, ParagraphsFlowOntoPagesEachCharacterOnce) {
    const std::vector<std::string> story = generatedStory(30);
    openTextBook(storyBookText(story));
    auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
    const auto pages = paginate(*state);
    ASSERT_GE(pages.size(), 2u);
    expectEveryCharacterOnce(pages, story);
    // The lines show the story's words, each once.
    EXPECT_EQ(linesText(pages), withoutSpaces(story));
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

struct TextGoldenCase {
    const char* name;
    bool sampleBook;
    int width;
    int height;
};

class TextGoldenPagination : public TextPaginationTest,
                             public testing::WithParamInterface<TextGoldenCase> {};

// Every section's pages as a table of first and last positions; our own story is also
// checked character by character.
TEST_P(TextGoldenPagination, EveryPageOfEverySectionAsATable) {
    const TextGoldenCase& c = GetParam();
    const std::vector<std::string> story = generatedStory(kStoryParagraphs);
    if (c.sampleBook) {
        openBook(QZ_SAMPLE_BOOK);
    } else {
        openTextBook(storyBookText(story));
    }
    ASSERT_TRUE(book);
    std::string table = "# section\tpage\tfirst\tlast\n";
    const std::vector<qzsdk::SymbolID> names = sectionNames();
    ASSERT_FALSE(names.empty());
    for (size_t s = 0; s < names.size(); ++s) {
        auto state = newState(sectionAt(names[s], c.width, c.height));
        const auto pages = paginate(*state);
        ASSERT_FALSE(pages.empty()) << s;
        if (!c.sampleBook) expectEveryCharacterOnce(pages, story);
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_FALSE(shownText(*pages[i]).empty()) << s << " " << i;
            EXPECT_EQ(pages[i]->lastPage, i + 1 == pages.size()) << i;
            table += std::to_string(s + 1) + "\t" + std::to_string(i + 1) + "\t" +
                     pageEdges(*pages[i]) + "\n";
        }
        EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
    }
    qz::testing::expectGoldenText(std::filesystem::path(__FILE__).parent_path() / "golden" /
                                      "pagination" / (std::string(c.name) + ".txt"),
                                  table);
}

INSTANTIATE_TEST_SUITE_P(Books, TextGoldenPagination,
                         testing::Values(TextGoldenCase{"text_story_600x800", false, 600, 800},
                                         TextGoldenCase{"text_story_1072x1448", false, 1072, 1448},
                                         TextGoldenCase{"text_sample_600x800", true, 600, 800},
                                         TextGoldenCase{"text_sample_1072x1448", true, 1072, 1448}),
                         [](const testing::TestParamInfo<TextGoldenCase>& info) {
                             return std::string(info.param.name);
                         });

// From a page's first position (a paragraph's start, or inside a paragraph) the pages that
// follow are those of the pagination from the start: a paragraph laid out from its middle
// breaks its lines where the continued one did.
TEST_F(TextPaginationTest, StartingAtAPagesFirstPositionGivesTheSamePages) {
    openTextBook(storyBookText(generatedStory(kStoryParagraphs)));
    bool startedInside = false;
    for (auto [width, height] : {std::pair{600, 800}, std::pair{1072, 1448}}) {
        const auto section = sectionAt(sectionNames().at(0), width, height);
        const auto pages = paginate(*newState(section));
        ASSERT_GE(pages.size(), 3u);
        // Pages of the second half first (fewer pages to lay out again), else of the first.
        size_t inside = 0;
        size_t atStart = 0;
        for (size_t n = 0; n + 1 < pages.size(); ++n) {
            const size_t i = 1 + (pages.size() / 2 - 1 + n) % (pages.size() - 1);
            const bool mid = pages[i]->page->getFirstPosition().getElementOffset().value() != 0;
            if (mid && inside == 0) inside = i;
            if (!mid && atStart == 0) atStart = i;
        }
        for (size_t k : {inside, atStart}) {
            if (k == 0) continue;
            SCOPED_TRACE(std::to_string(width) + " from page " + std::to_string(k));
            auto state = newState(section);
            ASSERT_TRUE(state->startPaginationAtPosition(pages[k]->page->getFirstPosition()));
            const auto again = paginate(*state);
            ASSERT_EQ(again.size(), pages.size() - k);
            for (size_t i = 0; i < again.size(); ++i)
                EXPECT_EQ(pageEdges(*again[i]), pageEdges(*pages[k + i])) << i;
        }
        startedInside = startedInside || inside != 0;
    }
    EXPECT_TRUE(startedInside);
}

}  // namespace
}  // namespace pagetest

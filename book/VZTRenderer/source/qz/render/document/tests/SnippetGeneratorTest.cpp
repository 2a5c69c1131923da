// Snippets: the sections between two positions are prepared with their first pages and walked
// page by page in reading order, again after a rewind; wrong boundaries are refused with their
// messages.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/ContentLayoutParams.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/SnippetGenerator.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/document/tests/PaginationStory.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;

class SnippetGeneratorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(200, 150);
        pagetest::useFlowTextStandIn(true);
    }
    void TearDown() override {
        pagetest::useFlowTextStandIn(false);
        book_.close();
    }

    static IContentLayoutParams between(const qzsdk::Position& start, const qzsdk::Position& end) {
        return IContentLayoutParams::Builder()
            .withStartPosition(start)
            .withEndPosition(end)
            .withMaxPageCountFromBeginning(100)
            .build();
    }
    // Section id and first position id of every page from the current one on.
    static std::vector<std::pair<uint32_t, uint32_t>> walk(SnippetGenerator& snippet) {
        std::vector<std::pair<uint32_t, uint32_t>> pages;
        do {
            pages.emplace_back(snippet.getCurrentSectionId(),
                               snippet.getCurrentPage()->getFirstPid());
        } while (snippet.next() && pages.size() < 200);
        return pages;
    }

    PagedBook book_{{ChapterSize{6}, ChapterSize{3}, ChapterSize{6}}};
};

TEST_F(SnippetGeneratorTest, TheSectionsBetweenTwoPositionsAreWalkedPageByPage) {
    const qzsdk::Position start = PagedBook::position(1, 2, 5);
    const qzsdk::Position end = PagedBook::position(3, 1, 0);
    SnippetGenerator snippet(between(start, end), *book_.renderer().getLayoutSettings(),
                             &book_.document(), &book_.renderer());
    ASSERT_EQ(snippet.getSectionCount(), 3u);
    EXPECT_EQ(snippet.getCurrentPage(), snippet.getSectionFirstPage(0));
    EXPECT_TRUE(snippet.getCurrentPage()->containsPosition(start));
    EXPECT_EQ(snippet.getSectionFirstPage(3), nullptr);

    const auto pages = walk(snippet);
    const auto last = snippet.getCurrentPage();
    EXPECT_FALSE(snippet.next()) << "the walk ends on the last page";
    EXPECT_EQ(snippet.getCurrentPage(), last);
    std::vector<uint32_t> sections;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (sections.empty() || sections.back() != pages[i].first)
            sections.push_back(pages[i].first);
        if (i > 0) {
            EXPECT_LT(pages[i - 1].second, pages[i].second) << i;
        }
    }
    EXPECT_EQ(sections,
              (std::vector<uint32_t>{book_.section(1), book_.section(2), book_.section(3)}));
    EXPECT_GE(pages.back().second, book_.pidOf(PagedBook::position(3, 0, 0)));
    EXPECT_TRUE(snippet.createContainerIterator());

    // After a rewind the walk gives the same pages, the later ones already laid out.
    snippet.rewind();
    EXPECT_EQ(walk(snippet), pages);
}

// Over the book's own text (in the device fonts) the walk ends on the page that holds the end
// position: nothing after its line is laid out.
TEST(SnippetEndTest, TheWalkEndsWithTheEndPosition) {
    PagedBook book({ChapterSize{6}, ChapterSize{6}});
    book.open(200, 150);
    fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
    const qzsdk::Position start = PagedBook::position(1, 1, 0);
    const qzsdk::Position end = PagedBook::position(2, 1, 10);
    SnippetGenerator snippet(
        IContentLayoutParams::Builder()
            .withStartPosition(start)
            .withEndPosition(end)
            .withMaxPageCountFromBeginning(100)
            .build(),
        *book.renderer().getLayoutSettings(), &book.document(), &book.renderer());
    // Walks to the page that shows the end.
    for (int i = 0; i < 200 && !snippet.getCurrentPage()->containsPosition(end); ++i) {
        ASSERT_TRUE(snippet.next());
    }
    const auto last = snippet.getCurrentPage();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->getSectionId(), book.section(2));
    EXPECT_TRUE(last->containsPosition(end));
    // The line that holds the end is laid out whole; the paragraph after it is not.
    EXPECT_LT(last->getLastPid(), book.pidOf(PagedBook::position(2, 2, 0)));
    // The page that reached the end closes its section before any later page is tried.
    EXPECT_TRUE(last->isLastPageOfSection());
    EXPECT_FALSE(snippet.next());
    EXPECT_EQ(snippet.getCurrentPage(), last);
    book.close();
}

TEST_F(SnippetGeneratorTest, WrongBoundariesAreRefusedWithTheirMessages) {
    const LayoutSettings& settings = *book_.renderer().getLayoutSettings();
    const std::string before =
        "SnippetGenerator's starting position must come \"before\" the ending position";
    const qzsdk::Position nowhere(99999, qzsdk::ElementOffset::scalar(7));
    struct Case {
        const char* what;
        qzsdk::Position start, end;
        IDocument* document;
        std::string message;
    };
    const Case cases[] = {
        {"end section before the start's", PagedBook::position(3, 0, 0),
         PagedBook::position(1, 0, 0), &book_.document(), before},
        {"end before the start in one section", PagedBook::position(1, 3, 0),
         PagedBook::position(1, 1, 0), &book_.document(), before},
        {"a position in no section", PagedBook::position(1, 0, 0), nowhere, &book_.document(),
         "SnippetGenerator was given an invalid position for the position boundaries: (99999, 7)"},
        {"no document", PagedBook::position(1, 0, 0), PagedBook::position(1, 1, 0), nullptr,
         "SnippetGenerator requires a valid book/document to operate on."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            SnippetGenerator snippet(between(c.start, c.end), settings, c.document,
                                     &book_.renderer());
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // Equal positions are accepted: one section.
    const qzsdk::Position at = PagedBook::position(2, 1, 4);
    SnippetGenerator one(between(at, at), settings, &book_.document(), &book_.renderer());
    EXPECT_EQ(one.getSectionCount(), 1u);
}

}  // namespace
}  // namespace qz

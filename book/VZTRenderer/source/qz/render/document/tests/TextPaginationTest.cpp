// A section's real text becomes pages: the session's text content lays the story out page by
// page over the device fonts, every character on exactly one page, in order, with and without
// the keep rules and with blocks between paragraphs; a cancelled layout makes no page; golden
// tables of every page's first and last position (our own story and the sample book, at two
// page sizes); the short path of plain lines gives the general walk's pages, of our story and of
// a chapter of real prose; and pagination started at a page's first position gives the pages
// that follow.
#include <fstream>
#include <sstream>

#include "qz/render/document/APDCalculator.h"
#include "qz/render/document/tests/TextPagination.h"
#include "qz/render/resources/tests/ResourceFixtures.h"
#include "qz/render/text/PlainLine.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/PlacedLines.h"
#include "qz/render/text/tests/SourceFolder.h"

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

// A cancelled state: the text content places nothing and the page is not made.
TEST_F(TextPaginationTest, ACancelledLayoutGivesNoPage) {
    openTextBook(storyBookText(generatedStory(3)));
    auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
    state->cancel();
    EXPECT_EQ(state->layoutPageAt(nullptr, nullptr), nullptr);
    EXPECT_EQ(state->status, qz::LayoutState::kStatusNotStarted);
    EXPECT_EQ(state->paginateNextPage(), nullptr);
    EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
}

// The keep rules move a paragraph's last lines on to the next page (widows and orphans): the
// flow steps back over what was taken back, and nothing is lost or shown twice. A block in the
// story takes its place between the paragraphs.
TEST_F(TextPaginationTest, KeepRulesAndBlocksLoseNoCharacter) {
    std::vector<std::string> story = generatedStory(40);
    story[5] = "x";  // a block: one position
    story[22] = "x";
    openTextBook(storyBookText(story, {{5, 120}, {22, 300}}));
    const auto section = sectionAt(sectionNames().at(0), 600, 800);
    std::vector<std::string> tables;
    for (bool keepRules : {false, true}) {
        SCOPED_TRACE(keepRules);
        auto state = newState(section);
        state->keepRulesEnabled = keepRules;
        const auto pages = paginate(*state);
        ASSERT_GE(pages.size(), 3u);
        expectEveryCharacterOnce(pages, story);
        std::string table;
        for (const auto& page : pages) table += pageEdges(*page) + "\n";
        tables.push_back(table);
    }
    // The rules moved lines: some page ends elsewhere.
    EXPECT_NE(tables[0], tables[1]);
}

// A book of one section showing story "s1": the paragraphs 100, 101, ... and, after the first
// `before` of them, a nested text block 500 of the paragraphs 501, 502, ...
std::string nestedTextBook(const std::vector<std::string>& paragraphs, size_t before,
                           const std::vector<std::string>& nested) {
    std::ostringstream out;
    out << storyBookOpening();
    std::vector<std::pair<uint32_t, size_t>> positions;
    const auto paragraph = [&](uint32_t id, const std::string& text) {
        out << "{id: " << id << ", type: text, content: \"" << text << "\"}";
        positions.emplace_back(id, text.size());
    };
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i) out << ", ";
        if (i == before) {
            out << "{id: 500, type: text, content_list: [";
            for (size_t k = 0; k < nested.size(); ++k) {
                if (k) out << ", ";
                paragraph(static_cast<uint32_t>(501 + k), nested[k]);
            }
            out << "]}, ";
        }
        paragraph(static_cast<uint32_t>(100 + i), paragraphs[i]);
    }
    out << "]}\n";
    out << "position_map::[{section_name: c1, contains: [10";
    for (const auto& [id, length] : positions) out << ", " << id;
    out << "]}]\nposition_id_map::[[0, 10], [1, " << positions.front().first << "]";
    for (size_t i = 0; i < positions.size(); ++i) {
        out << ", [" << positions[i].second << ", "
            << (i + 1 < positions.size() ? positions[i + 1].first : 99999u) << "]";
    }
    out << "]\n";
    return out.str();
}

// A nested text block goes on past its page: its text content leaves its flow with the state
// for the continuation. The block is cut at the page's end, and the flow it left ends with it,
// so the section still comes to its end and the paragraphs after the block follow.
TEST_F(TextPaginationTest, ANestedTextCutAtThePageEndLeavesNoFlowBehind) {
    const std::vector<std::string> story = generatedStory(24);
    openTextBook(nestedTextBook(story, 2, generatedStory(30)));
    auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
    std::vector<std::shared_ptr<qz::PaginatedPage>> pages;
    EXPECT_NO_THROW(pages = paginate(*state, 200));
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(pages.back()->lastPage);
    EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
    // The story's own paragraphs each come once, in order.
    std::vector<ShownRange> shown;
    for (const auto& page : pages) {
        for (const ShownRange& r : shownText(*page)) {
            if (std::get<0>(r) >= 100 && std::get<0>(r) < 500) shown.push_back(r);
        }
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(std::get<0>(shown.back()), 100 + story.size() - 1);
}

// Every page gives its document's timing record a sample of layout seconds per position.
TEST_F(TextPaginationTest, PagesSampleTheirLayoutTimePerPosition) {
    openTextBook(storyBookText(generatedStory(20)));
    const auto section = sectionAt(sectionNames().at(0), 600, 800);
    DocumentOnlyRenderer renderer;
    renderer.document =
        std::make_shared<qztest::TestDocument>(std::make_shared<qztest::TestBook>());
    section->setRenderer(&renderer);
    const qz::IDocument* document = renderer.getDocument();
    // The document keeps its calculator for as long as it lives.
    const auto calculator =
        qz::APDCalculatorCache::getSharedValueFromWeakCache(document, true, document);
    auto state = newState(section);
    ASSERT_NE(state->paginateNextPage(), nullptr);
    const float first = calculator->getMedian();
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 1.0f);
    const auto pages = paginate(*state);
    EXPECT_FALSE(pages.empty());
    EXPECT_GT(calculator->getMedian(), 0.0f);
    section->setRenderer(nullptr);
}

// With the two-way end check a section's last page carries the last-page flag only when
// nothing lies before it either; pagination ends all the same.
TEST_F(TextPaginationTest, TheTwoWayEndCheckAsksWhatLiesBeforeTheLastPage) {
    const std::vector<std::string> story = generatedStory(20);
    openTextBook(storyBookText(story));
    for (bool twoWay : {false, true}) {
        SCOPED_TRACE(twoWay);
        const auto section = sectionAt(sectionNames().at(0), 600, 800);
        section->getLayoutSettings()->twoWayEndCheck = twoWay;
        auto state = newState(section);
        const auto pages = paginate(*state);
        ASSERT_GE(pages.size(), 2u);
        expectEveryCharacterOnce(pages, story);
        EXPECT_TRUE(pages.back()->lastPage);
        EXPECT_EQ(pages.back()->page->isLastPage(), !twoWay);
        EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
    }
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
    qz::testing::expectGoldenText(qz::testing::sourceFolderOf(__FILE__) / "golden" /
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

// Every page's lines written out to the bit, with their places on the page.
std::string placedPage(const qz::PaginatedPage& page) {
    std::string out = pageEdges(page) + "\n";
    for (const qz::Container* c : qz::ContainerUtils::getDescendantsByType(page.page.get(), 19)) {
        const qz::Point origin = qz::Container::getPageOrigin(c);
        out += "line at";
        qz::testing::appendFloat(out, origin.x);
        qz::testing::appendFloat(out, origin.y);
        out += " " + qz::testing::placedLine(static_cast<const qz::TextLine&>(*c));
    }
    return out;
}

// The paragraphs of a chapter of real prose kept beside the tests, one a line.
std::vector<std::string> proseChapter() {
    std::ifstream in(qz::testing::sourceFolderOf(__FILE__) / "prose" / "persuasion_chapter_1.txt");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') out.push_back(line);
    }
    return out;
}

// The texts laid out by both walks: our story, or the chapter of prose.
struct PlainLineText {
    const char* name;
    bool prose;
};

class PlainLinePagination : public TextPaginationTest,
                            public testing::WithParamInterface<PlainLineText> {};

// The short path of plain lines against the general walk alone: the text's pages, at both page
// sizes, hold the same lines, broken at the same characters, each glyph placed the same. The
// short path measured lines in the record loop and placed them from the record.
TEST_P(PlainLinePagination, PlainLinesGiveTheGeneralWalksPages) {
    const std::vector<std::string> paragraphs =
        GetParam().prose ? proseChapter() : generatedStory(kStoryParagraphs);
    ASSERT_GT(paragraphs.size(), 10u);
    openTextBook(storyBookText(paragraphs));
    // Both walks and no counting again for the tests after this one, however it ends.
    struct BothWalksAfter {
        ~BothWalksAfter() {
            qz::plainline::countForms(false);
            qz::plainline::setEnabled(true);
        }
    } after;
    for (auto [width, height] : {std::pair{600, 800}, std::pair{1072, 1448}}) {
        SCOPED_TRACE(width);
        std::vector<std::string> walks[2];
        qz::plainline::FormCounts forms;
        for (const bool plain : {false, true}) {
            qz::plainline::setEnabled(plain);
            qz::plainline::countForms(plain);
            const auto pages = paginate(*newState(sectionAt(sectionNames().at(0), width, height)));
            for (const auto& page : pages) walks[plain ? 1 : 0].push_back(placedPage(*page));
            if (plain) forms = qz::plainline::formCounts();
        }
        qz::plainline::countForms(false);
        qz::plainline::setEnabled(true);
        ASSERT_FALSE(walks[0].empty());
        ASSERT_EQ(walks[1].size(), walks[0].size());
        for (size_t i = 0; i < walks[0].size(); ++i) EXPECT_EQ(walks[1][i], walks[0][i]) << i;
        EXPECT_GT(forms.measuredFromRecord.clusters, 0u);
        EXPECT_GT(forms.placedFromRecord.clusters, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, PlainLinePagination,
                         testing::Values(PlainLineText{"our_story", false},
                                         PlainLineText{"a_chapter_of_prose", true}),
                         [](const testing::TestParamInfo<PlainLineText>& info) {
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

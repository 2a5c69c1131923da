// Blocks and floats between a story's paragraphs, paginated with the session's own text
// content over the device fonts: a nested block taller than a page goes on where it stopped on
// the next page, every character of the story, inside the blocks too, is shown on exactly one
// page, and a nested content that must not break moves whole to a page that holds it.
#include <map>
#include <sstream>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/document/tests/TextPagination.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/text/tests/StoryFlow.h"
#include "model/StructureIterator.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/ContentFlowIterator.h"

namespace pagetest {
namespace {

// One item of the story: a paragraph, or a container of boxes of the heights given (either
// with its own properties, written as they stand in the book's text).
struct NestedItem {
    std::string text;
    std::vector<int> inner;
    std::string properties;
    // Paragraphs of a container of text (in place of boxes).
    std::vector<std::string> paragraphs;
};

// A text storage book of the items: outer paragraphs get ids 100, 101, …; the paragraphs of
// the container at item i get ids 1000 + 100 × i, 1001 + 100 × i, …, one position each.
std::string nestedBookText(const std::vector<NestedItem>& items,
                           const std::string& templateProperties = "") {
    std::ostringstream out;
    out << "QuorinDigitalBook\n"
        << "document_data::{max_id: 90000, reading_orders: [{reading_order_name: default, "
           "sections: [c1]}]}\n"
        << "section::{section_name: c1, page_templates: [{id: 10, type: text, story_name: s1"
        << templateProperties << "}]}\n"
        << "storyline::{story_name: s1, content_list: [";
    std::vector<std::pair<uint32_t, size_t>> positions;  // element, length in reading order
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out << ", ";
        const uint32_t id = 100 + static_cast<uint32_t>(i);
        if (!items[i].paragraphs.empty()) {
            out << "{id: " << id << ", type: container" << items[i].properties
                << ", content_list: [";
            positions.emplace_back(id, 1);
            for (size_t j = 0; j < items[i].paragraphs.size(); ++j) {
                const uint32_t inner = 1000 + 100 * static_cast<uint32_t>(i) + static_cast<uint32_t>(j);
                out << (j ? ", " : "") << "{id: " << inner << ", type: text, content: \""
                    << items[i].paragraphs[j] << "\"}";
                positions.emplace_back(inner, items[i].paragraphs[j].size());
            }
            out << "]}";
            continue;
        }
        if (items[i].inner.empty()) {
            out << "{id: " << id << ", type: text" << items[i].properties << ", content: \""
                << items[i].text << "\"}";
            positions.emplace_back(id, items[i].text.size());
            continue;
        }
        out << "{id: " << id << ", type: container" << items[i].properties << ", content_list: [";
        positions.emplace_back(id, 1);
        for (size_t j = 0; j < items[i].inner.size(); ++j) {
            const uint32_t inner = 1000 + 100 * static_cast<uint32_t>(i) + static_cast<uint32_t>(j);
            if (j) out << ", ";
            out << "{id: " << inner << ", type: container, height: " << items[i].inner[j] << "}";
            positions.emplace_back(inner, 1);
        }
        out << "]}";
    }
    out << "]}\n";
    out << "position_map::[{section_name: c1, contains: [10";
    for (const auto& [id, length] : positions) out << ", " << id;
    out << "]}]\nposition_id_map::[[0, 10], [1, " << positions.front().first << "]";
    for (size_t k = 0; k < positions.size(); ++k) {
        out << ", [" << positions[k].second << ", "
            << (k + 1 < positions.size() ? positions[k + 1].first : 99999) << "]";
    }
    out << "]\n";
    return out.str();
}

// Every position of every element shown once over all pages, the pages in order: for each
// element, the ranges the pages show follow one another from 0 to its length.
void expectEachCharacterOnce(const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages,
                             const std::map<qzsdk::ElementID, size_t>& lengths) {
    std::map<qzsdk::ElementID, uint32_t> next;
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::vector<ShownRange> shown = shownText(*pages[p]);
        EXPECT_FALSE(shown.empty()) << "page " << p << " is empty";
        for (const auto& [element, first, length] : shown) {
            if (lengths.count(element) == 0) continue;
            EXPECT_EQ(first, next[element]) << "page " << p << " element " << element;
            next[element] = first + length;
        }
    }
    for (const auto& [element, length] : lengths) {
        EXPECT_EQ(next[element], length) << "element " << element;
    }
}

std::map<qzsdk::ElementID, size_t> textLengths(const std::vector<NestedItem>& items) {
    std::map<qzsdk::ElementID, size_t> out;
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = 0; j < items[i].paragraphs.size(); ++j) {
            out[1000 + 100 * static_cast<uint32_t>(i) + static_cast<uint32_t>(j)] =
                items[i].paragraphs[j].size();
        }
        if (!items[i].paragraphs.empty()) continue;
        if (items[i].inner.empty()) {
            out[100 + static_cast<uint32_t>(i)] = items[i].text.size();
            continue;
        }
        for (size_t j = 0; j < items[i].inner.size(); ++j)
            out[1000 + 100 * static_cast<uint32_t>(i) + static_cast<uint32_t>(j)] = 1;
    }
    return out;
}

// The pages each text element is shown on, as "element:first-last" lines.
std::string pagesOfElements(const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages) {
    std::map<qzsdk::ElementID, std::pair<size_t, size_t>> spans;
    for (size_t p = 0; p < pages.size(); ++p) {
        for (const auto& [element, first, length] : shownText(*pages[p])) {
            auto [it, added] = spans.emplace(element, std::pair{p + 1, p + 1});
            if (!added) it->second.second = p + 1;
        }
    }
    std::string out = "# element\tfirst page\tlast page\n";
    for (const auto& [element, span] : spans) {
        out += std::to_string(element) + "\t" + std::to_string(span.first) + "\t" +
               std::to_string(span.second) + "\n";
    }
    return out;
}

// A container of boxes taller than a page, between paragraphs of the story: its first part
// fills the page it starts on, the rest follows on the next pages, and the story goes on after
// it; nothing is lost or shown twice, with and without the keep rules.
TEST_F(TextPaginationTest, ABlockTallerThanAPageGoesOnOnTheNextPage) {
    const std::vector<std::string> words = generatedStory(40);
    std::vector<NestedItem> items;
    for (size_t i = 0; i < 4; ++i) items.push_back({words[i], {}, "", {}});
    // Eleven boxes of 150 to 250 pixels: more than two 800-pixel pages.
    NestedItem block;
    for (int i = 0; i < 11; ++i) block.inner.push_back(150 + 50 * (i % 3));
    items.push_back(block);
    for (size_t i = 4; i < 20; ++i) items.push_back({words[i], {}, "", {}});
    openTextBook(nestedBookText(items));
    const auto section = sectionAt(sectionNames().at(0), 600, 800);
    for (bool keepRules : {false, true}) {
        SCOPED_TRACE(keepRules);
        auto state = newState(section);
        state->keepRulesEnabled = keepRules;
        const auto pages = paginate(*state);
        ASSERT_GE(pages.size(), 3u);
        expectEachCharacterOnce(pages, textLengths(items));
        const std::string table = pagesOfElements(pages);
        // The block's paragraphs span more than one page.
        size_t first = 0;
        size_t last = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            for (const auto& [element, f, l] : shownText(*pages[p])) {
                if (element < 1400 || element >= 1500) continue;
                if (first == 0) first = p + 1;
                last = p + 1;
            }
        }
        EXPECT_GE(last, first + 1);
        if (!keepRules) {
            qz::testing::expectGoldenText(qz::testing::sourceFolderOf(__FILE__) / "golden" /
                                              "text_content" / "nested_block_pages.txt",
                                          table);
        }
        EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
    }
}

// Six paragraphs, then a left text float that may break, of the words of four more paragraphs
// (element kSplitFloatId), 30% of the width: at that width, a page and a half of lines.
constexpr qzsdk::ElementID kSplitFloatId = 106;
std::vector<NestedItem> storyWithSplitFloat(const std::vector<std::string>& words) {
    std::string floatText;
    for (size_t i = 24; i < 28; ++i) floatText += (floatText.empty() ? "" : " ") + words[i];
    std::vector<NestedItem> items;
    for (size_t i = 0; i < 6; ++i) items.push_back({words[i], {}, "", {}});
    items.push_back({floatText, {},
                     ", float: [left], break_inside: auto, width: {value: 30, unit: percent}", {}});
    return items;
}

// The lines of the element each page shows.
// A text float that may break, longer than what is left of its page: its first part stands
// beside the text down to the end of the page, the rest opens the next page, and the story
// goes on beside it. Every character, the float's too, is shown once; with the keep rules no
// page holds a lone line of the float.
TEST_F(TextPaginationTest, ATextFloatLongerThanItsPageGoesOnOnTheNextPage) {
    const std::vector<std::string> words = generatedStory(40);
    std::vector<NestedItem> items = storyWithSplitFloat(words);
    const qzsdk::ElementID floatId = kSplitFloatId;
    for (size_t i = 6; i < 24; ++i) items.push_back({words[i], {}, "", {}});
    openTextBook(nestedBookText(items));
    const auto section = sectionAt(sectionNames().at(0), 600, 800);
    for (bool keepRules : {false, true}) {
        SCOPED_TRACE(keepRules);
        auto state = newState(section);
        state->keepRulesEnabled = keepRules;
        const auto pages = paginate(*state);
        ASSERT_GE(pages.size(), 3u);
        expectEachCharacterOnce(pages, textLengths(items));
        const std::vector<size_t> floatLines = linesPerPage(pages, floatId);
        size_t first = 0;
        size_t last = 0;
        for (size_t p = 0; p < floatLines.size(); ++p) {
            if (floatLines[p] == 0) continue;
            if (first == 0) first = p + 1;
            last = p + 1;
            if (keepRules) {
                EXPECT_GE(floatLines[p], 2u) << "page " << p + 1;
            }
        }
        EXPECT_GE(last, first + 1);
        if (keepRules) {
            qz::testing::expectGoldenText(qz::testing::sourceFolderOf(__FILE__) / "golden" /
                                              "text_content" / "split_float_pages.txt",
                                          pagesOfElements(pages));
        }
        EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
    }
}

// The children of the page's text content that stand for the element: page, x, y of each
// (lines of a paragraph, a block), one row per child, in the content's coordinates.
std::string placedChildren(const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages) {
    std::string out = "# page\telement\tx\ty\theight\n";
    char row[96];
    for (size_t p = 0; p < pages.size(); ++p) {
        for (const qz::Container* content :
             qz::ContainerUtils::getDescendantsByType(pages[p]->page.get(), 18)) {
            if (content->getElementId() != 10) continue;
            for (const qz::Container* c : content->getChildren()) {
                const qz::BoxEdges& at = c->getPositionOffsets();
                std::snprintf(row, sizeof row, "%zu\t%u\t%.1f\t%.1f\t%.1f\n", p + 1,
                              c->getElementId(), at.getNumber(qz::BoxEdges::kLeft),
                              at.getNumber(qz::BoxEdges::kTop), c->getMarginRect().height);
                out += row;
            }
        }
    }
    return out;
}

// A block that does not fit what is left of the first column is laid out once more, in a
// band of the next column, instead of ending the page there.
TEST_F(TextPaginationTest, ABlockWithNoRoomLeftTakesABandInTheNextColumn) {
    const std::vector<std::string> words = generatedStory(16);
    std::vector<NestedItem> items;
    for (size_t i = 0; i < 3; ++i) items.push_back({words[i], {}, "", {}});
    const qzsdk::ElementID blockId = 103;
    items.push_back({"", {560}, "", {}});
    for (size_t i = 3; i < 16; ++i) items.push_back({words[i], {}, "", {}});
    openTextBook(nestedBookText(
        items, ", column_count: 2, column_gap: {value: 24, unit: px}"));
    const auto section = sectionAt(sectionNames().at(0), 600, 800);
    section->getLayoutSettings()->columnsEnabled = true;
    section->getLayoutSettings()->columnsForced = true;
    auto state = newState(section);
    const auto pages = paginate(*state);
    ASSERT_GE(pages.size(), 1u);
    expectEachCharacterOnce(pages, textLengths(items));
    // The block opens the second column of the first page.
    const std::string table = placedChildren(pages);
    EXPECT_NE(table.find("1\t" + std::to_string(blockId) + "\t312.0\t0.0\t"), std::string::npos)
        << table;
    qz::testing::expectGoldenText(qz::testing::sourceFolderOf(__FILE__) / "golden" /
                                      "text_content" / "block_second_band.txt",
                                  table);
}

// A snap block after a text float that goes on over the page waits for it: it comes as a
// block on the page where the float ends, not before the float's rest.
TEST_F(TextPaginationTest, ASnapBlockKeepsItsPlaceBehindASplitFloat) {
    const std::vector<std::string> words = generatedStory(40);
    std::vector<NestedItem> items = storyWithSplitFloat(words);
    const qzsdk::ElementID floatId = kSplitFloatId;
    const size_t snapItem = items.size();
    items.push_back({"", {60}, ", float: [snap_block]", {}});
    for (size_t i = 6; i < 12; ++i) items.push_back({words[i], {}, "", {}});
    openTextBook(nestedBookText(items));
    auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
    const auto pages = paginate(*state);
    expectEachCharacterOnce(pages, textLengths(items));
    size_t floatLast = 0;
    size_t snapPage = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        for (const auto& [element, first, length] : shownText(*pages[p])) {
            if (element == floatId) floatLast = p + 1;
            if (element == 1000 + 100 * snapItem) snapPage = p + 1;
        }
    }
    ASSERT_GE(floatLast, 2u);
    EXPECT_EQ(snapPage, floatLast);
}

// A float of twenty paragraphs whose container stops between two of them at the end of the
// page (the next one does not fit what is left) goes on with that one on the next page.
TEST_F(TextPaginationTest, AFloatStoppedBetweenItsParagraphsGoesOn) {
    const std::vector<std::string> words = generatedStory(30);
    NestedItem floating;
    floating.properties = ", float: [right], break_inside: auto, width: {value: 30, unit: percent}";
    for (size_t i = 20; i < 30; ++i) {
        floating.paragraphs.push_back(words[i]);
        floating.paragraphs.push_back("Short line " + std::to_string(i) + ".");
    }
    std::vector<NestedItem> items;
    for (size_t i = 0; i < 3; ++i) items.push_back({words[i], {}, "", {}});
    items.push_back(floating);
    for (size_t i = 3; i < 12; ++i) items.push_back({words[i], {}, "", {}});
    openTextBook(nestedBookText(items));
    auto state = newState(sectionAt(sectionNames().at(0), 600, 640));
    state->keepRulesEnabled = true;
    expectEachCharacterOnce(paginate(*state), textLengths(items));
    EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
}

// A narrow text float that opens or ends with a one-line paragraph, cut by page ends of many
// heights, so that it spans two pages or goes on over three or four: nothing of it is lost or
// shown twice, and no page holds a lone line of it: the keep rules of a split float move it on
// whole, or cut it a line earlier, on the page it starts on and on each page it goes on to.
TEST_F(TextPaginationTest, ASplitFloatLeavesNoLoneLineOnEitherPage) {
    const std::vector<std::string> words = generatedStory(12);
    struct Case {
        const char* name;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"ends with a short paragraph", {words[8] + " " + words[9], "Short line."}},
        {"opens with a short paragraph", {"Short line.", words[8] + " " + words[9]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NestedItem floating;
        floating.properties =
            ", float: [right], break_inside: auto, width: {value: 30, unit: percent}";
        floating.paragraphs = c.paragraphs;
        std::vector<NestedItem> items = {{words[0], {}, "", {}}, {words[1], {}, "", {}}};
        const size_t floatItem = items.size();
        items.push_back(floating);
        for (size_t i = 2; i < 5; ++i) items.push_back({words[i], {}, "", {}});
        openTextBook(nestedBookText(items));
        size_t overTwo = 0;
        size_t overMore = 0;
        for (int height = 160; height <= 448; height += 16) {
            SCOPED_TRACE(height);
            auto state = newState(sectionAt(sectionNames().at(0), 600, height));
            state->keepRulesEnabled = true;
            const auto pages = paginate(*state);
            expectEachCharacterOnce(pages, textLengths(items));
            std::vector<size_t> floatLines(pages.size(), 0);
            for (size_t j = 0; j < floating.paragraphs.size(); ++j) {
                const auto id = static_cast<qzsdk::ElementID>(1000 + 100 * floatItem + j);
                const std::vector<size_t> lines = linesPerPage(pages, id);
                for (size_t p = 0; p < lines.size(); ++p) floatLines[p] += lines[p];
            }
            size_t floatPages = 0;
            for (size_t p = 0; p < floatLines.size(); ++p) {
                if (floatLines[p] == 0) continue;
                ++floatPages;
                EXPECT_GE(floatLines[p], 2u) << "page " << p + 1;
            }
            if (floatPages == 2) ++overTwo;
            if (floatPages >= 3) ++overMore;
            EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
        }
        EXPECT_GE(overTwo, 1u) << "no height splits the float over two pages";
        EXPECT_GE(overMore, 1u) << "no height makes the float go on over three pages";
    }
}

// Exposes the trial of a content that must not break.
class NestedTrialContent : public qz::TextContent {
  public:
    using qz::TextContent::TextContent;
    using qz::TextContent::isBreakInsideAvoidTooLarge;
};

// A text content that must not break, nested in another and already holding content, holds a
// block of three 300-pixel boxes: it moves whole to the next page when the room here is too
// small but a page holds it; when it fits here, or no page holds it, it stays and breaks.
TEST_F(TextPaginationTest, AnUnbreakableBlockMovesWholeWhenAPageHoldsIt) {
    NestedItem block;
    block.inner = {300, 300, 300};
    const std::vector<std::string> words = generatedStory(2);
    openTextBook(nestedBookText({block, {words[0], {}, "", {}}, {words[1], {}, "", {}}}));
    struct Case {
        const char* name;
        float room;
        int pageHeight;
        bool moves;
    } cases[] = {
        {"a page holds it", 400, 1000, true},
        {"it fits here", 1000, 1000, false},
        {"no page holds it", 400, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = newState(sectionAt(sectionNames().at(0), 600, c.pageHeight));
        state->keepRulesEnabled = true;
        state->setContentSize(600, static_cast<float>(c.pageHeight));
        const auto story = state->getOrCreateFlow(state->getStoryName());
        ASSERT_TRUE(story && story->getStructureIterator());
        const auto& structures = story->getStructureIterator()->peekStructureList();
        ASSERT_EQ(structures.size(), 3u);
        qz::testing::StoryFlow flow;
        flow.state = state;
        flow.paragraphs = {nullptr};
        flow.blocks = {structures[1]};

        auto parent = qz::TextContent::create(
            std::make_shared<qz::RenderPropertyList>(nullptr, qzsdk::createNewPropertyList(nullptr)));
        auto style =
            std::make_shared<qz::RenderPropertyList>(nullptr, qzsdk::createNewPropertyList(nullptr));
        style->setProperty(qzsdk::qzSymbol("break_inside"),
                           qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("avoid")), true);
        auto owned = std::make_unique<NestedTrialContent>(style);
        NestedTrialContent* content = owned.get();
        content->setStructure(structures[0]);
        content->setSize(600, c.room);
        content->setAvailableDimensions(600, c.room);
        content->addChild(new qz::ImageContent(
            std::make_shared<qz::RenderPropertyList>(nullptr, qzsdk::createNewPropertyList(nullptr))));
        parent->addChild(owned.release());
        EXPECT_EQ(content->isBreakInsideAvoidTooLarge(&flow), c.moves);
    }
}

// The children of the first page's text content that stand for the element.
// A block that states its width takes a band as wide as it asks: beside a left float when the
// strip beside it is wide enough, else below the float.
TEST_F(TextPaginationTest, ABlockOfStatedWidthTakesABandThatHoldsIt) {
    const std::vector<std::string> words = generatedStory(8);
    struct Case {
        const char* name;
        int width;
        bool beside;
    } cases[] = {
        {"fits beside the float", 300, true},
        {"wider than the strip", 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NestedItem> items = {{words[0], {}, "", {}}};
        items.push_back({words[1] + " " + words[2], {},
                         ", float: [left], width: {value: 30, unit: percent}", {}});
        const qzsdk::ElementID floatId = 101;
        items.push_back({"", {40},
                         ", width: {value: " + std::to_string(c.width) + ", unit: px}", {}});
        const qzsdk::ElementID blockId = 102;
        for (size_t i = 3; i < 6; ++i) items.push_back({words[i], {}, "", {}});
        openTextBook(nestedBookText(items));
        auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
        const auto pages = paginate(*state);
        ASSERT_GE(pages.size(), 1u);
        expectEachCharacterOnce(pages, textLengths(items));
        const auto floats = childrenOf(*pages[0], floatId);
        const auto blocks = childrenOf(*pages[0], blockId);
        ASSERT_EQ(floats.size(), 1u);
        ASSERT_EQ(blocks.size(), 1u);
        const qz::BoxEdges& floatAt = floats[0]->getPositionOffsets();
        const qz::BoxEdges& blockAt = blocks[0]->getPositionOffsets();
        const float floatBottom =
            floatAt.getNumber(qz::BoxEdges::kTop) + floats[0]->getMarginRect().height;
        const float floatRight =
            floatAt.getNumber(qz::BoxEdges::kLeft) + floats[0]->getMarginRect().width;
        if (c.beside) {
            EXPECT_GE(blockAt.getNumber(qz::BoxEdges::kLeft), floatRight - 0.001f);
            EXPECT_LT(blockAt.getNumber(qz::BoxEdges::kTop), floatBottom);
        } else {
            EXPECT_EQ(blockAt.getNumber(qz::BoxEdges::kLeft), 0.0f);
            EXPECT_GE(blockAt.getNumber(qz::BoxEdges::kTop), floatBottom - 0.001f);
        }
    }
}

// The part of a split text float on a page reaches down to its column's end: one cut above the
// end (between its paragraphs, or a line earlier by the keep rules) gets a bottom margin as long
// as what was left below it, while its border box stays on the page.
TEST_F(TextPaginationTest, ASplitFloatReachesTheEndOfItsColumn) {
    const std::vector<std::string> words = generatedStory(12);
    NestedItem floating;
    floating.properties = ", float: [right], break_inside: auto, width: {value: 30, unit: percent}";
    floating.paragraphs = {words[8] + " " + words[9], "Short line."};
    std::vector<NestedItem> items = {{words[0], {}, "", {}}, {words[1], {}, "", {}}};
    const qzsdk::ElementID floatId = 100 + static_cast<qzsdk::ElementID>(items.size());
    items.push_back(floating);
    for (size_t i = 2; i < 5; ++i) items.push_back({words[i], {}, "", {}});
    openTextBook(nestedBookText(items));
    size_t split = 0;
    size_t lengthened = 0;
    for (int height = 160; height <= 304; height += 8) {
        SCOPED_TRACE(height);
        auto state = newState(sectionAt(sectionNames().at(0), 600, height));
        state->keepRulesEnabled = true;
        for (const auto& page : paginate(*state)) {
            for (const qz::Container* content :
                 qz::ContainerUtils::getDescendantsByType(page->page.get(), 18)) {
                if (content->getElementId() != 10) continue;
                for (const qz::Container* c : content->getChildren()) {
                    if (c->getElementId() != floatId || !c->isSideSplit(qz::BoxEdges::kBottom)) {
                        continue;
                    }
                    ++split;
                    const float top = c->getPositionOffsets().getNumber(qz::BoxEdges::kTop);
                    const float limit = content->getHeight();
                    EXPECT_GE(top + c->getMarginRect().height, limit - 0.001f);
                    EXPECT_LE(top + c->getMarginTop() + c->getBorderBoxHeight(), limit + 0.001f);
                    if (c->getBoxModel().margin().getUnit(qz::BoxEdges::kBottom) ==
                        qz::BoxEdges::kSet) {
                        ++lengthened;
                    }
                }
            }
        }
    }
    EXPECT_GE(split, 1u);
    EXPECT_GE(lengthened, 1u);
}

// The rest of a split text float, at the top of the next page, meets the top of the text of
// the line beside it like any float; with split floats pinned to the page edge it keeps its
// place.
TEST_F(TextPaginationTest, AContinuedFloatKeepsItsTopOnlyWhenSplitFloatsArePinned) {
    const std::vector<std::string> words = generatedStory(40);
    std::vector<NestedItem> items = storyWithSplitFloat(words);
    for (size_t i = 6; i < 24; ++i) items.push_back({words[i], {}, "", {}});
    openTextBook(nestedBookText(items));
    for (bool pinned : {false, true}) {
        SCOPED_TRACE(pinned);
        auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
        state->pinSplitFloats = pinned;
        const auto pages = paginate(*state);
        ASSERT_GE(pages.size(), 2u);
        expectEachCharacterOnce(pages, textLengths(items));
        const auto continued = childrenOf(*pages[1], kSplitFloatId);
        ASSERT_EQ(continued.size(), 1u);
        ASSERT_TRUE(continued[0]->isBlockStartSideSplit());
        const float top = continued[0]->getPositionOffsets().getNumber(qz::BoxEdges::kTop);
        if (pinned) {
            EXPECT_EQ(top, 0.0f);
        } else {
            EXPECT_GT(top, 0.0f);
        }
    }
}

}  // namespace
}  // namespace pagetest

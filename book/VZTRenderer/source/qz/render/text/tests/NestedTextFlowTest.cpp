// Text nested in a story's blocks, paginated with the session's own text content over the
// device fonts: text structures inside container blocks and list items inside lists lay out
// real lines, every character of the story is shown once, a golden dump gives every line of
// every page, and pagination started at a position inside a nested block gives the pages that
// pagination from the start gives there.
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "qz/render/document/tests/TextPagination.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"

namespace pagetest {
namespace {

// One item of the story: a paragraph (no kind), or a block of the kind ("container", "list"
// or "text") whose children are text of their own ("text" children of a container or a text,
// "listitem" children of a list).
struct FlowItem {
    std::string kind;
    std::vector<std::string> texts;
};

// The element id of item i (100 + i) and of its child j (1000 + 100 × i + j).
uint32_t itemId(size_t i) {
    return 100 + static_cast<uint32_t>(i);
}
uint32_t childId(size_t i, size_t j) {
    return 1000 + 100 * static_cast<uint32_t>(i) + static_cast<uint32_t>(j);
}

// A text storage book of the items, one section showing story "s1"; a block has one position
// of its own, each character of text one. The text each element holds goes into lengths.
std::string flowBookText(const std::vector<FlowItem>& items,
                         std::map<qzsdk::ElementID, std::string>& texts) {
    std::ostringstream out;
    out << storyBookOpening();
    std::vector<std::pair<uint32_t, size_t>> positions;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out << ", ";
        const FlowItem& item = items[i];
        if (item.kind.empty()) {
            out << "{id: " << itemId(i) << ", type: text, content: \"" << item.texts.at(0) << "\"}";
            positions.emplace_back(itemId(i), item.texts[0].size());
            texts[itemId(i)] = item.texts[0];
            continue;
        }
        const char* childKind = item.kind == "list" ? "listitem" : "text";
        out << "{id: " << itemId(i) << ", type: " << item.kind << ", content_list: [";
        positions.emplace_back(itemId(i), 1);
        for (size_t j = 0; j < item.texts.size(); ++j) {
            if (j) out << ", ";
            out << "{id: " << childId(i, j) << ", type: " << childKind << ", content: \""
                << item.texts[j] << "\"}";
            positions.emplace_back(childId(i, j), item.texts[j].size());
            texts[childId(i, j)] = item.texts[j];
        }
        out << "]}";
    }
    out << "]}\n";
    out << "position_map::[{section_name: c1, contains: [10";
    for (const auto& [id, length] : positions) out << ", " << id;
    out << "]}]\nposition_id_map::[[0, 10], [1, " << positions.front().first << "]";
    for (size_t k = 0; k < positions.size(); ++k) {
        out << ", [" << positions[k].second << ", "
            << (k + 1 < positions.size() ? positions[k + 1].first : 99999u) << "]";
    }
    out << "]\n";
    return out.str();
}

// The text lines below a container, depth first in child order.
void collectLines(const qz::Container& c, std::vector<const qz::TextLine*>& out) {
    if (c.getContentType() == 19) {
        out.push_back(static_cast<const qz::TextLine*>(&c));
        return;
    }
    for (const qz::Container* child : c.getChildren()) {
        if (child) collectLines(*child, out);
    }
}

std::string visibleText(const qz::TextLine& line) {
    std::string out;
    if (!line.characters) return out;
    for (uint32_t i = line.firstChar; i <= line.lastChar && i < line.characters->size(); ++i) {
        const auto c = (*line.characters)[i].codePoint;
        if (c >= ' ' && c < 0x7F) out += static_cast<char>(c);
    }
    return out;
}

// For every element, the text its lines show over all pages, without white space.
std::map<qzsdk::ElementID, std::string> textOfLines(
    const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages) {
    std::map<qzsdk::ElementID, std::string> out;
    for (const auto& page : pages) {
        std::vector<const qz::TextLine*> lines;
        collectLines(*page->page, lines);
        for (const qz::TextLine* line : lines) {
            if (!line->paragraph) continue;
            for (char c : visibleText(*line)) {
                if (c != ' ') out[line->paragraph->elementId()] += c;
            }
        }
    }
    return out;
}

// Every line of every page: page, element, first character, box in page coordinates (whole
// pixels) and the line's first words.
std::string lineDump(const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages) {
    std::string out = "# page\telement\tfirst\tx\ty\twidth\ttext\n";
    for (size_t p = 0; p < pages.size(); ++p) {
        const qz::Container& page = *pages[p]->page;
        std::vector<const qz::TextLine*> lines;
        collectLines(page, lines);
        for (const qz::TextLine* line : lines) {
            const qz::Point at =
                qz::Container::transformPointToAncestor(line, &page, qz::Point{0, 0});
            char head[96];
            std::snprintf(head, sizeof head, "%zu\t%u\t%u\t%ld\t%ld\t%ld\t", p + 1,
                          line->paragraph ? line->paragraph->elementId() : 0u, line->firstChar,
                          std::lround(at.x), std::lround(at.y), std::lround(line->getWidth()));
            out += head + visibleText(*line).substr(0, 32) + "\n";
        }
    }
    return out;
}

// Two story paragraphs, a container block of sixteen text paragraphs that crosses a page end,
// a paragraph, a list of four items, a text block of three paragraphs and a last paragraph.
std::vector<FlowItem> storyWithNestedText() {
    const std::vector<std::string> words = generatedStory(27);
    const auto span = [&words](size_t from, size_t count) {
        return std::vector<std::string>(words.begin() + static_cast<long>(from),
                                        words.begin() + static_cast<long>(from + count));
    };
    return {
        {"", {words[0]}},      {"", {words[1]}},      {"container", span(2, 16)}, {"", {words[18]}},
        {"list", span(19, 4)}, {"text", span(23, 3)}, {"", {words[26]}},
    };
}

std::string withoutBlanks(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c != ' ') out += c;
    }
    return out;
}

// Text inside a container block, a list's items and a text block lays out real lines: each
// element's lines show its text exactly, every position is shown on one page only, the nested
// text crosses a page end, and the lines of every page match the golden dump.
TEST_F(TextPaginationTest, NestedTextInBlocksAndListItemsLaysOutLines) {
    std::map<qzsdk::ElementID, std::string> texts;
    openTextBook(flowBookText(storyWithNestedText(), texts));
    auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
    std::vector<std::shared_ptr<qz::PaginatedPage>> pages;
    ASSERT_NO_THROW(pages = paginate(*state, 100));
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
    const std::map<qzsdk::ElementID, std::string> shown = textOfLines(pages);
    for (const auto& [element, text] : texts) {
        const auto it = shown.find(element);
        EXPECT_EQ(it == shown.end() ? std::string() : it->second, withoutBlanks(text))
            << "element " << element;
    }
    std::map<qzsdk::ElementID, uint32_t> next;
    size_t containerPages = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::vector<ShownRange> ranges = shownText(*pages[p]);
        EXPECT_FALSE(ranges.empty()) << "page " << p;
        bool holdsContainerText = false;
        for (const auto& [element, first, length] : ranges) {
            if (texts.count(element) == 0) continue;
            EXPECT_EQ(first, next[element]) << "page " << p << " element " << element;
            next[element] = first + length;
            holdsContainerText = holdsContainerText || (element >= 1200 && element < 1300);
        }
        if (holdsContainerText) ++containerPages;
    }
    for (const auto& [element, text] : texts) EXPECT_EQ(next[element], text.size()) << element;
    EXPECT_GE(containerPages, 2u);
    qz::testing::expectGoldenText(
        qz::testing::sourceFolderOf(__FILE__) / "golden" / "text_content" / "nested_text_lines.txt",
        lineDump(pages));
}

std::string edgesOf(const qz::PaginatedPage& page) {
    return positionText(page.page->getFirstPosition()) + " " +
           positionText(page.page->getLastPosition());
}

// Pagination started at a position inside a nested block: from the first position of each
// page that begins inside a block, the pages are those pagination from the start gives; from
// any position inside a block's text, the first page shows that text from there on and the
// section is paginated to its end.
TEST_F(TextPaginationTest, PaginationStartsInsideNestedBlocks) {
    std::map<qzsdk::ElementID, std::string> texts;
    openTextBook(flowBookText(storyWithNestedText(), texts));
    const auto section = sectionAt(sectionNames().at(0), 600, 800);
    const auto pages = paginate(*newState(section), 100);
    ASSERT_GE(pages.size(), 2u);
    size_t startedInside = 0;
    for (size_t k = 1; k < pages.size(); ++k) {
        const qzsdk::Position first = pages[k]->page->getFirstPosition();
        if (first.getElementID() < 1000) continue;
        SCOPED_TRACE("from page " + std::to_string(k + 1));
        ++startedInside;
        auto state = newState(section);
        ASSERT_TRUE(state->startPaginationAtPosition(first));
        std::vector<std::shared_ptr<qz::PaginatedPage>> again;
        ASSERT_NO_THROW(again = paginate(*state, 100));
        ASSERT_EQ(again.size(), pages.size() - k);
        for (size_t i = 0; i < again.size(); ++i)
            EXPECT_EQ(edgesOf(*again[i]), edgesOf(*pages[k + i])) << i;
    }
    EXPECT_GE(startedInside, 1u);

    const struct {
        const char* name;
        qzsdk::ElementID element;
        uint32_t offset;
    } starts[] = {
        {"a container's first text, at its start", childId(2, 0), 0},
        {"a container's second text, inside it", childId(2, 1), 17},
        {"a list's second item, inside it", childId(4, 1), 9},
        {"a text block's first paragraph, inside it", childId(5, 0), 5},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        auto state = newState(section);
        const qzsdk::Position at(start.element, qzsdk::ElementOffset::scalar(start.offset));
        ASSERT_TRUE(state->startPaginationAtPosition(at));
        std::vector<std::shared_ptr<qz::PaginatedPage>> from;
        ASSERT_NO_THROW(from = paginate(*state, 100));
        ASSERT_FALSE(from.empty());
        const std::vector<ShownRange> shown = shownText(*from.front());
        const auto own = std::find_if(shown.begin(), shown.end(), [&](const ShownRange& r) {
            return std::get<0>(r) == start.element;
        });
        ASSERT_NE(own, shown.end());
        EXPECT_EQ(std::get<1>(*own), start.offset);
        // Nothing of the story before the position is shown.
        const qzsdk::ElementID block = 100 + (start.element - 1000) / 100;
        for (const ShownRange& r : shown) {
            const qzsdk::ElementID e = std::get<0>(r);
            EXPECT_GE(e, e < 1000 ? block : start.element) << e;
        }
        EXPECT_EQ(positionText(from.back()->page->getLastPosition()),
                  positionText(pages.back()->page->getLastPosition()));
        EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
    }
}

// Whatever room a page leaves a nested text at its end (a whole line, part of one, none), the
// text goes on on the next page: no character of the story is lost or shown twice.
TEST_F(TextPaginationTest, NestedTextCutAtAnyPageHeightLosesNothing) {
    std::map<qzsdk::ElementID, std::string> texts;
    openTextBook(flowBookText(storyWithNestedText(), texts));
    for (int height : {792, 795, 799, 800, 806}) {
        SCOPED_TRACE(height);
        auto state = newState(sectionAt(sectionNames().at(0), 600, height));
        std::vector<std::shared_ptr<qz::PaginatedPage>> pages;
        ASSERT_NO_THROW(pages = paginate(*state, 100));
        std::map<qzsdk::ElementID, uint32_t> next;
        for (size_t p = 0; p < pages.size(); ++p) {
            for (const auto& [element, first, length] : shownText(*pages[p])) {
                if (texts.count(element) == 0) continue;
                EXPECT_EQ(first, next[element]) << "page " << p << " element " << element;
                next[element] = first + length;
            }
        }
        for (const auto& [element, text] : texts) EXPECT_EQ(next[element], text.size()) << element;
    }
}

}  // namespace
}  // namespace pagetest

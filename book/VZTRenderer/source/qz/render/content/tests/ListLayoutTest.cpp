// Lists laid out in pages of a book: numbering across items and nested lists, markers beside
// or inside their items, the indent the list reserves, and the layout of a list resumed on a
// later page. The page's container tree is compared with a golden dump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "qz/render/kinds/ListContainers.h"
#include "qz/render/document/tests/TextPagination.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/GoldenText.h"

namespace {

// One element of the story: its id, its book text (without the id) and its position count.
struct ListBookElement {
    int id;
    std::string body;
    size_t length;
};

std::string listItemText(int id, const std::string& text, const std::string& extra = "") {
    return "{id: " + std::to_string(id) + ", type: listitem, content: \"" + text + "\"" + extra +
           "}";
}

// A storage book of one section whose story holds the given content list; the ids and their
// position counts in story order.
std::string listBookText(const std::string& contentList,
                         const std::vector<std::pair<int, size_t>>& positions) {
    std::ostringstream out;
    out << "QuorinDigitalBook\n"
        << "document_data::{max_id: 90000, reading_orders: [{reading_order_name: default, "
           "sections: [c1]}]}\n"
        << "section::{section_name: c1, page_templates: [{id: 10, type: container, story_name: "
           "s1}]}\n"
        << "storyline::{story_name: s1, content_list: [" << contentList << "]}\n";
    out << "position_map::[{section_name: c1, contains: [10";
    for (const auto& [id, length] : positions) out << ", " << id;
    out << "]}]\nposition_id_map::[[0, 10], [1, " << positions.front().first << "]";
    for (size_t i = 0; i < positions.size(); ++i) {
        out << ", [" << positions[i].second << ", "
            << (i + 1 < positions.size() ? positions[i + 1].first : 99999) << "]";
    }
    out << "]\n";
    return out.str();
}

std::string lineText(const qz::TextLine& line) {
    std::string out;
    if (!line.characters) return out;
    for (uint32_t i = line.firstChar; i <= line.lastChar && i < line.characters->size(); ++i) {
        const uint32_t c = (*line.characters)[i].codePoint;
        if (c >= ' ' && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "<%04X>", c);
            out += buffer;
        }
    }
    return out;
}

// The container's box in page coordinates.
qz::Rectangle pageBox(const qz::Container& c, const qz::Container& page) {
    const qz::Point origin = qz::Container::transformPointToAncestor(&c, &page, qz::Point{0, 0});
    return qz::Rectangle{origin.x, origin.y, c.getWidth(), c.getHeight()};
}

// Every container below the page: kind, element, border box in page coordinates (whole
// pixels), an item's number and a line's text.
void dumpTree(const qz::Container& c, const qz::Container& page, int depth, std::string& out) {
    const qz::Rectangle r = pageBox(c, page);
    char head[160];
    std::snprintf(head, sizeof head, "%*s%d #%u %ld,%ld %ldx%ld", depth * 2, "", c.getContentType(),
                  c.getElementId(), std::lround(r.x), std::lround(r.y), std::lround(r.width),
                  std::lround(r.height));
    out += head;
    if (c.getContentType() == 7) {
        out += " number " + std::to_string(static_cast<const qz::ListItem&>(c).getNumber());
    }
    if (c.getContentType() == 19)
        out += " \"" + lineText(static_cast<const qz::TextLine&>(c)) + "\"";
    out += "\n";
    for (const qz::Container* child : c.getChildren()) {
        if (child) dumpTree(*child, page, depth + 1, out);
    }
}

const qz::ListItem* findItem(const qz::Container& c, qzsdk::ElementID id) {
    if (c.getContentType() == 7 && c.getElementId() == id)
        return static_cast<const qz::ListItem*>(&c);
    for (const qz::Container* child : c.getChildren()) {
        if (!child) continue;
        if (const qz::ListItem* found = findItem(*child, id)) return found;
    }
    return nullptr;
}

class ListLayoutTest : public pagetest::TextPaginationTest {
  protected:
    std::vector<std::shared_ptr<qz::PaginatedPage>> layOut(const std::string& book, int width,
                                                           int height) {
        openTextBook(book);
        auto state = newState(sectionAt(sectionNames().at(0), width, height));
        return paginate(*state, 50);
    }
};

// A fit-tight item: as wide as its marker and its text.
std::string tightItem(int id, const std::string& text, const std::string& extra = "") {
    return listItemText(id, text, ", fit_tight: true" + extra);
}

const std::string kNestedLists =
    "{id: 101, type: list, list_style: numeric, list_start_offset: 5, content_list: [" +
    tightItem(102, "First item") + ", " + tightItem(103, "Second item", ", list_start_offset: 10") +
    ", " + tightItem(104, "Third item") + ", " +
    "{id: 105, type: list, list_style: alpha_lower, content_list: [" + tightItem(106, "Inner one") +
    ", " + tightItem(107, "Inner two") + "]}, " + tightItem(108, "Fourth item") +
    "]}, "
    "{id: 109, type: list, list_style: disc, list_style_position: inside, content_list: [" +
    tightItem(110, "Inside bullet") + "]}";

const std::vector<std::pair<int, size_t>> kNestedPositions = {
    {101, 1}, {102, 10}, {103, 11}, {104, 10}, {105, 1},
    {106, 9}, {107, 9},  {108, 11}, {109, 1},  {110, 13}};

TEST_F(ListLayoutTest, NestedListsAreNumberedAndIndented) {
    const auto pages = layOut(listBookText(kNestedLists, kNestedPositions), 600, 800);
    ASSERT_EQ(pages.size(), 1u);
    const qz::Container& page = *pages[0]->page;
    const struct {
        qzsdk::ElementID id;
        int number;
    } numbers[] = {{102, 5}, {103, 10}, {104, 11}, {106, 1}, {107, 2}, {108, 12}};
    for (const auto& n : numbers) {
        const qz::ListItem* item = findItem(page, n.id);
        ASSERT_NE(item, nullptr) << n.id;
        EXPECT_EQ(item->getNumber(), n.number) << n.id;
        ASSERT_NE(item->getDecorator(), nullptr) << n.id;
        // An outside marker ends left of the item's text.
        const qz::Rectangle marker = pageBox(*item->getDecorator(), page);
        const qz::Rectangle box = pageBox(*item, page);
        EXPECT_LE(marker.x + marker.width, box.x + 0.5f) << n.id;
        EXPECT_GT(item->getDecorator()->getMarkerWidth(), 0.0f) << n.id;
    }
    // An inside marker stands before the first line's text, which starts where it ends.
    const qz::ListItem* inside = findItem(page, 110);
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(inside->getDecorator(), nullptr);
    const qz::Rectangle marker = pageBox(*inside->getDecorator(), page);
    const qz::Container* firstLine = nullptr;
    for (const qz::Container* child : inside->getChildren()) {
        if (child != nullptr && child->getContentType() == 19) firstLine = child;
    }
    ASSERT_NE(firstLine, nullptr);
    EXPECT_NEAR(pageBox(*firstLine, page).x, marker.x + marker.width, 0.5f);
    std::string dump;
    dumpTree(page, page, 0, dump);
    qz::testing::expectGoldenText(
        std::filesystem::path(QZ_LIST_GOLDEN_DIR) / "lists_nested_600x800.txt", dump);
}

// The text of an item's marker line; empty without a marker.
std::string markerText(const qz::ListItem& item) {
    const qz::Container* decorator = item.getDecorator();
    if (!decorator) return "";
    std::string out;
    std::vector<const qz::Container*> stack{decorator};
    while (!stack.empty()) {
        const qz::Container* c = stack.back();
        stack.pop_back();
        if (c->getContentType() == 19) out += lineText(static_cast<const qz::TextLine&>(*c));
        for (auto it = c->getChildren().rbegin(); it != c->getChildren().rend(); ++it) {
            if (*it) stack.push_back(*it);
        }
    }
    return out;
}

struct ListCase {
    const char* name;
    std::string listProperties;
    std::string itemProperties;
    const char* marker;  // null: no marker
    float indent;        // the item's distance from the list's left edge; < 0: not checked
    bool markerRight;    // the marker stands right of the item (rtl)
};

TEST_F(ListLayoutTest, MarkersTemplatesAndIndents) {
    const ListCase cases[] = {
        {"default", "", "", "\u2022 ", 24, false},
        {"replacer", ", list_style: numeric, list_replacer: \"(&#)\"", "", "(1)", -1, false},
        {"item style", "", ", list_style: alpha_lower", "a. ", -1, false},
        {"item style under a replacer", ", list_replacer: \"[&#]\"", ", list_style: alpha_lower",
         "[a]", -1, false},
        {"roman", ", list_style: roman_upper", "", "I. ", -1, false},
        {"indent capped", ", list_indent: 300", "", "\u2022 ", 120, false},
        {"indent kept with a replacer", ", list_indent: 300, list_replacer: \"&#\"", "", "\u2022",
         300, false},
        {"right to left", ", bidi_direction: rtl", "", "\u2022 ", -1, true},
        {"image without a picture", ", list_style: image", "", nullptr, -1, false},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            listBookText("{id: 101, type: list" + c.listProperties + ", content_list: [" +
                             tightItem(102, "Item", c.itemProperties) + "]}",
                         {{101, 1}, {102, 4}});
        const auto pages = layOut(text, 600, 800);
        ASSERT_EQ(pages.size(), 1u);
        const qz::Container& page = *pages[0]->page;
        const qz::ListItem* item = findItem(page, 102);
        ASSERT_NE(item, nullptr);
        if (!c.marker) {
            EXPECT_EQ(item->getDecorator(), nullptr);
            continue;
        }
        ASSERT_NE(item->getDecorator(), nullptr);
        std::string expected;
        for (const char* p = c.marker; *p; ++p) {
            const auto byte = static_cast<unsigned char>(*p);
            if (byte < 0x80) {
                expected += *p;
            } else if ((byte & 0xC0) != 0x80) {
                // Test markers hold only BMP characters of three bytes.
                const uint32_t cp = ((byte & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
                char buffer[12];
                std::snprintf(buffer, sizeof buffer, "<%04X>", cp);
                expected += buffer;
            }
        }
        EXPECT_EQ(markerText(*item), expected);
        const qz::Rectangle box = pageBox(*item, page);
        const qz::Rectangle marker = pageBox(*item->getDecorator(), page);
        if (c.indent >= 0) {
            EXPECT_NEAR(box.x, c.indent, 0.5f);
        }
        if (c.markerRight) {
            EXPECT_GE(marker.x, box.x + box.width - 0.5f);
        } else {
            EXPECT_LE(marker.x + marker.width, box.x + 0.5f);
        }
        states.clear();
        sections.clear();
        book.reset();
    }
}

// An image marker holds the picture of list_style_image; its line is the template's space.
TEST_F(ListLayoutTest, ImageMarkersHoldTheirPicture) {
    const auto pages = layOut(
        listBookText("{id: 101, type: list, list_style: image, list_style_image: {width: 10, "
                     "height: 12}, content_list: [" +
                         tightItem(102, "Item") + "]}",
                     {{101, 1}, {102, 4}}),
        600, 800);
    ASSERT_EQ(pages.size(), 1u);
    const qz::ListItem* item = findItem(*pages[0]->page, 102);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->getDecorator(), nullptr);
    const auto& held = item->getDecorator()->getChildren();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0]->getContentType(), 2);
    EXPECT_GT(item->getDecorator()->getMarkerWidth(), 0.0f);
    EXPECT_GT(item->getDecorator()->getMarkerBaseline(), 0.0f);
}

// A long list over several pages: each page's first item keeps the number it has in one pass.
TEST_F(ListLayoutTest, ResumedListsKeepTheirNumbers) {
    std::string items;
    std::vector<std::pair<int, size_t>> positions = {{100, 1}};
    for (int i = 0; i < 30; ++i) {
        const int id = 101 + i;
        const std::string text = "Item text number " + std::to_string(i);
        if (i) items += ", ";
        items += listItemText(id, text, i == 10 ? ", list_start_offset: 100" : "");
        positions.emplace_back(id, text.size());
    }
    const std::string book = listBookText(
        "{id: 100, type: list, list_style: roman_upper, content_list: [" + items + "]}", positions);
    // Each item is one line of text: 30 lines fill three pages of 200.
    const auto pages = layOut(book, 400, 200);
    ASSERT_GE(pages.size(), 3u);
    int seen = 0;
    for (const auto& page : pages) {
        for (int i = 0; i < 30; ++i) {
            const qz::ListItem* item = findItem(*page->page, 101 + i);
            if (!item) continue;
            ++seen;
            EXPECT_EQ(item->getNumber(), i < 10 ? i + 1 : 100 + (i - 10)) << "item " << i;
        }
    }
    EXPECT_GE(seen, 30);
}

}  // namespace


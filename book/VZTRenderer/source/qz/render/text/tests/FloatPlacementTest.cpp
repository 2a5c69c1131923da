// Floats on real pages of a text book: a float too wide for text beside it is laid out as a
// centred block, and a float whose text breaks over pages is cut earlier rather than leave a
// lone opening line for the next page.
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "qz/render/document/tests/TextPagination.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/text/FloatLayout.h"

namespace pagetest {
namespace {

// A book whose story "s1" holds the items given as text; elements lists every element with
// the number of positions it takes, in story order.
std::string floatBook(const std::string& items,
                      const std::vector<std::pair<qzsdk::ElementID, size_t>>& elements) {
    std::ostringstream out;
    out << storyBookOpening() << items << "]}\n";
    out << "position_map::[{section_name: c1, contains: [10";
    for (const auto& [id, length] : elements) out << ", " << id;
    out << "]}]\nposition_id_map::[{pid: 1, eid: 10}";
    size_t pid = 2;
    for (const auto& [id, length] : elements) {
        out << ", {pid: " << pid << ", eid: " << id << "}";
        pid += length;
    }
    out << ", {pid: " << pid << ", eid: 99999}]\n";
    return out.str();
}

std::string textItem(qzsdk::ElementID id, const std::string& text, const std::string& extra = "") {
    return "{id: " + std::to_string(id) + ", type: text" + extra + ", content: \"" + text + "\"}";
}

// The page's children of that element, as placed: x, y, width, height of each margin box.
std::vector<qz::Rectangle> placedBoxes(const qz::PaginatedPage& page, qzsdk::ElementID element) {
    std::vector<qz::Rectangle> out;
    for (const qz::Container* c : childrenOf(page, element)) {
        const qz::BoxEdges& at = c->getPositionOffsets();
        const qz::Rectangle box = c->getMarginRect();
        out.push_back({at.getNumber(qz::BoxEdges::kLeft), at.getNumber(qz::BoxEdges::kTop),
                       box.width, box.height});
    }
    return out;
}

// Each element's characters shown over all pages, counted once per page position.
std::map<qzsdk::ElementID, uint32_t> shownLengths(
    const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages) {
    std::map<qzsdk::ElementID, uint32_t> out;
    for (const auto& page : pages) {
        for (const auto& [element, first, length] : shownText(*page)) out[element] += length;
    }
    return out;
}

// A left text float between two paragraphs: it stays a float while text keeps room beside it
// and its width is within what a text float may take (its max_width, else 0.4 of the columns)
// and its height within its max_height and the page; otherwise it is laid out as a centred block
// that clears both sides, 80 % wide, or 100 % when it asked for more. Either way it is placed once
// and the text after it is all shown. Either is laid out at its own width (a width over its
// max_width held to it), its lines inside its box: a float clear of the text beside it, a block
// centred in its column.
TEST_F(TextPaginationTest, ATextFloatTooWideForTextBesideItBecomesACentredBlock) {
    const std::vector<std::string> words = generatedStory(6);
    const std::string after = words[3] + " " + words[4];
    struct Case {
        const char* name;
        const char* size;
        bool block;
        float width;  // percent: the block's width property, else the float's width on the page
    } cases[] = {
        {"30 % stays", ", width: {value: 30, unit: percent}", false, 30},
        {"45 % is too wide", ", width: {value: 45, unit: percent}", true, 80},
        {"45 % within max_width",
         ", width: {value: 45, unit: percent}, max_width: {value: 50, unit: percent}", false, 45},
        {"90 % is wider than 80 %", ", width: {value: 90, unit: percent}", true, 100},
        {"45 % held to its max_width",
         ", width: {value: 45, unit: percent}, max_width: {value: 40, unit: percent}", false, 40},
        {"30 % within max_height",
         ", width: {value: 30, unit: percent}, max_height: {value: 2000, unit: px}", false, 30},
        {"30 % taller than its max_height",
         ", width: {value: 30, unit: percent}, max_height: {value: 20, unit: px}", true, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openTextBook(
            floatBook(textItem(100, words[0]) + ", " +
                          textItem(600, words[2], std::string(", float: [left]") + c.size) + ", " +
                          textItem(103, after),
                      {{100, words[0].size()}, {600, words[2].size()}, {103, after.size()}}));
        auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
        const auto pages = paginate(*state, 20);
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<const qz::Container*> placed = childrenOf(*pages[0], 600);
        ASSERT_EQ(placed.size(), 1u) << "the float is placed once";
        const qz::Rectangle box = placedBoxes(*pages[0], 600)[0];
        const qzsdk::__PropertyList& own = *placed[0]->getPropertyList()->getProperties();
        EXPECT_EQ(qz::FloatLayout::floatFlags(own), c.block ? 0u : qz::FloatLayout::kLeft);
        size_t beside = 0;
        for (const qz::Rectangle& line : placedBoxes(*pages[0], 103)) {
            if (line.y >= box.y + box.height - 0.5f) continue;
            EXPECT_FALSE(c.block) << "a line beside the block at y " << line.y;
            EXPECT_GE(line.x + 0.5f, box.x + box.width);
            ++beside;
        }
        if (c.block) {
            EXPECT_EQ(own.getProperty(qzsdk::qzSymbol("qz.float_clear")).getPayload(),
                      qzsdk::qzSymbol("both"));
            EXPECT_EQ(own.getProperty(qzsdk::qzSymbol("box_align")).getPayload(),
                      qzsdk::qzSymbol("center"));
            EXPECT_TRUE(own.getProperty(qzsdk::qzSymbol("width")) ==
                        qzsdk::PropertyValue::fromFloat(
                            c.width, qzsdk::PropertyValue::eValueUnits::percent));
            // The block keeps the width and the place its block style gives it: centred in the
            // column, half a line above it.
            EXPECT_NEAR(box.x, (600 - box.width) / 2, 0.5f);
            EXPECT_GT(placed[0]->getMarginTop(), 0.0f);
        } else {
            EXPECT_FLOAT_EQ(box.x, 0);
            EXPECT_GE(beside, 2u);
        }
        // Float or block, it is laid out at its own width: its text is broken into lines of
        // that width.
        EXPECT_NEAR(box.width, 600 * c.width / 100, 0.5f);
        const auto lines = qz::ContainerUtils::getDescendantsByType(placed[0], 19);
        EXPECT_GE(lines.size(), 1u);
        for (const qz::Container* line : lines) {
            EXPECT_LE(line->getMarginRect().width, box.width + 0.5f);
        }
        const auto shown = shownLengths(pages);
        EXPECT_EQ(shown.at(103), after.size());
        EXPECT_EQ(shown.at(600), words[2].size());
        EXPECT_TRUE(state->getElementPairs().empty());
    }
}

// A float that may break, holding a long paragraph and a one-line one, beside text on pages
// of growing height. Where the long paragraph ends at the page's end, the short one would
// open the next page alone: the float is laid out once more, cut earlier, so that lines of the
// long paragraph go with it. On no page is the short paragraph's line the float's only
// content; the float stands on each page once and leaves nothing pending.
TEST_F(TextPaginationTest, ASplitFloatIsCutEarlierThanLeaveALoneOpeningLine) {
    const std::vector<std::string> words = generatedStory(12);
    std::string longText;
    for (int i = 3; i < 10; ++i) longText += (longText.empty() ? "" : " ") + words[i];
    const std::string shortText = "Short end.";
    const std::string after = words[6] + " " + words[7] + " " + words[8];
    openTextBook(floatBook(
        textItem(100, words[0]) +
            ", {id: 600, type: container, float: [left], break_inside: auto, width: {value: 40, "
            "unit: percent}, content_list: [" +
            textItem(601, longText) + ", " + textItem(602, shortText) + "]}, " +
            textItem(103, after),
        {{100, words[0].size()},
         {600, 1},
         {601, longText.size()},
         {602, shortText.size()},
         {103, after.size()}}));
    size_t split = 0;
    for (int height = 340; height <= 372; height += 4) {
        SCOPED_TRACE("page height " + std::to_string(height));
        auto state = newState(sectionAt(sectionNames().at(0), 600, height));
        const auto pages = paginate(*state, 30);
        ASSERT_FALSE(pages.empty());
        ASSERT_LT(pages.size(), 30u);
        const std::vector<size_t> longLines = linesPerPage(pages, 601);
        const std::vector<size_t> shortLines = linesPerPage(pages, 602);
        for (size_t p = 0; p < pages.size(); ++p) {
            EXPECT_LE(childrenOf(*pages[p], 600).size(), 1u) << "page " << p + 1;
            if (shortLines[p] != 0) {
                EXPECT_GE(longLines[p], 1u) << "a lone line on page " << p + 1;
            }
        }
        if (pages.size() > 1 && longLines[0] != 0 && longLines[1] != 0) ++split;
        const auto shown = shownLengths(pages);
        EXPECT_EQ(shown.at(601), longText.size());
        EXPECT_EQ(shown.at(602), shortText.size());
        EXPECT_EQ(shown.at(103), after.size());
        EXPECT_TRUE(state->getElementPairs().empty());
    }
    EXPECT_GE(split, 3u) << "the float was not split";
}

}  // namespace
}  // namespace pagetest

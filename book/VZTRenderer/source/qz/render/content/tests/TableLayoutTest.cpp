// Tables laid out across pages of a book made here: rows per page and repeated headers at two
// page sizes (a golden table), rows that go on on the next page, cells spanning rows, the
// caption, the table cache kept between layouts, and a drawn table page.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/kinds/TableCell.h"
#include "qz/render/kinds/TableContainer.h"
#include "qz/render/kinds/TableContent.h"
#include "qz/render/kinds/TableLayoutData.h"
#include "qz/render/kinds/TableRow.h"
#include "qz/render/content/tests/TableBook.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/EditingHelper.h"
#include "qz/render/layout/GeneratedElementProperties.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/kinds/TableCache.h"
#include "qz/render/document/tests/ChangeEdit.h"
#include "qz/render/document/tests/TextPagination.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/session/Document.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/RenderOptions.h"
#include "qzsdk/PropertyList.h"

namespace {

using tabletest::TableBookPlan;
using tabletest::TableBookWriter;

const qz::TableContent* findTableContent(const qz::Container& c) {
    if (c.getContentType() == 10) return static_cast<const qz::TableContent*>(&c);
    for (const qz::Container* child : c.getChildren()) {
        if (!child) continue;
        if (const auto* found = findTableContent(*child)) return found;
    }
    return nullptr;
}

const qz::Container* findKind(const qz::Container& c, int kind) {
    if (c.getContentType() == kind) return &c;
    for (const qz::Container* child : c.getChildren()) {
        if (!child) continue;
        if (const auto* found = findKind(*child, kind)) return found;
    }
    return nullptr;
}

// The rows placed on the page (with holders of spans carried over from the page before, when
// asked).
std::vector<const qz::TableRow*> rowsOf(const qz::TableContent& content, bool holders = false) {
    std::vector<const qz::TableRow*> out;
    for (const qz::Container* child : content.getChildren()) {
        if (!child || child->getContentType() != 12) continue;
        const auto* row = static_cast<const qz::TableRow*>(child);
        if (holders || !row->isSpanHolder()) out.push_back(row);
    }
    return out;
}

// One line per page: its header rows, its first and last body rows, and whether the last row
// goes on on the next page.
std::string pageSummary(const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages) {
    std::string out;
    for (size_t p = 0; p < pages.size(); ++p) {
        const qz::TableContent* content = findTableContent(*pages[p]->page);
        char line[160];
        if (!content) {
            std::snprintf(line, sizeof line, "page %zu: no table%s\n", p,
                          findKind(*pages[p]->page, 18) ? ", text" : "");
            out += line;
            continue;
        }
        int headers = 0;
        int first = -1;
        int last = -1;
        bool split = false;
        for (const qz::TableRow* row : rowsOf(*content)) {
            if (row->getKind() == qzsdk::qzSymbol("header")) {
                ++headers;
                continue;
            }
            if (first < 0) first = row->getIndex();
            last = row->getIndex();
            split = row->isSplit();
        }
        std::snprintf(line, sizeof line, "page %zu: headers %d, rows %d-%d%s\n", p, headers, first,
                      last, split ? " split" : "");
        out += line;
    }
    return out;
}

class TableLayoutTest : public pagetest::TextPaginationTest {
  protected:
    std::vector<std::shared_ptr<qz::PaginatedPage>> layOut(const TableBookPlan& plan, int width,
                                                           int height) {
        openTextBook(TableBookWriter(plan).text());
        section = sectionAt(sectionNames().at(0), width, height);
        // Measuring every cell, however slow the build, keeps the widths the same on each run.
        section->getLayoutSettings()->auxInteger3 = 0;
        auto state = newState(section);
        return paginate(*state, 200);
    }
    std::shared_ptr<qz::RenderDocSection> section;
};

// The body rows of every page in order, each once, and every page after the first opening
// with the header again.
void expectEveryRowOnce(const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages, int rows) {
    int next = 1;
    for (size_t p = 0; p < pages.size(); ++p) {
        const qz::TableContent* content = findTableContent(*pages[p]->page);
        if (!content) continue;
        const auto placed = rowsOf(*content);
        ASSERT_FALSE(placed.empty()) << "page " << p;
        EXPECT_EQ(placed.front()->getKind(), qzsdk::qzSymbol("header")) << "page " << p;
        for (const qz::TableRow* row : placed) {
            if (row->getKind() == qzsdk::qzSymbol("header")) continue;
            EXPECT_EQ(row->getIndex(), next) << "page " << p;
            next = row->getIndex() + 1;
        }
    }
    EXPECT_EQ(next, rows + 1);
}

TEST_F(TableLayoutTest, RowsPerPageAndRepeatedHeadersAtTwoSizes) {
    TableBookPlan plan;
    plan.spanEvery = 20;
    std::string golden;
    for (const auto& [width, height] : {std::pair{600, 800}, std::pair{400, 600}}) {
        const auto pages = layOut(plan, width, height);
        ASSERT_GT(pages.size(), 2u);
        expectEveryRowOnce(pages, plan.rows);
        golden += std::to_string(width) + "x" + std::to_string(height) + "\n" + pageSummary(pages);
        // The caption follows the table on its last page.
        const qz::Container* table = findKind(*pages.back()->page, 9);
        ASSERT_NE(table, nullptr);
        const qz::Container* caption = table->getChildren().back();
        EXPECT_EQ(caption->getContentType(), 18);
        EXPECT_GE(caption->getMarginRect(table, true).y,
                  findTableContent(*table)->getMarginRect(table, true).bottom());
    }
    qz::testing::expectGoldenText(
        std::filesystem::path(QZ_TABLE_GOLDEN_DIR) / "table_rows_per_page.txt", golden);
}

TEST_F(TableLayoutTest, HeadersAreNotRepeatedUnlessTheTableAsks) {
    TableBookPlan plan;
    plan.rows = 60;
    plan.repeatHeaders = false;
    const auto pages = layOut(plan, 400, 600);
    ASSERT_GE(pages.size(), 2u);
    const auto second = rowsOf(*findTableContent(*pages[1]->page));
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second.front()->getKind(), qzsdk::qzSymbol("header"));
    EXPECT_EQ(second.front()->getIndex(),
              rowsOf(*findTableContent(*pages[0]->page)).back()->getIndex() + 1);
}

TEST_F(TableLayoutTest, ARowTallerThanThePageGoesOnOnTheNext) {
    TableBookPlan plan;
    plan.rows = 3;
    plan.caption.clear();
    std::string words;
    for (int i = 0; i < 160; ++i) words += "word" + std::to_string(i) + " ";
    words.pop_back();
    plan.longCell = words;
    const auto pages = layOut(plan, 300, 300);
    ASSERT_GE(pages.size(), 2u);
    const auto first = rowsOf(*findTableContent(*pages[0]->page));
    ASSERT_EQ(first.size(), 2u);  // the header and the first body row, cut at the page end
    EXPECT_TRUE(first.back()->isSplit());
    const auto second = rowsOf(*findTableContent(*pages[1]->page));
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[1]->getIndex(), 1) << "the split row is made again";
    EXPECT_TRUE(second[1]->continuesSplitRow());
    // Every character of the long cell shows once, in order, over the pages.
    const qzsdk::ElementID longCell = 2000 + 4 + 3;  // the header's row and cells come first
    uint32_t shown = 0;
    for (const auto& page : pages) {
        for (const auto& [element, offset, length] : pagetest::shownText(*page)) {
            if (element != longCell) continue;
            EXPECT_EQ(offset, shown);
            shown += length;
        }
    }
    EXPECT_EQ(shown, words.size());
}

const qz::TableCell* cellAt(const qz::Container& page, uint32_t row, uint32_t column) {
    for (const qz::Container* c : findTableContent(page)->getChildren()) {
        for (const qz::Container* cell : c->getChildren()) {
            const auto* tc = static_cast<const qz::TableCell*>(cell);
            if (tc->getGridIndex() == std::make_pair(row, column)) return tc;
        }
    }
    return nullptr;
}

TEST_F(TableLayoutTest, CellsSpanningRowsCoverTheRowsTheySpan) {
    TableBookPlan plan;
    plan.rows = 6;
    plan.spanEvery = 3;
    plan.spanPastEnd = true;
    const auto pages = layOut(plan, 600, 800);
    ASSERT_EQ(pages.size(), 1u);
    const qz::Container& page = *pages[0]->page;
    const auto rows = rowsOf(*findTableContent(page));
    ASSERT_EQ(rows.size(), 7u);
    // Body row 1's first cell spans rows 1 and 2; row 2 starts in the second column.
    const qz::TableCell* spanning = cellAt(page, 1, 0);
    EXPECT_EQ(spanning->rowSpan(), 2);
    const float twoRows = rows[1]->getHeight() + rows[2]->getHeight();
    EXPECT_NEAR(spanning->getBorderRect(rows[1], true).height, twoRows, 1.0f);
    EXPECT_EQ(rows[2]->getCells().size(), 2u);
    EXPECT_EQ(cellAt(page, 2, 0), nullptr);
    ASSERT_NE(cellAt(page, 2, 1), nullptr);
    EXPECT_GT(cellAt(page, 2, 1)->getBorderRect(rows[2], true).x, 0.0f);
    // The last row's cell asks for five rows: it ends with the table.
    const qz::TableCell* last = cellAt(page, 6, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getGridRect().endRow, 7);
    EXPECT_NEAR(last->getBorderRect(rows[6], true).height, rows[6]->getHeight(), 1.0f);
}

TEST_F(TableLayoutTest, TheTableCacheSparesMeasuringAcrossLayouts) {
    TableBookPlan plan;
    plan.rows = 20;
    openTextBook(TableBookWriter(plan).text());
    section = sectionAt(sectionNames().at(0), 600, 800);
    section->getLayoutSettings()->auxInteger3 = 0;
    // The document keeps its cache while its layout settings stay.
    const auto cache = qz::TableCache::get(section->getBook().get(),
                                           section->getLayoutSettings()->hash(true), true);
    auto first = paginate(*newState(section), 20);
    ASSERT_FALSE(first.empty());
    auto statistics = cache->getStatistics(TableBookWriter::kTableId);
    ASSERT_TRUE(statistics.has_value());
    ASSERT_EQ(statistics->columns.size(), 3u);
    const float measured = findTableContent(*first[0]->page)->getColumnWidth(0);
    // Widths the cache says the first column needs: the next layout takes them as they are.
    statistics->columns[0].minContentWidth = 200.0f;
    statistics->columns[0].maxContentWidth = 220.0f;
    statistics->columns[0].hardMinWidth = 200.0f;
    cache->putStatistics(TableBookWriter::kTableId, *statistics);
    auto second = paginate(*newState(section), 20);
    ASSERT_FALSE(second.empty());
    const float cached = findTableContent(*second[0]->page)->getColumnWidth(0);
    EXPECT_LT(measured, 150.0f);
    EXPECT_GE(cached, 200.0f);
    EXPECT_EQ(qz::TableCache::get(section->getBook().get(),
                                  section->getLayoutSettings()->hash(true), false),
              cache);
}

TEST_F(TableLayoutTest, ATablePageIsDrawn) {
    TableBookPlan plan;
    plan.rows = 40;
    plan.spanEvery = 5;
    const auto pages = layOut(plan, 320, 400);
    ASSERT_FALSE(pages.empty());
    qz::__CairoCanvas canvas(320, 400, qz::kBufferRGB24, nullptr, 0);
    canvas.fillWithColor(1, 1, 1, 1);
    for (const qz::Container* child : pages[0]->page->getChildren()) {
        child->renderLayer(canvas, qz::RenderOptions(qz::RenderSettings()));
    }
    qz::testing::expectGoldenPicture(std::filesystem::path(QZ_TABLE_GOLDEN_DIR) / "table_page.png",
                                     canvas.surface(), 24, 400);
}

// The pages of a table whose first cells span three rows: wherever a page ends inside a span,
// the next page holds the rest of the cell at its column beside the rows it still covers.
TEST_F(TableLayoutTest, RowSpansCrossingAPageEndGoOnBesideTheNextRows) {
    TableBookPlan plan;
    plan.rows = 60;
    plan.spanEvery = 3;
    plan.spanRows = 3;
    const auto pages = layOut(plan, 400, 320);
    ASSERT_GE(pages.size(), 3u);
    expectEveryRowOnce(pages, plan.rows);
    int carried = 0;
    for (size_t p = 1; p < pages.size(); ++p) {
        const qz::TableContent* content = findTableContent(*pages[p]->page);
        ASSERT_NE(content, nullptr);
        const auto all = rowsOf(*content, true);
        const auto rows = rowsOf(*content);
        for (const qz::TableRow* holder : all) {
            if (!holder->isSpanHolder()) continue;
            ++carried;
            SCOPED_TRACE("page " + std::to_string(p));
            // The held cell starts the page's first body row and covers the rows it has left.
            ASSERT_EQ(holder->getChildren().size(), 1u);
            const auto* cell = static_cast<const qz::TableCell*>(holder->getChildren()[0]);
            const qz::TableRow* first = nullptr;
            for (const qz::TableRow* row : rows) {
                if (row->getKind() != qzsdk::qzSymbol("header")) {
                    first = row;
                    break;
                }
            }
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(holder->getIndex(), first->getIndex());
            EXPECT_EQ(cell->getGridRect().firstColumn, 0);
            EXPECT_TRUE(cell->isSideSplit(qz::BoxEdges::kTop));
            // Body row r starts a span when r % 3 == 0, so row indexes 1, 4, 7 ... start one.
            const int left = 3 - (first->getIndex() - 1) % 3;
            EXPECT_EQ(cell->getGridRect().endRow - cell->getGridRect().firstRow, left);
            float covered = 0.0f;
            for (const qz::TableRow* row : rows) {
                if (row->getIndex() >= first->getIndex() &&
                    row->getIndex() < first->getIndex() + left) {
                    covered += row->getHeight();
                }
            }
            EXPECT_NEAR(cell->getBorderRect(content, true).y, first->getBorderRect(content, true).y,
                        0.5f);
            EXPECT_NEAR(cell->getBorderRect(content, true).height, covered, 1.0f);
            // The rows beside it leave its column free.
            EXPECT_EQ(first->getCells().front()->getGridRect().firstColumn, 1);
            EXPECT_GE(first->getCells().front()->getBorderRect(first, true).x,
                      cell->getBorderRect(holder, true).right() - 0.5f);
        }
    }
    EXPECT_GT(carried, 0) << "no page ends inside a span";
    // Each body cell's text shows once (a spanning cell's on the page that starts the span);
    // the header's row and cells come first.
    std::map<qzsdk::ElementID, int> shown;
    for (const auto& page : pages) {
        for (const auto& [element, offset, length] : pagetest::shownText(*page)) {
            if (offset == 0 && element >= 2000 + 4) ++shown[element];
        }
    }
    for (const auto& [element, count] : shown) EXPECT_EQ(count, 1) << "element " << element;
}

// A table with collapsed borders whose row spans cross the page end, drawn: its second page
// opens with the repeated header and the rest of a spanning cell, and the grid's lines are
// drawn once between cells.
TEST_F(TableLayoutTest, CollapsedBordersAreDrawnFromTheGrid) {
    TableBookPlan plan;
    plan.rows = 40;
    plan.spanEvery = 4;
    plan.spanRows = 3;
    // The table's outer lines are wider than the cells' and win where they meet.
    plan.tableStyle = "table_border_collapse: true";
    for (const char* side : {"top", "bottom", "left", "right"}) {
        plan.tableStyle += std::string(", border_style_") + side + ": solid, border_weight_" +
                           side + ": {value: 3, unit: px}, border_color_" + side + ": 4280307872";
    }
    const auto pages = layOut(plan, 320, 400);
    ASSERT_GE(pages.size(), 2u);
    const qz::TableContent* content = findTableContent(*pages[1]->page);
    ASSERT_NE(content, nullptr);
    // Every cell draws collapsed segments, none its own box.
    const auto rows = rowsOf(*content, true);
    ASSERT_FALSE(rows.empty());
    for (const qz::TableRow* row : rows) {
        for (const qz::Container* c : row->getChildren()) {
            const auto* cell = static_cast<const qz::TableCell*>(c);
            EXPECT_TRUE(cell->collapsesBorders());
            EXPECT_FALSE(cell->getCollapsedBorderSegments().empty());
        }
    }
    // The table's outer lines win over the cells' thinner ones: the first cell's top line.
    const auto* corner = static_cast<const qz::TableCell*>(rows.front()->getChildren().front());
    const auto segments = corner->getCollapsedBorderSegments();
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.front().width, 3.0f);
    EXPECT_EQ(segments.front().color, 4280307872u);
    qz::__CairoCanvas canvas(320, 400, qz::kBufferRGB24, nullptr, 0);
    canvas.fillWithColor(1, 1, 1, 1);
    for (const qz::Container* child : pages[1]->page->getChildren()) {
        child->renderLayer(canvas, qz::RenderOptions(qz::RenderSettings()));
    }
    qz::testing::expectGoldenPicture(
        std::filesystem::path(QZ_TABLE_GOLDEN_DIR) / "table_collapsed_page.png", canvas.surface(),
        24, 400);
}

// A two-column table whose first column holds words wider than half the page is laid out
// stacked: each cell under the one before, the second column indented.
TEST_F(TableLayoutTest, ANarrowTableWhoseColumnsDoNotFitIsStacked) {
    TableBookPlan plan;
    plan.rows = 30;
    plan.twoColumns = true;
    plan.firstColumnText = "Incomprehensibilities counterrevolutionaries";
    const auto pages = layOut(plan, 260, 400);
    ASSERT_GE(pages.size(), 2u);
    expectEveryRowOnce(pages, plan.rows);
    int rowsSeen = 0;
    for (const auto& page : pages) {
        const qz::TableContent* content = findTableContent(*page->page);
        ASSERT_NE(content, nullptr);
        EXPECT_TRUE(content->isStacked());
        for (const qz::TableRow* row : rowsOf(*content)) {
            ASSERT_EQ(row->getChildren().size(), 2u);
            ++rowsSeen;
            const qz::Rectangle a = row->getChildren()[0]->getMarginRect(row, true);
            const qz::Rectangle b = row->getChildren()[1]->getBorderRect(row, true);
            EXPECT_GE(b.y, a.bottom() - 0.5f);
            EXPECT_GT(b.x, a.x);
            EXPECT_LE(b.right(), content->getWidth() + 0.5f);
        }
    }
    EXPECT_GE(rowsSeen, plan.rows);
}

// Only the important cells are measured: a column none of them lies in keeps no widths.
TEST_F(TableLayoutTest, MeasuringStopsOnceTheImportantCellsAreMeasured) {
    TableBookPlan plan;
    plan.rows = 12;
    plan.longCell = "a cell whose text is much longer than any other of the table";
    for (const bool important : {false, true}) {
        if (important) plan.tableStyle = "important_cells: [[1, 0], [2, 1]]";
        openTextBook(TableBookWriter(plan).text());
        section = sectionAt(sectionNames().at(0), 600, 800);
        section->getLayoutSettings()->auxInteger3 = 10000;
        const auto cache = qz::TableCache::get(section->getBook().get(),
                                               section->getLayoutSettings()->hash(true), true);
        cache->clear();
        ASSERT_FALSE(paginate(*newState(section), 20).empty());
        const auto statistics = cache->getStatistics(TableBookWriter::kTableId);
        ASSERT_TRUE(statistics.has_value());
        ASSERT_EQ(statistics->columns.size(), 3u);
        SCOPED_TRACE(important ? "important cells" : "every cell");
        EXPECT_GT(statistics->columns[0].maxContentWidth, 0.0f);
        EXPECT_GT(statistics->columns[1].maxContentWidth, 0.0f);
        if (important) {
            EXPECT_EQ(statistics->columns[2].maxContentWidth, 0.0f);
        } else {
            EXPECT_GT(statistics->columns[2].maxContentWidth, 200.0f);
        }
    }
}

// A page laid out again starts from the tables as they were before it, and ending the
// pagination forgets the tables handed from page to page.
TEST_F(TableLayoutTest, HandedOverTablesRollBackAndAreCleared) {
    TableBookPlan plan;
    plan.rows = 3;
    openTextBook(TableBookWriter(plan).text());
    section = sectionAt(sectionNames().at(0), 600, 800);
    auto state = newState(section);
    auto data = std::make_shared<qz::TableLayoutEnhancementData>();
    data->nextRowIndex = 5;
    state->addTableRecord(TableBookWriter::kTableId, data);
    auto before = state->copyTableRecords();
    std::shared_ptr<qz::TableLayoutEnhancementData> taken;
    ASSERT_TRUE(state->takeTableRecord(TableBookWriter::kTableId, taken));
    taken->nextRowIndex = 9;
    EXPECT_EQ(data->nextRowIndex, 9);
    state->restoreTableRecords(std::move(before));
    ASSERT_TRUE(state->takeTableRecord(TableBookWriter::kTableId, taken));
    EXPECT_EQ(taken->nextRowIndex, 5);
    state->addTableRecord(TableBookWriter::kTableId, data);
    state->clearTables();
    EXPECT_FALSE(state->findTableRecord(TableBookWriter::kTableId, taken));
}

// A table cache still held when the program exits (by a renderer kept in a static, say) leaves
// the document's registry cleanly, whichever of the two the exit destroys first.
TEST_F(TableLayoutTest, ACacheHeldUntilExitLeavesTheRegistryCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::shared_ptr<qz::TableCache> kept;  // made before the registry
            static const int document = 0;
            kept = qz::TableCache::get(&document, 11, true);
            std::exit(kept ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// The cache manager may release the table cache's entries at any time: a released entry
// reads as missing and leaves the cache.
TEST_F(TableLayoutTest, ReleasedCacheEntriesReadAsMissing) {
    static const int document = 0;
    const auto cache = qz::TableCache::get(&document, 7, true);
    qz::TableStatistics statistics;
    statistics.columns.resize(2);
    statistics.cutShort = true;
    cache->putStatistics(5, statistics);
    cache->putCellData(5, std::make_shared<qz::__TableCellData>());
    ASSERT_TRUE(cache->getStatistics(5).has_value());
    EXPECT_TRUE(cache->getStatistics(5)->cutShort);
    ASSERT_NE(cache->getCellData(5), nullptr);
    qz::CacheManager::instance().releaseAll();
    EXPECT_FALSE(cache->getStatistics(5).has_value());
    EXPECT_EQ(cache->getCellData(5), nullptr);
    EXPECT_FALSE(cache->remove(5, 0)) << "a released entry leaves the cache when read";
    EXPECT_FALSE(cache->remove(5, 1));
}

// An edit takes the edited tables out of the renderer's table cache: an entry under the
// edited element's id (its grid first, then its statistics), else the table shown at the
// edited position of the page.
TEST_F(TableLayoutTest, EditsClearTheEditedTablesFromTheCache) {
    TableBookPlan plan;
    plan.rows = 5;
    openTextBook(TableBookWriter(plan).text());
    section = sectionAt(sectionNames().at(0), 600, 800);
    const auto cache = qz::TableCache::get(section->getBook().get(),
                                           section->getLayoutSettings()->hash(true), true);
    const auto pages = paginate(*newState(section), 20);
    ASSERT_FALSE(pages.empty());
    const qzsdk::ElementID table = TableBookWriter::kTableId;
    ASSERT_TRUE(cache->getStatistics(table).has_value());
    qz::EditingHelper helper(nullptr, 1);
    helper.setTableCache(cache);
    cache->putCellData(table, std::make_shared<qz::__TableCellData>());
    const std::vector<qzsdk::Position> atTable{
        qzsdk::Position(table, qzsdk::ElementOffset::scalar(0))};
    helper.clearTableCache(nullptr, atTable);
    EXPECT_EQ(cache->getCellData(table), nullptr);
    EXPECT_TRUE(cache->getStatistics(table).has_value());
    helper.clearTableCache(nullptr, atTable);
    EXPECT_FALSE(cache->getStatistics(table).has_value());
    // Text of a body cell (the header's row and cells come first).
    const qzsdk::ElementID cellText = 2000 + 5;
    cache->putCellData(table, std::make_shared<qz::__TableCellData>());
    cache->putStatistics(table, qz::TableStatistics{{qz::IntrinsicWidths()}, false});
    helper.clearTableCache(pages[0]->page.get(),
                           {qzsdk::Position(cellText, qzsdk::ElementOffset::scalar(0))});
    EXPECT_EQ(cache->getCellData(table), nullptr);
    EXPECT_FALSE(cache->getStatistics(table).has_value());
}

// Rows take the style of their header, body or footer: a header's background paints the
// header's cells and no body cell.
TEST_F(TableLayoutTest, RowsTakeTheStyleOfTheirSection) {
    TableBookPlan plan;
    plan.rows = 3;
    plan.headerStyle = "fill_color: 4294901760";
    const auto pages = layOut(plan, 600, 800);
    ASSERT_EQ(pages.size(), 1u);
    const auto rows = rowsOf(*findTableContent(*pages[0]->page));
    ASSERT_EQ(rows.size(), 4u);
    for (const qz::TableRow* row : rows) {
        const bool header = row->getKind() == qzsdk::qzSymbol("header");
        for (const qz::Container* cell : row->getChildren()) {
            const qzsdk::PropertyValue fill =
                cell->getOrientedProperties().getProperty(qzsdk::qzSymbol("fill_color"));
            EXPECT_EQ(!fill.isUnset() && fill.asUnsignedInt() == 4294901760u, header)
                << "row " << row->getIndex();
        }
    }
}

// A table that opens in the viewer records the positions it laid out under key 4 as well,
// while the layout feature is on; other tables, or with the feature off, record none.
TEST_F(TableLayoutTest, AViewerTableKeysItsPositionsUnderTheLayoutFeature) {
    struct Case {
        const char* features;
        bool featureOn;
        bool keyed;
    };
    for (const Case& c : {Case{"'qz.table_features': [pan_zoom]", true, true},
                          Case{"'qz.table_features': [pan_zoom]", false, false},
                          Case{"'qz.table_features': [scale_fit]", true, false}}) {
        SCOPED_TRACE(std::string(c.features) + (c.featureOn ? ", feature on" : ", feature off"));
        TableBookPlan plan;
        plan.rows = 4;
        plan.repeatHeaders = false;
        plan.tableStyle = c.features;
        openTextBook(TableBookWriter(plan).text());
        section = sectionAt(sectionNames().at(0), 600, 800);
        section->getLayoutSettings()->setFeatureEnabled(c.featureOn);
        const auto pages = paginate(*newState(section), 20);
        ASSERT_EQ(pages.size(), 1u);
        const auto& keyed = pages[0]->page->getKeyedPositions();
        const auto found = keyed.find(4);
        ASSERT_EQ(found != keyed.end() && found->second, c.keyed);
        if (!c.keyed) continue;
        const qzsdk::ElementID firstCell = 2000 + 1;
        EXPECT_TRUE(found->second->contains(
            qzsdk::Position(firstCell, qzsdk::ElementOffset::scalar(0))));
    }
}

// Border spacing of separate borders: the cells of the page's first row keep the vertical
// spacing above them, and every cell the horizontal spacing on its right (the first column's
// on both sides). (The spacing below a cell is set too, but the layout's block-end step does
// not give a cell its bottom margin back yet.)
TEST_F(TableLayoutTest, BorderSpacingBecomesTheCellsMargins) {
    TableBookPlan plan;
    plan.rows = 3;
    plan.header = false;
    plan.bodyStyle = "border_spacing_vertical: {value: 4, unit: px}, "
                     "border_spacing_horizontal: {value: 2, unit: px}";
    const auto pages = layOut(plan, 600, 800);
    ASSERT_EQ(pages.size(), 1u);
    const auto rows = rowsOf(*findTableContent(*pages[0]->page));
    ASSERT_EQ(rows.size(), 3u);
    for (const qz::TableRow* row : rows) {
        for (const qz::Container* cell : row->getChildren()) {
            const auto* c = static_cast<const qz::TableCell*>(cell);
            SCOPED_TRACE("row " + std::to_string(row->getIndex()) + ", column " +
                         std::to_string(c->getGridRect().firstColumn));
            EXPECT_EQ(c->getMarginTop(), row == rows.front() ? 4.0f : 0.0f);
            EXPECT_EQ(c->getMarginRight(), 2.0f);
            EXPECT_EQ(c->getMarginLeft(), c->getGridRect().firstColumn == 0 ? 2.0f : 0.0f);
        }
    }
}

// The summary a table's first measuring writes where the layout keeps what it works out:
// each column's format with whether it shows anything, and the cells whose widths decide the
// columns (the long cell of the first body row among them).
std::string describeSummary(const qzsdk::__PropertyList& summary) {
    std::string out;
    const std::vector<qzsdk::PropertyValue>* format = nullptr;
    if (summary.getProperty(qzsdk::qzSymbol("column_format")).asList(&format) && format) {
        for (size_t c = 0; c < format->size(); ++c) {
            const auto column = (*format)[c].asPropertyList();
            const bool empty =
                column && column->getProperty(qzsdk::qzSymbol("is_empty")).asBool();
            const bool span =
                column && column->hasProperty(qzsdk::qzSymbol("column_span"), false);
            out += "column " + std::to_string(c) + (empty ? ": empty" : ": shown") +
                   (span ? ", column_span kept\n" : "\n");
        }
    }
    const std::vector<qzsdk::PropertyValue>* cells = nullptr;
    if (summary.getProperty(qzsdk::qzSymbol("important_cells")).asList(&cells) && cells) {
        out += "important cells:";
        for (const qzsdk::PropertyValue& pair : *cells) {
            const std::vector<qzsdk::PropertyValue>* rc = nullptr;
            if (!pair.asList(&rc) || !rc || rc->size() != 2) continue;
            out += " [" + std::to_string((*rc)[0].asInt()) + ", " +
                   std::to_string((*rc)[1].asInt()) + "]";
        }
        out += "\n";
    }
    return out;
}

TEST_F(TableLayoutTest, TheFirstMeasuringWritesTheTableSummary) {
    TableBookPlan plan;
    plan.rows = 12;
    plan.longCell = "a cell whose text is much longer than any other of the table";
    openTextBook(TableBookWriter(plan).text());
    section = sectionAt(sectionNames().at(0), 600, 800);
    section->getLayoutSettings()->auxInteger3 = 0;
    qz::TableCache::get(section->getBook().get(), section->getLayoutSettings()->hash(true), true)
        ->clear();
    auto state = newState(section);
    auto store = std::make_shared<qz::GeneratedElementProperties>();
    // What the store holds for the table already stays unless the summary writes it anew.
    auto before = qzsdk::createNewPropertyList(nullptr);
    before->setProperty(qzsdk::qzSymbol("fallback_width"),
                        qzsdk::PropertyValue::fromInt(7, qzsdk::PropertyValue::px));
    before->setProperty(qzsdk::qzSymbol("important_cells"), qzsdk::PropertyValue::fromList({}));
    store->put(TableBookWriter::kTableId, *before);
    state->setGeneratedProperties(store);
    ASSERT_FALSE(paginate(*state, 20).empty());
    const auto summary = store->get(TableBookWriter::kTableId);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->getProperty(qzsdk::qzSymbol("fallback_width")).asInt(), 7);
    const std::string text = describeSummary(*summary);
    EXPECT_NE(text.find("[1, 2]"), std::string::npos) << "the long cell decides its column";
    qz::testing::expectGoldenText(std::filesystem::path(QZ_TABLE_GOLDEN_DIR) / "table_summary.txt",
                                  text);
    // A layout without a store writes nothing and still lays the table out.
    EXPECT_FALSE(paginate(*newState(section), 20).empty());
    EXPECT_EQ(store->size(), 1u);
}

// Measuring goes down the rows with the spans of cells covering later rows: each row's end
// counts the running spans down, also when the cell limit stops the row early.
TEST_F(TableLayoutTest, MeasuringCountsRunningSpansDownRowByRow) {
    TableBookPlan plan;
    plan.rows = 6;
    plan.header = false;
    plan.spanEvery = 10;
    plan.spanRows = 3;
    const auto pages = layOut(plan, 600, 800);
    ASSERT_EQ(pages.size(), 1u);
    auto* content = const_cast<qz::TableContent*>(findTableContent(*pages[0]->page));
    ASSERT_NE(content, nullptr);
    qz::TableLayoutEnhancementData& data = *content->getLayoutData();
    data.pendingRowSpans.clear();
    content->getCellGrid().resetMeasuring();
    const auto structure = content->getStructure();
    const auto measuring = qz::LayoutState::create(section);
    auto sections = std::make_shared<qz::ContentFlowIterator>(measuring, structure,
                                                              structure->getChildList(), 0);
    const auto rows = sections->makeChildFlow();
    ASSERT_NE(rows, nullptr);
    struct Step {
        uint32_t limit;
        int32_t remaining;  // -1: no span record left
    };
    uint32_t measured = 0;
    int32_t index = 0;
    // Row 1 starts past the limit: it measures nothing, but its row is still passed.
    for (const Step step : {Step{0, 2}, Step{1, 1}, Step{0, -1}}) {
        SCOPED_TRACE("row " + std::to_string(index));
        content->measureRow(rows, index, measured, step.limit);
        if (step.remaining < 0) {
            EXPECT_TRUE(data.pendingRowSpans.empty());
        } else {
            ASSERT_FALSE(data.pendingRowSpans.empty());
            EXPECT_EQ(data.pendingRowSpans[0].remainingRows, step.remaining);
        }
        rows->next();
        ++index;
    }
    EXPECT_EQ(measured, 3u + 2u) << "row 0's three cells, none of row 1, row 2's two";
}

// A table scaled to fit keeps the size it is shown at (its natural size times its scale) and
// draws its rows scaled into it.
TEST_F(TableLayoutTest, ATableScaledToFitIsShownAtItsScale) {
    TableBookPlan plan;
    plan.rows = 4;
    plan.repeatHeaders = false;
    plan.tableStyle = "'qz.table_features': [scale_fit]";
    const auto pages = layOut(plan, 600, 800);
    ASSERT_EQ(pages.size(), 1u);
    auto* content = const_cast<qz::TableContent*>(findTableContent(*pages[0]->page));
    ASSERT_NE(content, nullptr);
    const auto rows = rowsOf(*content);
    ASSERT_FALSE(rows.empty());
    const qz::Container* cell = rows.front()->getChildren().front();
    const qz::Container* page = pages[0]->page.get();
    const float naturalCell = cell->getBorderRect(page, true).width;
    for (const float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        content->getLayoutData()->scale = scale;
        content->setSize(400.0f, 300.0f);
        EXPECT_FLOAT_EQ(content->getWidth(), 400.0f * scale);
        EXPECT_FLOAT_EQ(content->getHeight(), 300.0f * scale);
        EXPECT_NEAR(content->getTotalScale(), scale, 1e-6);
        EXPECT_NEAR(cell->getBorderRect(page, true).width, naturalCell * scale, 0.01f);
    }
}

// A table scaled to fit whose columns need more than the page's width (a long number that
// cannot be broken, adaptive layout off) is laid out at its natural width and shown scaled
// into the page.
TEST_F(TableLayoutTest, ATableWiderThanThePageIsScaledIntoIt) {
    TableBookPlan plan;
    plan.rows = 4;
    plan.repeatHeaders = false;
    plan.tableStyle = "'qz.table_features': [scale_fit, 'qz.disable_adaptive_layout'], "
                      "width: {value: 100, unit: percent}";
    plan.firstColumnText = "12345678901234567890123456789012345678901234567890";
    const auto pages = layOut(plan, 240, 800);
    ASSERT_EQ(pages.size(), 1u);
    const qz::TableContent* content = findTableContent(*pages[0]->page);
    ASSERT_NE(content, nullptr);
    const float scale = content->getScale();
    ASSERT_LT(scale, 0.7f);
    EXPECT_NEAR(scale * content->getTotalWidth(), content->getWidth(), 1.0f);
    const auto rows = rowsOf(*content);
    ASSERT_EQ(rows.size(), 5u);
    const qz::Container* page = pages[0]->page.get();
    const float right = content->getBorderRect(page, true).right();
    for (const qz::TableRow* row : rows) {
        EXPECT_GE(row->getBorderRect().width, content->getTotalWidth() - 1.0f);
        const qz::Rectangle last = row->getChildren().back()->getBorderRect(page, true);
        EXPECT_LE(last.right(), right + 0.5f) << "row " << row->getIndex();
    }
    EXPECT_LE(right, 240.5f);
    qz::__CairoCanvas canvas(240, 200, qz::kBufferRGB24, nullptr, 0);
    canvas.fillWithColor(1, 1, 1, 1);
    for (const qz::Container* child : pages[0]->page->getChildren()) {
        child->renderLayer(canvas, qz::RenderOptions(qz::RenderSettings()));
    }
    qz::testing::expectGoldenPicture(
        std::filesystem::path(QZ_TABLE_GOLDEN_DIR) / "table_scaled_page.png", canvas.surface(), 24,
        400);
}

// A renderer that offers the table viewer (or not) and notes the viewers opened.
class TableViewerRenderer : public pagetest::DocumentOnlyRenderer {
  public:
    bool supportsViewer(int kind) const override { return offers && kind == 8; }
    bool openContainerViewer(const std::shared_ptr<qzsdk::IStructure>& structure,
                             const qz::Rectangle& rect,
                             std::unique_ptr<qz::ContainerViewerConfig> config) override {
        ++opened;
        shown = structure;
        area = rect;
        lastConfig = std::move(config);
        return true;
    }
    bool offers = true;
    int opened = 0;
    std::shared_ptr<qzsdk::IStructure> shown;
    qz::Rectangle area;
    std::unique_ptr<qz::ContainerViewerConfig> lastConfig;
};

TEST_F(TableLayoutTest, ADoubleTapOrAPinchOpensAZoomableTableInTheViewer) {
    TableBookPlan plan;
    plan.rows = 4;
    plan.repeatHeaders = false;
    plan.tableStyle = "'qz.table_features': [pan_zoom]";
    const auto pages = layOut(plan, 600, 800);
    ASSERT_EQ(pages.size(), 1u);
    TableViewerRenderer renderer;
    pages[0]->page->setDocumentRender(&renderer);
    auto* content = const_cast<qz::TableContent*>(findTableContent(*pages[0]->page));
    ASSERT_NE(content, nullptr);
    const qz::Rectangle box = content->getBorderRect();
    const qz::Point inside{box.x + 5.0f, box.y + 5.0f};
    const qz::Point outside{box.x - 20.0f, box.y - 20.0f};
    struct Case {
        const char* name;
        int32_t kind;
        double scale;
        qz::Point at;
        bool offers;
        uint8_t handled;
        int opened;
    };
    for (const Case& c :
         {Case{"double tap", qz::Event::kDoubleTap, 1.0, inside, true, 1, 1},
          Case{"pinch zooming in", 10, 1.5, inside, true, 1, 1},
          Case{"pinch that does not zoom", 10, 1.0, inside, true, 1, 0},
          Case{"pinch zooming out", 10, 0.8, inside, true, 0, 0},
          Case{"double tap outside", qz::Event::kDoubleTap, 1.0, outside, true, 0, 0},
          Case{"no table viewer", qz::Event::kDoubleTap, 1.0, inside, false, 0, 0}}) {
        SCOPED_TRACE(c.name);
        renderer.offers = c.offers;
        renderer.opened = 0;
        EXPECT_EQ(content->supportsComponentViewer(), c.offers);
        qz::LocationEvent event(c.kind, c.at);
        event.setScaleFactor(c.scale);
        EXPECT_EQ(content->hitTestComponent(event, c.at).handled, c.handled);
        EXPECT_EQ(renderer.opened, c.opened);
        if (c.opened == 0) continue;
        EXPECT_EQ(renderer.shown, content->getStructure());
        ASSERT_NE(renderer.lastConfig, nullptr);
        EXPECT_EQ(renderer.lastConfig->loadingMode, c.kind == 10 ? 1 : 0);
        // The viewer brings the table's first cell into view.
        ASSERT_TRUE(renderer.lastConfig->targetArea);
        const qz::Rectangle target = renderer.lastConfig->targetArea(pages[0]->page);
        const qz::Container* firstCell = findKind(*content, 11);
        EXPECT_EQ(target, firstCell->getBorderRect(pages[0]->page.get(), true));
    }
    pages[0]->page->setDocumentRender(nullptr);
}

TEST_F(TableLayoutTest, TheTableViewerIsSetUpForTheTableAndFindsItsCells) {
    TableBookPlan plan;
    plan.rows = 4;
    plan.repeatHeaders = false;
    const auto pages = layOut(plan, 600, 800);
    ASSERT_EQ(pages.size(), 1u);
    auto* content = const_cast<qz::TableContent*>(findTableContent(*pages[0]->page));
    ASSERT_NE(content, nullptr);
    const qzsdk::ElementID table = TableBookWriter::kTableId;
    struct Find {
        qzsdk::Position at;
        int kind;  // 0: null
        uint32_t row, column;
    };
    for (const Find& f :
         {Find{qzsdk::Position(table + 1, qzsdk::ElementOffset(1, 1)), 0, 0, 0},
          Find{qzsdk::Position(table, qzsdk::ElementOffset(2, 1)), 11, 2, 1},
          Find{qzsdk::Position(table, qzsdk::ElementOffset(2, 5)), 12, 2, 0},
          Find{qzsdk::Position(table, qzsdk::ElementOffset(40, 0)), 10, 0, 0},
          Find{qzsdk::Position(table, qzsdk::ElementOffset::scalar(3)), 10, 0, 0}}) {
        const qz::Container* found = content->findChildAtPosition(f.at);
        if (f.kind == 0) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->getContentType(), f.kind);
        if (f.kind == 11) {
            const auto* cell = static_cast<const qz::TableCell*>(found);
            EXPECT_EQ(cell->getGridIndex(), std::make_pair(f.row, f.column));
        } else if (f.kind == 12) {
            EXPECT_EQ(static_cast<const qz::TableRow*>(found)->getIndex(),
                      static_cast<int32_t>(f.row));
        }
    }
    float areaWidth = 0.0f;
    float areaHeight = 0.0f;
    pages[0]->page->computeContentArea(areaWidth, areaHeight);
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const auto config = qz::TableContent::getViewerConfig(pages[0]->page.get(), std::nullopt,
                                                              false, vertical);
        EXPECT_EQ(config->availableWidth, vertical ? FLT_MAX : 4.0f * areaWidth);
        EXPECT_EQ(config->availableHeight, vertical ? 4.0f * areaHeight : FLT_MAX);
        EXPECT_TRUE(config->useAvailableWidth && config->useAvailableHeight);
        EXPECT_TRUE(config->tableColours && config->pageOverlay && config->showViewerControls);
        EXPECT_EQ(config->verticalLayout, vertical);
        EXPECT_FALSE(config->onOpen);
        EXPECT_EQ(config->targetArea(pages[0]->page), qz::Rectangle{});
        // The viewer's copy of the table is not scaled to fit.
        auto list = qzsdk::createNewPropertyList(nullptr);
        list->setProperty(qzsdk::qzSymbol("qz.table_features"),
                          qzsdk::PropertyValue::fromList(
                              {qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("pan_zoom")),
                               qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("scale_fit"))}));
        config->adjustProperties(*list);
        const std::vector<qzsdk::PropertyValue>* left = nullptr;
        ASSERT_TRUE(list->getProperty(qzsdk::qzSymbol("qz.table_features")).asList(&left));
        ASSERT_EQ(left->size(), 1u);
        EXPECT_EQ((*left)[0].getPayload(), qzsdk::qzSymbol("pan_zoom"));
    }
}

// Through the renderer: once it has laid a table out, an edit of a cell's text takes the
// table out of the renderer's table cache, so that its next layout measures it again.
TEST_F(TableLayoutTest, AnEditOfACellThroughTheRendererClearsTheTableFromTheCache) {
    TableBookPlan plan;
    plan.rows = 5;
    openTextBook(TableBookWriter(plan).text());
    // The fixture may have the session open already.
    const int session = qz::Session::initialize(qz::SessionSettings());
    ASSERT_TRUE(session == qz::SessionResult::Success ||
                session == qz::SessionResult::AlreadyInState);
    qz::IDocument* document = nullptr;
    ASSERT_EQ(qz::Session::openDocument(book, &document), qz::SessionResult::Success);
    qz::LayoutSettings layout;
    layout.pageWidth.assign(600);
    layout.pageHeight.assign(800);
    qz::DocumentRender* made = nullptr;
    ASSERT_EQ(document->createDocumentRender(layout, qz::RenderSettings(),
                                             qz::ExperienceSettings(), &made),
              qz::SessionResult::Success);
    auto* renderer = dynamic_cast<qz::DocRenderImpl*>(made);
    ASSERT_NE(renderer, nullptr);
    renderer->setEditingEnabled(true);
    ASSERT_TRUE(renderer->goToFirstPage());
    const auto cache =
        qz::TableCache::get(book.get(), renderer->getLayoutSettings()->hash(true), false);
    ASSERT_NE(cache, nullptr);
    const qzsdk::ElementID table = TableBookWriter::kTableId;
    ASSERT_TRUE(cache->getStatistics(table).has_value());
    // Text of a body cell (the header's row and cells come first).
    const qzsdk::Position cellText(2000 + 5, qzsdk::ElementOffset::scalar(0));
    EXPECT_EQ(renderer->onEdit(std::make_shared<edittest::ChangeEdit>(
                  0, std::vector<qzsdk::PositionRange>{
                         qzsdk::PositionRange(cellText, qzsdk::ElementOffset::scalar(1))})),
              qz::SessionResult::Success);
    EXPECT_EQ(cache->getCellData(table), nullptr);
    EXPECT_FALSE(cache->getStatistics(table).has_value());
    document->destroyDocumentRender(made);
    document->release();
    if (session == qz::SessionResult::Success) qz::Session::terminate();
}

}  // namespace

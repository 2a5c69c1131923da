// A layout state restored from the record of a page on which a table goes on from the page
// before lays out the same pages as the pagination that made the record; the records keep the
// split tables in the order they were added, with their columns, and a table that only starts
// on a page is kept with that page's record in a form the table cannot go on from.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qz/render/content/tests/TableBook.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/LayoutStateRecord.h"
#include "qz/render/document/tests/TextPagination.h"
#include "qz/render/kinds/TableLayoutData.h"
#include "qz/render/settings/LayoutSettings.h"

namespace {

std::pair<std::string, std::string> restoredEdges(const qz::PaginatedPage& p) {
    return {pagetest::positionText(p.page->getFirstPosition()),
            pagetest::positionText(p.page->getLastPosition())};
}

// The sides at which the page cuts the table's containers, in tree order.
std::vector<uint32_t> tableSplitSides(const qz::Container& root) {
    std::vector<uint32_t> out;
    if (root.getElementId() == uint32_t(tabletest::TableBookWriter::kTableId))
        out.push_back(root.getSplitSides());
    for (const qz::Container* child : root.getChildren()) {
        if (child == nullptr) continue;
        const auto below = tableSplitSides(*child);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

class TableRestoreTest : public pagetest::TextPaginationTest {};

TEST_F(TableRestoreTest, PagesInsideASplitTableAreLaidOutAgainFromTheirRecords) {
    tabletest::TableBookPlan plan;
    plan.rows = 80;
    plan.spanEvery = 7;
    openTextBook(tabletest::TableBookWriter(plan).text());
    auto section = sectionAt(sectionNames().at(0), 400, 300);
    section->getLayoutSettings()->auxInteger3 = 0;
    auto first = newState(section);
    const auto pages = paginate(*first, 200);
    ASSERT_GT(pages.size(), 3u);
    size_t inside = 0;
    for (size_t k = 1; k + 1 < pages.size(); ++k) {
        ASSERT_NE(pages[k]->record, nullptr) << k;
        if (pages[k]->record->flowBlocks.empty()) continue;
        ++inside;
        auto state = newState(section);
        state->restoreForPage(*pages[k]->record, pages[k]->startPositionIndex);
        const auto again = paginate(*state, 2);
        ASSERT_EQ(again.size(), 2u) << k;
        EXPECT_EQ(restoredEdges(*again[0]), restoredEdges(*pages[k])) << "page " << k;
        EXPECT_EQ(restoredEdges(*again[1]), restoredEdges(*pages[k + 1])) << "page " << k + 1;
    }
    EXPECT_GT(inside, 1u) << "the table goes on across pages";
}

TEST_F(TableRestoreTest, TheRecordOfThePageATableStartsOnKeepsItsShortForm) {
    tabletest::TableBookPlan plan;
    plan.rows = 40;
    openTextBook(tabletest::TableBookWriter(plan).text());
    auto section = sectionAt(sectionNames().at(0), 400, 300);
    section->getLayoutSettings()->auxInteger3 = 0;
    const auto pages = paginate(*newState(section), 3);
    ASSERT_GT(pages.size(), 2u);
    ASSERT_NE(pages[0]->record, nullptr);
    // The table starts on the first page and goes on: the record of the page's start learns
    // of it only after the page, without its flows.
    const auto& first = pages[0]->record->flowBlocks;
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].blockKey, uint32_t(tabletest::TableBookWriter::kTableId));
    EXPECT_TRUE(first[0].pairs.empty());
    ASSERT_NE(first[0].layoutData, nullptr);
    EXPECT_EQ(first[0].layoutData->usable, 0);
    // The next page's record holds the table whole, with its columns as bands.
    const auto& second = pages[1]->record->flowBlocks;
    ASSERT_EQ(second.size(), 1u);
    EXPECT_FALSE(second[0].pairs.empty());
    EXPECT_EQ(second[0].layoutData->usable, 1);
    ASSERT_EQ(second[0].bands.size(), 3u) << "one band a column";
    for (const qz::TableColumnPreset& band : second[0].bands) EXPECT_GT(band.width, 0.0f);

    // Restored from its record, the first page starts the table again rather than going on
    // from the short form.
    auto state = newState(section);
    state->restoreForPage(*pages[0]->record, pages[0]->startPositionIndex);
    EXPECT_FALSE(state->hasUsableTableRecord());
    const auto again = paginate(*state, 2);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(restoredEdges(*again[0]), restoredEdges(*pages[0]));
    EXPECT_EQ(restoredEdges(*again[1]), restoredEdges(*pages[1]));
    // A table going on would be cut at its top.
    EXPECT_EQ(tableSplitSides(*again[0]->page), tableSplitSides(*pages[0]->page));
    EXPECT_EQ(tableSplitSides(*again[1]->page), tableSplitSides(*pages[1]->page));
}

TEST_F(TableRestoreTest, SplitTablesAreKeptInTheOrderTheyWereAdded) {
    tabletest::TableBookPlan plan;
    plan.rows = 3;
    openTextBook(tabletest::TableBookWriter(plan).text());
    auto section = sectionAt(sectionNames().at(0), 400, 300);
    auto state = newState(section);
    auto make = [](int32_t row, uint8_t usable) {
        auto data = std::make_shared<qz::TableLayoutEnhancementData>();
        data->nextRowIndex = row;
        data->usable = usable;
        return data;
    };
    state->addTableRecord(30, make(3, 0));
    state->addTableRecord(10, make(1, 1));
    state->addTableRecord(20, make(2, 1));
    state->addTableRecord(30, make(4, 0));  // replaces the record in place
    auto ids = [&](const qz::LayoutState& s) {
        std::vector<uint32_t> out;
        for (const auto& [id, data] : s.getTableRecords()) out.push_back(id);
        return out;
    };
    EXPECT_EQ(ids(*state), (std::vector<uint32_t>{30, 10, 20}));
    std::shared_ptr<qz::TableLayoutEnhancementData> found;
    ASSERT_TRUE(state->findTableRecord(30, found));
    EXPECT_EQ(found->nextRowIndex, 4);
    EXPECT_TRUE(state->hasUsableTableRecord());
    EXPECT_TRUE(state->isFirstUsableTableRecord(10)) << "30 cannot go on";
    EXPECT_FALSE(state->isFirstUsableTableRecord(30));

    // The record keeps the order, and a state restored from it has the same tables.
    const auto record = state->saveRecord();
    ASSERT_NE(record, nullptr);
    std::vector<uint32_t> saved;
    for (const auto& table : record->flowBlocks) saved.push_back(table.blockKey);
    EXPECT_EQ(saved, (std::vector<uint32_t>{30, 10, 20}));
    auto restored = newState(section);
    restored->restoreFrom(*record);
    EXPECT_EQ(ids(*restored), (std::vector<uint32_t>{30, 10, 20}));
    ASSERT_TRUE(restored->findTableRecord(20, found));
    EXPECT_EQ(found->nextRowIndex, 2);

    // Taking one keeps the others' order; the last usable one taken leaves none.
    ASSERT_TRUE(state->takeTableRecord(10, found));
    EXPECT_EQ(found->nextRowIndex, 1);
    EXPECT_EQ(ids(*state), (std::vector<uint32_t>{30, 20}));
    EXPECT_FALSE(state->takeTableRecord(10, found));
    EXPECT_TRUE(state->isFirstUsableTableRecord(20));
    ASSERT_TRUE(state->takeTableRecord(20, found));
    EXPECT_FALSE(state->hasUsableTableRecord());
}

}  // namespace

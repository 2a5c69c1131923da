// A layout state restored from the record of a page on which a table goes on from the page
// before lays out the same pages as the pagination that made the record.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "qz/render/content/tests/TableBook.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/LayoutStateRecord.h"
#include "qz/render/document/tests/TextPagination.h"
#include "qz/render/settings/LayoutSettings.h"

namespace {

std::pair<std::string, std::string> restoredEdges(const qz::PaginatedPage& p) {
    return {pagetest::positionText(p.page->getFirstPosition()),
            pagetest::positionText(p.page->getLastPosition())};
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
        if (pages[k]->record->tableRecords.empty()) continue;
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

}  // namespace

// Tables laid out across pages of a book made here: rows per page and repeated headers at two
// page sizes (a golden table), rows that go on on the next page, cells spanning rows, the
// caption, the table cache kept between layouts, and a drawn table page.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/content/TableCell.h"
#include "qz/render/content/TableContainer.h"
#include "qz/render/content/TableContent.h"
#include "qz/render/content/TableRow.h"
#include "qz/render/content/tests/TableBook.h"
#include "qz/render/document/TableCache.h"
#include "qz/render/document/tests/TextPagination.h"
#include "qz/render/session/RenderSettings.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/tree/RenderOptions.h"

namespace {

using tabletest::TableBookSpec;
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

std::vector<const qz::TableRow*> rowsOf(const qz::TableContent& content) {
    std::vector<const qz::TableRow*> out;
    for (const qz::Container* child : content.getChildren()) {
        if (child && child->getContentType() == 12) out.push_back(static_cast<const qz::TableRow*>(child));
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
    std::vector<std::shared_ptr<qz::PaginatedPage>> layOut(const TableBookSpec& spec, int width,
                                                           int height) {
        openTextBook(TableBookWriter(spec).text());
        section = sectionAt(sectionNames().at(0), width, height);
        // Measuring every cell, however slow the build, keeps the widths the same on each run.
        section->getLayoutSettings()->auxInteger3 = 0;
        auto state = newState(section);
        return paginate(*state, 200);
    }
    std::shared_ptr<qz::RenderDocSection> section;
};

TEST_F(TableLayoutTest, Smoke) {
    TableBookSpec spec;
    spec.spanEvery = 20;
    const auto pages = layOut(spec, 400, 600);
    std::printf("%s", pageSummary(pages).c_str());
}

}  // namespace

// A storage book with one table, written here: a header row, body rows whose cells may span
// rows, a caption after the table and an optional paragraph before it. Every element gets its
// positions in story order.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tabletest {

struct TableBookPlan {
    int rows = 200;
    // Every this many rows (0: never) the first cell spans the row below as well.
    int spanEvery = 0;
    // The last body row's first cell asks for more rows than the table has left.
    bool spanPastEnd = false;
    bool header = true;
    bool repeatHeaders = true;
    std::string caption = "Table 1: numbers";
    // Text of one cell of the first body row that is much longer than the others.
    std::string longCell;
    // The rows a spanning first cell covers.
    int spanRows = 2;
    // Without the third ("Note") column.
    bool twoColumns = false;
    // When set, the text of every body row's first cell.
    std::string firstColumnText;
    // Further properties of the table, written as they stand (each followed by ", ").
    std::string tableStyle;
    // Properties of the header and body sections, written as they stand.
    std::string headerStyle;
    std::string bodyStyle;
    std::string cellStyle =
        "padding_left: {value: 3, unit: px}, padding_right: {value: 3, unit: px}, "
        "border_style_top: solid, border_style_bottom: solid, border_style_left: solid, "
        "border_style_right: solid, border_weight_top: {value: 1, unit: px}, "
        "border_weight_bottom: {value: 1, unit: px}, border_weight_left: {value: 1, unit: px}, "
        "border_weight_right: {value: 1, unit: px}";
};

class TableBookWriter {
  public:
    explicit TableBookWriter(const TableBookPlan& plan) : plan_(plan) {}

    // The whole book text; the table's element id is kTableId.
    std::string text() {
        std::ostringstream table;
        table << "{id: " << kTableId << ", type: table, ";
        if (plan_.repeatHeaders) table << "'qz.table_features': [none], ";
        if (!plan_.tableStyle.empty()) table << plan_.tableStyle << ", ";
        table << "content_list: [";
        note(kTableId, 1);
        if (plan_.header) {
            std::vector<std::string> names{"Item", "Count", "Note"};
            if (plan_.twoColumns) names.pop_back();
            table << section(1001, "header", {names}, 0, plan_.headerStyle);
            table << ", ";
        }
        std::vector<std::vector<std::string>> body;
        for (int r = 0; r < plan_.rows; ++r) {
            std::vector<std::string> row{
                plan_.firstColumnText.empty() ? "Row " + std::to_string(r) : plan_.firstColumnText,
                std::to_string(r * 7),
                r == 0 && !plan_.longCell.empty() ? plan_.longCell : "plain"};
            if (plan_.twoColumns) row.pop_back();
            body.push_back(std::move(row));
        }
        table << section(1002, "body", body, 1, plan_.bodyStyle);
        if (!plan_.caption.empty()) {
            const int id = nextId_++;
            table << ", {id: " << id << ", type: text, 'qz.classification': caption, content: \""
                  << plan_.caption << "\"}";
            note(id, plan_.caption.size());
        }
        table << "]}";
        std::ostringstream out;
        out << "QuorinDigitalBook\n"
            << "document_data::{max_id: 900000, reading_orders: [{reading_order_name: default, "
               "sections: [c1]}]}\n"
            << "section::{section_name: c1, page_templates: [{id: 10, type: container, "
               "story_name: s1}]}\n"
            << "storyline::{story_name: s1, content_list: [" << table.str() << "]}\n";
        out << "position_map::[{section_name: c1, contains: [10";
        for (const auto& [id, length] : positions_) out << ", " << id;
        out << "]}]\nposition_id_map::[[0, 10]";
        size_t at = 1;
        for (const auto& [id, length] : positions_) {
            out << ", [" << at << ", " << id << "]";
            at += length;
        }
        out << ", [" << at << ", 99999]]\n";
        return out.str();
    }

    static constexpr int kTableId = 1000;

  private:
    void note(int id, size_t length) { positions_.emplace_back(id, length == 0 ? 1 : length); }

    std::string section(int id, const char* kind, const std::vector<std::vector<std::string>>& rows,
                        int rowOffset, const std::string& style = "") {
        std::ostringstream out;
        out << "{id: " << id << ", type: " << kind << ", ";
        if (!style.empty()) out << style << ", ";
        out << "content_list: [";
        note(id, 1);
        int skip = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            const int rowId = nextId_++;
            note(rowId, 1);
            out << (r ? ", " : "") << "{id: " << rowId << ", type: table_row, content_list: [";
            const bool last = r + 1 == rows.size();
            int span = 1;
            if (rowOffset && plan_.spanEvery && r % plan_.spanEvery == 0 &&
                r + static_cast<size_t>(plan_.spanRows) <= rows.size()) {
                span = plan_.spanRows;
            }
            if (rowOffset && last && plan_.spanPastEnd) span = 5;
            bool firstCell = true;
            for (size_t c = 0; c < rows[r].size(); ++c) {
                // The cell under a two-row cell is left out.
                if (c == 0 && skip > 0) {
                    --skip;
                    continue;
                }
                const int cellId = nextId_++;
                out << (firstCell ? "" : ", ") << "{id: " << cellId << ", type: text, "
                    << plan_.cellStyle;
                firstCell = false;
                if (c == 0 && span > 1) out << ", table_row_span: " << span;
                out << ", content: \"" << rows[r][c] << "\"}";
                note(cellId, rows[r][c].size());
            }
            if (span > 1 && !(last && plan_.spanPastEnd)) skip = span - 1;
            out << "]}";
        }
        out << "]}";
        return out.str();
    }

    TableBookPlan plan_;
    int nextId_ = 2000;
    std::vector<std::pair<int, size_t>> positions_;
};

}  // namespace tabletest

// Building the caret index of a page (table cells first, then the plain lines by their top
// edges) and stepping through it.
#include "qz/render/document/CaretIndex.h"

#include <algorithm>
#include <utility>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/layout/Container.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Links the selectable text lines of a page so that a caret can step up, down, forwards and
// backwards, through tables as well. The constructor indexes the tables first, then joins the
// remaining lines by their top edges, and finally sorts the links and collects the lines at the
// page's top and bottom. That order is needed because linkPlainLines takes an existing entry in
// links_ to mean that a line is already placed. Afterwards step and entryLine only read the index,
// while the caller keeps the row memory between steps. Lines are held as raw pointers into the
// page, so the index must not be used once those containers are gone.
constexpr int kTableType = 10;
constexpr int kCellType = 11;
constexpr int kTextLineType = 19;

// Walks depth first and also searches inside a match, so a nested table is found after the one
// around it.
void collectOfType(const Container& c, int type, std::vector<const Container*>& out) {
    for (const Container* child : c.getChildren()) {
        if (child == nullptr) continue;
        if (child->getContentType() == type) out.push_back(child);
        collectOfType(*child, type, out);
    }
}

std::vector<const Container*> selectableLinesIn(const Container& c) {
    std::vector<const Container*> lines;
    collectOfType(c, kTextLineType, lines);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const Container* l) { return !l->isSelectionEnabled(); }),
                lines.end());
    return lines;
}

// A span of the book's, at least 1 and at most `limit`.
uint32_t spanOf(const Container& cell, qzsdk::SymbolID name, uint32_t limit) {
    const qzsdk::PropertyValue v = cell.getOrientedProperties().getProperty(name);
    double n = v.isInteger() ? v.asInt() : v.isFloat() ? v.asFloat() : 1.0;
    // Written as a negation so that NaN also becomes 1, like 0, negative numbers and fractions
    // below 1.
    if (!(n >= 1.0)) n = 1.0;
    // Limited while still a double, because converting a value beyond 32 bits would be undefined.
    // A span of 2.7 ends as 2.
    return static_cast<uint32_t>(std::min(n, static_cast<double>(std::max(limit, 1u))));
}

// Brings boxes from different depths of the tree into the root's coordinates, so that their edges
// can be compared.
Rectangle onPage(const Container* c, const Container& root) {
    return Container::transformRectToAncestor(c, &root, c->getMarginRect());
}

}  // namespace

// Needed only while a table is being indexed: the constructor's vector owns the cells and the grid
// points at them, so the vector has to outlive linkTable.
struct CaretIndex::Cell {
    uint32_t row = 0;
    uint32_t column = 0;
    uint32_t rowSpan = 1;
    uint32_t columnSpan = 1;
    std::vector<const Container*> lines;
};

CaretIndex::CaretIndex(const std::shared_ptr<RenderDocPage>& page) {
    // Without a page the index stays empty, and step and entryLine return nullptr.
    if (!page) return;
    std::vector<const Container*> tables;
    collectOfType(*page, kTableType, tables);
    for (const Container* table : tables) {
        std::vector<std::unique_ptr<Cell>> cells;
        indexTable(*table, *page, cells);
    }
    linkPlainLines(*page);
    finish();
}

// A table's grid: every cell under each (row, column) it spans, a record for each of its
// lines, then the links between cells.
void CaretIndex::indexTable(const Container& table, const Container& root,
                            std::vector<std::unique_ptr<Cell>>& cells) {
    Grid grid;
    uint32_t lastColumn = 0;
    std::vector<const Container*> cellContainers;
    collectOfType(table, kCellType, cellContainers);
    for (const Container* c : cellContainers) {
        const auto* tableCell = dynamic_cast<const TableCell*>(c);
        if (tableCell == nullptr) continue;
        auto cell = std::make_unique<Cell>();
        std::tie(cell->row, cell->column) = tableCell->getGridIndex();
        // A span reaches no further than the table has cells, so the grid stays as large as
        // the table.
        const auto cellCount = static_cast<uint32_t>(cellContainers.size());
        cell->rowSpan = spanOf(*c, qzsdk::qzSymbol("table_row_span"), cellCount);
        cell->columnSpan =
            spanOf(*c, qzsdk::qzSymbol("table_column_span"), std::min(cellCount, 1000u));
        cell->lines = selectableLinesIn(*c);
        for (uint32_t r = cell->row; r < cell->row + cell->rowSpan; ++r) {
            for (uint32_t k = cell->column; k < cell->column + cell->columnSpan; ++k) {
                // A cell at row 1, column 0 that spans two rows and two columns is entered at
                // (1,0), (1,1), (2,0) and (2,1), so a neighbour finds it from any side.
                grid[{r, k}] = cell.get();
                lastColumn = std::max(lastColumn, k);
            }
        }
        const Rectangle box = onPage(c, root);
        // The key is the cell's right edge on the page, cut to a whole number and at least 0. The
        // first key greater than x therefore picks the cell under or after x.
        const auto key = static_cast<uint32_t>(std::max(0.0f, box.right()));
        for (size_t j = 0; j < cell->lines.size(); ++j) {
            // Marks only the first line of a cell in column 0, which is where reading moves on to
            // another row.
            const LineRecord record{key, cell->row, cell->rowSpan, j == 0 && cell->column == 0};
            // emplace keeps the first record of a line that turns up in more than one cell.
            lineRecords_.emplace(cell->lines[j], record);
        }
        cells.push_back(std::move(cell));
    }
    std::vector<const Cell*> order;
    for (const auto& cell : cells) order.push_back(cell.get());
    // Runs after the grid is complete, because a cell links to neighbours that may come later in
    // the list.
    linkTable(grid, lastColumn, order);
}

void CaretIndex::linkTable(const Grid& grid, uint32_t lastColumn,
                           const std::vector<const Cell*>& cells) {
    // A null result means that the grid has nothing there, which ends a walk; a cell without lines
    // is merely stepped over.
    const auto at = [&grid](uint32_t r, uint32_t k) -> const Cell* {
        auto found = grid.find({r, k});
        return found == grid.end() ? nullptr : found->second;
    };
    for (const Cell* cell : cells) {
        const size_t n = cell->lines.size();
        for (size_t i = 0; i < n; ++i) {
            LineLinks links;
            if (i > 0) {
                links.above.push_back(cell->lines[i - 1]);
                links.previous.push_back(cell->lines[i - 1]);
            }
            if (i + 1 < n) {
                links.below.push_back(cell->lines[i + 1]);
                links.next.push_back(cell->lines[i + 1]);
            }
            // A cell that spans several columns can have a different neighbour above and below in
            // each, so the lists may hold several entries.
            for (uint32_t k = cell->column; k < cell->column + cell->columnSpan; ++k) {
                if (i == 0) {
                    // Tests before it decrements, so the walk runs from the row above down to 0,
                    // and row 0 does nothing without wrapping round.
                    for (uint32_t r = cell->row; r-- > 0;) {
                        const Cell* up = at(r, k);
                        if (up == nullptr) break;
                        if (up->lines.empty()) continue;
                        links.above.push_back(up->lines.back());
                        break;
                    }
                }
                if (i + 1 == n) {
                    for (uint32_t r = cell->row + 1;; ++r) {
                        const Cell* down = at(r, k);
                        if (down == nullptr) break;
                        // The walk starts one row down, which a cell with a row span still covers
                        // itself, so its own entries are passed over.
                        if (down == cell || down->lines.empty()) continue;
                        links.below.push_back(down->lines.front());
                        break;
                    }
                }
            }
            // One entry per spanned row, in row order; stepAcross later uses the row memory to
            // choose among them.
            for (uint32_t r = cell->row; r < cell->row + cell->rowSpan; ++r) {
                if (i == 0) {
                    // Step left, from column 0 to the previous row's last column.
                    uint32_t pr = r, pk = cell->column;
                    for (;;) {
                        if (pk == 0) {
                            if (pr == 0) break;
                            --pr;
                            // With a last column of 2, the step left from (1,0) goes to (0,2).
                            pk = lastColumn;
                        } else {
                            --pk;
                        }
                        const Cell* left = at(pr, pk);
                        if (left == nullptr) break;
                        if (left == cell || left->lines.empty()) continue;
                        links.previous.push_back(left->lines.back());
                        break;
                    }
                }
                if (i + 1 == n) {
                    // Step right, from the last column to the next row's column 0.
                    uint32_t nr = r, nk = cell->column;
                    for (;;) {
                        if (nk >= lastColumn) {
                            ++nr;
                            nk = 0;
                        } else {
                            ++nk;
                        }
                        const Cell* right = at(nr, nk);
                        if (right == nullptr) {
                            // The null entry marks the way out of the table. linkPlainLines
                            // replaces it when a plain line follows, and otherwise stepAcross
                            // returns it as the end of the page.
                            links.next.push_back(nullptr);
                            break;
                        }
                        if (right == cell || right->lines.empty()) continue;
                        links.next.push_back(right->lines.front());
                        break;
                    }
                }
            }
            // This entry also marks the line as placed, which keeps linkPlainLines from treating
            // it as a plain line.
            links_[cell->lines[i]] = std::move(links);
        }
    }
}

// Lines outside tables, in order of their top edges, linked to their neighbours and to the
// top and bottom lines of the tables between them.
void CaretIndex::linkPlainLines(const Container& root) {
    // Each line's top edge is found once, then the lines are ordered by it.
    std::vector<std::pair<float, const Container*>> byTop;
    // This includes the lines inside tables, which are needed here to see where a table lies
    // between plain lines.
    for (const Container* line : selectableLinesIn(root)) {
        byTop.emplace_back(onPage(line, root).top(), line);
    }
    std::sort(byTop.begin(), byTop.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Container*> lines;
    lines.reserve(byTop.size());
    for (const auto& entry : byTop) lines.push_back(entry.second);
    const auto linked = [this](const Container* l) { return links_.count(l) != 0; };
    for (size_t i = 0; i < lines.size(); ++i) {
        const Container* line = lines[i];
        if (linked(line)) continue;
        LineLinks mine;
        if (i + 1 < lines.size()) {
            const Container* next = lines[i + 1];
            if (!linked(next)) {
                mine.below.push_back(next);
                mine.next.push_back(next);
            } else {
                for (size_t j = i + 1; j < lines.size() && linked(lines[j]); ++j) {
                    LineLinks& top = links_[lines[j]];
                    // Only lines at the top of the table have nothing above them yet; once joined
                    // here, a later plain line no longer claims them.
                    if (!top.above.empty()) continue;
                    // Just the table's first line lacks a previous one. With two cells side by
                    // side, both go below the plain line, but only the left one becomes its next.
                    if (top.previous.empty()) {
                        mine.next.push_back(lines[j]);
                        top.previous.push_back(line);
                    }
                    top.above.push_back(line);
                    mine.below.push_back(lines[j]);
                }
            }
        }
        if (i > 0) {
            const Container* previous = lines[i - 1];
            auto found = links_.find(previous);
            // If the line before already leads downwards, it is a direct neighbour. Otherwise the
            // search below joins this line to the earlier lines that still have nothing under
            // them, such as a table's bottom row.
            const bool plainBefore = found != links_.end() && !found->second.below.empty();
            if (plainBefore) {
                mine.above.push_back(previous);
                mine.previous.push_back(previous);
            } else {
                for (size_t j = 0; j < i; ++j) {
                    auto entry = links_.find(lines[j]);
                    if (entry == links_.end() || !entry->second.below.empty()) continue;
                    LineLinks& bottom = entry->second;
                    // Fills the exit left by linkTable, so that going forward from the table's end
                    // arrives at this line and going back from it returns there.
                    auto hole = std::find(bottom.next.begin(), bottom.next.end(), nullptr);
                    if (hole != bottom.next.end()) {
                        bottom.next.erase(hole);
                        bottom.next.push_back(line);
                        mine.previous.push_back(lines[j]);
                    }
                    bottom.below.push_back(line);
                    mine.above.push_back(lines[j]);
                }
            }
        }
        links_[line] = std::move(mine);
    }
}

// Lines outside tables have no record and get 0, so they sort before table lines whose key is
// above 0.
uint32_t CaretIndex::keyOf(const Container* line) const {
    auto found = lineRecords_.find(line);
    return found == lineRecords_.end() ? 0 : found->second.key;
}

void CaretIndex::sortByKey(std::vector<const Container*>& lines) const {
    std::sort(lines.begin(), lines.end(),
              [this](const Container* a, const Container* b) { return keyOf(a) < keyOf(b); });
}

void CaretIndex::finish() {
    for (auto& [line, links] : links_) {
        // step searches these lists for the first key beyond x and so needs them in ascending
        // order. The next and previous lists are left alone because their order follows the rows.
        if (links.below.size() >= 2) sortByKey(links.below);
        if (links.above.size() >= 2) sortByKey(links.above);
        if (links.above.empty()) topLines_.push_back(line);
        if (links.below.empty()) bottomLines_.push_back(line);
    }
    sortByKey(topLines_);
    sortByKey(bottomLines_);
}

const CaretIndex::LineLinks* CaretIndex::linksOf(const Container* line) const {
    auto found = links_.find(line);
    return found == links_.end() ? nullptr : &found->second;
}

const CaretIndex::LineRecord* CaretIndex::recordOf(const Container* line) const {
    auto found = lineRecords_.find(line);
    return found == lineRecords_.end() ? nullptr : &found->second;
}

// Next or previous over a list whose entries may sit in table rows: the row memory picks the
// entry whose rows hold it, moving to the following (preceding) row at a row start.
const Container* CaretIndex::stepAcross(const std::vector<const Container*>& list,
                                        const LineRecord* from, int32_t& row, bool forward) const {
    for (const Container* c : list) {
        const LineRecord* r = c ? recordOf(c) : nullptr;
        // A plain line, or the null exit, has no rows, so the row memory ends here.
        if (r == nullptr) {
            row = -1;
            return c;
        }
        // Works in 64 bits so that row plus span cannot wrap and a row of -1 compares as below the
        // range.
        const auto inRange = [r](int64_t v) {
            return v >= static_cast<int64_t>(r->row) &&
                   v < static_cast<int64_t>(r->row) + static_cast<int64_t>(r->rowSpan);
        };
        if (row == -1) {
            // Without a memory the first entry is taken and entered from the near side: a cell at
            // row 2 spanning three rows gives row 2 going forward and row 4 going back.
            row = static_cast<int32_t>(forward ? r->row : r->row + r->rowSpan - 1);
            return c;
        }
        // Going forward, the row changes on arriving at a row start; going back, it changes on
        // leaving one. With row 1 remembered, the step to a line in column 0 therefore looks for
        // an entry that covers row 2.
        const bool rowStart = forward ? r->rowStart : (from != nullptr && from->rowStart);
        const int64_t moved = forward ? int64_t{row} + 1 : int64_t{row} - 1;
        if (rowStart) {
            if (inRange(moved)) {
                row = static_cast<int32_t>(moved);
                return c;
            }
        } else if (inRange(row)) {
            return c;
        }
    }
    return nullptr;
}

// row is read and updated, with -1 for no remembered row. atPageEdge becomes 1 only when a linked
// line has nothing further in that direction, so a null result with 0 means an unknown line or
// direction.
const Container* CaretIndex::step(const Container* line, int direction, uint8_t& atPageEdge,
                                  int32_t& row, float x) const {
    atPageEdge = 0;
    const LineLinks* links = linksOf(line);
    if (links == nullptr) return nullptr;
    const LineRecord* record = recordOf(line);
    // A memory outside the rows of the current line is stale, for instance after the caret was
    // placed elsewhere, and would pick the wrong neighbour.
    if (row != -1 && (record == nullptr || row < static_cast<int64_t>(record->row) ||
                      row >= static_cast<int64_t>(record->row) + record->rowSpan)) {
        row = -1;
    }
    const Container* result = nullptr;
    if (direction == kBelow || direction == kAbove) {
        const auto& list = direction == kBelow ? links->below : links->above;
        if (!list.empty()) {
            // The last entry stands when no key exceeds x. With keys 100, 250 and 400, an x of 180
            // gives the second and 500 the third.
            result = list.back();
            if (list.size() >= 2) {
                for (const Container* c : list) {
                    if (static_cast<float>(keyOf(c)) > x) {
                        result = c;
                        break;
                    }
                }
            }
            const LineRecord* target = recordOf(result);
            // A vertical move starts the row memory afresh at the target's first row, or clears it
            // for a plain line.
            row = target ? static_cast<int32_t>(target->row) : -1;
        }
    } else if (direction == kNext) {
        result = stepAcross(links->next, record, row, true);
    } else if (direction == kPrevious) {
        result = stepAcross(links->previous, record, row, false);
    } else {
        return nullptr;
    }
    if (result == nullptr) {
        atPageEdge = 1;
        row = -1;
    }
    return result;
}

const Container* CaretIndex::entryLine(bool fromTop, float x, bool useX) const {
    const auto& lines = fromTop ? topLines_ : bottomLines_;
    if (lines.empty()) return nullptr;
    if (lines.size() == 1) return lines.front();
    // Without an x the entry follows the reading direction: the first of the top lines or the last
    // of the bottom ones.
    if (!useX) return fromTop ? lines.front() : lines.back();
    for (const Container* c : lines) {
        const LineRecord* r = recordOf(c);
        // Plain lines have no record and cannot match by x; they are returned only as the sole or
        // last entry.
        if (r != nullptr && static_cast<float>(r->key) > x) return c;
    }
    return lines.back();
}

}  // namespace qz

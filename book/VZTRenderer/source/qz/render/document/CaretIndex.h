// Which text line a caret reaches when it leaves a line of a laid-out page: the lines below,
// above, after and before every selectable line, with table cells walked row by row and
// column by column.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace qz {

class Container;
class RenderDocPage;

class CaretIndex {
  public:
    // Directions of a step.
    static constexpr int kBelow = 0;
    static constexpr int kAbove = 1;
    static constexpr int kNext = 2;
    static constexpr int kPrevious = 3;

    struct LineRecord {
        uint32_t key = 0;  // right edge of the enclosing cell
        uint32_t row = 0;
        uint32_t rowSpan = 1;
        bool rowStart = false;
    };
    // Lists may hold a null entry: the end of a table that nothing follows yet.
    struct LineLinks {
        std::vector<const Container*> below;
        std::vector<const Container*> above;
        std::vector<const Container*> next;
        std::vector<const Container*> previous;
    };

    // A null page gives an empty index. The index points at the page's lines: the page must
    // outlive it.
    explicit CaretIndex(const std::shared_ptr<RenderDocPage>& page);

    // The line reached from `line` in a direction, or null; `atPageEdge` is set when nothing
    // was found in directions 0 to 3. `row` is the caller's table-row memory (−1 for none).
    const Container* step(const Container* line, int direction, uint8_t& atPageEdge, int32_t& row,
                          float x) const;
    // Where a caret enters the page: one of the top lines, or of the bottom lines.
    const Container* entryLine(bool fromTop, float x, bool useX) const;

    const std::vector<const Container*>& getTopLines() const { return topLines_; }
    const std::vector<const Container*>& getBottomLines() const { return bottomLines_; }
    const LineLinks* linksOf(const Container* line) const;
    const LineRecord* recordOf(const Container* line) const;

  private:
    struct Cell;
    using Grid = std::map<std::pair<uint32_t, uint32_t>, const Cell*>;

    void indexTable(const Container& table, const Container& root,
                    std::vector<std::unique_ptr<Cell>>& cells);
    void linkTable(const Grid& grid, uint32_t lastColumn, const std::vector<const Cell*>& cells);
    void linkPlainLines(const Container& root);
    void finish();
    uint32_t keyOf(const Container* line) const;
    void sortByKey(std::vector<const Container*>& lines) const;
    const Container* stepAcross(const std::vector<const Container*>& list, const LineRecord* from,
                                int32_t& row, bool forward) const;

    std::vector<const Container*> topLines_;
    std::vector<const Container*> bottomLines_;
    std::map<const Container*, LineRecord> lineRecords_;
    std::map<const Container*, LineLinks> links_;
};

}  // namespace qz

// Collapsed table borders: the grid of cell vertices at which every cell's border sides are
// registered as unit edges (the stronger border winning a shared edge), the line and column
// widths the grid keeps, and the painter with which a cell turns the winning edges of its
// sides and the corners it owns into line segments and draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "qzsdk/SymbolIDs.h"

namespace qz {

class __AbstractCanvas;
class RenderPropertyList;

// Where a border comes from; a higher origin wins a tie of width and style.
enum CellEdgeOrigin : int32_t {
    kEdgeFromTable = 0,
    kEdgeFromRow = 1,
    kEdgeFromCell = 2,
    kEdgeFromNone = 3,
};

// One unit edge of the grid.
struct CellEdge {
    uint32_t color = 0xff000000u;
    float width = 0.0f;
    qzsdk::SymbolID style = qzsdk::qzSymbol("none");
    bool present = false;
    int32_t origin = kEdgeFromNone;
};

// The rank of a border style in a conflict (higher wins); 0 for symbols that are no style.
int borderStyleRank(qzsdk::SymbolID style);
// The rank of an origin in a conflict: table 1, row 2, cell 3, anything else 0.
int borderOriginRank(int32_t origin);
// The edge that wins when held meets newcomer: the wider, else the higher style rank, else the
// higher origin rank, else the one held.
const CellEdge& resolveBorderConflict(const CellEdge& held, const CellEdge& newcomer);

// The two edges starting at a grid vertex: 0 runs right to the next column line, 1 runs down to
// the next row line.
class CellVertex {
  public:
    CellVertex() = default;
    virtual ~CellVertex() = default;
    CellVertex(const CellVertex&) = default;
    CellVertex& operator=(const CellVertex&) = default;

    bool hasEdge(int index) const { return edges_[index & 1].present; }
    bool hasAnyEdge() const { return edges_[0].present || edges_[1].present; }
    CellEdge getEdge(int index) const { return edges_[index & 1]; }
    void setEdge(int index, uint32_t color, float width, qzsdk::SymbolID style, bool present,
                 int32_t origin);
    float getEdgeWidth(int index) const { return edges_[index & 1].width; }
    void setEdgeWidth(int index, float width) { edges_[index & 1].width = width; }
    // Takes the other's edge when it is present and wins (or this one is absent).
    void mergeEdge(int index, const CellVertex& other);
    void merge(const CellVertex& other);

  private:
    CellEdge edges_[2];
};

// The grid of one table: vertices by row line and column line (only where a present edge was
// registered), the widest edge of every row line and column line, and the column widths.
class __TableCellData {
  public:
    // Fills one edge of the vertex from the side's style, colour and width properties of the
    // list viewed with the quarter turns; a style of none leaves the edge untouched and a
    // transparent colour registers an absent edge.
    static void readBorderEdge(CellVertex& vertex, const std::shared_ptr<RenderPropertyList>& list,
                               int quarterTurns, qzsdk::PropertyName styleName,
                               qzsdk::PropertyName colorName, qzsdk::PropertyName widthName,
                               int edgeIndex, int32_t origin);
    void addVertex(int32_t rowLine, int32_t columnLine, const CellVertex& vertex);
    // Registers the four sides of the cell at (firstRow, firstColumn) with its row's, its end
    // row's and (by the edge flags 1 first column, 2 first row, 4 last column, 8 last row) the
    // table's borders. The cell's list has its row's list as parent, and that the table's.
    void registerCellBorders(int32_t firstRow, int32_t firstColumn,
                             const std::shared_ptr<RenderPropertyList>& cell, int quarterTurns,
                             const std::shared_ptr<RenderPropertyList>& endRow, uint8_t edgeFlags);
    // Registers the bottom side of a cell that a row cuts, with its row's and (last row) the
    // table's bottom border.
    void registerCellBottomBorders(int32_t firstRow, int32_t firstColumn,
                                   const std::shared_ptr<RenderPropertyList>& cell,
                                   int quarterTurns, uint8_t edgeFlags);

    float getRowLineWidth(int32_t rowLine) const;
    float getColumnLineWidth(int32_t columnLine) const;
    float getColumnWidth(int32_t column) const;
    // Stores the width floored to a whole pixel.
    void setColumnWidth(int32_t column, float width);
    bool findVertex(int32_t rowLine, int32_t columnLine, CellVertex& out) const;
    const CellVertex* vertexAt(int32_t rowLine, int32_t columnLine) const;
    uint32_t estimateMemoryUsage() const;

  private:
    std::unordered_map<int32_t, std::unordered_map<int32_t, CellVertex>> vertices_;
    std::unordered_map<int32_t, float> columnWidths_;
    std::unordered_map<int32_t, float> rowLineWidths_;
    std::unordered_map<int32_t, float> columnLineWidths_;
    mutable uint32_t cachedMemory_ = 0;
};

// One straight piece of a collapsed border, in the cell's coordinates.
struct BorderSegment {
    float x = 0.0f;
    float y = 0.0f;
    uint8_t horizontal = 1;
    float length = 0.0f;
    float thickness = 0.0f;
    uint32_t color = 0;
    qzsdk::SymbolID style = 0;
    float opacity = 1.0f;
};

// The borders one cell draws: its top and left sides always, its right side in the last
// column, its bottom side in the last row, with the corners its side walks reach first.
class CellBorderPainter {
  public:
    using RowHeights = std::unordered_map<uint32_t, float>;

    CellBorderPainter() = default;
    CellBorderPainter(std::shared_ptr<const RowHeights> rowHeights,
                      std::shared_ptr<const __TableCellData> grid, int32_t firstRow,
                      int32_t firstColumn, int32_t endRow, int32_t endColumn);

    float getRowHeight(int32_t row) const;
    bool getEdge(int32_t rowLine, int32_t columnLine, int edgeIndex, CellEdge& out) const;
    // Kinds 1 and 2 sum the span's column widths, 0 and 3 its row heights, others give 0.
    float sumSpan(int kind) const;
    // Split flags: 1 left, 2 right, 4 top, 8 bottom side continues on another page. Edge
    // flags: 1 first column, 2 first row, 4 last column, 8 last row.
    void collectBorderSegments(std::vector<BorderSegment>& out, uint32_t splitFlags,
                               uint8_t edgeFlags, const RenderPropertyList& cell) const;
    void drawCollapsedBorders(__AbstractCanvas& canvas, uint32_t splitFlags, uint8_t edgeFlags,
                              const RenderPropertyList& cell) const;

  private:
    struct Cursor {
        float x = 0.0f;
        float y = 0.0f;
    };
    bool findCorner(int32_t r, int32_t c, bool considerAbove, bool considerBelow, CellEdge& corner,
                    float& verticalWidth) const;
    void emitCorner(std::vector<BorderSegment>& out, int32_t r, int32_t c, const CellEdge& corner,
                    float verticalWidth, Cursor& cursor, float& length, bool advanceAlongX,
                    float opacity, bool skipUpperStub) const;
    void collectTopSide(std::vector<BorderSegment>& out, uint8_t edgeFlags, float opacity) const;
    void collectLeftSide(std::vector<BorderSegment>& out, uint32_t splitFlags, uint8_t edgeFlags,
                         float opacity) const;
    void collectRightSide(std::vector<BorderSegment>& out, uint32_t splitFlags, uint8_t edgeFlags,
                          float opacity) const;
    void collectBottomSide(std::vector<BorderSegment>& out, uint8_t edgeFlags, float opacity) const;

    std::shared_ptr<const RowHeights> rowHeights_;
    std::shared_ptr<const __TableCellData> grid_;
    int32_t firstRow_ = 0;
    int32_t firstColumn_ = 0;
    int32_t endRow_ = 0;
    int32_t endColumn_ = 0;
};

}  // namespace qz

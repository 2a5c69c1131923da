// Collapsed table borders: edge conflicts, vertex registration of cell borders, and the
// segments and corners each cell draws.
#include "qz/render/kinds/CollapsedBorders.h"

#include <algorithm>
#include <cmath>

#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/BoxPainting.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/TableLimits.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Decides which border wins on each stretch of a collapsed table's grid lines and turns the
// winners into line segments for a cell. Registration comes first: cell, row and table sides are
// read into vertices, where rival edges merge and the widest width per grid line is kept. The
// painter then looks up those vertices together with row heights and column widths, so all of
// these must be filled before painting. In a vertex, edge 0 runs right from the crossing along a
// row line, and edge 1 runs down along a column line.
constexpr qzsdk::SymbolID kCollapsedNone = qzSymbol("none");
constexpr qzsdk::SymbolID kCollapsedSolid = qzSymbol("solid");
constexpr qzsdk::PropertyName kCollapsedTextColor = qzSymbol("text_color");

struct CollapsedSideNames {
    qzsdk::PropertyName style, color, weight;
};
constexpr CollapsedSideNames kCollapsedTop{
    qzSymbol("border_style_top"), qzSymbol("border_color_top"), qzSymbol("border_weight_top")};
constexpr CollapsedSideNames kCollapsedRight{qzSymbol("border_style_right"),
                                             qzSymbol("border_color_right"),
                                             qzSymbol("border_weight_right")};
constexpr CollapsedSideNames kCollapsedBottom{qzSymbol("border_style_bottom"),
                                              qzSymbol("border_color_bottom"),
                                              qzSymbol("border_weight_bottom")};
constexpr CollapsedSideNames kCollapsedLeft{
    qzSymbol("border_style_left"), qzSymbol("border_color_left"), qzSymbol("border_weight_left")};

// A border side of the list read into a fresh vertex; no list gives no edge.
CellVertex readCollapsedSide(const std::shared_ptr<RenderPropertyList>& list, int turns,
                             const CollapsedSideNames& side, int edgeIndex, int32_t origin) {
    // A null list is ordinary input, such as a cell without a row or table parent; the untouched
    // vertex then adds nothing to the grid.
    CellVertex vertex;
    if (list) {
        __TableCellData::readBorderEdge(vertex, list, turns, side.style, side.color, side.weight,
                                        edgeIndex, origin);
    }
    return vertex;
}

// Centres a narrower line in a wider band on whole pixels, rounding down: a 2 wide line in a 7
// wide band differs by 5, so it gets 2 before it and 3 after.
float collapsedHalf(float a) {
    return std::floor(a * 0.5f);
}

// The first present edge is taken as it is, because a corner that holds nothing yet must not
// compete; later ones have to beat the winner so far.
void mergeCollapsedCorner(CellEdge& corner, const CellEdge& edge) {
    if (!edge.present) return;
    corner = corner.present ? resolveBorderConflict(corner, edge) : edge;
}

void raiseCollapsedLineWidth(std::unordered_map<int32_t, float>& widths, int32_t line,
                             float width) {
    // emplace leaves an existing entry alone, so a line seen before needs the explicit maximum;
    // widths here never shrink.
    auto [it, inserted] = widths.emplace(line, width);
    if (!inserted) it->second = std::max(it->second, width);
}

template <typename Map>
size_t collapsedEffectiveBuckets(const Map& map) {
    // A map allowed more than one entry per bucket is counted by the entries its buckets may hold:
    // 8 buckets at load 2 count as 16.
    const float load = map.max_load_factor();
    return load > 1.0f ? static_cast<size_t>(static_cast<float>(map.bucket_count()) * load)
                       : map.bucket_count();
}

}  // namespace

// Ranks styles for edges of equal width, higher winning. A style not listed gets 0 and so loses
// even to "none".
int borderStyleRank(qzsdk::SymbolID style) {
    switch (style) {
        case qzSymbol("double"):
            return 11;
        case qzSymbol("solid"):
            return 10;
        case qzSymbol("dashed"):
            return 9;
        case qzSymbol("dotted"):
            return 8;
        case qzSymbol("ridge"):
            return 7;
        case qzSymbol("outset"):
            return 6;
        case qzSymbol("groove"):
            return 5;
        case qzSymbol("inset"):
            return 4;
        case qzSymbol("thin_thick"):
            return 3;
        case qzSymbol("thick_thin"):
            return 2;
        case qzSymbol("none"):
            return 1;
        default:
            return 0;
    }
}

// The more specific source wins when width and style are equal: cell over row over table, with any
// other origin last.
int borderOriginRank(int32_t origin) {
    switch (origin) {
        case kEdgeFromTable:
            return 1;
        case kEdgeFromRow:
            return 2;
        case kEdgeFromCell:
            return 3;
        default:
            return 0;
    }
}

// Compares width first, then style, then origin. A 3 wide dotted edge beats a 2 wide double one;
// at equal width, solid (10) beats dashed (9). On a full tie the held edge stays, so between two
// neighbouring cells the one registered first keeps its colour. The result refers to one of the
// arguments and must not outlive them.
const CellEdge& resolveBorderConflict(const CellEdge& held, const CellEdge& newcomer) {
    if (held.width != newcomer.width) return newcomer.width > held.width ? newcomer : held;
    const int styleHeld = borderStyleRank(held.style);
    const int styleNew = borderStyleRank(newcomer.style);
    if (styleHeld != styleNew) return styleNew > styleHeld ? newcomer : held;
    return borderOriginRank(newcomer.origin) > borderOriginRank(held.origin) ? newcomer : held;
}

// ---- CellVertex -----------------------------------------------------------------------------

void CellVertex::setEdge(int index, uint32_t color, float width, qzsdk::SymbolID style,
                         bool present, int32_t origin) {
    // The mask keeps the index within the two slots, so only its lowest bit counts. The whole edge
    // is replaced, without any conflict check; that is left to mergeEdge.
    edges_[index & 1] = CellEdge{color, width, style, present, origin};
}

void CellVertex::mergeEdge(int index, const CellVertex& other) {
    const CellEdge& theirs = other.edges_[index & 1];
    // An absent edge must not erase or outrank one already held, whatever its other fields say.
    if (!theirs.present) return;
    CellEdge& mine = edges_[index & 1];
    mine = mine.present ? CellEdge(resolveBorderConflict(mine, theirs)) : theirs;
}

void CellVertex::merge(const CellVertex& other) {
    mergeEdge(0, other);
    mergeEdge(1, other);
}

// ---- __TableCellData ------------------------------------------------------------------------

void __TableCellData::readBorderEdge(CellVertex& vertex,
                                     const std::shared_ptr<RenderPropertyList>& list,
                                     int quarterTurns, qzsdk::PropertyName styleName,
                                     qzsdk::PropertyName colorName, qzsdk::PropertyName widthName,
                                     int edgeIndex, int32_t origin) {
    // The view applies the quarter turns to the property lookups, so a side is asked for by the
    // name it has in the turned table.
    const OrientedPropertyList view(list, quarterTurns);
    const PropertyValue styleValue =
        view.getProperty(styleName, PropertyValue::fromSymbol(kCollapsedNone));
    const qzsdk::SymbolID style = styleValue.isSymbol() ? styleValue.getPayload() : kCollapsedNone;
    // Returns before writing, so a side with no style, style "none" or a value that is not a
    // symbol leaves the vertex as it was.
    if (style == kCollapsedNone) return;
    // Without a colour of its own the border takes the text colour.
    const qzsdk::PropertyName colorSource =
        view.getProperty(colorName).isUnset() ? kCollapsedTextColor : colorName;
    const uint32_t color = view.getColor(colorSource, PropertyValue::Unset);
    // The top byte is alpha. A fully transparent border is stored as absent with width 0, so it
    // neither wins a conflict nor widens its line.
    if ((color >> 24) == 0) {
        vertex.setEdge(edgeIndex, 0xff000000u, 0.0f, kCollapsedNone, false, origin);
        return;
    }
    PropertyValue width =
        view.getProperty(widthName, PropertyValue::fromFloat(0.0f, PropertyValue::point));
    // A percentage weight is not resolved against any length; both the float and the integer form
    // become 3 points.
    if (width.getKind() == (PropertyValue::kFloatBit | PropertyValue::percent) ||
        width.getKind() == (PropertyValue::kIntegerBit | PropertyValue::percent)) {
        width = PropertyValue::fromFloat(3.0f, PropertyValue::point);
    }
    const float pixels = asMeasure(width, MeasureContext(list.get(), 1.0f));
    vertex.setEdge(edgeIndex, color, pixels, style, true, origin);
}

void __TableCellData::addVertex(int32_t rowLine, int32_t columnLine, const CellVertex& vertex) {
    // Skipping edge-free vertices keeps the grid sparse, and lets callers pass the sides of rows
    // and tables without testing them first.
    if (!vertex.hasAnyEdge()) return;
    cachedMemory_ = 0;
    // The indexes cross over: a vertical edge (1) takes up width on its column line, a horizontal
    // edge (0) on its row line. Raising before the merge is sound because the widest edge also
    // wins the conflict.
    raiseCollapsedLineWidth(columnLineWidths_, columnLine, vertex.getEdgeWidth(1));
    raiseCollapsedLineWidth(rowLineWidths_, rowLine, vertex.getEdgeWidth(0));
    auto& row = vertices_[rowLine];
    auto it = row.find(columnLine);
    // Neighbouring cells meet here: the right side of one cell and the left side of the next land
    // on the same vertex and compete for one edge.
    if (it != row.end()) {
        it->second.merge(vertex);
    } else {
        row.emplace(columnLine, vertex);
    }
}

void __TableCellData::registerCellBorders(int32_t firstRow, int32_t firstColumn,
                                          const std::shared_ptr<RenderPropertyList>& cell,
                                          int quarterTurns,
                                          const std::shared_ptr<RenderPropertyList>& endRow,
                                          uint8_t edgeFlags) {
    cachedMemory_ = 0;
    if (!cell) return;
    const CellSpan span = readCellSpan(OrientedPropertyList(cell, quarterTurns));
    const int32_t endRowLine = firstRow + span.rows;
    const int32_t endColumnLine = firstColumn + span.columns;
    // The property parents stand for the table structure: the cell's parent is its row, and the
    // row's parent its table.
    const std::shared_ptr<RenderPropertyList>& row = cell->getParent();
    const std::shared_ptr<RenderPropertyList> table = row ? row->getParent() : nullptr;

    const CellVertex none;
    const CellVertex cellLeft =
        readCollapsedSide(cell, quarterTurns, kCollapsedLeft, 1, kEdgeFromCell);
    const CellVertex cellRight =
        readCollapsedSide(cell, quarterTurns, kCollapsedRight, 1, kEdgeFromCell);
    // The edge flags tell which table edges the cell touches: 1 first column, 2 first row, 4 last
    // column, 8 last row. Left and right sides of rows and tables count only at those outer
    // columns, otherwise they would appear between cells.
    const bool firstColumnCell = (edgeFlags & 1) != 0;
    const bool lastColumnCell = (edgeFlags & 4) != 0;
    const CellVertex rowLeft =
        firstColumnCell ? readCollapsedSide(row, quarterTurns, kCollapsedLeft, 1, kEdgeFromRow)
                        : none;
    const CellVertex tableLeft =
        firstColumnCell ? readCollapsedSide(table, quarterTurns, kCollapsedLeft, 1, kEdgeFromTable)
                        : none;
    const CellVertex rowRight =
        lastColumnCell ? readCollapsedSide(row, quarterTurns, kCollapsedRight, 1, kEdgeFromRow)
                       : none;
    const CellVertex tableRight =
        lastColumnCell ? readCollapsedSide(table, quarterTurns, kCollapsedRight, 1, kEdgeFromTable)
                       : none;
    // A spanning cell registers its vertical sides once per row it covers, as each vertex holds
    // the edge for one row only. In the example above these are rows 2 and 3.
    for (int32_t r = firstRow; r < endRowLine; ++r) {
        addVertex(r, firstColumn, cellLeft);
        addVertex(r, endColumnLine, cellRight);
        addVertex(r, firstColumn, rowLeft);
        addVertex(r, endColumnLine, rowRight);
        addVertex(r, firstColumn, tableLeft);
        addVertex(r, endColumnLine, tableRight);
    }

    const CellVertex cellTop =
        readCollapsedSide(cell, quarterTurns, kCollapsedTop, 0, kEdgeFromCell);
    const CellVertex cellBottom =
        readCollapsedSide(cell, quarterTurns, kCollapsedBottom, 0, kEdgeFromCell);
    // Unlike the row's left and right sides, its top and bottom run along all its cells, so no
    // flag is tested.
    const CellVertex rowTop = readCollapsedSide(row, quarterTurns, kCollapsedTop, 0, kEdgeFromRow);
    // The bottom comes from the row passed in as the end row, since a cell spanning rows does not
    // end in the row that is its parent.
    const CellVertex endRowBottom =
        readCollapsedSide(endRow, quarterTurns, kCollapsedBottom, 0, kEdgeFromRow);
    const CellVertex tableTop =
        (edgeFlags & 2) ? readCollapsedSide(table, quarterTurns, kCollapsedTop, 0, kEdgeFromTable)
                        : none;
    const CellVertex tableBottom =
        (edgeFlags & 8)
            ? readCollapsedSide(table, quarterTurns, kCollapsedBottom, 0, kEdgeFromTable)
            : none;
    // The same idea across columns: one horizontal edge per column covered, on the cell's first
    // and last row lines.
    for (int32_t c = firstColumn; c < endColumnLine; ++c) {
        addVertex(firstRow, c, cellTop);
        addVertex(endRowLine, c, cellBottom);
        addVertex(firstRow, c, rowTop);
        addVertex(endRowLine, c, endRowBottom);
        addVertex(firstRow, c, tableTop);
        addVertex(endRowLine, c, tableBottom);
    }
}

void __TableCellData::registerCellBottomBorders(int32_t firstRow, int32_t firstColumn,
                                                const std::shared_ptr<RenderPropertyList>& cell,
                                                int quarterTurns, uint8_t edgeFlags) {
    // Registers just the bottom line of a cell. In contrast to registerCellBorders, the row's
    // bottom side is taken from the cell's own parent row even when the cell spans more rows.
    if (!cell) return;
    const CellSpan span = readCellSpan(OrientedPropertyList(cell, quarterTurns));
    const int32_t endRowLine = firstRow + span.rows;
    const std::shared_ptr<RenderPropertyList>& row = cell->getParent();
    const CellVertex cellBottom =
        readCollapsedSide(cell, quarterTurns, kCollapsedBottom, 0, kEdgeFromCell);
    const CellVertex rowBottom =
        readCollapsedSide(row, quarterTurns, kCollapsedBottom, 0, kEdgeFromRow);
    const CellVertex tableBottom =
        (edgeFlags & 8) && row
            ? readCollapsedSide(row->getParent(), quarterTurns, kCollapsedBottom, 0, kEdgeFromTable)
            : CellVertex();
    for (int32_t c = firstColumn; c < firstColumn + span.columns; ++c) {
        addVertex(endRowLine, c, cellBottom);
        addVertex(endRowLine, c, rowBottom);
        addVertex(endRowLine, c, tableBottom);
    }
}

float __TableCellData::getRowLineWidth(int32_t rowLine) const {
    // A line where no edge was registered takes up no width, hence 0 instead of an error; the
    // column lookups below follow the same rule.
    auto it = rowLineWidths_.find(rowLine);
    return it == rowLineWidths_.end() ? 0.0f : it->second;
}

float __TableCellData::getColumnLineWidth(int32_t columnLine) const {
    auto it = columnLineWidths_.find(columnLine);
    return it == columnLineWidths_.end() ? 0.0f : it->second;
}

float __TableCellData::getColumnWidth(int32_t column) const {
    auto it = columnWidths_.find(column);
    return it == columnWidths_.end() ? 0.0f : it->second;
}

void __TableCellData::setColumnWidth(int32_t column, float width) {
    // Whole pixels only: 80.7 is kept as 80, so summed columns fall on whole positions.
    columnWidths_[column] = std::floor(width);
    cachedMemory_ = 0;
}

const CellVertex* __TableCellData::vertexAt(int32_t rowLine, int32_t columnLine) const {
    // Uses find instead of the index operator, which would add empty rows on a mere lookup. The
    // pointer returned refers into the grid and is not a copy.
    auto row = vertices_.find(rowLine);
    if (row == vertices_.end()) return nullptr;
    auto it = row->second.find(columnLine);
    return it == row->second.end() ? nullptr : &it->second;
}

bool __TableCellData::findVertex(int32_t rowLine, int32_t columnLine, CellVertex& out) const {
    const CellVertex* vertex = vertexAt(rowLine, columnLine);
    if (!vertex) return false;
    out = *vertex;
    return true;
}

uint32_t __TableCellData::estimateMemoryUsage() const {
    // Zero means not yet computed, which is why methods that change the maps reset the cache to
    // it.
    if (cachedMemory_ != 0) return cachedMemory_;
    size_t sum = 8 * vertices_.bucket_count();
    for (const auto& [line, row] : vertices_)
        sum += 48 * row.size() + 8 * collapsedEffectiveBuckets(row);
    for (const auto* map : {&columnWidths_, &rowLineWidths_, &columnLineWidths_}) {
        sum += 8 * (map->size() + collapsedEffectiveBuckets(*map));
    }
    // The sum is capped, not wrapped, when it exceeds 32 bits.
    cachedMemory_ = static_cast<uint32_t>(std::min<size_t>(sum, UINT32_MAX));
    return cachedMemory_;
}

// ---- CellBorderPainter ----------------------------------------------------------------------

CellBorderPainter::CellBorderPainter(std::shared_ptr<const RowHeights> rowHeights,
                                     std::shared_ptr<const __TableCellData> grid, int32_t firstRow,
                                     int32_t firstColumn, int32_t endRow, int32_t endColumn)
    : rowHeights_(std::move(rowHeights)),
      grid_(std::move(grid)),
      firstRow_(firstRow),
      firstColumn_(firstColumn),
      endRow_(endRow),
      endColumn_(endColumn) {}

float CellBorderPainter::getRowHeight(int32_t row) const {
    // Callers ask for the row above the first one, so -1 is expected; without this test the
    // unsigned cast would turn it into a huge key.
    if (!rowHeights_ || row < 0) return 0.0f;
    auto it = rowHeights_->find(static_cast<uint32_t>(row));
    return it == rowHeights_->end() ? 0.0f : it->second;
}

bool CellBorderPainter::getEdge(int32_t rowLine, int32_t columnLine, int edgeIndex,
                                CellEdge& out) const {
    const CellVertex* vertex = grid_ ? grid_->vertexAt(rowLine, columnLine) : nullptr;
    // On failure the output keeps its former contents, so callers may read it only after a true
    // result.
    if (!vertex || !vertex->hasEdge(edgeIndex)) return false;
    out = vertex->getEdge(edgeIndex);
    return true;
}

float CellBorderPainter::sumSpan(int kind) const {
    float sum = 0.0f;
    // Kinds 1 and 2 add up column widths, giving the cell's width; 0 and 3 add up row heights,
    // giving its height. Other kinds give 0.
    if (kind == 1 || kind == 2) {
        for (int32_t c = firstColumn_; c < endColumn_; ++c)
            sum += grid_ ? grid_->getColumnWidth(c) : 0;
    } else if (kind == 0 || kind == 3) {
        for (int32_t r = firstRow_; r < endRow_; ++r) sum += getRowHeight(r);
    }
    return sum;
}

bool CellBorderPainter::findCorner(int32_t r, int32_t c, bool considerAbove, bool considerBelow,
                                   CellEdge& corner, float& verticalWidth) const {
    // Looks at up to four edges meeting at the crossing: left, above, right and below. The
    // strongest supplies the colour, while the size comes from the thickest edge in each
    // direction. With 2 on the left, 4 on the right and 3 below, the corner is 3 wide and 4 high,
    // in the colour of the 4 wide edge.
    float hW = 0.0f;
    float vW = 0.0f;
    CellEdge edge;
    if (getEdge(r, c - 1, 0, edge)) {
        mergeCollapsedCorner(corner, edge);
        hW = std::max(edge.width, 0.0f);
    }
    // A row without height, or missing from the height map, has no visible vertical edge and must
    // not shape the corner.
    if (considerAbove && getRowHeight(r - 1) > 0 && getEdge(r - 1, c, 1, edge)) {
        mergeCollapsedCorner(corner, edge);
        vW = std::max(edge.width, 0.0f);
    }
    if (getEdge(r, c, 0, edge)) {
        mergeCollapsedCorner(corner, edge);
        hW = std::max(hW, edge.width);
    }
    if (considerBelow && getRowHeight(r) > 0 && getEdge(r, c, 1, edge)) {
        mergeCollapsedCorner(corner, edge);
        vW = std::max(vW, edge.width);
    }
    // A corner needs a line in both directions; a straight line passing through is left to the
    // side that draws it. The vertical width is written only on success, although the corner may
    // already have been changed.
    if (hW == 0.0f || vW == 0.0f) return false;
    verticalWidth = vW;
    // From here on the width means the corner's height, not the winning edge's own width;
    // emitCorner relies on this.
    corner.width = hW;
    return corner.present;
}

void CellBorderPainter::emitCorner(std::vector<BorderSegment>& out, int32_t r, int32_t c,
                                   const CellEdge& corner, float verticalWidth, Cursor& cursor,
                                   float& length, bool advanceAlongX, float opacity,
                                   bool skipUpperStub) const {
    // The line widths give the full band at the crossing, which can be wider than the edges
    // meeting here because another stretch of the same line is thicker.
    const float bh = grid_->getRowLineWidth(r);
    const float bv = grid_->getColumnLineWidth(c);
    const float hW = corner.width;
    const float vW = verticalWidth;
    CellEdge edge;
    // When the corner is lower than the band, a short piece continues the edge from above down to
    // it. The caller skips this where no row lies above.
    if (!skipUpperStub && getEdge(r - 1, c, 1, edge)) {
        out.push_back({cursor.x + collapsedHalf(bv - edge.width), cursor.y, 0,
                       collapsedHalf(bh - hW), edge.width, edge.color, kCollapsedSolid, opacity});
    }
    // Likewise, a short horizontal piece joins the edge coming from the left to the corner.
    if (getEdge(r, c - 1, 0, edge)) {
        out.push_back({cursor.x, cursor.y + collapsedHalf(bh - edge.width), 1,
                       collapsedHalf(bv - vW), edge.width, edge.color, kCollapsedSolid, opacity});
    }
    // The corner itself is a horizontal line whose length is the vertical width and whose
    // thickness is the horizontal one. It is solid whatever the edge style, so dashes leave no
    // hole in it.
    out.push_back({cursor.x + collapsedHalf(bv - vW), cursor.y + collapsedHalf(bh - hW), 1, vW, hW,
                   corner.color, kCollapsedSolid, opacity});
    if (advanceAlongX) {
        // Moves past the corner and takes the same distance off the coming edge, so its far end
        // stays put. With a band of 6 and a corner of 2, the step is 2 + 2 = 4; an 80 wide column
        // then draws 76, from 4 to 80.
        const float d = collapsedHalf(bv - vW) + vW;
        cursor.x += d;
        length -= d;
    } else {
        const float d = collapsedHalf(bh - hW) + hW;
        cursor.y += d;
        length -= d;
    }
}

void CellBorderPainter::collectTopSide(std::vector<BorderSegment>& out, uint8_t edgeFlags,
                                       float opacity) const {
    const bool firstRowCell = (edgeFlags & 2) != 0;
    Cursor cursor;
    for (int32_t k = firstColumn_; k < endColumn_; ++k) {
        float length = 0.0f;
        CellEdge corner;
        float vW = 0.0f;
        // In the table's first row there is nothing above, so neither the corner nor its upper
        // stub looks there.
        if (findCorner(firstRow_, k, !firstRowCell, true, corner, vW)) {
            emitCorner(out, firstRow_, k, corner, vW, cursor, length, true, opacity, firstRowCell);
        }
        // The last column's edge stops short of the right border's band, which collectRightSide
        // fills.
        if (k == endColumn_ - 1 && (edgeFlags & 4)) length -= grid_->getColumnLineWidth(endColumn_);
        length += grid_->getColumnWidth(k);
        CellEdge edge;
        if (getEdge(firstRow_, k, 0, edge)) {
            out.push_back({cursor.x, collapsedHalf(grid_->getRowLineWidth(firstRow_) - edge.width),
                           1, length, edge.width, edge.color, edge.style, opacity});
        }
        // Advances even without an edge. The corner step and the shortened length add up to the
        // column width, so the next column starts at its own line.
        cursor.x += length;
    }
}

void CellBorderPainter::collectLeftSide(std::vector<BorderSegment>& out, uint32_t splitFlags,
                                        uint8_t edgeFlags, float opacity) const {
    Cursor cursor;
    bool drawn = false;
    for (int32_t r = firstRow_; r < endRow_; ++r) {
        float length = 0.0f;
        const float h = getRowHeight(r);
        // A row without height breaks the run: no corner is drawn until a later row has drawn an
        // edge again.
        if (drawn) drawn = h > 0;
        CellEdge corner;
        float vW = 0.0f;
        if (r == firstRow_) {
            // collectTopSide already drew this corner, so it is only stepped over. When the top is
            // split off, the corner is not drawn and the edge starts at the very top.
            if (!(splitFlags & 4) &&
                findCorner(r, firstColumn_, !(edgeFlags & 2), true, corner, vW)) {
                const float d =
                    corner.width + collapsedHalf(grid_->getRowLineWidth(r) - corner.width);
                cursor.y += d;
                length -= d;
            }
        } else if (drawn && findCorner(r, firstColumn_, true, true, corner, vW)) {
            emitCorner(out, r, firstColumn_, corner, vW, cursor, length, false, opacity, false);
        }
        // Leaves room for the bottom border's band, unless the bottom is split off and
        // collectBottomSide will not run.
        if (r == endRow_ - 1 && (edgeFlags & 8) && !(splitFlags & 8)) {
            length -= grid_->getRowLineWidth(endRow_);
        }
        length += h;
        CellEdge edge;
        // The length can be zero or negative when a low row is used up by its corner and the
        // bottom band; nothing is drawn then.
        if (h > 0 && getEdge(r, firstColumn_, 1, edge) && edge.width > 0 && length > 0) {
            out.push_back({collapsedHalf(grid_->getColumnLineWidth(firstColumn_) - edge.width),
                           cursor.y, 0, length, edge.width, edge.color, edge.style, opacity});
            drawn = true;
        }
        // Added whether or not an edge was drawn, so that corner step plus remainder equal the
        // row's height and later rows stay in place.
        cursor.y += length;
    }
}

void CellBorderPainter::collectRightSide(std::vector<BorderSegment>& out, uint32_t splitFlags,
                                         uint8_t edgeFlags, float opacity) const {
    // The right border lies inside the cell's width: with columns adding up to 80 and a line width
    // of 4, its band starts at 76.
    const float x0 = sumSpan(2) - grid_->getColumnLineWidth(endColumn_);
    Cursor cursor{x0, 0.0f};
    float length = 0.0f;
    for (int32_t r = firstRow_; r < endRow_; ++r) {
        const bool firstOfTable = r == firstRow_ && (edgeFlags & 2);
        CellEdge corner;
        float vW = 0.0f;
        if (!(splitFlags & 4) && findCorner(r, endColumn_, !firstOfTable, true, corner, vW)) {
            emitCorner(out, r, endColumn_, corner, vW, cursor, length, false, opacity,
                       firstOfTable);
        }
        if (r == endRow_ - 1 && (edgeFlags & 8) && !(splitFlags & 8)) {
            length -= grid_->getRowLineWidth(endRow_);
        }
        CellEdge edge;
        if (getEdge(r, endColumn_, 1, edge)) {
            length += getRowHeight(r);
            // The position is taken from the band's start, not from the cursor, so edges of
            // differing widths are each centred in the same band.
            out.push_back({x0 + collapsedHalf(grid_->getColumnLineWidth(endColumn_) - edge.width),
                           cursor.y, 0, length, edge.width, edge.color, edge.style, opacity});
            cursor.y += length;
            length = 0.0f;
        }
    }
}

void CellBorderPainter::collectBottomSide(std::vector<BorderSegment>& out, uint8_t edgeFlags,
                                          float opacity) const {
    // As on the right, the band lies inside the cell: it ends where the cell's height ends.
    const float y0 = sumSpan(3) - grid_->getRowLineWidth(endRow_);
    Cursor cursor{0.0f, y0};
    float length = 0.0f;
    CellEdge edge;
    // Runs one step beyond the last column to reach the crossing at the cell's right end.
    for (int32_t k = firstColumn_; k <= endColumn_; ++k) {
        // The corner after the last column belongs to a cell further right when it has one.
        const bool corners = k < endColumn_ || !getEdge(endRow_, endColumn_, 0, edge);
        CellEdge corner;
        float vW = 0.0f;
        if (corners && findCorner(endRow_, k, true, !(edgeFlags & 8), corner, vW)) {
            emitCorner(out, endRow_, k, corner, vW, cursor, length, true, opacity, false);
        }
        // Ends the last edge where the right border's band begins, which is also where the extra
        // step then places its corner: width 80 with a right line of 4 gives 76.
        if (k == endColumn_ - 1 && (edgeFlags & 4)) length -= grid_->getColumnLineWidth(endColumn_);
        if (k < endColumn_ && getEdge(endRow_, k, 0, edge)) {
            length += grid_->getColumnWidth(k);
            out.push_back({cursor.x,
                           y0 + collapsedHalf(grid_->getRowLineWidth(endRow_) - edge.width), 1,
                           length, edge.width, edge.color, edge.style, opacity});
            cursor.x += length;
            length = 0.0f;
        }
    }
}

void CellBorderPainter::collectBorderSegments(std::vector<BorderSegment>& out, uint32_t splitFlags,
                                              uint8_t edgeFlags,
                                              const RenderPropertyList& cell) const {
    // The side collectors use the grid without testing it, so a missing grid has to stop here.
    if (!grid_) return;
    const PropertyValue opacityValue = cell.getProperty(qzSymbol("fill_opacity"));
    const float opacity = opacityValue.isNumber() ? opacityValue.asFloat() : 1.0f;
    // Split flags suppress sides: 1 left, 2 right, 4 top, 8 bottom. A cell draws its top and left;
    // right and bottom are added only in the last column or row, because elsewhere the neighbour
    // draws the shared line as its own left or top.
    if (!(splitFlags & 4)) collectTopSide(out, edgeFlags, opacity);
    if (!(splitFlags & 1)) collectLeftSide(out, splitFlags, edgeFlags, opacity);
    if ((edgeFlags & 4) && !(splitFlags & 2)) collectRightSide(out, splitFlags, edgeFlags, opacity);
    if ((edgeFlags & 8) && !(splitFlags & 8)) collectBottomSide(out, edgeFlags, opacity);
}

void CellBorderPainter::drawCollapsedBorders(__AbstractCanvas& canvas, uint32_t splitFlags,
                                             uint8_t edgeFlags,
                                             const RenderPropertyList& cell) const {
    // Segments are measured from the cell's top left corner and drawn without an offset, so the
    // canvas must already be placed there. They are drawn in the order collected, later ones over
    // earlier ones.
    std::vector<BorderSegment> segments;
    collectBorderSegments(segments, splitFlags, edgeFlags, cell);
    const std::shared_ptr<IColorTheme> theme = cell.getColorTheme();
    const uint32_t context = cell.getContextSetting();
    for (const BorderSegment& s : segments) {
        // Contrast is adjusted only now, so conflicts were settled and segments collected with the
        // colours as specified.
        const uint32_t color = theme ? theme->ensureContrast(s.color, context) : s.color;
        drawPrimitiveLine(canvas, static_cast<int>(s.style), s.x, s.y, s.length, s.horizontal != 0,
                          s.thickness, color, s.opacity);
    }
}

}  // namespace qz

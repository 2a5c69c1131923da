// The table content's layout data, column entries and the border-collapsing walk over the
// table's rows and cells.
#include "qz/render/kinds/TableContent.h"

#include <algorithm>

#include "model/Structure.h"
#include "qz/render/content/ContentLog.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/TableLimits.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/kinds/TableCache.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Section children of any other type are passed over by the row count and by the border walk, so
// row indices count rows and not child positions.
constexpr qzsdk::SymbolID kTableRowType = qzSymbol("table_row");

// The border properties a column gives its cells.
constexpr qzsdk::ElementTypeExt kColumnBorderNames[] = {
    qzsdk::ElementTypeExt{qzSymbol("border_style_top")},
    qzsdk::ElementTypeExt{qzSymbol("border_style_left")},
    qzsdk::ElementTypeExt{qzSymbol("border_style_right")},
    qzsdk::ElementTypeExt{qzSymbol("border_style_bottom")},
    qzsdk::ElementTypeExt{qzSymbol("border_radius_top_left")},
    qzsdk::ElementTypeExt{qzSymbol("border_radius_top_right")},
    qzsdk::ElementTypeExt{qzSymbol("border_radius_bottom_left")},
    qzsdk::ElementTypeExt{qzSymbol("border_radius_bottom_right")},
    qzsdk::ElementTypeExt{qzSymbol("border_weight_top")},
    qzsdk::ElementTypeExt{qzSymbol("border_weight_left")},
    qzsdk::ElementTypeExt{qzSymbol("border_weight_right")},
    qzsdk::ElementTypeExt{qzSymbol("border_weight_bottom")},
    qzsdk::ElementTypeExt{qzSymbol("border_color_top")},
    qzsdk::ElementTypeExt{qzSymbol("border_color_left")},
    qzsdk::ElementTypeExt{qzSymbol("border_color_right")},
    qzsdk::ElementTypeExt{qzSymbol("border_color_bottom")},
    qzsdk::ElementTypeExt{0},
};

// Accepts null, so it can serve as a predicate over child lists that hold null entries.
bool isTableRow(const std::shared_ptr<qzsdk::IStructure>& s) {
    return s && s->getType() == kTableRowType;
}

// A render list of the section over a copy of the structure's properties (a plain list of the
// book when it has none).
std::shared_ptr<RenderPropertyList> tableStyleOfStructure(
    const std::shared_ptr<qzsdk::IStructure>& structure,
    const std::shared_ptr<RenderDocSection>& section, const qzsdk::IDigitalBook* book) {
    std::shared_ptr<qzsdk::__PropertyList> properties;
    if (structure && structure->getPropertyList()) {
        // The callers set a parent on the result and merge other styles into it; the duplicate
        // keeps those changes out of the structure's own list.
        properties = structure->getPropertyList()->duplicate();
    } else {
        properties = qzsdk::createNewPropertyList(book);
    }
    return std::make_shared<RenderPropertyList>(section.get(), properties);
}

}  // namespace

TableContent::TableContent(std::shared_ptr<const RenderPropertyList> style)
    : Scale2FitContainer(std::move(style)),
      layoutData_(std::make_shared<TableLayoutEnhancementData>()),
      rowHeights_(std::make_shared<CellBorderPainter::RowHeights>(10)) {}

TableContent::~TableContent() = default;

// Creates the layout data when there is none, so callers that write can use the reference without
// a test. The const methods read layoutData_ directly and must test it for null themselves.
TableLayoutEnhancementData& TableContent::data() {
    if (!layoutData_) layoutData_ = std::make_shared<TableLayoutEnhancementData>();
    return *layoutData_;
}

int TableContent::quarterTurns() const {
    return getOrientedProperties().getQuarterTurns();
}

// Drops the const because the style is handed to setParent as a parent. It is the table's own list
// and not a copy, so a write through the result would change the table.
std::shared_ptr<RenderPropertyList> TableContent::tableStyle() const {
    return std::const_pointer_cast<RenderPropertyList>(getPropertyList());
}

// Uses the stored flags once they are computed. Before that, or without layout data, it reads the
// properties afresh on each call and stores nothing, as it is const.
uint32_t TableContent::getFeatureFlags() const {
    if (layoutData_ && !(layoutData_->features & kTableFeaturesNotComputed)) {
        return layoutData_->features;
    }
    return readTableFeatures(getOrientedProperties());
}

// The kTableFeaturesNotComputed bit marks flags that still have to be read. The whole word is
// replaced, so properties changed after the flags are stored no longer show in them.
void TableContent::updateFeatureFlags() {
    if (layoutData_ && (layoutData_->features & kTableFeaturesNotComputed)) {
        layoutData_->features = readTableFeatures(getOrientedProperties());
    }
}

// True when at least one bit of the mask is set, not necessarily all: flags 2 with mask 6 give
// true.
bool TableContent::hasFeature(uint32_t mask) {
    updateFeatureFlags();
    return (getFeatureFlags() & mask) != 0;
}

TableColumnEntry TableContent::makeColumn(std::shared_ptr<RenderPropertyList> style,
                                          bool first) const {
    return TableColumnEntry(TableColumnEntry::Builder()
                                .withStyle(std::move(style))
                                .withFirstColumn(first)
                                .withFeatureFlags(getFeatureFlags())
                                .withQuarterTurns(quarterTurns()));
}

// Fills every gap up to the index: with two columns, index 4 adds columns 2, 3 and 4. An index
// past the limit is cut to the last permitted column, so callers may not assume that the index
// they asked for exists. Each new column has an empty style whose parent is the table's.
void TableContent::ensureColumn(size_t index) {
    auto& columns = data().columns;
    index = std::min(index, static_cast<size_t>(kMaxTableColumns - 1));
    while (columns.size() <= index) {
        auto style = std::make_shared<RenderPropertyList>(getDigitalBook());
        style->setParent(tableStyle());
        columns.push_back(makeColumn(std::move(style), columns.empty()));
    }
}

TableColumnEntry& TableContent::getColumn(size_t index) {
    ensureColumn(index);
    // Repeats the cut made by ensureColumn: an index past the column limit gives the last column
    // instead of reading beyond the end.
    return data().columns[std::min(index, data().columns.size() - 1)];
}

// Appends columns to those already there, pairing them with the presets in order. With four
// presets and a format of one element spanning two columns and one element without properties,
// columns 0 and 1 share a style and take presets 0 and 1, column 2 gets a default style and preset
// 2, and the last loop adds a default column for preset 3.
void TableContent::buildColumnsFromFormat() {
    TableLayoutEnhancementData& d = data();
    const auto& presets = d.columnPresets;
    // A column entry, with the preset of that index when there is one.
    auto addColumn = [&](std::shared_ptr<RenderPropertyList> style, size_t presetIndex) {
        // Columns past the limit are dropped silently, while the caller's count of presets used
        // still goes on.
        if (d.columns.size() >= static_cast<size_t>(kMaxTableColumns)) return;
        TableColumnEntry::Builder builder;
        builder.withStyle(std::move(style))
            .withFirstColumn(d.columns.empty())
            .withFeatureFlags(getFeatureFlags())
            .withQuarterTurns(quarterTurns());
        // An index at or past the preset count means no preset, and the builder keeps its own
        // defaults for these values.
        if (presetIndex < presets.size()) {
            const TableColumnPreset& p = presets[presetIndex];
            builder.withWidth(p.width)
                .withExtra(p.extra)
                .withEmpty(p.empty != 0)
                .withStoredBoxExtra(p.storedBoxExtra)
                .withStoredMinOffset(p.storedMinOffset);
        }
        d.columns.emplace_back(builder);
    };
    auto defaultStyle = [this] {
        auto style = std::make_shared<RenderPropertyList>(getDigitalBook());
        style->setParent(tableStyle());
        return style;
    };
    // Over a copy: the table's own column_format keeps no link back to the table.
    auto formatStyle = [this](const std::shared_ptr<qzsdk::__PropertyList>& properties) {
        auto style = std::make_shared<RenderPropertyList>(getPropertyList()->getRenderContext(),
                                                          properties->duplicate());
        style->setParent(tableStyle());
        return style;
    };
    const PropertyValue format = getOrientedProperties().getProperty(qzSymbol("column_format"));
    size_t made = 0;
    const std::vector<PropertyValue>* elements = nullptr;
    if (format.asList(&elements) && elements) {
        for (const PropertyValue& element : *elements) {
            const auto properties = element.asPropertyList();
            if (!properties) {
                addColumn(defaultStyle(), made);
                // The element uses up a preset if one is left. Once the presets have run out the
                // index no longer matters, as any value from there on selects none.
                if (made < presets.size()) ++made;
                continue;
            }
            const PropertyValue span = properties->getProperty(qzSymbol("column_span"));
            // A span that is missing or not a number counts as one column.
            const int32_t n = span.isNumber() ? clampSpan(span.asInt(), kMaxTableColumns) : 1;
            // All columns of the span share this one style object. borderWrapperOf relies on that
            // identity to give them one common set of borders.
            const auto style = formatStyle(properties);
            for (int32_t k = 0; k < n; ++k) addColumn(style, made++);
        }
    } else if (const auto single = format.asPropertyList()) {
        // The index presets.size() selects no preset, and made stays 0, so the loop below still
        // adds a default column for each preset.
        addColumn(formatStyle(single), presets.size());
    }
    for (size_t k = made; k < presets.size(); ++k) addColumn(defaultStyle(), k);
}

// Clears the output first, so a missing or unusable property leaves it empty. An entry that is not
// a list of exactly two numbers is skipped and the rest are still read; order and duplicates are
// kept.
void TableContent::readImportantCells(std::vector<std::pair<int32_t, int32_t>>& out) const {
    out.clear();
    const PropertyValue cells = getOrientedProperties().getProperty(qzSymbol("important_cells"));
    const std::vector<PropertyValue>* pairs = nullptr;
    if (!cells.asList(&pairs) || !pairs) return;
    for (const PropertyValue& pair : *pairs) {
        const std::vector<PropertyValue>* values = nullptr;
        if (!pair.asList(&values) || !values || values->size() != 2 || !(*values)[0].isNumber() ||
            !(*values)[1].isNumber()) {
            continue;
        }
        out.emplace_back((*values)[0].asInt(), (*values)[1].asInt());
    }
}

// Overwrites the caller's context with one based on the available width less the table's own
// margins, borders and padding. With 500 available, a margin rect of 320 and a content rect of
// 300, the base is 480. Without max_width the result is the content width, 300 here, but the
// context still holds 480.
float TableContent::getAvailableColumnSpace(MeasureContext& context) const {
    const float ownExtent = getMarginRect().width - getContentRect().width;
    context = MeasureContext(getPropertyList(), Container::getAvailableWidth() - ownExtent);
    if (getOrientedProperties().hasProperty(qzSymbol("max_width"), true)) {
        return getMaxWidth(getOrientation(), &context);
    }
    return getContentRect().width;
}

// True when neither the table nor a column has a width or minimum width and the table has at most
// one row. The answer is returned and not stored. The width tests come first because they spare
// the walk over the structure.
bool TableContent::markSimpleTable() const {
    const OrientedPropertyList& view = getOrientedProperties();
    if (hasWidthOrMinWidth(view)) return false;
    if (layoutData_) {
        for (const TableColumnEntry& column : layoutData_->columns) {
            if (column.getStyle() &&
                hasWidthOrMinWidth(OrientedPropertyList(column.getStyle(), quarterTurns()))) {
                return false;
            }
        }
    }
    const auto structure = getStructure();
    // Without a structure there are no rows to count, and the table qualifies on its widths alone.
    if (!structure) return true;
    size_t rows = 0;
    for (const auto& section : structure->getChildList()) {
        if (!section) continue;
        const auto& children = section->getChildList();
        // Rows are summed over all sections: a head and a body with one row each make two, so the
        // table does not qualify.
        rows += static_cast<size_t>(std::count_if(children.begin(), children.end(), isTableRow));
    }
    return rows <= 1;
}

// Gives the column's border properties as a separate list that can be merged into a cell's style,
// or null for a column without a style.
std::shared_ptr<RenderPropertyList> TableContent::borderWrapperOf(const TableColumnEntry& column,
                                                                  BorderWrappers& wrappers) const {
    const auto& style = column.getStyle();
    if (!style) return nullptr;
    // Emplacing before filling makes moveProperties run once per style object; further columns
    // with the same style get the list already made. The raw pointer works as a key because the
    // column entries keep their styles alive during the walk.
    auto [it, inserted] = wrappers.emplace(style.get(), nullptr);
    if (inserted) {
        it->second = std::make_shared<RenderPropertyList>(getDigitalBook());
        OrientedPropertyList(it->second, quarterTurns())
            .moveProperties(*style, kColumnBorderNames, true);
    }
    return it->second;
}

// A null cache counts as a miss, and a miss leaves the present cell data untouched.
bool TableContent::loadCellDataFromCache(TableCache* cache) {
    auto cached = cache ? cache->getCellData(getElementId()) : nullptr;
    if (!cached) return false;
    data().cellData = std::move(cached);
    return true;
}

// Rebuilds the columns from cached intrinsic widths, with the column count taken from the
// statistics: five styled columns and three statistics leave three columns, while two styled
// columns and four statistics gain two default styles. On a miss it returns false and changes
// neither the columns nor cutShort.
bool TableContent::restoreColumnsFromStatistics(TableCache* cache, bool& cutShort) {
    const auto statistics = cache ? cache->getStatistics(getElementId()) : std::nullopt;
    if (!statistics) return false;
    TableLayoutEnhancementData& d = data();
    std::vector<std::shared_ptr<RenderPropertyList>> styles;
    // The styles must be collected before the columns are cleared, since they are taken from the
    // old entries.
    for (const TableColumnEntry& column : d.columns) styles.push_back(column.getStyle());
    const size_t count =
        std::min(statistics->columns.size(), static_cast<size_t>(kMaxTableColumns));
    if (styles.size() < count) {
        logContentError("colProps.size() < stats.size()\n");
        while (styles.size() < count) {
            auto style = std::make_shared<RenderPropertyList>(getDigitalBook());
            style->setParent(tableStyle());
            styles.push_back(std::move(style));
        }
    }
    d.columns.clear();
    for (size_t i = 0; i < count; ++i) {
        d.columns.emplace_back(TableColumnEntry::Builder()
                                   .withStyle(styles[i])
                                   .withFirstColumn(i == 0)
                                   .withIntrinsicWidths(statistics->columns[i])
                                   .withFeatureFlags(getFeatureFlags())
                                   .withQuarterTurns(quarterTurns()));
    }
    cutShort = statistics->cutShort;
    return true;
}

// Returns true when the cell data was already there or came from the cache, and false when this
// call had to make it, so false does not mean failure. With true the walk is skipped, and this
// call adds no columns and marks nothing in the cell grid.
bool TableContent::generateTableBorderCollapsingData(
    const std::shared_ptr<RenderDocSection>& section, TableCache* cache) {
    TableLayoutEnhancementData& d = data();
    if (d.cellData || loadCellDataFromCache(cache)) return true;
    // Set before the structure is tested: a table without a structure keeps this empty data, and
    // the next call returns true.
    d.cellData = std::make_shared<__TableCellData>();
    const auto structure = getStructure();
    if (!structure) return false;
    // Bit 2 marks the table's first row and bit 8 its last; collapseRowBorders adds bit 1 for the
    // first column and bit 4 for the last. Three rows in one section get 2, 0 and 8, and a single
    // row gets 10.
    uint8_t rowFlags = 2;
    int32_t rowIndex = 0;
    BorderWrappers wrappers;
    const auto& sections = structure->getChildList();
    for (size_t s = 0; s < sections.size(); ++s) {
        const auto& child = sections[s];
        if (!child) continue;
        const StructureList& rows = child->getChildList();
        if (std::none_of(rows.begin(), rows.end(), isTableRow)) continue;
        auto sectionStyle = tableStyleOfStructure(child, section, getDigitalBook());
        sectionStyle->setParent(tableStyle());
        // Starts again in each section, unlike bit 2 of rowFlags, which belongs to the table's
        // first row. It lets the first row of every section add columns.
        bool isFirstRow = true;
        // rowIndex runs on across sections, so the limit holds for the whole table; rows past it
        // get no border data.
        for (size_t r = 0; r < rows.size() && rowIndex < kMaxTableRows; ++r) {
            if (!isTableRow(rows[r])) continue;
            const bool lastOfTable = s + 1 == sections.size() &&
                                     std::none_of(rows.begin() + static_cast<std::ptrdiff_t>(r) + 1,
                                                  rows.end(), isTableRow);
            if (lastOfTable) rowFlags |= 8;
            // The row holds its section's style under its own and has the table's as parent:
            // cells read the table's borders from their row's parent.
            auto rowStyle = tableStyleOfStructure(rows[r], section, getDigitalBook());
            rowStyle->applyProperties(sectionStyle, false);
            rowStyle->setParent(tableStyle());
            collapseRowBorders(rows, r, rowIndex, section, rowStyle, rowFlags, wrappers,
                               isFirstRow);
            // The first row's flags (the last-row flag of a one-row table with them) end here.
            if (rowFlags & 2) rowFlags = 0;
            ++rowIndex;
            isFirstRow = false;
        }
    }
    return false;
}

// Places the row's cells on the column grid and registers each cell's borders. Column positions
// depend on the row spans marked by earlier rows, so rows must be handled from top to bottom.
void TableContent::collapseRowBorders(const StructureList& rows, size_t rowPosition,
                                      int32_t rowIndex,
                                      const std::shared_ptr<RenderDocSection>& section,
                                      const std::shared_ptr<RenderPropertyList>& rowStyle,
                                      uint8_t rowFlags, BorderWrappers& wrappers, bool isFirstRow) {
    TableLayoutEnhancementData& d = data();
    const int turns = quarterTurns();
    const StructureList& cells = rows[rowPosition]->getChildList();
    uint32_t column = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
        if (!cells[c]) continue;
        // Steps over columns held by a cell spanning down from above: if the first cell of the row
        // before covers two rows in column 0, this row's first cell starts at column 1.
        while (column < static_cast<uint32_t>(kMaxTableColumns) &&
               cellGrid_.isOccupied(column, static_cast<uint32_t>(rowIndex))) {
            ++column;
        }
        if (column >= static_cast<uint32_t>(kMaxTableColumns)) break;
        if (column >= d.columns.size()) {
            // The section's first row may widen the table; in later rows a cell past the known
            // columns ends the row.
            if (!isFirstRow) break;
            ensureColumn(column);
        }
        auto cellStyle = tableStyleOfStructure(cells[c], section, getDigitalBook());
        cellStyle->setParent(rowStyle);
        const CellSpan span = readCellSpan(OrientedPropertyList(cellStyle, turns));
        if (auto wrapper = borderWrapperOf(d.columns[column], wrappers)) {
            // Merged with false, as the section's style is under the row's, so the column's
            // borders fill in what the cell does not set itself.
            cellStyle->applyProperties(wrapper, false);
        }
        uint8_t edgeFlags = rowFlags;
        if (column == 0) edgeFlags |= 1;
        // In a first row the column count may still be growing, so the last child is taken as the
        // last column. Later rows compare with the known count: in a table of four columns, a cell
        // at column 2 spanning two reaches 4 and is last.
        const bool lastColumn =
            isFirstRow ? c + 1 == cells.size()
                       : column + static_cast<uint32_t>(span.columns) >= d.columns.size();
        if (lastColumn) edgeFlags |= 4;
        // The row in which the cell's span ends, or the section's last child.
        size_t end = rowPosition;
        // Children that are not rows are passed without being counted. For a span of two with a
        // row, another child and a row, end moves from 0 to 2. A span of one leaves end at the
        // cell's own row.
        for (int32_t passed = 0; passed < span.rows - 1;) {
            if (++end >= rows.size()) {
                end = rows.size() - 1;
                break;
            }
            if (isTableRow(rows[end])) ++passed;
        }
        auto endRowStyle = tableStyleOfStructure(rows[end], section, getDigitalBook());
        // The row where the span ends needs the table's style as its parent too, since the table's
        // borders are read from there.
        if (!endRowStyle->getParent()) endRowStyle->setParent(rowStyle->getParent());
        d.cellData->registerCellBorders(rowIndex, static_cast<int32_t>(column), cellStyle, turns,
                                        endRowStyle, edgeFlags);
        // A cell of one row needs no marks because the column counter moves past it. A taller cell
        // marks each column it covers: at column 1 with two columns, both 1 and 2.
        if (span.rows > 1) {
            for (int32_t k = 0; k < span.columns; ++k) {
                cellGrid_.markRowSpan(column + static_cast<uint32_t>(k),
                                      static_cast<uint32_t>(rowIndex),
                                      static_cast<uint32_t>(span.rows));
            }
        }
        column += static_cast<uint32_t>(span.columns);
    }
    // The loop creates a column just for the start of each cell, so the span of the last one is
    // covered here: cells spanning one and three columns end at 4, and index 3 is ensured. A row
    // without cells still yields one column.
    if (isFirstRow) ensureColumn(column > 0 ? column - 1 : 0);
}

}  // namespace qz

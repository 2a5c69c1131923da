// A table's rows on a page: the layout data made on the table's first page (features, columns,
// collapsed borders, measured column widths) or taken over from the page before, the header
// (repeated on later pages when the table asks for it), the body and footer rows placed until
// the page is full, and the hand-over to the page that continues the table.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "model/Structure.h"
#include "qz/render/kinds/ColumnWidths.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/TableCell.h"
#include "qz/render/kinds/TableContent.h"
#include "qz/render/kinds/TableLimits.h"
#include "qz/render/kinds/TableRow.h"
#include "qz/render/layout/GeneratedElementProperties.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/kinds/TableCache.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// The header, body, footer and row symbols are compared with a structure's type. The caption
// symbol is compared with the value of the qz.classification property instead, so the two kinds of
// test are not interchangeable.
constexpr qzsdk::SymbolID kFlowHeader = qzSymbol("header");
constexpr qzsdk::SymbolID kFlowBody = qzSymbol("body");
constexpr qzsdk::SymbolID kFlowFooter = qzSymbol("footer");
constexpr qzsdk::SymbolID kFlowTableRow = qzSymbol("table_row");
constexpr qzsdk::SymbolID kFlowCaption = qzSymbol("caption");
constexpr qzsdk::PropertyName kFlowClassification = qzSymbol("qz.classification");
constexpr qzsdk::PropertyName kFlowBorderCollapse = qzSymbol("table_border_collapse");
// Height offered to a row that is laid out for measuring, in place of what is left of a page.
constexpr float kFlowMeasureHeight = 10000.0f;
// A repeated header may take less than this share of the page.
constexpr float kFlowHeaderShare = 1.0f / 3.0f;

// Reads the structure's raw property list; a missing structure, a missing list or a value that is
// not a symbol counts as no caption.
bool flowIsCaption(const std::shared_ptr<qzsdk::IStructure>& s) {
    const qzsdk::__PropertyList* list = s ? s->getRawPropertyList() : nullptr;
    if (!list) return false;
    const PropertyValue v = list->getProperty(kFlowClassification);
    return v.isSymbol() && v.getPayload() == kFlowCaption;
}

bool flowIsSection(qzsdk::SymbolID type) {
    return type == kFlowHeader || type == kFlowBody || type == kFlowFooter;
}

}  // namespace

// ---- Layout data ------------------------------------------------------------------------------

int32_t TableContent::findStartRowIndex(ContentFlowIterator& flow) {
    // The flow's container structure is the table itself; its current structure is the section it
    // stands in, and the child flow made from that gives the row. If one of these is missing, the
    // table is taken to start at row 0.
    const auto& table = flow.getContainerStructure();
    if (!table || flow.isAtEnd(true, true)) return 0;
    const auto section = flow.getCurrentStructure();
    if (!section || !flowIsSection(section->getType())) return 0;
    const auto rows = flow.makeChildFlow();
    const auto row = rows && !rows->isAtEnd(true, true) ? rows->getCurrentStructure() : nullptr;
    if (!row) return 0;
    // Rows are counted across the sections in document order and matched by object identity. With
    // a one-row header and the flow at the body's third row, the count passes 0, 1 and 2 and the
    // result is 3. The count stops growing at kMaxTableRows.
    int32_t index = 0;
    for (const auto& s : table->getChildList()) {
        if (!s) continue;
        for (const auto& r : s->getChildList()) {
            if (!r || r->getType() != kFlowTableRow) continue;
            if (r.get() == row.get()) return index;
            if (index < kMaxTableRows) ++index;
        }
    }
    return 0;
}

// Two paths end in the same state. A continuing table adopts the record of the page before, with
// its column entries and row counter, and measures nothing here. A starting table makes new data,
// measures its cells and sets the row counter. doLayout calls this until dataMade_ is set, so
// repeated layouts of one table object reuse the data.
void TableContent::createLayoutData(const std::shared_ptr<RenderDocSection>& section,
                                    const FlowPtr& flow) {
    result_.clear();
    const auto state = flow ? flow->getOwner() : nullptr;
    const auto settings = section ? section->getLayoutSettings() : nullptr;
    std::shared_ptr<TableCache> cache;
    if (section && settings) {
        // The cache is looked up by book and by a hash of the layout settings. Without a section
        // or settings it stays null, which the calls below accept.
        cache = TableCache::get(section->getBook().get(), settings->hash(true), true);
    }
    const qzsdk::ElementID id = getElementId();
    // The table goes on from a usable record; a record kept without its flows is dropped and
    // the table starts again.
    std::shared_ptr<TableLayoutEnhancementData> held;
    // The order of the operands matters: taking the record fills held, and the usability test then
    // reads it.
    continuing_ =
        state && state->takeTableRecord(id, held) && state->isTableRecordUsable({id, held});
    const bool collapse = collapsesBorders();
    if (continuing_) {
        layoutData_ = std::move(held);
        // Data marked for refresh gets its feature flags and format columns rebuilt, and clearing
        // the mark keeps the following pages from repeating that.
        if (layoutData_->needsRefresh) {
            updateFeatureFlags();
            buildColumnsFromFormat();
            layoutData_->needsRefresh = 0;
        }
        if (collapse) generateTableBorderCollapsingData(section, cache.get());
    } else {
        // The data object has to exist before the flags are computed, because they are stored in
        // it.
        layoutData_ = std::make_shared<TableLayoutEnhancementData>();
        int32_t startIndex = 0;
        if (flow) {
            // The search runs on a clone, so the flow that the rows are later laid out from is not
            // the one handed to it.
            const auto position = flow->clone();
            startIndex = findStartRowIndex(*position);
        }
        updateFeatureFlags();
        buildColumnsFromFormat();
        // Where the layout keeps what it works out, the first measuring names the cells that
        // decide each column and writes the columns down.
        const auto store = state ? state->getGeneratedProperties() : nullptr;
        std::unique_ptr<CellWidthSamples> summary;
        if (store) summary = std::make_unique<CellWidthSamples>();
        if (collapse) generateTableBorderCollapsingData(section, cache.get());
        computeColumnWidths(section, flow, cache.get(), summary.get());
        layoutData_->pendingRowSpans.clear();
        // Has to come after computeColumnWidths, which resets the row counter to 0. Set earlier,
        // the index of a table that starts at row 3 would be lost and its rows numbered from 0.
        layoutData_->nextRowIndex = startIndex;
        // The samples exist just when there is a store, so this test covers both. The summary is
        // built from the settled columns, after measuring.
        if (summary) store->put(id, *buildTableSummary(*summary, layoutData_->columns));
    }
    layoutData_->simpleTable = markSimpleTable() ? 1 : 0;
    // The second part of the table's shape is its row count; computeColumnWidths uses the first,
    // the column count.
    if (const auto structure = getStructure()) tableRowCount_ = getTableShape(*structure).second;
    dataMade_ = true;
}

// The row is a temporary child: it is built from the flow, adopted so that it can be laid out
// inside the table, measured, and released again. What remains are the widths in the cell grid,
// the measured-cell count and any samples.
void TableContent::measureRow(const FlowPtr& rows, int32_t rowIndex, uint32_t& measuredCells,
                              uint32_t limit,
                              const std::vector<std::pair<int32_t, int32_t>>* important,
                              size_t* importantCursor, CellWidthSamples* summary) {
    Container* built = rows->resolveContainer(this);
    if (!built) return;
    const FlowPtr cells = rows->makeChildFlow();
    std::unique_ptr<Container> owned = rows->takeContainer();
    // Content type 12 is what permits the cast to TableRow. Anything else is destroyed with the
    // owning pointer and adds nothing to the grid.
    if (!owned || owned->getContentType() != 12) return;
    auto* row = static_cast<TableRow*>(adoptChild(std::move(owned)));
    row->setTable(this);
    row->setIndex(rowIndex);
    // A table without width still measures its rows, against a width of 1.
    const float width = std::max(1.0f, getWidth());
    row->layout(width, kFlowMeasureHeight,
                Container::getContentRectSize(this, width, kFlowMeasureHeight), nullptr, 0,
                Rectangle{}, rows.get());
    std::vector<MeasuredCell> measured;
    row->measureCells(nullptr, cells, measured, measuredCells, limit, important,
                      importantCursor, summary);
    // A cell is entered with its spans, so that widths of cells over several columns can be shared
    // out later by spreadSpanningWidths.
    for (const MeasuredCell& m : measured) {
        cellGrid_.addWidths(m.column, m.columnSpan, m.row, m.rowSpan, m.widths, m.widths.isEmpty);
    }
    releaseChild(row);
}

// Works in three steps: get each column's intrinsic widths from the cache or by measuring rows,
// resolve the columns against the table's width, then share the available width among them. When
// measuring was cut short, applyFallbackWidths may replace the third step. At the end the row
// state is reset for the real layout.
void TableContent::computeColumnWidths(const std::shared_ptr<RenderDocSection>& section,
                                       const FlowPtr& flow, TableCache* cache,
                                       CellWidthSamples* summary) {
    TableLayoutEnhancementData& d = data();
    bool cutShort = false;
    const auto structure = getStructure();
    const auto state = flow ? flow->getOwner() : nullptr;
    // Cached statistics replace measuring altogether. They also bring back whether the original
    // measuring was cut short, so that the fallback below is considered in the same way.
    if (!restoreColumnsFromStatistics(cache, cutShort) && structure) {
        const int32_t count = getTableShape(*structure).first;
        // ensureColumn takes an index, so five columns ask for index 4. A count of 0 asks for
        // index 0.
        ensureColumn(static_cast<size_t>(std::max(count - 1, 0)));
        // Rows laid out for measuring leave the real pagination untouched.
        const auto measuring = ILayoutState::create(section);
        auto sections = std::make_shared<ContentFlowIterator>(measuring, structure,
                                                              structure->getChildList(), 0);
        cellGrid_.resetMeasuring();
        const uint32_t limit = getTableMeasureCellLimit();
        const auto settings = section ? section->getLayoutSettings() : nullptr;
        // A budget of 0 switches off both time limits below, the hard one included. Likewise a
        // cell limit of 0 means that cells are not limited.
        const int64_t budget = settings ? settings->auxInteger3 : kTableMeasureBudgetMs;
        std::vector<std::pair<int32_t, int32_t>> important;
        // Important cells matter when measuring could be cut short. With neither a time nor a cell
        // limit the list stays empty, importantDone stays false and the rows are measured to the
        // end.
        if (budget != 0 || limit != 0) readImportantCells(important);
        size_t nextImportant = 0;
        // Once every important cell is measured, measuring is over.
        const auto importantDone = [&important, &nextImportant] {
            return !important.empty() && nextImportant >= important.size();
        };
        const auto start = std::chrono::steady_clock::now();
        uint32_t measuredCells = 0;
        int32_t rowIndex = 0;
        // Ending because the important cells are done does not set cutShort, so by itself it does
        // not lead to the fallback widths.
        for (; !sections->isAtEnd(true, true) && !cutShort && !importantDone(); sections->next()) {
            if (state && state->isCancelled()) break;
            const auto s = sections->getCurrentStructure();
            if (!s || !flowIsSection(s->getType())) continue;
            const FlowPtr rows = sections->makeChildFlow();
            for (; rows && !rows->isAtEnd(true, true) && !cutShort && !importantDone();
                 rows->next()) {
                if (state && state->isCancelled()) break;
                const auto r = rows->getCurrentStructure();
                if (!r || r->getType() != kFlowTableRow) continue;
                measureRow(rows, rowIndex, measuredCells, limit, &important, &nextImportant,
                           summary);
                // Rows are numbered through the sections as in findStartRowIndex; structures that
                // are not table rows take no number.
                if (rowIndex < kMaxTableRows) ++rowIndex;
                const int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count();
                // Tested after a row, so a started row is finished first. Going over the budget
                // ends measuring once more than kTableMeasureMinimumCells cells are measured; a
                // slow table with fewer goes on until the hard limit.
                cutShort = budget != 0 &&
                           ((elapsed > budget && measuredCells > kTableMeasureMinimumCells) ||
                            elapsed > kTableMeasureHardLimitMs);
                // The comparison is strict: with a limit of 100, the hundredth cell does not cut
                // measuring short but the hundred and first does.
                if (!cutShort) cutShort = limit != 0 && measuredCells > limit;
            }
        }
        // Moves the grid's widths into the column entries. The callback lets it add columns that
        // the table's shape did not announce, so the last column is marked after this.
        spreadSpanningWidths(
            cellGrid_, d.columns, [this](size_t i) { ensureColumn(i); }, getFeatureFlags());
        // After a cancellation the rows seen may be just a part of the table, so their widths are
        // not cached for later layouts.
        if (cache && !(state && state->isCancelled())) {
            TableStatistics statistics;
            for (const TableColumnEntry& column : d.columns) {
                statistics.columns.push_back(column.getIntrinsicWidths());
            }
            statistics.cutShort = cutShort;
            cache->putStatistics(getElementId(), std::move(statistics));
        }
    }
    if (!d.columns.empty()) d.columns.back().setLastColumn(true);
    // The columns are resolved while the context still measures against the full width.
    // getAvailableColumnSpace then changes the context, and the minimum width is taken from the
    // changed one, so these steps cannot be swapped.
    MeasureContext context(getPropertyList(), getWidth());
    for (TableColumnEntry& column : d.columns) {
        column.resolveWidth(context, true);
        column.readIsEmpty();
    }
    float total = 0.0f;
    // Tried just for a cut-short measuring. If it returns true, its widths stand and neither the
    // distribution nor the stacking decision is made.
    const bool fallback =
        cutShort && applyFallbackWidths(d.columns, getOrientedProperties(), getWidth(), total);
    if (!fallback) {
        const float available = getAvailableColumnSpace(context);
        const float minimum = getMinWidth(getOrientation(), &context);
        distributeColumnWidths(d.columns, available, minimum, 0);
        const uint32_t features = getFeatureFlags();
        if (!(features & kTableAdaptiveOff)) {
            const int mode = state ? state->getLayoutMode() : 0;
            // A narrow table whose columns do not fit side by side shows its cells stacked.
            d.stacked = adjustColumnsAdaptively(d.columns, available, minimum, features, mode);
        }
        // The test sees the stacking decision, so it comes after the adaptive step. Widths that
        // still do not fit are distributed a second time, with the last argument 1.
        if (!fitsWidth(d.columns, features, d.stacked != 0, available)) {
            distributeColumnWidths(d.columns, available, getMinWidth(getOrientation(), &context),
                                   1);
        }
    }
    storeColumnExtras(d.columns);
    d.nextRowIndex = 0;
    headerRowCount_ = 0;
    currentRow_ = nullptr;
    carriedHeights_.clear();
}

// Rows see whole widths: 82.7 becomes 82 and a negative width becomes 0. A column that does not
// exist, or missing layout data, gives 0 as well.
float TableContent::getColumnWidth(size_t index) const {
    if (!layoutData_ || index >= layoutData_->columns.size()) return 0.0f;
    return std::floor(std::max(0.0f, layoutData_->columns[index].getWidth()));
}

// The height is dropped when there is no store for row heights.
void TableContent::setRowHeight(uint32_t row, float height) {
    if (rowHeights_) rowHeights_->emplace(row, height);
}

bool TableContent::collapsesBorders() const {
    const PropertyValue v = getOrientedProperties().getProperty(kFlowBorderCollapse);
    return v.asBool();
}

// The table's own bottom style decides first. Without one, the last placed row decides, provided
// that the table does not continue. handOver sets that status, so the answer is final once
// finishRows has run.
bool TableContent::needsBottomLine() const {
    const PropertyValue v = getOrientedProperties().getProperty(qzSymbol("border_style_bottom"));
    if (v.isSymbol() && v.getPayload() != qzSymbol("none")) return true;
    return currentRow_ && currentRow_->hasBottomBorder() &&
           !result_.hasStatus(LayoutResult::kContinues);
}

// ---- The rows of a page -------------------------------------------------------------------------

bool TableContent::onChildLayoutStarted(Container* child) {
    if (!child || child->getContentType() != 12) return false;
    if (!isStacked() && !collapsesBorders()) return false;
    if (isStacked()) static_cast<TableRow*>(child)->setTable(this);
    const OrientedPropertyList& view = child->getOrientedProperties();
    view.unsetProperty(qzSymbol("border_weight"));
    view.unsetProperty(qzSymbol("border_style"));
    view.unsetProperty(qzSymbol("border_color"));
    for (int side = 0; side < 4; ++side) {
        child->getMutableBorder().setSide(side, 0.0f, BoxEdges::kSet | BoxEdges::kPixels);
    }
    return true;
}

// Prepares the data and the page's counters, repeats the header if needed, then walks the
// sections. layoutHeader and layoutSectionRows place rows and raise full_ when no more fit, which
// ends the walk with the flow still at the unfinished section. finishRows then closes the last
// row, sets the table's size and hands the rest to the next page. Without a layout state the
// result is empty.
LayoutResult TableContent::doLayout(const ContextPtr& context, const FlowPtr& flow) {
    const auto state = flow ? flow->getOwner() : nullptr;
    if (!state) return LayoutResult();
    rowsState_ = state;
    spansContinued_ = false;
    spanResult_.clear();
    if (!dataMade_) createLayoutData(state->getSection(), flow);
    result_.clear();
    TableLayoutEnhancementData& d = data();
    // True for a table taken over from the page before and for one whose flow began past its first
    // row.
    startsAfterFirstRow_ = d.nextRowIndex != 0 || continuing_;
    const float scale = getScale() > 0.0f ? getScale() : 1.0f;
    // The height is divided by the scale the layout data holds on entry; a scale of zero or less
    // counts as 1.
    availableHeight_ = remainingHeight_ = getHeight() / scale;
    placedHeight_ = 0.0f;
    maxRowWidth_ = 0.0f;
    split_ = full_ = false;
    // Kept before rows are made, since createRow moves the counter on. isPartial and
    // dropOrphanHeader rely on this value.
    firstRowIndex_ = d.nextRowIndex;
    float total = 0.0f;
    float tableScale = d.scale;
    total = computeTotalWidthAndScale(d.columns, getFeatureFlags(), getWidth(), 0.0f, tableScale);
    d.scale = tableScale;
    totalWidth_ = total;
    if (collapsesBorders() && d.cellData) publishColumnWidths(d.columns, *d.cellData);
    if (isStacked()) prepareStacked();
    // Rows count as following the header until layoutHeader lowers this flag for its own rows.
    afterHeader_ = true;
    const auto first = flow->isAtEnd(true, true) ? nullptr : flow->getCurrentStructure();
    // The header is repeated on a continuing page when its position is known and repeating is
    // still on. If the page's flow itself begins with a header, that one is laid out instead of a
    // copy. The null flow is how layoutHeader recognises a copy.
    if (continuing_ && d.headerPosition && d.repeatHeaders &&
        !(first && first->getType() == kFlowHeader)) {
        layoutHeader(context, nullptr);
    }
    while (!full_ && !flow->isAtEnd(true, true)) {
        if (state->isCancelled()) {
            result_.setStatus(LayoutResult::kCancelled, true);
            break;
        }
        const auto s = flow->getCurrentStructure();
        if (!s) {
            flow->next();
            continue;
        }
        // A caption ends the table's rows; the flow is left standing on it.
        if (flowIsCaption(s)) break;
        const qzsdk::SymbolID kind = s->getType();
        if (kind == kFlowHeader) {
            layoutHeader(context, flow);
        } else if (kind == kFlowBody || kind == kFlowFooter) {
            const FlowPtr rows = flow->makeChildFlow();
            layoutSectionRows(context, rows, kind == kFlowBody, kind);
            // A finished section is stepped over. Otherwise its row flow is registered under the
            // section's id and the table's flow stays where it is, so the next page enters the
            // same section at the row it stopped at.
            if (rows->isAtEnd(true, true)) {
                flow->next();
            } else {
                ContentFlowIterator::registerWithLayoutState(s->getElementID(), rows, true);
            }
        } else {
            flow->next();
        }
    }
    finishRows(flow);
    // Mirroring reads final cell boxes, so it follows finishRows, which may still change the last
    // row.
    const PropertyValue bidi = getOrientedProperties().getProperty(qzSymbol("bidi_direction"));
    if (bidi.isSymbol() && bidi.getPayload() == qzSymbol("rtl")) mirrorForRightToLeft();
    if (continuing_) result_.setStatus(LayoutResult::kStatus6, false);
    return result_;
}

void TableContent::prepareStacked() {
    // The cells stand one under the other: the table draws no border of its own.
    const OrientedPropertyList& view = getOrientedProperties();
    view.unsetProperty(qzSymbol("border_weight"));
    view.unsetProperty(qzSymbol("border_style"));
    view.unsetProperty(qzSymbol("border_color"));
    view.setProperty(qzSymbol("fit_width"), PropertyValue::False, true);
}

// Serves both the header met in the flow and the copy on a later page, for which the flow is null.
// Both go through layoutSectionRows; the flags set here tell createRow how to number the rows.
void TableContent::layoutHeader(const ContextPtr& context, const FlowPtr& it) {
    TableLayoutEnhancementData& d = data();
    const bool repeated = !it;
    // With repeating off, a header met in the flow is stepped over without making rows. Without
    // the step, the loop in doLayout would stay on it.
    if (!d.repeatHeaders) {
        afterHeader_ = true;
        if (it) it->next();
        return;
    }
    // A clone is kept because the flow itself moves on. Later headers do not replace the first
    // position.
    if (!d.headerPosition && it) d.headerPosition = it->clone();
    const auto header = repeated
                            ? (d.headerPosition ? d.headerPosition->getCurrentStructure() : nullptr)
                            : it->getCurrentStructure();
    const auto state =
        repeated ? (d.headerPosition ? d.headerPosition->getOwner() : nullptr) : it->getOwner();
    if (!header || !state) return;
    afterHeader_ = false;
    firstRowAfterHeaderPending_ = true;
    atOwnHeader_ = !repeated;
    FlowPtr rows;
    if (repeated) {
        // The copy of the header is laid out afresh and counts as no story content.
        state->dropFlowIterators(header);
        rows = std::make_shared<ContentFlowIterator>(state, header, header->getChildList(), 0);
    } else {
        rows = it->makeChildFlow();
    }
    const size_t before = getChildren().size();
    layoutSectionRows(context, rows, false, kFlowHeader);
    afterHeader_ = true;
    if (repeated) {
        // On a page 600 high, a copy of 199 takes just under a third and stays, while one of 200
        // reaches the share and is removed. Repeating is then switched off in the layout data,
        // which the following pages take over.
        if (kFlowHeaderShare - placedHeight_ / std::max(1.0f, availableHeight_) < 1e-4f) {
            removeRows();
            d.repeatHeaders = 0;
        }
        return;
    }
    // The flow leaves the header once rows were added and none remain. A header withdrawn as a
    // whole adds no children, so the flow stays on it for the next page.
    if (getChildren().size() > before && rows->isAtEnd(true, true)) {
        d.repeatHeaders = (getFeatureFlags() & kTableHeadersNotRepeated) ? 0 : 1;
        it->next();
    }
}

// Builds the row the flow stands at and makes it a child of the table, with its section's style,
// index and kind. The flow for its cells is returned through the last parameter. The row may turn
// out not to fit, and then the caller has to release it and step the row counter back.
TableRow* TableContent::createRow(const FlowPtr& rows, qzsdk::SymbolID kind, FlowPtr& cells) {
    Container* built = rows->resolveContainer(this);
    if (!built) return nullptr;
    cells = rows->makeChildFlow();
    std::unique_ptr<Container> owned = rows->takeContainer();
    if (!owned || owned->getContentType() != 12) return nullptr;
    auto* row = static_cast<TableRow*>(adoptChild(std::move(owned)));
    row->setTable(this);
    applySectionStyle(*row, rows->getContainerStructure());
    TableLayoutEnhancementData& d = data();
    // For a copied header of two rows the indexes are 0 and 1, while nextRowIndex stays at, say,
    // 12 for the body row that follows.
    if (!afterHeader_) {
        // Rows of a header repeated on a later page keep the indexes of the header's rows.
        row->setIndex(atOwnHeader_ ? d.nextRowIndex++ : static_cast<int32_t>(headerRowCount_));
        row->setKind(kFlowHeader);
        row->setFollowsHeader(headerRowCount_ != 0);
        row->setFirstOnPage(headerRowCount_ == 0 && placedHeight_ == 0.0f);
        ++headerRowCount_;
        return row;
    }
    row->setIndex(d.nextRowIndex++);
    row->setFirstOnPage(placedHeight_ == 0.0f);
    // Just the first row after a header is told about it, and with no header on the page the
    // answer is false.
    if (firstRowAfterHeaderPending_) {
        row->setFollowsHeader(headerRowCount_ != 0);
        firstRowAfterHeaderPending_ = false;
    }
    row->setKind(kind);
    return row;
}

void TableContent::applySectionStyle(TableRow& row,
                                     const std::shared_ptr<qzsdk::IStructure>& section) {
    // The row flow's container is the section the row belongs to. A section without properties of
    // its own leaves the row's style as it is.
    const qzsdk::__PropertyList* own = section ? section->getRawPropertyList() : nullptr;
    const auto& style = row.getPropertyList();
    if (!own || !style || !flowIsSection(section->getType())) return;
    // The row takes a copy of its style with the style of its header, body or footer over it.
    auto styled = style->clone(true);
    styled->applyProperties(own, false);
    row.setPropertyList(styled);
    row.applyProperties(this, nullptr);
}

// Places rows until the page is full or the section ends. Results are collected in kept and merged
// into the table's result at the end, so a header or footer that must be withdrawn leaves no trace
// there.
void TableContent::layoutSectionRows(const ContextPtr& context, const FlowPtr& rows, bool isBody,
                                     qzsdk::SymbolID kind) {
    struct KeptRow {
        TableRow* row;
        LayoutResult result;
    };
    std::vector<KeptRow> kept;
    const float placedBefore = placedHeight_;
    const float widestBefore = maxRowWidth_;
    const bool repeatedHeader = !afterHeader_ && !atOwnHeader_;
    TableLayoutEnhancementData& d = data();
    // Done once a page and not before the header's rows, so that cells carried over from the page
    // before stand below a repeated header.
    if (afterHeader_ && !spansContinued_) {
        spansContinued_ = true;
        continuePendingSpans(context);
    }
    while (!full_ && rows && !rows->isAtEnd(true, true)) {
        const auto s = rows->getCurrentStructure();
        if (!s || s->getType() != kFlowTableRow) {
            rows->next();
            continue;
        }
        FlowPtr cells;
        TableRow* row = createRow(rows, kind, cells);
        if (!row) break;
        // What the row changes of the spans it ends is given back when it is taken out again.
        const std::vector<TableCell*> spanningBefore = spanningCells_;
        const std::vector<float> carriedBefore = carriedHeights_;
        // The mark left by handOver applies to the first row after the header and is cleared at
        // once, so the rows below it are laid out as whole ones.
        if (afterHeader_ && d.rowContinues) {
            row->setContinuesSplitRow(true);
            d.rowContinues = 0;
        }
        const float width = naturalWidth();
        row->layout(width, remainingHeight_,
                    Container::getContentRectSize(this, width, remainingHeight_), context, 0,
                    Rectangle{}, rows.get());
        // The row starts where the rows before it end; placedHeight_ grows later, in
        // placeRowAccounting.
        row->setPositionOffset(0.0f, placedHeight_);
        LayoutResult rowResult;
        bool laidOut = false;
        if (isStacked()) {
            // The row stacks its cells itself.
            rowResult = row->doLayout(context, cells);
            // The stacked path reports through its result alone, so success is read from it:
            // something was placed and nothing was refused.
            laidOut = !rowResult.isEmpty() && !rowResult.hasStatus(LayoutResult::kDoesNotFit);
        } else {
            laidOut = row->layoutRow(rowResult, context, cells, remainingHeight_);
        }
        if (rowResult.hasStatus(LayoutResult::kCancelled)) {
            result_.setStatus(LayoutResult::kCancelled, true);
        }
        // Half a unit of overshoot is tolerated: with 40 left, 40.4 fits and 40.6 does not. The
        // first row of a page passes whatever its height, since otherwise a row taller than a page
        // would be moved on from page to page without end.
        const bool fits = naturalBox(*row).height <= remainingHeight_ + 0.5f ||
                          (placedHeight_ == 0.0f && result_.isEmpty() && kept.empty());
        if (!laidOut || !fits) {
            // Undoes createRow and the row's effect on spans. A copied header's rows did not draw
            // on nextRowIndex, so the counter is stepped back just for the others.
            releaseRow(row);
            restoreSpans(spanningBefore, carriedBefore);
            if (!repeatedHeader) --d.nextRowIndex;
            full_ = true;
            break;
        }
        if (repeatedHeader) {
            row->setSelectionEnabledRecursively(false);
            rowResult.clearPositionSet();
        }
        // Has to precede placeRowAccounting, which moves the flow on to the next row.
        row->noteRowFlow(rows);
        kept.push_back(KeptRow{row, rowResult});
        placeRowAccounting(*row, rowResult, rows);
    }
    // If two of a footer's three rows were placed and the third did not fit, both are released
    // here and the counter goes back by two; the third was already undone in the loop.
    if (!isBody && full_ && !kept.empty() && kind != kFlowBody) {
        // A header or footer is never cut: its rows go to the next page together.
        for (const KeptRow& k : kept) {
            releaseRow(k.row);
            if (!repeatedHeader) --d.nextRowIndex;
        }
        kept.clear();
        // The height and width return to their values before the section, so rows placed earlier
        // on the page keep their space.
        placedHeight_ = placedBefore;
        maxRowWidth_ = widestBefore;
        remainingHeight_ = std::floor(availableHeight_ - placedHeight_);
        if (kind == kFlowHeader) headerRowCount_ = 0;
    }
    // The last kept row becomes the current one. When nothing was kept, the current row stays that
    // of an earlier section.
    for (KeptRow& k : kept) {
        result_.merge(k.result);
        result_.addElementRangeAlways(k.row->getElementId(), 1);
        currentRow_ = k.row;
    }
}

// A pending span's position in the list is the column its cell starts in. For each one a helper
// row is made that carries just the rest of that cell. These rows advance neither nextRowIndex nor
// placedHeight_, so the cell lies beside the rows placed next.
void TableContent::continuePendingSpans(const ContextPtr& context) {
    TableLayoutEnhancementData& d = data();
    // The list is emptied before the cells are laid out, so the entries of this page are not
    // handed on again as they are.
    std::vector<PendingRowSpan> spans = std::move(d.pendingRowSpans);
    d.pendingRowSpans.clear();
    const float width = naturalWidth();
    for (size_t i = 0; i < spans.size(); ++i) {
        const PendingRowSpan& span = spans[i];
        if (span.isEmpty() || !span.rowIterator || !span.resumeIterator) continue;
        // The rows that follow leave the cell's columns to it (a span marks the rows after
        // the one it starts in).
        if (d.nextRowIndex > 0) {
            // Say the next row is 5 and a cell of two columns at column 3 has two rows to go.
            // Columns 3 and 4 are then marked from row 4 with a span of 3, which reserves rows 5
            // and 6.
            for (uint32_t c = 0; c < span.columnSpan; ++c) {
                cellGrid_.markRowSpan(static_cast<uint32_t>(i) + c,
                                      static_cast<uint32_t>(d.nextRowIndex - 1),
                                      static_cast<uint32_t>(span.remainingRows) + 1);
            }
        }
        // The row is built from a clone, which leaves the recorded iterator where it stands.
        const FlowPtr rows = span.rowIterator->clone();
        if (!rows->resolveContainer(this)) continue;
        std::unique_ptr<Container> owned = rows->takeContainer();
        if (!owned || owned->getContentType() != 12) continue;
        auto* row = static_cast<TableRow*>(adoptChild(std::move(owned)));
        row->setTable(this);
        row->setIndex(d.nextRowIndex);
        row->setKind(kFlowBody);
        row->setFirstOnPage(placedHeight_ == 0.0f);
        row->layout(width, remainingHeight_,
                    Container::getContentRectSize(this, width, remainingHeight_), context, 0,
                    Rectangle{}, rows.get());
        row->setPositionOffset(0.0f, placedHeight_);
        LayoutResult rowResult;
        if (!row->continueSpanningCell(rowResult, context, span, static_cast<uint32_t>(i),
                                       remainingHeight_)) {
            releaseRow(row);
            continue;
        }
        // Merged once the rows are placed, so that the first row of the page is still placed
        // whatever its height.
        spanResult_.merge(rowResult);
    }
}

// Puts back the snapshot taken before a row was made. A cell is kept when its parent is still
// among the table's children; the carried heights return unchanged.
void TableContent::restoreSpans(const std::vector<TableCell*>& spanning,
                                const std::vector<float>& carried) {
    // Cells of rows still placed get their spans back; those of released rows stay gone.
    std::vector<TableCell*> restored(spanning.size(), nullptr);
    for (size_t c = 0; c < spanning.size(); ++c) {
        TableCell* cell = spanning[c];
        if (!cell) continue;
        const auto& children = getChildren();
        if (std::find(children.begin(), children.end(), cell->getParent()) != children.end()) {
            restored[c] = cell;
        }
    }
    spanningCells_ = std::move(restored);
    carriedHeights_ = carried;
}

// Clears the raw pointers to the row and its cells before the row is released, because they would
// otherwise outlive what they point to. The height carried in a cleared column goes back to 0.
void TableContent::releaseRow(TableRow* row) {
    // Cells of the row that span rows below it are no longer waited for.
    for (size_t c = 0; c < spanningCells_.size(); ++c) {
        if (spanningCells_[c] && spanningCells_[c]->getParent() == row) {
            spanningCells_[c] = nullptr;
            if (c < carriedHeights_.size()) carriedHeights_[c] = 0.0f;
        }
    }
    if (currentRow_ == row) currentRow_ = nullptr;
    releaseChild(row);
}

Rectangle TableContent::naturalBox(const Container& row) const {
    // In the table's own coordinates a row is shown at the table's scale.
    return getScale() == 1.0f ? row.getBorderRect(this, true) : row.getBorderRect();
}

// Heights are floored as they are added, so rows start at whole positions: a row of 20.8 adds 20,
// and of 100.5 available, 80 remain. A split row fills the page and keeps the flow on itself, so
// that its rest can follow on the next page.
void TableContent::placeRowAccounting(TableRow& row, const LayoutResult& rowResult,
                                      const FlowPtr& rows) {
    split_ = rowResult.hasStatus(LayoutResult::kContinues);
    full_ = full_ || split_;
    const Rectangle box = naturalBox(row);
    placedHeight_ += std::floor(box.height);
    remainingHeight_ = std::floor(availableHeight_ - placedHeight_);
    maxRowWidth_ = std::max(maxRowWidth_, std::floor(box.width));
    if (!split_) rows->next();
}

// Applies on the page where the table starts, when the last placed row is an uncut header row and
// the page is full. A table consisting of just a header keeps it if there was room.
void TableContent::dropOrphanHeader() {
    if (atOwnHeader_ && firstRowIndex_ == 0 && currentRow_ &&
        currentRow_->getKind() == kFlowHeader && !currentRow_->isSplit() && full_) {
        // A header with no row under it waits for the next page.
        removeRows();
        result_.clear();
        result_.setStatus(LayoutResult::kDoesNotFit, true);
    }
}

// Stores what the next page needs: the shared layout data with its row counter, and the flow at
// the first unfinished row. The counter and the split mark are set before the record is added.
void TableContent::handOver(const FlowPtr& it) {
    TableLayoutEnhancementData& d = data();
    const auto state = it ? it->getOwner() : nullptr;
    if (!state) return;
    d.rowContinues = currentRow_ && currentRow_->isSplit() ? 1 : 0;
    if (d.rowContinues) --d.nextRowIndex;  // the next page makes this row again
    state->addTableRecord(getElementId(), layoutData_);
    ContentFlowIterator::registerWithLayoutState(getElementId(), it, true);
    result_.setStatus(LayoutResult::kContinues, true);
    // The bottom in writing direction is turned into the physical side, which differs when the
    // writing is turned.
    setSideSplit(QuarterTurns(getWritingTurns()).toPhysicalSide(BoxEdges::kBottom));
}

// The order matters: an orphaned header is dropped first, then the last row is finished and the
// rest handed over, and the size is set when the height can no longer change.
void TableContent::finishRows(const FlowPtr& it) {
    dropOrphanHeader();
    // What the cells carried over from the page before placed counts with the rows.
    if (!spanResult_.isEmpty()) result_.merge(spanResult_);
    const bool remains = it && !it->isAtEnd(true, true);
    if (currentRow_) {
        // Finishing may change the last row's height, so just the difference is added: from 30.2
        // to 34.9 the floored heights give 4.
        const float before = std::floor(naturalBox(*currentRow_).height);
        currentRow_->finishRow(full_ || split_);
        placedHeight_ += std::floor(naturalBox(*currentRow_).height) - before;
        if ((full_ || split_) && remains) handOver(it);
    } else if (continuing_ && (full_ || split_) && remains) {
        handOver(it);
    }
    setSize(maxRowWidth_, std::floor(placedHeight_));
    // An empty result is turned into a refusal, which tells the caller that nothing of the table
    // was placed.
    if (!result_.isEmpty()) {
        result_.addElementRangeAlways(getElementId(), 1);
    } else {
        result_.setStatus(LayoutResult::kDoesNotFit, true);
    }
}

// Releases the children and resets the page's height, width and header count. It works on a copy
// of the child list, since releasing changes the list itself.
void TableContent::removeRows() {
    std::vector<Container*> rows(getChildren().begin(), getChildren().end());
    for (Container* child : rows) {
        if (child && child->getContentType() == 12) {
            releaseRow(static_cast<TableRow*>(child));
        } else {
            releaseChild(child);
        }
    }
    placedHeight_ = 0.0f;
    remainingHeight_ = availableHeight_;
    maxRowWidth_ = 0.0f;
    headerRowCount_ = 0;
    currentRow_ = nullptr;
    result_.clearPositionSet();
}

// Flips the cells inside their rows: in a row 300 wide, a cell at 0 with width 100 moves to 200.
void TableContent::mirrorForRightToLeft() {
    for (Container* child : getChildren()) {
        if (!child || child->getContentType() != 12) continue;
        const float w = child->getContentRect().width;
        for (Container* c : child->getChildren()) {
            if (!c || c->getContentType() != 11) continue;
            auto* cell = static_cast<TableCell*>(c);
            const Rectangle box = cell->getBorderRect(child, true);
            cell->setPositionOffset(w - (box.x + box.width), 0.0f);
            const uint8_t flags = cell->getEdgeFlags();
            const bool first = flags & TableCell::kFirstColumn;
            const bool last = flags & TableCell::kLastColumn;
            // The edge flags change sides with the cell. A cell with both flags, or with neither,
            // looks the same from either side and keeps them.
            if (first != last) {
                cell->clearEdgeFlags(TableCell::kFirstColumn | TableCell::kLastColumn);
                cell->setEdgeFlags(first ? TableCell::kLastColumn : TableCell::kFirstColumn);
            }
        }
    }
}

}  // namespace qz

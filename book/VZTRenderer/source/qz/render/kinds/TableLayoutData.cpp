// Table layout data: pending row spans, the feature list of a table style, and the cell grid
// of width records and row-span occupancy.
#include "qz/render/kinds/TableLayoutData.h"

#include <algorithm>

#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/kinds/TableLimits.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

uint32_t tableFeatureBits(qzsdk::SymbolID feature, bool hasWidth) {
    switch (feature) {
        case qzSymbol("qz.sorting"):
            return 0x02;
        case qzSymbol("pan_zoom"):
            return 0x05;
        case qzSymbol("scale_fit"):
            return 0x08;
        case qzSymbol("qz.disable_adaptive_layout"):
            return hasWidth ? 0x1c : 0;
        case qzSymbol("qz.disable_repeated_headers"):
            return 0x20;
        case qzSymbol("qz.disable_stacking"):
            return 0x44;
        default:
            return 0;
    }
}

}  // namespace

// ---- pending row spans ----------------------------------------------------------------------

void TableLayoutEnhancementData::countDown(size_t i) {
    if (i < pendingRowSpans.size()) --pendingRowSpans[i].remainingRows;
}

void TableLayoutEnhancementData::countUp(size_t i) {
    if (i < pendingRowSpans.size()) ++pendingRowSpans[i].remainingRows;
}

void TableLayoutEnhancementData::clearSpan(size_t i) {
    if (i < pendingRowSpans.size()) pendingRowSpans[i] = PendingRowSpan{};
}

void TableLayoutEnhancementData::setSpan(size_t i, int32_t rows,
                                         std::shared_ptr<qzsdk::Position> cellPosition,
                                         std::shared_ptr<ContentFlowIterator> resumeIterator) {
    if (i >= static_cast<size_t>(kMaxTableColumns)) return;
    if (pendingRowSpans.size() < i + 1) pendingRowSpans.resize(i + 1);
    PendingRowSpan& span = pendingRowSpans[i];
    span.remainingRows = span.remainingRows != 0 ? span.remainingRows - 1 : rows;
    span.cellPosition = std::move(cellPosition);
    span.resumeIterator = std::move(resumeIterator);
}

void TableLayoutEnhancementData::compactSpans() {
    size_t keep = 0;
    for (size_t i = 0; i < pendingRowSpans.size(); ++i) {
        PendingRowSpan& span = pendingRowSpans[i];
        if (span.isEmpty()) {
            span.cellPosition.reset();
            span.resumeIterator.reset();
            span.rowIterator.reset();
        } else {
            keep = i + 1;
        }
    }
    pendingRowSpans.resize(keep);
}

// ---- feature flags --------------------------------------------------------------------------

uint32_t readTableFeatures(const PropertyValue& features, bool hasWidth) {
    const std::vector<PropertyValue>* list = nullptr;
    if (!features.asList(&list) || !list) return kTableHeadersNotRepeated;
    uint32_t flags = kTableHeadersNotRepeated;
    for (const PropertyValue& element : *list) {
        if (!element.isSymbol()) continue;
        if (element.getPayload() == qzSymbol("none")) return 0;
        flags |= tableFeatureBits(element.getPayload(), hasWidth);
    }
    return flags;
}

uint32_t readTableFeatures(const OrientedPropertyList& tableStyle) {
    return readTableFeatures(tableStyle.getProperty(qzSymbol("qz.table_features")),
                             tableStyle.hasProperty(qzSymbol("width"), true));
}

// ---- cell grid ------------------------------------------------------------------------------

bool TableCellGrid::isOccupied(uint32_t column, uint32_t row) const {
    auto it = occupancy_.find(column);
    if (it == occupancy_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [row](const auto& span) { return span.first < row && row <= span.second; });
}

void TableCellGrid::markRowSpan(uint32_t column, uint32_t row, uint32_t rowSpan) {
    if (rowSpan == 0) return;
    const std::pair<uint32_t, uint32_t> span{row, row + rowSpan - 1};
    auto& spans = occupancy_[column];
    if (std::find(spans.begin(), spans.end(), span) == spans.end()) spans.push_back(span);
}

void TableCellGrid::addWidths(uint32_t firstColumn, uint32_t columnSpan, uint32_t row,
                              uint32_t rowSpan, const IntrinsicWidths& widths, bool emptyFlag) {
    if (rowSpan > 1) {
        for (uint32_t c = firstColumn; c < firstColumn + columnSpan; ++c)
            markRowSpan(c, row, rowSpan);
    }
    const uint32_t last = columnSpan == 0 ? firstColumn : firstColumn + columnSpan - 1;
    for (WidthRecord& record : records_) {
        if (record.first == firstColumn && record.last == last) {
            record.widths.merge(widths);
            record.empty = static_cast<uint8_t>(record.empty && emptyFlag);
            return;
        }
    }
    records_.push_back(WidthRecord{widths, firstColumn, last, static_cast<uint8_t>(emptyFlag)});
}

void TableCellGrid::resetMeasuring() {
    records_.clear();
    occupancy_.clear();
}

}  // namespace qz

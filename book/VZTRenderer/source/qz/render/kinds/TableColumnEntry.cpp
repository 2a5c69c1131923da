// Table column entries: construction from a builder and the width formulas; the cell width
// samples of a measuring pass and the table summary made from them.
#include "qz/render/kinds/TableColumnEntry.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "qz/render/content/ContentLog.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Given properties win over a given style and are wrapped in a new list bound to the section.
// Without them the style passes through as it is, null included.
std::shared_ptr<RenderPropertyList> columnStyleFrom(
    const std::shared_ptr<RenderPropertyList>& style,
    const std::shared_ptr<qzsdk::__PropertyList>& properties,
    const std::shared_ptr<RenderDocSection>& section) {
    if (!properties) return style;
    if (!section) logContentError("need fRenderDocSecion\n");
    return std::make_shared<RenderPropertyList>(section.get(), properties);
}

// The sort is stable, so rows with equal values keep the order in which they were added: with rows
// 2 and 5 both at 50, added in that order, row 2 stays in front and is the one
// collectImportantCells names.
void sortLargestFirst(CellWidthSamples::RowValues& values) {
    std::stable_sort(values.begin(), values.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
}

}  // namespace

// fixedWidth_ stays at its default of -1, so a width from the builder does not count as fixed;
// resolveWidth sets it, and reads the style only while width_ is 0.
TableColumnEntry::TableColumnEntry(const Builder& b)
    : width_(b.width),
      storedBoxExtra_(b.storedBoxExtra),
      storedMinOffset_(b.storedMinOffset),
      style_(columnStyleFrom(b.style, b.properties, b.section)),
      widths_(b.widths),
      featureFlags_(b.featureFlags),
      quarterTurns_(b.quarterTurns),
      extra_(b.extra),
      firstColumn_(b.firstColumn),
      lastColumn_(b.lastColumn) {}

float TableColumnEntry::scaledReference() const {
    // Without a style the size is 143.16, which gives a baseWidth of about 13.77 and paddings of
    // 5.
    return style_ ? style_->getFontInfo().getScaledReferenceSize() : 12.0f * 11.93f;
}

float TableColumnEntry::baseWidth() const {
    return scaledReference() * 2.5f / 26.0f;
}

float TableColumnEntry::gutterWidth() const {
    return std::max(baseWidth(), widths_.boxExtra);
}

float TableColumnEntry::paddingRoom() const {
    // Reads the copy saved by storeExtras, where gutterWidth reads the live box extra, so a later
    // shrinkBy can change gutterWidth but not this result.
    return std::max(baseWidth(), storedBoxExtra_);
}

float TableColumnEntry::leftPadding() const {
    if (isEmpty() || (firstColumn_ && !hasPanZoom())) return 0.0f;
    return std::floor(scaledReference() / 26.0f);
}

float TableColumnEntry::rightPadding() const {
    if (lastColumn_ && !hasPanZoom()) return 0.0f;
    return std::floor(scaledReference() / 26.0f);
}

float TableColumnEntry::referenceCap() const {
    return scaledReference() * 2.5f;
}

float TableColumnEntry::fixedRoom() const {
    return std::max(0.0f, fixedWidth_ - width_);
}

float TableColumnEntry::sampledMinimum() const {
    const float fraction = hasFixedWidth() ? 0.5f : hasPanZoom() ? 1.0f : 0.9f;
    return widths_.getSampleAt(fraction);
}

float TableColumnEntry::minimumWidth(int mode) const {
    if (mode == 1) return widths_.hardMinWidth;
    // The line extra is added after the larger value is chosen: a sampled 40, a hard minimum of 60
    // and a line extra of 5 give 65, while mode 1 gives 60.
    return std::max(sampledMinimum(), widths_.hardMinWidth) + widths_.lineExtra;
}

float TableColumnEntry::maximumWidth() const {
    const float minimum = minimumWidth(0);
    if (isEmpty()) return std::max(minimum, widths_.lineExtra + widths_.boxExtra);
    if (!hasFixedWidth()) {
        // With a minimum of 65, content of 100, a line extra of 5 and a box extra of 10 this gives
        // max(65, 105) + 10 = 115. The fixed case below does not add the box extra.
        return std::max(minimum, widths_.maxContentWidth + widths_.lineExtra) + widths_.boxExtra;
    }
    return std::max(minimum, fixedWidth_);
}

float TableColumnEntry::surplus() const {
    return std::max(0.0f, width_ - maximumWidth());
}

float TableColumnEntry::usableExtra() const {
    float extra = widths_.boxExtra + surplus();
    // A positive offset is ignored and a negative one takes room away: box extra 10, surplus 15
    // and offset -4 leave 21.
    if (widths_.minOffset < 0) extra += widths_.minOffset;
    return extra;
}

bool TableColumnEntry::hasExcess() const {
    return !isEmpty() && usableExtra() > baseWidth();
}

float TableColumnEntry::excess() const {
    return std::max(0.0f, usableExtra() - baseWidth());
}

bool TableColumnEntry::wantsMore() const {
    return !isEmpty() && (usableExtra() < sidePaddings() || maximumWidth() > width_);
}

float TableColumnEntry::wish() const {
    // The padding shortfall is added to whatever maximumWidth exceeds the width by. With a maximum
    // of 111, a width of 100, paddings of 10 and a usable extra of 6, the shortfall is 4 and the
    // wish 11 + 4 = 15.
    const float a = std::max(0.0f, sidePaddings() - usableExtra());
    return std::max(maximumWidth() - width_ + a, a);
}

void TableColumnEntry::shrinkBy(float x, bool trimExtra) {
    if (trimExtra) {
        width_ -= x;
        widths_.boxExtra = std::max(0.0f, widths_.boxExtra - x);
        return;
    }
    const float minimum = minimumWidth(0);
    width_ -= x;
    // The box extra pays just for the part that falls under the minimum: a width of 70 shrunk by
    // 10 against a minimum of 65 ends at 60, so an extra of 10 drops to 5.
    widths_.boxExtra = std::max(0.0f, widths_.boxExtra - std::max(0.0f, minimum - width_));
}

float TableColumnEntry::resolveWidth(const MeasureContext& context, bool floored) {
    // A width of 0 stands for not yet resolved, so later calls keep a settled width. A declared
    // 12.7 is stored as 12 in width_ and fixedWidth_, which makes the column a fixed one; a value
    // that is not a number leaves it unfixed.
    if (width_ == 0.0f && style_) {
        const PropertyValue value =
            OrientedPropertyList(style_, quarterTurns_).getProperty(qzSymbol("width"));
        if (value.isNumber()) {
            width_ = std::floor(asMeasure(value, context));
            fixedWidth_ = width_;
        }
    }
    return floored ? std::floor(width_) : width_;
}

float TableColumnEntry::readFallbackWidth(const MeasureContext& context) const {
    if (!style_) return -1.0f;
    const PropertyValue value = style_->getProperty(qzSymbol("fallback_width"));
    return value.isUnset() ? -1.0f : asMeasure(value, context);
}

void TableColumnEntry::readIsEmpty() {
    if (!style_) return;
    const PropertyValue value = style_->getProperty(qzSymbol("is_empty"));
    if (!value.isUnset()) widths_.isEmpty = value.asBool();
}

void TableColumnEntry::shiftSamples(float x) {
    if (x == 0.0f) return;
    // An empty list is treated as one sample of 0, so the shift still leaves a value behind.
    if (widths_.samples.empty()) {
        widths_.samples.push_back(x);
        return;
    }
    for (float& sample : widths_.samples) sample += x;
}

float sumFloats(const std::vector<float>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0f);
}

// ---- cell width samples ---------------------------------------------------------------------

void CellWidthSamples::add(int32_t firstColumn, int32_t columnSpan, const IntrinsicWidths& widths,
                           int32_t row, float fraction) {
    if (firstColumn < 0) return;
    Record* record = nullptr;
    if (columnSpan == 1) {
        if (perColumn_.size() <= static_cast<size_t>(firstColumn)) {
            // Growing the vector creates empty records for skipped columns. The pointer is taken
            // after the resize, because resizing can move the records.
            perColumn_.resize(static_cast<size_t>(firstColumn) + 1);
        }
        record = &perColumn_[static_cast<size_t>(firstColumn)];
    } else {
        record = &spanning_[{firstColumn, columnSpan}];
    }
    record->sampled.emplace_back(row, widths.getSampleAt(fraction));
    record->hardMinimum.emplace_back(row, widths.hardMinWidth);
    record->maximum.emplace_back(row, widths.maxContentWidth);
    record->lineExtra.emplace_back(row, widths.lineExtra);
}

void CellWidthSamples::collectImportantCells(std::set<std::pair<int32_t, int32_t>>& out) {
    auto collect = [&out](Record& record, int32_t column) {
        for (RowValues* values :
             {&record.sampled, &record.hardMinimum, &record.maximum, &record.lineExtra}) {
            // Sorting in place loses the order of adding, so afterwards the entries at one index
            // of the four lists need not come from the same row.
            sortLargestFirst(*values);
            if (!values->empty() && values->front().second > 0) {
                out.emplace(values->front().first, column);
            }
        }
    };
    for (size_t c = 0; c < perColumn_.size(); ++c) collect(perColumn_[c], static_cast<int32_t>(c));
    for (auto& [key, record] : spanning_) collect(record, key.first);
}

std::shared_ptr<qzsdk::__PropertyList> buildTableSummary(
    CellWidthSamples& samples, const std::vector<TableColumnEntry>& columns) {
    std::vector<PropertyValue> format;
    for (const TableColumnEntry& column : columns) {
        const auto& style = column.getStyle();
        auto copy = style && style->getProperties() ? style->getProperties()->duplicate()
                                                    : qzsdk::createNewPropertyList(nullptr);
        copy->unsetProperty(qzSymbol("column_span"), false);
        copy->setProperty(qzSymbol("is_empty"), PropertyValue::fromBool(column.isEmpty()));
        format.push_back(PropertyValue::fromPropertyList(copy));
    }
    // The set drops a cell that several lists name and orders the pairs by row, then column.
    std::set<std::pair<int32_t, int32_t>> important;
    samples.collectImportantCells(important);
    std::vector<PropertyValue> cells;
    for (const auto& [row, column] : important) {
        cells.push_back(
            PropertyValue::fromList({PropertyValue::fromInt(row, PropertyValue::px),
                                     PropertyValue::fromInt(column, PropertyValue::px)}));
    }
    auto summary = qzsdk::createNewPropertyList(nullptr);
    summary->setProperty(qzSymbol("important_cells"), PropertyValue::fromList(cells));
    summary->setProperty(qzSymbol("column_format"), PropertyValue::fromList(format));
    return summary;
}

}  // namespace qz

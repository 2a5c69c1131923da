// Column widths of a table: spanning cells, fallback widths, distribution, shrinking in rounds,
// the adaptive adjustment and stacking, total width and scale.
#include "qz/render/kinds/ColumnWidths.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "qz/render/content/ContentLog.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/kinds/TableLimits.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Settles how wide each column of a table becomes, with the column entries as the shared state
// that the steps read and rewrite. Needs recorded by cells are folded into the columns first,
// since distribution takes its minimums and maximums from there. Distribution then gives each
// column a width by growing or shrinking, and the adaptive adjustment reworks those widths before
// it decides on stacking. Until a width is settled it is 0, which both the fallback and the
// distribution step test for.
constexpr float kColumnWidthTolerance = 1e-4f;
constexpr float kColumnNarrowTolerance = 0.001f;
constexpr float kSmallestShrinkFactor = 0.45f;
constexpr float kNarrowColumnShare = 12.0f / 13.0f;
constexpr float kContentToWidthRatio = 6.0f;

float sumOfColumnWidths(const TableColumns& columns) {
    float sum = 0.0f;
    for (const TableColumnEntry& c : columns) sum += c.getWidth();
    return sum;
}

// What the columns of a record's range already hold, summed.
struct ColumnRangeSums {
    float hard = 0.0f;
    float soft = 0.0f;
    float maximum = 0.0f;
};

ColumnRangeSums sumColumnRange(const TableColumns& columns, uint32_t first, uint32_t last) {
    ColumnRangeSums sums;
    for (uint32_t c = first; c <= last && c < columns.size(); ++c) {
        sums.hard += columns[c].minimumWidth(1);
        sums.soft += columns[c].minimumWidth(0);
        sums.maximum += columns[c].maximumWidth();
    }
    return sums;
}

// The shrink group of a column: the rounded logarithm of its width over its base.
long shrinkGroupKey(float width, float base) {
    // Without a positive base and width the logarithm has no finite value, so such a column joins
    // group 0, that of columns close to their base.
    if (base <= 0.0f || width <= 0.0f) return 0;
    return std::lround(std::log(width / base));
}

float shrinkBase(const TableColumnEntry& column, int mode) {
    const float base = column.minimumWidth(mode);
    return column.isEmpty() ? std::ceil(base) : base;
}

}  // namespace

void spreadSpanningWidths(TableCellGrid& grid, TableColumns& columns,
                          const EnsureColumn& ensureColumn, uint32_t features) {
    auto& records = grid.widthRecords();
    // Walks backwards so that erasing a record moves only those already visited. The one-column
    // records are merged in this pass because the second one measures what wider cells lack
    // against the merged columns.
    for (size_t i = records.size(); i-- > 0;) {
        const TableCellGrid::WidthRecord& record = records[i];
        const uint32_t first = std::min(record.first, record.last);
        const uint32_t last = std::max(record.first, record.last);
        if (last >= static_cast<uint32_t>(kMaxTableColumns)) {
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (ensureColumn) ensureColumn(last);
        if (last >= columns.size()) continue;
        if (!record.empty) {
            for (uint32_t c = first; c <= last; ++c) columns[c].setEmpty(false);
        }
        if (first == last) {
            columns[first].mergeWidths(record.widths);
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (records.empty()) return;
    const float fraction = (features & kTablePanZoom) ? 1.0f : 0.9f;
    std::vector<float> hardNeed(columns.size(), 0.0f);
    std::vector<float> maxNeed(columns.size(), 0.0f);
    std::vector<float> softNeed(columns.size(), 0.0f);
    bool anyStayed = false;
    for (size_t i = records.size(); i-- > 0;) {
        const TableCellGrid::WidthRecord& record = records[i];
        const uint32_t first = std::min(record.first, record.last);
        const uint32_t last = std::max(record.first, record.last);
        if (last >= columns.size()) continue;
        const IntrinsicWidths& w = record.widths;
        const ColumnRangeSums sums = sumColumnRange(columns, first, last);
        const float soft = w.getSampleAt(fraction);
        if (sums.maximum >= w.boxExtra + w.maxContentWidth &&
            sums.hard >= w.boxExtra + w.hardMinWidth && sums.soft >= soft) {
            continue;
        }
        anyStayed = true;
        const float n = static_cast<float>(last - first + 1);
        // A column takes the largest share asked of it, not the sum, and nothing is added until
        // the loop ends, so record order has no effect. A span of 3 lacking 30 asks 10 of each
        // column, one of 2 lacking 24 asks 12, and a column under both gets 12.
        for (uint32_t c = first; c <= last; ++c) {
            hardNeed[c] =
                std::max(hardNeed[c], std::max(0.0f, w.boxExtra + w.hardMinWidth - sums.hard) / n);
            maxNeed[c] = std::max(
                maxNeed[c], std::max(0.0f, w.boxExtra + w.maxContentWidth - sums.maximum) / n);
            softNeed[c] = std::max(softNeed[c], std::max(0.0f, soft - sums.soft) / n);
        }
    }
    if (anyStayed) {
        for (size_t c = 0; c < columns.size(); ++c) {
            IntrinsicWidths& widths = columns[c].mutableIntrinsicWidths();
            widths.maxContentWidth += maxNeed[c];
            widths.hardMinWidth += hardNeed[c];
            columns[c].shiftSamples(softNeed[c]);
        }
    }
    records.clear();
}

bool applyFallbackWidths(TableColumns& columns, const OrientedPropertyList& tableStyle,
                         float referenceWidth, float& totalWidth) {
    if (columns.empty()) {
        logContentError("no columns found in table\n");
        return false;
    }
    const qzsdk::PropertyValue fallback = tableStyle.getProperty(qzsdk::qzSymbol("fallback_width"));
    if (fallback.isUnset()) {
        logContentError("no fallback width data found\n");
        return false;
    }
    totalWidth = asMeasure(fallback, MeasureContext(tableStyle.getPropertyList(), referenceWidth));
    const MeasureContext context(tableStyle.getPropertyList(), totalWidth);
    for (TableColumnEntry& column : columns) {
        if (column.getWidth() != 0.0f) continue;
        const float x = column.readFallbackWidth(context);
        // Zero and negatives smaller than 0.0001 pass as rounding noise; anything lower is logged
        // and leaves the column at 0.
        if (-x < kColumnWidthTolerance) {
            column.setWidth(x);
        } else {
            logContentError("no fall back width data\n");
        }
    }
    return true;
}

// Tries four outcomes in order: keep settled widths that lie between minimumTotal and available,
// fall to the minimums even if they overflow, grow, or shrink. The mode selects which minimum of a
// column serves as its floor.
void distributeColumnWidths(TableColumns& columns, float available, float minimumTotal, int mode) {
    if (columns.empty()) {
        logContentError("no columns found in table\n");
        return;
    }
    float minSum = 0.0f;
    float maxSum = 0.0f;
    float widthSum = 0.0f;
    bool allSet = true;
    for (TableColumnEntry& column : columns) {
        minSum += column.minimumWidth(mode) + 1.0f;
        if (column.getWidth() == 0.0f) {
            allSet = false;
            // The extra 1 keeps a column whose maximum is 0 from staying at 0, which would read as
            // unset.
            column.setWidth(column.maximumWidth() + 1.0f);
        }
        maxSum += column.maximumWidth();
        widthSum += column.getWidth();
    }
    if (allSet && widthSum <= available && widthSum >= minimumTotal) return;
    if (minSum > available) {
        for (TableColumnEntry& column : columns) column.setWidth(column.minimumWidth(mode) + 1.0f);
        return;
    }
    if (maxSum < minimumTotal) {
        growColumnsTo(columns, minimumTotal);
        return;
    }
    shrinkColumnsByRatio(columns, widthSum, available, mode);
}

// Hands out the missing width in one pass, dividing what is left by the columns still to come, so
// what a capped fixed column refuses goes to those after it. With 30 to add over three columns and
// room for 4 in a fixed first one, it takes 4 and two unfixed ones 13 each.
void growColumnsTo(TableColumns& columns, float target) {
    const bool autoExists = std::any_of(columns.begin(), columns.end(),
                                        [](const auto& c) { return !c.hasFixedWidth(); });
    float surplus = target - sumOfColumnWidths(columns);
    if (surplus <= 0.0f) return;
    size_t remaining = columns.size();
    for (TableColumnEntry& column : columns) {
        float share = surplus / static_cast<float>(remaining);
        // The cap applies only while some column is not fixed; if all are fixed, they share the
        // surplus evenly.
        if (autoExists && column.hasFixedWidth()) share = std::min(share, column.fixedRoom());
        column.growBy(share);
        surplus -= share;
        --remaining;
    }
}

// Shrinks in rounds the columns that are widest relative to their base, sparing those near their
// minimum until the others come down to them. Take widths 300 and 120 over bases of 100, with 350
// available: ln 3 rounds to group 1 and ln 1.2 to group 0, excess is 70, slack 200, the factor 1 −
// 70/200 = 0.65, and the 300 column ends at 230.
void shrinkColumnsByRatio(TableColumns& columns, float total, float available, int mode) {
    float excess = total - available;
    while (excess > 1.0f) {
        std::map<long, float> groups;
        for (const TableColumnEntry& column : columns) {
            const float base = shrinkBase(column, mode);
            groups[shrinkGroupKey(column.getWidth(), base)] += column.getWidth() - base;
        }
        if (groups.empty()) return;
        const auto& [key, slack] = *groups.rbegin();
        // The widest group has nothing above its minimums: no round can shrink the table.
        if (!(slack > 0.0f)) return;
        float factor = 1.0f - excess / slack;
        // While there are several groups, a round keeps at least 0.45 of the slack, so that the
        // next one can regroup and spread the loss. With 250 available in the example above, 0.15
        // is raised to 0.45 and the column stops at 190.
        if (groups.size() >= 2 && factor <= kSmallestShrinkFactor) factor = kSmallestShrinkFactor;
        for (TableColumnEntry& column : columns) {
            const float base = shrinkBase(column, mode);
            if (shrinkGroupKey(column.getWidth(), base) != key) continue;
            column.setWidth(base + factor * (column.getWidth() - base));
        }
        const float shrunk = sumOfColumnWidths(columns);
        // Ends the loop when a round made no progress, as it could otherwise repeat forever.
        if (!(shrunk < total)) return;
        total = shrunk;
        excess = total - available;
    }
}

void capColumnsToReference(TableColumns& columns) {
    const TableColumnEntry* widest = nullptr;
    for (const TableColumnEntry& column : columns) {
        if (column.getWidth() > 0.0f && (!widest || column.getWidth() > widest->getWidth())) {
            widest = &column;
        }
    }
    if (!widest) return;
    const float b = widest->referenceCap() / widest->getWidth();
    if (b >= 1.0f) return;
    // The columns shrink by the same ratio, which keeps their proportions: a widest column of 400
    // with a cap of 300 gives 0.75, so a column of 200 loses 50.
    for (TableColumnEntry& column : columns) column.shrinkBy((1.0f - b) * column.getWidth(), false);
}

bool needsStacking(const TableColumns& columns, float available) {
    if (columns.size() != 2 && columns.size() != 3) return false;
    float sum = 0.0f;
    for (const TableColumnEntry& column : columns) {
        const IntrinsicWidths& widths = column.getIntrinsicWidths();
        const float content = column.getWidth() - widths.boxExtra;
        // Columns with practically no room for content are passed over, which also keeps the
        // division below away from zero; their width is not added to the sum.
        if (content < kColumnNarrowTolerance) continue;
        if (column.sampledMinimum() - content > kColumnNarrowTolerance) return true;
        // Both conditions must hold: content at or below about 12/13 of the reference, and a
        // maximum at least six times the content. With a reference of 130 the limit is 120, so
        // content of 100 with a maximum of 700 stacks.
        if (content - column.scaledReference() * kNarrowColumnShare < kColumnNarrowTolerance &&
            widths.maxContentWidth / content - kContentToWidthRatio >= kColumnWidthTolerance) {
            return true;
        }
        sum += column.getWidth();
    }
    return std::floor(sum) > std::floor(available);
}

bool fitsWidth(const TableColumns& columns, uint32_t features, bool stacked, float available) {
    if ((features & (kTablePanZoom | kTableScaleFit)) != 0 || stacked) return true;
    return sumOfColumnWidths(columns) - available < kColumnWidthTolerance;
}

bool adjustColumnsAdaptively(TableColumns& columns, float available, float minimumTotal,
                             uint32_t features, int layoutMode) {
    for (TableColumnEntry& column : columns) {
        if (column.hasExcess()) column.shrinkBy(column.excess(), true);
    }
    const float surplus = available - sumOfColumnWidths(columns);
    if (surplus - 1.0f > kColumnWidthTolerance) {
        std::vector<float> wishes(columns.size(), 0.0f);
        float wishSum = 0.0f;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i].wantsMore()) continue;
            wishes[i] = columns[i].wish();
            wishSum += wishes[i];
        }
        if (wishSum > 0.0f) {
            const float give = std::min(surplus, wishSum);
            for (size_t i = 0; i < columns.size(); ++i) {
                // Shares follow the wishes and never exceed them, since give is at most wishSum:
                // wishes of 30 and 10 with 20 to spare get 15 and 5.
                if (wishes[i] != 0.0f) columns[i].growBy(wishes[i] * give / wishSum);
            }
        }
    }
    if (layoutMode != 0) capColumnsToReference(columns);

    std::vector<float> slack(columns.size(), 0.0f);
    float gained = 0.0f;
    float slackSum = 0.0f;
    for (size_t i = 0; i < columns.size(); ++i) {
        TableColumnEntry& column = columns[i];
        if (column.isEmpty()) continue;
        const float need = column.minimumWidth(0) + column.gutterWidth();
        if (column.getWidth() < need) {
            gained += need - column.getWidth();
            column.setWidth(need);
        } else {
            slack[i] = column.getWidth() - need;
            slackSum += slack[i];
        }
    }
    const float over = gained - std::max(0.0f, available - sumOfColumnWidths(columns));
    if (over > 0.0f && slackSum > 0.0f) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].isEmpty() || slack[i] <= 0.0f) continue;
            // Columns give in proportion to their slack, and the cap at that slack keeps the
            // amount taken from reaching into the minimum plus gutter.
            columns[i].shrinkBy(std::min(over * slack[i] / slackSum, slack[i]), false);
        }
    }
    growColumnsTo(columns, minimumTotal);

    const bool need = needsStacking(columns, available);
    // With both flags set the table stays unstacked, so its columns are distributed again, this
    // time against the minimums of mode 1. The returned answer depends on kTableNoStacking alone,
    // not on kTableStackingDisabled.
    if (need && (features & kTableStackingDisabled) && (features & kTableNoStacking)) {
        distributeColumnWidths(columns, available, minimumTotal, 1);
    }
    return need && !(features & kTableNoStacking);
}

void storeColumnExtras(TableColumns& columns) {
    if (columns.empty()) {
        logContentError("no columns found in table\n");
        return;
    }
    for (TableColumnEntry& column : columns) column.storeExtras();
}

// Floors each width before adding, as the grid does when it stores them, so 10.7 and 10.7 make 20,
// not 21.
float sumColumnWidths(const TableColumns& columns, size_t count) {
    float sum = 0.0f;
    for (size_t i = 0; i < count && i < columns.size(); ++i)
        sum += std::floor(columns[i].getWidth());
    return sum;
}

float computeTotalWidthAndScale(TableColumns& columns, uint32_t features, float availableWidth,
                                float nonContentWidth, float& scale) {
    float total = 0.0f;
    const MeasureContext context;
    for (TableColumnEntry& column : columns) total += column.resolveWidth(context, true);
    total = std::floor(total);
    // A table of no width has nothing to scale.
    if ((features & kTableScaleFit) && total > 0.0f) {
        // The scale is written only here, so the caller must set it beforehand for tables without
        // scale-to-fit or without width. With 320 available, 20.6 of non-content and a total of
        // 400 it becomes 300 / 400 = 0.75.
        scale = std::min(1.0f, (availableWidth - std::floor(nonContentWidth)) / total);
    }
    return total;
}

void publishColumnWidths(const TableColumns& columns, __TableCellData& cellData) {
    for (size_t i = 0; i < columns.size(); ++i) {
        cellData.setColumnWidth(static_cast<int32_t>(i), columns[i].getWidth());
    }
}

}  // namespace qz

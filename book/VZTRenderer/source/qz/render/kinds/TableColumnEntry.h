// One grid column of a table: its style, the intrinsic widths measured for it, its settled
// width, and the formulas that derive its minimum, maximum, padding and slack widths; and the
// collector of cell width samples that names the cells deciding each column.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "qz/render/layout/IntrinsicWidths.h"

namespace qzsdk {
class __PropertyList;
}

namespace qz {

class MeasureContext;
class RenderDocSection;
class RenderPropertyList;

// Table feature bits.
inline constexpr uint32_t kTablePanZoom = 0x01;
inline constexpr uint32_t kTableSorting = 0x02;
inline constexpr uint32_t kTableNoStacking = 0x04;
inline constexpr uint32_t kTableScaleFit = 0x08;
inline constexpr uint32_t kTableAdaptiveOff = 0x10;
inline constexpr uint32_t kTableHeadersNotRepeated = 0x20;
inline constexpr uint32_t kTableStackingDisabled = 0x40;
inline constexpr uint32_t kTableFeaturesNotComputed = 0x80;

class TableColumnEntry {
  public:
    class Builder {
      public:
        Builder& withWidth(float v) {
            width = v;
            return *this;
        }
        Builder& withStoredBoxExtra(float v) {
            storedBoxExtra = v;
            return *this;
        }
        Builder& withStoredMinOffset(float v) {
            storedMinOffset = v;
            return *this;
        }
        Builder& withExtra(uint32_t v) {
            extra = v;
            return *this;
        }
        Builder& withFeatureFlags(uint32_t v) {
            featureFlags = v;
            return *this;
        }
        Builder& withFirstColumn(bool v) {
            firstColumn = v;
            return *this;
        }
        Builder& withLastColumn(bool v) {
            lastColumn = v;
            return *this;
        }
        Builder& withEmpty(bool v) {
            widths.isEmpty = v;
            return *this;
        }
        Builder& withQuarterTurns(int v) {
            quarterTurns = v;
            return *this;
        }
        Builder& withStyle(std::shared_ptr<RenderPropertyList> v) {
            style = std::move(v);
            return *this;
        }
        Builder& withProperties(std::shared_ptr<qzsdk::__PropertyList> v) {
            properties = std::move(v);
            return *this;
        }
        Builder& withSection(std::shared_ptr<RenderDocSection> v) {
            section = std::move(v);
            return *this;
        }
        Builder& withIntrinsicWidths(const IntrinsicWidths& v) {
            widths = v;
            return *this;
        }

      private:
        friend class TableColumnEntry;
        std::shared_ptr<RenderPropertyList> style;
        std::shared_ptr<qzsdk::__PropertyList> properties;
        std::shared_ptr<RenderDocSection> section;
        IntrinsicWidths widths;
        int quarterTurns = 0;
        float width = 0.0f;
        float storedBoxExtra = 0.0f;
        float storedMinOffset = 0.0f;
        uint32_t extra = 0;
        uint32_t featureFlags = 0;
        bool firstColumn = false;
        bool lastColumn = false;
    };

    explicit TableColumnEntry(const Builder& builder);

    // The column style's scaled reference size (S).
    float scaledReference() const;
    // S × 2.5 / 26.
    float baseWidth() const;
    float gutterWidth() const;
    float paddingRoom() const;
    float leftPadding() const;
    float rightPadding() const;
    float sidePaddings() const { return leftPadding() + rightPadding(); }
    float referenceCap() const;
    float fixedRoom() const;
    void growBy(float x) { width_ += x; }
    bool hasFixedWidth() const { return fixedWidth_ != -1.0f; }
    float sampledMinimum() const;
    // Mode 1 the hard minimum; otherwise the sampled soft minimum with the line extra.
    float minimumWidth(int mode) const;
    float maximumWidth() const;
    float surplus() const;
    float usableExtra() const;
    bool hasExcess() const;
    float excess() const;
    bool wantsMore() const;
    float wish() const;
    void shrinkBy(float x, bool trimExtra);
    float resolveWidth(const MeasureContext& context, bool floored);
    float readFallbackWidth(const MeasureContext& context) const;
    void readIsEmpty();
    void mergeWidths(const IntrinsicWidths& widths) { widths_.merge(widths); }
    void shiftSamples(float x);

    float getWidth() const { return width_; }
    void setWidth(float width) { width_ = width; }
    float getFixedWidth() const { return fixedWidth_; }
    float getStoredBoxExtra() const { return storedBoxExtra_; }
    float getStoredMinOffset() const { return storedMinOffset_; }
    // Keeps the box extra and minimum offset of the intrinsic widths for rows and cells.
    void storeExtras() {
        storedBoxExtra_ = widths_.boxExtra;
        storedMinOffset_ = widths_.minOffset;
    }
    const std::shared_ptr<RenderPropertyList>& getStyle() const { return style_; }
    const IntrinsicWidths& getIntrinsicWidths() const { return widths_; }
    IntrinsicWidths& mutableIntrinsicWidths() { return widths_; }
    bool isEmpty() const { return widths_.isEmpty; }
    void setEmpty(bool empty) { widths_.isEmpty = empty; }
    uint32_t getFeatureFlags() const { return featureFlags_; }
    int getQuarterTurns() const { return quarterTurns_; }
    uint32_t getExtra() const { return extra_; }
    void setLastColumn(bool last) { lastColumn_ = last; }
    bool isFirstColumn() const { return firstColumn_; }
    bool isLastColumn() const { return lastColumn_; }

  private:
    bool hasPanZoom() const { return (featureFlags_ & kTablePanZoom) != 0; }

    float width_;
    float storedBoxExtra_;
    float storedMinOffset_;
    std::shared_ptr<RenderPropertyList> style_;
    IntrinsicWidths widths_;
    uint32_t featureFlags_;
    int quarterTurns_;
    uint32_t extra_;
    float fixedWidth_ = -1.0f;
    bool firstColumn_;
    bool lastColumn_;
};

float sumFloats(const std::vector<float>& values);

// The widths the cells of one measuring pass reported, by column (one-column cells) and by
// (first column, span) for wider cells, each with the row it came from.
class CellWidthSamples {
  public:
    using RowValues = std::vector<std::pair<int32_t, float>>;
    struct Record {
        RowValues sampled, hardMinimum, maximum, lineExtra;
    };
    using CellKey = std::pair<int32_t, int32_t>;

    void add(int32_t firstColumn, int32_t columnSpan, const IntrinsicWidths& widths, int32_t row,
             float fraction);
    // For every record, the row of the largest positive value of each of its four lists, with
    // the record's first column, as (row, column).
    void collectImportantCells(std::set<std::pair<int32_t, int32_t>>& out);

    const std::vector<Record>& perColumnRecords() const { return perColumn_; }
    const std::map<CellKey, Record>& spanningRecords() const { return spanning_; }

  private:
    std::vector<Record> perColumn_;
    std::map<CellKey, Record> spanning_;
};

// The summary written for a table after its first measuring: column_format (each column's
// style without column_span, with is_empty) and important_cells ([row, column] pairs).
std::shared_ptr<qzsdk::__PropertyList> buildTableSummary(
    CellWidthSamples& samples, const std::vector<TableColumnEntry>& columns);

}  // namespace qz

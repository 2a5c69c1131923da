// The paragraph's vertical metrics by character range: entries in character order for the
// stretches whose metrics differ from the paragraph style's, which stand for every other
// character. Line building asks it for the merged metrics of any range.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/render/text/LineMetrics.h"

namespace qz {

namespace text {
class InputParagraph;
}

class RenderPropertyList;
class TextRun;

class LineMetricsList {
  public:
    // One stretch of characters with its metrics; the range is kept in the metrics' owner
    // fields (first, last).
    struct Entry {
        LineMetrics metrics;
        bool isExplicit = false;  // made by setAt
        int32_t first() const { return metrics.ownerData[0]; }
        int32_t last() const { return metrics.ownerData[1]; }
    };

    // Equal for the list: ascent, descent, x-height, cap height, line height, least height and
    // mode (not the size, the range or the baseline style).
    static bool sameMetrics(const LineMetrics& a, const LineMetrics& b);

    void reset();
    // Takes the style's metrics as the defaults and an entry for each run whose metrics differ.
    void build(text::InputParagraph* input, const std::shared_ptr<const RenderPropertyList>& style,
               const std::vector<TextRun>& runs, int32_t characterCount);
    void updateForRun(text::InputParagraph& input, const TextRun& run);
    // Afterwards characters first..last have these metrics.
    void assign(int32_t first, int32_t last, const LineMetrics& metrics);
    // Gives character k an explicit entry of the height nearest to value.
    void setAt(int32_t k, qzsdk::SymbolID anchor, float value, float descent, int kind);
    // Merges the metrics of characters a..b into out and answers the first character after the
    // stretch they stand for (see the source for the exact answer).
    int32_t collect(int32_t a, int32_t b, LineMetrics& out, bool useDefaultsForExplicit) const;

    const std::vector<Entry>& getEntries() const { return entries; }
    const LineMetrics& getDefaults() const { return defaults; }
    LineMetrics& getDefaults() { return defaults; }
    float getObjectHeight() const { return objectHeight; }
    int32_t getLength() const { return length; }
    void setLength(int32_t n) { length = n; }

  private:
    // Removes characters first..last from every entry, splitting one that holds them all.
    void cutOut(int32_t first, int32_t last);
    // The index of the entry that holds character k, or -1.
    int32_t entryAt(int32_t k) const;
    // The index at which an entry starting at first keeps the list sorted.
    size_t insertionPoint(int32_t first) const;
    float minLineGap(text::InputParagraph* input) const;

    std::vector<Entry> entries;
    LineMetrics defaults;
    uint32_t buildState = 0;
    int32_t length = 0;
    float objectHeight = 0;
};

}  // namespace qz

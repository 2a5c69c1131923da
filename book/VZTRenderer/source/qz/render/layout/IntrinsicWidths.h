// The widths a container reports before it is given a width (for tables and floats): the
// narrowest and widest it can be, the extras of its box and lines, the style's hard minimum,
// the most negative line start, sorted samples of its breakable pieces and an empty flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz {

class IntrinsicWidths {
  public:
    // The widths by number, in field order (0 minimum content, 1 maximum content, 2 box
    // extra, 3 line extra, 4 hard minimum, 5 minimum offset).
    static constexpr int kWidthCount = 6;

    IntrinsicWidths() = default;

    float minContentWidth = 0.0f;
    float maxContentWidth = 0.0f;
    float boxExtra = 0.0f;
    float lineExtra = 0.0f;
    float hardMinWidth = 0.0f;
    float minOffset = 0.0f;
    // Kept sorted ascending by merge; addSample appends.
    std::vector<float> samples;
    bool isEmpty = true;

    // The width with that number; throws std::out_of_range outside 0 to 5.
    float getWidth(int index) const;
    void setWidth(int index, float value);
    float getMinimumWidth() const { return minContentWidth; }
    float getPreferredWidth() const { return maxContentWidth; }
    float getOuterExtent() const { return boxExtra; }
    const std::vector<float>& getSamples() const { return samples; }
    void addSample(float sample) { samples.push_back(sample); }
    bool isEmptyStructure() const { return isEmpty; }
    void setEmptyStructure(bool empty) { isEmpty = empty; }

    // The first five widths to 0, no samples, empty again; minOffset is kept.
    void clear();
    // Each of the first five widths becomes the larger of the two, minOffset the smaller, the
    // samples are joined and sorted, and the record stays empty only when both were.
    void merge(const IntrinsicWidths& other);
    // The sample at floor(fraction × count) (the only one for a single sample, the largest for
    // a fraction of 1); 0 without samples. Throws std::out_of_range for a fraction that gives
    // an index past the end.
    float getSampleAt(float fraction) const;

  private:
    float* widthSlot(int index);
};

}  // namespace qz

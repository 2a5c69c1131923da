// The widths a layout measures for content before it is given a width: six widths, a list of
// samples and an empty-structure flag.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz {

class IntrinsicWidths {
  public:
    static constexpr int kWidthCount = 6;

    IntrinsicWidths() = default;

    float getWidth(int index) const { return widths_.at(static_cast<std::size_t>(index)); }
    void setWidth(int index, float value) { widths_.at(static_cast<std::size_t>(index)) = value; }
    float getMinimumWidth() const { return widths_[0]; }
    float getPreferredWidth() const { return widths_[1]; }
    float getOuterExtent() const { return widths_[2]; }
    const std::vector<int32_t>& getSamples() const { return samples_; }
    void addSample(int32_t sample) { samples_.push_back(sample); }
    bool isEmptyStructure() const { return emptyStructure_; }
    void setEmptyStructure(bool empty) { emptyStructure_ = empty; }

    // Each width becomes the larger of the two, the other's samples follow this one's, and the
    // result is an empty structure only when both are.
    void merge(const IntrinsicWidths& other);

  private:
    std::array<float, kWidthCount> widths_{};
    std::vector<int32_t> samples_;
    bool emptyStructure_ = true;
};

}  // namespace qz

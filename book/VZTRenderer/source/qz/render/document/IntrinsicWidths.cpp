// Merging measured widths.
#include "qz/render/document/IntrinsicWidths.h"

#include <algorithm>

namespace qz {

// A new object has zero widths and the empty flag set, so merging non-negative widths into it
// yields the other's values.
void IntrinsicWidths::merge(const IntrinsicWidths& other) {
    for (int i = 0; i < kWidthCount; ++i) widths_[i] = std::max(widths_[i], other.widths_[i]);
    samples_.insert(samples_.end(), other.samples_.begin(), other.samples_.end());
    emptyStructure_ = emptyStructure_ && other.emptyStructure_;
}

}  // namespace qz

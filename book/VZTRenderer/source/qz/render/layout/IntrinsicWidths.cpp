// Merging, clearing and sampling measured widths.
#include "qz/render/layout/IntrinsicWidths.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qz {

// Getter and setter both go through this lookup, so the numbering and the range check live in one
// place. Cases must follow the numbering given in the header; a bad number throws before anything
// is read or written.
float* IntrinsicWidths::widthSlot(int index) {
    switch (index) {
        case 0:
            return &minContentWidth;
        case 1:
            return &maxContentWidth;
        case 2:
            return &boxExtra;
        case 3:
            return &lineExtra;
        case 4:
            return &hardMinWidth;
        case 5:
            return &minOffset;
        default:
            throw std::out_of_range("IntrinsicWidths: no width with that number");
    }
}

float IntrinsicWidths::getWidth(int index) const {
    // The cast only lets a const reader share the lookup; the value is read and never written
    // through the pointer.
    return *const_cast<IntrinsicWidths*>(this)->widthSlot(index);
}

void IntrinsicWidths::setWidth(int index, float value) {
    *widthSlot(index) = value;
}

void IntrinsicWidths::clear() {
    minContentWidth = maxContentWidth = boxExtra = lineExtra = hardMinWidth = 0.0f;
    samples.clear();
    isEmpty = true;
}

void IntrinsicWidths::merge(const IntrinsicWidths& other) {
    minContentWidth = std::max(minContentWidth, other.minContentWidth);
    maxContentWidth = std::max(maxContentWidth, other.maxContentWidth);
    boxExtra = std::max(boxExtra, other.boxExtra);
    lineExtra = std::max(lineExtra, other.lineExtra);
    hardMinWidth = std::max(hardMinWidth, other.hardMinWidth);
    minOffset = std::min(minOffset, other.minOffset);
    samples.insert(samples.end(), other.samples.begin(), other.samples.end());
    // Sorting after every join gives getSampleAt its ascending order: 10, 30 joined with 20
    // becomes 10, 20, 30.
    std::sort(samples.begin(), samples.end());
    isEmpty = isEmpty && other.isEmpty;
}

float IntrinsicWidths::getSampleAt(float fraction) const {
    if (samples.empty()) return 0.0f;
    // Taken first because a fraction of 1 would scale to the count itself, one past the last
    // index.
    if (fraction == 1.0f) return samples.back();
    const std::size_t n = samples.size();
    // A lone sample answers before the range check, so even a fraction outside 0 to 1 returns it.
    if (n == 1) return samples.at(0);
    // A negative or non-finite fraction has no index: it is out of the range like one past
    // the end, rather than a conversion the language leaves undefined.
    const float scaled = std::floor(fraction * static_cast<float>(n));
    // The negated comparison also catches NaN. With four samples, 0.5 gives index 2, while 1.25
    // gives 5 and throws.
    if (!(scaled >= 0.0f) || scaled >= static_cast<float>(n))
        throw std::out_of_range("IntrinsicWidths: sample fraction out of range");
    return samples.at(static_cast<std::size_t>(scaled));
}

}  // namespace qz

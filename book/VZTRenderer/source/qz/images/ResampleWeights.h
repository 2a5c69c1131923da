// Coefficient tables of the resampler and their process-wide cache (internal).
#pragma once

#include <cstdint>
#include <vector>

#include "qz/images/ResampleFilter.h"

namespace qz::resample {

// Coefficient k of an entry multiplies source sample first + k (1024 = 1.0).
struct WeightEntry {
    const int16_t* coefficients = nullptr;
    int first = 0;
    int last = 0;
};

struct FilterWeights {
    int count = 0;   // output samples along the filtered axis
    int taps = 0;    // the kernel's fixed taps (0, 4 or 8)
    int window = 0;  // coefficients stored per entry
    std::vector<WeightEntry> entries;
    std::vector<int16_t> coefficients;

    // Points every entry at its own part of `coefficients` (after a copy).
    void rebind();
};

// Fills `weights` for scaling `srcLength` samples to `count`; false when memory runs out.
bool computeWeights(FilterWeights& weights, const FilterKernel& kernel, int count, int srcLength);

// Number of cache hits since start-up; lets tests see that a table was reused.
unsigned long weightCacheHits();

}  // namespace qz::resample

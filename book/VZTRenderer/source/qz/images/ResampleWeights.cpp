// Coefficient tables of the resampler and their process-wide cache (internal).
#include "qz/images/ResampleWeights.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>

namespace qz::resample {

// Builds and caches the fixed-point coefficients for scaling one axis. computeWeights looks for a
// table with the same kernel and lengths, and otherwise has computeEntry fill one window per
// output sample and stores a copy in one of four slots. One mutex guards the slots, and tables are
// copied in and out, so no caller depends on a slot that may be replaced. After each copy rebind
// must run, because the copied entries still point into the coefficients of the table they came
// from.
void FilterWeights::rebind() {
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].coefficients = coefficients.data() + i * static_cast<size_t>(window);
    }
}

namespace {

// A table with the five values it was computed from, which together form its key. A null `data`
// marks the slot as empty, whatever the other fields hold.
struct CacheSlot {
    std::unique_ptr<FilterWeights> data;
    double support = 0.0;
    double (*function)(double, double) = nullptr;
    int taps = 0;
    int count = 0;
    int srcLength = 0;
};

struct WeightCache {
    std::mutex mutex;
    // Negative until the first lookup or store, afterwards the slot to overwrite next. The slots
    // are replaced in turn, however often a table is used.
    int nextSlot = -1;
    std::array<CacheSlot, 4> slots;
    // Atomic because weightCacheHits reads it without taking the mutex.
    std::atomic<unsigned long> hits{0};
};

WeightCache& cache() {
    static WeightCache instance;
    return instance;
}

bool matches(const CacheSlot& slot, const FilterKernel& kernel, int count, int srcLength) {
    return slot.data && slot.count == count && slot.srcLength == srcLength &&
           slot.support == kernel.support && slot.function == kernel.function &&
           slot.taps == kernel.taps;
}

// Copies a cached table into `weights`; false when no slot matches.
bool lookup(FilterWeights& weights, const FilterKernel& kernel, int count, int srcLength,
            bool& allocated) {
    WeightCache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.nextSlot < 0) {
        for (CacheSlot& slot : c.slots) slot = CacheSlot{};
        c.nextSlot = 0;
    }
    for (const CacheSlot& slot : c.slots) {
        if (!matches(slot, kernel, count, srcLength)) continue;
        try {
            // The copy is made under the lock, since a store on another thread could free this
            // table. If memory runs out, lookup still returns true but with `allocated` false,
            // which computeWeights passes on as failure.
            weights = *slot.data;
            weights.rebind();
            allocated = true;
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
        c.hits.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    return false;
}

void store(const FilterWeights& weights, const FilterKernel& kernel, int count, int srcLength) {
    WeightCache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.nextSlot < 0) {
        for (CacheSlot& slot : c.slots) slot = CacheSlot{};
        c.nextSlot = 0;
    }
    CacheSlot& slot = c.slots[static_cast<size_t>(c.nextSlot)];
    // The old table is dropped before the copy is made, so both need not fit in memory at once.
    slot.data.reset();
    try {
        auto copy = std::make_unique<FilterWeights>(weights);
        copy->rebind();
        slot.data = std::move(copy);
    } catch (const std::bad_alloc&) {
        return;  // the slot stays empty and the index does not move
    }
    slot.support = kernel.support;
    slot.function = kernel.function;
    slot.taps = kernel.taps;
    slot.count = count;
    slot.srcLength = srcLength;
    c.nextSlot = (c.nextSlot + 1) % 4;
}

// Fills one entry's coefficients and its first and last source index.
void computeEntry(const FilterKernel& kernel, int i, double scale, double f, double support,
                  int window, int srcLength, int16_t* coefficients, WeightEntry& entry) {
    // Maps the middle of output sample i to source coordinates, where sample j is centred on j.
    // Halving 100 samples to 50 puts output 0 at 0.5 / 0.5 - 0.5 = 0.5, midway between sources 0
    // and 1.
    const double center = (i + 0.5) / scale - 0.5;
    int first;
    int last;
    if (kernel.taps > 0) {
        const float p = static_cast<float>(center + static_cast<float>((kernel.taps - 1) * 0.5));
        const float fl = std::floor(p);
        // Rounds to nearest with halves going down, giving the last index of a run centred on
        // `center`. With 8 taps and centre 20.5, p is 24 and the run is 17 to 24. Both ends are
        // then cut to the source range.
        const int r = static_cast<int>(p - fl > 0.5f ? std::ceil(p) : fl);
        last = std::min(r, srcLength - 1);
        first = std::max(r - kernel.taps + 1, 0);
    } else {
        first = std::max(0, static_cast<int>(std::floor(center - support)));
        last = std::min(static_cast<int>(std::ceil(center + support)), srcLength - 1);
        // Rounding both ends outward can give one sample more than the window holds. With support
        // 1 and centre 10.25 the range is 9 to 12 for a window of 3; sample 9 lies beyond the
        // radius and weighs nothing, so it is the one dropped.
        if (last - first >= window) ++first;
    }
    double sum = 0.0;
    for (int j = first; j <= last; ++j) {
        // When shrinking, f below 1 stretches the kernel over more samples and lowers it by the
        // same factor, which keeps the sum near 1.
        const double t = f * kernel.function(kernel.support, f * (center - j));
        coefficients[j - first] = static_cast<int16_t>(std::trunc(t * 1024.0));
        sum += t;
    }
    // Brings the sum back to 1 where the image edge cut the window. Halving with the triangle
    // kernel gives output 0 the weights 384, 384, 128 and 0 with sum 0.875, which become 438, 438,
    // 146 and 0; the trailing zero is then left out of the range.
    if (sum > 0.0 && sum != 1.0) {
        for (int j = first; j <= last; ++j) {
            coefficients[j - first] = static_cast<int16_t>(std::trunc(coefficients[j - first] / sum));
        }
        while (last > first && coefficients[last - first] == 0) --last;
    }
    entry.coefficients = coefficients;
    entry.first = first;
    entry.last = last;
}

}  // namespace

unsigned long weightCacheHits() { return cache().hits.load(std::memory_order_relaxed); }

bool computeWeights(FilterWeights& weights, const FilterKernel& kernel, int count, int srcLength) {
    if (count <= 0 || srcLength <= 0 || kernel.function == nullptr) return false;
    bool allocated = false;
    if (lookup(weights, kernel, count, srcLength, allocated)) return allocated;

    const double scale = static_cast<double>(count) / srcLength;
    const double f = std::min(scale, 1.0);
    double support = kernel.support;
    int window;
    if (kernel.taps > 0) {
        window = kernel.taps;
    } else {
        // The radius grows as the image shrinks: support 2 at scale 0.25 becomes 8, which makes a
        // window of 17.
        if (scale < 1.0) support = kernel.support / scale;
        const double span = 2.0 * std::ceil(support) + 1.0;
        // Checked while still a double, because converting a value beyond the range of int is
        // undefined.
        if (span > 1 << 30) return false;
        window = static_cast<int>(span);
    }
    try {
        weights.count = count;
        weights.taps = kernel.taps;
        weights.window = window;
        weights.entries.assign(static_cast<size_t>(count), WeightEntry{});
        // The zero fill matters: the fixed-length filters read a whole window, including the
        // places behind an entry's last index.
        weights.coefficients.assign(static_cast<size_t>(count) * static_cast<size_t>(window), 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        computeEntry(kernel, i, scale, f, support, window, srcLength,
                     weights.coefficients.data() + static_cast<size_t>(i) * window,
                     weights.entries[static_cast<size_t>(i)]);
    }
    // No lock is held during the computation, so two threads that miss the same key both compute
    // and store it.
    store(weights, kernel, count, srcLength);
    return true;
}

}  // namespace qz::resample

namespace qz {

// Leaves the hit count alone. Tables already handed out are copies and stay valid.
void ResampleFilter::clearWeightCache() {
    auto& c = resample::cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (auto& slot : c.slots) slot = resample::CacheSlot{};
    c.nextSlot = 0;
}

}  // namespace qz

// The estimate of how many positions the device lays out in 0.2 seconds, learnt from the
// timing of recent page layouts of one document; the renderer uses it to decide whether a far
// jump keeps paginating or starts a fresh layout near the target.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "qz/base/KeyedWeakCache.h"

namespace qz {

class IDocument;

class APDCalculator {
  public:
    static constexpr size_t kWindow = 50;

    explicit APDCalculator(const IDocument* document);
    virtual ~APDCalculator() = default;

    void addSample(float secondsPerPosition);
    // The lower median of the samples; 0 without samples.
    float getMedian() const;
    uint32_t estimate() const;
    bool isDictionary() const { return isDictionary_; }

  private:
    mutable std::mutex lock_;
    std::deque<float> samples_;
    bool isDictionary_;
};

// The calculator of each open document.
using APDCalculatorCache = WeakPtrKeyedCache<APDCalculator, const IDocument*, const IDocument*>;

}  // namespace qz

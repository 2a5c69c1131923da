// The average-positions estimate: the sample window, its median and the floors for books and
// dictionaries.
#include "qz/render/document/APDCalculator.h"

#include <algorithm>
#include <vector>

#include "qz/render/layout/IDocument.h"
#include "qz/render/layout/SDKUtils.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// The title metadata's first "dictionary_lookup" value is a structure with a source and a
// target.
bool bookIsDictionary(const IDocument* document) {
    qzsdk::IDigitalBook* book = document != nullptr ? document->getDigitalBook() : nullptr;
    qzsdk::PropertyValue first;
    if (!SDKUtils::getTitleMetadatum(book, "dictionary_lookup", first)) return false;
    std::shared_ptr<qzsdk::__PropertyList> lookup = first.asPropertyList();
    return lookup && lookup->hasProperty(qzsdk::qzSymbol("source"), false) &&
           lookup->hasProperty(qzsdk::qzSymbol("target"), false);
}

}  // namespace

APDCalculator::APDCalculator(const IDocument* document)
    : isDictionary_(bookIsDictionary(document)) {}

void APDCalculator::addSample(float secondsPerPosition) {
    std::lock_guard<std::mutex> lock(lock_);
    samples_.push_back(secondsPerPosition);
    while (samples_.size() > kWindow) samples_.pop_front();
}

float APDCalculator::getMedian() const {
    std::vector<float> sorted;
    {
        std::lock_guard<std::mutex> lock(lock_);
        sorted.assign(samples_.begin(), samples_.end());
    }
    if (sorted.empty()) return 0.0f;
    std::sort(sorted.begin(), sorted.end());
    return sorted[(sorted.size() - 1) / 2];
}

uint32_t APDCalculator::estimate() const {
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        count = samples_.size();
    }
    const float median = getMedian();
    // Samples of no time (or less) teach nothing: the floor stands.
    uint32_t learnt = 0;
    if (count > 0 && median > 0.0f) {
        const float positions = 0.2f / median;
        // A median so small that the count leaves 32 bits gives the largest estimate.
        learnt = positions >= 4294967040.0f ? UINT32_MAX : static_cast<uint32_t>(positions);
    }
    const bool few = count < 5;
    const uint32_t floor = isDictionary_ ? (few ? 2142u : 1250u) : (few ? 15000u : 5000u);
    return std::max(learnt, floor);
}

}  // namespace qz

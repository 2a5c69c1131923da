// The average-positions estimate: floors before and after five samples, the learnt speed, the
// window of fifty samples and the lower median; one calculator per document while it is held.
#include <gtest/gtest.h>

#include <vector>

#include "qz/render/document/APDCalculator.h"

namespace qz {
namespace {

TEST(APDCalculatorTest, EstimatesFromTheMedianOfTheWindow) {
    struct Case {
        const char* what;
        std::vector<float> samples;
        float median;
        uint32_t estimate;
    };
    std::vector<float> fiftyOne(51, 0.00001f);
    fiftyOne.front() = 1.0f;  // the oldest sample leaves the window
    const Case cases[] = {
        {"no samples: the floor for few", {}, 0.0f, 15000},
        {"four slow samples stay at the floor for few", {1e-4f, 1e-4f, 1e-4f, 1e-4f}, 1e-4f, 15000},
        {"a fifth lowers the floor", {1e-4f, 1e-4f, 1e-4f, 1e-4f, 1e-4f}, 1e-4f, 5000},
        {"a fast median beats both floors", {1e-5f, 1e-5f, 1e-5f, 2e-5f, 5e-6f}, 1e-5f, 20000},
        {"the lower of the two middle samples",
         {4e-5f, 1e-5f, 3e-5f, 2e-5f, 9e-5f, 8e-5f},
         3e-5f,
         6666},
        {"fifty-one samples keep the last fifty", fiftyOne, 1e-5f, 20000},
        {"samples of no time leave the floor", {0, 0, 0, 0, 0}, 0.0f, 5000},
        {"a tiny median gives the largest count",
         {1e-12f, 1e-12f, 1e-12f, 1e-12f, 1e-12f},
         1e-12f,
         UINT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        APDCalculator calculator(nullptr);
        for (float s : c.samples) calculator.addSample(s);
        EXPECT_FLOAT_EQ(calculator.getMedian(), c.median);
        EXPECT_EQ(calculator.estimate(), c.estimate);
    }
}

TEST(APDCalculatorTest, OneCalculatorLivesPerDocumentWhileHeld) {
    // Keyed by a document that is never read: the calculator is made without one.
    const auto* document = reinterpret_cast<const IDocument*>(0x1000);
    const IDocument* none = nullptr;
    EXPECT_EQ(APDCalculatorCache::getSharedValueFromWeakCache(document, false, none), nullptr);
    auto made = APDCalculatorCache::getSharedValueFromWeakCache(document, true, none);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(APDCalculatorCache::getSharedValueFromWeakCache(document, true, none), made);
    EXPECT_EQ(APDCalculatorCache::getSharedValueFromWeakCache(document, false, none), made);
    made.reset();
    EXPECT_EQ(APDCalculatorCache::getSharedValueFromWeakCache(document, false, none), nullptr);
}

}  // namespace
}  // namespace qz

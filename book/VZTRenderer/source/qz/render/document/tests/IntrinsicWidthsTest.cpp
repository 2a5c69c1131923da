// Intrinsic widths: merging, clearing and sampling.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "qz/render/layout/IntrinsicWidths.h"

namespace {

using qz::IntrinsicWidths;

// Builds width records by hand and checks how they merge, what clearing leaves behind and how a
// sample is picked by fraction. This helper fills the fields most tests need; boxExtra, lineExtra
// and hardMinWidth keep their defaults unless a test sets them afterwards.
IntrinsicWidths widths(float min, float max, std::vector<float> samples, bool empty = false,
                       float offset = 0) {
    IntrinsicWidths w;
    w.minContentWidth = min;
    w.maxContentWidth = max;
    w.samples = std::move(samples);
    w.isEmpty = empty;
    w.minOffset = offset;
    return w;
}

// The two records disagree in both directions, so copying either one whole would fail: the minimum
// stays 30 against 10, while the maximum grows from 50 to 100. Samples {10} and {20, 5} are joined
// and come out in ascending order.
TEST(IntrinsicWidths, MergeTakesTheLargerWidthsTheSmallerOffsetAndSortsSamples) {
    IntrinsicWidths into = widths(30, 50, {10});
    into.boxExtra = 4;
    IntrinsicWidths child = widths(10, 100, {20, 5}, false, -7);
    child.lineExtra = 3;
    child.hardMinWidth = 12;
    into.merge(child);
    EXPECT_FLOAT_EQ(into.minContentWidth, 30);
    EXPECT_FLOAT_EQ(into.maxContentWidth, 100);
    EXPECT_FLOAT_EQ(into.boxExtra, 4);
    EXPECT_FLOAT_EQ(into.lineExtra, 3);
    EXPECT_FLOAT_EQ(into.hardMinWidth, 12);
    EXPECT_FLOAT_EQ(into.minOffset, -7);
    EXPECT_EQ(into.samples, (std::vector<float>{5, 10, 20}));

    // The smaller offset wins here too: 0 against 4 stays 0, so a positive offset does not replace
    // it.
    IntrinsicWidths positive = widths(0, 0, {}, true, 0);
    positive.merge(widths(0, 0, {}, true, 4));
    EXPECT_FLOAT_EQ(positive.minOffset, 0);
}

// One non-empty record is enough to turn the flag off, whatever was merged before it.
TEST(IntrinsicWidths, StaysEmptyOnlyWhileEveryMergedRecordIs) {
    IntrinsicWidths w;
    w.merge(IntrinsicWidths());
    w.merge(IntrinsicWidths());
    EXPECT_TRUE(w.isEmpty);
    w.merge(widths(1, 1, {}, false));
    EXPECT_FALSE(w.isEmpty);
}

TEST(IntrinsicWidths, ClearKeepsOnlyTheOffset) {
    IntrinsicWidths w = widths(3, 4, {1, 2}, false, -5);
    w.boxExtra = w.lineExtra = w.hardMinWidth = 9;
    w.clear();
    // The fields set above are all positive, so a single one left over among these five would make
    // the sum nonzero.
    EXPECT_EQ(w.getWidth(0) + w.getWidth(1) + w.getWidth(2) + w.getWidth(3) + w.getWidth(4), 0);
    EXPECT_TRUE(w.samples.empty());
    EXPECT_TRUE(w.isEmpty);
    EXPECT_FLOAT_EQ(w.minOffset, -5);
}

TEST(IntrinsicWidths, SamplesAreTakenByFraction) {
    std::vector<float> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(static_cast<float>(i * 10));
    struct Case {
        std::vector<float> samples;
        float fraction;
        float expected;
    } cases[] = {{{}, 0.5f, 0},  {ten, 0.9f, 90}, {ten, 0.0f, 0},    {ten, 1.0f, 90},
                 {{7}, 0.3f, 7}, {{7}, 1.0f, 7},  {{1, 2}, 0.5f, 2}, {ten, 0.25f, 20}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(widths(0, 0, c.samples).getSampleAt(c.fraction), c.expected)
            << c.samples.size() << " samples at " << c.fraction;
    }
    // Fractions outside 0 to 1 throw rather than being held to the nearest end, even though 1.0
    // itself is accepted.
    for (float outside : {1.5f, -0.5f}) {
        EXPECT_THROW(widths(0, 0, ten).getSampleAt(outside), std::out_of_range) << outside;
    }
}

}  // namespace

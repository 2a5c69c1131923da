// Checks of widths over the adjustment ratio: sums, differences and maxima against the
// pointwise values of their parts, inversion, and the segment lists they produce.
#include "qz/render/text/Width.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "qz/render/text/EastAsianJustifier.h"
#include "qz/render/text/Justifier.h"

namespace qz {
namespace {

const GlueSpec* glue(int index) {
    return EastAsianJustifier::glueRecord(index);
}

std::vector<std::pair<float, float>> segments(std::span<const Width::Segment> side) {
    std::vector<std::pair<float, float>> out;
    for (const Width::Segment& s : side) {
        out.emplace_back(s.extent, s.delta);
        if (s.extent == FLT_MAX) break;
    }
    return out;
}

std::vector<float> ratios() {
    std::vector<float> r;
    for (float x = -8; x <= 8; x += 0.25f) r.push_back(x);
    return r;
}

TEST(Width, FreshWidthIsZeroEverywhere) {
    const Width w;
    EXPECT_TRUE(w.isZero());
    for (float r : ratios()) EXPECT_EQ(w.widthAt(r), 0);
    EXPECT_EQ(w.ratioFor(0), 0);
    EXPECT_EQ(w.ratioFor(5), FLT_MAX);
    EXPECT_EQ(w.ratioFor(-5), -FLT_MAX);
    EXPECT_EQ(w.getMinWidth(), 0);
    EXPECT_EQ(w.getMaxWidth(), 0);
    Width v;
    v.addFixed(0);
    v.addGlue(glue(25), 0);
    v.addGlue(nullptr, 3);
    EXPECT_TRUE(v.isZero());
    v.add(w);
    EXPECT_TRUE(v.isZero());
}

TEST(Width, SumOfStretchListsMergesTheirBands) {
    Width w;
    w.addGlue(glue(1), 1);  // (2, 0), (1, 0.125), (inf, 1)
    w.addGlue(glue(2), 1);  // (3, 0), (inf, 1)
    const std::vector<std::pair<float, float>> expected = {{2, 0}, {1, 0.125f}, {FLT_MAX, 2}};
    EXPECT_EQ(segments(w.stretchSegments()), expected);
    EXPECT_EQ(segments(w.shrinkSegments()), (std::vector<std::pair<float, float>>{{FLT_MAX, 0}}));
    EXPECT_EQ(w.getMaxWidth(), FLT_MAX);
    EXPECT_FALSE(w.isZero());
}

// Sums of glue records with their scales against the sum of the records' own widths.
TEST(Width, SumsAndDifferencesAgreeWithTheirPartsAtEveryRatio) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(1, 25);
    std::uniform_real_distribution<float> scaleOf(2, 30);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::pair<int, float>> parts;
        Width sum;
        float fixed = 0;
        for (int i = 0; i < 1 + round % 7; ++i) {
            parts.emplace_back(pick(random), scaleOf(random));
            sum.addGlue(glue(parts.back().first), parts.back().second);
            if (i % 3 == 0) {
                sum.addFixed(4);
                fixed += 4;
            }
        }
        sum.addGlue(&SpaceJustifier::kSpaceGlue, 6);
        for (float r : ratios()) {
            float expected = fixed + glueWidthAt(&SpaceJustifier::kSpaceGlue, 6, r);
            for (const auto& [index, scale] : parts) expected += glueWidthAt(glue(index), scale, r);
            EXPECT_NEAR(sum.widthAt(r), expected, 1e-3f * std::max(1.0f, expected)) << r;
        }
        // Inverting gives back the target wherever the width reaches it.
        for (float target = sum.getMinWidth(); target < sum.getNatural() + 60; target += 3.5f) {
            const float r = sum.ratioFor(target);
            if (std::fabs(r) == FLT_MAX) continue;
            EXPECT_NEAR(sum.widthAt(r), target, 2e-3f) << target;
        }
        // A difference taken back out leaves the first glue.
        Width first;
        first.addGlue(glue(parts[0].first), parts[0].second);
        Width rest = sum;
        rest.subtract(first);
        for (float r : ratios()) {
            EXPECT_NEAR(rest.widthAt(r) + first.widthAt(r), sum.widthAt(r),
                        1e-3f * std::max(1.0f, sum.widthAt(r)));
        }
    }
}

TEST(Width, MaximumFollowsTheLargerLineAcrossCrossings) {
    // 1 flat against 0 growing by one per unit: they cross at ratio 1.
    Width flat;
    flat.addFixed(1);
    Width rising;
    rising.addGlue(glue(20), 1);
    Width m = flat;
    m.max(rising);
    const std::vector<std::pair<float, float>> expected = {{1, 0}, {FLT_MAX, 1}};
    EXPECT_EQ(segments(m.stretchSegments()), expected);
    EXPECT_EQ(m.getNatural(), 1);
    EXPECT_FLOAT_EQ(m.widthAt(0.5f), 1);
    EXPECT_FLOAT_EQ(m.widthAt(3), 3);

    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(1, 25);
    std::uniform_real_distribution<float> scaleOf(1, 20);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Width a;
        Width b;
        a.addGlue(glue(pick(random)), scaleOf(random));
        a.addGlue(glue(pick(random)), scaleOf(random));
        b.addGlue(glue(pick(random)), scaleOf(random));
        b.addFixed(static_cast<float>(round % 5));
        Width both = a;
        both.max(b);
        for (float r : ratios()) {
            const float expected = std::max(a.widthAt(r), b.widthAt(r));
            EXPECT_NEAR(both.widthAt(r), expected, 2e-3f * std::max(1.0f, expected)) << r;
        }
    }
}

TEST(Width, DifferenceWithItselfIsFlat) {
    Width w;
    w.addGlue(glue(15), 10);
    w.addGlue(glue(25), 4);
    w.subtract(w);
    EXPECT_EQ(w.getNatural(), 0);
    for (const auto& [extent, delta] : segments(w.shrinkSegments())) EXPECT_EQ(delta, 0);
    for (const auto& [extent, delta] : segments(w.stretchSegments())) EXPECT_EQ(delta, 0);
    for (float r : ratios()) EXPECT_EQ(w.widthAt(r), 0);
}

TEST(Width, BoundsCopiesAndEquality) {
    Width w;
    w.addGlue(glue(5), 20);   // 10, shrinks by 10 over r -4 to -5, stretches by 20 per r past 3
    w.addGlue(glue(11), 20);  // 5, shrinks by 5 over r -2 to -3
    EXPECT_FLOAT_EQ(w.getNatural(), 15);
    EXPECT_FLOAT_EQ(w.getMinWidth(), 0);
    EXPECT_EQ(w.getMaxWidth(), FLT_MAX);
    EXPECT_FLOAT_EQ(w.ratioFor(12.5f), -2.5f);
    EXPECT_FLOAT_EQ(w.ratioFor(5), -4.5f);
    EXPECT_EQ(w.ratioFor(-1), -FLT_MAX);
    EXPECT_FLOAT_EQ(w.ratioFor(25), 3.5f);

    Width copy = w;
    EXPECT_TRUE(copy.equals(w));
    copy.addFixed(1);
    EXPECT_FALSE(copy.equals(w));
    copy = w;
    EXPECT_TRUE(copy.equals(w));
    copy.addGlue(glue(1), 1);
    EXPECT_FALSE(copy.equals(w));
    Width bounded;
    bounded.addGlue(glue(24), 8);  // stretches by 8 at most
    EXPECT_FLOAT_EQ(bounded.getMaxWidth(), 8);
    EXPECT_EQ(bounded.ratioFor(9), FLT_MAX);
    copy = bounded;  // a shorter list into a longer one keeps the rest as spare storage
    EXPECT_TRUE(copy.equals(bounded));
    copy.reset();
    EXPECT_TRUE(copy.isZero());
    EXPECT_TRUE(copy.equals(Width()));
    copy.add(w);
    EXPECT_TRUE(copy.equals(w));
}

// Glue whose one bounded shrink and stretch band ends at a ratio of its own, so that sums of many
// of them make long segment lists.
GlueSpec bandedGlue(int k) {
    GlueSpec g{};
    g.natural = 3;
    g.shrink[0] = {0.25f * static_cast<float>(k + 1), -1};
    g.stretch[0] = {0.3f * static_cast<float>(k + 1), 2};
    for (int i = 1; i < GlueSpec::kSegments; ++i) {
        g.shrink[i] = {FLT_MAX, 0};
        g.stretch[i] = {FLT_MAX, i == 1 && k % 2 == 0 ? 0.5f : 0.0f};
    }
    return g;
}

TEST(Width, LongSegmentListsSumAndCopyLikeShortOnes) {
    std::vector<GlueSpec> parts;
    for (int k = 0; k < 40; ++k) parts.push_back(bandedGlue(k));
    Width sum;
    for (const GlueSpec& g : parts) sum.addGlue(&g, 1.5f);
    ASSERT_GT(segments(sum.shrinkSegments()).size(), 30u);
    ASSERT_GT(segments(sum.stretchSegments()).size(), 30u);
    for (float r : ratios()) {
        float expected = 0;
        for (const GlueSpec& g : parts) expected += glueWidthAt(&g, 1.5f, r);
        EXPECT_NEAR(sum.widthAt(r), expected, 1e-3f * std::max(1.0f, expected)) << r;
    }
    // Copies into a fresh width, over a shorter list and over a longer one.
    const Width fresh = sum;
    EXPECT_TRUE(fresh.equals(sum));
    Width over;
    over.addGlue(glue(5), 20);
    over = sum;
    EXPECT_TRUE(over.equals(sum));
    EXPECT_EQ(segments(over.stretchSegments()), segments(sum.stretchSegments()));
    Width shorter;
    shorter.addGlue(&parts[3], 2);
    over = shorter;
    EXPECT_TRUE(over.equals(shorter));
    EXPECT_EQ(segments(over.shrinkSegments()), segments(shorter.shrinkSegments()));
    // The difference of the long sum and all but one part is that part.
    Width rest = sum;
    for (size_t k = 1; k < parts.size(); ++k) {
        Width part;
        part.addGlue(&parts[k], 1.5f);
        rest.subtract(part);
    }
    for (float r : ratios()) {
        EXPECT_NEAR(rest.widthAt(r), glueWidthAt(&parts[0], 1.5f, r), 2e-2f) << r;
    }
}

// A glue record of bands drawn from a few ends and rates, so that sums of records often end
// their bands together and neighbouring bands often share a rate (or a zero of either sign).
GlueSpec drawnGlue(std::mt19937& random) {
    static constexpr float kEnds[] = {0.5f, 1, 1, 2, 3, FLT_MAX};
    static constexpr float kDeltas[] = {0, -0.0f, -0.18f, 0.33f, 1, 1, -2.5f, 0.1f};
    std::uniform_int_distribution<size_t> end(0, std::size(kEnds) - 1);
    std::uniform_int_distribution<size_t> delta(0, std::size(kDeltas) - 1);
    GlueSpec g{};
    g.natural = static_cast<float>(random() % 4);
    for (GlueSpec::Segment* side : {g.shrink, g.stretch}) {
        const int bands = static_cast<int>(random() % GlueSpec::kSegments);
        for (int i = 0; i < GlueSpec::kSegments; ++i) {
            const float d = kDeltas[delta(random)];
            side[i] = i < bands ? GlueSpec::Segment{kEnds[end(random)], d}
                                : GlueSpec::Segment{FLT_MAX, d};
        }
    }
    return g;
}

bool sameBits(std::span<const Width::Segment> a, std::span<const Width::Segment> b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::bit_cast<uint32_t>(a[i].extent) != std::bit_cast<uint32_t>(b[i].extent) ||
            std::bit_cast<uint32_t>(a[i].delta) != std::bit_cast<uint32_t>(b[i].delta)) {
            return false;
        }
    }
    return true;
}

// Sums and differences of widths whose bands end together take a short path: each side must
// come out as the general walk makes it, to the bit, or lines would move.
TEST(Width, ShortSumsOfAlignedBandsGiveTheWalksSegments) {
    std::mt19937 random(29);
    std::vector<GlueSpec> records;
    for (int i = 0; i < 12; ++i) records.push_back(drawnGlue(random));
    records.push_back(SpaceJustifier::kSpaceGlue);
    std::uniform_int_distribution<size_t> pick(0, records.size() - 1);
    std::uniform_real_distribution<float> scaleOf(-3, 30);
    const auto drawnWidth = [&]() {
        Width w;
        // Often the same record again, as a line's word spaces are.
        const GlueSpec& base = records[pick(random)];
        const int parts = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < parts; ++i) {
            w.addGlue(random() % 3 == 0 ? &records[pick(random)] : &base, scaleOf(random));
        }
        return w;
    };
    int aligned = 0;
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const Width x = round % 5 == 0 ? Width() : drawnWidth();
        const Width y = drawnWidth();
        const bool subtract = round % 4 == 3;
        Width z = x;
        if (subtract) {
            z.subtract(y);
        } else {
            z.add(y);
        }
        for (const bool stretch : {false, true}) {
            const auto mine = stretch ? x.stretchSegments() : x.shrinkSegments();
            const auto other = stretch ? y.stretchSegments() : y.shrinkSegments();
            Width::Side walked;
            walked.assign(mine.data(), static_cast<uint32_t>(mine.size()));
            Width::sumSidesByWalk(walked, other, subtract);
            const auto got = stretch ? z.stretchSegments() : z.shrinkSegments();
            EXPECT_TRUE(sameBits(got, {walked.data(), walked.size()})) << stretch;
            aligned += mine.size() == other.size() || mine.size() == 1 || other.size() == 1;
        }
    }
    // The draw reaches the short path often, not by chance alone.
    EXPECT_GT(aligned, 3000);
}

TEST(Width, GlueWidthAtTheEndsOfTheRatio) {
    EXPECT_FLOAT_EQ(glueWidthAt(glue(15), 8, FLT_MAX), FLT_MAX);
    EXPECT_FLOAT_EQ(glueWidthAt(glue(15), 8, -FLT_MAX), 1);
    EXPECT_FLOAT_EQ(glueWidthAt(glue(24), 8, FLT_MAX), 8);
    EXPECT_FLOAT_EQ(glueWidthAt(glue(9), 8, -FLT_MAX), 0);
    EXPECT_FLOAT_EQ(glueWidthAt(glue(3), 8, 0), 4);
}

}  // namespace
}  // namespace qz

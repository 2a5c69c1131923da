// The paragraph's line-metrics list: assigning ranges, explicit entries and collecting the
// metrics of a range with how far they reach.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "qz/render/text/LineMetricsList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {
namespace {

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// Every field is derived from the line height, so two calls with the same height give equal
// metrics, which the merging cases rely on. A height of 30 gives font size 25, ascent 24 and
// descent -6.
LineMetrics metricsOf(float lineHeight) {
    LineMetrics m;
    m.fontSize = lineHeight / 1.2f;
    m.ascent = lineHeight * 0.8f;
    m.descent = -lineHeight * 0.2f;
    m.lineHeight = lineHeight;
    return m;
}

// Both ends are inclusive, so an entry covering only position 1 reads {1, 1}.
Ranges rangesOf(const LineMetricsList& list) {
    Ranges out;
    for (const auto& e : list.getEntries()) out.emplace_back(e.first(), e.last());
    return out;
}

class LineMetricsListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The defaults of height 20 and the length of 20 are the baseline for the heights and
        // reaches expected below.
        list.getDefaults() = metricsOf(20);
        list.setLength(20);
    }
    LineMetricsList list;
};

TEST_F(LineMetricsListTest, AssigningKeepsTheListSortedAndFreeOfOverlaps) {
    struct Case {
        const char* what;
        Ranges before;  // entries of height 30
        int32_t first, last;
        float height;
        Ranges after;
    } cases[] = {
        {"into an empty list", {}, 2, 4, 40, {{2, 4}}},
        {"over an entry: removed", {{3, 4}}, 2, 6, 40, {{2, 6}}},
        {"overlapping both ends: cut back", {{0, 3}, {6, 9}}, 2, 7, 40, {{0, 1}, {2, 7}, {8, 9}}},
        {"inside an entry: split around", {{0, 9}}, 3, 5, 40, {{0, 2}, {3, 5}, {6, 9}}},
        {"equal and touching: absorbed", {{0, 2}, {6, 9}}, 3, 5, 30, {{0, 9}}},
        {"equal and overlapping: absorbed", {{0, 4}}, 3, 6, 30, {{0, 6}}},
        {"the defaults: no entry left", {{0, 9}}, 3, 5, 20, {{0, 2}, {6, 9}}},
    };
    for (const Case& c : cases) {
        list.reset();
        // Set again after the reset and before any assign, because entries are held against the
        // defaults: the last case assigns height 20 and expects a hole from 3 to 5.
        list.getDefaults() = metricsOf(20);
        for (const auto& [first, last] : c.before) list.assign(first, last, metricsOf(30));
        list.assign(c.first, c.last, metricsOf(c.height));
        EXPECT_EQ(rangesOf(list), c.after) << c.what;
        // The ranges alone would not reveal an entry that merely repeats the defaults, so the
        // metrics are checked too.
        for (const auto& e : list.getEntries()) {
            EXPECT_FALSE(LineMetricsList::sameMetrics(e.metrics, list.getDefaults())) << c.what;
        }
    }
}

TEST_F(LineMetricsListTest, ACharacterGetsAnExplicitEntryOfItsOwnOnce) {
    list.assign(0, 2, metricsOf(30));
    // Splits the entry 0 to 2 around position 1. The height 40.4 is stored as 40, and the
    // neighbours keep 30.
    list.setAt(1, qzsdk::qzSymbol("normal"), 40.4f, -6, 2);
    ASSERT_EQ(rangesOf(list), (Ranges{{0, 0}, {1, 1}, {2, 2}}));
    const auto& own = list.getEntries()[1];
    EXPECT_TRUE(own.isExplicit);
    EXPECT_FLOAT_EQ(own.metrics.lineHeight, 40);
    EXPECT_FLOAT_EQ(own.metrics.minHeight, 40);
    EXPECT_FLOAT_EQ(own.metrics.descent, -6);
    EXPECT_FLOAT_EQ(list.getEntries()[0].metrics.lineHeight, 30);
    EXPECT_FLOAT_EQ(list.getEntries()[2].metrics.lineHeight, 30);
    // A copy, so its size still tells the count from before the next call.
    const auto before = list.getEntries();
    list.setAt(1, qzsdk::qzSymbol("normal"), 40, -9, 2);  // same height: nothing changes
    ASSERT_EQ(list.getEntries().size(), before.size());
    EXPECT_FLOAT_EQ(list.getEntries()[1].metrics.descent, -6);
    // Outside every entry, the defaults' height changes nothing; another makes a new entry.
    list.setAt(9, qzsdk::qzSymbol("normal"), 20, 0, 2);
    EXPECT_EQ(list.getEntries().size(), 3u);
    // With 1 as the last argument the height 12 goes to minHeight while lineHeight becomes 1; with
    // 2, as above, both took the height.
    list.setAt(9, qzsdk::qzSymbol("normal"), 12, 0, 1);
    ASSERT_EQ(rangesOf(list).back(), std::make_pair(9, 9));
    EXPECT_FLOAT_EQ(list.getEntries().back().metrics.minHeight, 12);
    EXPECT_FLOAT_EQ(list.getEntries().back().metrics.lineHeight, 1);
}

TEST_F(LineMetricsListTest, CollectingMergesARangeAndSaysHowFarItReaches) {
    LineMetrics out;
    // With no entries the reach is one more than the length of 20; once an entry exists, a reach
    // to the end is 20.
    EXPECT_EQ(list.collect(0, 5, out, false), 21);  // no entries: the defaults
    EXPECT_FLOAT_EQ(out.lineHeight, 20);

    list.assign(3, 4, metricsOf(30));
    EXPECT_EQ(list.collect(0, 1, out, false), 3);  // before the entry: up to it
    EXPECT_FLOAT_EQ(out.lineHeight, 20);
    EXPECT_EQ(list.collect(3, 4, out, false), 5);  // the entry itself
    EXPECT_FLOAT_EQ(out.lineHeight, 30);
    EXPECT_EQ(list.collect(0, 5, out, false), 20);  // a gap before it: to the end
    EXPECT_FLOAT_EQ(out.lineHeight, 30);
    // The range starts inside the entry, so the reach stops just after its last position, 4,
    // although the range runs on to 8.
    EXPECT_EQ(list.collect(4, 8, out, false), 5);
    EXPECT_FLOAT_EQ(out.lineHeight, 30);

    list.setAt(10, qzsdk::qzSymbol("normal"), 50, -10, 2);
    // The comma operator runs collect first, drops its result, then reads the height it wrote.
    EXPECT_FLOAT_EQ((list.collect(10, 10, out, false), out.lineHeight), 50);
    list.collect(10, 10, out, true);  // explicit entries stand back for the defaults
    EXPECT_FLOAT_EQ(out.lineHeight, 20);
}

}  // namespace
}  // namespace qz

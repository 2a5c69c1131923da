#include <gtest/gtest.h>

#include "qz/tables/FallbackGroups.h"

namespace qz::fontaccess {
namespace {

TEST(FallbackGroups, RangeTableShape) {
    const auto& ranges = fallbackGroupRanges();
    ASSERT_EQ(ranges.size(), 341u);
    EXPECT_EQ(rangeStart(ranges.front()), 0u);
    EXPECT_EQ(rangeGroup(ranges.front()), groups::kLatin);
    EXPECT_EQ(rangeStart(ranges.back()), 0x110000u);
    EXPECT_EQ(rangeGroup(ranges.back()), groups::kEnd);
    for (size_t i = 1; i < ranges.size(); ++i) {
        EXPECT_LT(rangeStart(ranges[i - 1]), rangeStart(ranges[i])) << "entry " << i;
    }
    for (uint32_t entry : ranges) {
        EXPECT_EQ(entry >> 29, 0u);
        EXPECT_LE(rangeGroup(entry), 183);
    }
}

struct GroupCase {
    uint32_t codePoint;
    FallbackGroup group;
};

class FallbackGroupOf : public ::testing::TestWithParam<GroupCase> {};

TEST_P(FallbackGroupOf, MatchesTable) {
    EXPECT_EQ(int(fallbackGroupOf(GetParam().codePoint)), int(GetParam().group))
        << std::hex << GetParam().codePoint;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackGroupOf,
    ::testing::Values(GroupCase{0x41, 78}, GroupCase{0x2FF, 78}, GroupCase{0x300, 29},
                      GroupCase{0x370, 52}, GroupCase{0x3E2, 30}, GroupCase{0x3F0, 52},
                      GroupCase{0x1D2B, 34}, GroupCase{0x1D2C, 78}, GroupCase{0x3000, 21},
                      GroupCase{0x3041, 68}, GroupCase{0x3251, 46}, GroupCase{0x4E00, 18},
                      GroupCase{0x20000, 19}, GroupCase{0xFF64, 68}, GroupCase{0xFF63, 21},
                      GroupCase{0xFFE0, 21}, GroupCase{0x1F600, 45}, GroupCase{0x1F700, 154},
                      GroupCase{0x1F900, 45}, GroupCase{0xD800, 181}, GroupCase{0xE000, 180},
                      GroupCase{0x10FFFF, 180}, GroupCase{0x110000, 183},
                      GroupCase{0xFFFFFFFF, 183}, GroupCase{0x1ED00, 129}, GroupCase{0x1ECC0, 181},
                      GroupCase{0x20AC, 80}, GroupCase{0xFE0F, 182}, GroupCase{0x0, 78}));

// The lookup must give the group of the last entry whose start is not above the code point.
TEST(FallbackGroups, LookupAgreesWithLinearScanEverywhere) {
    const auto& ranges = fallbackGroupRanges();
    size_t entry = 0;
    for (uint32_t c = 0; c < 0x110000; ++c) {
        while (entry + 1 < ranges.size() && rangeStart(ranges[entry + 1]) <= c) ++entry;
        ASSERT_EQ(fallbackGroupOf(c), rangeGroup(ranges[entry])) << std::hex << c;
    }
}

}  // namespace
}  // namespace qz::fontaccess

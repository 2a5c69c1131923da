// Tests of the fallback group table: its shape, its classes, and its agreement with ICU's
// Unicode blocks.
#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "qz/fonts/FallbackGroups.h"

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

// Checked against ICU's block map, which knows nothing of the table. A class may start only
// where a Unicode block starts, or at one of the known splits inside a block; the code points
// outside every block of the table's Unicode version belong to no block.
constexpr uint32_t kSplitsInsideBlocks[] = {
    0x03E2,  0x03F0,                           // Coptic letters of Greek and Coptic
    0x1D26,  0x1D2B,  0x1D2C, 0x1D5D, 0x1D62,  // Greek, Cyrillic and Latin phonetic letters
    0x1D66,  0x1D6B,  0x1D78, 0x1D79,
    0x1F1E6,                                           // regional indicators
    0x3220,  0x3251,  0x3260, 0x3280, 0x32B1, 0x32D0,  // enclosed CJK letters and months
    0xFB10,  0xFB1D,                                   // Armenian and Hebrew presentation forms
    0x11740, 0x13440,                                  // ends of blocks that later Unicode grew
    0x40000,                                           // the end of the third ideographic plane
    0xFF64,  0xFFA0,  0xFFE0,                          // halfwidth and fullwidth forms
};
// The last block code of the table's Unicode version (13.0): later ICU versions add blocks
// after it, in space the table classes as no block.
constexpr int kLastBlockOfTheTable = UBLOCK_YEZIDI;
// Where the table's blocks and ICU's differ on purpose: blocks that later Unicode grew into
// space that was no block, and the second and third (ideographic) planes, which the table
// classes whole, gaps between their blocks included.
bool grownOrWholePlane(uint32_t c) {
    return (c >= 0x11740 && c < 0x11750) || (c >= 0x13440 && c < 0x13460) ||
           (c >= 0x20000 && c < 0x40000);
}

TEST(FallbackGroups, ClassesChangeOnlyAtUnicodeBlockStarts) {
    const auto& ranges = fallbackGroupRanges();
    const std::set<uint32_t> splits(std::begin(kSplitsInsideBlocks), std::end(kSplitsInsideBlocks));
    for (size_t i = 1; i + 1 < ranges.size(); ++i) {
        const uint32_t start = rangeStart(ranges[i]);
        const bool blockStarts =
            ublock_getCode(UChar32(start)) != ublock_getCode(UChar32(start - 1));
        EXPECT_TRUE(blockStarts || splits.count(start) != 0) << std::hex << start;
    }
    for (uint32_t split : splits) {
        EXPECT_EQ(rangeStart(ranges[size_t(std::upper_bound(ranges.begin(), ranges.end(), split,
                                                            [](uint32_t c, uint32_t e) {
                                                                return c < rangeStart(e);
                                                            }) -
                                           ranges.begin()) -
                                    1]),
                  split)
            << std::hex << split;
    }
}

TEST(FallbackGroups, CodePointsOutsideTheTablesBlocksHaveNoBlock) {
    for (uint32_t c = 0; c < 0x110000; ++c) {
        const int block = ublock_getCode(UChar32(c));
        const bool known = block != UBLOCK_NO_BLOCK && block <= kLastBlockOfTheTable;
        const FallbackGroup group = fallbackGroupOf(c);
        if (grownOrWholePlane(c)) {
            ASSERT_EQ(int(group), c >= 0x20000 ? int(groups::kCjkIdeographsSupplementary)
                                               : int(groups::kNoBlock))
                << std::hex << c;
        } else if (!known) {
            ASSERT_EQ(int(group), int(groups::kNoBlock)) << std::hex << c;
        } else if (block == UBLOCK_HIGH_SURROGATES || block == UBLOCK_LOW_SURROGATES ||
                   block == UBLOCK_HIGH_PRIVATE_USE_SURROGATES ||
                   block == UBLOCK_SMALL_KANA_EXTENSION) {
            // Blocks the table leaves unclassed.
            ASSERT_EQ(int(group), int(groups::kNoBlock)) << std::hex << c;
        } else {
            ASSERT_NE(int(group), int(groups::kNoBlock)) << std::hex << c;
        }
    }
    EXPECT_EQ(fallbackGroupOf(0x110000), groups::kEnd);
}

}  // namespace
}  // namespace qz::fontaccess

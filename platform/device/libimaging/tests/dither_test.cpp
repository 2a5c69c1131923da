// Dithering: the ordered pattern, the quantisation levels, the rectangle and the refusals.
#include <gtest/gtest.h>

#include <set>

#include "imaging.h"

namespace {

TEST(Dithering, OrderedMethodReproducesTheThresholdPatternAtAnyDepth) {
    for (int bits : {1, 2, 4, 8}) {
        std::vector<unsigned char> img(32 * 20, 128);
        ASSERT_EQ(VG_DitherRAW(img.data(), 32, 20, 32, bits, 3, 0, 0, 32, 20), 1);
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 32; ++c)
                ASSERT_EQ(img[r * 32 + c], VG_BayerMatrix16[r % 16][c % 16] <= 128 ? 255 : 0)
                    << bits << " " << r << "," << c;
    }
}

TEST(Dithering, DiffusionKeepsOnlyTheDepthsLevels) {
    std::vector<unsigned char> ramp(64 * 8);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<unsigned char>(i * 3);
    struct Row {
        int bits;
        std::set<int> allowed;  // empty: unchanged
    } rows[] = {{8, {}}, {1, {0, 255}}, {2, {0, 85, 170, 255}}};
    for (int method : {0, 1, 2}) {
        for (const Row& r : rows) {
            auto img = ramp;
            ASSERT_EQ(VG_DitherRAW(img.data(), 64, 8, 64, r.bits, method, 0, 0, 64, 8), 1);
            if (r.allowed.empty()) {
                EXPECT_EQ(img, ramp) << method;
                continue;
            }
            for (unsigned char v : img) ASSERT_TRUE(r.allowed.count(v)) << method << " " << int(v);
        }
        auto img = ramp;
        VG_DitherRAW(img.data(), 64, 8, 64, 4, method, 0, 0, 64, 8);
        for (unsigned char v : img) ASSERT_EQ(v % 17, 0) << method;
    }
}

TEST(Dithering, OnlyTheRectangleChanges) {
    for (int method : {0, 1, 2, 3}) {
        std::vector<unsigned char> img(16 * 16, 100);
        ASSERT_EQ(VG_DitherRAW(img.data(), 16, 16, 16, 1, method, 4, 4, 8, 8), 1);
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c)
                if (r < 4 || r >= 12 || c < 4 || c >= 12) {
                    ASSERT_EQ(img[r * 16 + c], 100);
                }
        std::vector<unsigned char> same(16 * 16, 100);
        ASSERT_EQ(VG_DitherRAW(same.data(), 16, 16, 16, 1, method, 2, 2, 0, 5), 1);
        EXPECT_EQ(same, std::vector<unsigned char>(16 * 16, 100));
    }
    // Height 1: Sierra Lite pushes error only to the right.
    unsigned char line[4] = {100, 100, 100, 100};
    VG_DitherRAW(line, 4, 1, 4, 1, 0, 0, 0, 4, 1);
    EXPECT_EQ(std::vector<unsigned char>(line, line + 4),
              (std::vector<unsigned char>{0, 255, 0, 0}));
}

TEST(Dithering, PackedFourBitMethodUsesItsOwnLevels) {
    std::vector<unsigned char> packed(8 * 4 / 2, 0x77);
    ASSERT_EQ(VG_DitherRAW(packed.data(), 8, 4, 8, 2, 4, 0, 0, 8, 4), 1);
    std::set<int> seen;
    for (unsigned char b : packed) seen.insert(b >> 4), seen.insert(b & 15);
    for (int v : seen) EXPECT_TRUE(v == 5 || v == 10) << v;
}

TEST(Dithering, BadArgumentsAreRefused) {
    unsigned char img[4] = {1, 2, 3, 4};
    testing::internal::CaptureStderr();
    EXPECT_EQ(VG_DitherRAW(img, 2, 2, 2, 3, 0, 0, 0, 2, 2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(VG_DitherRAW(img, 2, 2, 2, 1, 5, 0, 0, 2, 2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown dither type\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(VG_DitherRAW(img, 2, 2, 2, 1, 0, 1, 0, 2, 2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Subregion out of bounds\n");
    EXPECT_EQ(VG_DitherRAW(nullptr, 2, 2, 2, 1, 0, 0, 0, 2, 2), 0);
    EXPECT_EQ(std::vector<unsigned char>(img, img + 4), (std::vector<unsigned char>{1, 2, 3, 4}));
}

}  // namespace

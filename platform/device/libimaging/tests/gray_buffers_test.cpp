// Gray formulas, packed 4-bit buffers, scaling, resampling, gray BMP files and gray images.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "imaging.h"

namespace {

TEST(GrayFormulas, RgbRowsUseTheirFormulas) {
    unsigned char rgb[7 * 3];
    for (int i = 0; i < 21; ++i) rgb[i] = static_cast<unsigned char>(i * 12);
    unsigned char out[7];
    EXPECT_EQ(VG_RGB24ToY8(rgb, out, 7), 1);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(out[i], (77 * rgb[3 * i] + 150 * rgb[3 * i + 1] + 29 * rgb[3 * i + 2]) >> 8);

    // 32-bit pixels: the wide formula for runs of 32 or more, the table formula otherwise.
    unsigned char bgrx[40 * 4];
    for (int i = 0; i < 40; ++i) bgrx[4 * i] = 10, bgrx[4 * i + 1] = 200, bgrx[4 * i + 2] = 90;
    const int wide = (28 * 10 + 151 * 200 + 77 * 90) >> 8;
    const int table = (153 * 90 + 300 * 200 + (58 * 10 + 255)) >> 9;
    ASSERT_NE(wide, table);
    unsigned char g[40];
    imagexRGB32ToGrayscale(g, bgrx, 40, 4);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(g[i], wide) << i;
    imagexRGB32ToGrayscale(g, bgrx, 31, 4);
    for (int i = 0; i < 31; ++i) EXPECT_EQ(g[i], table) << i;
    imagexRGB32ToGrayscale(g, bgrx, 37, 4);
    EXPECT_EQ(g[31], wide);
    EXPECT_EQ(g[32], table);  // the tail after the last whole group of 8
    unsigned char white[4 * 40], black[4 * 40] = {};
    std::fill(white, white + 160, 255);
    for (int n : {40, 31}) {
        imagexRGB32ToGrayscale(g, white, n, 4);
        EXPECT_EQ(g[0], 255);
        imagexRGB32ToGrayscale(g, black, n, 4);
        EXPECT_EQ(g[0], 0);
    }
}

TEST(PackedGray, NibblesExpandAndPackAtAnyParity) {
    unsigned char packed = 0x3C, wide[2];
    ASSERT_EQ(VG_4bitTo8bitRAW(&packed, 2, 1, 0, 0, 2, 1, wide, 2), 1);
    EXPECT_EQ(wide[0], 0x33);
    EXPECT_EQ(wide[1], 0xCC);
    // A 3 x 2 rectangle at an odd column of an 8-wide buffer, packed and expanded again.
    unsigned char src[8 * 2];
    for (int i = 0; i < 16; ++i) src[i] = static_cast<unsigned char>(i * 16 + 5);
    unsigned char nibbles[4] = {}, back[6] = {};
    ASSERT_EQ(VG_8bitTo4bitRAW(src, 8, 2, 1, 0, 3, 2, nibbles, 3), 1);
    ASSERT_EQ(VG_4bitTo8bitRAW(nibbles, 3, 2, 0, 0, 3, 2, back, 3), 1);
    const int cols[] = {1, 2, 3};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(back[r * 3 + c], (src[r * 8 + cols[c]] >> 4) * 17) << r << "," << c;
    int size = 0;
    unsigned char* buffer = VG_Get4bitBuffer(3, 3, &size);
    EXPECT_EQ(size, 5);
    free(buffer);
}

TEST(PackedGray, RectanglesOutsideTheBufferAreRefused) {
    unsigned char buf[16] = {};
    struct Row {
        int x, y, w, h;
    } rows[] = {{-1, 0, 2, 2}, {0, -4, 2, 6}, {3, 0, 2, 1}, {0, 0, -1, 1}, {0, 3, 1, 2}};
    for (const Row& r : rows) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(VG_InvertRAW(buf, 4, 4, r.x, r.y, r.w, r.h), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Subregion out of bounds\n");
    }
    EXPECT_EQ(VG_InvertRAW(buf, 4, 4, 1, 1, 2, 2), 1);
    EXPECT_EQ(buf[5], 255);
    EXPECT_EQ(buf[4], 0);
    EXPECT_EQ(VG_InvertRAW(nullptr, 4, 4, 0, 0, 1, 1), 0);
}

TEST(Scaling, NearestNeighbourPicksRowsAndColumns) {
    unsigned char src[10 * 6];
    for (int i = 0; i < 60; ++i) src[i] = static_cast<unsigned char>(i);
    unsigned char down[4];
    ASSERT_EQ(VG_ScaleNearestNeighbor8bit(src, 10, 6, 1, 1, 4, 4, down, 2, 2), 1);
    EXPECT_EQ(down[0], 11);
    EXPECT_EQ(down[1], 13);
    EXPECT_EQ(down[2], 31);
    EXPECT_EQ(down[3], 33);
    unsigned char up[2 * 4];
    ASSERT_EQ(VG_ScaleNearestNeighbor8bit(src, 10, 6, 0, 0, 2, 2, up, 2, 4), 1);
    EXPECT_EQ(std::vector<unsigned char>(up, up + 8),
              (std::vector<unsigned char>{0, 1, 0, 1, 10, 11, 10, 11}));
    unsigned char packed[4] = {0x01, 0x23, 0x45, 0x67}, half[1] = {0xFF};
    ASSERT_EQ(VG_ScaleNearestNeighbor4bit(packed, 4, 2, 0, 0, 4, 2, half, 2, 1), 1);
    EXPECT_EQ(half[0], 0x02);
}

TEST(Resampling, SameSizeKeepsPixelsAndTheMarkerIsDrawn) {
    std::vector<unsigned char> src(100 * 100), dst(100 * 100);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 7);
    VG_Resampler(src.data(), 100, 100, 100, dst.data(), 100, 100, 100, 0, 1, 1, 0);
    EXPECT_EQ(dst, src);
    VG_Resampler(src.data(), 100, 100, 100, dst.data(), 100, 100, 100, 0, 1, 1, 1);
    EXPECT_EQ(dst[64 * 100 + 64], 255);
    EXPECT_EQ(dst[64 * 100 + 65], 0);
    // A flat picture stays flat through both filters and any ratio, and sizes that do not
    // fit change nothing.
    std::vector<unsigned char> flat(90 * 70, 130), small(37 * 23, 0);
    for (int lanczos : {0, 1}) {
        VG_Resampler(flat.data(), 90, 70, 90, small.data(), 37, 23, 37, lanczos, 1, 1, 0);
        for (unsigned char v : small) ASSERT_NEAR(v, 130, 3);  // truncated weights
    }
    std::vector<unsigned char> untouched(small);
    VG_Resampler(flat.data(), 90, 70, 90, small.data(), 37, 23, 37, 0, 3, 3, 0);
    EXPECT_EQ(small, untouched);
}

TEST(GrayBmp, BottomUpRowsPaddedAndTurned) {
    unsigned char px[5 * 2 * 4] = {};
    for (int i = 0; i < 5; ++i) px[4 * i] = px[4 * i + 1] = px[4 * i + 2] = 255;  // top row white
    unsigned char* bmp = nullptr;
    size_t size = 0;
    ASSERT_EQ(vexo33_image_rgb32_to_bmp_gray(px, 5, 2, 20, &bmp, &size), 0);
    EXPECT_EQ(size, 1094u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[10], 0x36);
    EXPECT_EQ(bmp[11], 0x04);
    EXPECT_EQ(bmp[54 + 4 * 200], 200);
    EXPECT_EQ(bmp[1078], 0);        // first stored row: the bottom one
    EXPECT_EQ(bmp[1078 + 8], 255);  // then the top one
    EXPECT_EQ(bmp[1078 + 5], 0);    // padding
    EXPECT_EQ(vexo33_image_bmp_gray_translate(bmp, 1), 1);
    EXPECT_EQ(bmp[1078], 0);
    EXPECT_EQ(vexo33_image_bmp_gray_translate(bmp, 0), 0);
    EXPECT_EQ(bmp[1078], 0);  // the padding moved to the row start
    EXPECT_EQ(bmp[1078 + 3], 255);
    free(bmp);
    EXPECT_EQ(vexo33_image_rgb32_to_bmp_gray(px, 0, 2, 20, &bmp, &size), 1);
}

TEST(GrayImage, AccessorsStayInside) {
    UCharImage* image = UCharImageNew(4, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(UCharImageGetPixel(image, 4, 0), nullptr);
    EXPECT_EQ(UCharImageGetPixel(image, 0, -1), nullptr);
    EXPECT_EQ(UCharImageSetPixel(image, 3, 2, 9), 0);
    EXPECT_EQ(*UCharImageGetPixel(image, 3, 2), 9);
    EXPECT_EQ(UCharImageGetRow(image, 3), nullptr);
    EXPECT_EQ(UCharImageSetPixel(nullptr, 0, 0, 1), 1);
    UCharImage* copy = UCharImageNew(4, 3);
    UCharImageCopy(image, copy);
    EXPECT_EQ(copy->data[11], 9);
    EXPECT_EQ(UCharImageNew(0, 3), nullptr);
    UCharImageFree(&image);
    UCharImageFree(&copy);
    EXPECT_EQ(image, nullptr);
    UCharImageFree(nullptr);
}

}  // namespace

// The gray decoders: colour types and depths, alignment, and the failures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "imaging.h"
#include "picture_writers.h"

namespace {

using imagingtest::writeBytes;
using imagingtest::writeJpeg;
using imagingtest::writePng;

struct Decoded {
    int ok = 0;
    std::vector<unsigned char> pixels;  // rows without padding
    int width = 0, height = 0, stride = 0;
};

Decoded decode(int (*decoder)(const char*, int, unsigned char**, int*, int*, int*),
               const std::string& path, int alignment = 0) {
    Decoded d;
    unsigned char* buffer = nullptr;
    d.ok = decoder(path.c_str(), alignment, &buffer, &d.width, &d.height, &d.stride);
    if (d.ok) {
        for (int y = 0; y < d.height; ++y)
            d.pixels.insert(d.pixels.end(), buffer + y * d.stride, buffer + y * d.stride + d.width);
        free(buffer);
    }
    return d;
}

TEST(PngDecoding, EveryColourTypeComesOutAsGray) {
    int r = 200, g = 100, b = 50;
    int rgbGray = (77 * r + 150 * g + 29 * b) >> 8;
    struct Row {
        const char* name;
        int width, height, type, depth;
        std::vector<int> samples, palette;
        std::vector<unsigned char> want;
    } rows[] = {
        {"gray 8", 3, 1, 0, 8, {0, 128, 255}, {}, {0, 128, 255}},
        {"gray 2", 4, 1, 0, 2, {0, 1, 2, 3}, {}, {0, 85, 170, 255}},
        {"gray 4", 3, 2, 0, 4, {0, 1, 15, 2, 3, 4}, {}, {0, 17, 255, 34, 51, 68}},
        {"gray alpha", 2, 1, 4, 8, {10, 0, 20, 255}, {}, {10, 20}},
        {"rgb 16",
         1,
         1,
         2,
         16,
         {r * 257, g * 257, b * 257},
         {},
         {static_cast<unsigned char>(rgbGray)}},
        {"rgba", 1, 1, 6, 8, {r, g, b, 7}, {}, {static_cast<unsigned char>(rgbGray)}},
        {"palette 8",
         3,
         1,
         3,
         8,
         {0, 1, 1},
         {255, 255, 255, r, g, b},
         {255, static_cast<unsigned char>(rgbGray), static_cast<unsigned char>(rgbGray)}},
        {"palette 1", 3, 1, 3, 1, {1, 0, 1}, {0, 0, 0, 255, 255, 255}, {255, 0, 255}},
        // Index 3 lies past a two-entry palette: black, not memory past the table.
        {"palette past end", 2, 1, 3, 2, {1, 3}, {0, 0, 0, 255, 255, 255}, {255, 0}},
    };
    for (const Row& row : rows) {
        std::string path = writePng(row.name, row.width, row.height, row.type, row.depth,
                                    row.samples, row.palette);
        Decoded d = decode(VG_DecodePNGImageFile2Gray, path, 8);
        ASSERT_EQ(d.ok, 1) << row.name;
        EXPECT_EQ(d.stride, 8) << row.name;
        EXPECT_EQ(d.pixels, row.want) << row.name;
        unlink(path.c_str());
    }
}

TEST(JpegDecoding, GrayRowsAlignedAndTruncatedFilesRefused) {
    std::vector<unsigned char> gray(100 * 10, 200);
    std::string path = writeJpeg("plain.jpg", 100, 10, gray);
    Decoded d = decode(VG_DecodeJPGImageFile2Gray, path, 16);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.stride, 112);
    EXPECT_EQ(d.width, 100);
    EXPECT_NEAR(d.pixels[500], 200, 2);
    std::string cut = writeJpeg("cut.jpg", 100, 10, gray, 200);
    EXPECT_EQ(decode(VG_DecodeJPGImageFile2Gray, cut, 16).ok, 0);
    unlink(path.c_str());
    unlink(cut.c_str());
}

TEST(Decoding, BadInputsFailAndLeaveTheOutputsAlone) {
    std::string png = writePng("ok.png", 2, 2, 0, 8, {1, 2, 3, 4});
    std::string empty = writeBytes("empty.png", "");
    std::string junk = writeBytes("junk.bpg", "BPG\xfb not really a picture");
    struct Row {
        const char* name;
        int (*decoder)(const char*, int, unsigned char**, int*, int*, int*);
        std::string path;
        int alignment;
    } rows[] = {
        {"alignment not a power of two", VG_DecodePNGImageFile2Gray, png, 3},
        {"empty png", VG_DecodePNGImageFile2Gray, empty, 0},
        {"empty jpeg", VG_DecodeJPGImageFile2Gray, empty, 0},
        {"png as jpeg", VG_DecodeJPGImageFile2Gray, png, 0},
        {"missing", VG_DecodeBPGImageFile2Gray, "/nonexistent/x.bpg", 0},
        {"not a bpg", VG_DecodeBPGImageFile2Gray, junk, 0},
    };
    for (const Row& r : rows) {
        unsigned char* buffer = reinterpret_cast<unsigned char*>(0x1);
        int w = -7, h = -7, s = -7;
        EXPECT_EQ(r.decoder(r.path.c_str(), r.alignment, &buffer, &w, &h, &s), 0) << r.name;
        EXPECT_EQ(w, -7) << r.name;
        EXPECT_EQ(buffer, reinterpret_cast<unsigned char*>(0x1)) << r.name;
    }
    unlink(png.c_str());
    unlink(empty.c_str());
    unlink(junk.c_str());
}

}  // namespace

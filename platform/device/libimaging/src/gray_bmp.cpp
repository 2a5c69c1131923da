// The in-memory 8-bit gray BMP: built from 32-bit RGB rows, and turned by 180 degrees.
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "imaging.h"
#include "imaging_internal.h"

namespace {

// Builds a complete 8-bit BMP with a gray palette in one allocated block, and reverses the pixels
// of such a block in place. Both functions return 0 on success and 1 on failure. Pixels start
// after 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes: 14 + 40 +
// 1024 = 1078.
constexpr size_t kBmpHeaderBytes = 1078;

void putLe(unsigned char* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t getLe32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

extern "C" {

int vexo33_image_rgb32_to_bmp_gray(const unsigned char* source, int width, int height,
                                   int sourceStride, unsigned char** bmp, size_t* size) {
    if (!bmp || !size || !source || width <= 0 || height <= 0) return 1;
    if (int64_t{width} * height > imaging::kMaxDecodedPixels * 4) return 1;
    // BMP rows are padded to a multiple of 4 bytes: a width of 10 takes 12.
    size_t rowSize = (static_cast<size_t>(width) + 3) & ~size_t{3};
    size_t total = static_cast<size_t>(height) * rowSize + kBmpHeaderBytes;
    // Zeroed memory supplies the header fields not written below, the fourth palette bytes and the
    // row padding.
    auto* out = static_cast<unsigned char*>(calloc(total, 1));
    if (!out) return 1;
    out[0] = 'B', out[1] = 'M';
    putLe(out + 2, static_cast<uint32_t>(total), 4);
    putLe(out + 10, kBmpHeaderBytes, 4);
    putLe(out + 14, 40, 4);
    putLe(out + 18, static_cast<uint32_t>(width), 4);
    putLe(out + 22, static_cast<uint32_t>(height), 4);
    putLe(out + 26, 1, 2);
    putLe(out + 28, 8, 2);
    for (int i = 0; i < 256; ++i) {
        unsigned char* entry = out + 54 + 4 * i;
        entry[0] = entry[1] = entry[2] = static_cast<unsigned char>(i);
    }
    // A positive BMP height means the bottom row is stored first, so the source is read from its
    // last row up.
    for (int row = 0; row < height; ++row)
        imagexRGB32ToGrayscale(out + kBmpHeaderBytes + row * rowSize,
                               source + int64_t{height - 1 - row} * sourceStride, width, 4);
    *bmp = out;
    *size = total;
    return 0;
}

int vexo33_image_bmp_gray_translate(unsigned char* bmp, int mode) {
    if (!bmp || bmp[0] != 'B' || bmp[1] != 'M' || mode != 0) return 1;
    uint32_t width = getLe32(bmp + 18), height = getLe32(bmp + 22);
    // Sizes come from the header, so the block must hold all the rows it announces.
    size_t count = static_cast<size_t>(height) * ((width + 3) & ~3u);
    std::reverse(bmp + kBmpHeaderBytes, bmp + kBmpHeaderBytes + count);
    return 0;
}

}  // extern "C"

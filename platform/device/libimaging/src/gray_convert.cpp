// Gray arithmetic, packed 4-bit conversions, inversion and nearest-neighbour scaling.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "imaging.h"
#include "imaging_internal.h"

namespace {

// Converts pixels between RGB, 8-bit gray and packed 4-bit gray, and inverts or scales rectangles
// of them. Packed pixels are numbered through the whole buffer, row times pitch plus column, high
// nibble first, so a row can begin inside a byte. The rectangle functions test their bounds with
// subregionValid before touching pixels and return 1 on success, 0 on failure. The decoders use
// alignedStride to limit sizes before they allocate.
struct GrayTables {
    int32_t red[256], green[256], blue[256];
    GrayTables() {
        for (int i = 0; i < 256; ++i) red[i] = 153 * i, green[i] = 300 * i, blue[i] = 255 + 58 * i;
    }
};
const GrayTables kGrayTables;

inline int nibbleAt(const unsigned char* p, int64_t index) {
    unsigned char b = p[index / 2];
    return index & 1 ? b & 0x0F : b >> 4;
}

inline void putNibble(unsigned char* p, int64_t index, int value) {
    unsigned char& b = p[index / 2];
    b = index & 1 ? static_cast<unsigned char>((b & 0xF0) | (value & 0x0F))
                  : static_cast<unsigned char>((b & 0x0F) | (value << 4));
}

}  // namespace

namespace imaging {

bool subregionValid(int W, int H, int x, int y, int w, int h) {
    // Widened to 64 bits so that x + w cannot overflow. Empty rectangles are accepted, even at the
    // far edge.
    if (x >= 0 && y >= 0 && w >= 0 && h >= 0 && int64_t{x} + w <= W && int64_t{y} + h <= H)
        return true;
    fputs("Subregion out of bounds\n", stderr);
    return false;
}

bool alignedStride(int width, int height, int alignment, int* stride) {
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxDecodedPixels) return false;
    if (alignment <= 0) {
        *stride = width;
        return true;
    }
    // A power of two has a single bit set, which the rounding mask below relies on. Width 10 with
    // alignment 4 gives (10 + 3) & ~3 = 12.
    if (alignment & (alignment - 1)) return false;
    int64_t s = (int64_t{width} + alignment - 1) & ~int64_t{alignment - 1};
    // Limits the padded size as well, since a large alignment can make a narrow picture's rows
    // huge; it also keeps the stride within an int.
    if (s * height > kMaxDecodedPixels * 2) return false;
    *stride = static_cast<int>(s);
    return true;
}

}  // namespace imaging

extern "C" {

int VG_RGB24ToY8(const unsigned char* s, unsigned char* d, int count) {
    for (int i = 0; i < count; ++i, s += 3)
        d[i] = static_cast<unsigned char>((77 * s[0] + 150 * s[1] + 29 * s[2]) >> 8);
    return 1;
}

void imagexRGB32ToGrayscale(unsigned char* d, const unsigned char* s, int count, int step) {
    if (count <= 0 || !d || !s) return;
    // From 32 pixels up, whole groups of 8 use the direct formula and the rest use the tables: 37
    // pixels split into 32 and 5. The two round differently, so moving the boundary changes
    // output: pure blue of 255 gives 27 here and 29 from the tables.
    int wide = count >= 32 ? count & ~7 : 0;
    for (int g = 0; g < wide; g += 8) {
        const unsigned char* p = s + int64_t{g} * step;
        for (int k = 0; k < 8; ++k, p += 4)
            d[g + k] = static_cast<unsigned char>((28 * p[0] + 151 * p[1] + 77 * p[2]) >> 8);
    }
    // The table weights add up to 511, and the 255 built into the blue table makes up the
    // difference: white gives (511 * 255 + 255) >> 9 = 255.
    for (int k = wide; k < count; ++k) {
        const unsigned char* p = s + int64_t{k} * step;
        d[k] = static_cast<unsigned char>(
            (kGrayTables.red[p[2]] + kGrayTables.green[p[1]] + kGrayTables.blue[p[0]]) >> 9);
    }
}

unsigned char* VG_Get4bitBuffer(int width, int height, int* size) {
    if (width <= 0 || height <= 0 || !size) return nullptr;
    int64_t pixels = int64_t{width} * height;
    if (pixels > imaging::kMaxDecodedPixels * 4) return nullptr;
    // An odd pixel count needs one more byte for the last nibble: 5 pixels take 3 bytes. The
    // contents are not initialized.
    int64_t bytes = pixels / 2 + (pixels & 1);
    auto* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(bytes)));
    if (buffer) *size = static_cast<int>(bytes);
    return buffer;
}

int VG_4bitTo8bitRAW(const unsigned char* src, int width, int height, int x, int y, int w, int h,
                     unsigned char* dst, int dstStride) {
    if (!src || !dst) return 0;
    if (!imaging::subregionValid(width, height, x, y, w, h)) return 0;
    for (int r = 0; r < h; ++r) {
        int64_t index = int64_t{y + r} * width + x;
        unsigned char* out = dst + int64_t{r} * dstStride;
        // Multiplying by 17 copies the nibble into both halves, so 15 becomes 255 and 0 stays 0.
        for (int k = 0; k < w; ++k)
            out[k] = static_cast<unsigned char>(nibbleAt(src, index + k) * 17);
    }
    return 1;
}

// Each pixel lands in the nibble its destination index selects, so sub-rectangles of any
// parity pack correctly.
int VG_8bitTo4bitRAW(const unsigned char* src, int width, int height, int x, int y, int w, int h,
                     unsigned char* dst, int dstPitch) {
    if (!src || !dst) return 0;
    if (!imaging::subregionValid(width, height, x, y, w, h)) return 0;
    dst[0] = 0;
    int64_t n = 0;
    for (int r = 0; r < h; ++r) {
        const unsigned char* in = src + int64_t{y + r} * width + x;
        for (int k = 0; k < w; ++k, ++n) {
            unsigned char& b = dst[n / 2];
            // An even pixel writes the whole byte and clears the low half; the odd one after it
            // fills that half and keeps the high one. 0xAB followed by 0xCD gives 0xAC.
            b = n & 1 ? static_cast<unsigned char>((b & 0xF0) | (in[k] >> 4))
                      : static_cast<unsigned char>(in[k] & 0xF0);
        }
        // Skips to the next row's first pixel. The destination pitch is in pixels, so an odd one
        // starts alternate rows on a low nibble.
        n += dstPitch - w;
    }
    return 1;
}

int VG_InvertRAW(unsigned char* buffer, int pitch, int height, int x, int y, int w, int h) {
    if (!buffer) return 0;
    if (!imaging::subregionValid(pitch, height, x, y, w, h)) return 0;
    for (int r = 0; r < h; ++r) {
        unsigned char* p = buffer + int64_t{y + r} * pitch + x;
        // Flipping the bits of a byte equals 255 minus its value.
        for (int k = 0; k < w; ++k) p[k] = static_cast<unsigned char>(~p[k]);
    }
    return 1;
}

int VG_ScaleNearestNeighbor8bit(const unsigned char* src, int pitch, int height, int x, int y,
                                int w, int h, unsigned char* dst, int dw, int dh) {
    if (!src || !dst || dw <= 0 || dh <= 0) return 0;
    if (!imaging::subregionValid(pitch, height, x, y, w, h)) return 0;
    int64_t previous = -1;
    for (int i = 0; i < dh; ++i) {
        int64_t row = int64_t{i} * h / dh;
        unsigned char* out = dst + int64_t{i} * dw;
        // When enlarging, neighbouring output rows can share a source row, and the finished one is
        // copied. Height 2 to 4 reads rows 0, 0, 1, 1. The initial -1 keeps the first row from
        // matching.
        if (row == previous) {
            memcpy(out, out - dw, static_cast<size_t>(dw));
            continue;
        }
        const unsigned char* in = src + (y + row) * pitch + x;
        for (int j = 0; j < dw; ++j) out[j] = in[int64_t{j} * w / dw];
        previous = row;
    }
    return 1;
}

int VG_ScaleNearestNeighbor4bit(const unsigned char* src, int pitch, int height, int x, int y,
                                int w, int h, unsigned char* dst, int dw, int dh) {
    if (!src || !dst || dw <= 0 || dh <= 0) return 0;
    if (!imaging::subregionValid(pitch, height, x, y, w, h)) return 0;
    dst[0] = 0;
    for (int i = 0; i < dh; ++i) {
        int64_t row = y + int64_t{i} * h / dh;
        for (int j = 0; j < dw; ++j) {
            // Source position as a nibble index. Destination rows follow each other without
            // padding, dw nibbles apiece, so an odd dw makes two rows share a byte.
            int64_t from = row * pitch + x + int64_t{j} * w / dw;
            putNibble(dst, int64_t{i} * dw + j, nibbleAt(src, from));
        }
    }
    return 1;
}

}  // extern "C"

// Dithering of a sub-rectangle in place: error diffusion (Sierra Lite, two-row Sierra,
// Atkinson-style, Sierra Lite on packed 4-bit data) and 16 x 16 ordered thresholds.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "imaging.h"
#include "imaging_internal.h"

// Reduces a rectangle of an image in place to fewer gray levels. VG_DitherRAW checks its
// arguments, has dither_init choose a level table, runs the function for the method and releases
// the job. The diffusion methods go left to right and top to bottom, replace a pixel by its level
// and push the error onto neighbours not yet visited. For 8-bit pixels that error is added to the
// image itself, for packed 4-bit pixels it is kept in two side rows. The ordered method compares
// each pixel with this matrix and carries no error.
extern "C" const unsigned char VG_BayerMatrix16[16][16] = {
    {1, 235, 59, 219, 15, 231, 55, 215, 2, 232, 56, 216, 12, 228, 52, 212},
    {129, 65, 187, 123, 143, 79, 183, 119, 130, 66, 184, 120, 140, 76, 180, 116},
    {33, 193, 17, 251, 47, 207, 31, 247, 34, 194, 18, 248, 44, 204, 28, 244},
    {161, 97, 145, 81, 175, 111, 159, 95, 162, 98, 146, 82, 172, 108, 156, 92},
    {9, 225, 49, 209, 5, 239, 63, 223, 10, 226, 50, 210, 6, 236, 60, 220},
    {137, 73, 177, 113, 133, 69, 191, 127, 138, 74, 178, 114, 134, 70, 188, 124},
    {41, 201, 25, 241, 37, 197, 21, 255, 42, 202, 26, 242, 38, 198, 22, 252},
    {169, 105, 153, 89, 165, 101, 149, 85, 170, 106, 154, 90, 166, 102, 150, 86},
    {3, 233, 57, 217, 13, 229, 53, 213, 0, 234, 58, 218, 14, 230, 54, 214},
    {131, 67, 185, 121, 141, 77, 181, 117, 128, 64, 186, 122, 142, 78, 182, 118},
    {35, 195, 19, 249, 45, 205, 29, 245, 32, 192, 16, 250, 46, 206, 30, 246},
    {163, 99, 147, 83, 173, 109, 157, 93, 160, 96, 144, 80, 174, 110, 158, 94},
    {11, 227, 51, 211, 7, 237, 61, 221, 8, 224, 48, 208, 4, 238, 62, 222},
    {139, 75, 179, 115, 135, 71, 189, 125, 136, 72, 176, 112, 132, 68, 190, 126},
    {43, 203, 27, 243, 39, 199, 23, 253, 40, 200, 24, 240, 36, 196, 20, 254},
    {171, 107, 155, 91, 167, 103, 151, 87, 168, 104, 152, 88, 164, 100, 148, 84}};

namespace {

// Maps a pixel to its output level, spread back over the full range. With 2 bits, 100 becomes (100
// >> 6) * 85 = 85; with 4 bits it becomes (100 >> 4) * 17 = 102.
struct QuantTables {
    unsigned char eight[4][256];  // 1, 2, 4, 8 bits
    unsigned char four[4][16];
    QuantTables() {
        for (int v = 0; v < 256; ++v) {
            eight[0][v] = v <= 127 ? 0 : 255;
            eight[1][v] = static_cast<unsigned char>((v >> 6) * 85);
            eight[2][v] = static_cast<unsigned char>((v >> 4) * 17);
            eight[3][v] = static_cast<unsigned char>(v);
        }
        // The same levels for pixels of 0 to 15: with 2 bits, 9 becomes (9 >> 2) * 5 = 10. Depths
        // 4 and 8 leave a nibble unchanged.
        for (int v = 0; v < 16; ++v) {
            four[0][v] = v <= 7 ? 0 : 15;
            four[1][v] = static_cast<unsigned char>((v >> 2) * 5);
            four[2][v] = four[3][v] = static_cast<unsigned char>(v);
        }
    }
};
const QuantTables kQuant;

// Anything other than 1, 2 or 4 selects the 8-bit table; VG_DitherRAW has rejected other depths by
// then.
int tableIndex(int bits) {
    return bits == 1 ? 0 : bits == 2 ? 1 : bits == 4 ? 2 : 3;
}

// A neighbour's offset from the current pixel and how many shares of the error it receives.
struct Spread {
    int dx, dy, weight;
};

// Error diffusion over 8-bit pixels of the job's rectangle.
void diffuse(DitherJob* job, UCharImage* image, const Spread* spread, int n, int divisor) {
    for (int r = 0; r < job->h; ++r) {
        unsigned char* row = image->data + int64_t{job->y + r} * image->stride;
        for (int c = 0; c < job->w; ++c) {
            unsigned char& p = row[job->x + c];
            // The value read already includes the error that earlier pixels added to it.
            int old = p, q = job->table[old];
            p = static_cast<unsigned char>(q);
            // One share of the error, truncated toward zero, so errors smaller than the divisor
            // are dropped. With 1 bit and divisor 4, 100 becomes 0 and a share is 25: Sierra Lite
            // adds 50 to the right and 25 to each of two pixels below.
            int e = (old - q) / divisor;
            if (e == 0) continue;
            for (int i = 0; i < n; ++i) {
                int nc = c + spread[i].dx, nr = r + spread[i].dy;
                // Error that would leave the rectangle is discarded, so pixels outside it stay
                // untouched. A negative row needs no test because the spreads never point upward.
                if (nc < 0 || nc >= job->w || nr >= job->h) continue;
                unsigned char& t = image->data[int64_t{job->y + nr} * image->stride + job->x + nc];
                int v = t + spread[i].weight * e;
                // Clamped, since a byte that wrapped around would turn a bright pixel dark or the
                // reverse.
                t = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
}

// Pixels with an even index sit in the high half of their byte, odd ones in the low half.
inline int ditherNibble(const unsigned char* p, int64_t index) {
    return index & 1 ? p[index / 2] & 0x0F : p[index / 2] >> 4;
}

// Keeps the other pixel of the byte. The value must be 0 to 15, as the entries of the 4-bit tables
// are.
inline void setDitherNibble(unsigned char* p, int64_t index, int value) {
    unsigned char& b = p[index / 2];
    b = index & 1 ? static_cast<unsigned char>((b & 0xF0) | value)
                  : static_cast<unsigned char>((b & 0x0F) | (value << 4));
}

}  // namespace

extern "C" {

int dither_init(DitherJob* job, int x, int y, int w, int h, int bits, int method) {
    // Leaves both row pointers null, so dither_free can run even when the first allocation fails.
    memset(job, 0, sizeof *job);
    job->method = method;
    job->x = x, job->y = y, job->w = w, job->h = h;
    job->bits = bits;
    int t = tableIndex(bits);
    if (method == 4) {
        job->table = kQuant.four[t];
        for (int i = 0; i < 2; ++i) {
            // Column k uses slot k + 1. The two extra slots take the error pushed past the left
            // and right edges, so the inner loop needs no edge tests.
            job->errorRows[i] = static_cast<int16_t*>(calloc(static_cast<size_t>(w) + 2, 2));
            if (!job->errorRows[i]) {
                dither_free(job);
                return 0;
            }
        }
    } else {
        job->table = kQuant.eight[t];
    }
    return 1;
}

void dither_free(DitherJob* job) {
    free(job->errorRows[0]);
    free(job->errorRows[1]);
    // Cleared pointers make a second call harmless.
    job->errorRows[0] = job->errorRows[1] = nullptr;
    job->table = nullptr;
}

void sierra_lite_dither(DitherJob* job, UCharImage* image) {
    static constexpr Spread kSpread[] = {{1, 0, 2}, {-1, 1, 1}, {0, 1, 1}};
    diffuse(job, image, kSpread, 3, 4);
}

void sierra_two_row_dither(DitherJob* job, UCharImage* image) {
    // The weights add up to the divisor 16, so apart from truncation and edges the whole error is
    // passed on.
    static constexpr Spread kSpread[] = {{1, 0, 4}, {2, 0, 3}, {-2, 1, 1}, {-1, 1, 2},
                                         {0, 1, 3}, {1, 1, 2}, {2, 1, 1}};
    diffuse(job, image, kSpread, 7, 16);
}

void atkinson_dither(DitherJob* job, UCharImage* image) {
    // Only five of the eight shares are passed on; the rest of the error is dropped on purpose of
    // the weights, which raises contrast.
    static constexpr Spread kSpread[] = {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {1, 1, 1}, {0, 2, 1}};
    diffuse(job, image, kSpread, 5, 8);
}

void bayer_dither(DitherJob* job, UCharImage* image) {
    for (int r = job->y; r < job->y + job->h; ++r) {
        unsigned char* row = image->data + int64_t{r} * image->stride;
        // Thresholds follow image coordinates, not the rectangle's corner, so rectangles dithered
        // separately join without a break in the pattern.
        const unsigned char* m = VG_BayerMatrix16[r & 15];
        for (int c = job->x; c < job->x + job->w; ++c) row[c] = row[c] >= m[c & 15] ? 255 : 0;
    }
}

// Sums of a pixel and its carried error outside 0 to 15 are clamped before the lookup.
void sierra_lite_dither_4bit(DitherJob* job, UCharImage* image) {
    int16_t* current = job->errorRows[0];
    int16_t* next = job->errorRows[1];
    for (int r = 0; r < job->h; ++r) {
        // Counts pixels, not bytes: the stride is in nibbles and a row may begin in the middle of
        // a byte. With stride 5, row 1 starts at index 5, the low half of byte 2.
        int64_t base = int64_t{job->y + r} * image->stride + job->x;
        for (int k = 0; k < job->w; ++k) {
            int s = ditherNibble(image->data, base + k) + current[k + 1];
            int q = job->table[s < 0 ? 0 : s > 15 ? 15 : s];
            setDitherNibble(image->data, base + k, q);
            // Taken from the unclamped sum, so what the clamp cut off still counts. With 1 bit, a
            // sum of 6 gives level 0 and a share of 1: 2 go right, 1 below left and 1 below.
            int e = (s - q) / 4;
            current[k + 2] = static_cast<int16_t>(current[k + 2] + 2 * e);
            next[k] = static_cast<int16_t>(next[k] + e);
            next[k + 1] = static_cast<int16_t>(next[k + 1] + e);
        }
        // The row below becomes the current one, and the used row is zeroed to collect error for
        // the row after it.
        int16_t* t = current;
        current = next;
        next = t;
        memset(next, 0, (static_cast<size_t>(job->w) + 2) * 2);
    }
}

int VG_DitherRAW(unsigned char* data, int width, int height, int stride, int bits, int method,
                 int x, int y, int w, int h) {
    if (!data) return 0;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return 0;
    if (method < 0 || method > 4) {
        fputs("Unknown dither type\n", stderr);
        return 0;
    }
    // An empty rectangle passes this check; the loops then do nothing and the result is 1.
    if (!imaging::subregionValid(width, height, x, y, w, h)) return 0;
    UCharImage image{width, height, stride, data};
    DitherJob job;
    if (!dither_init(&job, x, y, w, h, bits, method)) return 0;
    switch (method) {
        case 0:
            sierra_lite_dither(&job, &image);
            break;
        case 1:
            sierra_two_row_dither(&job, &image);
            break;
        case 2:
            atkinson_dither(&job, &image);
            break;
        case 3:
            bayer_dither(&job, &image);
            break;
        default:
            sierra_lite_dither_4bit(&job, &image);
            break;
    }
    dither_free(&job);
    return 1;
}

}  // extern "C"

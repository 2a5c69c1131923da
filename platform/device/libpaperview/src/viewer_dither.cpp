// The viewer's dithering: ordered 16 x 16 and 4 x 4, Sierra Lite at 1 and 4 bits, the
// e-paper tone table, and the mitigation that halves the resolution of risky content on
// some panels.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>

#include "paperview.h"
#include "testroot.h"
#include "viewer_internal.h"

namespace {

constexpr unsigned char kViewerBayer[16][16] = {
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

constexpr unsigned char kBayer4[4][4] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

constexpr unsigned char kZizaTone[256] = {
    0,   0,   0,   0,   1,   1,   1,   2,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,
    8,   8,   9,   9,   10,  10,  11,  12,  12,  13,  13,  14,  14,  15,  16,  16,  17,  18,  18,
    19,  20,  20,  21,  22,  22,  23,  24,  24,  25,  26,  26,  27,  28,  29,  29,  30,  31,  32,
    33,  33,  34,  35,  36,  37,  38,  38,  39,  40,  41,  42,  43,  44,  45,  45,  46,  47,  48,
    49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  68,
    69,  70,  71,  72,  73,  74,  75,  77,  78,  79,  80,  81,  82,  84,  85,  86,  87,  88,  90,
    91,  92,  93,  94,  96,  97,  98,  99,  101, 102, 103, 105, 106, 107, 108, 110, 111, 112, 114,
    115, 116, 118, 119, 120, 121, 123, 124, 125, 127, 128, 129, 131, 132, 133, 135, 136, 137, 139,
    140, 142, 143, 144, 146, 147, 148, 150, 151, 152, 154, 155, 156, 158, 159, 160, 162, 163, 164,
    165, 167, 168, 169, 171, 172, 173, 175, 176, 177, 178, 180, 181, 182, 184, 185, 186, 187, 189,
    190, 191, 192, 193, 195, 196, 197, 198, 199, 201, 202, 203, 204, 205, 206, 208, 209, 210, 211,
    212, 213, 214, 215, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231,
    232, 233, 234, 235, 236, 237, 238, 238, 239, 240, 241, 242, 243, 244, 245, 245, 246, 247, 248,
    249, 250, 250, 251, 252, 253, 254, 254, 255};

// Board ids of panels that show risky content badly: two prefixes and codes at offset 3.
// These are product data; the lists hold the boards known to need it.
constexpr const char* kMitigationPrefixes[] = {"G0C", "G0D"};
constexpr const char* kMitigationCodes[] = {"0H1", "0H2", "0H3", "0H4", "0H5",
                                            "0H6", "0H7", "0H8", "0H9"};

bool boardNeedsMitigation() {
    static std::once_flag once;
    static bool needed = false;
    std::call_once(once, [] {
        FILE* f = fopen(qzDevicePath("/proc/board_id").c_str(), "r");
        if (!f) return;
        char line[64] = {};
        bool read = fgets(line, sizeof line, f) != nullptr;
        fclose(f);
        if (!read) return;
        for (const char* p : kMitigationPrefixes)
            if (strncmp(line, p, 3) == 0) needed = true;
        if (strlen(line) >= 6)
            for (const char* c : kMitigationCodes)
                if (strncmp(line + 3, c, 3) == 0) needed = true;
    });
    return needed;
}

void plainBayer(unsigned char* buf, int w, int h, int stride) {
    for (int y = 0; y < h; ++y) {
        unsigned char* row = buf + int64_t{y} * stride;
        const unsigned char* m = kViewerBayer[y & 15];
        for (int x = 0; x < w; ++x) row[x] = row[x] >= m[x & 15] ? 255 : 0;
    }
}

// Content with many strong fine horizontal transitions (the sampled rows after dithering).
bool viewerRiskyPattern(const unsigned char* sample, int width, int rows) {
    int heavyRows = 0, heavy[12] = {};
    int64_t sum = 0;
    for (int r = 1; r <= rows; ++r) {
        const unsigned char* row = sample + int64_t{r} * width;
        int count = 0;
        for (int x = 0; x + 1 < width; x += 2) {  // an odd last pixel has no partner
            int d = abs(row[x] - row[x + 1]);
            if (d > 15) ++count;
            sum += d;
        }
        if (int64_t{count} * 100 >= int64_t{width} * 35) heavy[heavyRows++] = r;
    }
    if (heavyRows > 3) return true;
    if (heavyRows == 3)
        for (int i = 0; i + 1 < 3; ++i)
            if (heavy[i + 1] == heavy[i] + 1 && heavy[i + 1] <= 10) return true;
    return sum * 100 >= int64_t{2550} * width * rows;
}

bool riskyContent(const unsigned char* buf, int w, int h, int stride) {
    int k = 2 * (h / 20) + 1;
    int rows = 0;
    unsigned char* sample = static_cast<unsigned char*>(calloc(12, static_cast<size_t>(w)));
    if (!sample) return false;
    for (int src = k; src < h && rows < 11; src += k)
        memcpy(sample + int64_t{++rows} * w, buf + int64_t{src} * stride, static_cast<size_t>(w));
    plainBayer(sample + w, w, rows, w);
    bool risky = rows > 0 && viewerRiskyPattern(sample, w, rows);
    free(sample);
    return risky;
}

void drawHintMarker(unsigned char* buf, int w, int h, int stride) {
    if (!globalConfig[0]) return;
    for (int y = 0; y < 30 && y < h; ++y)
        for (int i = 0; i < 90; ++i) {
            int x = w / 2 - 45 + i;
            if (x >= 0 && x < w) buf[int64_t{y} * stride + x] = i >= 30 && i < 60 ? 255 : 0;
        }
}

void halfResolutionBayer(unsigned char* buf, int w, int h, int stride) {
    int hw = w / 2, hh = h / 2;
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x) {
            const unsigned char* a = buf + int64_t{2 * y} * stride + 2 * x;
            buf[int64_t{y} * stride + x] =
                static_cast<unsigned char>((a[0] + a[1] + a[stride] + a[stride + 1]) >> 2);
        }
    plainBayer(buf, hw, hh, stride);
    for (int y = hh - 1; y >= 0; --y)
        for (int x = hw - 1; x >= 0; --x) {
            unsigned char v = buf[int64_t{y} * stride + x];
            unsigned char* a = buf + int64_t{2 * y} * stride + 2 * x;
            a[0] = a[1] = a[stride] = a[stride + 1] = v;
        }
}

unsigned char sat(int v) {
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Sierra Lite with a threshold function, over contiguous rows.
template <typename Quantise>
void sierraLite(unsigned char* buf, int w, int h, Quantise quantise) {
    if (w <= 1 || h <= 1) return;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = buf + int64_t{y} * w;
        unsigned char* below = y + 1 < h ? row + w : nullptr;
        for (int x = 0; x < w; ++x) {
            int v = row[x], n = quantise(v), e = v - n;
            row[x] = static_cast<unsigned char>(n);
            int half = e / 2, quarter = e / 4;
            if (!below) {
                if (x + 1 < w) row[x + 1] = sat(row[x + 1] + half);
                continue;
            }
            if (x == 0) {
                row[1] = sat(row[1] + half);
                below[0] = sat(below[0] + quarter);
            } else if (x + 1 < w) {
                if (abs(e) > 1) {
                    row[x + 1] = sat(row[x + 1] + half);
                    if (quarter) {
                        below[x - 1] = sat(below[x - 1] + quarter);
                        below[x] = sat(below[x] + quarter);
                    }
                }
            } else if (quarter) {
                below[x - 1] = sat(below[x - 1] + quarter);
                below[x] = sat(below[x] + quarter);
            }
        }
    }
}

}  // namespace

namespace paperview {

bool needsMitigation() {
    return boardNeedsMitigation() && !globalConfig[1];
}

}  // namespace paperview

extern "C" {

unsigned char globalConfig[2] = {0, 0};

void ditherBayer(unsigned char* buf, int w, int h, int stride, int skipMitigation) {
    if (!buf || w <= 0 || h <= 0) return;
    if (!skipMitigation && h >= 100 && paperview::needsMitigation() &&
        riskyContent(buf, w, h, stride)) {
        halfResolutionBayer(buf, w, h, stride);
        drawHintMarker(buf, w, h, stride);
        return;
    }
    plainBayer(buf, w, h, stride);
}

void ditherBayer4bit(unsigned char* buf, int w, int h, int stride, int skipMitigation) {
    if (!buf || w <= 0 || h <= 0) return;
    if (!skipMitigation && h >= 100 && paperview::needsMitigation() &&
        riskyContent(buf, w, h, stride)) {
        drawHintMarker(buf, w, h, stride);
        return;
    }
    int groups = w & ~7;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = buf + int64_t{y} * stride;
        for (int x = 0; x < w; ++x) {
            int hi = row[x] & 0xF0, lo = row[x] & 0x0F;
            bool up = lo > kBayer4[y & 3][x & 3];
            if (x < groups) {
                row[x] = static_cast<unsigned char>(up ? (hi + 16 > 255 ? 255 : hi + 16) : hi);
            } else {
                int level = up && hi < 0xF0 ? hi + 16 : hi;
                row[x] = static_cast<unsigned char>(level | (level >> 4));
            }
        }
    }
}

void ditherSierraLite(unsigned char* buf, int w, int h) {
    if (!buf) return;
    sierraLite(buf, w, h, [](int v) { return v > 128 ? 255 : 0; });
}

void ditherSierraLite4bit(unsigned char* buf, int w, int h) {
    if (!buf) return;
    sierraLite(buf, w, h, [](int v) { return (v >> 4) * 17; });
}

void ditherBayerWithZizaMapping(unsigned char* buf, int w, int h) {
    if (!buf || w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = buf + int64_t{y} * w;
        for (int x = 0; x < w; ++x)
            row[x] = kZizaTone[row[x]] >= kViewerBayer[y & 15][x & 15] ? 255 : 0;
    }
}

void* memcpyPrefetch(void* destination, const void* source, size_t length) {
    auto* d = static_cast<unsigned char*>(destination);
    auto* s = static_cast<const unsigned char*>(source);
    if (length < 1024 ||
        (reinterpret_cast<uintptr_t>(d) & 3) != (reinterpret_cast<uintptr_t>(s) & 3))
        return memcpy(destination, source, length);
    while (reinterpret_cast<uintptr_t>(d) & 3) {
        *d++ = *s++;
        --length;
    }
    for (; length >= 64; length -= 64, d += 64, s += 64) memcpy(d, s, 64);
    memcpy(d, s, length);
    return destination;
}

}  // extern "C"

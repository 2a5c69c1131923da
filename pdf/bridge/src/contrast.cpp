// Contrast translation of grey images into 16 levels through the user's tone curve, and the
// chunk interpolator of the zoom renderer's preview path.
#include <array>
#include <cmath>
#include <cstdlib>

#include "bridge_internal.h"
#include "pdfbridge_zoom.h"

namespace {

using Curve = std::array<unsigned char, 256>;

// Tabulates a rule on 0..1 for the 256 grey values. The rule must stay within 0..1, or the
// conversion to a byte would wrap.
Curve makeCurve(double (*rule)(double)) {
    Curve curve{};
    for (int x = 0; x < 256; ++x) {
        curve[static_cast<size_t>(x)] =
            static_cast<unsigned char>(std::lround(255.0 * rule(x / 255.0)));
    }
    return curve;
}

double brighten(double u, double a) {
    // Keeps black and white in place, since 0 gives 0 and 1 gives 1, and lifts the middle. With a
    // = 2.977 a value of 0.5 becomes about 0.63, with 2.321 about 0.69, so a smaller a brightens
    // more.
    return u * (a - u) / (a - 1.0);
}

const Curve curveMinus2 = makeCurve([](double u) { return u * u * u; });
// Powers darken the middle tones: grey 128 becomes 64 here and 32 with the cube above.
const Curve curveMinus1 = makeCurve([](double u) { return u * u; });
const Curve curvePlus1 = makeCurve([](double u) { return brighten(u, 2.977); });
const Curve curvePlus2 = makeCurve([](double u) { return brighten(u, 2.321); });

const Curve* curveOf(int level) {
    switch (level) {
        case -2:
            return &curveMinus2;
        case -1:
            return &curveMinus1;
        case 1:
            return &curvePlus1;
        case 2:
            return &curvePlus2;
        default:
            // Level 0 and unknown levels have no curve; translateContrast then still reduces the
            // image to 16 levels.
            return nullptr;
    }
}

// The run of output positions whose chunk is c, continuing from `from`.
void countRuns(const std::vector<int>& chunkOf, int first, int last, int chunks,
               std::vector<int>& runs) {
    runs.assign(static_cast<size_t>(chunks), 0);
    size_t at = 0;
    for (int c = first; c <= last && c < chunks; ++c) {
        // Works in one pass because chunk numbers do not fall along the axis: 0, 0, 1, 1, 1 gives
        // runs of 2 and 3.
        while (at < chunkOf.size() && chunkOf[at] == c) {
            ++runs[static_cast<size_t>(c)];
            ++at;
        }
    }
}

// The fields of one axis of a ScaleInterpolate.
struct Axis {
    // References, so precomputeAxis writes straight into the interpolator and one routine serves
    // rows and columns.
    int& out;
    int& chunks;
    int& begin;
    int& end;
    std::vector<double>& frac;
    std::vector<int>& chunk0;
    std::vector<int>& chunk1;
    std::vector<int>& offset0;
    std::vector<int>& offset1;
    int& first;
    int& last;
    std::vector<int>& runs;
};

// Maps the output positions start .. start + n - 1 onto a source grid of `chunks` spans.
void precomputeAxis(Axis a, int start, int n, int chunks, const std::vector<int>& begins,
                    const std::vector<int>& sizes, double ratio) {
    // Unusable input leaves the axis as the previous call set it.
    if (n < 1 || chunks < 1 || ratio <= 0 || begins.size() < static_cast<size_t>(chunks) ||
        sizes.size() < static_cast<size_t>(chunks)) {
        return;
    }
    a.out = n;
    a.chunks = chunks;
    a.begin = 0;
    a.end = n;
    // Source pixels per output pixel. At ratio 2 output position 5 lies at 2.5, giving source
    // pixel 2 and fraction 0.5.
    const double step = 1.0 / ratio;
    const size_t count = static_cast<size_t>(n);
    a.frac.assign(count, 0.0);
    a.chunk0.assign(count, 0);
    a.chunk1.assign(count, 0);
    a.offset0.assign(count, 0);
    a.offset1.assign(count, 0);
    // Both indexes just move forward, as positions rise along the axis. They stop at the last
    // chunk, which also takes positions beyond its end.
    int i0 = 0, i1 = 0;
    double y = start * step;
    for (size_t r = 0; r < count; ++r, y += step) {
        const int yi = static_cast<int>(y);
        while (i0 < chunks - 1 && yi >= begins[i0] + sizes[i0]) ++i0;
        while (i1 < chunks - 1 && yi + 1 >= begins[i1] + sizes[i1]) ++i1;
        a.chunk0[r] = i0;
        a.offset0[r] = yi - begins[i0];
        // The following pixel can lie in the next chunk: with chunks of 100, pixel 99 is offset 99
        // in chunk 0 and its neighbour is offset 0 in chunk 1.
        a.chunk1[r] = i1;
        a.offset1[r] = yi + 1 - begins[i1];
        a.frac[r] = y - yi;
    }
    a.first = a.chunk0.front();
    a.last = a.chunk0.back();
    countRuns(a.chunk0, a.first, a.last, chunks, a.runs);
}

}  // namespace

void translateContrast(PAGE_IMAGE* image, int level) {
    if (image == nullptr || image->buffer == nullptr) return;
    // A fixed seed makes the same image come out the same each time. It also restarts rand() for
    // the whole process.
    std::srand(1234567891u);
    const Curve* curve = curveOf(level);
    for (int y = 0; y < image->height; ++y) {
        unsigned char* row = image->buffer + static_cast<size_t>(y) * image->width;
        // Each row starts with its own error of 0 to 15, so that the dither patterns of
        // neighbouring rows do not line up.
        int e = (std::rand() >> 12) & 15;
        for (int x = 0; x < image->width; ++x) {
            int v = row[x];
            if (curve != nullptr) v = (*curve)[static_cast<size_t>(v)];
            // The grey is scaled to 0..240, so adding an error of up to 15 stays within a byte.
            // For 128 and error 10: 129 * 15 >> 4 = 120, and t = 130.
            const int t = (((v + 1) * 15) >> 4) + e;
            // The high half is the level and is repeated in the low half, so levels run from 0 to
            // 255. 130 is 0x82 and is written as 0x88; the low half, 2, passes to the next pixel.
            row[x] = static_cast<unsigned char>((t & 0xF0) | (t >> 4));
            e = t & 15;
        }
    }
}

void translateContrastChunk(ChunkImage* chunk, int level) {
    if (chunk == nullptr) return;
    // Just a view of the chunk's own buffer, so the translation changes the chunk in place.
    PAGE_IMAGE image{0.0f, chunk->get_wChunk(), chunk->get_hChunk(), chunk->get_nbytesChunk(),
                     chunk->get_bufChunk()};
    translateContrast(&image, level);
}

void ScaleInterpolate::PrecomputeVertical(int t, int h, int M, const std::vector<int>& tops,
                                          const std::vector<int>& heights, double ratio) {
    Axis rows{outHeight, nYChunks, yBegin,   yEnd,        yFrac,      yChunk0,
              yChunk1,   yOffset0, yOffset1, firstYChunk, lastYChunk, rowsInChunk};
    precomputeAxis(rows, t, h, M, tops, heights, ratio);
}

void ScaleInterpolate::PrecomputeHorizontal(int l, int w, int N, const std::vector<int>& lefts,
                                            const std::vector<int>& widths, double ratio) {
    Axis columns{outWidth, nXChunks, xBegin,   xEnd,        xFrac,      xChunk0,
                 xChunk1,  xOffset0, xOffset1, firstXChunk, lastXChunk, colsInChunk};
    precomputeAxis(columns, l, w, N, lefts, widths, ratio);
}

void ScaleInterpolate::InterpolateBilinear(unsigned char* out, matrix<unsigned char*>& buffers,
                                           const std::vector<int>& widths) {
    if (out == nullptr) return;
    // r and x run on across chunk borders; the run counts from precomputeAxis decide how many rows
    // and columns each chunk supplies. Both axes must be precomputed first.
    int r = 0;
    for (int cy = firstYChunk; cy <= lastYChunk && cy < nYChunks; ++cy) {
        for (int ry = 0; ry < rowsInChunk[static_cast<size_t>(cy)]; ++ry, ++r) {
            const size_t c0 = static_cast<size_t>(yChunk0[static_cast<size_t>(r)]);
            const size_t c1 = static_cast<size_t>(yChunk1[static_cast<size_t>(r)]);
            unsigned char* row = out + static_cast<size_t>(r) * outWidth;
            int x = 0;
            for (int cx = firstXChunk; cx <= lastXChunk && cx < nXChunks; ++cx) {
                for (int rx = 0; rx < colsInChunk[static_cast<size_t>(cx)]; ++rx, ++x) {
                    const size_t d0 = static_cast<size_t>(xChunk0[static_cast<size_t>(x)]);
                    const size_t d1 = static_cast<size_t>(xChunk1[static_cast<size_t>(x)]);
                    const unsigned char* source = buffers[c0][d0];
                    // A pixel is drawn from the source just when the chunks of its whole
                    // neighbourhood are present.
                    if (source == nullptr || buffers[c1][d0] == nullptr ||
                        buffers[c0][d1] == nullptr || buffers[c1][d1] == nullptr) {
                        row[x] = 240;
                        continue;
                    }
                    row[x] = source[static_cast<size_t>(yOffset0[static_cast<size_t>(r)]) *
                                        static_cast<size_t>(widths[d0]) +
                                    static_cast<size_t>(xOffset0[static_cast<size_t>(x)])];
                }
            }
        }
    }
}

// The separable resampler: triangle or Lanczos weights in 1/1024 fixed point, a horizontal
// pass into a temporary buffer and a vertical pass into the destination.
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "imaging.h"

namespace {

// Scales pictures of 1 or 4 bytes per pixel in two passes. VG_Resampler has contributions work
// out, for each output position, which source positions count and how much, first for columns and
// then for rows. The horizontal pass fills a temporary buffer that the vertical pass reads; at
// equal widths the vertical pass reads the source directly. Weights are integers with 1024
// standing for 1, and resampleRound brings the sums back to bytes.
constexpr double kResamplePi = 3.1415926536;

// The weights belong to consecutive source positions beginning at first.
struct Contribution {
    int first = 0;
    std::vector<int32_t> weights;
};

double resampleSinc(double t) {
    // The limit at zero, where the formula would divide 0 by 0.
    if (t == 0.0) return 1.0;
    return sin(kResamplePi * t) / (kResamplePi * t);
}

double resampleKernel(bool lanczos, double x) {
    double a = fabs(x);
    if (lanczos) return a < 2.0 ? resampleSinc(x) * resampleSinc(x / 2.0) : 0.0;
    return a < 1.0 ? 1.0 - a : 0.0;
}

std::vector<Contribution> contributions(int n, int m, bool lanczos, int fixedTaps) {
    const double support = lanczos ? 2.0 : 1.0;
    const double s = static_cast<double>(n) / m;
    // When shrinking, the kernel is stretched by 1 / f so that each output pixel averages all the
    // input it covers; when enlarging it keeps its own width.
    const double f = std::min(s, 1.0);
    std::vector<Contribution> out(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        // Maps pixel centres, not corners. Going from 8 to 4, output 0 lands at 0.5 / 0.5 - 0.5 =
        // 0.5, halfway between inputs 0 and 1.
        const double c = (j + 0.5) / s - 0.5;
        int first, last;
        if (fixedTaps) {
            // Finds the last tap of a fixed window around c. Going from 4 to 8 with 4 taps, output
            // 3 has c = 1.25 and p = 2.75, which rounds to 3, so inputs 0 to 3 are used.
            float p = static_cast<float>(c + (fixedTaps - 1) / 2.0);
            float fl = floorf(p);
            int u = static_cast<int>(p - fl <= 0.5f ? fl : ceilf(p));
            last = std::min(u, m - 1);
            first = std::max(0, u - fixedTaps + 1);
        } else {
            double e = s < 1.0 ? support / s : support;
            int taps = 2 * static_cast<int>(ceil(e)) + 1;
            first = std::max(0, static_cast<int>(floor(c - e)));
            last = std::min(m - 1, static_cast<int>(ceil(c + e)));
            // The position dropped lies at or beyond the kernel's reach, so its weight is zero.
            if (last - first + 1 > taps) ++first;
        }
        Contribution& k = out[static_cast<size_t>(j)];
        k.first = first;
        double sum = 0.0;
        for (int i = first; i <= last; ++i) {
            double w = f * resampleKernel(lanczos, f * (c - i));
            k.weights.push_back(static_cast<int16_t>(w * 1024.0));
            sum += w;
        }
        // Rescales so the weights total about 1024, also where the window was cut at an edge.
        // Going from 8 to 4 with the triangle, output 0 gets 384, 384, 128, 0 and a sum of 0.875,
        // hence 438, 438, 146 after the trailing zero is removed.
        if (sum > 0.0 && sum != 1.0)
            for (int32_t& w : k.weights) w = static_cast<int32_t>(w / sum);
        while (k.weights.size() > 1 && k.weights.back() == 0) k.weights.pop_back();
        if (k.weights.empty()) k.weights.push_back(0);
    }
    return out;
}

inline unsigned char resampleRound(int32_t sum) {
    // Adds half a unit to round to nearest. Lanczos weights can be negative, so sums may fall
    // outside the byte range at both ends; 261120 is 255 * 1024.
    int32_t s = 512 + sum;
    if (s >= 261120) return 255;
    s >>= 10;
    return static_cast<unsigned char>(s < 0 ? 0 : s);
}

// Draws a 16 by 16 pattern with its corner at (64, 64): a broken frame around two filled squares,
// upper left and lower right.
void drawMarker(unsigned char* dst, int dw, int dh, int stride, int bpp) {
    for (int r = 0; r < 16; ++r) {
        for (int col = 0; col < 16; ++col) {
            int x = 64 + col, y = 64 + r;
            if (x >= dw || y >= dh) continue;  // clipped on small outputs
            bool set;
            if (r == 0 || r == 15)
                set = col != 1 && col != 14;
            else if (r == 1 || r == 14)
                set = false;
            else if (r <= 7)
                set = col == 0 || (col >= 2 && col <= 7) || col == 15;
            else
                set = col == 0 || (col >= 8 && col <= 13) || col == 15;
            unsigned char* p = dst + int64_t{y} * stride + int64_t{x} * bpp;
            p[0] = set ? 255 : 0;
            if (bpp == 4) p[1] = p[2] = 0, p[3] = 255;
        }
    }
}

}  // namespace

extern "C" void VG_Resampler(const unsigned char* src, int sw, int sh, int sstride,
                             unsigned char* dst, int dw, int dh, int dstride, int useLanczos,
                             int sbpp, int dbpp, int marker) {
    if (!src || !dst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    // Other pixel sizes return without touching the destination.
    if (!((sbpp == 1 && dbpp == 1) || (sbpp == 4 && dbpp == 4))) return;
    const int bpp = sbpp;
    const bool lanczos = useLanczos != 0;
    int taps = 0;
    if (lanczos) {
        double r = static_cast<double>(dw) / sw;
        // Lanczos uses a fixed window of 4 or 8 taps unless the picture shrinks strongly; 0 lets
        // contributions derive it from the scale. The width ratio decides for both passes, so 1000
        // to 500 gives 8 taps vertically too.
        taps = r >= 0.9 ? 4 : r >= 0.4 ? 8 : 0;
    }
    const unsigned char* vsrc = src;
    int vstride = sstride;
    std::vector<unsigned char> temp;
    if (dw != sw) {
        auto h = contributions(dw, sw, lanczos, taps);
        int pitch = (dw * bpp + 7) & ~7;
        temp.assign(static_cast<size_t>(pitch) * sh, 0);
        for (int y = 0; y < sh; ++y) {
            const unsigned char* in = src + int64_t{y} * sstride;
            unsigned char* out = temp.data() + int64_t{y} * pitch;
            for (int j = 0; j < dw; ++j) {
                const Contribution& k = h[static_cast<size_t>(j)];
                for (int ch = 0; ch < bpp; ++ch) {
                    int32_t sum = 0;
                    for (size_t i = 0; i < k.weights.size(); ++i)
                        sum += k.weights[i] * in[(k.first + int64_t(i)) * bpp + ch];
                    out[j * bpp + ch] = resampleRound(sum);
                }
            }
        }
        vsrc = temp.data();
        vstride = pitch;
    }
    auto v = contributions(dh, sh, lanczos, taps);
    for (int j = 0; j < dh; ++j) {
        const Contribution& k = v[static_cast<size_t>(j)];
        unsigned char* out = dst + int64_t{j} * dstride;
        // Runs over bytes, not pixels: a row's weight is the same for all its channels.
        for (int c = 0; c < dw * bpp; ++c) {
            int32_t sum = 0;
            for (size_t i = 0; i < k.weights.size(); ++i)
                sum += k.weights[i] * vsrc[(k.first + int64_t(i)) * vstride + c];
            out[c] = resampleRound(sum);
        }
    }
    if (marker && dw > 32 && dh > 32) drawMarker(dst, dw, dh, dstride, bpp);
}

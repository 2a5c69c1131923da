// Tests of the resampling filter against a plain reference scaler, its kernels, arguments,
// weight cache and windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "qz/images/ResampleFilter.h"
#include "qz/images/ResampleWeights.h"

namespace {

// ---- A plain reference scaler, written out loop by loop. ----

double refSinc(double u) {
    // At 0 the quotient would be 0 / 0, so the limit 1 is returned directly.
    return u == 0.0 ? 1.0 : std::sin(3.1415926536 * u) / (3.1415926536 * u);
}
// A sinc damped by a wider sinc, and zero from distance a onwards. Between 1 and 2 it is negative
// for a = 2: at 1.5 it is about -0.212 * 0.300 = -0.064. This is what makes results overshoot at
// hard edges.
double refLanczos(double a, double x) {
    const double t = std::fabs(x);
    return t >= a ? 0.0 : refSinc(t) * refSinc(t / a);
}
double refTriangle(double s, double x) {
    const double t = std::fabs(x);
    return t < s ? s - t : 0.0;
}

// The source samples behind one output sample: coefficients[k] weighs sample first + k, in units
// of 1/1024.
struct RefEntry {
    int first = 0;
    std::vector<int> coefficients;
};

// Builds one entry for each of count output samples along an axis of src samples. A nonzero taps
// fixes the window; 0 derives it from the scale. The order of rounding below decides whether the
// scaler's bytes are matched exactly.
std::vector<RefEntry> refWeights(bool lanczos, int taps, int count, int src) {
    const double support0 = lanczos ? 2.0 : 1.0;
    auto kernel = lanczos ? refLanczos : refTriangle;
    const double scale = double(count) / src;
    // When shrinking, distances are multiplied by the scale, which stretches the kernel over more
    // source samples. When enlarging, the kernel keeps its own width.
    const double f = std::min(scale, 1.0);
    const double support = (taps == 0 && scale < 1.0) ? support0 / scale : support0;
    // From 100 to 30 samples with Lanczos the support is 2 / 0.3 = 6.67, which rounds up to 7 and
    // gives a window of 15.
    const int window = taps ? taps : int(2 * std::ceil(support) + 1);
    std::vector<RefEntry> out(count);
    for (int i = 0; i < count; ++i) {
        // Maps the middle of an output sample to source coordinates. At half size, output 0 lies
        // at 0.5 / 0.5 - 0.5 = 0.5, midway between samples 0 and 1.
        const double center = (i + 0.5) / scale - 0.5;
        int first, last;
        if (taps) {
            // Rounded to float before the comparison below, since values close to a half could
            // otherwise fall on the other side. For 8 taps and a centre of 0.5, p is 4.
            const float p = float(center + float((taps - 1) * 0.5));
            int r = int(std::floor(p));
            // Rounds up only above one half, so an exact 4.5 gives 4.
            if (p - std::floor(p) > 0.5f) r = int(std::ceil(p));
            last = std::min(r, src - 1);
            // Counts back from r, not from the clipped last, so a window at the right edge becomes
            // shorter and does not slide inwards.
            first = std::max(r - taps + 1, 0);
        } else {
            first = std::max(0, int(std::floor(center - support)));
            last = std::min(int(std::ceil(center + support)), src - 1);
            // Rounding outwards can take in one sample too many. With a centre of 5.3 and a
            // support of 1 the range is 4 to 7, four samples for a window of 3. Sample 4 lies
            // outside the support and weighs nothing, so it is the one dropped.
            if (last - first >= window) ++first;
        }
        std::vector<double> t;
        double sum = 0;
        for (int j = first; j <= last; ++j) {
            t.push_back(f * kernel(support0, f * (center - j)));
            sum += t.back();
        }
        std::vector<int> c;
        // Truncates towards zero into 16 bits before the division by the sum. Dividing first would
        // give other coefficients.
        for (double v : t) c.push_back(int16_t(std::trunc(v * 1024.0)));
        // Windows cut off at an edge have lost weight and are scaled back up. Enlarging 100 to 200
        // with the triangle kernel, output 0 keeps only 0.75, and 768 / 0.75 restores 1024.
        if (sum > 0 && sum != 1) {
            for (int& v : c) v = int16_t(std::trunc(v / sum));
        }
        out[i] = {first, c};
    }
    return out;
}

// Takes the 1/1024 units off again. The clamp is needed because negative Lanczos weights can push
// a sum below 0 or above 255.
uint8_t clamp255(int acc) { return uint8_t(std::clamp(acc >> 10, 0, 255)); }

// Filters `lines` lines of `len` samples (line stride `lineStep`, sample step `sampleStep`).
std::vector<uint8_t> refScale(const std::vector<uint8_t>& src, int sw, int sh, int ch, int dw,
                              int dh, bool lanczos) {
    const double ratio = double(dw) / sw;
    // The width ratio alone chooses the taps, and the vertical pass uses the same number whatever
    // the heights are. 270 of 300 gives 0.9 and 4 taps, 120 of 300 gives 0.4 and 8, and 100 of 301
    // derives the window.
    const int taps = lanczos ? (ratio >= 0.9 ? 4 : ratio >= 0.4 ? 8 : 0) : 0;
    std::vector<uint8_t> temp = src;
    // With equal widths the horizontal pass is skipped and temp stays a copy of the source. In
    // both cases temp is dw wide and sh high.
    if (sw != dw) {
        temp.assign(size_t(dw) * sh * ch, 0);
        auto w = refWeights(lanczos, taps, dw, sw);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < dw; ++x)
                for (int c = 0; c < ch; ++c) {
                    // Half of 1024, so that the later shift rounds to nearest and does not round
                    // down.
                    int acc = 512;
                    for (size_t k = 0; k < w[x].coefficients.size(); ++k)
                        acc += w[x].coefficients[k] * src[(size_t(y) * sw + w[x].first + k) * ch + c];
                    // Clamped to a byte between the passes. Carrying the finer sum into the
                    // vertical pass would change the output.
                    temp[(size_t(y) * dw + x) * ch + c] = clamp255(acc);
                }
    }
    std::vector<uint8_t> out(size_t(dw) * dh * ch);
    auto w = refWeights(lanczos, taps, dh, sh);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < ch; ++c) {
                int acc = 512;
                for (size_t k = 0; k < w[y].coefficients.size(); ++k)
                    acc += w[y].coefficients[k] * temp[((w[y].first + k) * dw + x) * ch + c];
                out[(size_t(y) * dw + x) * ch + c] = clamp255(acc);
            }
    return out;
}

// The generator is seeded by the caller, so the same arguments give the same image in each run and
// a mismatch can be repeated.
std::vector<uint8_t> testImage(int w, int h, int ch, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> px(size_t(w) * h * ch);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c) {
                // Gradients, a hard edge and noise, so that ringing and clamping happen.
                int v = (x * 255 / std::max(w - 1, 1) + y * 97 / std::max(h, 1) + c * 40) % 256;
                // Inverts every third block of 7 x 5 pixels along the diagonals, which puts sharp
                // steps between neighbours.
                if ((x / 7 + y / 5) % 3 == 0) v = 255 - v;
                // Adds noise from -8 to 8.
                v += int(rng() % 17) - 8;
                px[(size_t(y) * w + x) * ch + c] = uint8_t(std::clamp(v, 0, 255));
            }
    return px;
}

// Runs the scaler with padded strides and returns the packed result.
std::vector<uint8_t> scale(const std::vector<uint8_t>& src, int sw, int sh, int ch, int dw, int dh,
                           bool lanczos) {
    // The two strides have different gaps, 5 and 3 bytes, so mixing them up or assuming packed
    // rows would show in the result.
    const int sstride = sw * ch + 5;
    const int dstride = dw * ch + 3;
    // The source gaps hold 0xAB; if the scaler read into them, the values would leak into the
    // output and break the comparison.
    std::vector<uint8_t> in(size_t(sstride) * sh, 0xAB);
    for (int y = 0; y < sh; ++y)
        std::copy_n(&src[size_t(y) * sw * ch], sw * ch, &in[size_t(y) * sstride]);
    std::vector<uint8_t> out(size_t(dstride) * dh, 0xCD);
    qz::ResampleFilter::imageRescale(in.data(), sw, sh, sstride, out.data(), dw, dh, dstride,
                                     lanczos, ch, ch, false);
    std::vector<uint8_t> packed(size_t(dw) * dh * ch);
    for (int y = 0; y < dh; ++y) {
        std::copy_n(&out[size_t(y) * dstride], dw * ch, &packed[size_t(y) * dw * ch]);
        // The gaps must still hold the 0xCD they were filled with, or the scaler wrote past the
        // end of a row.
        for (int k = dw * ch; k < dstride; ++k) EXPECT_EQ(out[size_t(y) * dstride + k], 0xCD);
    }
    return packed;
}

struct ScaleCase {
    const char* name;
    int sw, sh, dw, dh, ch;
    bool lanczos;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

// The width ratios reach each way of choosing the window: 10 to 9 is 0.9, 16 to 7 is about 0.44,
// and 40 to 12 is 0.3.
const ScaleCase kResampleFilterCases[] = {
    // One worker: a single row and narrow columns.
    {"one_row_gray_4taps", 10, 1, 9, 1, 1, true},
    {"one_row_rgba_8taps", 16, 1, 7, 3, 4, true},
    {"narrow_gray_derived", 40, 3, 12, 2, 1, true},
    // Several workers: many rows and wide columns.
    {"gray_ratio_0_9_4taps", 300, 120, 270, 100, 1, true},
    {"gray_ratio_0_4_8taps", 300, 120, 120, 90, 1, true},
    {"gray_ratio_below_0_4", 301, 150, 100, 33, 1, true},
    {"rgba_4taps", 257, 90, 250, 80, 4, true},
    {"rgba_8taps", 257, 90, 130, 95, 4, true},
    {"rgba_derived", 257, 90, 60, 20, 4, true},
    {"gray_upscale_lanczos", 50, 40, 173, 121, 1, true},
    {"rgba_upscale_triangle", 60, 33, 151, 99, 4, false},
    {"gray_down_triangle", 333, 77, 111, 20, 1, false},
    {"equal_widths_gray", 120, 90, 120, 45, 1, true},
    {"equal_widths_rgba_triangle", 100, 30, 100, 77, 4, false},
    {"equal_sizes_rgba", 90, 30, 90, 30, 4, true},
};

class ResampleAgainstReference : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ResampleAgainstReference, EqualsPlainImplementation) {
    const ScaleCase& c = GetParam();
    auto src = testImage(c.sw, c.sh, c.ch, 7);
    auto expected = refScale(src, c.sw, c.sh, c.ch, c.dw, c.dh, c.lanczos);
    auto got = scale(src, c.sw, c.sh, c.ch, c.dw, c.dh, c.lanczos);
    ASSERT_EQ(got.size(), expected.size());
    size_t mismatches = 0;
    // Counts the differing bytes, so a failure prints one number and not a line for each byte.
    for (size_t i = 0; i < got.size(); ++i) mismatches += got[i] != expected[i];
    EXPECT_EQ(mismatches, 0u);
    // Repeating the same sizes goes through the weight cache and must give the same result.
    EXPECT_EQ(scale(src, c.sw, c.sh, c.ch, c.dw, c.dh, c.lanczos), got);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResampleAgainstReference, ::testing::ValuesIn(kResampleFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResampleFilter, EqualSizesWithLanczosKeepTheImage) {
    auto src = testImage(64, 48, 1, 3);
    EXPECT_EQ(scale(src, 64, 48, 1, 64, 48, true), src);
}

TEST(ResampleFilter, TransparentImageStaysTransparentWithTriangle) {
    // Every channel rounds to nearest, alpha included.
    std::vector<uint8_t> src(size_t(40) * 20 * 4, 0);
    for (size_t i = 0; i < src.size(); i += 4) src[i] = 200;
    // Width 40 leaves the rows as wide as they were, and 25 scales them too; the height changes in
    // both. Red is 200 throughout, so an alpha above 0 would come from rounding or from mixed-up
    // channels.
    for (int dw : {40, 25}) {
        auto out = scale(src, 40, 20, 4, dw, 31, false);
        for (size_t i = 0; i < out.size(); i += 4) {
            ASSERT_EQ(out[i + 3], 0) << "width " << dw;
        }
    }
}

// Unequal or unsupported channel counts, a zero or negative width and a missing source must leave
// the target untouched. The buffers hold 64 x 64 RGBA pixels, well above the 8 x 8 asked for.
TEST(ResampleFilter, RejectsInvalidArguments) {
    std::vector<uint8_t> src(64 * 64 * 4, 9);
    struct Bad {
        int sc, dc, sw, dw;
        bool nullSrc;
    } cases[] = {{1, 4, 8, 8, false}, {4, 1, 8, 8, false}, {3, 3, 8, 8, false},
                 {1, 1, 0, 8, false}, {1, 1, 8, -2, false}, {1, 1, 8, 8, true}};
    for (const Bad& b : cases) {
        std::vector<uint8_t> dst(64 * 64 * 4, 0x55);
        qz::ResampleFilter::imageRescale(b.nullSrc ? nullptr : src.data(), b.sw, 8, 64 * 4,
                                         dst.data(), b.dw, 8, 64 * 4, true, b.sc, b.dc, false);
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 0x55; }));
    }
}

// The last argument asks for the mark. A target 79 wide gets none although it is 200 high, while
// 80 x 80 is enough. Both sources are a flat 128, so a byte of 0xFF can only come from the mark.
TEST(ResampleFilter, MarkNeedsRoomAndDrawsThePattern) {
    std::vector<uint8_t> src(100 * 100, 128);
    std::vector<uint8_t> small(79 * 200, 1);
    qz::ResampleFilter::imageRescale(src.data(), 100, 100, 100, small.data(), 79, 200, 79, true, 1,
                                     1, true);
    EXPECT_TRUE(std::none_of(small.begin(), small.end(), [](uint8_t v) { return v == 0xFF; }));

    std::vector<uint8_t> rgba(100 * 100 * 4, 128);
    std::vector<uint8_t> out(80 * 80 * 4, 1);
    qz::ResampleFilter::imageRescale(rgba.data(), 100, 100, 400, out.data(), 80, 80, 320, true, 4,
                                     4, true);
    auto px = [&](int x, int y) { return &out[(size_t(y) * 80 + x) * 4]; };
    // The block fills the last 16 columns and rows of the 80 x 80 target, so its first pixel lies
    // at (64, 64) and its last at (79, 79).
    EXPECT_EQ(px(64, 64)[0], 0xFF);  // row 0 "#.###..."
    EXPECT_EQ(px(65, 64)[0], 0);
    EXPECT_EQ(px(64, 65)[0], 0);  // row 1 all dots
    EXPECT_EQ(px(72, 66)[0], 0);  // row 2 column 8 is a dot
    EXPECT_EQ(px(79, 79)[0], 0xFF);
    EXPECT_EQ(px(79, 79)[1], 0);
    EXPECT_EQ(px(79, 79)[3], 0xFF);
    EXPECT_EQ(px(63, 63)[0], 128);  // outside the block
}

TEST(ResampleFilter, WeightCacheReusesAndEvicts) {
    // The cache outlives single tests, so it is emptied first. The hit counter is compared with a
    // value read beforehand, not with zero.
    qz::ResampleFilter::clearWeightCache();
    qz::FilterKernel k{2.0, qz::lanczosKernel, 8};
    qz::resample::FilterWeights w;
    const unsigned long before = qz::resample::weightCacheHits();
    ASSERT_TRUE(qz::resample::computeWeights(w, k, 50, 100));
    ASSERT_TRUE(qz::resample::computeWeights(w, k, 50, 100));
    EXPECT_EQ(qz::resample::weightCacheHits(), before + 1);
    // Four other sizes are enough to push the entry for 50 out of the cache.
    for (int n : {51, 52, 53, 54}) ASSERT_TRUE(qz::resample::computeWeights(w, k, n, 100));
    const unsigned long afterOthers = qz::resample::weightCacheHits();
    ASSERT_TRUE(qz::resample::computeWeights(w, k, 50, 100));
    EXPECT_EQ(qz::resample::weightCacheHits(), afterOthers);  // evicted, computed again
    // A copied table points into its own coefficients.
    for (size_t i = 0; i < w.entries.size(); ++i)
        EXPECT_EQ(w.entries[i].coefficients, w.coefficients.data() + i * w.window);
}

TEST(ResampleFilter, DerivedWindowFollowsTheScale) {
    qz::FilterKernel k{2.0, qz::lanczosKernel, 0};
    qz::resample::FilterWeights w;
    ASSERT_TRUE(qz::resample::computeWeights(w, k, 30, 100));
    // 2 / 0.3 rounds up to 7, so the window is 15.
    EXPECT_EQ(w.window, 2 * int(std::ceil(2.0 / 0.3)) + 1);
    qz::FilterKernel tri{1.0, qz::triangleKernel, 0};
    ASSERT_TRUE(qz::resample::computeWeights(w, tri, 200, 100));
    EXPECT_EQ(w.window, 3);
    // Upscaling renormalises the edge entries so that they still sum to about 1024.
    for (const auto& e : w.entries) {
        int sum = 0;
        // Both ends of the range are included, hence the <=. Whole-number coefficients lose their
        // fractions, so the sum may miss 1024 slightly.
        for (int j = 0; j <= e.last - e.first; ++j) sum += e.coefficients[j];
        EXPECT_NEAR(sum, 1024, 3);
    }
}

TEST(ResampleFilter, Kernels) {
    EXPECT_DOUBLE_EQ(qz::triangleKernel(1.0, 0.25), 0.75);
    EXPECT_DOUBLE_EQ(qz::triangleKernel(1.0, -1.0), 0.0);
    EXPECT_DOUBLE_EQ(qz::lanczosKernel(2.0, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(qz::lanczosKernel(2.0, 2.0), 0.0);
    // Compared with a tolerance because the sine of a rounded pi is not exactly zero.
    EXPECT_NEAR(qz::lanczosKernel(2.0, 1.0), 0.0, 1e-9);
    EXPECT_LT(qz::lanczosKernel(2.0, 1.5), 0.0);
}

}  // namespace

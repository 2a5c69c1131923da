// Separable image scaling with 16-bit fixed-point filter weights.
#pragma once

#include <cstdint>

namespace qz {

// One pass's filter: the kernel radius at scale 1, the kernel function and the fixed number
// of coefficients per output sample (4 or 8), or 0 to derive it from the support and scale.
struct FilterKernel {
    double support = 0.0;
    double (*function)(double support, double x) = nullptr;
    int taps = 0;
};

double lanczosKernel(double a, double x);
double triangleKernel(double support, double x);

class ResampleFilter {
public:
    // Scales an 8-bit image with one grey channel or four interleaved channels. Channel
    // pairs other than (1, 1) and (4, 4), null pointers and empty sizes leave the destination
    // untouched. The Lanczos kernel is used when `lanczos` is set, the triangle kernel
    // otherwise. `mark` stamps a small pattern into the result at (64, 64).
    static void imageRescale(const uint8_t* src, int srcWidth, int srcHeight, int srcStride,
                             uint8_t* dst, int dstWidth, int dstHeight, int dstStride,
                             bool lanczos, int srcChannels, int dstChannels, bool mark);

    // Empties the process-wide weight cache.
    static void clearWeightCache();
};

}  // namespace qz

// Image decoders: turn an image held in a book stream into an 8-bit grey or RGBA buffer.
#include "qz/images/ImageDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "qz/images/BpgDecoder.h"
#include "qz/images/JpgDecoder.h"
#include "qz/images/JxrDecoder.h"
#include "qz/images/PngDecoder.h"
#include "qz/images/ResampleFilter.h"

namespace qz {

// Leaves m_valid false; a derived constructor sets it once the header has been read.
__ImageDecoder::__ImageDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream,
                               qzsdk::eImageFileFormat format)
    : m_stream(std::move(stream)), m_format(format) {}

__ImageDecoder::~__ImageDecoder() = default;

// The 0 for an unknown format carries on: alignedStride then returns 0 and allocatePixels null, so
// the caller fails without a check of its own.
int bytesPerPixel(int format) {
    switch (format) {
        case Gray8: return 1;
        case Rgb24: return 3;
        case Rgba32:
        case Bgra32: return 4;
        default: return 0;
    }
}

// Both failures compare equal to null. They differ in use_count(): 0 for a format without decoder,
// 1 for an unreadable header.
std::shared_ptr<__ImageDecoder> createImageDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream,
                                                   qzsdk::eImageFileFormat format) {
    std::shared_ptr<__ImageDecoder> decoder;
    switch (format) {
        case qzsdk::kImageFormatPng: decoder = std::make_shared<__PngDecoder>(stream, format); break;
        case qzsdk::kImageFormatJpg: decoder = std::make_shared<__JpgDecoder>(stream, format); break;
        case qzsdk::kImageFormatBpg:
            decoder = std::make_shared<__BpgDecoder>(stream, format);
            break;
        case qzsdk::kImageFormatJxr:
            decoder = std::make_shared<__JxrDecoder>(stream, format);
            break;
        default: return {};
    }
    // A decoder whose header could not be read is handed out as a pointer holding null.
    if (!decoder->isValid()) return std::shared_ptr<__ImageDecoder>(static_cast<__ImageDecoder*>(nullptr));
    return decoder;
}

// Rounds the row size up to the next multiple of alignment. 101 pixels of 4 bytes are 404 bytes;
// with alignment 16, (404 + 15) & ~15 gives 416.
uint32_t alignedStride(uint64_t width, int bytesPerPixel, int alignment) {
    // The mask below works only for powers of two, which have a single bit set, so other
    // alignments are refused.
    if (bytesPerPixel <= 0 || alignment <= 0 || (alignment & (alignment - 1)) != 0) return 0;
    if (width == 0 || width > kMaxImagePixels) return 0;
    const uint64_t a = static_cast<uint64_t>(alignment);
    const uint64_t stride = (width * static_cast<uint64_t>(bytesPerPixel) + a - 1) & ~(a - 1);
    // The limit is half the unsigned range so that callers can cast the stride to int.
    return stride > UINT32_MAX / 2 ? 0 : static_cast<uint32_t>(stride);
}

// The memory is not initialised and comes from malloc, so it must be released with free and not
// delete.
uint8_t* allocatePixels(uint64_t width, uint64_t height, uint32_t stride) {
    if (width == 0 || height == 0 || stride == 0) return nullptr;
    // Each side is checked before the product; with both at most 2^26 the multiplication cannot
    // wrap in 64 bits.
    if (width > kMaxImagePixels || height > kMaxImagePixels || width * height > kMaxImagePixels) {
        return nullptr;
    }
    return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(height) * stride));
}

namespace {

// Replaces the image's pixels by a conversion into a new buffer; false when memory runs out.
template <typename Convert>
bool convertInto(DecodedImage& image, int newFormat, int alignment, Convert convert) {
    // The new buffer is obtained before the old one is freed, so on failure the image still owns
    // its pixels and the caller can release them.
    const uint32_t stride = alignedStride(image.width, bytesPerPixel(newFormat), alignment);
    uint8_t* pixels = allocatePixels(image.width, image.height, stride);
    if (pixels == nullptr) return false;
    convert(image.pixels, image.width, image.height, image.stride, pixels, stride);
    std::free(image.pixels);
    image.pixels = pixels;
    image.stride = stride;
    image.format = newFormat;
    return true;
}

}  // namespace

// Scales first and converts afterwards, replacing image.pixels at each step. It takes over the
// buffer: on failure the memory is gone and image.pixels is null.
int finishDecodedImage(DecodedImage& image, float scale, int alignment, int pixelFormat, int mode,
                       int colorType) {
    auto fail = [&image]() {
        std::free(image.pixels);
        image.pixels = nullptr;
        return 0;
    };
    // Also stops NaN and infinity, which would otherwise reach the size calculation.
    if (!std::isfinite(scale) || scale <= 0.0f) return fail();
    int result = 2;
    if (scale != 1.0f) {
        const float sw = image.width * scale;
        const float sh = image.height * scale;
        // Raises a scale that would make a side vanish, so that the shorter side becomes one pixel
        // and the proportions stay. 1000 × 10 at 0.01 gives sides of 10 and 0.1; the scale becomes
        // 0.1 and the result 100 × 1.
        if (sw < 0.5f || sh < 0.5f) scale *= 1.0f / std::min(sw, sh);
    }
    // Tested again because the correction above can bring the scale back to 1: 100 × 1 at 0.25
    // ends at 1 and is not resampled.
    if (scale != 1.0f) {
        // Rounds to the nearest whole size, at least 1: 101 at 0.5 gives 50.5 + 0.5 = 51.
        const double nw = std::trunc(std::max(0.5 + image.width * static_cast<double>(scale), 1.0));
        const double nh = std::trunc(std::max(0.5 + image.height * static_cast<double>(scale), 1.0));
        // Compared while still double, since converting a value too large for uint32_t is
        // undefined. The product of both sides is checked by allocatePixels.
        if (nw > kMaxImagePixels || nh > kMaxImagePixels) return fail();
        const uint32_t newWidth = static_cast<uint32_t>(nw);
        const uint32_t newHeight = static_cast<uint32_t>(nh);
        const int bpp = pixelFormat == Gray8 ? 1 : 4;
        const uint32_t stride = alignedStride(newWidth, bytesPerPixel(pixelFormat), alignment);
        uint8_t* pixels = allocatePixels(newWidth, newHeight, stride);
        if (pixels == nullptr) return fail();
        // The flag follows colorType and not the pixel format, so an opaque image held as RGBA is
        // not treated as one with alpha.
        ResampleFilter::imageRescale(image.pixels, static_cast<int>(image.width),
                                     static_cast<int>(image.height), static_cast<int>(image.stride),
                                     pixels, static_cast<int>(newWidth), static_cast<int>(newHeight),
                                     static_cast<int>(stride), colorType != ColorAlpha, bpp, bpp,
                                     false);
        std::free(image.pixels);
        image.pixels = pixels;
        image.width = newWidth;
        image.height = newHeight;
        image.stride = stride;
        result = 1;
    }
    image.format = pixelFormat;
    // Only these two pairs need work; otherwise the pixels are already in the requested format.
    // Expanding after the scaling means a grey image is resampled with one channel instead of
    // four.
    if (pixelFormat == Gray8 && mode == DecodeRgba) {
        if (!convertInto(image, Rgba32, alignment, expandGrayToRgba)) return fail();
    } else if (pixelFormat == Rgba32 && mode == DecodeGray) {
        if (!convertInto(image, Gray8, alignment, rgbaToGray)) return fail();
    }
    return result;
}

// Uses two formulas: one for the part of the row that fills groups of eight, another for the rest.
// With width 13, pixels 0 to 7 take the first and 8 to 12 the second. Results may differ by one
// level: red 2 alone gives 154 >> 8 = 0 in the first, but (306 + 255) >> 9 = 1 in the second.
void rgbaToGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                uint8_t* dst, uint32_t dstStride) {
    const uint32_t grouped = width & ~7u;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
        uint32_t x = 0;
        for (; x < grouped; ++x, s += 4) {
            // The weights add up to 256, so white gives 65280, which still fits 16 bits, and the
            // shift returns 255.
            const uint16_t g = static_cast<uint16_t>(77 * s[0] + 151 * s[1] + 28 * s[2]);
            d[x] = static_cast<uint8_t>(g >> 8);
        }
        for (; x < width; ++x, s += 4) {
            d[x] = static_cast<uint8_t>((153 * s[0] + 300 * s[1] + 58 * s[2] + 255) >> 9);
        }
    }
}

// src and dst must be separate buffers, as the output rows are four times as wide.
void expandGrayToRgba(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                      uint8_t* dst, uint32_t dstStride) {
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
        for (uint32_t x = 0; x < width; ++x, d += 4) {
            d[0] = d[1] = d[2] = s[x];
            d[3] = 0xFF;
        }
    }
}

// Applies the rounding formula to the whole row, so a level can differ by one from what rgbaToGray
// writes for its groups of eight.
void grayscaleInPlace(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride) {
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            const uint8_t g = static_cast<uint8_t>((153 * p[0] + 300 * p[1] + 58 * p[2] + 255) >> 9);
            p[0] = p[1] = p[2] = g;
        }
    }
}

// Works on 4-byte pixels only and turns RGBA into BGRA or back; a second call restores the
// original.
void swapRedBlue(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride) {
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += 4) std::swap(p[0], p[2]);
    }
}

// Overwrites the padding between the last pixel and the end of each row. An unknown format counts
// as 0 bytes per pixel, so there the complete rows are filled.
void fillStrideGap(uint32_t width, uint32_t height, uint32_t stride, int format, uint8_t* pixels,
                   uint8_t value) {
    const size_t used = static_cast<size_t>(width) * bytesPerPixel(format);
    // Without padding there is nothing to fill; this also keeps row + used from passing row +
    // stride.
    if (stride <= used) return;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        std::fill(row + used, row + stride, value);
    }
}

namespace {

// Writes one netpbm file of the channels [first, first + count) of each pixel.
void writeNetpbm(const char* path, const char* magic, uint32_t width, uint32_t height,
                 uint32_t stride, int bpp, int first, int count, const uint8_t* pixels) {
    FILE* f = std::fopen(path, "w");
    if (f == nullptr) return;
    std::printf("Ouput dump file to: %s\n", path);
    // A netpbm header has the magic, the size and the largest sample value, followed directly by
    // the samples.
    std::fprintf(f, "%s\n%d %d\n255\n", magic, static_cast<int>(width), static_cast<int>(height));
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = pixels + static_cast<size_t>(y) * stride;
        // Writes pixel by pixel so that row padding and the channels outside the chosen run stay
        // out of the file.
        for (uint32_t x = 0; x < width; ++x, p += bpp) std::fwrite(p + first, 1, count, f);
    }
    std::fclose(f);
}

}  // namespace

// Writes name plus a suffix for the format. The colour file has no room for alpha, so Rgba32 is
// split into a colour file and a grey one made from byte 3. Bgra32 and unknown formats write
// nothing.
void dumpImage(uint32_t width, uint32_t height, uint32_t stride, int format, const uint8_t* pixels,
               const char* name) {
    if (pixels == nullptr || name == nullptr) return;
    char path[255];
    switch (format) {
        case Gray8:
            std::snprintf(path, sizeof path, "%s.pgm", name);
            writeNetpbm(path, "P5", width, height, stride, 1, 0, 1, pixels);
            break;
        case Rgb24:
            std::snprintf(path, sizeof path, "%s.ppm", name);
            writeNetpbm(path, "P6", width, height, stride, 3, 0, 3, pixels);
            break;
        case Rgba32:
            std::snprintf(path, sizeof path, "%s_RGB.ppm", name);
            writeNetpbm(path, "P6", width, height, stride, 4, 0, 3, pixels);
            std::snprintf(path, sizeof path, "%s_A.pgm", name);
            writeNetpbm(path, "P5", width, height, stride, 4, 3, 1, pixels);
            break;
        default: break;
    }
}

}  // namespace qz

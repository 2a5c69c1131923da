// Grey-image helpers of the bridge: cut-outs, bilinear rescaling in 16.16 fixed point, 8-bit BMP
// previews of grey images and 24-bit BMP files of 32-bit images.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge_internal.h"

namespace {

constexpr int kGreyBmpHeader = 1078;
constexpr int kColourBmpHeader = 54;

void putLe16(unsigned char* at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void putLe32(unsigned char* at, uint32_t value) {
    putLe16(at, value);
    putLe16(at + 2, value >> 16);
}

int clampIndex(int v, int size) {
    return v < 0 ? 0 : v >= size ? size - 1 : v;
}

// The BMP file and info headers; the rest of the 54 bytes stays zero.
void putBmpHeaders(unsigned char* file, uint32_t fileSize, uint32_t pixelOffset, int width,
                   int height, int bits) {
    file[0] = 'B';
    file[1] = 'M';
    putLe32(file + 2, fileSize);
    putLe32(file + 10, pixelOffset);
    putLe32(file + 14, 40);
    putLe32(file + 18, static_cast<uint32_t>(width));
    putLe32(file + 22, static_cast<uint32_t>(height));
    putLe16(file + 26, 1);
    putLe16(file + 28, static_cast<uint32_t>(bits));
}

}  // namespace

unsigned char* extractImageFromBuffer(int srcWidth, int srcHeight, unsigned char* src,
                                      unsigned char* dst, int dstWidth, int dstHeight, int x,
                                      int y) {
    if (dst == nullptr) return nullptr;
    if (dstWidth <= 0 || dstHeight <= 0) return dst;
    std::memset(dst, 255, static_cast<size_t>(dstWidth) * static_cast<size_t>(dstHeight));
    if (src == nullptr || srcWidth <= 0 || srcHeight <= 0) return dst;
    // Offsets outside the source are clamped onto its edges.
    x = std::clamp(x, 0, srcWidth);
    y = std::clamp(y, 0, srcHeight);
    const int copyWidth = x + dstWidth > srcWidth ? srcWidth - x : dstWidth;
    const int copyHeight = y + dstHeight > srcHeight ? srcHeight - y : dstHeight;
    for (int row = 0; row < copyHeight && copyWidth > 0; ++row) {
        std::memcpy(dst + static_cast<size_t>(row) * dstWidth,
                    src + (static_cast<size_t>(y) + row) * srcWidth + x, copyWidth);
    }
    return dst;
}

void bilinearRescale(unsigned char* src, int x0, int y0, int width, int height, int srcWidth,
                     int srcHeight, int srcStride, unsigned char* dst, int dstWidth, int dstHeight,
                     int dstStride) {
    if (src == nullptr || dst == nullptr || dstWidth < 1 || dstHeight < 1 || srcWidth < 1 ||
        srcHeight < 1) {
        return;
    }
    // A one-pixel destination has no step to take; the fixed-point products run in 64 bits so
    // widths of 32768 and more do not overflow.
    const int64_t stepX = dstWidth > 1 ? (int64_t{width} * 65536) / (dstWidth - 1) : 0;
    const int64_t stepY = dstHeight > 1 ? (int64_t{height} * 65536) / (dstHeight - 1) : 0;
    int64_t fixedY = int64_t{y0} * 65536;
    for (int row = 0; row < dstHeight; ++row, fixedY += stepY) {
        const int64_t fy = fixedY - 32768;
        const int wy = static_cast<int>((fy >> 8) & 255);
        const int y1 = clampIndex(static_cast<int>(fy >> 16), srcHeight);
        const int y2 = clampIndex(static_cast<int>((fy >> 16) + 1), srcHeight);
        const unsigned char* r1 = src + static_cast<size_t>(y1) * srcStride;
        const unsigned char* r2 = src + static_cast<size_t>(y2) * srcStride;
        unsigned char* out = dst + static_cast<size_t>(row) * dstStride;
        int64_t fixedX = int64_t{x0} * 65536;
        for (int column = 0; column < dstWidth; ++column, fixedX += stepX) {
            const int64_t fx = fixedX - 32768;
            const int wx = static_cast<int>((fx >> 8) & 255);
            const int xa = clampIndex(static_cast<int>(fx >> 16), srcWidth);
            const int xb = clampIndex(static_cast<int>((fx >> 16) + 1), srcWidth);
            const int value = ((256 - wx) * (256 - wy) * r1[xa] + wx * (256 - wy) * r1[xb] +
                               (256 - wx) * wy * r2[xa] + wx * wy * r2[xb]) >>
                              16;
            out[column] = static_cast<unsigned char>(value);
        }
    }
}

unsigned char* drawx_createPreviewImage(unsigned char* image, int width, int height,
                                        int* fileSize) {
    static const char* const kTag = "drawx_createPreviewImage";
    if (width < 1 || height < 1 || width > 65536 || height > 65536) return nullptr;
    pdfreader_message(4, kTag, "Starting the preview");
    const int alignedWidth = (width + 3) & ~3;
    pdfreader_message(4, kTag, "Width : %d Aligned Width %d", width, alignedWidth);
    const int64_t size = int64_t{height} * alignedWidth + kGreyBmpHeader;
    if (size > INT32_MAX) return nullptr;
    auto* file = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size), 1));
    if (file == nullptr) return nullptr;
    putBmpHeaders(file, static_cast<uint32_t>(size), kGreyBmpHeader, width, -height, 8);
    for (int i = 0; i < 256; ++i) {
        unsigned char* entry = file + kColourBmpHeader + 4 * i;
        entry[0] = entry[1] = entry[2] = static_cast<unsigned char>(i);
    }
    pdfreader_message(4, kTag, "Bi Linear");
    bilinearRescale(image, 0, 0, width, height, width, height, width, file + kGreyBmpHeader, width,
                    height, alignedWidth);
    pdfreader_message(4, kTag, "Ending the preview");
    if (fileSize != nullptr) *fileSize = static_cast<int>(size);
    return file;
}

void draw_preview(unsigned char* image, int width, int height, const char* path) {
    int size = 0;
    unsigned char* file = drawx_createPreviewImage(image, width, height, &size);
    if (file == nullptr) return;
    if (FILE* out = path != nullptr ? std::fopen(path, "wb") : nullptr) {
        std::fwrite(file, 1, static_cast<size_t>(size), out);
        std::fclose(out);
    }
    std::free(file);
}

unsigned char* Bitmap2BMP(unsigned char* pixels, int width, int height, long* fileSize) {
    if (pixels == nullptr || width <= 0 || height <= 0 || width > 65536 || height > 65536) {
        return nullptr;
    }
    const int64_t rowSize = (int64_t{width} * 3 + 3) & ~int64_t{3};
    const int64_t size = int64_t{height} * rowSize + kColourBmpHeader;
    if (size > INT32_MAX) return nullptr;
    auto* file = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size), 1));
    if (file == nullptr) return nullptr;
    putBmpHeaders(file, static_cast<uint32_t>(size), kColourBmpHeader, width, height, 24);
    putLe32(file + 34, static_cast<uint32_t>(int64_t{height} * rowSize));
    for (int r = 0; r < height; ++r) {
        const unsigned char* from = pixels + static_cast<size_t>(height - 1 - r) * width * 4;
        unsigned char* to = file + kColourBmpHeader + r * rowSize;
        for (int x = 0; x < width; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
    }
    if (fileSize != nullptr) *fileSize = static_cast<long>(size);
    return file;
}

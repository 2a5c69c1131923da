// Grey-image helpers of the bridge: cut-outs, bilinear rescaling in 16.16 fixed point, 8-bit BMP
// previews of grey images and 24-bit BMP files of 32-bit images.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// Where each destination column reads: the first of the two neighbouring source columns it
// blends and the weight (0..256) of the second.
struct ColumnTaps {
    std::vector<int32_t> left;
    std::vector<uint16_t> weight;
};

// A column whose two source columns are one (clamped at an edge) takes that column whole: as
// the left of a pair at weight 0 or, at the right edge, as the right at weight 256, so every
// column reads a pair inside the row. A source one column wide has no pair; it is read as
// column 0 twice.
ColumnTaps columnTaps(int64_t fixedX, int64_t stepX, int srcWidth, int dstWidth) {
    ColumnTaps taps;
    taps.left.resize(static_cast<size_t>(dstWidth));
    taps.weight.resize(static_cast<size_t>(dstWidth));
    for (int column = 0; column < dstWidth; ++column, fixedX += stepX) {
        const int64_t fx = fixedX - 32768;
        int left = clampIndex(static_cast<int>(fx >> 16), srcWidth);
        const int right = clampIndex(static_cast<int>((fx >> 16) + 1), srcWidth);
        int weight = static_cast<int>((fx >> 8) & 255);
        if (right == left) {
            weight = left + 1 < srcWidth || srcWidth == 1 ? 0 : 256;
            left = weight == 0 ? left : left - 1;
        }
        taps.left[column] = left;
        taps.weight[column] = static_cast<uint16_t>(weight);
    }
    return taps;
}

// A source row blended column by column into the destination's columns: values of 8.8 fixed
// point, which the vertical blend weighs again. Weighing the two directions one after the
// other gives the same sums as weighing the four corners at once.
void blendRow(const unsigned char* source, int srcWidth, const ColumnTaps& taps, int dstWidth,
              uint16_t* out) {
    if (srcWidth == 1) {
        std::fill(out, out + dstWidth, static_cast<uint16_t>(256 * source[0]));
        return;
    }
    for (int column = 0; column < dstWidth; ++column) {
        const uint32_t wx = taps.weight[column];
        const unsigned char* pair = source + taps.left[column];
        out[column] = static_cast<uint16_t>((256 - wx) * pair[0] + wx * pair[1]);
    }
}

// The horizontally blended rows of the two source rows a destination row reads, each blended
// once for all the destination rows that read it.
class BlendedRows {
  public:
    BlendedRows(const unsigned char* src, int srcWidth, int srcStride, const ColumnTaps& taps,
                int dstWidth)
        : src_(src), srcWidth_(srcWidth), stride_(srcStride), taps_(taps), width_(dstWidth) {
        for (Slot& slot : slots_) slot.values.resize(static_cast<size_t>(dstWidth));
    }
    // Source row `y` blended; `keep` is the other row being read, whose slot stays.
    const uint16_t* row(int y, int keep) {
        for (Slot& slot : slots_) {
            if (slot.y == y) return slot.values.data();
        }
        Slot& slot = slots_[0].y == keep ? slots_[1] : slots_[0];
        slot.y = y;
        blendRow(src_ + static_cast<size_t>(y) * stride_, srcWidth_, taps_, width_,
                 slot.values.data());
        return slot.values.data();
    }

  private:
    struct Slot {
        int y = -1;
        std::vector<uint16_t> values;
    };
    const unsigned char* src_;
    int srcWidth_;
    int stride_;
    const ColumnTaps& taps_;
    int width_;
    Slot slots_[2];
};

// The destination row from two blended rows and the weight (0..255) of the second.
void blendColumns(const uint16_t* upperRow, const uint16_t* lowerRow, int wy, int dstWidth,
                  unsigned char* out) {
    const uint32_t upper = static_cast<uint32_t>(256 - wy);
    const uint32_t lower = static_cast<uint32_t>(wy);
    for (int column = 0; column < dstWidth; ++column) {
        out[column] =
            static_cast<unsigned char>((upper * upperRow[column] + lower * lowerRow[column]) >> 16);
    }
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
    const ColumnTaps taps = columnTaps(int64_t{x0} * 65536, stepX, srcWidth, dstWidth);
    BlendedRows rows(src, srcWidth, srcStride, taps, dstWidth);
    int64_t fixedY = int64_t{y0} * 65536;
    for (int row = 0; row < dstHeight; ++row, fixedY += stepY) {
        const int64_t fy = fixedY - 32768;
        const int wy = static_cast<int>((fy >> 8) & 255);
        const int y1 = clampIndex(static_cast<int>(fy >> 16), srcHeight);
        const int y2 = clampIndex(static_cast<int>((fy >> 16) + 1), srcHeight);
        const uint16_t* upper = rows.row(y1, y2);
        const uint16_t* lower = rows.row(y2, y1);
        blendColumns(upper, lower, wy, dstWidth, dst + static_cast<size_t>(row) * dstStride);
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

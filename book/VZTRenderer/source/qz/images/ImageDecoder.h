// Image decoders: turn an image held in a book stream into an 8-bit grey or RGBA buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/images/StreamTypes.h"

namespace qz {

enum DecodedPixelFormat : int {
    Gray8 = 0,
    Rgb24 = 1,
    Rgba32 = 2,
    Bgra32 = 3,
};

// Bytes per pixel of a format; 0 for any value outside the table.
int bytesPerPixel(int format);

// Result of a decode. `pixels` holds height × stride bytes allocated with malloc; after a
// successful decode the caller owns them and releases them with free.
struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    int format = Gray8;
    uint8_t* pixels = nullptr;
};

// Decode modes: what the caller asks for.
enum DecodeMode : int {
    DecodeGray = 0,
    DecodeRgba = 2,
};

// Colour types read from the header.
enum ImageColorType : int {
    ColorGray = 0,
    ColorOpaque = 1,
    ColorAlpha = 2,
};

// Largest number of pixels any decoded or scaled image may have. Images are outside input:
// every buffer size is checked against this before it is allocated.
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 26;
// Largest source image a codec is asked to decode (it may reduce it while decoding).
constexpr uint64_t kMaxSourcePixels = uint64_t{1} << 26;

class __ImageDecoder {
public:
    virtual ~__ImageDecoder();

    // Decodes the whole image scaled by `scale`, in the pixel format `mode` asks for, with rows
    // aligned to `rowAlignment` (a power of two). False on any failure; `out` is then untouched.
    virtual bool decode(DecodedImage& out, int mode, int rowAlignment, float scale) = 0;

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    int colorType() const { return m_colorType; }
    qzsdk::eImageFileFormat format() const { return m_format; }
    bool isValid() const { return m_valid; }

protected:
    __ImageDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream, qzsdk::eImageFileFormat format);

    std::shared_ptr<qzio::__ISimpleIStream> m_stream;
    qzsdk::eImageFileFormat m_format;
    bool m_valid = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    int m_colorType = ColorGray;
};

// Makes the decoder for a format id: an empty pointer for a format without decoder, a pointer
// holding null when the header cannot be read.
std::shared_ptr<__ImageDecoder> createImageDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream,
                                                   qzsdk::eImageFileFormat format);

// Stride for `width` pixels of `bytesPerPixel` bytes aligned to `alignment`; 0 when the row
// would not fit the limits.
uint32_t alignedStride(uint64_t width, int bytesPerPixel, int alignment);

// Allocates height × stride bytes when the image stays within kMaxImagePixels; null otherwise.
uint8_t* allocatePixels(uint64_t width, uint64_t height, uint32_t stride);

// Shared finishing step of every decoder: scales by `scale` and converts to the format that
// `mode` asks for. Returns 0 on failure (the pixels are released), 1 when scaled, 2 when not.
// `colorType` chooses the kernel: colour with alpha takes the triangle filter.
int finishDecodedImage(DecodedImage& image, float scale, int alignment, int pixelFormat, int mode,
                       int colorType);

// Grey conversion of RGBA pixels into a buffer of one byte per pixel.
void rgbaToGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                uint8_t* dst, uint32_t dstStride);
// Each grey byte g becomes g, g, g, 0xFF.
void expandGrayToRgba(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                      uint8_t* dst, uint32_t dstStride);
// Replaces the colour bytes of 4-byte pixels by their grey level, keeping byte 3.
void grayscaleInPlace(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride);

// Diagnostic helpers.
void swapRedBlue(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride);
void fillStrideGap(uint32_t width, uint32_t height, uint32_t stride, int format, uint8_t* pixels,
                   uint8_t value);
void dumpImage(uint32_t width, uint32_t height, uint32_t stride, int format, const uint8_t* pixels,
               const char* name);

}  // namespace qz

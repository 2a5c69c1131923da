// JPEG decoder over libjpeg, with parallel decoding of banded images.
#pragma once

#include "qz/images/ImageDecoder.h"

namespace qz {

// One band's job: its own JPEG file in memory and where its rows go in the shared buffer.
struct JPEG_BANDS {
    uint8_t* data = nullptr;  // header bytes, the band's bytes, then FF D9 (malloc)
    int length = 0;
    uint8_t* output = nullptr;  // first row of this band in the shared buffer
    int stride = 0;
    int pixelFormat = Gray8;
    bool result = false;
    // What the band must decode to: exactly this width and this many rows.
    uint32_t width = 0;
    uint32_t rows = 0;
};

class __JpgDecoder : public __ImageDecoder {
public:
    __JpgDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream, qzsdk::eImageFileFormat format);
    bool decode(DecodedImage& out, int mode, int rowAlignment, float scale) override;
};

namespace jpeg {

// The band segment's place and layout in the first bytes of a file.
constexpr size_t kProbeSize = 512;
constexpr size_t kLastSegmentStart = 460;
constexpr unsigned kSegmentLength = 50;
constexpr int kMaxBands = 4;

// Runs one libjpeg decompression from `stream`, or from the band's data when there is no
// stream. With `scale` below 1 the codec reduces by 2, 4 or 8 and `scale` becomes the factor
// still to apply. Rows go to the band's output unless `headerOnly`.
bool decodeJpeg(const qzio::__ISimpleIStream* stream, JPEG_BANDS* band, float* scale,
                bool headerOnly, uint32_t* width, uint32_t* height, bool* gray);

// Reads the band segment. Returns the band count (0 when the file has no usable segment, which
// means that it is decoded whole) and, for 1 to 4 bands, the shared buffer and the band table.
int readBandMarker(const qzio::__ISimpleIStream& stream, uint32_t imageWidth,
                   uint32_t imageHeight, int pixelFormat, int alignment, float factor,
                   uint8_t** buffer, uint32_t* width, uint32_t* height, uint32_t* stride,
                   JPEG_BANDS** bands);

// Band thread: decodes one band at the requested scale and records the outcome.
void decodeJpegBand(JPEG_BANDS* band, float scale);

}  // namespace jpeg

}  // namespace qz

// Test images made on the spot: PNG through libpng, JPEG through libjpeg (with restart
// intervals, so that a file can carry bands), and reference decodes through libpng and djpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qztest {

// Packed pixels: width × height × channels bytes.
struct Pixels {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> data;
};

Pixels makePattern(int width, int height, int channels, unsigned seed);

struct PngOptions {
    int colorType = 0;  // libpng colour type
    int bitDepth = 8;
    bool interlaced = false;
    bool transparency = false;  // adds a tRNS chunk
};
// Writes a PNG of `pixels` (samples in the layout of the colour type, 8-bit unless 16).
std::vector<uint8_t> writePng(const Pixels& pixels, const PngOptions& options);
// Reads a PNG directly with libpng, with the decoder's expansions, as RGBA or as it stands.
Pixels readPngDirect(const std::vector<uint8_t>& png, bool rgba);

struct JpegOptions {
    int quality = 85;
    int restartRows = 0;     // restart interval in MCU rows (0 for none)
    int paddingBytes = -1;   // data bytes of an APP5 segment before the band segment (-1: none)
    bool bandSegment = false;
    bool subsampled = false;  // 4:2:0 instead of 4:4:4
    bool arithmetic = false;  // arithmetic coding: no Huffman tables in the header
};
struct JpegFile {
    std::vector<uint8_t> bytes;
    size_t segmentOffset = 0;  // the band segment's 0xFF byte
    size_t headerLength = 0;   // bytes up to and including the scan header
    size_t heightOffset = 0;   // frame header's height field
    // Entropy-coded intervals between restart markers (offset, length).
    std::vector<std::pair<size_t, size_t>> intervals;
};
// 4:4:4 sampling unless asked, so that every 8-row strip decodes on its own.
JpegFile writeJpeg(const Pixels& pixels, const JpegOptions& options);

// Moves the band segment to just before the scan header, starting at file offset `at`, with a
// padding segment in front of it (the frame header then lies before the band segment).
void moveBandSegment(JpegFile& file, size_t at);

// Fills the band segment of `file` (made with bandSegment) with the given fields.
void setBandSegment(JpegFile& file, int headerLength, int heightOffset, int rowsPerBand,
                    int count, const std::vector<std::pair<uint32_t, uint32_t>>& bands);

// Decodes with djpeg -dct fast -scale 1/denom; false when djpeg is not installed.
bool djpeg(const std::vector<uint8_t>& jpeg, int denom, bool grayscale, Pixels& out);

// JPEG XR through the reference tools: JxrEncApp (24-bit RGB, or 8-bit grey for one channel,
// with extra options such as "-q 0.8") and JxrDecApp. False when a tool fails.
bool jxrEncode(const Pixels& pixels, const std::string& options, std::vector<uint8_t>& out);
// Any netpbm file, with all JxrEncApp options given (the pixel format among them).
bool jxrEncodePnm(const std::vector<uint8_t>& pnm, bool gray, const std::string& options,
                  std::vector<uint8_t>& out);
bool jxrDecodeReference(const std::vector<uint8_t>& jxr, bool gray, Pixels& out);
// True when JxrDecApp, which decodes with jxrlib in its own process, crashes on the file or is
// still at it after five seconds.
bool jxrReferenceCrashesOrHangs(const std::vector<uint8_t>& jxr);

}  // namespace qztest

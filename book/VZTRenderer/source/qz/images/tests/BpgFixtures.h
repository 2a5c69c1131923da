// BPG test images: HEVC streams made with the x265 command-line encoder, wrapped in the BPG
// container by a small writer of our own, and reference planes decoded by libde265 directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qztest {

// 8-bit planes, one after the other as the colour space lays them out ("i400", "i420", "i444").
struct YuvImage {
    int width = 0;  // as coded: even for i420
    int height = 0;
    std::string csp;
    std::vector<uint8_t> planes;
};

// A test pattern; `seed` varies it.
YuvImage makeYuv(int width, int height, const std::string& csp, unsigned seed);

// Encodes one intra picture; an empty result when x265 fails.
std::vector<uint8_t> x265Encode(const YuvImage& image, const std::string& options = "--qp 24");

struct BpgWriteOptions {
    int pixelFormat = 0;  // BPG pixel format code
    int colorSpace = 0;
    bool limitedRange = false;
    bool premultiplied = false;
    uint32_t width = 0;  // the picture size written (may be below the coded size)
    uint32_t height = 0;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> extensions;
    bool lengthToEnd = false;  // picture_data_length 0
};

// The BPG file of an x265 stream (and of an alpha stream of the same size), or empty when the
// stream's sequence header holds something the container cannot carry.
std::vector<uint8_t> writeBpg(const BpgWriteOptions& options, const std::vector<uint8_t>& color,
                              const std::vector<uint8_t>* alpha = nullptr);

// The planes libde265 decodes from an Annex B stream, cropped to its conformance window.
struct DecodedPlanes {
    int chroma = 0;  // libde265's chroma format
    std::vector<std::vector<uint8_t>> planes;
    std::vector<int> widths;
    std::vector<int> heights;
    int sample(int plane, int x, int y) const {
        return planes[size_t(plane)][size_t(y) * size_t(widths[size_t(plane)]) + size_t(x)];
    }
};
bool de265Decode(const std::vector<uint8_t>& stream, DecodedPlanes& out);

// Unsigned big-endian 7-bit groups, as the container stores its numbers.
void putUe7(std::vector<uint8_t>& out, uint32_t value);

}  // namespace qztest

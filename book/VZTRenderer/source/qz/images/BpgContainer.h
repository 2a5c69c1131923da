// The BPG container: its header, extension data and the compact HEVC headers of the colour and
// alpha planes, turned back into HEVC streams (video and sequence parameter sets rebuilt in
// front of the stored NAL units) that an HEVC decoder takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::bpg {

enum PixelFormat : int {
    kGray = 0,
    k420 = 1,  // chroma sited as in JPEG
    k422 = 2,
    k444 = 3,
    k420Video = 4,  // chroma sited as in MPEG-2
    k422Video = 5,
};

enum ColorSpace : int {
    kYCbCr601 = 0,
    kRGB = 1,
    kYCgCo = 2,
    kYCbCr709 = 3,
    kYCbCr2020 = 4,
    kYCbCr2020Constant = 5,
};

// The sequence fields the container keeps for each plane set (the rest follow from the header).
struct HevcHeader {
    uint32_t log2MinCbSizeMinus3 = 0;
    uint32_t log2DiffMaxMinCbSize = 0;
    uint32_t log2MinTbSizeMinus2 = 0;
    uint32_t log2DiffMaxMinTbSize = 0;
    uint32_t maxTransformHierarchyDepthIntra = 0;
    bool sampleAdaptiveOffset = false;
    bool pcm = false;
    uint32_t pcmBitDepthLumaMinus1 = 0;
    uint32_t pcmBitDepthChromaMinus1 = 0;
    uint32_t log2MinPcmCbSizeMinus3 = 0;
    uint32_t log2DiffMaxMinPcmCbSize = 0;
    bool pcmLoopFilterDisabled = false;
    bool strongIntraSmoothing = false;
    bool extensionPresent = false;
    bool rangeExtension = false;
    uint8_t extension7Bits = 0;
    uint16_t rangeExtensionFlags = 0;  // nine flags, first in bit 8
};

struct Header {
    int pixelFormat = kGray;
    bool alpha1 = false;
    bool alpha2 = false;
    int bitDepth = 8;
    int colorSpace = kYCbCr601;
    bool limitedRange = false;
    bool animation = false;
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha() const { return alpha1 || alpha2; }
    // Alpha stored premultiplied into the colour.
    bool premultiplied() const { return alpha1 && alpha2; }
};

// Largest BPG file read into memory.
constexpr uint64_t kMaxFileBytes = uint64_t{256} << 20;

struct Container {
    Header header;
    HevcHeader colorHeader;
    HevcHeader alphaHeader;
    size_t dataOffset = 0;  // the stored NAL units
    size_t dataLength = 0;
};

// Reads and checks everything up to the stored NAL units. False for anything that is not a
// BPG image this decoder handles (bad magic or fields, sizes past the data or the pixel cap,
// CMYK, constant-luminance BT.2020, more than 14 bits).
bool parseContainer(const uint8_t* data, size_t size, uint64_t maxPixels, Container& out);

// Annex B streams for an HEVC decoder: parameter sets rebuilt from the headers, then the
// stored NAL units of layer 0 (colour) or of layer 1 moved to layer 0 (alpha).
std::vector<uint8_t> colorStream(const Container& c, const uint8_t* data);
std::vector<uint8_t> alphaStream(const Container& c, const uint8_t* data);

// The rebuilt parameter sets alone (video, then sequence), as Annex B NAL units.
std::vector<uint8_t> parameterSets(const Header& header, const HevcHeader& hevc, bool alphaPlane);

}  // namespace qz::bpg

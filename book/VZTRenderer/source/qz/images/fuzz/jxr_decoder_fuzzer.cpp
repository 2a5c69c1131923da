// Reads arbitrary bytes as a JPEG XR image through our adapter: the directory checks, the
// stream callbacks and the header. The first byte picks the decode mode and scale.
//
// Whole decodes run only with QZ_FUZZ_JXR_BITSTREAM set: jxrlib's bit-stream decoder itself
// crashes on corrupt data within seconds (out-of-bounds reads and assertions inside the
// library), which no check of ours in front of it can prevent.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../tests/MemoryStream.h"
#include "qz/images/ImageDecoder.h"

constexpr uint64_t kMaxFuzzPixels = 1u << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const bool wholeDecodes = std::getenv("QZ_FUZZ_JXR_BITSTREAM") != nullptr;
    static const float kScales[8] = {1.0f, 0.5f, 0.3f, 0.25f, 0.125f, 0.1f, 0.75f, 1.5f};
    const int mode = (data[0] & 1) ? qz::DecodeRgba : qz::DecodeGray;
    const float scale = kScales[(data[0] >> 1) & 7];
    const int alignment = 1 << ((data[0] >> 4) & 3);
    auto stream = qztest::streamOf(std::vector<uint8_t>(data + 1, data + size));
    auto decoder = qz::createImageDecoder(stream, qzsdk::kImageFormatJxr);
    if (!decoder || !wholeDecodes) return 0;
    if (uint64_t(decoder->width()) * decoder->height() > kMaxFuzzPixels) return 0;
    qz::DecodedImage image;
    if (decoder->decode(image, mode, alignment, scale)) {
        uint8_t sum = 0;
        for (size_t i = 0; i < size_t(image.height) * image.stride; ++i) sum ^= image.pixels[i];
        asm volatile("" : : "r"(sum));
        std::free(image.pixels);
    }
    return 0;
}

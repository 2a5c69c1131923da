// Reads arbitrary bytes as a JPEG XR image: the directory checks, the helper process and its
// answers, and the whole decode. The first byte picks the decode mode and scale.
//
// jxrlib runs in the decoder's helper process, so its crashes on corrupt data are failed
// decodes here; a crash or leak in this process is ours.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../tests/MemoryStream.h"
#include "qz/images/ImageDecoder.h"

constexpr uint64_t kMaxFuzzPixels = 1u << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const float kScales[8] = {1.0f, 0.5f, 0.3f, 0.25f, 0.125f, 0.1f, 0.75f, 1.5f};
    const int mode = (data[0] & 1) ? qz::DecodeRgba : qz::DecodeGray;
    const float scale = kScales[(data[0] >> 1) & 7];
    const int alignment = 1 << ((data[0] >> 4) & 3);
    auto stream = qztest::streamOf(std::vector<uint8_t>(data + 1, data + size));
    auto decoder = qz::createImageDecoder(stream, qzsdk::kImageFormatJxr);
    if (!decoder) return 0;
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

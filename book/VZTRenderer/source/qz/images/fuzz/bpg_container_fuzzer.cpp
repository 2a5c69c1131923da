// Reads arbitrary bytes as a BPG file: the container, the rebuilt HEVC streams and, for small
// pictures, the whole decode. The first byte picks the decode mode and scale.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../tests/MemoryStream.h"
#include "qz/images/BpgContainer.h"
#include "qz/images/ImageDecoder.h"

constexpr uint64_t kMaxFuzzPixels = 1u << 16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const float kScales[8] = {1.0f, 0.5f, 0.3f, 0.25f, 0.125f, 0.1f, 0.75f, 1.5f};
    const int mode = (data[0] & 1) ? qz::DecodeRgba : qz::DecodeGray;
    const float scale = kScales[(data[0] >> 1) & 7];
    const uint8_t* file = data + 1;
    const size_t length = size - 1;

    qz::bpg::Container container;
    if (!qz::bpg::parseContainer(file, length, kMaxFuzzPixels, container)) return 0;
    const std::vector<uint8_t> color = qz::bpg::colorStream(container, file);
    std::vector<uint8_t> alpha;
    if (container.header.hasAlpha()) alpha = qz::bpg::alphaStream(container, file);
    asm volatile("" : : "r"(color.size() + alpha.size()));

    auto decoder = qz::createImageDecoder(
        qztest::streamOf(std::vector<uint8_t>(file, file + length)), qzsdk::kImageFormatBpg);
    if (!decoder) return 0;
    qz::DecodedImage image;
    if (decoder->decode(image, mode, 4, scale)) {
        uint8_t sum = 0;
        for (size_t i = 0; i < size_t(image.height) * image.stride; ++i) sum ^= image.pixels[i];
        asm volatile("" : : "r"(sum));
        std::free(image.pixels);
    }
    return 0;
}

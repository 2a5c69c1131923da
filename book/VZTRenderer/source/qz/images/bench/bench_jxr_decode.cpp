// JPEG XR decoding through the renderer's decoder, whose codec runs in a helper process,
// against jxrlib decoding the same file in this process: what the process, the socket and the
// copies add per image.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "../tests/ImageFixtures.cpp"
#include "../tests/MemoryStream.h"
#include "qz/images/ImageDecoder.h"

// Last: jxrlib's headers define min and max as macros.
#include <JXRGlue.h>

namespace {

struct JxrBenchImage {
    int width;
    int height;
    std::vector<uint8_t> jxr;
};

const JxrBenchImage& jxrBenchImage(int size) {
    static JxrBenchImage small{64, 64, {}}, large{768, 512, {}};
    JxrBenchImage& image = size == 0 ? small : large;
    if (image.jxr.empty()) {
        qztest::jxrEncode(qztest::makePattern(image.width, image.height, 3, 5), "-q 0.8",
                          image.jxr);
    }
    return image;
}

// arg 0: image (0 for 64 × 64, 1 for 768 × 512).
void BM_Jxr_Renderer(benchmark::State& state) {
    const JxrBenchImage& image = jxrBenchImage(int(state.range(0)));
    if (image.jxr.empty()) {
        state.SkipWithError("JxrEncApp could not make the image");
        return;
    }
    for (auto _ : state) {
        auto decoder = qz::createImageDecoder(qztest::streamOf(image.jxr), qzsdk::kImageFormatJxr);
        qz::DecodedImage img;
        if (!decoder || !decoder->decode(img, qz::DecodeRgba, 4, 1.0f)) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(img.pixels[0]);
        std::free(img.pixels);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(image.width) * image.height);
}

// jxrlib alone: header and whole decode of the file held in memory, as the helper does it.
void BM_Jxr_JxrlibInProcess(benchmark::State& state) {
    const JxrBenchImage& image = jxrBenchImage(int(state.range(0)));
    if (image.jxr.empty()) {
        state.SkipWithError("JxrEncApp could not make the image");
        return;
    }
    std::vector<uint8_t> file = image.jxr;
    const size_t stride = ((size_t(image.width) + 15) & ~size_t{15}) * 3;
    std::vector<uint8_t> pixels(((size_t(image.height) + 15) & ~size_t{15}) * stride);
    for (auto _ : state) {
        WMPStream* stream = nullptr;
        PKImageDecode* decoder = nullptr;
        const PKRect rect{0, 0, image.width, image.height};
        if (Failed(CreateWS_Memory(&stream, file.data(), file.size())) ||
            Failed(PKImageDecode_Create_WMP(&decoder)) ||
            Failed(decoder->Initialize(decoder, stream)) ||
            Failed(decoder->Copy(decoder, &rect, pixels.data(), U32(stride)))) {
            state.SkipWithError("jxrlib failed");
            return;
        }
        decoder->Release(&decoder);
        stream->Close(&stream);
        benchmark::DoNotOptimize(pixels[0]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(image.width) * image.height);
}

BENCHMARK(BM_Jxr_Renderer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jxr_JxrlibInProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// BPG decoding through the renderer's decoder against libde265 decoding the same HEVC stream
// alone: what the container, the rebuilt parameter sets and the pixel conversion add.
#include <benchmark/benchmark.h>
#include <libde265/de265.h>

#include <cstdlib>
#include <vector>

#include "../tests/BpgFixtures.cpp"
#include "../tests/MemoryStream.h"
#include "qz/images/BpgContainer.h"
#include "qz/images/ImageDecoder.h"

namespace {

// Times one generated image through three routes: the renderer's whole decoder, libde265 alone,
// and the container work alone. A shared Fixture holds the image as a raw HEVC stream and as a BPG
// file made from it, so the differences between the results show what each layer costs.
constexpr int kWidth = 768;
constexpr int kHeight = 512;

struct Fixture {
    std::vector<uint8_t> raw;
    std::vector<uint8_t> bpg;
    Fixture() {
        raw = qztest::x265Encode(qztest::makeYuv(kWidth, kHeight, "i420", 5), "--qp 28");
        qztest::BpgWriteOptions o;
        o.pixelFormat = qz::bpg::k420;
        o.width = kWidth;
        o.height = kHeight;
        bpg = qztest::writeBpg(o, raw);
    }
};

// The image is encoded on the first call and then kept. Each benchmark calls this before its loop,
// so the encoding is not timed.
const Fixture& fixture() {
    static const Fixture f;
    return f;
}

void BM_Bpg_Renderer(benchmark::State& state) {
    const Fixture& f = fixture();
    if (f.bpg.empty()) {
        state.SkipWithError("x265 could not make the image");
        return;
    }
    const int mode = int(state.range(0));
    for (auto _ : state) {
        // The decoder is made inside the loop, so opening the file counts towards the time as well
        // as decoding it.
        auto decoder = qz::createImageDecoder(qztest::streamOf(f.bpg), qzsdk::kImageFormatBpg);
        qz::DecodedImage img;
        if (!decoder || !decoder->decode(img, mode, 4, 1.0f)) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(img.pixels[0]);
        // The pixels belong to the caller after a successful decode; without this each iteration
        // would leak an image.
        std::free(img.pixels);
    }
    // Counts pixels, 768 × 512 = 393216 per iteration, so the rates of the two decoding benchmarks
    // can be compared directly.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

// libde265 alone over x265's own stream (arg 0) or over the stream rebuilt from the
// container (arg 1).
void BM_Bpg_Libde265Alone(benchmark::State& state) {
    const Fixture& f = fixture();
    if (f.raw.empty()) {
        state.SkipWithError("x265 could not make the image");
        return;
    }
    std::vector<uint8_t> rebuilt;
    qz::bpg::Container c;
    // The stream is rebuilt once before the loop, which keeps the container work out of this
    // measurement.
    if (qz::bpg::parseContainer(f.bpg.data(), f.bpg.size(), 1u << 26, c)) {
        rebuilt = qz::bpg::colorStream(c, f.bpg.data());
    }
    const std::vector<uint8_t>& stream = state.range(0) == 0 ? f.raw : rebuilt;
    for (auto _ : state) {
        de265_decoder_context* ctx = de265_new_decoder();
        // Turns off the check of picture hashes in the stream, so that only decoding is timed.
        de265_set_parameter_bool(ctx, DE265_DECODER_PARAM_BOOL_SEI_CHECK_HASH, 0);
        de265_push_data(ctx, stream.data(), int(stream.size()), 0, nullptr);
        // Tells the decoder that no more data follows; otherwise it could hold back the only
        // picture while waiting for input.
        de265_flush_data(ctx);
        int more = 1;
        const de265_image* img = nullptr;
        // A decode call may do only part of the work, so this repeats until a picture comes out,
        // nothing is left to do or an error occurs.
        while (more && img == nullptr) {
            if (!de265_isOK(de265_decode(ctx, &more))) break;
            img = de265_get_next_picture(ctx);
        }
        // The picture belongs to the context, so it has to be used before the context is freed.
        benchmark::DoNotOptimize(img);
        de265_free_decoder(ctx);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_Bpg_ContainerOnly(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        qz::bpg::Container c;
        if (!qz::bpg::parseContainer(f.bpg.data(), f.bpg.size(), 1u << 26, c)) {
            state.SkipWithError("parse failed");
            return;
        }
        // Rebuilding the stream is timed together with the parsing, as the renderer needs both
        // before it can decode.
        auto stream = qz::bpg::colorStream(c, f.bpg.data());
        benchmark::DoNotOptimize(stream.data());
    }
}

}  // namespace

// The arguments 0 and 2 reach the function as `mode`. UseRealTime bases the results on elapsed
// time instead of the main thread's processor time.
BENCHMARK(BM_Bpg_Renderer)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bpg_Libde265Alone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bpg_ContainerOnly)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

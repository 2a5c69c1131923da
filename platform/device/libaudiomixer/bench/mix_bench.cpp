// Mixing eight 20 ms streams into one sum frame, against a plain saturating add loop over the
// same samples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "mixer/stream.h"

namespace {

constexpr int kStreams = 8;

std::vector<mixer::FramePtr> benchFrames() {
    std::vector<mixer::FramePtr> frames;
    for (int s = 0; s < kStreams; ++s) {
        // 48000 samples a second for 20 ms are 960 per channel, or 1920 for both, the length of
        // the plain loop's sum.
        auto f = std::make_shared<mixer::AudioFrame>(2, 48000, 2, 20);
        auto* d = reinterpret_cast<int16_t*>(f->data);
        // Samples run from -4500 to 4499. At i = 0 every stream gives -4500, so eight of them
        // reach -36000 and the clamp at -32768 is exercised.
        for (uint32_t i = 0; i < f->samplesPerCh * 2; ++i)
            d[i] = static_cast<int16_t>((i * (s + 3) * 97) % 9000 - 4500);
        frames.push_back(f);
    }
    return frames;
}

void BM_MixEightStreams(benchmark::State& state) {
    auto frames = benchFrames();
    auto sum = std::make_shared<mixer::AudioFrame>(2, 48000, 2, 20);
    for (auto _ : state) {
        // The sum is cleared inside the timed loop because mixing adds to what is already there.
        // The plain loop does the same, so both timings include it.
        std::fill(sum->data, sum->data + sum->length, 0);
        for (const auto& f : frames) mixer::Algo::AddFrames(sum, f);
        benchmark::DoNotOptimize(sum->data);
    }
}
BENCHMARK(BM_MixEightStreams);

void BM_PlainSaturatingAdd(benchmark::State& state) {
    auto frames = benchFrames();
    std::vector<int16_t> sum(1920);
    for (auto _ : state) {
        std::fill(sum.begin(), sum.end(), 0);
        for (const auto& f : frames) {
            const auto* in = reinterpret_cast<const int16_t*>(f->data);
            for (size_t i = 0; i < sum.size(); ++i) {
                // Adding in int leaves room for the sum before it is clamped to 16 bits.
                int s = sum[i] + in[i];
                sum[i] = static_cast<int16_t>(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
            }
        }
        benchmark::DoNotOptimize(sum.data());
    }
}
BENCHMARK(BM_PlainSaturatingAdd);

}  // namespace

BENCHMARK_MAIN();

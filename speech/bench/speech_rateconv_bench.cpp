// The engine's sample-rate converter against libsoxr on the same one-second signal.
#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <vector>

#include "ufw_wave.h"

namespace {

// Times two ways of converting one second of a 1000 Hz tone, from 22050 or 8000 Hz to 16000 Hz.
// Both helpers take the same input and report input samples per second, so their figures compare
// directly.
std::vector<int16_t> sine(int rate, double freq) {
    std::vector<int16_t> s(static_cast<size_t>(rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * freq * i / rate));
    return s;
}

void engine_convert(benchmark::State& state, int from, int to) {
    std::vector<int16_t> in = sine(from, 1000);
    for (auto _ : state) {
        // The conversion replaces the wave's contents, so each round needs a fresh copy of the
        // input, and its allocation and copying are part of the measured time.
        ufw_wave* w = ufw_wave_new();
        w->sample_rate = from;
        ufw_wave_resize(w, static_cast<int>(in.size()), 1);
        std::copy(in.begin(), in.end(), w->samples);
        ufw_wave_resample(w, to);
        benchmark::DoNotOptimize(w->samples[100]);
        ufw_wave_free(w);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void soxr_convert(benchmark::State& state, int from, int to) {
    std::vector<int16_t> in = sine(from, 1000);
    // Room for the converted length plus some slack: 22050 samples at 22050 Hz need 16000, so
    // 16064 are reserved.
    std::vector<int16_t> out(in.size() * to / from + 64);
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_MQ, 0);
    for (auto _ : state) {
        size_t done = 0;
        // The one-shot call sets up and frees a resampler each time, so that cost is measured too.
        soxr_oneshot(from, to, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done, &io,
                     &q, nullptr);
        benchmark::DoNotOptimize(out[100]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_Engine_22k_to_16k(benchmark::State& s) {
    engine_convert(s, 22050, 16000);
}
void BM_Soxr_22k_to_16k(benchmark::State& s) {
    soxr_convert(s, 22050, 16000);
}
void BM_Engine_8k_to_16k(benchmark::State& s) {
    engine_convert(s, 8000, 16000);
}
void BM_Soxr_8k_to_16k(benchmark::State& s) {
    soxr_convert(s, 8000, 16000);
}

BENCHMARK(BM_Engine_22k_to_16k);
BENCHMARK(BM_Soxr_22k_to_16k);
BENCHMARK(BM_Engine_8k_to_16k);
BENCHMARK(BM_Soxr_8k_to_16k);

}  // namespace

BENCHMARK_MAIN();

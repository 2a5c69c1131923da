// Benchmark of the fallback group lookup over code points across the whole range.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "qz/fonts/FallbackGroups.h"

namespace {

// Classes a spread of code points across the whole range, as a fallback pass over mixed text
// would.
void BM_FallbackGroupOf(benchmark::State& state) {
    std::vector<uint32_t> codePoints;
    uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        codePoints.push_back((x >> 8) % 0x110000);
    }
    for (auto _ : state) {
        unsigned sum = 0;
        for (uint32_t c : codePoints) sum += qz::fontaccess::fallbackGroupOf(c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codePoints.size()));
}
BENCHMARK(BM_FallbackGroupOf);

}  // namespace

BENCHMARK_MAIN();

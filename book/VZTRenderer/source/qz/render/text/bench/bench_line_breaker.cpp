// Breaking paragraphs of 60 to 400 words into lines: the total-fit breaker (candidates, the
// backward search and walking the chosen lines) against what a caller would otherwise do, a
// plain greedy first fit over the same segment widths.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "qz/render/text/ParagraphLineBreaker.h"

namespace qz {
namespace {

constexpr float kSpace = 5;
constexpr float kWidth = 300;

std::vector<float> wordWidths(size_t count) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> width(10, 70);
    std::vector<float> out(count);
    for (float& w : out) w = static_cast<float>(width(rng));
    return out;
}

// A word then a space that may break, per word.
class Words : public BreakerClusterSource {
  public:
    explicit Words(const std::vector<float>& widths) : widths(widths) {}
    bool nextCluster(BreakerCluster& out) override {
        if (i >= widths.size()) return false;
        out = BreakerCluster{};
        out.lastChar = static_cast<int32_t>(i * 2 + (space ? 1 : 0));
        if (!space) {
            out.advance = widths[i];
            space = i + 1 < widths.size();
            if (!space) ++i;
            return true;
        }
        out.advance = kSpace;
        out.hasSpace = out.wordSpace = out.opportunity = true;
        out.spaceAdvance = kSpace;
        space = false;
        ++i;
        return true;
    }
    const std::vector<float>& widths;
    size_t i = 0;
    bool space = false;
};

void BM_TotalFit(benchmark::State& state) {
    auto widths = wordWidths(static_cast<size_t>(state.range(0)));
    BreakerSettings settings;
    settings.alignment = qzsdk::qzSymbol("justify");
    settings.alignmentLast = qzsdk::qzSymbol("left");
    settings.fontSize = 16;
    for (auto _ : state) {
        Words source(widths);
        ParagraphLineBreaker breaker(settings, kWidth);
        breaker.collectCandidates(source, 0);
        bool ok = breaker.computeBreaks(kWidth);
        int32_t lines = ok ? breaker.remainingLineCount() : 0;
        benchmark::DoNotOptimize(lines);
    }
}

// First fit: a line takes words while they fit.
void BM_GreedyFirstFit(benchmark::State& state) {
    auto widths = wordWidths(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<size_t> ends;
        float used = 0;
        for (size_t i = 0; i < widths.size(); ++i) {
            float add = used > 0 ? kSpace + widths[i] : widths[i];
            if (used > 0 && used + add > kWidth) {
                ends.push_back(i - 1);
                used = widths[i];
            } else {
                used += add;
            }
        }
        ends.push_back(widths.size() - 1);
        benchmark::DoNotOptimize(ends.data());
    }
}

BENCHMARK(BM_TotalFit)->Arg(60)->Arg(150)->Arg(400);
BENCHMARK(BM_GreedyFirstFit)->Arg(60)->Arg(150)->Arg(400);

}  // namespace
}  // namespace qz

BENCHMARK_MAIN();

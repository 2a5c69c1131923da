// Measuring a line of 40 Japanese clusters with their class glue and finding its adjustment
// ratio for three band widths: through the line builder's width account, against what a caller
// would otherwise do, keep the glue records and search the ratio by bisection over the sum of
// their widths.
#include <benchmark/benchmark.h>

#include <vector>

#include "qz/render/text/EastAsianJustifier.h"
#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/Width.h"

namespace qz {
namespace {

constexpr float kEm = 20;

// Ideographs, kana, a comma and brackets, repeated.
std::vector<uint32_t> text() {
    const uint32_t pattern[] = {0x300C, 0x6F22, 0x5B57, 0x3001, 0x304B, 0x306A,
                                0x300D, 0x3068, 0x0041, 0x0042, 0x3002};
    std::vector<uint32_t> out;
    for (size_t i = 0; out.size() < 40; ++i) out.push_back(pattern[i % std::size(pattern)]);
    return out;
}

float advanceOf(uint32_t c) {
    return c == 0x0041 || c == 0x0042 ? 11.0f : kEm;
}

const float kTargets[] = {880, 905, 860};

void BM_LineBuilder(benchmark::State& state) {
    const Justifier* j = JapaneseJustifier::get(0);
    const std::vector<uint32_t> chars = text();
    for (auto _ : state) {
        LineBuilder b;
        b.alignment = qzsdk::qzSymbol("justify");
        int32_t i = 0;
        for (uint32_t c : chars) {
            const int cls = j->getCharClass(c, 0, true, false);
            const GlueSpec* after = nullptr;
            const GlueSpec* before = nullptr;
            j->getInterClassGlue(b.prevClass, cls, after, before);
            b.addEdgeGlue(after, kEm);
            b.addStartGlue(before, kEm);
            b.addWidth(advanceOf(c), 0, 0, i, i);
            b.prevClass = cls;
            ++i;
        }
        for (float t : kTargets) benchmark::DoNotOptimize(b.getRatio(t, true));
    }
}
BENCHMARK(BM_LineBuilder);

void BM_GlueListBisection(benchmark::State& state) {
    const Justifier* j = JapaneseJustifier::get(0);
    const std::vector<uint32_t> chars = text();
    for (auto _ : state) {
        std::vector<const GlueSpec*> glues;
        float fixed = 0;
        int previous = justify::kClassLineEdge;
        for (uint32_t c : chars) {
            const int cls = j->getCharClass(c, 0, true, false);
            const GlueSpec* after = nullptr;
            const GlueSpec* before = nullptr;
            j->getInterClassGlue(previous, cls, after, before);
            if (after != nullptr) glues.push_back(after);
            if (before != nullptr) glues.push_back(before);
            fixed += advanceOf(c);
            previous = cls;
        }
        const auto widthAt = [&](float r) {
            float w = fixed;
            for (const GlueSpec* g : glues) w += glueWidthAt(g, kEm, r);
            return w;
        };
        for (float t : kTargets) {
            float lo = -10;
            float hi = 10;
            for (int k = 0; k < 40; ++k) {
                const float mid = (lo + hi) / 2;
                (widthAt(mid) < t ? lo : hi) = mid;
            }
            benchmark::DoNotOptimize(lo);
        }
    }
}
BENCHMARK(BM_GlueListBisection);

}  // namespace
}  // namespace qz

BENCHMARK_MAIN();

// Sides of a comparison timed in turn within each benchmark iteration. On a host whose speed
// changes from one minute to the next, ratios of benchmarks run apart mix its phases; sides
// run in turn meet the same phase, and the median of their per-iteration ratios holds.
#ifndef ION_BENCH_IN_TURN_H
#define ION_BENCH_IN_TURN_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <functional>
#include <vector>

namespace in_turn {

// CPU time of the calling thread, in microseconds.
inline double thread_cpu_us() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Runs every side once per iteration, the order turning from one iteration to the next, and
// gives each side's times in microseconds, in the order of `sides`.
inline std::vector<std::vector<double>> run(benchmark::State& state,
                                            const std::vector<std::function<void()>>& sides) {
    std::vector<std::vector<double>> times(sides.size());
    size_t turn = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < sides.size(); k++) {
            const size_t side = (turn + k) % sides.size();
            const double start = thread_cpu_us();
            sides[side]();
            times[side].push_back(thread_cpu_us() - start);
        }
        turn++;
    }
    return times;
}

// The median of the per-iteration ratios of `a`'s times to `b`'s.
inline double ratio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) ratios.push_back(a[i] / b[i]);
    return median(ratios);
}

}  // namespace in_turn

#endif

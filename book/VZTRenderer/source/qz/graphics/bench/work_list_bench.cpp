// Benchmark of the atomic work list: pushing a batch of items, then taking them all.
#include <benchmark/benchmark.h>

#include <vector>

#include "qz/base/AtomicWorkList.h"

namespace {

struct Item : qz::AtomicWorkItem {};

// Pushes a batch of items, then detaches and walks them, the way the preloader hands work
// to its thread.
void BM_PushThenTakeAll(benchmark::State& state) {
    const int batch = int(state.range(0));
    std::vector<Item> items(static_cast<size_t>(batch));
    qz::AtomicWorkHead head{nullptr};
    for (auto _ : state) {
        for (Item& item : items) qz::AtomicWorkList::push(head, &item);
        int n = 0;
        for (qz::AtomicWorkItem* p = qz::AtomicWorkList::takeAll(head); p; p = p->next) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_PushThenTakeAll)->Arg(1)->Arg(64)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();

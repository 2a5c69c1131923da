// Background indexing of a whole book on two worker threads against the foreground
// pagination of the same book page by page, and the time from a new renderer to its first
// page with and without indexing running behind it. The book's stories are poured into fixed
// lines by the pagination checks' text stand-in, so that the driver, the page states and the
// index are measured rather than text shaping.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "qz/render/document/IndexerListener.h"
#include "qz/render/document/tests/IndexingBook.h"

namespace {

using qz::testing::PagedBook;

// The CPU time of the whole process (every thread) so far, in milliseconds: the workers' cost
// per page beside the foreground's, whatever share of the machine the run gets.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The CPU time of the calling thread so far, in milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wakes the waiting benchmark when a section or the whole index is done, so that waiting costs
// no polling beside the workers.
class SettleWaiter : public qz::IndexerListener {
  public:
    void onIndexingFinished(uint64_t) override { wake(); }
    void onSectionIndexed(uint32_t) override { wake(); }
    void onPageIndexed(qz::Layout::IPageIndex) override {}
    void onSectionReset(uint32_t) override {}
    void onIndexReplaced(uint64_t) override {}
    void onNotify() override {}

    void waitUntilSettled(qz::DocumentIndexer& indexer) {
        std::unique_lock<std::mutex> lock(lock_);
        while (!qz::testing::indexSettled(indexer)) {
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
    }

  private:
    void wake() {
        std::lock_guard<std::mutex> lock(lock_);
        changed_.notify_all();
    }
    std::mutex lock_;
    std::condition_variable changed_;
};

void setPageCounters(benchmark::State& state, size_t pages, double cpuMs) {
    state.counters["pages"] = static_cast<double>(pages);
    const double total = static_cast<double>(state.iterations() * pages);
    if (total > 0) state.counters["cpu_us_per_page"] = cpuMs * 1e3 / total;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pages));
}

// The book, written and opened once for the program.
PagedBook& benchBook() {
    static PagedBook* book = [] {
        auto* made = new PagedBook(qz::testing::indexingChapters(9, 78));
        made->open(200, 150);
        qz::testing::useFlowTextStandIn(true);
        return made;
    }();
    return *book;
}

// A renderer of the book with its own page cache; indexing mode 0 makes no indexer.
qz::DocRenderImpl* newRenderer(int32_t indexingMode) {
    PagedBook& book = benchBook();
    qz::ExperienceSettings experience;
    experience.indexing.indexingMode = indexingMode;
    experience.indexing.indexingCount = 2;
    experience.backgroundPreloading = false;
    qz::DocumentRender* made = nullptr;
    book.document().createDocumentRender(*book.renderer().getLayoutSettings(),
                                         qz::RenderSettings(), experience, &made);
    return dynamic_cast<qz::DocRenderImpl*>(made);
}

void BM_ForegroundPagination(benchmark::State& state) {
    size_t pages = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuMs();
        qz::DocRenderImpl* renderer = newRenderer(0);
        pages = 0;
        if (renderer->goToFirstPage()) {
            do {
                ++pages;
            } while (renderer->goToNextPage(true, false));
        }
        cpuMs += processCpuMs() - cpuStart;
        state.PauseTiming();
        benchBook().document().destroyDocumentRender(renderer);
        state.ResumeTiming();
    }
    setPageCounters(state, pages, cpuMs);
}
BENCHMARK(BM_ForegroundPagination)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackgroundIndexingTwoWorkers(benchmark::State& state) {
    size_t pages = 0;
    double cpuMs = 0;
    double workerCpuMs = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuMs();
        const double ownStart = threadCpuMs();
        qz::DocRenderImpl* renderer = newRenderer(2);
        auto indexer = renderer->getDocumentIndexer();
        SettleWaiter waiter;
        indexer->setListener(&waiter);
        indexer->start();
        waiter.waitUntilSettled(*indexer);
        const double spent = processCpuMs() - cpuStart;
        cpuMs += spent;
        workerCpuMs += spent - (threadCpuMs() - ownStart);
        state.PauseTiming();
        pages = indexer->getDocumentIndex()->getPageCount();
        indexer->stop();
        indexer->setListener(nullptr);
        indexer.reset();
        benchBook().document().destroyDocumentRender(renderer);
        state.ResumeTiming();
    }
    setPageCounters(state, pages, cpuMs);
    // The workers' own share, beside the foreground's cpu_us_per_page.
    const double total = static_cast<double>(state.iterations() * pages);
    if (total > 0) state.counters["worker_cpu_us_per_page"] = workerCpuMs * 1e3 / total;
}
BENCHMARK(BM_BackgroundIndexingTwoWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

// Range 0: without indexing; 1: with the indexer started before the first page is asked for.
void BM_FirstPage(benchmark::State& state) {
    const bool indexing = state.range(0) != 0;
    for (auto _ : state) {
        qz::DocRenderImpl* renderer = newRenderer(indexing ? 2 : 0);
        if (indexing) renderer->getDocumentIndexer()->start();
        benchmark::DoNotOptimize(renderer->goToPosition(PagedBook::position(6, 10, 0)));
        state.PauseTiming();
        if (auto indexer = renderer->getDocumentIndexer()) indexer->stop();
        benchBook().document().destroyDocumentRender(renderer);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

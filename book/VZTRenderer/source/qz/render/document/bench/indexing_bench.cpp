// Background indexing of a whole book on two worker threads against the foreground
// pagination of the same book page by page, and the time from a new renderer to its first
// page with and without indexing running behind it. Each runs on three books (the argument):
// short generated paragraphs poured into fixed lines by the pagination checks' text stand-in at
// 200 × 150, so that the driver, the page states and the index are measured rather than text
// shaping (0), and real prose (a novel) laid out by the text content over the device fonts at
// a reader's page size, 600 × 800 (1), and at 200 × 150 (2).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "qz/render/document/IndexerListener.h"
#include "qz/render/document/StandbyThreads.h"
#include "qz/render/document/tests/IndexingBook.h"
#include "qz/render/text/bench/ProseText.h"

namespace {

// The allocations the calling thread has made so far through operator new: what making a
// renderer and starting its indexer leaves on the reader's thread. The library's operator
// delete frees with free, which takes what malloc gave here.
thread_local uint64_t threadAllocations = 0;

}  // namespace

// Not under a sanitizer, which pairs operator new with its own operator delete.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define INDEXING_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define INDEXING_BENCH_SANITIZED 1
#endif
#ifndef INDEXING_BENCH_SANITIZED
void* operator new(std::size_t size) {
    ++threadAllocations;
    if (void* got = std::malloc(size == 0 ? 1 : size)) return got;
    throw std::bad_alloc();
}
#endif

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

// The minor page faults of the calling thread (or, with RUSAGE_SELF, of every thread) so far:
// memory the allocator gave back to the system and takes again.
double faultsSoFar(int who = RUSAGE_THREAD) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// The kernel's share of the calling thread's CPU time so far, in milliseconds: system calls
// (waking other threads, waiting on locks) and page faults.
double threadSystemMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_stime.tv_usec) / 1e3;
}

// The context switches of every thread so far: waits for locks and for work.
double switchesSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw);
}

// Faults and switches of the whole process over the timed parts of a run.
struct ProcessEvents {
    double faults = 0;
    double switches = 0;
    void begin() {
        faults -= faultsSoFar(RUSAGE_SELF);
        switches -= switchesSoFar();
    }
    void end() {
        faults += faultsSoFar(RUSAGE_SELF);
        switches += switchesSoFar();
    }
};

// Wakes the waiting benchmark when the whole index is done, so that waiting costs no polling
// beside the workers. It wakes once a run: a wake on every section would have the benchmark's
// thread take a worker's core in the middle of the indexer's listener call, which the other
// worker's next page then waits for. The index is looked at outside the listener's lock.
class SettleWaiter : public qz::IndexerListener {
  public:
    void onIndexingFinished(uint64_t) override { wake(); }
    void onSectionIndexed(uint32_t) override {}
    void onPageIndexed(qz::Layout::IPageIndex) override {
        noteFirstPageOfThread();
        threadPages().lastCpuMs.store(threadCpuMs(), std::memory_order_relaxed);
    }
    void onSectionReset(uint32_t) override {}
    void onIndexReplaced(uint64_t) override {}
    void onNotify() override {}

    void waitUntilSettled(qz::DocumentIndexer& indexer) {
        for (;;) {
            uint64_t seen = 0;
            {
                std::lock_guard<std::mutex> lock(lock_);
                seen = changes_;
            }
            if (qz::testing::indexSettled(indexer)) return;
            std::unique_lock<std::mutex> lock(lock_);
            changed_.wait_for(lock, std::chrono::milliseconds(5), [&] { return changes_ != seen; });
        }
    }

    // The CPU time each worker spent from the end of its first page to the end of its last, in
    // milliseconds: the busiest one's over all of theirs is its share of the work.
    std::vector<double> workerCpuMs() {
        std::lock_guard<std::mutex> lock(lock_);
        std::vector<double> spent;
        for (const ThreadPages* pages : threads_) {
            spent.push_back(pages->lastCpuMs.load(std::memory_order_relaxed) - pages->firstCpuMs);
        }
        return spent;
    }

    // How long after the first worker's first page the second worker's came, in milliseconds
    // (0 when fewer than two workers indexed a page).
    double secondWorkerLagMs() {
        std::lock_guard<std::mutex> lock(lock_);
        if (firstPages_.size() < 2) return 0;
        return std::chrono::duration<double, std::milli>(firstPages_[1] - firstPages_[0]).count();
    }

  private:
    // A worker's CPU time at the end of its first and of its latest page of a run; written by
    // the worker alone (the latest without a lock, so that the waiter adds none to the page).
    struct ThreadPages {
        double firstCpuMs = 0;
        std::atomic<double> lastCpuMs{0};
    };
    static ThreadPages& threadPages() {
        thread_local ThreadPages pages;
        return pages;
    }

    // Each thread's first page of this waiter's run, noted once per thread.
    void noteFirstPageOfThread() {
        thread_local uint64_t notedRun = 0;
        if (notedRun == run_) return;
        notedRun = run_;
        const auto now = std::chrono::steady_clock::now();
        ThreadPages& pages = threadPages();
        pages.firstCpuMs = threadCpuMs();
        pages.lastCpuMs.store(pages.firstCpuMs, std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(lock_);
        firstPages_.push_back(now);
        threads_.push_back(&pages);
    }
    void wake() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            ++changes_;
        }
        changed_.notify_all();
    }
    static inline std::atomic<uint64_t> runs_{0};
    const uint64_t run_ = ++runs_;
    std::mutex lock_;
    std::condition_variable changed_;
    uint64_t changes_ = 0;
    std::vector<std::chrono::steady_clock::time_point> firstPages_;
    std::vector<const ThreadPages*> threads_;
};

void setPageCounters(benchmark::State& state, size_t pages, double cpuMs,
                     const ProcessEvents& events) {
    state.counters["pages"] = static_cast<double>(pages);
    const double total = static_cast<double>(state.iterations() * pages);
    if (total > 0) {
        state.counters["cpu_us_per_page"] = cpuMs * 1e3 / total;
        state.counters["faults_per_page"] = events.faults / total;
        state.counters["switches_per_page"] = events.switches / total;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pages));
}

// A book the benchmarks run on: its text, its chapters and its page size.
struct BookCase {
    bool prose = false;
    int paragraphsPerChapter = 0;
    int width = 0;
    int height = 0;
};

// By the benchmark's argument. Nine chapters (at most, by the book's numbering) of the given
// count of paragraphs and 4 or 8 more, fewer than 100; the prose at 200 × 150 takes only the
// start of the novel, as its pages at that size would be too many to turn in a run.
constexpr BookCase kBookCases[] = {
    {false, 78, 200, 150}, {true, 91, 600, 800}, {true, 12, 200, 150}};

// The open book and its case. Never a static's: the renderer's process-wide caches are gone by
// the time a static book would close; main closes it after the runs.
struct OpenBenchBook {
    std::unique_ptr<PagedBook> book;
    int64_t bookCase = -1;
};
OpenBenchBook& openBook() {
    static OpenBenchBook& open = *new OpenBenchBook;
    return open;
}

// The book of the case, written and opened when a benchmark first asks for it; the book of
// another case is closed first (each opens a session of its own). Null when the case has no
// book (no prose was built).
PagedBook* openBenchBook(int64_t bookCase) {
    auto& [book, openCase] = openBook();
    if (openCase == bookCase) return book.get();
    book.reset();
    openCase = bookCase;
    const BookCase& kind = kBookCases[bookCase];
    std::vector<std::string> prose;
    if (kind.prose) {
        prose = bench::proseParagraphs(100000);
        if (prose.empty()) return nullptr;
    }
    book = std::make_unique<PagedBook>(qz::testing::indexingChapters(9, kind.paragraphsPerChapter));
    book->setParagraphTexts(std::move(prose));
    book->open(kind.width, kind.height);
    if (kind.prose) {
        qz::testing::useBookText(true);
    } else {
        qz::testing::useFlowTextStandIn(true);
    }
    return book.get();
}

// The book of the benchmark's case (its first argument), or false when the run is skipped.
bool useBenchBook(benchmark::State& state) {
    if (openBenchBook(state.range(0)) != nullptr) return true;
    state.SkipWithError(bench::kNoProse);
    return false;
}

// The book the running benchmark opened.
PagedBook& benchBook() {
    return *openBook().book;
}

// A renderer of the book with its own page cache; indexing mode 0 makes no indexer.
qz::DocRenderImpl* newRenderer(int32_t indexingMode, int32_t workers = 2) {
    PagedBook& book = benchBook();
    qz::ExperienceSettings experience;
    experience.indexing.indexingMode = indexingMode;
    experience.indexing.indexingCount = workers;
    experience.backgroundPreloading = false;
    qz::DocumentRender* made = nullptr;
    book.document().createDocumentRender(*book.renderer().getLayoutSettings(), qz::RenderSettings(),
                                         experience, &made);
    return dynamic_cast<qz::DocRenderImpl*>(made);
}

// Turns every page of the book in the renderer: the count of pages.
size_t turnEveryPage(qz::DocRenderImpl& renderer) {
    size_t pages = 0;
    if (renderer.goToFirstPage()) {
        do {
            ++pages;
        } while (renderer.goToNextPage(true, false));
    }
    return pages;
}

void BM_ForegroundPagination(benchmark::State& state) {
    if (!useBenchBook(state)) return;
    size_t pages = 0;
    double cpuMs = 0;
    ProcessEvents events;
    for (auto _ : state) {
        const double cpuStart = processCpuMs();
        events.begin();
        qz::DocRenderImpl* renderer = newRenderer(0);
        pages = turnEveryPage(*renderer);
        cpuMs += processCpuMs() - cpuStart;
        events.end();
        state.PauseTiming();
        benchBook().document().destroyDocumentRender(renderer);
        state.ResumeTiming();
    }
    setPageCounters(state, pages, cpuMs, events);
}
BENCHMARK(BM_ForegroundPagination)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole book indexed by the given count of workers, timed until the index is done.
void indexInBackground(benchmark::State& state, int32_t workers) {
    if (!useBenchBook(state)) return;
    size_t pages = 0;
    double cpuMs = 0;
    double workerCpuMs = 0;
    ProcessEvents events;
    for (auto _ : state) {
        const double cpuStart = processCpuMs();
        events.begin();
        const double ownStart = threadCpuMs();
        qz::DocRenderImpl* renderer = newRenderer(2, workers);
        auto indexer = renderer->getDocumentIndexer();
        SettleWaiter waiter;
        indexer->setListener(&waiter);
        indexer->start();
        waiter.waitUntilSettled(*indexer);
        const double spent = processCpuMs() - cpuStart;
        cpuMs += spent;
        workerCpuMs += spent - (threadCpuMs() - ownStart);
        events.end();
        state.PauseTiming();
        pages = indexer->getDocumentIndex()->getPageCount();
        indexer->stop();
        indexer->setListener(nullptr);
        indexer.reset();
        benchBook().document().destroyDocumentRender(renderer);
        state.ResumeTiming();
    }
    setPageCounters(state, pages, cpuMs, events);
    // The workers' own share, beside the foreground's cpu_us_per_page.
    const double total = static_cast<double>(state.iterations() * pages);
    if (total > 0) state.counters["worker_cpu_us_per_page"] = workerCpuMs * 1e3 / total;
}

void BM_BackgroundIndexingTwoWorkers(benchmark::State& state) {
    indexInBackground(state, 2);
}
BENCHMARK(BM_BackgroundIndexingTwoWorkers)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One worker: what a page costs a worker when no other thread of the process lays out beside it.
void BM_BackgroundIndexingOneWorker(benchmark::State& state) {
    indexInBackground(state, 1);
}
BENCHMARK(BM_BackgroundIndexingOneWorker)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Range 1: without indexing (0), or with the indexer started before the first page is asked
// for (1).
void BM_FirstPage(benchmark::State& state) {
    if (!useBenchBook(state)) return;
    const bool indexing = state.range(1) != 0;
    double readerCpuMs = 0;
    double readerFaults = 0;
    double readerSystemMs = 0;
    double openingCpuMs = 0;  // making the renderer and starting its indexer
    double openingAllocations = 0;
    double readerAllocations = 0;
    for (auto _ : state) {
        const uint64_t allocationsStart = threadAllocations;
        const double ownStart = threadCpuMs();
        const double faultsStart = faultsSoFar();
        const double systemStart = threadSystemMs();
        qz::DocRenderImpl* renderer = newRenderer(indexing ? 2 : 0);
        if (indexing) renderer->getDocumentIndexer()->start();
        openingCpuMs += threadCpuMs() - ownStart;
        openingAllocations += static_cast<double>(threadAllocations - allocationsStart);
        benchmark::DoNotOptimize(renderer->goToPosition(PagedBook::position(6, 10, 0)));
        readerCpuMs += threadCpuMs() - ownStart;
        readerAllocations += static_cast<double>(threadAllocations - allocationsStart);
        readerFaults += faultsSoFar() - faultsStart;
        readerSystemMs += threadSystemMs() - systemStart;
        state.PauseTiming();
        if (auto indexer = renderer->getDocumentIndexer()) indexer->stop();
        benchBook().document().destroyDocumentRender(renderer);
        state.ResumeTiming();
    }
    // The reader's own share: work it does or waits out beside the workers, not its turns.
    if (state.iterations() > 0) {
        const auto runs = static_cast<double>(state.iterations());
        state.counters["reader_cpu_ms"] = readerCpuMs / runs;
        state.counters["reader_faults"] = readerFaults / runs;
        state.counters["reader_sys_ms"] = readerSystemMs / runs;
        state.counters["reader_opening_cpu_ms"] = openingCpuMs / runs;
        state.counters["reader_opening_allocs"] = openingAllocations / runs;
        state.counters["reader_allocs"] = readerAllocations / runs;
    }
}
BENCHMARK(BM_FirstPage)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The time from a new renderer to its first page, in microseconds: without an indexer (kind 0),
// with one started just before the page is asked for (1), or made but never started (2).
double timeFirstPage(int kind) {
    const auto begin = std::chrono::steady_clock::now();
    qz::DocRenderImpl* renderer = newRenderer(kind == 0 ? 0 : 2);
    if (kind == 1) renderer->getDocumentIndexer()->start();
    benchmark::DoNotOptimize(renderer->goToPosition(PagedBook::position(6, 10, 0)));
    const auto end = std::chrono::steady_clock::now();
    if (auto indexer = renderer->getDocumentIndexer()) indexer->stop();
    benchBook().document().destroyDocumentRender(renderer);
    return std::chrono::duration<double, std::micro>(end - begin).count();
}

double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Times `ahead` and `behind` one after the other in every iteration, in alternating order, so
// that both see the same machine (this machine's speed drifts by tens of per cent over seconds):
// the medians of each, under the given counter names, and of the per-iteration ratio `behind`
// over `ahead`. Each returns its time in `unit` seconds; the iteration's time is the pair's.
// Given `warmedUp`, each side first runs once untimed, and `warmedUp` then forgets what those
// runs noted: a thread's first layout of the book shapes its words, fills its font caches and
// grows its allocator's heap, which no later run pays.
template <typename Ahead, typename Behind>
void timeInTurns(benchmark::State& state, Ahead&& ahead, Behind&& behind, const char* aheadName,
                 const char* behindName, double unit,
                 const std::function<void()>& warmedUp = nullptr) {
    std::vector<double> aheadTimes;
    std::vector<double> behindTimes;
    std::vector<double> ratios;
    bool behindFirst = false;
    if (warmedUp) {
        ahead();
        behind();
        warmedUp();
    }
    for (auto _ : state) {
        double first = 0;
        double second = 0;
        if (behindFirst) {
            second = behind();
            first = ahead();
        } else {
            first = ahead();
            second = behind();
        }
        behindFirst = !behindFirst;
        aheadTimes.push_back(first);
        behindTimes.push_back(second);
        ratios.push_back(second / first);
        state.SetIterationTime((first + second) * unit);
    }
    state.counters[aheadName] = medianOf(aheadTimes);
    state.counters[behindName] = medianOf(behindTimes);
    state.counters["ratio"] = medianOf(ratios);
    state.counters["turns"] = static_cast<double>(ratios.size());
}

// The first page without and with indexing (range 1: started, 0; made, not started, 1), timed
// in turns: the ratio is the page with indexing over the page without.
void BM_FirstPagePaired(benchmark::State& state) {
    if (!useBenchBook(state)) return;
    const int kind = state.range(1) == 0 ? 1 : 2;
    timeInTurns(
        state, [] { return timeFirstPage(0); }, [kind] { return timeFirstPage(kind); },
        "without_us", "with_us", 1e-6);
}
BENCHMARK(BM_FirstPagePaired)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The turns of the paired throughput run: its medians are of this many runs of each side.
constexpr int kPairedTurns = 9;

// The CPU time a page of each side of the paired throughput runs so far, in microseconds: of
// every thread for the foreground, of every thread but the waiting reader's for the workers.
struct CpuPerPage {
    std::vector<double> foreground;
    std::vector<double> workers;
    // The busiest worker's share of the workers' CPU time in each run.
    std::vector<double> busiestShare;
};
CpuPerPage& pairedCpuPerPage() {
    static CpuPerPage seen;
    return seen;
}

double microsecondsPerPage(double ms, size_t pages) {
    return pages == 0 ? 0 : ms * 1e3 / static_cast<double>(pages);
}

// The whole book paginated in the foreground, in milliseconds.
double timeForegroundPagination() {
    const auto begin = std::chrono::steady_clock::now();
    const double cpuStart = processCpuMs();
    qz::DocRenderImpl* renderer = newRenderer(0);
    const size_t pages = turnEveryPage(*renderer);
    const double cpuMs = processCpuMs() - cpuStart;
    const auto end = std::chrono::steady_clock::now();
    pairedCpuPerPage().foreground.push_back(microsecondsPerPage(cpuMs, pages));
    benchBook().document().destroyDocumentRender(renderer);
    return std::chrono::duration<double, std::milli>(end - begin).count();
}

// How late the second worker's first page came in each two-worker run so far, in milliseconds.
std::vector<double>& secondWorkerLags() {
    static std::vector<double> lags;
    return lags;
}

// The whole book indexed by two workers, in milliseconds until the index is done.
double timeTwoWorkerIndexing() {
    const auto begin = std::chrono::steady_clock::now();
    const double cpuStart = processCpuMs();
    const double ownStart = threadCpuMs();
    qz::DocRenderImpl* renderer = newRenderer(2, 2);
    auto indexer = renderer->getDocumentIndexer();
    SettleWaiter waiter;
    indexer->setListener(&waiter);
    indexer->start();
    waiter.waitUntilSettled(*indexer);
    const double workerCpuMs = processCpuMs() - cpuStart - (threadCpuMs() - ownStart);
    const auto end = std::chrono::steady_clock::now();
    secondWorkerLags().push_back(waiter.secondWorkerLagMs());
    CpuPerPage& cpu = pairedCpuPerPage();
    cpu.workers.push_back(
        microsecondsPerPage(workerCpuMs, indexer->getDocumentIndex()->getPageCount()));
    const std::vector<double> spent = waiter.workerCpuMs();
    double total = 0;
    for (double ms : spent) total += ms;
    if (total > 0) {
        cpu.busiestShare.push_back(*std::max_element(spent.begin(), spent.end()) / total);
    }
    indexer->stop();
    indexer->setListener(nullptr);
    indexer.reset();
    benchBook().document().destroyDocumentRender(renderer);
    return std::chrono::duration<double, std::milli>(end - begin).count();
}

// The two-worker indexing and the foreground pagination of the whole book, timed in turns: the
// ratio is the throughput of the workers over the foreground's (the foreground's time over the
// workers'). Beside it, the CPU time a page of each (all the workers' against all the
// foreground's threads') and the median of their ratio in each turn: what the workers spend
// a page, whatever share of the machine they get.
void BM_ThroughputPaired(benchmark::State& state) {
    if (!useBenchBook(state)) return;
    // Warmed up, and its medians taken over kPairedTurns turns: each side's first run in a
    // process costs up to three times what a later one does a page, and a run's time alone
    // would have the framework stop after one turn on a large book.
    CpuPerPage& cpu = pairedCpuPerPage();
    timeInTurns(state, timeTwoWorkerIndexing, timeForegroundPagination, "two_workers_ms",
                "foreground_ms", 1e-3, [&cpu] {
                    secondWorkerLags().clear();
                    cpu = CpuPerPage();
                });
    std::vector<double> cpuRatios;
    for (size_t i = 0; i < std::min(cpu.workers.size(), cpu.foreground.size()); ++i) {
        if (cpu.foreground[i] > 0) cpuRatios.push_back(cpu.workers[i] / cpu.foreground[i]);
    }
    state.counters["worker_cpu_us_per_page"] = medianOf(cpu.workers);
    state.counters["foreground_cpu_us_per_page"] = medianOf(cpu.foreground);
    state.counters["worker_cpu_ratio"] = medianOf(cpuRatios);
    // What the ratio would be with a free core for each worker, whatever else the machine
    // runs: the foreground's CPU time over the busiest worker's.
    const double share = medianOf(cpu.busiestShare);
    state.counters["busiest_worker_share"] = share;
    if (share > 0 && !cpuRatios.empty()) {
        state.counters["free_cores_ratio"] = 1 / (medianOf(cpuRatios) * share);
    }
    // The second worker's start: where the system leaves it waiting behind the first for a
    // core, the two work side by side for less of the run.
    const auto& lags = secondWorkerLags();
    state.counters["second_worker_lag_ms"] = medianOf(lags);
    const auto late = std::count_if(lags.begin(), lags.end(), [](double lag) { return lag > 1; });
    if (!lags.empty()) {
        state.counters["second_worker_late_share"] =
            static_cast<double>(late) / static_cast<double>(lags.size());
    }
}
BENCHMARK(BM_ThroughputPaired)
    ->DenseRange(0, 2)
    ->Iterations(kPairedTurns)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The CPU time the calling thread spends paginating the whole book in the foreground, in
// microseconds a page.
double foregroundCpuPerPage() {
    const double start = threadCpuMs();
    qz::DocRenderImpl* renderer = newRenderer(0);
    const size_t pages = turnEveryPage(*renderer);
    const double spent = threadCpuMs() - start;
    benchBook().document().destroyDocumentRender(renderer);
    return pages == 0 ? 0 : spent * 1e3 / static_cast<double>(pages);
}

// The foreground pagination on the reader's thread and on another thread (range 1: at the
// reader's niceness, 0; at the indexer's, 1), in turns: the ratio is the other thread's CPU
// time a page over the reader's. An iteration counts as the two CPU times of 300 pages.
void BM_ForegroundOnThreadPaired(benchmark::State& state) {
    if (!useBenchBook(state)) return;
    // One kept thread at the reader's niceness and one at the indexer's, like the indexer's
    // standby threads: what being another thread (its stack, its allocator arena, its niceness)
    // costs without the indexer's machinery. Kept for the program's life.
    static qz::StandbyThreads& plain = *new qz::StandbyThreads(0, 1);
    static qz::StandbyThreads& niced = *new qz::StandbyThreads(10, 1);
    qz::StandbyThreads& other = state.range(1) == 0 ? plain : niced;
    timeInTurns(
        state, [] { return foregroundCpuPerPage(); },
        [&other] {
            double got = 0;
            other.run([&got] { got = foregroundCpuPerPage(); })->wait();
            return got;
        },
        "reader_cpu_us_per_page", "thread_cpu_us_per_page", 3e-4);
}
BENCHMARK(BM_ForegroundOnThreadPaired)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    openBook().book.reset();  // closed, and its folder removed
    benchmark::Shutdown();
    return 0;
}

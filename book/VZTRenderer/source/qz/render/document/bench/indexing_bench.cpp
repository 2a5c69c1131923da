// Background indexing of a whole book on two worker threads against the foreground
// pagination of the same book page by page, and the time from a new renderer to its first
// page with and without indexing running behind it. The book's stories are poured into fixed
// lines by the pagination checks' text stand-in, so that the driver, the page states and the
// index are measured rather than text shaping.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "qz/render/document/tests/IndexingBook.h"

namespace {

using qz::testing::PagedBook;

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
    for (auto _ : state) {
        qz::DocRenderImpl* renderer = newRenderer(0);
        pages = 0;
        if (renderer->goToFirstPage()) {
            do {
                ++pages;
            } while (renderer->goToNextPage(true, false));
        }
        state.PauseTiming();
        benchBook().document().destroyDocumentRender(renderer);
        state.ResumeTiming();
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pages));
}
BENCHMARK(BM_ForegroundPagination)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackgroundIndexingTwoWorkers(benchmark::State& state) {
    size_t pages = 0;
    for (auto _ : state) {
        qz::DocRenderImpl* renderer = newRenderer(2);
        auto indexer = renderer->getDocumentIndexer();
        indexer->start();
        while (!qz::testing::indexSettled(*indexer)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.PauseTiming();
        pages = indexer->getDocumentIndex()->getPageCount();
        indexer->stop();
        indexer.reset();
        benchBook().document().destroyDocumentRender(renderer);
        state.ResumeTiming();
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pages));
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

// Pagination alone of a story of over 300 pages through the renderer's public interface (a
// fresh document renderer per run, walking from the first page to the last without drawing),
// the same walk again over pages already laid out, and MuPDF laying out the same paragraphs
// written as an EPUB: parsed and laid out in one process by a script of ours under
// `mutool run`, timed inside the script (its start-up left out), and `mutool draw` writing its
// text format (a separate program; its start-up is inside its time). All use 600 × 800 pages at 167
// dpi with 10-point text between the same margins; each reports its page count, its time per page
// and its pages per second. Each runs on the generated story (argument 0) and on real prose (1).
// BM_PaginateEveryPageAlone walks without the background work: the reader's thread alone.
// BM_InTurn times our walk (with the background preloading and indexing, and without) and
// MuPDF's script in turn within each run, so that both meet the same phase of a machine whose
// speed drifts; run it pinned to one core to see what one core gives. Beside the wall times it
// gives the CPU time a page of our walk without the background work and of MuPDF's: on a core
// that other work shares, those hold where the wall times do not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qz/base/SessionResult.h"
#include "qz/render/document/bench/MutoolRunStory.h"
#include "qz/render/document/bench/MutoolStory.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/text/PlainLine.h"

namespace {

constexpr int kStoryParagraphs = 680;
constexpr int kPageWidth = 600;
constexpr int kPageHeight = 800;
constexpr int kPageDpi = 167;
constexpr double kTextPoints = 10.0;
constexpr mutoolstory::Margins kPageMargins{30.0, 24.0, 36.0};
// MuPDF's pages get our line pitch, so that both sides break the same text into as many pages
// and the times a page compare the same work.
constexpr double kLineHeightEm = mutoolstory::kOurLineHeightEm;

// QZ_GENERAL_LINES=1 in the environment lays every line out by the general walk alone (the
// figures before the short path of plain lines).
[[maybe_unused]] const bool kGeneralLinesAsked = [] {
    if (std::getenv("QZ_GENERAL_LINES") != nullptr) qz::plainline::setEnabled(false);
    return true;
}();

// The story of the benchmark's text (its argument), or null.
mutoolstory::StoryDocument* pagedStory(benchmark::State& state) {
    return mutoolstory::openedStory<kStoryParagraphs, kPageMargins>(state, kLineHeightEm);
}

// Walks from the first page to the last; the number of pages, or -1.
int walkEveryPage(qz::DocumentRender& renderer) {
    if (!renderer.goToFirstPage()) return -1;
    int pages = 1;
    while (renderer.goToNextPage(true, false)) ++pages;
    return pages;
}

// A renderer of the story; null when it cannot be made.
qz::DocumentRender* makeStoryRenderer(qz::IDocument& document, bool background = true) {
    qz::DocumentRender* renderer = nullptr;
    if (document.createDocumentRender(
            mutoolstory::storyLayout(kPageWidth, kPageHeight, kPageDpi, kTextPoints, kPageMargins),
            qz::RenderSettings(), mutoolstory::storyExperience(background),
            &renderer) != qz::SessionResult::Success) {
        return nullptr;
    }
    return renderer;
}

// Times walks of fresh renderers of the story, with or without the background work.
void timeFreshWalks(benchmark::State& state, bool background) {
    mutoolstory::StoryDocument* s = pagedStory(state);
    if (s == nullptr) return;
    mutoolstory::timePages(
        state,
        [&] {
            qz::DocumentRender* renderer = makeStoryRenderer(*s->document, background);
            if (renderer == nullptr) return -1;
            const int pages = walkEveryPage(*renderer);
            s->document->destroyDocumentRender(renderer);
            return pages;
        },
        "no page was laid out");
}

void BM_PaginateEveryPage(benchmark::State& state) {
    timeFreshWalks(state, true);
}
BENCHMARK(BM_PaginateEveryPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(0)->Arg(1);

// The same walk without the background preloading and indexing: the reader's thread alone, as
// a profiler sees it.
void BM_PaginateEveryPageAlone(benchmark::State& state) {
    timeFreshWalks(state, false);
}
BENCHMARK(BM_PaginateEveryPageAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(0)->Arg(1);

// The second walk over one renderer finds the pages it laid out in the first.
void BM_RepaginateEveryPage(benchmark::State& state) {
    mutoolstory::StoryDocument* s = pagedStory(state);
    if (s == nullptr) return;
    qz::DocumentRender* renderer = makeStoryRenderer(*s->document);
    if (renderer == nullptr || walkEveryPage(*renderer) <= 0) {
        if (renderer != nullptr) s->document->destroyDocumentRender(renderer);
        state.SkipWithError("the story could not be paginated");
        return;
    }
    mutoolstory::timePages(
        state, [&] { return walkEveryPage(*renderer); }, "no page was found again");
    s->document->destroyDocumentRender(renderer);
}
BENCHMARK(BM_RepaginateEveryPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(0)->Arg(1);

std::vector<std::string> mutoolText(const std::string& epub, const std::string& output) {
    return mutoolstory::mutoolDraw(epub, output, kPageWidth, kPageHeight, kPageDpi, kTextPoints,
                                   "stext");
}

// The pages of mutool's text output: one page element each; -1 on failure.
int mutoolTextPageCount(const mutoolstory::StoryDocument& s) {
    const std::string output = s.dir + "/story.stext";
    if (!mutoolstory::runProgram(mutoolText(s.epub, output))) return -1;
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pages = 0;
    for (size_t at = text.find("<page"); at != std::string::npos; at = text.find("<page", at + 1)) {
        ++pages;
    }
    std::filesystem::remove(output);
    return pages;
}

void BM_MutoolPaginatesEveryPage(benchmark::State& state) {
    mutoolstory::StoryDocument* s = pagedStory(state);
    if (s == nullptr) return;
    static int pages[2] = {0, 0};
    int& counted = pages[state.range(0)];
    if (counted == 0) counted = s->epub.empty() ? -1 : mutoolTextPageCount(*s);
    if (counted <= 0) {
        state.SkipWithError("mutool could not lay out the EPUB (is mupdf-tools installed?)");
        return;
    }
    mutoolstory::timeMutool(state, mutoolText(s->epub, "/dev/null"), counted);
}
BENCHMARK(BM_MutoolPaginatesEveryPage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(0)
    ->Arg(1);

// The story of the benchmark with MuPDF's layout script written beside it; null (the benchmark
// ended with the reason) when either is missing.
mutoolstory::StoryDocument* scriptedStory(benchmark::State& state, std::string& script) {
    mutoolstory::StoryDocument* s = pagedStory(state);
    if (s == nullptr) return nullptr;
    script = mutoolrun::writeLayoutScript(s->dir);
    if (s->epub.empty() || script.empty()) {
        state.SkipWithError("the EPUB or the script could not be written");
        return nullptr;
    }
    return s;
}

// MuPDF's own parse and layout of the story, by the script's clock.
void BM_MutoolRunLaysOutEveryPage(benchmark::State& state) {
    std::string script;
    mutoolstory::StoryDocument* s = scriptedStory(state, script);
    if (s == nullptr) return;
    mutoolrun::timeLayout(state, script, s->epub, kPageWidth, kPageHeight, kPageDpi, kTextPoints);
}
BENCHMARK(BM_MutoolRunLaysOutEveryPage)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Arg(0)
    ->Arg(1);

// One side's milliseconds a page: by the wall clock (0 when it failed) and of CPU time.
struct PageCost {
    double wall = 0;
    double cpu = 0;
};

// One walk of a fresh renderer; its CPU time is of every thread of this process.
PageCost walkCost(mutoolstory::StoryDocument& s, bool background) {
    const mutoolstory::CpuSeconds before = mutoolstory::cpuSecondsNow();
    const auto start = std::chrono::steady_clock::now();
    qz::DocumentRender* renderer = makeStoryRenderer(*s.document, background);
    if (renderer == nullptr) return {};
    const int pages = walkEveryPage(*renderer);
    s.document->destroyDocumentRender(renderer);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpu = (mutoolstory::cpuSecondsNow().self - before.self) * 1e3;
    if (pages <= 0) return {};
    return {ms / pages, cpu / pages};
}

// Our walk with the background work, without it, and MuPDF's script, each once a run in turn;
// the counters are the medians of the milliseconds a page and of the per-run ratios to
// MuPDF's. MuPDF's wall time is the script's own clock over one pass; its CPU time is what a
// run of two passes costs more than a run of one.
void BM_InTurn(benchmark::State& state) {
    std::string script;
    mutoolstory::StoryDocument* s = scriptedStory(state, script);
    if (s == nullptr) return;
    const auto passes = [&](int count, double& cpu) {
        const double before = mutoolstory::cpuSecondsNow().children;
        const mutoolrun::LayoutRun run = mutoolrun::runLayout(
            script, s->epub, kPageWidth, kPageHeight, kPageDpi, kTextPoints, count);
        cpu = (mutoolstory::cpuSecondsNow().children - before) * 1e3;
        return run;
    };
    const auto peer = [&] {
        double one = 0;
        double two = 0;
        const mutoolrun::LayoutRun run = passes(1, one);
        if (run.pages <= 0 || passes(2, two).pages != run.pages) return PageCost{};
        return PageCost{run.milliseconds / run.pages, (two - one) / run.pages};
    };
    // Each side once untimed: a side's first run in a process costs more than a later one.
    walkCost(*s, true);
    walkCost(*s, false);
    peer();
    std::vector<double> with, without, mupdf, withRatio, withoutRatio, aloneCpu, mupdfCpu, cpuRatio;
    int turn = 0;
    for (auto _ : state) {
        PageCost costs[3];
        for (int k = 0; k < 3; ++k) {
            const int side = (turn + k) % 3;
            costs[side] = side == 2 ? peer() : walkCost(*s, side == 0);
        }
        ++turn;
        if (costs[0].wall <= 0 || costs[1].wall <= 0 || costs[2].wall <= 0 || costs[2].cpu <= 0) {
            state.SkipWithError("a side failed (is mupdf-tools installed?)");
            return;
        }
        with.push_back(costs[0].wall);
        without.push_back(costs[1].wall);
        mupdf.push_back(costs[2].wall);
        withRatio.push_back(costs[0].wall / costs[2].wall);
        withoutRatio.push_back(costs[1].wall / costs[2].wall);
        aloneCpu.push_back(costs[1].cpu);
        mupdfCpu.push_back(costs[2].cpu);
        cpuRatio.push_back(costs[1].cpu / costs[2].cpu);
    }
    state.counters["ours_ms_per_page"] = mutoolstory::medianOf(with);
    state.counters["ours_alone_ms_per_page"] = mutoolstory::medianOf(without);
    state.counters["mupdf_ms_per_page"] = mutoolstory::medianOf(mupdf);
    state.counters["ours/mupdf"] = mutoolstory::medianOf(withRatio);
    state.counters["ours_alone/mupdf"] = mutoolstory::medianOf(withoutRatio);
    state.counters["ours_alone_cpu_ms_per_page"] = mutoolstory::medianOf(aloneCpu);
    state.counters["mupdf_cpu_ms_per_page"] = mutoolstory::medianOf(mupdfCpu);
    state.counters["cpu:ours_alone/mupdf"] = mutoolstory::medianOf(cpuRatio);
}
BENCHMARK(BM_InTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();

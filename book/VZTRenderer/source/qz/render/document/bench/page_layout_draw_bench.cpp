// Laying out and drawing every page of a story through the renderer's public interface (a
// fresh document renderer per run, so each page is laid out and drawn once; wall time, with
// the renderer's background threads), beside MuPDF laying out and drawing the same paragraphs
// written as an EPUB by `mutool draw` (a separate program; its start-up is inside its time, and
// its time a page less the start-up, timed on a one-paragraph story, is reported too). All draw
// 600 × 800 pages at 167 dpi with 10-point text between the same margins at the same line
// pitch, justified, so that both sides' pages hold about the same lines; each reports its page
// count and its time per page, on the generated story (argument 0) and on real prose (1).
// BM_InTurn times what a reader waits for on both sides in turn within each run: our pages laid
// out and drawn (with the background preloading and indexing, and without), mutool drawing the
// same story's pages at the same size and resolution, and mutool drawing a one-line story, its
// start-up, which is taken out of its time; run it pinned to one core. Beside the wall times
// it gives the CPU time a page of our pages without the background work and of mutool's: on a
// core that other work shares, those hold where the wall times do not.
// BM_PlainLinesDrawTheGeneralPages draws every page with the short path of plain lines and
// with the general walk alone and fails unless they are the same, pixel for pixel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <cairo.h>

#include "qz/base/SessionResult.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/document/bench/MutoolStory.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/text/PlainLine.h"

namespace {

constexpr int kParagraphs = 240;
constexpr int kWidth = 600;
constexpr int kHeight = 800;
constexpr int kDpi = 167;
constexpr double kFontPoints = 10.0;
constexpr double kSidePoints = 24.0;
constexpr double kTopPoints = 30.0;
constexpr double kBottomPoints = 36.0;

constexpr mutoolstory::Margins kMargins{kTopPoints, kSidePoints, kBottomPoints};

// mutool's pages get our line pitch, so that both hold the same lines a page; mutool keeps its
// own face, the one it draws fastest.
constexpr double kLineHeightEm = mutoolstory::kOurLineHeightEm;

// QZ_GENERAL_LINES=1 in the environment lays every line out by the general walk alone (the
// figures before the short path of plain lines).
[[maybe_unused]] const bool kGeneralLinesAsked = [] {
    if (std::getenv("QZ_GENERAL_LINES") != nullptr) qz::plainline::setEnabled(false);
    return true;
}();

// The story of the benchmark's text (its argument), or null.
mutoolstory::StoryDocument* story(benchmark::State& state) {
    return mutoolstory::openedStory<kParagraphs, kMargins>(state, kLineHeightEm);
}

qz::LayoutSettings storyLayout() {
    return mutoolstory::storyLayout(kWidth, kHeight, kDpi, kFontPoints, kMargins);
}

// Every page laid out and drawn once; the number of pages, or -1.
int layOutAndDrawEveryPage(qz::IDocument& document, bool background = true) {
    qz::DocumentRender* renderer = nullptr;
    if (document.createDocumentRender(storyLayout(), qz::RenderSettings(),
                                      mutoolstory::storyExperience(background),
                                      &renderer) != qz::SessionResult::Success ||
        renderer == nullptr) {
        return -1;
    }
    int pages = -1;
    if (renderer->ensureCanvas(qz::kBufferRGB24, kWidth, kHeight) && renderer->goToFirstPage()) {
        pages = 0;
        do {
            renderer->getCanvas()->fillWithColor(1.0f, 1.0f, 1.0f, 1.0f);
            if (renderer->renderPage(qz::RenderSettings()) != qz::SessionResult::Success) break;
            ++pages;
        } while (renderer->goToNextPage(true, false));
    }
    document.destroyDocumentRender(renderer);
    return pages;
}

void BM_LayOutAndDrawEveryPage(benchmark::State& state) {
    mutoolstory::StoryDocument* s = story(state);
    if (s == nullptr) return;
    mutoolstory::timePages(
        state, [&] { return layOutAndDrawEveryPage(*s->document); }, "no page was drawn");
}
BENCHMARK(BM_LayOutAndDrawEveryPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(0)->Arg(1);

// The same without the background preloading and indexing: the reader's thread alone, as a
// profiler sees it.
void BM_LayOutAndDrawEveryPageAlone(benchmark::State& state) {
    mutoolstory::StoryDocument* s = story(state);
    if (s == nullptr) return;
    mutoolstory::timePages(
        state, [&] { return layOutAndDrawEveryPage(*s->document, false); }, "no page was drawn");
}
BENCHMARK(BM_LayOutAndDrawEveryPageAlone)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(0)
    ->Arg(1);

// Every page laid out and drawn once by a fresh renderer without the background work, each
// page's pixels kept; empty when a page could not be drawn.
std::vector<std::vector<uint8_t>> pixelsOfEveryPage(qz::IDocument& document) {
    std::vector<std::vector<uint8_t>> out;
    qz::DocumentRender* renderer = nullptr;
    if (document.createDocumentRender(storyLayout(), qz::RenderSettings(),
                                      mutoolstory::storyExperience(false),
                                      &renderer) != qz::SessionResult::Success ||
        renderer == nullptr) {
        return out;
    }
    bool drawn =
        renderer->ensureCanvas(qz::kBufferRGB24, kWidth, kHeight) && renderer->goToFirstPage();
    while (drawn) {
        const std::shared_ptr<qz::__AbstractCanvas> canvas = renderer->getCanvas();
        canvas->fillWithColor(1.0f, 1.0f, 1.0f, 1.0f);
        const auto* cairoCanvas = dynamic_cast<const qz::__CairoCanvas*>(canvas.get());
        if (renderer->renderPage(qz::RenderSettings()) != qz::SessionResult::Success ||
            cairoCanvas == nullptr || cairoCanvas->surface() == nullptr) {
            out.clear();
            break;
        }
        cairo_surface_t* surface = cairoCanvas->surface();
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const size_t size = static_cast<size_t>(cairo_image_surface_get_stride(surface)) *
                            static_cast<size_t>(cairo_image_surface_get_height(surface));
        out.emplace_back(data, data + size);
        drawn = renderer->goToNextPage(true, false);
    }
    document.destroyDocumentRender(renderer);
    return out;
}

// The short path of plain lines against the general walk alone: every page of the story, laid
// out and drawn with each, must come out the same, pixel for pixel; the run fails otherwise.
// Reports the pages compared.
void BM_PlainLinesDrawTheGeneralPages(benchmark::State& state) {
    mutoolstory::StoryDocument* s = story(state);
    if (s == nullptr) return;
    const bool wasOn = qz::plainline::enabled();
    size_t compared = 0;
    for (auto _ : state) {
        qz::plainline::setEnabled(false);
        const std::vector<std::vector<uint8_t>> general = pixelsOfEveryPage(*s->document);
        qz::plainline::setEnabled(true);
        const std::vector<std::vector<uint8_t>> plain = pixelsOfEveryPage(*s->document);
        qz::plainline::setEnabled(wasOn);
        if (general.empty() || plain.size() != general.size()) {
            state.SkipWithError("the two walks drew different numbers of pages");
            return;
        }
        for (size_t page = 0; page < plain.size(); ++page) {
            if (plain[page] != general[page]) {
                state.SkipWithError(("page " + std::to_string(page + 1) + " differs").c_str());
                return;
            }
        }
        compared = plain.size();
    }
    qz::plainline::setEnabled(wasOn);
    state.counters["pages_compared"] = static_cast<double>(compared);
}
BENCHMARK(BM_PlainLinesDrawTheGeneralPages)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(0)
    ->Arg(1);

std::vector<std::string> mutoolDraw(const std::string& epub, const std::string& output,
                                    const std::string& format) {
    return mutoolstory::mutoolDraw(epub, output, kWidth, kHeight, kDpi, kFontPoints, format);
}

// The pages mutool makes of the EPUB, counted from one run that writes them; -1 on failure.
int mutoolPageCount(const mutoolstory::StoryDocument& s) {
    const std::string folder = s.dir + "/mutool";
    std::filesystem::create_directories(folder);
    if (!mutoolstory::runProgram(mutoolDraw(s.epub, folder + "/page-%d.pnm", ""))) return -1;
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++pages;
    }
    std::filesystem::remove_all(folder);
    return pages;
}

// The seconds one run of the program took; negative when it failed.
double secondsOfRun(const std::vector<std::string>& run) {
    const auto start = std::chrono::steady_clock::now();
    if (!mutoolstory::runProgram(run)) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A story of one short paragraph (one page) written beside the story; its path, or empty.
std::string oneLineEpub(const mutoolstory::StoryDocument& s) {
    const std::string one = s.dir + "/one.epub";
    return mutoolstory::writeEpub(one, {"One line."}, kMargins, kLineHeightEm) ? one
                                                                               : std::string();
}

// The median seconds of mutool drawing a story of one short paragraph (one page): its
// start-up, reading and set-up, which every run of it pays.
double mutoolStartupSeconds(const mutoolstory::StoryDocument& s) {
    const std::string one = oneLineEpub(s);
    if (one.empty()) return 0;
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
        const double seconds = secondsOfRun(mutoolDraw(one, "/dev/null", "pnm"));
        if (seconds < 0) return 0;
        times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_MutoolLaysOutAndDrawsEveryPage(benchmark::State& state) {
    mutoolstory::StoryDocument* s = story(state);
    if (s == nullptr) return;
    static int pages[2] = {0, 0};
    int& counted = pages[state.range(0)];
    if (counted == 0) counted = s->epub.empty() ? -1 : mutoolPageCount(*s);
    if (counted <= 0) {
        state.SkipWithError("mutool could not draw the EPUB (is mupdf-tools installed?)");
        return;
    }
    mutoolstory::timeMutool(state, mutoolDraw(s->epub, "/dev/null", "pnm"), counted);
    // mutool's start-up, timed on a story of one paragraph, taken out of the time a page.
    static double startup = -1;
    if (startup < 0) startup = mutoolStartupSeconds(*s);
    const double perRun = state.iterations() > 0 ? state.counters["ms_per_page"] * counted : 0;
    state.counters["startup_ms"] = startup * 1000.0;
    state.counters["ms_per_page_less_startup"] = (perRun - startup * 1000.0) / counted;
}
BENCHMARK(BM_MutoolLaysOutAndDrawsEveryPage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(0)
    ->Arg(1);

// Our pages laid out and drawn by a fresh renderer, with and without the background work;
// mutool drawing the story; mutool drawing one line: each once a run in turn (wall time). The
// counters are the medians of the milliseconds a page (mutool's: the median whole run less the
// median start-up, a page) and their ratios.
void BM_InTurn(benchmark::State& state) {
    mutoolstory::StoryDocument* s = story(state);
    if (s == nullptr) return;
    static int pages[2] = {0, 0};
    int& counted = pages[state.range(0)];
    if (counted == 0) counted = s->epub.empty() ? -1 : mutoolPageCount(*s);
    const std::string one = oneLineEpub(*s);
    if (counted <= 0 || one.empty()) {
        state.SkipWithError("mutool could not draw the EPUB (is mupdf-tools installed?)");
        return;
    }
    int ourPages = 0;
    const std::vector<std::string> whole = mutoolDraw(s->epub, "/dev/null", "pnm");
    const std::vector<std::string> startup = mutoolDraw(one, "/dev/null", "pnm");
    // One side's wall seconds (negative when it failed) and CPU seconds, of this process's
    // threads for ours and of the child for mutool.
    struct Took {
        double wall = -1;
        double cpu = 0;
    };
    const auto side = [&](int which) {
        const mutoolstory::CpuSeconds before = mutoolstory::cpuSecondsNow();
        const auto start = std::chrono::steady_clock::now();
        bool ran = true;
        if (which < 2) {
            ourPages = layOutAndDrawEveryPage(*s->document, which == 0);
        } else {
            ran = mutoolstory::runProgram(which == 2 ? whole : startup);
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const mutoolstory::CpuSeconds after = mutoolstory::cpuSecondsNow();
        Took took;
        if (ran) took.wall = wall;
        took.cpu = which < 2 ? after.self - before.self : after.children - before.children;
        return took;
    };
    // Each side once untimed: a side's first run in a process costs more than a later one.
    for (int which = 0; which < 4; ++which) side(which);
    std::vector<double> with, without, aloneCpu, storyRuns, storyRunsCpu, started, startedCpu;
    int turn = 0;
    for (auto _ : state) {
        Took took[4];
        for (int k = 0; k < 4; ++k) {
            const int which = (turn + k) % 4;
            took[which] = side(which);
        }
        ++turn;
        if (ourPages <= 0) {
            state.SkipWithError("a page could not be drawn");
            return;
        }
        if (took[2].wall < 0 || took[3].wall < 0) {
            state.SkipWithError("mutool failed");
            return;
        }
        with.push_back(took[0].wall * 1e3 / ourPages);
        without.push_back(took[1].wall * 1e3 / ourPages);
        aloneCpu.push_back(took[1].cpu * 1e3 / ourPages);
        storyRuns.push_back(took[2].wall * 1e3);
        storyRunsCpu.push_back(took[2].cpu * 1e3);
        started.push_back(took[3].wall * 1e3);
        startedCpu.push_back(took[3].cpu * 1e3);
    }
    // mutool's start-up varies from run to run by more than a page's worth of the whole story,
    // so its median is taken out of the median whole run rather than run by run.
    using mutoolstory::medianOf;
    const double peer = (medianOf(storyRuns) - medianOf(started)) / counted;
    const double peerCpu = (medianOf(storyRunsCpu) - medianOf(startedCpu)) / counted;
    if (peer <= 0 || peerCpu <= 0) {
        state.SkipWithError("mutool drew the story faster than one line");
        return;
    }
    state.counters["pages"] = ourPages;
    state.counters["mutool_pages"] = counted;
    state.counters["ours_ms_per_page"] = medianOf(with);
    state.counters["ours_alone_ms_per_page"] = medianOf(without);
    state.counters["mutool_ms_per_page_less_startup"] = peer;
    state.counters["mutool_startup_ms"] = medianOf(started);
    state.counters["ours/mutool"] = medianOf(with) / peer;
    state.counters["ours_alone/mutool"] = medianOf(without) / peer;
    state.counters["ours_alone_cpu_ms_per_page"] = medianOf(aloneCpu);
    state.counters["mutool_cpu_ms_per_page_less_startup"] = peerCpu;
    state.counters["cpu:ours_alone/mutool"] = medianOf(aloneCpu) / peerCpu;
}
BENCHMARK(BM_InTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();

// Laying out and drawing every page of a story through the renderer's public interface (a
// fresh document renderer per run, so each page is laid out and drawn once; wall time, with
// the renderer's background threads), beside MuPDF laying out and drawing the same paragraphs
// written as an EPUB: `mutool draw` (a separate program; its start-up is inside its time) and
// a script of ours under `mutool run` timed inside the script (its start-up left out). All draw
// 600 × 800 pages at 167 dpi with 10-point text between the same margins; each reports its page
// count and its time per page, on the generated story (argument 0) and on real prose (1).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qz/base/SessionResult.h"
#include "qz/render/document/bench/MutoolRunStory.h"
#include "qz/render/document/bench/MutoolStory.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/RenderSettings.h"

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

// The story of the benchmark's text (its argument), or null.
mutoolstory::StoryDocument* story(benchmark::State& state) {
    return mutoolstory::openedStory<kParagraphs, kMargins>(state);
}

qz::LayoutSettings storyLayout() {
    return mutoolstory::storyLayout(kWidth, kHeight, kDpi, kFontPoints, kMargins);
}

// Every page laid out and drawn once; the number of pages, or -1.
int layOutAndDrawEveryPage(qz::IDocument& document) {
    qz::DocumentRender* renderer = nullptr;
    if (document.createDocumentRender(storyLayout(), qz::RenderSettings(), qz::ExperienceSettings(),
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
}
BENCHMARK(BM_MutoolLaysOutAndDrawsEveryPage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(0)
    ->Arg(1);

// MuPDF's own parse, layout and drawing of every page, by the script's clock.
void BM_MutoolRunLaysOutAndDrawsEveryPage(benchmark::State& state) {
    mutoolstory::StoryDocument* s = story(state);
    if (s == nullptr) return;
    const std::string script = mutoolrun::writeLayoutScript(s->dir);
    if (s->epub.empty() || script.empty()) {
        state.SkipWithError("the EPUB or the script could not be written");
        return;
    }
    mutoolrun::timeLayout(state, script, s->epub, kWidth, kHeight, kDpi, kFontPoints, true);
}
BENCHMARK(BM_MutoolRunLaysOutAndDrawsEveryPage)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Arg(0)
    ->Arg(1);

}  // namespace

BENCHMARK_MAIN();

// Laying out and drawing every page of a story through the renderer's public interface (a
// fresh document renderer per run, so each page is laid out and drawn once), beside MuPDF's
// `mutool draw` laying out and drawing the same paragraphs written as an EPUB (a separate
// program; its start-up is inside its time). Both draw 600 × 800 pages at 167 dpi with 10-point
// text between the same margins; each reports its page count and its time per page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qz/render/layout/DocumentRender.h"
#include "qz/render/document/bench/MutoolStory.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/base/SessionResult.h"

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

mutoolstory::StoryDocument& story() {
    static mutoolstory::StoryDocument s(kParagraphs, kMargins);
    return s;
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
    mutoolstory::StoryDocument& s = story();
    if (s.document == nullptr) {
        state.SkipWithError("the story could not be opened as a document");
        return;
    }
    mutoolstory::timePages(state, [&] { return layOutAndDrawEveryPage(*s.document); },
                           "no page was drawn");
}
BENCHMARK(BM_LayOutAndDrawEveryPage)->Unit(benchmark::kMillisecond);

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
    mutoolstory::StoryDocument& s = story();
    static const int pages = s.epub.empty() ? -1 : mutoolPageCount(s);
    if (pages <= 0) {
        state.SkipWithError("mutool could not draw the EPUB (is mupdf-tools installed?)");
        return;
    }
    mutoolstory::timeMutool(state, mutoolDraw(s.epub, "/dev/null", "pnm"), pages);
}
BENCHMARK(BM_MutoolLaysOutAndDrawsEveryPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

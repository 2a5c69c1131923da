// Peak resident memory of paginating a book from its first page to its last, against MuPDF
// laying out the same paragraphs written as an EPUB. Each side runs as a program of its own:
// this benchmark started again in its walking mode (session, book, a document renderer walking
// every page without drawing), and `mutool run` with the layout script of the pagination
// benchmark; the kernel reports each program's peak resident set when it ends. Each side lays
// out the first half of the paragraphs and all of them, and reports both peaks, both page counts
// and the growth a page between the two. 600 × 800 pages at 167 dpi with 10-point text, on the
// generated story (argument 0) and on real prose (1), as in the pagination benchmark.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "qz/base/SessionResult.h"
#include "qz/render/document/bench/MutoolRunStory.h"
#include "qz/render/document/bench/MutoolStory.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/session/Session.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

namespace {

constexpr int kPageWidth = 600;
constexpr int kPageHeight = 800;
constexpr int kPageDpi = 167;
constexpr double kTextPoints = 10.0;
constexpr mutoolstory::Margins kPageMargins{30.0, 24.0, 36.0};
// The whole of each text: the generated story of the pagination benchmark, and every paragraph
// of the novel.
constexpr int kStoryParagraphs = 680;
constexpr int kAllProse = 1 << 20;
constexpr char kWalkMode[] = "--walk-book";

// What one program run left: its output's first word as a number (-1 when there was none) and
// its peak resident set in kilobytes.
struct MeasuredRun {
    long pages = -1;
    long peakKb = 0;
};

// Runs the program, its output into the file, and reads its peak resident set when it ends.
MeasuredRun runMeasured(const std::vector<std::string>& arguments, const std::string& output) {
    MeasuredRun run;
    struct rusage usage {};
    if (!mutoolstory::runProgram(arguments, output, &usage)) return run;
    std::ifstream in(output);
    if (!(in >> run.pages)) run.pages = -1;
    run.peakKb = usage.ru_maxrss;
    std::remove(output.c_str());
    return run;
}

// The walking mode: opens the book, walks every page with a fresh renderer and prints the
// page count; 0 when it did.
int walkBook(const char* path) {
    mutoolstory::StorySession session;
    std::shared_ptr<qzsdk::IDigitalBook> book;
    if (qzsdk::BookFactory::getBook(path, book) != 0 || !book) return 1;
    qz::IDocument* document = nullptr;
    if (qz::Session::openDocument(book, &document) != qz::SessionResult::Success) return 1;
    qz::DocumentRender* renderer = nullptr;
    int pages = 0;
    if (document->createDocumentRender(
            mutoolstory::storyLayout(kPageWidth, kPageHeight, kPageDpi, kTextPoints, kPageMargins),
            qz::RenderSettings(), qz::ExperienceSettings(),
            &renderer) == qz::SessionResult::Success) {
        if (renderer->goToFirstPage()) {
            pages = 1;
            while (renderer->goToNextPage(true, false)) ++pages;
        }
        document->destroyDocumentRender(renderer);
    }
    document->release();
    std::printf("%d\n", pages);
    return pages > 0 ? 0 : 1;
}

// The two lengths of one text: its first half and the whole of it.
struct TextHalves {
    std::unique_ptr<mutoolstory::StoryDocument> half;
    std::unique_ptr<mutoolstory::StoryDocument> whole;
};

// Both lengths of the benchmark's text, written once a process; null (the benchmark ended with
// the reason) when they could not be.
TextHalves* halvesOf(benchmark::State& state) {
    static TextHalves texts[2];
    const int which = static_cast<int>(state.range(0));
    TextHalves& t = texts[which];
    if (!t.whole) {
        std::vector<std::string> all = mutoolstory::storyText(
            which, which == mutoolstory::kProse ? kAllProse : kStoryParagraphs);
        std::vector<std::string> first(all.begin(), all.begin() + all.size() / 2);
        t.half = std::make_unique<mutoolstory::StoryDocument>(first, kPageMargins);
        t.whole = std::make_unique<mutoolstory::StoryDocument>(all, kPageMargins);
    }
    state.SetLabel(which == mutoolstory::kProse ? "prose" : "generated story");
    if (t.half->document != nullptr && t.whole->document != nullptr && !t.half->epub.empty() &&
        !t.whole->epub.empty()) {
        return &t;
    }
    state.SkipWithError(which == mutoolstory::kProse && t.whole->dir.empty()
                            ? bench::kNoProse
                            : "the text could not be written as a book and an EPUB");
    return nullptr;
}

// Runs each length once a benchmark run and reports the last runs: both peaks in megabytes,
// both page counts and the kilobytes a page the peak grows between them.
template <typename Run>
void reportPeaks(benchmark::State& state, Run runOf) {
    TextHalves* t = halvesOf(state);
    if (t == nullptr) return;
    MeasuredRun half;
    MeasuredRun whole;
    for (auto _ : state) {
        half = runOf(*t->half);
        whole = runOf(*t->whole);
        if (half.pages <= 0 || whole.pages <= half.pages) {
            state.SkipWithError("a run failed (is mupdf-tools installed?)");
            return;
        }
    }
    state.counters["pages_half"] = static_cast<double>(half.pages);
    state.counters["pages_whole"] = static_cast<double>(whole.pages);
    state.counters["peak_MB_half"] = static_cast<double>(half.peakKb) / 1024.0;
    state.counters["peak_MB_whole"] = static_cast<double>(whole.peakKb) / 1024.0;
    state.counters["growth_kB_per_page"] = static_cast<double>(whole.peakKb - half.peakKb) /
                                           static_cast<double>(whole.pages - half.pages);
}

void BM_PaginationPeakResident(benchmark::State& state) {
    reportPeaks(state, [](const mutoolstory::StoryDocument& s) {
        return runMeasured({"/proc/self/exe", kWalkMode, s.dir + "/book.txt"}, s.dir + "/walk.out");
    });
}
BENCHMARK(BM_PaginationPeakResident)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);

void BM_MutoolPeakResident(benchmark::State& state) {
    reportPeaks(state, [](const mutoolstory::StoryDocument& s) {
        const std::string script = mutoolrun::writeLayoutScript(s.dir);
        return runMeasured(
            {"mutool", "run", script, s.epub, mutoolstory::pointsOf(kPageWidth, kPageDpi),
             mutoolstory::pointsOf(kPageHeight, kPageDpi), std::to_string(kTextPoints), "1"},
            s.dir + "/layout.out");
    });
}
BENCHMARK(BM_MutoolPeakResident)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kWalkMode) == 0) return walkBook(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

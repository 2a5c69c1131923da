// A book of about 300 pages or more reopened from its pagination cache file against paginating
// it again: the time until every page's range is known. Each runs on the generated story with
// the pagination checks' text stand-in (argument 0), which pours characters into fixed lines,
// and with the session's own text content over the device fonts (argument 1), and on real prose
// (a whole novel) with the session's text content (argument 2): re-pagination of a section
// paginated before against the first pass over real text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "qz/fonts/FontSetup.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/session/Document.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/bench/ProseText.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

namespace {

// The session and the device fonts, once for the program.
struct CacheBenchSession {
    CacheBenchSession() {
        qz::Session::initialize(qz::SessionSettings());
        qz::fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        qz::fontaccess::FontSetup::updateFontCache();
        qz::fontaccess::FontSetup::setDefaultFont(qz::fontaccess::FamilyName(9));
    }
    ~CacheBenchSession() {
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        qz::Session::terminate();
    }
};

// A story book of those paragraphs, opened as a document of the session, laid out at the given
// resolution (0: the settings' default); none without paragraphs.
struct CachedStoryBook {
    std::string dir;
    qz::IDocument* document = nullptr;
    int dpi = 0;

    CachedStoryBook(const std::vector<std::string>& paragraphs, int resolution) : dpi(resolution) {
        static CacheBenchSession session;
        if (paragraphs.empty()) return;
        char pattern[] = "/tmp/pgncachebenchXXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        std::ofstream(dir + "/book.txt", std::ios::binary) << pagetest::storyBookText(paragraphs);
        std::shared_ptr<qzsdk::IDigitalBook> book;
        if (qzsdk::BookFactory::getBook((dir + "/book.txt").c_str(), book) != 0 || !book) return;
        if (qz::Session::openDocument(book, &document) != qz::SessionResult::Success) {
            document = nullptr;
        }
    }
    ~CachedStoryBook() {
        if (document != nullptr) document->release();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    qz::DocRenderImpl* makeRenderer() {
        qz::LayoutSettings layout;
        layout.pageWidth.assign(600);
        layout.pageHeight.assign(800);
        if (dpi != 0) layout.dpi = dpi;
        qz::DocumentRender* made = nullptr;
        document->createDocumentRender(layout, qz::RenderSettings(), qz::ExperienceSettings(),
                                       &made);
        return dynamic_cast<qz::DocRenderImpl*>(made);
    }
};

qz::Container* makeCachedBookText(const std::shared_ptr<const qz::RenderPropertyList>& style) {
    return new qz::TextContent(style);
}

// The book of the kind: the generated story with text laid out by the stand-in (0) or by the
// real text content (1), or the prose with the real text content (2); the cache folder of that
// kind, so that no kind reads another's pages.
CachedStoryBook& cachedStoryBook(int64_t kind, std::string& cacheFolder) {
    // Both are opened once for the program; the session they open outlives them. The prose is
    // laid out at the device's resolution, as a reader sees it (about 400 pages).
    static CachedStoryBook story(pagetest::generatedStory(5000), 0);
    static CachedStoryBook prose(bench::proseParagraphs(100000), 167);
    CachedStoryBook& book = kind == 2 ? prose : story;
    qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
    qz::ContainerFactory::registerCreator(qzsdk::qzSymbol("text"),
                                          kind != 0 ? makeCachedBookText : pagetest::makeFlowText);
    cacheFolder.clear();
    if (book.dir.empty()) return book;
    cacheFolder = book.dir + (kind != 0 ? "/real" : "/standin");
    std::filesystem::create_directories(cacheFolder);
    return book;
}

// Why the book of the kind could not be opened.
const char* cachedStoryBookError(int64_t kind, const CachedStoryBook& book) {
    return kind == 2 && book.dir.empty() ? bench::kNoProse : "the story book could not be opened";
}

int64_t paginateToEnd(qz::DocRenderImpl& renderer) {
    int64_t pages = renderer.goToFirstPage() ? 1 : 0;
    while (renderer.goToNextPage(true, false)) ++pages;
    return pages;
}

int64_t cachedPages(qz::DocRenderImpl& renderer) {
    auto entry = renderer.getSectionCache(renderer.firstSection(), false);
    int64_t pages = 0;
    for (auto set = entry ? entry->firstPage : nullptr; set;
         set = set->getNextPage(qz::PageStateSet::NavCachedLink)) {
        benchmark::DoNotOptimize(set->getLastPid());
        ++pages;
    }
    return pages;
}

void BM_PaginateBook(benchmark::State& state) {
    std::string folder;
    CachedStoryBook& book = cachedStoryBook(state.range(0), folder);
    if (book.document == nullptr) {
        state.SkipWithError(cachedStoryBookError(state.range(0), book));
        return;
    }
    book.document->setPaginationCacheDirectory("");
    int64_t pages = 0;
    for (auto _ : state) {
        qz::DocRenderImpl* renderer = book.makeRenderer();
        pages = paginateToEnd(*renderer);
        state.PauseTiming();
        book.document->destroyDocumentRender(renderer);
        state.ResumeTiming();
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_PaginateBook)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReopenFromCache(benchmark::State& state) {
    std::string folder;
    CachedStoryBook& book = cachedStoryBook(state.range(0), folder);
    if (book.document == nullptr) {
        state.SkipWithError(cachedStoryBookError(state.range(0), book));
        return;
    }
    book.document->setPaginationCacheDirectory(folder);
    qz::DocRenderImpl* first = book.makeRenderer();
    paginateToEnd(*first);
    book.document->destroyDocumentRender(first);
    int64_t pages = 0;
    for (auto _ : state) {
        qz::DocRenderImpl* renderer = book.makeRenderer();
        pages = cachedPages(*renderer);
        state.PauseTiming();
        book.document->destroyDocumentRender(renderer);
        state.ResumeTiming();
    }
    if (pages < 100) state.SkipWithError("the cache file held too few pages");
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_ReopenFromCache)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

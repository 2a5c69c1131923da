// Whole-section pagination of a long story through the layout state's driver, in pages per
// second of 600 × 800. With the pagination checks' text stand-in (about 360 pages), which pours
// characters into fixed lines, it measures the driver, the flows and the records; with the
// session's own text content over the device fonts (about 330 pages), the shaping, line
// breaking and placing of real text as well, on the generated story and on real prose (a
// whole novel).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/DocSection.h"
#include "model/ReadingOrderWrapper.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/session/Session.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/bench/ProseText.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

namespace {

// The session and the device fonts, once for the program.
struct BenchSession {
    BenchSession() {
        qz::Session::initialize(qz::SessionSettings());
        qz::fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        qz::fontaccess::FontSetup::updateFontCache();
        qz::fontaccess::FontSetup::setDefaultFont(qz::fontaccess::FamilyName(9));
    }
    ~BenchSession() {
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        qz::Session::terminate();
    }
};

// A story book of those paragraphs, written and opened once for the program; none without
// paragraphs.
struct StoryBook {
    std::string dir;
    std::shared_ptr<qzsdk::IDigitalBook> book;
    std::shared_ptr<qz::RenderDocSection> section;

    explicit StoryBook(const std::vector<std::string>& paragraphs) {
        static BenchSession session;
        if (paragraphs.empty()) return;
        char pattern[] = "/tmp/paginationbenchXXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        std::ofstream(dir + "/book.txt", std::ios::binary) << pagetest::storyBookText(paragraphs);
        if (qzsdk::BookFactory::getBook((dir + "/book.txt").c_str(), book) != 0 || !book) return;
        std::shared_ptr<qzsdk::IBookContent> content;
        std::shared_ptr<qzsdk::IReadingOrder> order;
        std::shared_ptr<qzsdk::IDocSection> docSection;
        if (book->getBookContent(content) != 0 || content->getReadingOrderAt(0, order) != 0 ||
            content->getDocSection(docSection, order->getFirstSection()) != 0)
            return;
        auto settings = std::make_shared<qz::LayoutSettings>();
        settings->pageWidth.assign(600);
        settings->pageHeight.assign(800);
        auto base = std::make_shared<qz::RenderPropertyList>(book.get());
        settings->toPropertyList(nullptr, *base->getProperties());
        section = std::make_shared<qz::RenderDocSection>(nullptr, book, settings, base, docSection);
    }
    ~StoryBook() {
        section.reset();
        book.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

qz::Container* makeBenchText(const std::shared_ptr<const qz::RenderPropertyList>& p) {
    return new qz::TextContent(p);
}

// The books: the generated story for the stand-in and for real text, and the prose.
enum class Story { StandIn, RealText, Prose };

StoryBook& storyBook(Story which) {
    // Each book stays open for the program; only the text kind changes between runs.
    static StoryBook standInStory(pagetest::generatedStory(6000));
    if (which == Story::StandIn) return standInStory;
    if (which == Story::RealText) {
        static StoryBook realStory(pagetest::generatedStory(3600));
        return realStory;
    }
    static StoryBook prose(bench::proseParagraphs(100000));
    return prose;
}

void paginateWholeSection(benchmark::State& state, Story which,
                          qz::ContainerFactory::Creator text) {
    StoryBook& story = storyBook(which);
    if (!story.section) {
        state.SkipWithError(which == Story::Prose && story.dir.empty()
                                ? bench::kNoProse
                                : "the story book could not be opened");
        return;
    }
    qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
    qz::ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), text);
    int64_t pages = 0;
    for (auto _ : state) {
        auto layout = qz::LayoutState::create(story.section);
        int64_t count = 0;
        while (auto page = layout->paginateNextPage()) {
            benchmark::DoNotOptimize(page.get());
            ++count;
        }
        pages += count;
        state.counters["pages"] = static_cast<double>(count);
    }
    state.SetItemsProcessed(pages);
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}

void BM_PaginateWholeSection(benchmark::State& state) {
    paginateWholeSection(state, Story::StandIn, pagetest::makeFlowText);
}
BENCHMARK(BM_PaginateWholeSection)->Unit(benchmark::kMillisecond);

void BM_PaginateWholeSectionRealText(benchmark::State& state) {
    paginateWholeSection(state, Story::RealText, makeBenchText);
}
BENCHMARK(BM_PaginateWholeSectionRealText)->Unit(benchmark::kMillisecond);

void BM_PaginateWholeSectionProse(benchmark::State& state) {
    paginateWholeSection(state, Story::Prose, makeBenchText);
}
BENCHMARK(BM_PaginateWholeSectionProse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Whole-section pagination of a long story (about 360 pages of 600 × 800) through the layout
// state's driver, in pages per second. The text is the pagination checks' stand-in, which
// pours characters into fixed lines: this measures the driver, the flows and the records,
// not the shaping and line breaking of real text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "model/DocSection.h"
#include "model/ReadingOrderWrapper.h"
#include "qz/render/document/ContainerFactory.h"
#include "qz/render/document/RenderDocSection.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/session/LayoutSettings.h"
#include "qz/render/session/Session.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

namespace {

// The story book, written and opened once for the program.
struct StoryBook {
    std::string dir;
    std::shared_ptr<qzsdk::IDigitalBook> book;
    std::shared_ptr<qz::RenderDocSection> section;

    StoryBook() {
        qz::Session::initialize(qz::SessionSettings());
        qz::ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), pagetest::makeFlowText);
        char pattern[] = "/tmp/paginationbenchXXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        std::ofstream(dir + "/book.txt", std::ios::binary)
            << pagetest::storyBookText(pagetest::generatedStory(6000));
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
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        qz::Session::terminate();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

StoryBook& storyBook() {
    static StoryBook book;
    return book;
}

void BM_PaginateWholeSection(benchmark::State& state) {
    StoryBook& story = storyBook();
    if (!story.section) {
        state.SkipWithError("the story book could not be opened");
        return;
    }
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
BENCHMARK(BM_PaginateWholeSection)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// A table of 200 rows (a header, cells spanning rows, a caption) laid out across 600 × 800
// pages with the session's own text: rows per second, and the share of that time that goes
// to measuring the cells for the column widths (a layout whose document keeps its table cache
// measures nothing; the difference is the measuring).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "model/DocSection.h"
#include "model/ReadingOrderWrapper.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/tests/TableBook.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/kinds/TableCache.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/session/Session.h"
#include "qz/render/text/TextContent.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "storage/BookFactory.h"

namespace {

qz::Container* makeTableBenchText(const std::shared_ptr<const qz::RenderPropertyList>& p) {
    return new qz::TextContent(p);
}

// The session, the device fonts and the table book, once for the program.
struct TableBenchBook {
    std::string dir;
    std::shared_ptr<qzsdk::IDigitalBook> book;
    std::shared_ptr<qz::RenderDocSection> section;

    TableBenchBook() {
        qz::Session::initialize(qz::SessionSettings());
        qz::fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        qz::fontaccess::FontSetup::updateFontCache();
        qz::fontaccess::FontSetup::setDefaultFont(qz::fontaccess::FamilyName(9));
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        qz::ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeTableBenchText);
        char pattern[] = "/tmp/tablebenchXXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        tabletest::TableBookPlan plan;
        plan.spanEvery = 20;
        std::ofstream(dir + "/book.txt", std::ios::binary)
            << tabletest::TableBookWriter(plan).text();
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
        settings->auxInteger3 = 0;  // every cell measured
        auto base = std::make_shared<qz::RenderPropertyList>(book.get());
        settings->toPropertyList(nullptr, *base->getProperties());
        section = std::make_shared<qz::RenderDocSection>(nullptr, book, settings, base, docSection);
    }
    ~TableBenchBook() {
        section.reset();
        book.reset();
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        qz::Session::terminate();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

// Seconds to lay the whole section out.
double paginateTableSection(const std::shared_ptr<qz::RenderDocSection>& section) {
    const auto start = std::chrono::steady_clock::now();
    auto layout = qz::LayoutState::create(section);
    while (auto page = layout->paginateNextPage()) benchmark::DoNotOptimize(page.get());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TableAcrossPages(benchmark::State& state) {
    static TableBenchBook bench;
    if (!bench.section) {
        state.SkipWithError("the table book could not be opened");
        return;
    }
    const uint64_t hash = bench.section->getLayoutSettings()->hash(true);
    double measured = 0.0;
    double cached = 0.0;
    for (auto _ : state) {
        measured += paginateTableSection(bench.section);
        state.PauseTiming();
        {
            // A document that keeps its cache measures the table once.
            const auto cache = qz::TableCache::get(bench.book.get(), hash, true);
            paginateTableSection(bench.section);
            cached += paginateTableSection(bench.section);
        }
        state.ResumeTiming();
    }
    const double rows = 200.0 * static_cast<double>(state.iterations());
    state.counters["rows_per_second"] = rows / measured;
    state.counters["measuring_share"] = measured > 0.0 ? (measured - cached) / measured : 0.0;
}
BENCHMARK(BM_TableAcrossPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

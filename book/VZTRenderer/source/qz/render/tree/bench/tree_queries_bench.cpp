// Queries on a laid-out 600x800 page of text: the rectangles of a 500-character range, and
// the hit test at a point.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/tests/StoryFlow.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/LayoutTreeQueries.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace {

using qzsdk::qzSymbol;

qzsdk::PropertyValue queryBenchPx(float v) {
    return qzsdk::PropertyValue::fromFloat(v, qzsdk::PropertyValue::px);
}

// A laid-out page together with the layout tree built from it; the benchmarks query the tree, not
// the page. The settings are a member because the rectangle query needs them as well as the
// section.
struct QueryPage {
    std::shared_ptr<qz::RenderDocSection> section = std::make_shared<qz::RenderDocSection>();
    std::shared_ptr<qz::LayoutSettings> settings = std::make_shared<qz::LayoutSettings>();
    qz::testing::StoryFlow flow;
    std::unique_ptr<qz::RenderDocPage> page;
    std::unique_ptr<qzlayout::IContent> tree;
    // Text sizes in bytes, in paragraph order: lengths[i] belongs to the paragraph with element id
    // 100 + i. The rectangle benchmark relies on this pairing, so both must start and grow
    // together.
    std::vector<uint32_t> lengths;
    int document = 0;

    QueryPage() {
        qzsdk::__PropertyList::initialize();
        qz::fontaccess::initializeFonts();
        qz::fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        qz::fontaccess::FontSetup::updateFontCache();
        qz::fontaccess::FontSetup::setDefaultFont(qz::fontaccess::FamilyName(9));
        settings->dpi = 167;
        section->setOwnLayoutSettings(settings);
        auto base = qzsdk::createNewPropertyList(nullptr);
        base->setProperty(qzSymbol("font_size"), queryBenchPx(20));
        section->setPropertyList(std::make_shared<qz::RenderPropertyList>(section.get(), base));
        uint32_t element = 100;
        for (const std::string& text : qz::testing::aliceOpening()) {
            lengths.push_back(static_cast<uint32_t>(text.size()));
            flow.paragraphs.push_back(qz::testing::makeStoryParagraph(
                text, element++, section, [](qzsdk::__PropertyList& list) {
                    list.setProperty(qzSymbol("font_size"), queryBenchPx(20));
                }));
        }
        page = std::make_unique<qz::RenderDocPage>(style());
        page->setSize(600, 800);
        auto content = qz::TextContent::create(style());
        content->setSize(600, 800);
        // Layout has to be finished before the content is adopted and the tree is built, since
        // nothing here lays the page out again afterwards.
        content->doLayout(nullptr, &flow);
        qz::Container* placed = page->adoptChild(std::move(content));
        placed->setParent(page.get());
        // Comes last, because the tree is built from the page and the text must already be its
        // child with its parent set.
        tree = qz::ContainerUtils::buildLayoutNode(page.get(), nullptr);
    }

    std::shared_ptr<qz::RenderPropertyList> style() {
        auto list = std::make_shared<qz::RenderPropertyList>(
            static_cast<const qzsdk::IDigitalBook*>(nullptr));
        list->setTextWrapper(&document);
        list->setProperty(qzSymbol("font_family"),
                          qzsdk::PropertyValue::fromString(
                              qzsdk::__PropertyList::gApplicationWideStringTable, "georgia", -1),
                          false);
        list->setProperty(qzSymbol("font_size"), queryBenchPx(20), false);
        return list;
    }
};

// Built at the first call and shared by both benchmarks, so neither layout nor building the tree
// is timed.
QueryPage& queryPage() {
    static QueryPage page;
    return page;
}

// 500 characters from the start of the second paragraph on, across paragraphs.
void BM_RectanglesOf500Characters(benchmark::State& state) {
    QueryPage& q = queryPage();
    qzsdk::__PositionSet set;
    uint32_t left = 500;
    // Takes whole paragraphs until the 500 characters are used up. With lengths of 300 and 400
    // from index 1 on, the set gets 300 characters of element 101 and 200 of element 102. If the
    // text runs out first, the set simply covers less.
    for (size_t i = 1; i < q.lengths.size() && left > 0; ++i) {
        const uint32_t n = std::min(left, q.lengths[i]);
        set.add(qzsdk::PositionRange(
            qzsdk::Position(static_cast<uint32_t>(100 + i), qzsdk::ElementOffset::scalar(0)),
            qzsdk::ElementOffset::scalar(n)));
        left -= n;
    }
    // The start of the second paragraph, which is also where the first range of the set begins.
    const qzsdk::Position first(101, qzsdk::ElementOffset::scalar(0));
    std::vector<qz::Rectangle> rects;
    for (auto _ : state) {
        // Emptied each time so that the counter after the loop reports the rectangles of a single
        // query. The vector keeps its capacity, so later iterations do not pay for growing it
        // again.
        rects.clear();
        benchmark::DoNotOptimize(qzlayout::LayoutTreeUtils::collectRangeRects(
            q.tree.get(), q.settings, first, first, set, rects, {}, nullptr, nullptr));
    }
    // Read after the loop, so it holds the count from the last iteration.
    state.counters["rects"] = static_cast<double>(rects.size());
}
BENCHMARK(BM_RectanglesOf500Characters)->Unit(benchmark::kMicrosecond);

// The point is the middle of the 600 x 800 page, and the same one is used in every iteration.
void BM_HitTestAtAPoint(benchmark::State& state) {
    QueryPage& q = queryPage();
    const qz::Point point{300, 400};
    for (auto _ : state) {
        benchmark::DoNotOptimize(qzlayout::LayoutTreeUtils::hitTestNearest(point, q.tree.get()));
    }
}
BENCHMARK(BM_HitTestAtAPoint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

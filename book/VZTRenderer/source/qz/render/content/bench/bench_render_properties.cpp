// Resolving the properties of a whole book's styles through render property lists (box
// sides read through oriented views and resolved, sizes, colours, dpi and language), against
// a bare walk that reads the same values straight from the book's property lists.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/tables/Language.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Measures the cost of resolving styles through render property lists against reading the same
// properties directly. Both benchmarks walk one shared synthetic book, built before their timed
// loops, and report styles per second, so their rates can be compared. The sums they compute are
// not comparable, since only the first resolves units. The sides below are grouped as margins,
// paddings and border weights, and the first benchmark picks them by index.
constexpr qzsdk::PropertyName kSides[] = {
    qzSymbol("margin_top"),           qzSymbol("margin_left"),
    qzSymbol("margin_bottom"),        qzSymbol("margin_right"),
    qzSymbol("padding_top"),          qzSymbol("padding_left"),
    qzSymbol("padding_bottom"),       qzSymbol("padding_right"),
    qzSymbol("border_weight_top"),    qzSymbol("border_weight_left"),
    qzSymbol("border_weight_bottom"), qzSymbol("border_weight_right")};
constexpr qzsdk::PropertyName kWidth = qzSymbol("width");
constexpr qzsdk::PropertyName kHeight = qzSymbol("height");
constexpr qzsdk::PropertyName kFill = qzSymbol("fill_color");

// A book's styles: 4000 element styles, each under one of 40 block styles, under a body style
// holding the view size; values in the units books use.
struct Book {
    std::shared_ptr<qzsdk::__PropertyList> body;
    std::vector<std::shared_ptr<qzsdk::__PropertyList>> styles;

    Book() {
        // Runs before the first property list is created.
        qzsdk::__PropertyList::initialize();
        body = qzsdk::createNewPropertyList(nullptr);
        body->setProperty(qzSymbol("PRIVATE_view_width"), px(1072));
        body->setProperty(qzSymbol("PRIVATE_view_height"), px(1448));
        std::vector<std::shared_ptr<qzsdk::__PropertyList>> blocks;
        for (int b = 0; b < 40; ++b) {
            auto block = qzsdk::createNewPropertyList(nullptr);
            // Links block to body, as each style is linked to its block below, giving a chain of
            // three levels from element to view size.
            block->setParentProperties(body);
            // The top margins cycle through 1.2, 2.2 and 3.2 em from block to block.
            block->setProperty(qzSymbol("margin_top"), unit(1.2f + b % 3, PropertyValue::em));
            block->setProperty(qzSymbol("margin_left"), unit(5, PropertyValue::percent));
            block->setProperty(qzSymbol("border_style_top"),
                               PropertyValue::fromSymbol(qzSymbol("solid")));
            block->setProperty(qzSymbol("border_weight_top"), unit(1, PropertyValue::point));
            blocks.push_back(block);
        }
        for (int i = 0; i < 4000; ++i) {
            auto s = qzsdk::createNewPropertyList(nullptr);
            // The remainder spreads the styles evenly, 100 to each of the 40 blocks.
            s->setParentProperties(blocks[static_cast<size_t>(i % 40)]);
            s->setProperty(qzSymbol("padding_left"), unit(float(i % 7), PropertyValue::px));
            s->setProperty(qzSymbol("margin_bottom"), unit(0.5f, PropertyValue::lh));
            // The units are mixed on purpose of resolving: on a view 1072 wide, 80 vw stands for
            // 857.6 px.
            s->setProperty(kWidth, unit(80, PropertyValue::vw));
            // Height is set on every third style (1334 of 4000) and the fill colour on every fifth
            // (800), so the walks also meet styles that lack them.
            if (i % 3 == 0) s->setProperty(kHeight, unit(2, PropertyValue::vmin));
            if (i % 5 == 0) s->setProperty(kFill, PropertyValue::fromUnsignedInt(0x336699));
            styles.push_back(s);
        }
    }
    static PropertyValue px(float v) { return PropertyValue::fromFloat(v, PropertyValue::px); }
    static PropertyValue unit(float v, PropertyValue::eValueUnits u) {
        return PropertyValue::fromFloat(v, u);
    }
};

Book& book() {
    // Built on the first call and then shared, so both benchmarks read the same lists and must not
    // change them.
    static Book b;
    return b;
}

void BM_ResolveStylesThroughRenderLists(benchmark::State& state) {
    Book& b = book();
    // Declared outside the loop because every render list is given its address and must not
    // outlive it.
    RenderDocSection section;
    const int turns = static_cast<int>(state.range(0));
    for (auto _ : state) {
        float sum = 0;
        for (const auto& style : b.styles) {
            // A fresh list for each style in each pass, so the cost of making it is part of the
            // measured time and no list carries over to the next pass.
            auto list = std::make_shared<RenderPropertyList>(&section, style);
            const OrientedPropertyList view(list, turns);
            BoxEdges margins;
            BoxEdges paddings;
            BoxEdges borders;
            // The indices follow the order of kSides: 0 to 3 margins, 4 to 7 paddings, 8 to 11
            // border weights, each top, left, bottom, right. Reordering that array would mix up
            // the sides here.
            BoxEdges::readFromProperties(margins, view, kSides[0], kSides[1], kSides[2], kSides[3],
                                         PropertyValue::Unset);
            BoxEdges::readFromProperties(paddings, view, kSides[4], kSides[5], kSides[6], kSides[7],
                                         PropertyValue::Unset);
            BoxEdges::readFromProperties(borders, view, kSides[8], kSides[9], kSides[10],
                                         kSides[11], PropertyValue::Unset);
            const MeasureContext context(list, 600);
            margins.resolveUniformScaled(context, context, 1.0f);
            paddings.resolveUniformScaled(context, context, 1.0f);
            borders.resolveUniformScaled(context, context, 1.0f);
            // Values from each resolved group go into one sum, which gives the work a visible
            // result.
            sum += margins.getHorizontalSides() + paddings.getVerticalSides() + borders.getTop() +
                   asMeasure(view.getProperty(kWidth), context) +
                   asMeasure(view.getProperty(kHeight), context) +
                   static_cast<float>(view.getColor(kFill, PropertyValue::Unset) & 0xff) +
                   static_cast<float>(list->getDpi() + list->getLanguage()->getCode());
        }
        // Keeps the compiler from dropping the loop as having no effect.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(b.styles.size()));
}
// Runs twice, with 0 and with 1 as the turns passed to the oriented view.
BENCHMARK(BM_ResolveStylesThroughRenderLists)->Arg(0)->Arg(1);

// The same values read straight from the book's lists, numbers taken as they are.
void BM_BareWalkOfTheSameLists(benchmark::State& state) {
    Book& b = book();
    for (auto _ : state) {
        float sum = 0;
        for (const auto& style : b.styles) {
            for (qzsdk::PropertyName name : kSides) {
                // The unit is ignored: 1.2 em adds 1.2 and 5 percent adds 5. With the three reads
                // below this makes 15 lookups a style.
                sum += style->getProperty(qzsdk::ElementTypeExt{name}).asFloat();
            }
            sum += style->getProperty(qzsdk::ElementTypeExt{kWidth}).asFloat() +
                   style->getProperty(qzsdk::ElementTypeExt{kHeight}).asFloat() +
                   static_cast<float>(
                       style->getProperty(qzsdk::ElementTypeExt{kFill}).getPayload() & 0xff);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(b.styles.size()));
}
// Takes no argument, since this walk uses no orientation.
BENCHMARK(BM_BareWalkOfTheSameLists);

}  // namespace
}  // namespace qz

// Supplies main, which runs the benchmarks registered above.
BENCHMARK_MAIN();

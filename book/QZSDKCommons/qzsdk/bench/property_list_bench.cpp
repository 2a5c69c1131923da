// Property-list lookups: the book engine asks them for every run of text it lays out.
#include <benchmark/benchmark.h>

#include <vector>

#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// makeChain links run to parent and leaves style unattached; the benchmark that needs the style
// attaches it itself.
struct Lists {
    std::shared_ptr<qzsdk::__PropertyList> parent, style, run;
};

// A text run whose style and paragraph hold the values, as in a typical book.
Lists makeChain() {
    Lists l;
    l.parent = qzsdk::createNewPropertyList(nullptr);
    l.style = qzsdk::createNewPropertyList(nullptr);
    l.run = qzsdk::createNewPropertyList(nullptr);
    l.parent->setProperty(qzSymbol("font_size"),
                          PropertyValue::fromFloat(11, PropertyValue::point));
    l.parent->setProperty(qzSymbol("text_color"), PropertyValue::fromSymbol(qzSymbol("default")));
    l.parent->setProperty(qzSymbol("margin"), PropertyValue::fromInt(1, PropertyValue::em));
    l.style->setProperty(qzSymbol("font_weight"), PropertyValue::fromSymbol(qzSymbol("bold")));
    // font_size sits in both lists, 1.2 em here and 11 points in the parent, so a list joined to
    // both has two candidates for it.
    l.style->setProperty(qzSymbol("font_size"), PropertyValue::fromFloat(1.2f, PropertyValue::em));
    // Fills ids 300 to 311, twelve entries. BM_LookupOwnEntry cycles through the same range, so
    // the two must change together.
    for (qzsdk::SymbolID id = 300; id < 312; ++id) {
        l.run->setProperty(id, PropertyValue::fromInt(static_cast<int>(id), PropertyValue::px));
    }
    l.run->setParentProperties(l.parent);
    return l;
}

// Ties the property-list tables to a scope. The benchmarks declare it first, so it is destroyed
// last and terminate runs after their lists are gone.
class Tables {
  public:
    Tables() { qzsdk::__PropertyList::initialize(); }
    ~Tables() { qzsdk::__PropertyList::terminate(); }
};

void BM_LookupOwnEntry(benchmark::State& state) {
    Tables t;
    Lists l = makeChain();
    qzsdk::SymbolID id = 300;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.run->getProperty(id));
        // Wraps from 311 back to 300, so every lookup hits an entry that the run holds itself.
        id = id == 311 ? 300 : id + 1;
    }
}
BENCHMARK(BM_LookupOwnEntry);

// makeChain sets text_color by name on the parent alone, so the run's own entries can't answer it.
void BM_LookupThroughParent(benchmark::State& state) {
    Tables t;
    Lists l = makeChain();
    for (auto _ : state) benchmark::DoNotOptimize(l.run->getProperty(qzSymbol("text_color")));
}
BENCHMARK(BM_LookupThroughParent);

// makeChain sets no language in any list, so this times a lookup that finds no entry in the chain.
void BM_LookupMissingBitIndexed(benchmark::State& state) {
    Tables t;
    Lists l = makeChain();
    for (auto _ : state) benchmark::DoNotOptimize(l.run->getProperty(qzSymbol("language")));
}
BENCHMARK(BM_LookupMissingBitIndexed);

void BM_FontSizeThroughStyleAndParent(benchmark::State& state) {
    Tables t;
    Lists l = makeChain();
    auto styled = qzsdk::createNewPropertyList(nullptr);
    styled->setParentProperties(l.parent);
    struct Style : qzsdk::IStyle {
        std::shared_ptr<qzsdk::__PropertyList> list;
        std::shared_ptr<qzsdk::__PropertyList> getPropertyList() override { return list; }
    };
    auto style = std::make_shared<Style>();
    style->list = l.style;
    // The list must be in place before this call, because until then getPropertyList answers null.
    styled->updateStyle(style);
    for (auto _ : state) benchmark::DoNotOptimize(styled->getProperty(qzSymbol("font_size")));
}
BENCHMARK(BM_FontSizeThroughStyleAndParent);

void BM_HasPropertyTransitive(benchmark::State& state) {
    Tables t;
    Lists l = makeChain();
    for (auto _ : state) benchmark::DoNotOptimize(l.run->hasProperty(qzSymbol("font_size"), true));
}
BENCHMARK(BM_HasPropertyTransitive);

// The copy is made and dropped inside the loop, so the time covers its release too.
void BM_SetAndDuplicate(benchmark::State& state) {
    Tables t;
    for (auto _ : state) {
        auto list = qzsdk::__PropertyList::copyDefaultProperties();
        benchmark::DoNotOptimize(list->count());
    }
}
BENCHMARK(BM_SetAndDuplicate);

}  // namespace

BENCHMARK_MAIN();

// Building and visiting a tree of containers, against a walk that finds kinds by type tests;
// and resolving a box model through the container against reading stored numbers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace {

using namespace qz;

struct Init {
    // The constructor of the static gInit runs before main, so the property list setup is done
    // before a benchmark body creates its first list.
    Init() { qzsdk::__PropertyList::initialize(); }
} gInit;

// The list is made on the first call and then shared by the containers built here, so the build
// benchmark measures containers and not a new property list for each.
std::shared_ptr<RenderPropertyList> sharedList() {
    static auto list = std::make_shared<RenderPropertyList>(nullptr);
    return list;
}

// 100 blocks, each with 99 lines and images: 10,000 containers with the page.
std::unique_ptr<RenderDocPage> buildTree(int total) {
    auto page = std::make_unique<RenderDocPage>(sharedList());
    const int perBlock = 100;
    // Starts at 1 because the page itself counts. With a total of 10000, 99 full blocks bring it
    // to 9901, the hundredth block makes 9902, and the inner check then stops after 98 children.
    int made = 1;
    while (made < total) {
        Container* block = page->adoptChild(std::make_unique<StandardContainer>(sharedList()));
        ++made;
        for (int i = 1; i < perBlock && made < total; ++i, ++made) {
            // A full block gets images at i = 10, 20 up to 90, so 9 images and 90 lines.
            if (i % 10 == 0) {
                block->adoptChild(std::make_unique<ImageContent>(sharedList()));
            } else {
                block->adoptChild(std::make_unique<TextLine>(sharedList()));
            }
        }
    }
    return page;
}

struct CountingVisitor : ContainerVisitorRedirectToSuper {
    int lines = 0, images = 0, others = 0;
    using ContainerVisitorRedirectToSuper::visit;
    void visit(const Container&) override { ++others; }
    void visit(const TextLine&) override { ++lines; }
    void visit(const ImageContent&) override { ++images; }
};

// Parent first, then children; the recursion goes as deep as the tree, three levels here.
void walk(const Container& c, CountingVisitor& v) {
    c.accept(v);
    for (const Container* child : c.getChildren()) walk(*child, v);
}

struct Counts {
    int lines = 0, images = 0, others = 0;
};

// A line is settled by one cast, while images, blocks and the page need two, so the cost depends
// on the mix of kinds.
void walkByCast(const Container& c, Counts& n) {
    if (dynamic_cast<const TextLine*>(&c)) {
        ++n.lines;
    } else if (dynamic_cast<const ImageContent*>(&c)) {
        ++n.images;
    } else {
        ++n.others;
    }
    for (const Container* child : c.getChildren()) walkByCast(*child, n);
}

void BM_BuildTree(benchmark::State& state) {
    const int total = int(state.range(0));
    for (auto _ : state) {
        // The page dies at the end of each pass, so the measured time includes tearing it down.
        auto page = buildTree(total);
        benchmark::DoNotOptimize(page.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * total);
}
BENCHMARK(BM_BuildTree)->Arg(10000);

void BM_VisitTree(benchmark::State& state) {
    const int total = int(state.range(0));
    // Built ahead of the loop, which keeps construction out of the timing.
    auto page = buildTree(total);
    for (auto _ : state) {
        CountingVisitor v;
        walk(*page, v);
        benchmark::DoNotOptimize(v.lines);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * total);
}
BENCHMARK(BM_VisitTree)->Arg(10000);

void BM_VisitTreeByTypeTests(benchmark::State& state) {
    const int total = int(state.range(0));
    auto page = buildTree(total);
    for (auto _ : state) {
        // Fresh counters for each pass, so they start at zero and don't grow with the iteration
        // count.
        Counts n;
        walkByCast(*page, n);
        benchmark::DoNotOptimize(n.lines);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * total);
}
BENCHMARK(BM_VisitTreeByTypeTests)->Arg(10000);

std::unique_ptr<StandardContainer> boxed() {
    auto c = std::make_unique<StandardContainer>(sharedList());
    c->setAvailableDimensions(400, 600);
    for (int side = 0; side < 4; ++side) {
        // Only the margin is a percentage; padding and border are set without that flag, so both
        // cases are exercised.
        c->getMutableMargin().setSide(side, 5, BoxEdges::kSet | BoxEdges::kPercent);
        c->getMutablePadding().setSide(side, 4, BoxEdges::kSet);
        c->getMutableBorder().setSide(side, 1, BoxEdges::kSet);
    }
    return c;
}

// The twelve resolving accessors of a container.
void BM_ResolveBoxModel(benchmark::State& state) {
    auto c = boxed();
    for (auto _ : state) {
        float sum = c->getMarginLeft() + c->getMarginRight() + c->getMarginTop() +
                    c->getMarginBottom() + c->getPaddingLeft() + c->getPaddingRight() +
                    c->getPaddingTop() + c->getPaddingBottom() + c->getBorderLeft() +
                    c->getBorderRight() + c->getBorderTop() + c->getBorderBottom();
        benchmark::DoNotOptimize(sum);
    }
    // Twelve items per pass makes the reported rate one per side rather than one per sum.
    state.SetItemsProcessed(int64_t(state.iterations()) * 12);
}
BENCHMARK(BM_ResolveBoxModel);

// What a caller could do instead once layout has made every side absolute: read the numbers.
void BM_ReadStoredBoxModel(benchmark::State& state) {
    auto c = boxed();
    const BoxModel& box = c->getBoxModel();
    for (auto _ : state) {
        // Six calls cover the twelve sides, two each, so the item count below stays comparable
        // with the resolving benchmark.
        float sum = box.margin().getHorizontalSides() + box.margin().getVerticalSides() +
                    box.padding().getHorizontalSides() + box.padding().getVerticalSides() +
                    box.border().getHorizontalSides() + box.border().getVerticalSides();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 12);
}
BENCHMARK(BM_ReadStoredBoxModel);

}  // namespace

// Supplies main, which runs the benchmarks registered above; it must stand outside the unnamed
// namespace.
BENCHMARK_MAIN();

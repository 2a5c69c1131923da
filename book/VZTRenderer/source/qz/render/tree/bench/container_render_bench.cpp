// Drawing a tree of 10,000 containers through the render visitor and the container
// renderers, against a hand-written walk that makes the same canvas calls by itself.
#include <benchmark/benchmark.h>

#include <memory>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/RenderVisitor.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/tree/tests/RecordingCanvas.h"
#include "qzsdk/PropertyList.h"

namespace {

using namespace qz;

struct Init {
    Init() { qzsdk::__PropertyList::initialize(); }
} gInit;

std::shared_ptr<RenderPropertyList> sharedList() {
    static auto list = std::make_shared<RenderPropertyList>(nullptr);
    return list;
}

// A canvas that only counts the calls a plain tree makes.
class CountingCanvas : public qztest::RecordingCanvas {
  public:
    long calls = 0;
    void save() override { ++calls; }
    void restore() override { ++calls; }
    void transform(const GenericMatrix33<double>&) override { ++calls; }
    void translate(float, float) override { ++calls; }
};

template <typename Kind>
Container* adopt(Container& parent) {
    Container* child = parent.adoptChild(std::make_unique<Kind>(sharedList()));
    child->setParent(&parent);
    child->setSize(100, 20);
    return child;
}

// 100 blocks of 99 lines and images under a page: 10,000 containers.
std::unique_ptr<RenderDocPage> buildTree(int total) {
    auto page = std::make_unique<RenderDocPage>(sharedList());
    page->setPaintFirstChild(false);
    page->setSize(600, 800);
    int made = 1;
    while (made < total) {
        Container* block = adopt<StandardContainer>(*page);
        ++made;
        for (int i = 1; i < 100 && made < total; ++i, ++made) {
            if (i % 10 == 0) {
                adopt<ImageContent>(*block);
            } else {
                adopt<TextLine>(*block);
            }
        }
    }
    return page;
}

void BM_RenderTree(benchmark::State& state) {
    auto page = buildTree(int(state.range(0)));
    const RenderOptions options{RenderSettings()};
    CountingCanvas canvas;
    for (auto _ : state) {
        benchmark::DoNotOptimize(page->renderLayer(canvas, options));
    }
    benchmark::DoNotOptimize(canvas.calls);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RenderTree)->Arg(10000);

// The same canvas calls for the same tree, without visitor or renderer objects.
void drawByHand(const Container& c, __AbstractCanvas& canvas) {
    if (!c.isVisible()) return;
    canvas.save();
    canvas.transform(ContainerUtils::getConversionMatrix(&c, c.getParent(), false, false));
    canvas.translate(c.getContentOffsetX(), c.getContentOffsetY());
    for (const Container* child : c.getChildren()) drawByHand(*child, canvas);
    canvas.restore();
}

void BM_RenderTreeByHand(benchmark::State& state) {
    auto page = buildTree(int(state.range(0)));
    CountingCanvas canvas;
    for (auto _ : state) drawByHand(*page, canvas);
    benchmark::DoNotOptimize(canvas.calls);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RenderTreeByHand)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();

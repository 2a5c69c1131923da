// Building and laying out the container tree of a 50-page story (sections of headings,
// paragraphs and images), per container; beside it, the same story's text measured alone by
// the test stand-in that the container layer calls for each paragraph.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "qz/render/document/RenderDocSection.h"
#include "qz/render/tree/tests/StoryStandIns.h"

namespace {

using qztest::StructurePtr;

struct StoryInit {
    StoryInit() {
        qzsdk::__PropertyList::initialize();
        qztest::registerStoryKinds();
    }
} gStoryInit;

// About 50 pages of 600 pixels at a width of 400: 25 sections of a heading, 8 paragraphs of
// 300 characters and an image, in nested blocks.
StructurePtr fiftyPageStory(std::vector<StructurePtr>& paragraphs) {
    std::vector<StructurePtr> sections;
    qzsdk::ElementID id = 2;
    for (int s = 0; s < 25; ++s) {
        std::vector<StructurePtr> children;
        children.push_back(qztest::paragraph(id++, std::string(40, 'h')));
        for (int p = 0; p < 8; ++p) {
            children.push_back(qztest::paragraph(id++, std::string(300, 'x')));
            paragraphs.push_back(children.back());
        }
        StructurePtr image = qztest::structure(id++, "image");
        qztest::setStructureProperty(
            image, "width", qzsdk::PropertyValue::fromFloat(300, qzsdk::PropertyValue::px));
        qztest::setStructureProperty(
            image, "height", qzsdk::PropertyValue::fromFloat(200, qzsdk::PropertyValue::px));
        children.push_back(image);
        sections.push_back(qztest::structure(id++, "container", children));
    }
    return qztest::structure(1, "container", sections);
}

size_t countContainers(const qz::Container& c) {
    size_t n = 1;
    for (const qz::Container* child : c.getChildren()) n += child ? countContainers(*child) : 0;
    return n;
}

void BM_BuildAndLayOutStoryTree(benchmark::State& state) {
    std::vector<StructurePtr> paragraphs;
    StructurePtr story = fiftyPageStory(paragraphs);
    size_t containers = 0;
    // A section of its own, as a renderer gives one, so that flows are filtered by conditions.
    const auto section =
        std::make_shared<qz::RenderDocSection>(std::make_shared<qz::RenderPropertyList>(nullptr));
    for (auto _ : state) {
        auto layout = qz::LayoutState::create(section);
        std::unique_ptr<qz::Container> root = layout->buildContainer(story, nullptr);
        qz::LayoutResult result;
        layout->layoutStory(story, *root, 400, 1000000, result);
        containers = countContainers(*root);
        benchmark::DoNotOptimize(root.get());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * containers));
    state.counters["containers"] = static_cast<double>(containers);
}
BENCHMARK(BM_BuildAndLayOutStoryTree);

// The text of the same story measured alone, paragraph by paragraph.
void BM_TextOfStoryAlone(benchmark::State& state) {
    std::vector<StructurePtr> paragraphs;
    fiftyPageStory(paragraphs);
    auto style = std::make_shared<qz::RenderPropertyList>(nullptr);
    for (auto _ : state) {
        for (const StructurePtr& p : paragraphs) {
            qztest::StubTextContent text(style);
            text.setStructure(p);
            text.setSize(400, 0);
            benchmark::DoNotOptimize(text.layoutContent(nullptr));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paragraphs.size()));
}
BENCHMARK(BM_TextOfStoryAlone);

}  // namespace

BENCHMARK_MAIN();

// Building and laying out the container tree of a 50-page story (sections of headings,
// paragraphs and images), per container; beside it, the same story's text measured alone by
// the test stand-in that the container layer calls for each paragraph. Then the same pair with
// real text: the session's own container kinds over the device fonts, against the text content
// laying out the same paragraphs alone at the same width.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "qz/render/content/RenderDocSection.h"
#include "qz/render/session/ContainerCreators.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/bench/BenchFonts.h"
#include "qz/render/text/tests/StoryFlow.h"
#include "qz/render/tree/tests/StoryStandIns.h"

namespace {

using qztest::StructurePtr;

struct StoryInit {
    StoryInit() {
        qzsdk::__PropertyList::initialize();
        qztest::registerStoryKinds();
    }
} gStoryInit;

// The image closing each section of a story: 300 x 200 pixels.
StructurePtr storyImage(qzsdk::ElementID id) {
    StructurePtr image = qztest::structure(id, "image");
    qztest::setStructureProperty(image, "width",
                                 qzsdk::PropertyValue::fromFloat(300, qzsdk::PropertyValue::px));
    qztest::setStructureProperty(image, "height",
                                 qzsdk::PropertyValue::fromFloat(200, qzsdk::PropertyValue::px));
    return image;
}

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
        children.push_back(storyImage(id++));
        sections.push_back(qztest::structure(id++, "container", children));
    }
    return qztest::structure(1, "container", sections);
}

size_t countContainers(const qz::Container& c) {
    size_t n = 1;
    for (const qz::Container* child : c.getChildren()) n += child ? countContainers(*child) : 0;
    return n;
}

// The text and image kinds: the stand-ins, or the session's own.
void useStoryKinds(bool real) {
    using qz::ContainerFactory;
    ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
    ContainerFactory::unregisterCreator(qzsdk::qzSymbol("image"));
    if (real) {
        qz::registerContainerCreators();
        return;
    }
    ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), qztest::makeStubText);
    ContainerFactory::registerCreator(qzsdk::qzSymbol("image"), qztest::makePlaceholderImage);
}

void BM_BuildAndLayOutStoryTree(benchmark::State& state) {
    useStoryKinds(false);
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

// Real text: pages of 600 x 800 at 23 pixels, the device fonts with Georgia the default.
constexpr float kRealWidth = 600;
constexpr float kRealPageHeight = 800;
constexpr float kRealColumnHeight = 1000000;
constexpr float kRealSize = 23;
// The opening chapter of Alice's Adventures in Wonderland eighteen times over, each time a
// section of its heading, its paragraphs and an image: about 50 pages.
constexpr int kRealSections = 18;

struct RealTextStory {
    RealTextStory() {
        qz::bench::setUpDeviceFonts();
        auto settings = std::make_shared<qz::LayoutSettings>();
        settings->dpi = 167;
        settings->pageWidth.assign(static_cast<int32_t>(kRealWidth));
        settings->pageHeight.assign(static_cast<int32_t>(kRealPageHeight));
        section->setOwnLayoutSettings(settings);
        auto base = qzsdk::createNewPropertyList(nullptr);
        base->setProperty(qzsdk::qzSymbol("font_size"),
                          qzsdk::PropertyValue::fromFloat(kRealSize, qzsdk::PropertyValue::px));
        section->setPropertyList(std::make_shared<qz::RenderPropertyList>(section.get(), base));
        std::vector<StructurePtr> sections;
        qzsdk::ElementID id = 2;
        for (int s = 0; s < kRealSections; ++s) {
            std::vector<StructurePtr> children;
            for (const std::string& text : qz::testing::aliceOpening()) {
                children.push_back(qztest::paragraph(id++, text));
                paragraphs.push_back(children.back());
            }
            children.push_back(storyImage(id++));
            sections.push_back(qztest::structure(id++, "container", children));
        }
        story = qztest::structure(1, "container", sections);
        // The story's own size, which its blocks and paragraphs inherit.
        qztest::setStructureProperty(
            story, "font_size",
            qzsdk::PropertyValue::fromFloat(kRealSize, qzsdk::PropertyValue::px));
    }
    std::shared_ptr<qz::RenderDocSection> section = std::make_shared<qz::RenderDocSection>();
    StructurePtr story;
    std::vector<StructurePtr> paragraphs;
    int document = 0;
};

RealTextStory& realTextStory() {
    static RealTextStory story;
    return story;
}

size_t countTextLines(const qz::Container& c) {
    if (c.getContentType() == 19) return 1;
    size_t n = 0;
    for (const qz::Container* child : c.getChildren()) n += child ? countTextLines(*child) : 0;
    return n;
}

// Containers of the tree, text lines left out: what the container layer builds and places.
size_t countLayoutContainers(const qz::Container& c) {
    if (c.getContentType() == 19) return 0;
    size_t n = 1;
    for (const qz::Container* child : c.getChildren())
        n += child ? countLayoutContainers(*child) : 0;
    return n;
}

void BM_BuildAndLayOutRealTextStoryTree(benchmark::State& state) {
    RealTextStory& story = realTextStory();
    useStoryKinds(true);
    size_t containers = 0;
    size_t lines = 0;
    float height = 0;
    for (auto _ : state) {
        auto layout = qz::LayoutState::create(story.section);
        std::unique_ptr<qz::Container> root = layout->buildContainer(story.story, nullptr);
        qz::LayoutResult result;
        layout->layoutStory(story.story, *root, kRealWidth, kRealColumnHeight, result);
        benchmark::DoNotOptimize(root.get());
        state.PauseTiming();
        containers = countLayoutContainers(*root);
        lines = countTextLines(*root);
        height = root->getHeight();
        state.ResumeTiming();
    }
    useStoryKinds(false);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * containers));
    state.counters["containers"] = static_cast<double>(containers);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["pages"] = static_cast<double>(height / kRealPageHeight);
}
BENCHMARK(BM_BuildAndLayOutRealTextStoryTree)->Unit(benchmark::kMillisecond);

// The same paragraphs laid out by the text content alone, each at the same width.
void BM_RealTextOfStoryAlone(benchmark::State& state) {
    RealTextStory& story = realTextStory();
    const auto style = qz::bench::georgiaStyle(&story.document, kRealSize);
    size_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        qz::testing::StoryFlow flow;
        flow.state->setSection(story.section);
        for (const StructurePtr& p : story.paragraphs) {
            flow.paragraphs.clear();
            flow.item = 0;
            flow.charIndex = 0;
            for (const auto& paragraph : p->getParagraphs()) {
                flow.paragraphs.push_back(
                    std::make_shared<qz::RenderParagraph>(paragraph, story.section));
            }
            flow.blocks.resize(flow.paragraphs.size());
            auto content = qz::TextContent::create(style);
            content->setSize(kRealWidth, kRealColumnHeight);
            benchmark::DoNotOptimize(content->doLayout(nullptr, &flow));
            lines += countTextLines(*content);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * story.paragraphs.size()));
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_RealTextOfStoryAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Stories laid out into 600 x 800 pages. The cost of floats: the same story once with a
// floating box every few paragraphs (left and right in turn, the text flowing around them)
// and once without any. A story of about 50 pages beside what a caller would otherwise use:
// Pango laying out the same paragraphs in the same font file, size, width and indent. Each
// runs on the opening chapter of a story repeated (argument 0) and on as much real prose, the
// start of a novel (1).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/bench/BenchFonts.h"
#include "qz/render/text/bench/PangoFamily.h"
#include "qz/render/text/bench/ProseText.h"
#include "qz/render/text/tests/StoryFlow.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

constexpr float kPageWidth = 600;
constexpr float kPageHeight = 800;
// The opening chapter four times over: about 20 pages; eighteen times: about 50.
constexpr int kRepeats = 4;
constexpr int kLongRepeats = 18;
constexpr float kSize = 23;
constexpr float kIndent = 30;
constexpr size_t kParagraphsPerFloat = 3;

qzsdk::PropertyValue benchPx(float v) {
    return qzsdk::PropertyValue::fromFloat(v, qzsdk::PropertyValue::px);
}

struct FloatBenchFonts {
    FloatBenchFonts() {
        bench::setUpDeviceFonts();
        settings->dpi = 167;
        settings->pageWidth.assign(static_cast<int32_t>(kPageWidth));
        settings->pageHeight.assign(static_cast<int32_t>(kPageHeight));
        section->setOwnLayoutSettings(settings);
        auto base = qzsdk::createNewPropertyList(nullptr);
        base->setProperty(qzsdk::qzSymbol("font_size"), benchPx(23));
        section->setPropertyList(std::make_shared<RenderPropertyList>(section.get(), base));
    }
    std::shared_ptr<RenderPropertyList> contentStyle() {
        return bench::georgiaStyle(&document, 23);
    }
    std::shared_ptr<RenderDocSection> section = std::make_shared<RenderDocSection>();
    std::shared_ptr<LayoutSettings> settings = std::make_shared<LayoutSettings>();
    int document = 0;
};

FloatBenchFonts& floatBenchFonts() {
    static FloatBenchFonts f;
    return f;
}

// The paragraphs of a story of the opening chapter repeated (prose 0), or the prose's first
// paragraphs of as many characters or just over (1; none when it was not built).
std::vector<std::string> floatBenchTexts(int64_t prose, int repeats) {
    std::vector<std::string> texts;
    for (int r = 0; r < repeats; ++r) {
        for (const std::string& text : testing::aliceOpening()) texts.push_back(text);
    }
    if (prose == 0) return texts;
    size_t length = 0;
    for (const std::string& text : texts) length += text.size();
    texts.clear();
    size_t taken = 0;
    for (std::string& text : ::bench::proseParagraphs(100000)) {
        if (taken >= length) break;
        taken += text.size();
        texts.push_back(std::move(text));
    }
    return texts;
}

// The story of those paragraphs, with a float before every few paragraphs when asked; the
// story structure the floats belong to.
std::shared_ptr<qzsdk::IStructure> buildFloatBenchStory(testing::StoryFlow& flow, bool floats,
                                                        const std::vector<std::string>& texts) {
    FloatBenchFonts& f = floatBenchFonts();
    auto story = std::make_shared<qzsdk::Structure>(nullptr, 0);
    story->getPropertyList()->setProperty(qzsdk::qzSymbol("id"),
                                          qzsdk::PropertyValue::fromUnsignedInt(50));
    uint32_t element = 100;
    uint32_t floatId = 5000;
    size_t count = 0;
    for (const std::string& text : texts) {
        if (floats && count > 0 && count % kParagraphsPerFloat == 0) {
            auto box = std::make_shared<qzsdk::Structure>(nullptr, 0);
            auto& list = *box->getPropertyList();
            list.setProperty(qzsdk::qzSymbol("id"),
                             qzsdk::PropertyValue::fromUnsignedInt(floatId++));
            list.setProperty(qzsdk::qzSymbol("float"),
                             qzsdk::PropertyValue::fromUnsignedInt(
                                 (count / kParagraphsPerFloat) % 2 != 0 ? FloatLayout::kLeft
                                                                        : FloatLayout::kRight));
            list.setProperty(qzsdk::qzSymbol("width"), benchPx(180));
            list.setProperty(qzsdk::qzSymbol("height"), benchPx(150));
            story->appendChild(box);
            flow.paragraphs.push_back(nullptr);
            flow.blocks.resize(flow.paragraphs.size());
            flow.blocks.back() = box;
        }
        flow.paragraphs.push_back(testing::makeStoryParagraph(
            text, element++, f.section, [](qzsdk::__PropertyList& list) {
                list.setProperty(qzsdk::qzSymbol("font_size"), benchPx(kSize));
                list.setProperty(qzsdk::qzSymbol("text_indent"), benchPx(kIndent));
            }));
        ++count;
    }
    flow.blocks.resize(flow.paragraphs.size());
    flow.state->setSection(f.section);
    return story;
}

int countLines(const TextContent& page) {
    int lines = 0;
    for (const Container* child : page.getChildren()) {
        if (child != nullptr && child->getContentType() == 19) ++lines;
    }
    return lines;
}

void layOutFloatBenchStory(benchmark::State& state, bool floats, int repeats) {
    const std::vector<std::string> texts = floatBenchTexts(state.range(0), repeats);
    if (texts.empty()) {
        state.SkipWithError(::bench::kNoProse);
        return;
    }
    FloatBenchFonts& f = floatBenchFonts();
    int64_t pages = 0;
    int64_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testing::StoryFlow flow;
        const std::shared_ptr<qzsdk::IStructure> story = buildFloatBenchStory(flow, floats, texts);
        state.ResumeTiming();
        while (!flow.isAtEnd()) {
            auto content = TextContent::create(f.contentStyle());
            content->setStructure(story);
            content->setSize(kPageWidth, kPageHeight);
            benchmark::DoNotOptimize(content->doLayout(nullptr, &flow));
            lines += countLines(*content);
            ++pages;
        }
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    state.counters["pages/pass"] =
        benchmark::Counter(static_cast<double>(pages) / static_cast<double>(state.iterations()));
}

void BM_StoryWithoutFloats(benchmark::State& state) {
    layOutFloatBenchStory(state, false, kRepeats);
}
BENCHMARK(BM_StoryWithoutFloats)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StoryWithAFloatEveryThreeParagraphs(benchmark::State& state) {
    layOutFloatBenchStory(state, true, kRepeats);
}
BENCHMARK(BM_StoryWithAFloatEveryThreeParagraphs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StoryOfFiftyPages(benchmark::State& state) {
    layOutFloatBenchStory(state, false, kLongRepeats);
}
BENCHMARK(BM_StoryOfFiftyPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Pango lays out the same paragraphs, justified, at the page width with the first-line indent,
// up to its list of lines.
void BM_PangoStoryOfFiftyPages(benchmark::State& state) {
    const std::vector<std::string> texts = floatBenchTexts(state.range(0), kLongRepeats);
    if (texts.empty()) {
        state.SkipWithError(::bench::kNoProse);
        return;
    }
    const bench::PangoLines pango(bench::pangoFamilyOf(*floatBenchFonts().contentStyle()), kSize);
    int64_t lines = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            lines += pango.count(text.c_str(), kPageWidth, kIndent, true);
        }
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PangoStoryOfFiftyPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz

BENCHMARK_MAIN();

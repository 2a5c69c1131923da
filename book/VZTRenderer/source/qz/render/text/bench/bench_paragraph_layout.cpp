// Laying out paragraphs into lines of a given width, a line per request, as the text content
// asks for them (preparation, shaping, fitting and line building included), against what a
// caller would otherwise use: Pango's layout of the same text in the same font file, size and
// width, up to its list of lines. Each runs on four paragraphs of our own words (argument 0)
// and on real prose, a whole novel (1).
#include <benchmark/benchmark.h>

#include <cfloat>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/TextFrame.h"
#include "qz/render/text/bench/BenchFonts.h"
#include "qz/render/text/bench/PangoFamily.h"
#include "qz/render/text/bench/ProseText.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/FakeInputParagraph.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

constexpr float kWidth = 300;
constexpr float kSize = 18;

// Paragraphs of our own words.
const char* const kParagraphs[] = {
    "The ferry left the harbour an hour after dawn, when the fog had thinned to a pale veil over "
    "the water and the gulls had given up their quarrel on the pier. Nobody on board spoke much; "
    "the engine said enough for all of them, a steady grumble that rose whenever the swell lifted "
    "the bow and fell again as it settled.",
    "She kept the letters in a tin box under the stairs, tied in bundles by year, and once a "
    "winter she took them out, read a few at random, and put them back in a slightly different "
    "order, as if the past might be persuaded to tell its story another way.",
    "By noon the market square was full: carts of apples and late plums, a man selling knives who "
    "tested every blade on a sheet of newspaper, children chasing a dog that had stolen a string "
    "of sausages, and over all of it the bell of the town hall striking the quarters a little "
    "too early, as it had done for as long as anyone could remember.",
    "Rain again. The gutters sang, the cat slept, and the kettle was filled and emptied more "
    "times than was strictly necessary. It was, everyone agreed afterwards, a perfectly good "
    "day to do nothing at all.",
};

// The paragraphs of the benchmark's argument: our own (0) or the prose (1; empty when it was
// not built).
const std::vector<std::string>& benchParagraphs(int64_t which) {
    static const std::vector<std::string> own(std::begin(kParagraphs), std::end(kParagraphs));
    static const std::vector<std::string> prose = ::bench::proseParagraphs(100000);
    return which == 0 ? own : prose;
}

// A paragraph of a book's section, as a book's paragraphs are: the total-fit breaker only takes
// paragraphs that belong to a section, so without it every line would be fitted greedily.
class LineInput : public testing::FakeInputParagraph {
  public:
    using FakeInputParagraph::FakeInputParagraph;
    bool hasSection() const override { return true; }
    std::unique_ptr<TextLine> createTextLine(const std::shared_ptr<RenderPropertyList>& s,
                                             int32_t lineCount, float baselineOffset,
                                             qzsdk::SymbolID align, bool vertical) override {
        return std::make_unique<TextLine>(nullptr, s, lineCount, baselineOffset, align,
                                          vertical ? 1 : 0);
    }
};

// Bands of one width stacked from the top; exclusions below make every line fitted alone.
class Bands : public text::TextFrame {
  public:
    explicit Bands(bool lineByLine) : lineByLine_(lineByLine) {}
    text::LineSlot getNextLineSlot(const text::LineSlot& previous, const text::LineMeasure& m,
                                   const std::shared_ptr<RenderPropertyList>&, float,
                                   bool) override {
        text::LineSlot slot;
        slot.columnIndex = 0;
        slot.y = previous.columnIndex < 0 ? 0 : previous.y + previous.height;
        slot.height = std::max(m.first, m.second);
        slot.width = kWidth;
        return slot;
    }
    bool continueFloatsFromPreviousPage(ILayoutState*) override { return false; }
    bool hasExclusionBelow(ILayoutState*, float) const override { return lineByLine_; }
    std::shared_ptr<PaginationLayoutPolicy> getPaginationLayoutPolicy() const override {
        return nullptr;
    }
    bool isListMarkerText() const override { return false; }
    bool isOnPage() const override { return true; }
    bool usesModelWordIteration() const override { return false; }
    float getPageMarginHeight() const override { return FLT_MAX; }
    float getPageMarginWidth() const override { return FLT_MAX; }
    float getPageContentHeight() const override { return FLT_MAX; }
    float getPageContentWidth() const override { return kWidth; }
    float getScale() const override { return 1.0f; }
    float getColumnsTotalWidth() const override { return kWidth; }
    int getColumnCount() const override { return 1; }
    int getQuarterTurns() const override { return 0; }
    uint32_t getElementId() const override { return 9; }
    Rectangle getContentRect() const override { return Rectangle{0, 0, kWidth, FLT_MAX}; }
    float getAvailableWidth(const Container*) const override { return kWidth; }
    float getTextIndentValue() const override { return 0; }
    int getContentType() const override { return 18; }
    void attachLine(TextLine*, const std::shared_ptr<RenderPropertyList>&) override {}
    Rectangle getChildMarginRect(const Container*) const override { return {}; }
    bool layoutNestedStructure(ILayoutState*, const std::shared_ptr<qzsdk::IStructure>&,
                               text::LineSlot&, LayoutResult&) override {
        return false;
    }
    Container* createInlineObjectContainer(ILayoutState*, const std::shared_ptr<qzsdk::IStructure>&,
                                           InlineObjectRecord*, const text::SizeLimits&, uint32_t,
                                           LayoutResult&) override {
        return nullptr;
    }

  private:
    bool lineByLine_;
};

// The device fonts, set up once for the program.
struct Fonts {
    Fonts() { bench::setUpDeviceFonts(); }
    std::shared_ptr<RenderPropertyList> style() { return bench::georgiaStyle(&document, kSize); }
    // The family name of the file the style's font comes from, for Pango.
    std::string familyForPango() { return bench::pangoFamilyOf(*style()); }
    int document = 0;
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

void layOutParagraphs(benchmark::State& state, bool lineByLine) {
    const std::vector<std::string>& paragraphs = benchParagraphs(state.range(0));
    if (paragraphs.empty()) {
        state.SkipWithError(::bench::kNoProse);
        return;
    }
    auto style = fonts().style();
    int64_t lines = 0;
    for (auto _ : state) {
        for (const std::string& text : paragraphs) {
            LineInput input(text);
            TextLayout layout;
            layout.setUp(nullptr, nullptr, &input, style);
            Bands frame(lineByLine);
            layout.setFrame(&frame, text::LineSlot{});
            bool outOfSpace = false;
            while (!layout.isDone) {
                std::unique_ptr<TextLine> line = layout.layoutNextLine(outOfSpace, false);
                if (!line) break;
                ++lines;
                benchmark::DoNotOptimize(line.get());
            }
        }
    }
    state.counters["lines/pass"] =
        benchmark::Counter(static_cast<double>(lines) / static_cast<double>(state.iterations()));
}

void BM_LinesOneRequestAtATime_Greedy(benchmark::State& state) {
    layOutParagraphs(state, true);
}
BENCHMARK(BM_LinesOneRequestAtATime_Greedy)->Arg(0)->Arg(1);

void BM_LinesOneRequestAtATime_TotalFit(benchmark::State& state) {
    layOutParagraphs(state, false);
}
BENCHMARK(BM_LinesOneRequestAtATime_TotalFit)->Arg(0)->Arg(1);

void BM_PangoLayoutLines(benchmark::State& state) {
    const std::vector<std::string>& paragraphs = benchParagraphs(state.range(0));
    if (paragraphs.empty()) {
        state.SkipWithError(::bench::kNoProse);
        return;
    }
    const bench::PangoLines pango(fonts().familyForPango(), kSize);
    int64_t lines = 0;
    for (auto _ : state) {
        for (const std::string& text : paragraphs) lines += pango.count(text.c_str(), kWidth);
    }
    state.counters["lines/pass"] =
        benchmark::Counter(static_cast<double>(lines) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PangoLayoutLines)->Arg(0)->Arg(1);

}  // namespace
}  // namespace qz

BENCHMARK_MAIN();

// Breaking shaped paragraphs into lines of one width: line by line (the text layout's greedy
// fitting) against the whole paragraph at once (the total-fit breaker over the paragraph's
// clusters), both filling each line's builder and justifying it, on the same paragraphs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/bench/BenchFonts.h"
#include "qz/render/text/FittedLine.h"
#include "qz/render/text/LineBreakerAdapters.h"
#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/ParagraphLineBreaker.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/tests/FakeInputParagraph.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

// Both benchmarks break to this one width; their figures compare only while they share it.
constexpr float kWidth = 300;

// Paragraphs of our own words, 300 to 660 characters long.
std::vector<std::string> bookParagraphs() {
    // Each entry ends in a space, so joined words stay separated and leave a place to break.
    const char* words[] = {"The ",   "keeper ",  "counted ", "ships ",    "passing ",
                           "his ",   "window ",  "every ",   "evening, ", "writing ",
                           "names ", "into ",    "a ",       "notebook ", "whose ",
                           "pages ", "had ",     "grown ",   "soft ",     "with ",
                           "salt; ", "careful ", "letters ", "leaned ",   "together "};
    std::vector<std::string> out;
    // Not reset per paragraph: each text starts with the word after the one that ended the text
    // before, so the paragraphs differ.
    size_t k = 0;
    for (int p = 0; p < 20; ++p) {
        std::string s;
        // p % 7 runs from 0 to 6: p = 0 gives 300, p = 6 gives 660, p = 7 is back at 300. Whole
        // words are appended until the length is reached, so a text may end a few characters over
        // it.
        const size_t length = 300 + static_cast<size_t>(p % 7) * 60;
        while (s.size() < length) s += words[k++ % std::size(words)];
        out.push_back(s);
    }
    return out;
}

class JustifiedInput : public testing::FakeInputParagraph {
  public:
    using FakeInputParagraph::FakeInputParagraph;
    qzsdk::SymbolID getTextAlignment() const override { return qzsdk::qzSymbol("justify"); }
    qzsdk::SymbolID getTextAlignmentLast() const override { return qzsdk::qzSymbol("left"); }
};

// Built once and shared by both benchmarks, so setting up and preparing the layouts stays outside
// the timed loops. Each layout is given a raw pointer to its input; the inputs are held by
// unique_ptr, so their addresses survive the vector growing, and they are declared before the
// layouts, so they are destroyed after them.
struct Paragraphs {
    Paragraphs() {
        bench::setUpDeviceFonts();
        for (const std::string& text : bookParagraphs()) {
            auto style = bench::georgiaStyle(&document, 20);
            style->setProperty(qzsdk::qzSymbol("hyphens"),
                               qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("none")), false);
            inputs.push_back(std::make_unique<JustifiedInput>(text));
            layouts.push_back(std::make_unique<TextLayout>());
            layouts.back()->setUp(nullptr, nullptr, inputs.back().get(), style);
            layouts.back()->prepareAndFormat();
        }
    }
    int document = 0;
    std::vector<std::unique_ptr<JustifiedInput>> inputs;
    std::vector<std::unique_ptr<TextLayout>> layouts;
};

Paragraphs& paragraphs() {
    static Paragraphs p;
    return p;
}

void BM_GreedyFitting(benchmark::State& state) {
    Paragraphs& p = paragraphs();
    int64_t lines = 0;
    for (auto _ : state) {
        for (auto& layout : p.layouts) {
            const auto n = static_cast<int32_t>(layout->characters->size());
            // c is the first character of the next line and moves to the one after the last
            // fitted: a line ending at 41 makes the next start at 42. Without a line c could not
            // advance, so the loop stops there.
            for (int32_t c = 0; c < n;) {
                FittedLine line;
                layout->fitLine(0, kWidth, c, line.builder);
                layout->describeFittedLine(line);
                benchmark::DoNotOptimize(line.builder.getRatio());
                if (!line.hasLine()) break;
                c = line.lastChar + 1;
                ++lines;
            }
        }
    }
    state.SetItemsProcessed(lines);
}

void BM_TotalFit(benchmark::State& state) {
    Paragraphs& p = paragraphs();
    int64_t lines = 0;
    for (auto _ : state) {
        for (auto& layout : p.layouts) {
            auto breaker = createLineBreaker(*layout, kWidth);
            // A paragraph the breaker turns down here or in computeBreaks is passed over and adds
            // nothing to the line count.
            if (!collectParagraphCandidates(*breaker, *layout)) continue;
            addParagraphHyphenation(*breaker, *layout);
            if (!breaker->computeBreaks(kWidth)) continue;
            // The callback takes each fitted line, asks for its ratio and returns null, so no
            // TextLine is built, as in the greedy loop.
            TextLayoutLineSink sink(*layout, [&](text::LineSlot&, const FittedLine& f) {
                benchmark::DoNotOptimize(f.builder.getRatio());
                ++lines;
                return std::unique_ptr<TextLine>();
            });
            text::LineSlot slot;
            // The guard ends the loop should the remaining count never reach zero; 1000 is more
            // than the characters in the longest paragraph.
            for (int32_t guard = 0; breaker->remainingLineCount() > 0 && guard < 1000; ++guard) {
                slot.width = kWidth;
                breaker->nextLine(sink, slot, layout->justifier);
            }
        }
    }
    state.SetItemsProcessed(lines);
}

BENCHMARK(BM_GreedyFitting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TotalFit)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qz

BENCHMARK_MAIN();

// Line-break passes over a paragraph of 400 (a usual one) or 10,000 characters held as character
// entries: read in place through the entry text, against what a caller would otherwise do,
// copy the paragraph to UTF-16 and iterate over utext_openUChars; and the visual order of its
// runs against ICU's ubidi_setPara + ubidi_getVisualMap on the same text.
#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubidi.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <memory>
#include <string>
#include <vector>

#include "qz/render/text/EntryText.h"
#include "qz/render/text/UnicodeEntry.h"
#include "qz/render/text/VisualRunOrder.h"

namespace qz {
namespace {

// The seven words hold 36 code points and repeat in turn, mixing Latin, Hebrew, Arabic, a
// combining accent, digits and an emoji beyond U+FFFF, so one text exercises line breaking,
// surrogate pairs and bidi.
std::u32string paragraph(size_t length = 10000) {
    const std::u32string words[] = {U"reading ",     U"\u05E1\u05E4\u05E8 ",
                                    U"pages, ",      U"\u0643\u062A\u0627\u0628 ",
                                    U"e\u0301cole ", U"42 ",
                                    U"\U0001F4D6 "};
    std::u32string s;
    for (size_t i = 0; s.size() < length; ++i) s += words[i % std::size(words)];
    // Whole words overshoot the length, so the tail is cut: 400 is 11 rounds (396) plus "read".
    s.resize(length);
    return s;
}

// One entry per code point, so the emoji takes one entry here but two units in UTF-16; only the
// code point is filled in.
UnicodeEntryArray entries(const std::u32string& text) {
    UnicodeEntryArray out(text.size());
    for (size_t i = 0; i < text.size(); ++i) out[i].codePoint = text[i];
    return out;
}

// Shared by both line-break benchmarks so that they differ only in how the text is supplied. The
// caller keeps ownership of the UText and closes it after the pass.
void breakPass(icu::BreakIterator& breaks, UText* text, benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    breaks.setText(text, status);
    int64_t count = 0;
    // first() returns boundary 0, which is counted too.
    for (int32_t p = breaks.first(); p != icu::BreakIterator::DONE; p = breaks.next()) ++count;
    benchmark::DoNotOptimize(count);
    if (U_FAILURE(status)) state.SkipWithError("setText failed");
}

void BM_LineBreaksOverEntries(benchmark::State& state) {
    const UnicodeEntryArray chars = entries(paragraph(static_cast<size_t>(state.range(0))));
    UErrorCode status = U_ZERO_ERROR;
    // Built once outside the loop, so the cost of creating the iterator stays out of the timing;
    // setText points it at the new text in each pass.
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createLineInstance(icu::Locale("en"), status));
    for (auto _ : state) {
        UText* text = openEntryText(chars.data(), static_cast<int32_t>(chars.size()));
        breakPass(*breaks, text, state);
        utext_close(text);
    }
}
BENCHMARK(BM_LineBreaksOverEntries)->Arg(400)->Arg(10000);

void BM_LineBreaksOverUtf16Copy(benchmark::State& state) {
    const UnicodeEntryArray chars = entries(paragraph(static_cast<size_t>(state.range(0))));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createLineInstance(icu::Locale("en"), status));
    for (auto _ : state) {
        std::u16string copy;
        // Two units per entry is the worst case, all surrogate pairs, so the appends never
        // reallocate.
        copy.reserve(chars.size() * 2);
        for (const UnicodeEntry& e : chars) {
            if (e.codePoint > 0xFFFF) {
                copy.push_back(static_cast<char16_t>(U16_LEAD(e.codePoint)));
                copy.push_back(static_cast<char16_t>(U16_TRAIL(e.codePoint)));
            } else {
                copy.push_back(static_cast<char16_t>(e.codePoint));
            }
        }
        UErrorCode s = U_ZERO_ERROR;
        // The UText reads the copy's buffer without owning it, so the copy must outlive
        // utext_close.
        UText* text = utext_openUChars(nullptr, copy.data(), static_cast<int64_t>(copy.size()), &s);
        breakPass(*breaks, text, state);
        utext_close(text);
    }
}
BENCHMARK(BM_LineBreaksOverUtf16Copy)->Arg(400)->Arg(10000);

// Runs and levels of the paragraph as ICU resolves them.
struct Levels {
    // Run starts in the list below are indexes into this UTF-16 text, not code point indexes.
    std::u16string text;
    std::vector<RunLevel> runs;
};

Levels levels() {
    Levels out;
    for (char32_t c : paragraph()) {
        if (c > 0xFFFF) {
            out.text.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.text.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        } else {
            out.text.push_back(static_cast<char16_t>(c));
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    // Paragraph level 0 makes the base direction left to right, so Hebrew and Arabic words resolve
    // to level 1 and the rest, the spaces around them included, to level 0.
    ubidi_setPara(bidi, out.text.data(), static_cast<int32_t>(out.text.size()), 0, nullptr,
                  &status);
    for (int32_t i = 0; i < static_cast<int32_t>(out.text.size()); ++i) {
        const UBiDiLevel level = ubidi_getLevelAt(bidi, i);
        // A run opens only where the level changes. The 10,000 characters hold 278 Hebrew and 278
        // Arabic words, each opening a run and followed by another, which gives 1 + 4 × 278 = 1113
        // runs.
        if (out.runs.empty() || out.runs.back().level != level) out.runs.push_back({i, level});
    }
    ubidi_close(bidi);
    return out;
}

// Levels are resolved before the loop, so only the ordering of runs is timed; the ICU benchmark
// below resolves levels inside its loop as well.
void BM_VisualRunOrder(benchmark::State& state) {
    const Levels l = levels();
    const BidiControlMap none;
    std::vector<int32_t> order;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity for the next pass.
        order.clear();
        computeVisualRunOrder(none, l.runs, order);
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["runs"] = static_cast<double>(l.runs.size());
}
BENCHMARK(BM_VisualRunOrder);

void BM_IcuSetParaAndVisualMap(benchmark::State& state) {
    const Levels l = levels();
    // ubidi_getVisualMap writes one index per UTF-16 unit, so the map is sized by units: 10,277
    // for 10,000 characters with 277 emoji.
    std::vector<int32_t> map(l.text.size());
    // One UBiDi serves all passes, so its memory is reused instead of being allocated in the loop.
    UBiDi* bidi = ubidi_open();
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        ubidi_setPara(bidi, l.text.data(), static_cast<int32_t>(l.text.size()), 0, nullptr,
                      &status);
        ubidi_getVisualMap(bidi, map.data(), &status);
        benchmark::DoNotOptimize(map.data());
    }
    ubidi_close(bidi);
}
BENCHMARK(BM_IcuSetParaAndVisualMap);

}  // namespace
}  // namespace qz
BENCHMARK_MAIN();

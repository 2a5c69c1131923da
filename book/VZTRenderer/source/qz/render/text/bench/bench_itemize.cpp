// Loading a 10,000-character mixed-direction paragraph into character entries, marking its
// grapheme clusters (as formatting does before it itemises) and cutting its runs by bidi level,
// against what a caller would otherwise do with ICU: convert the same text to UTF-16 and run
// ubidi_setPara + ubidi_getVisualMap on it.
#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubidi.h>
#include <unicode/ustring.h>

#include <memory>
#include <string>
#include <vector>

#include "qz/render/text/TextLayout.h"
#include "qz/render/text/tests/FakeInputParagraph.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

std::string paragraphUtf8() {
    const std::u32string words[] = {U"reading ",     U"\u05E1\u05E4\u05E8 ",
                                    U"pages, ",      U"\u0643\u062A\u0627\u0628 ",
                                    U"e\u0301cole ", U"42 ",
                                    U"\U0001F4D6 "};
    std::u32string s;
    for (size_t i = 0; s.size() < 10000; ++i) s += words[i % std::size(words)];
    s.resize(10000);
    std::string out;
    for (char32_t c : s) {
        unsigned char buf[8];
        unsigned char* end = qzds::SharedUnicodeBuf::utf32to8(static_cast<unsigned>(c), buf);
        // The returned end pointer gives the byte count, from 1 for ASCII to 4 for the emoji.
        out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(end - buf));
    }
    return out;
}

void BM_LoadAndItemizeByBidiLevel(benchmark::State& state) {
    qzsdk::__PropertyList::initialize();
    // The input and the break iterator are made once and reused; the layout is new in each pass,
    // so loading the characters and tearing the layout down are part of the time.
    testing::FakeInputParagraph input(paragraphUtf8());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale("en"), status));
    size_t runs = 0;
    for (auto _ : state) {
        TextLayout layout;
        layout.setUp(nullptr, nullptr, &input, nullptr);
        markGraphemeClusters(*breaks, *layout.characters);
        const auto n = static_cast<int32_t>(layout.characters->size());
        // Itemising starts from a single run over the whole paragraph, which itemizeBidi then
        // cuts. The last index is inclusive, hence n - 1: 10,000 entries give 0 to 9999.
        layout.runs.emplace_back(layout.glyphs, layout.characters, nullptr, nullptr, 0, 0, n - 1);
        layout.itemizeBidi();
        runs = layout.runs.size();
        benchmark::DoNotOptimize(runs);
    }
    state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_LoadAndItemizeByBidiLevel)->Unit(benchmark::kMicrosecond);

void BM_IcuSetParaAndVisualMap(benchmark::State& state) {
    const std::string text = paragraphUtf8();
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so the byte count is always room
    // enough, with one more for the terminator: 13,055 bytes here become 10,277 units.
    std::vector<UChar> utf16(text.size() + 1);
    std::vector<int32_t> map;
    int32_t runs = 0;
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &length, text.data(),
                      static_cast<int32_t>(text.size()), &status);
        // Opened and closed inside the loop, so its allocations are timed, as those of the new
        // layout are above.
        UBiDi* bidi = ubidi_open();
        ubidi_setPara(bidi, utf16.data(), length, 0, nullptr, &status);
        // The length is known only after the conversion; later passes find the map already large
        // enough.
        map.resize(static_cast<size_t>(length));
        ubidi_getVisualMap(bidi, map.data(), &status);
        runs = ubidi_countRuns(bidi, &status);
        benchmark::DoNotOptimize(map.data());
        ubidi_close(bidi);
        // One check covers the whole chain, because ICU functions return at once when the status
        // already holds a failure.
        if (U_FAILURE(status)) state.SkipWithError("ICU failed");
    }
    state.counters["runs"] = runs;
}
BENCHMARK(BM_IcuSetParaAndVisualMap)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qz

BENCHMARK_MAIN();

// Pinyin for a Chinese title, in characters per second: this library against ICU's Han-Latin
// transliterator with the tone marks removed, on the same text.
#include <benchmark/benchmark.h>
#include <hanzipinyin.h>
#include <stdlib.h>
#include <unicode/translit.h>

#include <memory>
#include <string>

namespace {

// Han text with a Latin chapter title in the middle, so both replaced and copied characters are
// measured.
const std::string kTitle =
    "红楼梦第一回甄士隐梦幻识通灵贾雨村风尘怀闺秀 Chapter 1 三国演义西游记水浒传";

// Counts code points, not bytes or UTF-16 units, so both benchmarks report the same unit.
int64_t characters() {
    return icu::UnicodeString::fromUTF8(kTitle).countChar32();
}

void BM_HaniToPinyin(benchmark::State& state) {
    setenv("QZ_TEST_ROOT", HANZIPINYIN_ROOT, 1);
    // The first call reads the dictionary file; making it here keeps that cost out of the timed
    // loop.
    free(hani_to_pinyin_impl(kTitle.c_str()));  // loads the dictionary
    for (auto _ : state) {
        char* out = hani_to_pinyin_impl(kTitle.c_str());
        benchmark::DoNotOptimize(out);
        free(out);
    }
    state.SetItemsProcessed(state.iterations() * characters());
}
BENCHMARK(BM_HaniToPinyin);

void BM_IcuHanLatin(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    // NFD splits each accented letter, the four tone marks are removed, and NFC joins the rest
    // again. The two dots of ü are not in the set, so they survive.
    std::unique_ptr<icu::Transliterator> icu(icu::Transliterator::createInstance(
        "Han-Latin; NFD; [\\u0300\\u0301\\u0304\\u030C] Remove; NFC", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
        state.SkipWithError(u_errorName(status));
        return;
    }
    for (auto _ : state) {
        // Converting from and to UTF-8 is part of the measured work, since the other function
        // takes and returns UTF-8.
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(kTitle);
        icu->transliterate(text);
        std::string out;
        text.toUTF8String(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * characters());
}
BENCHMARK(BM_IcuHanLatin);

}  // namespace

BENCHMARK_MAIN();

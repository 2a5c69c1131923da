// Interning lookups, character counting and Base64 decoding: the paths every book read
// goes through many times.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qzds/Base64.h"
#include "qzds/SharedUnicodeBuf.h"
#include "qzds/StringTable.h"

namespace {

// Three benchmarks time string table lookups, UTF-8 character counting and Base64 decoding. Each
// prepares its input before the timed loop, so only the operation and the objects built inside the
// loop are measured. Results go through DoNotOptimize so that the compiler cannot drop the work.
void BM_StringTableLookupHit(benchmark::State& state) {
    auto table = qzds::IStringTable::create();
    std::vector<std::string> words;
    for (int i = 0; i < 1000; ++i) words.push_back("element_name_" + std::to_string(i));
    // Every word passes through the table once beforehand, so the timed lookups ask for strings it
    // has already been given.
    for (auto const& w : words) table->findStringIndex(w.c_str(), -1, true);
    std::size_t i = 0;
    for (auto _ : state) {
        auto const& w = words[i++ % words.size()];
        benchmark::DoNotOptimize(
            table->findStringIndex(w.data(), static_cast<int>(w.size()), true));
    }
}
BENCHMARK(BM_StringTableLookupHit);

void BM_Utf8CharCount(benchmark::State& state) {
    std::string text;
    // Whole phrases of 22 bytes and 17 characters are added until the size is reached, so 256
    // gives 264 bytes.
    while (text.size() < static_cast<std::size_t>(state.range(0)))
        text +=
            "Gr\xC3\xBC\xC3\x9F"
            "e aus K\xC3\xB6ln \xE2\x82\xAC ";
    for (auto _ : state) {
        // A new buffer per iteration means that its construction is timed too, and no count
        // carries over from the previous one.
        qzds::SharedUnicodeBuf buffer(reinterpret_cast<unsigned char const*>(text.data()),
                                      static_cast<unsigned int>(text.size()), qzds::UTF8);
        benchmark::DoNotOptimize(buffer.charLength());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8CharCount)->Arg(256)->Arg(16384);

void BM_Base64Decode(benchmark::State& state) {
    std::string encoded;
    for (int i = 0; i < 1024; ++i) encoded += "QmFzZTY0IHRleHQgb2YgYSBwb3NpdGlvbg==";
    std::vector<char> out(encoded.size());
    for (auto _ : state) {
        // The state is set up afresh so that each pass starts alike.
        qzds::Base64DecodeState s;
        qzds::base64InitDecodeState(&s);
        benchmark::DoNotOptimize(qzds::base64DecodeBlock(
            encoded.data(), static_cast<int>(encoded.size()), out.data(), &s));
    }
    // The rate is in encoded characters read, not bytes produced.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(encoded.size()));
}
BENCHMARK(BM_Base64Decode);

}  // namespace

BENCHMARK_MAIN();

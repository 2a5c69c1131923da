// Framing and unframing throughput: the table-driven codec against a bitwise-CRC codec.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "modem_sim.h"
#include "wanmodem/hdlc.h"

namespace {

// The fixed seed 7 gives each benchmark of one size the same bytes in every run, so both codecs
// meet the same number of bytes that need escaping and their figures can be compared.
std::vector<uint8_t> packetOf(size_t n) {
    std::mt19937 rng(7);
    std::vector<uint8_t> p(n);
    for (uint8_t& b : p) b = static_cast<uint8_t>(rng());
    return p;
}

void BM_EncodeTable(benchmark::State& state) {
    const std::vector<uint8_t> p = packetOf(static_cast<size_t>(state.range(0)));
    // Escaping can turn each byte into two, so the buffer is twice the packet, plus 8 bytes for
    // checksum and framing: 2048 bytes give a capacity of 4104.
    std::vector<uint8_t> out(p.size() * 2 + 8);
    for (auto _ : state) {
        // The length carries the capacity in and the written size out, so it must be set again in
        // each pass, or the next call would see the last frame's size as its capacity.
        int32_t len = static_cast<int32_t>(out.size());
        hdlc_encode(p.data(), static_cast<int32_t>(p.size()), out.data(), &len);
        benchmark::DoNotOptimize(out.data());
    }
    // Packet bytes are counted, not framed ones, so encoding and decoding rates share one scale.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.size()));
}

void BM_EncodeBitwise(benchmark::State& state) {
    const std::vector<uint8_t> p = packetOf(static_cast<size_t>(state.range(0)));
    // The frame is built anew inside the timed loop, whereas BM_EncodeTable writes into one buffer
    // allocated beforehand.
    for (auto _ : state) benchmark::DoNotOptimize(modemsim::frame(p));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.size()));
}

void BM_DecodeTable(benchmark::State& state) {
    const std::vector<uint8_t> p = packetOf(static_cast<size_t>(state.range(0)));
    const std::vector<uint8_t> framed = modemsim::frame(p);
    std::vector<uint8_t> out(p.size() + 8);
    // Cookie and both lengths are set up in each pass because the decoder updates all of them.
    for (auto _ : state) {
        hdlc_decode_cookie cookie;
        hdlc_init_decode_cookie(&cookie);
        int32_t in_len = static_cast<int32_t>(framed.size());
        int32_t out_len = static_cast<int32_t>(out.size());
        hdlc_decode_with_cookie(framed.data(), &in_len, out.data(), &out_len, &cookie);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.size()));
}

void BM_DecodeBitwise(benchmark::State& state) {
    const std::vector<uint8_t> p = packetOf(static_cast<size_t>(state.range(0)));
    const std::vector<uint8_t> framed = modemsim::frame(p);
    for (auto _ : state) {
        modemsim::Deframer d;
        benchmark::DoNotOptimize(d.feed(framed.data(), framed.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.size()));
}

BENCHMARK(BM_EncodeTable)->Arg(2048);
BENCHMARK(BM_EncodeBitwise)->Arg(2048);
BENCHMARK(BM_DecodeTable)->Arg(2048);
BENCHMARK(BM_DecodeBitwise)->Arg(2048);

}  // namespace

BENCHMARK_MAIN();

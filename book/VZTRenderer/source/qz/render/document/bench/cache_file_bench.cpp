// Writing and reading a 5 MiB cache file in the LZPC form, against compressing the same bytes
// with LZ4 and writing them straight into the file (and reading them back the same way).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lz4.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qz/render/document/PersistentCache.h"

namespace {

// Four benchmarks form two pairs, a write pair and a read pair, each running the persist functions
// beside plain LZ4 with system calls over one shared payload. The payload, the file path, the LZ4
// output buffer and, for reads, the file itself are made before the timed loop, and the file is
// removed after it. Throughput is counted in uncompressed bytes, so the two sides of a pair
// compare directly.
constexpr uint32_t kBytes = 5u * 1024u * 1024u;

// Page-index-like records: small numbers with some repetition, mixed with text.
const std::vector<uint8_t>& payload() {
    // Built on the first call, which each benchmark makes before its loop, so generating the bytes
    // is never timed.
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(kBytes);
        const std::string text = "Call me Ishmael. Some years ago, never mind how long precisely. ";
        uint32_t state = 12345;
        for (uint32_t i = 0; i < kBytes; ++i) {
            // The unsigned product wraps modulo 2^32, and the fixed seed gives the same bytes in
            // every run. The state also advances on bytes that take text.
            state = state * 1103515245u + 12345u;
            // Stretches of 64 bytes cycle as one of text, two of values 0 to 15: bytes 0–63 are
            // text, 64–191 numbers, 192–255 text again. The sentence is 64 characters long, so
            // each text stretch holds it whole. The high bits are used because the low bits of
            // such a generator repeat quickly.
            d[i] = (i / 64) % 3 == 0 ? static_cast<uint8_t>(text[i % text.size()])
                                     : static_cast<uint8_t>((state >> 24) & 0x0F);
        }
        return d;
    }();
    return data;
}

std::string benchPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

void BM_PersistWriteFile(benchmark::State& state) {
    const auto& data = payload();
    const std::string path = benchPath("qz-bench-lzpc");
    for (auto _ : state) {
        if (!qz::persist::writeFile(path, data.data(), kBytes, true)) state.SkipWithError("write");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
    std::filesystem::remove(path);
}

void BM_Lz4CompressAndWrite(benchmark::State& state) {
    const auto& data = payload();
    const std::string path = benchPath("qz-bench-raw");
    // Sized for LZ4's worst case, so compression cannot run out of room.
    std::vector<char> block(static_cast<size_t>(LZ4_compressBound(kBytes)));
    for (auto _ : state) {
        const int n = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), block.data(),
                                           kBytes, static_cast<int>(block.size()));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The tests short-circuit, so nothing is written after a failed compression or open; a
        // partial write counts as failure. There is no fsync, so the time covers handing the bytes
        // to the kernel.
        if (n <= 0 || fd < 0 || ::write(fd, block.data(), static_cast<size_t>(n)) != n) {
            state.SkipWithError("write");
        }
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
    std::filesystem::remove(path);
}

void BM_PersistReadFile(benchmark::State& state) {
    const auto& data = payload();
    const std::string path = benchPath("qz-bench-lzpc-read");
    qz::persist::writeFile(path, data.data(), kBytes, true);
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> out;
        uint32_t length = 0;
        if (!qz::persist::readFile(path, out, length) || length != kBytes) {
            state.SkipWithError("read");
        }
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
    std::filesystem::remove(path);
}

void BM_ReadAndLz4Decompress(benchmark::State& state) {
    const auto& data = payload();
    const std::string path = benchPath("qz-bench-raw-read");
    std::vector<char> block(static_cast<size_t>(LZ4_compressBound(kBytes)));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), block.data(),
                                       kBytes, static_cast<int>(block.size()));
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (::write(fd, block.data(), static_cast<size_t>(n)) != n) state.SkipWithError("setup");
        ::close(fd);
    }
    std::vector<char> in(static_cast<size_t>(n));
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = ::read(fd, in.data(), in.size());
        ::close(fd);
        // Allocated in each iteration, as the other reader starts from an empty pointer each time;
        // new char[] leaves the bytes unset, so no zeroing is timed.
        std::unique_ptr<char[]> out(new char[kBytes]);
        const int decoded =
            LZ4_decompress_safe(in.data(), out.get(), static_cast<int>(got), kBytes);
        // A truncated or malformed block does not decode to the full size, so this also catches a
        // short read.
        if (decoded != static_cast<int>(kBytes)) state.SkipWithError("read");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
    std::filesystem::remove(path);
}

BENCHMARK(BM_PersistWriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4CompressAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersistReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndLz4Decompress)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Tests of chunked compression and decompression, and of the Lzma86 block format, checked
// also against the xz command.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TestSkip.h"
#include "datacompressionsdk/Compression.h"
#include "datacompressionsdk/Lzma86.h"

using namespace datacompressionsdk;
using Bytes = std::vector<unsigned char>;

namespace {

// Exercises chunked compression, per-chunk decompression and the raw block codec by feeding them
// generated data and comparing the result byte for byte. Two generators supply the input: one
// repeats its text every 225 bytes and so compresses well, the other yields pseudo-random bytes
// that do not. A helper drives the compressor in the order it needs, with input, optional chunk
// size and algorithm set before compression and chunks fetched afterwards. The remaining cases fix
// the error codes for calls out of order, bad arguments and damaged blocks, then check the header
// bytes and an external decoder. Lengths are in-out values, capacity going in and bytes used
// coming out, so they are set again before calls that depend on them.
Bytes text(std::size_t size) {
    static char const kWords[] = "the quick brown fox jumps over the lazy dog; ";
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = kWords[(i * 7 / 5) % (sizeof kWords - 1)];
    return out;
}

// The fixed seed yields the same bytes on every run, so a test that relies on this data failing to
// compress cannot pass or fail by chance.
Bytes noise(std::size_t size) {
    std::mt19937 random(12345);
    Bytes out(size);
    for (auto& b : out) b = static_cast<unsigned char>(random());
    return out;
}

// Holds one compression run; chunks stays empty when no chunk could be fetched, so check result
// before indexing into it.
struct Compressed {
    int result;
    int type;
    std::vector<Bytes> chunks;
};

// Runs a whole compression and collects its chunks. A chunkSize of 0 skips the setter and keeps
// the compressor's default. Setter results are ignored here, so a refused setting only shows up in
// the later outcome.
Compressed compressAll(Bytes const& input, unsigned int chunkSize, int algorithm) {
    Compressed c{};
    std::shared_ptr<ICompressor> compressor;
    createCompressor(compressor);
    compressor->setInput(input.data(), static_cast<unsigned int>(input.size()));
    if (chunkSize != 0) compressor->setChunkSize(chunkSize);
    compressor->setAlgorithm(algorithm);
    unsigned int length = 0;
    // Starts at -1, which is none of the known type indexes, so a type that was not written cannot
    // pass for a real one.
    c.type = -1;
    c.result = compressor->compress(&c.type, &length);
    // Chunk numbers start at 1 and the count is not asked for; the first non-zero result from
    // getChunk ends the loop, also right away after a failed compression.
    for (unsigned int i = 1;; ++i) {
        // The 64 spare bytes leave room for the 14-byte block header and a little growth, even if
        // one chunk covers the whole input.
        Bytes chunk(input.size() + 64);
        unsigned int size = static_cast<unsigned int>(chunk.size());
        if (compressor->getChunk(i, chunk.data(), &size) != 0) break;
        chunk.resize(size);
        c.chunks.push_back(chunk);
    }
    return c;
}

}  // namespace

TEST(Compression, RoundTripInChunks) {
    Bytes input = text(2500);
    Compressed c = compressAll(input, 1000, 1);
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(c.type, kTypeLzma);
    // 2500 bytes in chunks of 1000 give 1000, 1000 and 500, hence three chunks.
    ASSERT_EQ(c.chunks.size(), 3u);
    std::shared_ptr<IDecompressor> decompressor;
    createDecompressor(decompressor);
    Bytes back;
    for (auto const& chunk : c.chunks) {
        Bytes out(1000);
        // Reset for each chunk because the previous call overwrote it with the unpacked size;
        // after the last chunk it holds 500, and only that many bytes are appended.
        unsigned int length = 1000;
        ASSERT_EQ(decompressor->decompress(chunk.data(), static_cast<unsigned int>(chunk.size()),
                                           kTypeLzma, out.data(), &length),
                  0);
        back.insert(back.end(), out.begin(), out.begin() + length);
    }
    EXPECT_EQ(back, input);
}

// Walks one compressor through its states on purpose, so the order of the calls is part of the
// test: fetching before compressing, compressing before input, then a valid run and its chunk
// limits.
TEST(Compression, ChunkIndexesAndState) {
    Bytes input = text(2500);
    std::shared_ptr<ICompressor> compressor;
    createCompressor(compressor);
    unsigned char out[4096];
    unsigned int length = sizeof out;
    EXPECT_EQ(compressor->getChunk(1, out, &length), kNothingCompressed);
    int type = -1;
    EXPECT_EQ(compressor->compress(&type, &length), kNoInput);
    EXPECT_EQ(compressor->setInput(nullptr, 5), kInvalidArgument);
    EXPECT_EQ(compressor->setInput(input.data(), 0), kInvalidArgument);
    ASSERT_EQ(compressor->setInput(input.data(), 2500), 0);
    EXPECT_EQ(compressor->setChunkSize(0), kInvalidArgument);
    EXPECT_EQ(compressor->setAlgorithm(0), kInvalidArgument);
    ASSERT_EQ(compressor->setChunkSize(1000), 0);
    ASSERT_EQ(compressor->compress(&type, &length), 0);
    // The compress calls were given the same variable, so the capacity is restored before it is
    // used as one again.
    length = sizeof out;
    // Index 0 and index 4 sit just outside the valid range of 1 to 3.
    EXPECT_EQ(compressor->getChunk(0, out, &length), kChunkOutOfRange);
    EXPECT_EQ(compressor->getChunk(4, out, &length), kChunkOutOfRange);
    ASSERT_EQ(compressor->getChunk(3, out, &length), 0);
    std::uint64_t unpacked = 0;
    ASSERT_EQ(lzma86GetUnpackSize(out, length, &unpacked), 0);
    EXPECT_EQ(unpacked, 500u);  // the last chunk takes what remains
    // A buffer too small for the chunk is refused, not overrun.
    unsigned int tiny = 5;
    // Five bytes cannot even hold the 14-byte block header. The next check makes sure the refused
    // call leaves the caller's length alone.
    EXPECT_EQ(compressor->getChunk(3, out, &tiny), kInvalidArgument);
    EXPECT_EQ(tiny, 5u);
    EXPECT_EQ(compressor->getHeader(out, &length), kNoHeader);
    // The setter accepts an algorithm number that compression does not support; the refusal comes
    // only from compress.
    EXPECT_EQ(compressor->setAlgorithm(7), 0);
    EXPECT_EQ(compressor->compress(&type, &length), kUnsupported);
}

TEST(Compression, IncompressibleDataIsStoredUncompressed) {
    Bytes input = noise(3000);
    std::shared_ptr<ICompressor> compressor;
    createCompressor(compressor);
    compressor->setInput(input.data(), 3000);
    int type = -1;
    unsigned int length = 0;
    // Random bytes do not shrink, which is reported as a failure together with kTypeNone. No chunk
    // is kept, as the last check shows, so a caller has to store the original input itself.
    EXPECT_EQ(compressor->compress(&type, &length), kCompressionFailed);
    EXPECT_EQ(type, kTypeNone);
    unsigned char out[4096];
    unsigned int capacity = sizeof out;
    EXPECT_EQ(compressor->getChunk(1, out, &capacity), kNothingCompressed);
}

TEST(Compression, TypeNames) {
    struct Case {
        char const* name;
        int result;
        int index;
    } cases[] = {{"NONE", 0, 0}, {"LZMA", 0, 1},  {"C2", 0, 2},
                 {"AUTO", 0, 3}, {"lzma", 4, -1}, {"", 4, -1}};
    // The lookup is case-sensitive: "lzma" is unknown while "LZMA" gives 1. An unknown name
    // returns 4 and leaves the index at -1.
    for (auto const& c : cases) {
        int index = -1;
        EXPECT_EQ(getCompressionType(c.name, index), c.result) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    std::string name = "unchanged";
    // Indexes 4 and -1 lie on either side of the valid 0 to 3, and the name passed in must survive
    // both refusals.
    EXPECT_EQ(getCompressionTypeName(4, name), 4);
    EXPECT_EQ(getCompressionTypeName(-1, name), 4);
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(getCompressionTypeName(1, name), 0);
    EXPECT_EQ(name, "LZMA");
}

TEST(Decompression, RefusesWhatItCannotDoSafely) {
    Bytes input = text(4000);
    // Compresses with algorithm 2 and the default chunk size; the block still decodes as type 1
    // and holds all 4000 bytes.
    Compressed c = compressAll(input, 0, 2);
    ASSERT_EQ(c.result, 0);
    Bytes const& block = c.chunks.at(0);
    auto size = static_cast<unsigned int>(block.size());
    Decompressor d;
    Bytes out(4000);
    unsigned int length = 4000;
    EXPECT_EQ(d.decompress(block.data(), size, 2, out.data(), &length), kUnsupported);
    EXPECT_EQ(d.decompress(nullptr, size, 1, out.data(), &length), kInvalidArgument);
    EXPECT_EQ(d.decompress(block.data(), 0, 1, out.data(), &length), kInvalidArgument);
    // Ten bytes are fewer than the 14 of the header, so the size field cannot be read in full.
    EXPECT_EQ(d.decompress(block.data(), 10, 1, out.data(), &length), kUnsupported);
    length = 3999;  // one byte short
    EXPECT_EQ(d.decompress(block.data(), size, 1, out.data(), &length), kInvalidArgument);
    EXPECT_EQ(length, 3999u);
    length = 4000;
    // Cutting 20 bytes off the end leaves the header intact, so the damage is found in the stream
    // rather than in the header.
    EXPECT_EQ(d.decompress(block.data(), size - 20, 1, out.data(), &length), kCorruptData);
    Bytes zeroSize = block;
    // Bytes 6 to 13 hold the unpacked size; a size of zero ahead of real stream data counts as
    // corrupt.
    for (int i = 6; i < 14; ++i) zeroSize[i] = 0;
    EXPECT_EQ(d.decompress(zeroSize.data(), size, 1, out.data(), &length), kCorruptData);
    Bytes badFilter = block;
    badFilter[0] = 2;
    EXPECT_EQ(d.decompress(badFilter.data(), size, 1, out.data(), &length), kUnsupported);
    Bytes hugeDictionary = block;  // the dictionary follows the output, not the header
    hugeDictionary[2] = hugeDictionary[3] = hugeDictionary[4] = hugeDictionary[5] = 0xFF;
    length = 4000;
    EXPECT_EQ(d.decompress(hugeDictionary.data(), size, 1, out.data(), &length), 0);
    EXPECT_EQ(out, input);
    EXPECT_EQ(d.setOutput(nullptr, 3), kInvalidArgument);
    EXPECT_EQ(d.setOutput(out.data(), 3), 0);
}

TEST(Lzma86, HeaderLayoutAndX86Filter) {
    Bytes input = text(10000);
    for (bool x86 : {false, true}) {
        Bytes block(input.size() + 64);
        std::size_t length = block.size();
        ASSERT_EQ(lzma86Encode(input.data(), input.size(), block.data(), &length, x86), 0);
        block.resize(length);
        EXPECT_EQ(block[0], x86 ? 1 : 0);
        // The properties byte is (pb * 5 + lp) * 9 + lc, here (2 * 5 + 0) * 9 + 3 = 93, or 0x5D.
        EXPECT_EQ(block[1], 0x5D);  // lc 3, lp 0, pb 2
        std::uint64_t size = 0;
        // Reads the little-endian size from its highest byte down. 10000 is 0x2710, so byte 6 is
        // 0x10 and byte 7 is 0x27.
        for (int i = 13; i >= 6; --i) size = size << 8 | block[i];
        EXPECT_EQ(size, 10000u);
        std::uint32_t dictionary = block[2] | block[3] << 8 | block[4] << 16 | block[5] << 24u;
        // The dictionary must cover the whole input but stay within the 16 MiB cap.
        EXPECT_GE(dictionary, 10000u);
        EXPECT_LE(dictionary, kLzma86DictionarySize);
        Bytes out(10000);
        std::size_t outLength = out.size();
        ASSERT_EQ(lzma86Decode(block.data(), block.size(), out.data(), &outLength), 0);
        EXPECT_EQ(out, input);
    }
    Bytes block(8);
    std::size_t length = block.size();
    // Eight bytes are less than the header alone, so the encoder must report a full output.
    EXPECT_EQ(lzma86Encode(input.data(), input.size(), block.data(), &length, false),
              kLzma86OutputFull);
}

// The outside check: the xz command reads our blocks as .lzma files once the filter byte
// is taken off (properties, 64-bit size, raw stream without an end marker).
TEST(Lzma86, XzCommandDecodesOurOutput) {
    if (std::system("xz --version >/dev/null 2>&1") != 0)
        QZ_SKIP_UNLESS_INSTALLED("xz not installed");
    // A writable array rather than a string literal, because mkdtemp replaces the X characters in
    // place.
    char dir[] = "/tmp/qzlzmaXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string base = dir;
    for (std::size_t size : {1u, 4000u, 70000u}) {
        // The largest size uses noise, to cover a block that cannot shrink; the 1024 spare bytes
        // below allow for its growth.
        Bytes input = size == 70000 ? noise(size) : text(size);
        Bytes block(input.size() + 1024);
        std::size_t length = block.size();
        ASSERT_EQ(lzma86Encode(input.data(), input.size(), block.data(), &length, false), 0);
        {
            // The inner scope closes the file, and so flushes it, before xz opens it.
            std::ofstream file(base + "/in.lzma", std::ios::binary);
            // Dropping the filter byte leaves 13 header bytes, 5 of properties and 8 of size,
            // which is the header of a .lzma file. The encoder ran without the x86 filter because
            // that format has no place to record it.
            file.write(reinterpret_cast<char const*>(block.data() + 1),
                       static_cast<std::streamsize>(length - 1));
        }
        std::string command =
            "xz --format=lzma -dc '" + base + "/in.lzma' > '" + base + "/out.bin'";
        ASSERT_EQ(std::system(command.c_str()), 0) << size;
        std::ifstream result(base + "/out.bin", std::ios::binary);
        Bytes back((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
        EXPECT_EQ(back, input) << size;
    }
    std::system(("rm -rf '" + base + "'").c_str());
}

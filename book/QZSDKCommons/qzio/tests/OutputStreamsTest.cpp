// Tests of the output streams: the chunked output buffer, the shared buffer stream, the file
// output stream and 64-bit file offsets.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"

using namespace qzio;
using qztest::pattern;
using qztest::TempDir;

// Checks the chunked memory stream, the shared vector stream and the file stream, then the
// wrapper's offsets past 32 bits. The sizes are chosen around the 2047 data bytes of a chunk, so
// that writes, seeks and copies cross from one chunk to the next. A seek has a different effect in
// each: the chunked buffer keeps its data and later writes replace bytes, while the shared vector
// is cut at the new position.
TEST(OutputBuffer, FillsChunksOf2047Bytes) {
    __SimpleOStream_Buffer out;
    EXPECT_EQ(out.position(), 0u);
    auto bytes = pattern(5000);
    EXPECT_EQ(out.writeBytes(bytes.data(), 5000), 5000u);
    EXPECT_EQ(out.position(), 5000u);
    // 5000 bytes fill two chunks of 2047 and put 906 in a third. 4094 is 2 * 2047, the first byte
    // of that third chunk.
    EXPECT_TRUE(out.seekAbsolute(4094));
    EXPECT_EQ(out.position(), 4094u);
    unsigned char rest[2000];
    EXPECT_EQ(out.copyBytesTo(rest, sizeof rest), 906u);
    EXPECT_EQ(rest[0], bytes[4094]);
    EXPECT_EQ(rest[905], bytes[4999]);
}

TEST(OutputBuffer, CopyStopsAtTheEndOfTheData) {
    // Data holding zero bytes: the copy must neither stop early nor run past the data.
    __SimpleOStream_Buffer out;
    unsigned char data[] = {1, 0, 2, 0, 3};
    out.writeBytes(data, sizeof data);
    for (unsigned char b : {7, 8}) out.writeBytes(&b, 1);
    // Copies start at the cursor, which stands at 7 after the writes, so it has to go back first.
    ASSERT_TRUE(out.seekAbsolute(0));
    unsigned char copy[64];
    ASSERT_EQ(out.copyBytesTo(copy, sizeof copy), 7u);
    EXPECT_EQ(copy[3], 0);
    EXPECT_EQ(copy[6], 8);
}

TEST(OutputBuffer, SeekBeyondTheChunksLandsAtTheEnd) {
    __SimpleOStream_Buffer empty;
    EXPECT_TRUE(empty.seekAbsolute(0));
    EXPECT_FALSE(empty.seekAbsolute(5));
    EXPECT_EQ(empty.position(), 0u);

    __SimpleOStream_Buffer out;
    auto bytes = pattern(2100);
    out.writeBytes(bytes.data(), 2100);
    // 2100 bytes take two chunks, and 9000 / 2047 falls in the fifth. The cursor lands at 2100,
    // not at the second chunk's end of 4094, so the next write leaves no gap.
    EXPECT_FALSE(out.seekAbsolute(9000));
    EXPECT_EQ(out.position(), 2100u);
    unsigned char b = 42;
    out.writeBytes(&b, 1);
    EXPECT_EQ(out.position(), 2101u);
    EXPECT_EQ(out.dataLength(), 2101u);
}

TEST(OutputBuffer, OverwriteInsideKeepsTheLength) {
    __SimpleOStream_Buffer out;
    auto bytes = pattern(100);
    out.writeBytes(bytes.data(), 100);
    out.seekAbsolute(10);
    unsigned char x[3] = {9, 9, 9};
    out.writeBytes(x, 3);
    EXPECT_EQ(out.dataLength(), 100u);
    out.seekAbsolute(0);
    unsigned char copy[200];
    EXPECT_EQ(out.copyBytesTo(copy, 200), 100u);
    EXPECT_EQ(copy[11], 9);
    // Index 13 directly follows the three replaced bytes. It must keep its old value, so no
    // terminating zero may be left inside existing data.
    EXPECT_EQ(copy[13], 13);
}

TEST(SharedBufferStream, SeekCutsAndWritesInsert) {
    auto vec = std::make_shared<std::vector<unsigned char>>(pattern(8));
    __SimpleOStream_SharedBuffer out(vec);
    EXPECT_TRUE(out.seekAbsolute(0));
    EXPECT_TRUE(vec->empty());
    unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(out.writeBytes(abc, 3), 3u);
    EXPECT_EQ(vec->size(), 3u);
    EXPECT_EQ(out.position(), 3u);
    // Drops the c for good; the next write then adds at index 2, giving a, b, a.
    EXPECT_TRUE(out.seekAbsolute(2));
    EXPECT_EQ(*vec, (std::vector<unsigned char>{'a', 'b'}));
    EXPECT_EQ(out.writeBytes(abc, 1), 1u);
    EXPECT_EQ(*vec, (std::vector<unsigned char>{'a', 'b', 'a'}));
    EXPECT_FALSE(out.seekAbsolute(4));
    // Without a vector the stream takes no bytes and refuses even a seek to 0.
    __SimpleOStream_SharedBuffer none(nullptr);
    EXPECT_EQ(none.writeBytes(abc, 3), 0u);
    EXPECT_FALSE(none.seekAbsolute(0));
}

TEST(FileOutputStream, WritesSeeksAndReadsBack) {
    TempDir dir;
    std::string path = dir.file("out");
    {
        // The inner scope destroys the stream, so its buffered bytes are in the file before it is
        // opened for reading.
        __SimpleOStream_File out(path);
        ASSERT_TRUE(out.isValid());
        auto bytes = pattern(64);
        EXPECT_EQ(out.writeBytes(bytes.data(), 64), 64u);
        EXPECT_EQ(out.position(), 64u);
        EXPECT_TRUE(out.seekAbsolute(4));
        unsigned char z = 0xEE;
        out.writeBytes(&z, 1);
    }
    __SimpleIStream_File in(path);
    EXPECT_EQ(in.dataLength(), 64u);
    unsigned char got[8];
    in.readBytes(got, 8);
    EXPECT_EQ(got[4], 0xEE);
    EXPECT_EQ(got[5], 5);
    __SimpleOStream_File bad(dir.file("no/such/dir"));
    EXPECT_FALSE(bad.isValid());
    EXPECT_EQ(bad.writeBytes(got, 8), 0u);
}

TEST(FileWrapper, SixtyFourBitOffsets) {
    // A sparse file just past 4 GiB: positions must not be cut to 32 bits.
    TempDir dir;
    std::string path = dir.file("big");
    FILE* f = std::fopen(path.c_str(), "wb+");
    ASSERT_NE(f, nullptr);
    FileWrapper w(f);
    // This is 4294967306; cut to 32 bits it would become 10, and the checks below would see a tiny
    // file.
    unsigned long long far = (1ULL << 32) + 10;
    ASSERT_TRUE(w.seek(static_cast<long long>(far), SEEK_SET));
    unsigned char b = 0x5A;
    ASSERT_EQ(w.writeBytes(&b, 1), 1u);
    EXPECT_EQ(w.currentPosition(), far + 1);
    EXPECT_EQ(w.maxPosition(), far + 1);
    // Closing writes out the buffered byte before the file is opened again. The wrapper is still
    // in scope, so it must not use or close f after this.
    std::fclose(f);
    auto file = std::make_shared<MultiAccessFile>(std::fopen(path.c_str(), "rb"));
    EXPECT_EQ(file->getLength(), far + 1);
    unsigned char got = 0;
    EXPECT_EQ(file->readBytesAt(far, &got, 1), 1u);
    EXPECT_EQ(got, 0x5A);
}

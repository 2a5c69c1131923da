// Tests of the input streams: buffer, file, lazy file, chunk, shared file and passthrough
// streams.
#include <gtest/gtest.h>

#include <memory>

#include "TempDir.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"

using namespace qzio;
using qztest::pattern;
using qztest::TempDir;

// Checks how the input streams read, seek and report their length over memory, files, windows of
// other sources and a chunked output buffer. The tests expect the byte at a small offset to equal
// that offset, so a value read tells where it came from. They also fix where the streams differ:
// the buffer stream refuses a seek beyond its end, while the lazy file and chunk streams accept
// one and then read 0 bytes.
TEST(BufferStream, SeekAcceptsTheEndAndRefusesBeyond) {
    auto bytes = pattern(10);
    __SimpleIStream_Buffer in(bytes.data(), 10, true);
    EXPECT_TRUE(in.isValid());
    EXPECT_EQ(in.dataLength(), 10u);
    EXPECT_TRUE(in.seekAbsolute(10));
    unsigned char out[4];
    EXPECT_EQ(in.readBytes(out, 4), 0u);
    EXPECT_FALSE(in.seekAbsolute(11));
    EXPECT_EQ(in.position(), 10u);
}

TEST(BufferStream, CopiedBytesOutliveTheCallersBlock) {
    auto bytes = std::make_unique<std::vector<unsigned char>>(pattern(6));
    __SimpleIStream_Buffer in(bytes->data(), 6, true);
    // Frees the source before the first read. The true passed above asks for a copy; with false
    // the block would have to outlive the stream.
    bytes.reset();
    unsigned char out[8] = {};
    EXPECT_EQ(in.readBytes(out, 8), 6u);
    EXPECT_EQ(out[5], 5);
    int status = -1;
    EXPECT_EQ(in.readBytes(out, 8, status), 0u);
    // Reaching the end is not an error: status becomes 0 and only the count of 0 tells that no
    // bytes are left.
    EXPECT_EQ(status, 0);
}

TEST(FileStream, MissingFileIsInvalidAndEmpty) {
    TempDir dir;
    __SimpleIStream_File in(dir.file("missing"));
    unsigned char out[4];
    EXPECT_FALSE(in.isValid());
    EXPECT_EQ(in.readBytes(out, 4), 0u);
    EXPECT_EQ(in.position(), 0u);
    EXPECT_EQ(in.dataLength(), 0u);
    EXPECT_FALSE(in.seekAbsolute(0));
    // The braces matter: with std::string() in their place the line would declare a function
    // instead of a stream.
    __SimpleIStream_File empty(std::string{});
    EXPECT_FALSE(empty.isValid());
}

TEST(FileStream, LengthKeepsThePosition) {
    TempDir dir;
    std::string path = dir.write("f", pattern(300));
    __SimpleIStream_File in(path);
    ASSERT_TRUE(in.isValid());
    ASSERT_TRUE(in.seekAbsolute(120));
    EXPECT_EQ(in.dataLength(), 300u);
    EXPECT_EQ(in.position(), 120u);
    // Reading a byte shows that the file's real cursor is at 120 after the length query, not just
    // the reported position.
    unsigned char b = 0;
    EXPECT_EQ(in.readBytes(&b, 1), 1u);
    EXPECT_EQ(b, 120);
}

TEST(LazyFileStream, ReadsWithoutHoldingTheFile) {
    TempDir dir;
    std::string path = dir.write("f", pattern(50));
    __SimpleIStream_LazyFileLoad in(path);
    EXPECT_TRUE(in.isValid());
    EXPECT_EQ(in.dataLength(), 50u);
    // Five bytes remain from 45 to 50, so the request for 10 is cut short and the cursor moves by
    // 5 only.
    EXPECT_TRUE(in.seekAbsolute(45));
    unsigned char out[10];
    EXPECT_EQ(in.readBytes(out, 10), 5u);
    EXPECT_EQ(out[0], 45);
    EXPECT_EQ(in.position(), 50u);
    EXPECT_TRUE(in.seekAbsolute(1000));  // no bounds check; the read finds nothing
    EXPECT_EQ(in.readBytes(out, 10), 0u);
    __SimpleIStream_LazyFileLoad none(dir.file("nothing"));
    EXPECT_EQ(none.readBytes(out, 10), 0u);
    EXPECT_EQ(none.dataLength(), 0u);
}

TEST(ChunkStream, WindowOfAStream) {
    auto bytes = pattern(200);
    auto source = std::make_shared<__SimpleIStream_Buffer>(bytes.data(), 200, true);
    // The window covers bytes 100 to 109. A read of 32 must stop there although the source has 90
    // more.
    __SimpleIStream_Chunk chunk(source, 100, 10);
    EXPECT_TRUE(chunk.isValid());
    EXPECT_EQ(chunk.dataLength(), 10u);
    unsigned char out[32];
    ASSERT_EQ(chunk.readBytes(out, 32), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], 100 + i);
    EXPECT_EQ(chunk.readBytes(out, 32), 0u);
    // Offset 50 would be byte 150 of the source, which exists, but the window is 10 long and so
    // the read gives nothing.
    EXPECT_TRUE(chunk.seekAbsolute(50));
    EXPECT_EQ(chunk.readBytes(out, 32), 0u);
}

TEST(ChunkStream, WindowOfASharedFileAndAHugeOffset) {
    TempDir dir;
    std::string path = dir.write("f", pattern(200));
    auto file = std::make_shared<MultiAccessFile>(std::fopen(path.c_str(), "rb"));
    __SimpleIStream_Chunk chunk(file, 190, 20);  // reaches past the file's end
    unsigned char out[32];
    EXPECT_EQ(chunk.readBytes(out, 32), 10u);
    EXPECT_EQ(out[0], 190 % 251);
    // The window starts at 2^64 - 3, so adding the cursor 5 wraps round to 2. The read must notice
    // this and return 0 rather than the file's third byte.
    __SimpleIStream_Chunk far(file, ~0ULL - 2, 10);
    EXPECT_TRUE(far.seekAbsolute(5));
    EXPECT_EQ(far.readBytes(out, 4), 0u);
}

TEST(SharedFileStream, ClonesReadIndependently) {
    TempDir dir;
    std::string path = dir.write("f", pattern(100));
    auto file = std::make_shared<MultiAccessFile>(std::fopen(path.c_str(), "rb"));
    auto first = std::make_shared<__SimpleIStream_SharedFile>(file);
    EXPECT_TRUE(first->isCloneable());
    EXPECT_EQ(first->dataLength(), 100u);
    // The clone starts at its original's cursor, 30. The first stream then reads up to 40, yet the
    // clone still begins at 30 and ends at 35.
    first->seekAbsolute(30);
    std::shared_ptr<__ISimpleIStream> second;
    ASSERT_EQ(first->clone(second), 0);
    ASSERT_NE(second, nullptr);
    unsigned char a[5], b[5];
    EXPECT_EQ(first->readBytes(a, 5), 5u);
    EXPECT_EQ(first->readBytes(a, 5), 5u);
    EXPECT_EQ(second->readBytes(b, 5), 5u);
    EXPECT_EQ(a[0], 35);
    EXPECT_EQ(b[0], 30);
    EXPECT_EQ(second->position(), 35u);
}

TEST(Streams, OnlySharedFilesClone) {
    auto bytes = pattern(4);
    __SimpleIStream_Buffer in(bytes.data(), 4, false);
    // A non-null start shows that a refused clone clears the output pointer.
    std::shared_ptr<__ISimpleIStream> out =
        std::make_shared<__SimpleIStream_Buffer>(nullptr, 0, false);
    EXPECT_FALSE(in.isCloneable());
    EXPECT_EQ(in.clone(out), 1);
    EXPECT_EQ(out, nullptr);
}

TEST(PassthroughStream, ReadsExactlyWhatWasWritten) {
    auto* buffer = new __SimpleOStream_Buffer();
    auto bytes = pattern(3000);
    buffer->writeBytes(bytes.data(), 3000);
    __SimpleIStream_Passthrough in(buffer, true);
    EXPECT_TRUE(in.isValid());
    EXPECT_EQ(in.position(), 0u);
    // The spare 1000 bytes give the last request, made when total is 3000, room for its full
    // count.
    std::vector<unsigned char> back(4000);
    unsigned int total = 0;
    while (unsigned int n = in.readBytes(back.data() + total, 1000)) total += n;
    EXPECT_EQ(total, 3000u);
    back.resize(total);
    EXPECT_EQ(back, bytes);
    // The length is reported as the largest 64-bit value, so a caller has to read until 0 instead
    // of relying on it.
    EXPECT_EQ(in.dataLength(), ~0ULL);
}

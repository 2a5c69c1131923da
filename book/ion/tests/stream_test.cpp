// Paged and unpaged streams over buffers, memory, files, descriptors and handlers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ion_stream.h"
#include "stream_test_support.h"

namespace {

using iontest::pattern;
using iontest::Sink;
using iontest::Source;

// Page size the tests below count with: byte p lies on page p / kStreamPage, so 8191 ends page 0
// and 8192 starts page 1. SmallPages::TearDown puts the global default back to this same value.
constexpr int32_t kStreamPage = 8192;

// Drains the stream from its current position. The end of input comes back as ION_OK with a
// negative byte, not as an error code, so the sign of b is what ends the loop.
std::vector<uint8_t> read_all(_ion_stream* s) {
    std::vector<uint8_t> out;
    for (;;) {
        int32_t b = 0;
        EXPECT_EQ(ion_stream_read_byte(s, &b), ION_OK);
        if (b < 0) break;
        out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

// The caller owns the returned FILE and closes it with fclose, which also removes the temporary
// file.
FILE* temp_file_with(const std::vector<uint8_t>& bytes) {
    FILE* f = tmpfile();
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    // The bytes must leave stdio's buffer before a stream reads the file, and the rewind puts the
    // offset back at 0; otherwise reading would begin behind the data.
    fflush(f);
    rewind(f);
    return f;
}

TEST(BufferStream, EmptyReadOnlyBuffer) {
    uint8_t buffer[4];
    _ion_stream* s = nullptr;
    // The arguments after the buffer are its capacity, the count of bytes already valid and a
    // read-only flag. With 0 of 4 bytes valid, the first read is already at the end.
    ASSERT_EQ(ion_stream_open_buffer(buffer, 4, 0, 1, &s), ION_OK);
    // Starts at a value that is neither a result nor the end marker, so the -1 below proves the
    // call stored something. The 9 in n does the same for the count.
    int32_t b = 7;
    EXPECT_EQ(ion_stream_read_byte(s, &b), ION_OK);
    EXPECT_EQ(b, -1);
    int32_t n = 9;
    EXPECT_EQ(ion_stream_read(s, buffer, 4, &n), ION_OK);
    EXPECT_EQ(n, 0);
    // Seeking to the end of the valid bytes is allowed, and here that is position 0. Position 1 is
    // refused although the buffer has room for 4 bytes, because the valid count sets the limit,
    // not the capacity.
    EXPECT_EQ(ion_stream_seek(s, 0), ION_OK);
    EXPECT_EQ(ion_stream_seek(s, 1), ION_ERR_SEEK);
    EXPECT_EQ(ion_stream_write_byte(s, 1), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_stream_close(s), ION_OK);
}

TEST(BufferStream, OpenArgumentChecks) {
    uint8_t buffer[4];
    _ion_stream* s = nullptr;
    // Each row breaks one rule and keeps the rest valid: no buffer, 5 filled bytes in a capacity
    // of 4, a negative fill, and no place for the result.
    struct {
        uint8_t* buffer;
        int32_t length, filled;
        _ion_stream** out;
    } cases[] = {
        {nullptr, 4, 0, &s}, {buffer, 4, 5, &s}, {buffer, 4, -1, &s}, {buffer, 4, 0, nullptr}};
    for (auto& c : cases) {
        EXPECT_EQ(ion_stream_open_buffer(c.buffer, c.length, c.filled, 0, c.out),
                  ION_ERR_INVALID_ARG);
    }
}

TEST(BufferStream, WritesExtendLimitAndNeverPassTheEnd) {
    // The stream is told of only 8 of these 10 bytes. The last two stay 'x' as guards that reveal
    // a write past the end.
    uint8_t buffer[10];
    std::memset(buffer, 'x', sizeof buffer);
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_buffer(buffer, 8, 2, 0, &s), ION_OK);
    ASSERT_EQ(ion_stream_seek(s, 2), ION_OK);  // the end of the filled bytes
    int32_t n = 0;
    ASSERT_EQ(ion_stream_write(s, reinterpret_cast<const uint8_t*>("abcd"), 4, &n), ION_OK);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(ion_stream_get_position(s), 6);
    // The preset -1 shows that a refused write leaves the count alone. The position is 6 of 8, so
    // 3 bytes do not fit, and the whole write is rejected instead of storing the 2 that would.
    n = -1;
    EXPECT_EQ(ion_stream_write(s, reinterpret_cast<const uint8_t*>("efg"), 3, &n), ION_ERR_WRITE);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(buffer[6], 'x');  // nothing of the failed write landed
    // Two single bytes fill positions 6 and 7 exactly, which also shows that the refused write did
    // not move the position. The third has nowhere to go.
    ASSERT_EQ(ion_stream_write_byte(s, 'e'), ION_OK);
    ASSERT_EQ(ion_stream_write_byte(s, 'f'), ION_OK);
    EXPECT_EQ(ion_stream_write_byte(s, 'g'), ION_ERR_WRITE);
    EXPECT_EQ(buffer[8], 'x');
    ASSERT_EQ(ion_stream_seek(s, 2), ION_OK);
    uint8_t back[8];
    // Asks for 8 bytes from position 2, but the writes moved the valid limit from 2 to 8, so 6
    // bytes come back and n is 6.
    ASSERT_EQ(ion_stream_read(s, back, 8, &n), ION_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), n), "abcdef");
    EXPECT_EQ(ion_stream_close(s), ION_OK);
}

TEST(BufferStream, SkipStaysWithinTheValidBytes) {
    uint8_t buffer[6] = {1, 2, 3, 4, 5, 6};
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_buffer(buffer, 6, 6, 1, &s), ION_OK);
    struct {
        int32_t distance, moved;
        int64_t position;
    } steps[] = {{2, 2, 2}, {10, 4, 6}, {-3, -3, 3}, {-10, -3, 0}};
    for (auto& st : steps) {
        int32_t moved = 0;
        ASSERT_EQ(ion_stream_skip(s, st.distance, &moved), ION_OK);
        EXPECT_EQ(moved, st.moved) << st.distance;
        EXPECT_EQ(ion_stream_get_position(s), st.position) << st.distance;
    }
    ion_stream_close(s);
}

TEST(MemoryStream, WritesAcrossPagesReadBack) {
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_memory_only(&s), ION_OK);
    // 20000 bytes fill pages 0 and 1 and part of page 2, so one write call has to cross two page
    // boundaries.
    std::vector<uint8_t> data = pattern(20000);
    int32_t n = 0;
    ASSERT_EQ(ion_stream_write(s, data.data(), static_cast<int32_t>(data.size()), &n), ION_OK);
    EXPECT_EQ(n, 20000);
    int32_t b = 0;
    // Writing leaves the position behind the last byte, so a read here finds the end. The seek to
    // 0 is needed before the data can be read back.
    EXPECT_EQ(ion_stream_read_byte(s, &b), ION_OK);
    EXPECT_EQ(b, -1);
    ASSERT_EQ(ion_stream_seek(s, 0), ION_OK);
    std::vector<uint8_t> back(20000);
    ASSERT_EQ(ion_stream_read(s, back.data(), 20000, &n), ION_OK);
    EXPECT_EQ(n, 20000);
    EXPECT_EQ(back, data);
    // Positions 8190 to 8193 take two bytes from page 0 and two from page 1 in a single read.
    ASSERT_EQ(ion_stream_seek(s, 8190), ION_OK);
    ASSERT_EQ(ion_stream_read(s, back.data(), 4, &n), ION_OK);
    EXPECT_EQ(std::memcmp(back.data(), data.data() + 8190, 4), 0);
    EXPECT_EQ(ion_stream_close(s), ION_OK);
}

TEST(FileStream, ReadsByteByByteAcrossPagesHoldingFewPages) {
    std::vector<uint8_t> data = pattern(20000);
    FILE* f = temp_file_with(data);
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_file_in(f, &s), ION_OK);
    EXPECT_EQ(read_all(s), data);
    // Without a mark, pages already read are let go, because a file can be read again. Byte 19999
    // lies on page 19999 / 8192 = 2, the one page still held.
    EXPECT_EQ(s->page_index.count, 1);
    EXPECT_EQ(s->current_page->page_id, 2);
    EXPECT_EQ(ion_stream_close(s), ION_OK);
    fclose(f);
}

TEST(FileStream, SeeksBackByReadingTheFileAgain) {
    std::vector<uint8_t> data = pattern(30000);
    FILE* f = temp_file_with(data);
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_file_in(f, &s), ION_OK);
    // The order mixes long jumps back with page edges: 25000 is on page 3, 3 on page 0, 16383 is
    // the last byte of page 1, 16384 the first of page 2, and 29999 the last byte of the file.
    for (int64_t at : {25000, 3, 16383, 16384, 0, 29999}) {
        ASSERT_EQ(ion_stream_seek(s, at), ION_OK) << at;
        int32_t b = 0;
        ASSERT_EQ(ion_stream_read_byte(s, &b), ION_OK);
        EXPECT_EQ(b, data[at]) << at;
    }
    ion_stream_close(s);
    fclose(f);
}

TEST(FileStream, WritesPastAPageBoundaryLandAtTheirPositions) {
    FILE* f = tmpfile();
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_file_out(f, &s), ION_OK);
    std::vector<uint8_t> data = pattern(kStreamPage * 2 + 100);
    int32_t n = 0;
    ASSERT_EQ(ion_stream_write(s, data.data(), static_cast<int32_t>(data.size()), &n), ION_OK);
    // Two full pages have been passed, yet some written bytes have not reached the file, so the
    // FILE must not be checked before the stream is closed.
    EXPECT_TRUE(ion_stream_is_dirty(s));
    ASSERT_EQ(ion_stream_close(s), ION_OK);  // flushes first
    rewind(f);
    // Ten spare bytes let fread return more than was written if the file had grown too long; a
    // count equal to data.size() therefore proves the exact length.
    std::vector<uint8_t> back(data.size() + 10);
    EXPECT_EQ(fread(back.data(), 1, back.size(), f), data.size());
    back.resize(data.size());
    EXPECT_EQ(back, data);
    fclose(f);
}

TEST(FdStream, EmptyInputFailsToOpenButReadWriteOpens) {
    FILE* f = tmpfile();
    _ion_stream* s = nullptr;
    // Opening a descriptor for input already looks for data, so an empty file fails with
    // ION_ERR_EOF and the out pointer stays null. The read-write open below accepts the same empty
    // file.
    EXPECT_EQ(ion_stream_open_fd_in(fileno(f), &s), ION_ERR_EOF);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(ion_stream_open_fd_in(-1, &s), ION_ERR_INVALID_ARG);
    ASSERT_EQ(ion_stream_open_fd_rw(fileno(f), nullptr, &s), ION_OK);
    std::vector<uint8_t> data = pattern(kStreamPage + 5);
    int32_t n = 0;
    ASSERT_EQ(ion_stream_write(s, data.data(), static_cast<int32_t>(data.size()), &n), ION_OK);
    ASSERT_EQ(ion_stream_seek(s, 0), ION_OK);
    EXPECT_EQ(read_all(s), data);
    ASSERT_EQ(ion_stream_close(s), ION_OK);
    // The descriptor still works after the stream is closed, since it belongs to f. Its end offset
    // is the file size, 8192 + 5 = 8197, which shows that closing wrote out the last partial page
    // too.
    EXPECT_EQ(lseek(fileno(f), 0, SEEK_END), static_cast<off_t>(data.size()));
    fclose(f);
}

TEST(HandlerStream, OpenCallsTheHandlerOnce) {
    Source src;
    src.data = pattern(10);
    _ion_stream* s = nullptr;
    // The stream works with the address of src, so the Source has to outlive its use by the
    // stream.
    ASSERT_EQ(ion_stream_open_handler_in(Source::handler, &src, &s), ION_OK);
    // Opening fetches the first window itself, which is why one call is counted before anything is
    // read.
    EXPECT_EQ(src.calls, 1);
    EXPECT_EQ(read_all(s), src.data);
    ion_stream_close(s);

    Source empty;
    // An empty handler source opens normally and reports its end on the first read, unlike an
    // empty input descriptor, which fails to open.
    ASSERT_EQ(ion_stream_open_handler_in(Source::handler, &empty, &s), ION_OK);
    int32_t b = 0;
    EXPECT_EQ(ion_stream_read_byte(s, &b), ION_OK);
    EXPECT_EQ(b, -1);
    ion_stream_close(s);

    Source broken;
    broken.error = ION_ERR_INVALID_STATE;
    // An error from the handler during the open reaches the caller as ION_ERR_READ, not as the
    // handler's own code. A missing handler is an argument error instead.
    EXPECT_EQ(ion_stream_open_handler_in(Source::handler, &broken, &s), ION_ERR_READ);
    EXPECT_EQ(ion_stream_open_handler_in(nullptr, &broken, &s), ION_ERR_INVALID_ARG);
}

TEST(HandlerStream, ReadInSmallWindowsGivesAllBytes) {
    // The window sizes cover single bytes, sizes that do not divide a page, exactly one page, and
    // 9000, which is larger than a page and so spans a boundary.
    for (size_t chunk : {1u, 7u, 1000u, 8192u, 9000u}) {
        Source src;
        src.data = pattern(20000);
        src.chunk = chunk;
        _ion_stream* s = nullptr;
        ASSERT_EQ(ion_stream_open_handler_in(Source::handler, &src, &s), ION_OK);
        // Five bytes more than the source holds, so the read has to run into the end of input.
        // They are cut off again before the comparison.
        std::vector<uint8_t> back(20005);
        int32_t n = 0;
        // A handler's end of input is a short count, not an error.
        EXPECT_EQ(ion_stream_read(s, back.data(), 20005, &n), ION_OK) << chunk;
        EXPECT_EQ(n, 20000) << chunk;
        back.resize(20000);
        EXPECT_EQ(back, src.data) << chunk;
        ion_stream_close(s);
    }
}

TEST(HandlerStream, UnreadAcrossAPageBoundaryGivesTheSameBytes) {
    Source src;
    src.data = pattern(20000);
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_handler_in(Source::handler, &src, &s), ION_OK);
    std::vector<int32_t> got;
    int32_t b = 0;
    // Reads 8195 bytes, which leaves the position 3 bytes into page 1.
    for (int i = 0; i < kStreamPage + 3; i++) ASSERT_EQ(ion_stream_read_byte(s, &b), ION_OK);
    for (int i = 0; i < 6; i++) {  // back to kPage - 3
        // Unread must be given the byte just before the position. The first pass hands back byte
        // 8194 and the sixth byte 8189, so the loop steps from page 1 back into page 0.
        int64_t at = ion_stream_get_position(s) - 1;
        ASSERT_EQ(ion_stream_unread_byte(s, src.data[at]), ION_OK) << at;
    }
    EXPECT_EQ(ion_stream_get_position(s), kStreamPage - 3);
    for (int i = 0; i < 10; i++) {
        ASSERT_EQ(ion_stream_read_byte(s, &b), ION_OK);
        EXPECT_EQ(b, src.data[kStreamPage - 3 + i]) << i;
    }
    // A byte that is not the one in the stream is refused and nothing moves.
    int64_t here = ion_stream_get_position(s);
    // Flipping the lowest bit gives a value that is sure to differ from the byte before the
    // position.
    EXPECT_EQ(ion_stream_unread_byte(s, src.data[here - 1] ^ 1), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_stream_get_position(s), here);
    ion_stream_close(s);
}

TEST(HandlerStream, UnreadAtTheStart) {
    Source src;
    src.data = pattern(3);
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_handler_in(Source::handler, &src, &s), ION_OK);
    // The end marker -1 can be unread even at position 0, and it moves nothing: the next call
    // still finds no earlier position to return a real byte to. A value of -2 is neither a byte
    // nor the marker.
    EXPECT_EQ(ion_stream_unread_byte(s, -1), ION_OK);
    EXPECT_EQ(ion_stream_unread_byte(s, src.data[0]), ION_ERR_UNEXPECTED_EOF);
    EXPECT_EQ(ion_stream_unread_byte(s, -2), ION_ERR_INVALID_ARG);
    ion_stream_close(s);
}

TEST(HandlerStream, MarkRewindAndClear) {
    Source src;
    src.data = pattern(40000);
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_handler_in(Source::handler, &src, &s), ION_OK);
    EXPECT_EQ(ion_stream_mark_rewind(s), ION_ERR_NO_MARK);
    int32_t n = 0;
    std::vector<uint8_t> buf(40000);
    ASSERT_EQ(ion_stream_read(s, buf.data(), 100, &n), ION_OK);
    ASSERT_EQ(ion_stream_mark(s), ION_OK);
    ASSERT_EQ(ion_stream_read(s, buf.data(), 50, &n), ION_OK);
    ASSERT_EQ(ion_stream_mark(s), ION_OK);  // keeps the first mark
    EXPECT_EQ(ion_stream_get_mark_start(s), 100);
    ASSERT_EQ(ion_stream_read(s, buf.data(), 30000, &n), ION_OK);
    // The length runs from the mark to the position: 100 + 50 + 30000 = 30150, less the mark at
    // 100, is 30050.
    EXPECT_EQ(ion_stream_get_marked_length(s), 30050);
    // Rewinding returns to the mark but leaves it open, so the same 30050 bytes can be read again
    // although the handler delivers them only once.
    ASSERT_EQ(ion_stream_mark_rewind(s), ION_OK);
    EXPECT_EQ(ion_stream_get_position(s), 100);
    EXPECT_TRUE(ion_stream_is_mark_open(s));
    ASSERT_EQ(ion_stream_read(s, buf.data(), 30050, &n), ION_OK);
    EXPECT_EQ(std::memcmp(buf.data(), src.data.data() + 100, 30050), 0);
    EXPECT_EQ(s->page_index.count, 4);  // pages 0 to 3 were kept for the mark
    ASSERT_EQ(ion_stream_mark_clear(s), ION_OK);
    EXPECT_EQ(s->page_index.count, 1);  // only the page holding the byte before the position
    EXPECT_EQ(ion_stream_get_mark_start(s), -1);
    // Without a mark the released pages cannot be had again from the handler.
    EXPECT_EQ(ion_stream_seek(s, 5), ION_ERR_SEEK);
    ion_stream_close(s);
}

TEST(HandlerStream, SkipForwardAndPastTheEnd) {
    Source src;
    src.data = pattern(20000);
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_handler_in(Source::handler, &src, &s), ION_OK);
    int32_t moved = 0;
    // Position 17000 is on page 2, so the skip passes over two whole pages that are never read by
    // the caller.
    ASSERT_EQ(ion_stream_skip(s, 17000, &moved), ION_OK);
    EXPECT_EQ(moved, 17000);
    int32_t b = 0;
    ASSERT_EQ(ion_stream_read_byte(s, &b), ION_OK);
    EXPECT_EQ(b, src.data[17000]);
    // After the read the position is 17001 and 2999 bytes remain. The skip still returns ION_OK,
    // so a caller has to compare the moved count with what it asked for.
    ASSERT_EQ(ion_stream_skip(s, 5000, &moved), ION_OK);
    EXPECT_LT(moved, 5000);  // a reader learns that it could not skip it all
    ion_stream_close(s);
}

TEST(HandlerStream, OutputReceivesEverythingAndFailedFlushStaysDirty) {
    Sink sink;
    _ion_stream* out = nullptr;
    ASSERT_EQ(ion_stream_open_handler_out(Sink::handler, &sink, &out), ION_OK);
    _ion_stream* mem = nullptr;
    ASSERT_EQ(ion_stream_open_memory_only(&mem), ION_OK);
    std::vector<uint8_t> data = pattern(20000);
    int32_t n = 0;
    ASSERT_EQ(ion_stream_write(mem, data.data(), 20000, &n), ION_OK);
    // The copy starts at the source's current position, and the write left that at the end.
    ASSERT_EQ(ion_stream_seek(mem, 0), ION_OK);
    ASSERT_EQ(ion_stream_write_stream(out, mem, 20000, &n), ION_OK);
    EXPECT_EQ(n, 20000);
    // Makes sure there is a byte not yet handed to the sink when the sink starts to fail.
    ASSERT_EQ(ion_stream_write_byte(out, 0x42), ION_OK);
    sink.error = ION_ERR_INVALID_STATE;
    // Flush passes the handler's own code through, whereas a failing input handler shows up as
    // ION_ERR_READ.
    EXPECT_EQ(ion_stream_flush(out), ION_ERR_INVALID_STATE);
    EXPECT_TRUE(ion_stream_is_dirty(out));
    EXPECT_EQ(ion_stream_close(out), ION_ERR_INVALID_STATE);  // stays open
    sink.error = ION_OK;
    // The failed close kept the stream and its pending bytes, so closing again once the sink works
    // delivers them. The comparison below shows all 20001 bytes arriving once and in order.
    ASSERT_EQ(ion_stream_close(out), ION_OK);
    data.push_back(0x42);
    EXPECT_EQ(sink.out, data);
    // Copying more than the source holds is a read failure.
    ASSERT_EQ(ion_stream_seek(mem, 19990), ION_OK);
    Sink other;
    ASSERT_EQ(ion_stream_open_handler_out(Sink::handler, &other, &out), ION_OK);
    EXPECT_EQ(ion_stream_write_stream(out, mem, 20, &n), ION_ERR_READ);
    ion_stream_close(out);
    ion_stream_close(mem);
}

TEST(Stream, NullArguments) {
    int32_t n = 0;
    int32_t b = 0;
    EXPECT_EQ(ion_stream_read_byte(nullptr, &b), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_stream_read(nullptr, nullptr, 1, &n), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_stream_write(nullptr, nullptr, 1, &n), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_stream_seek(nullptr, 0), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_stream_close(nullptr), ION_ERR_INVALID_ARG);
    // Queries have no error code to return, so a null stream gives -1 as the position and 0 for
    // can_read.
    EXPECT_EQ(ion_stream_get_position(nullptr), -1);
    EXPECT_EQ(ion_stream_can_read(nullptr), 0);
    EXPECT_EQ(ion_stream_open_file_in(nullptr, nullptr), ION_ERR_INVALID_ARG);
}

}  // namespace

namespace {

// Small pages and small handler windows, so that a fetch needs several handler calls.
class SmallPages : public ::testing::Test {
  protected:
    // Runs before each test body, so the streams opened there take the small size. Page p then
    // starts at 21 * p.
    void SetUp() override { g_Ion_Stream_Default_Page_Size = 21; }
    // The setting is a process-wide global. Without this, tests run later would open streams with
    // 21-byte pages, and their boundaries and page counts would not hold. GoogleTest also calls it
    // after a failed ASSERT.
    void TearDown() override { g_Ion_Stream_Default_Page_Size = 8192; }
};

TEST_F(SmallPages, SkipAndSeekLandOnTheRightBytes) {
    Source src;
    src.data = pattern(300);
    src.chunk = 8;
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_handler_in(Source::handler, &src, &s), ION_OK);
    int32_t b = 0;
    uint8_t buf[64];
    int32_t n = 0;
    // Ends at position 41, the last byte of page 1 (21 to 41). The unread then steps back to 40,
    // so the skip starts from a position behind what was already read.
    ASSERT_EQ(ion_stream_read(s, buf, 41, &n), ION_OK);
    ASSERT_EQ(ion_stream_unread_byte(s, src.data[40]), ION_OK);
    int32_t moved = 0;
    // 40 + 30 = 70 lies on page 3, which covers 63 to 83. With windows of 8 bytes, filling a
    // 21-byte page takes at least three handler calls.
    ASSERT_EQ(ion_stream_skip(s, 30, &moved), ION_OK);  // into a page one window cannot fill
    EXPECT_EQ(moved, 30);
    ASSERT_EQ(ion_stream_read_byte(s, &b), ION_OK);
    EXPECT_EQ(b, src.data[70]);
    ASSERT_EQ(ion_stream_seek(s, 100), ION_OK);
    ASSERT_EQ(ion_stream_read_byte(s, &b), ION_OK);
    EXPECT_EQ(b, src.data[100]);
    ion_stream_close(s);
}

TEST_F(SmallPages, SkipPastTheEndOfAHandlerStandsAtTheEnd) {
    Source src;
    src.data = pattern(51);
    // The 51 bytes arrive as windows of 37 and 14, and neither ends on a page edge.
    src.chunk = 37;
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_handler_in(Source::handler, &src, &s), ION_OK);
    int32_t moved = 0;
    ASSERT_EQ(ion_stream_skip(s, 199, &moved), ION_OK);
    // The skip is cut at the end of the input: the position becomes 51, not 199, and the next read
    // reports the end.
    EXPECT_EQ(moved, 51);
    EXPECT_EQ(ion_stream_get_position(s), 51);
    int32_t b = 0;
    ASSERT_EQ(ion_stream_read_byte(s, &b), ION_OK);
    EXPECT_EQ(b, -1);
    // The bytes the handler already gave are gone: unread hands back what the caller says.
    ASSERT_EQ(ion_stream_unread_byte(s, src.data[50]), ION_OK);
    ASSERT_EQ(ion_stream_read_byte(s, &b), ION_OK);
    EXPECT_EQ(b, src.data[50]);
    ion_stream_close(s);
}

TEST_F(SmallPages, MarkedBytesSurviveSeeksForward) {
    Source src;
    src.data = pattern(200);
    src.chunk = 5;
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_handler_in(Source::handler, &src, &s), ION_OK);
    ASSERT_EQ(ion_stream_seek(s, 10), ION_OK);
    // From here on, pages passed over must be kept, since a handler cannot give them again. The
    // seek to 150 therefore holds pages 0 to 7.
    ASSERT_EQ(ion_stream_mark(s), ION_OK);
    ASSERT_EQ(ion_stream_seek(s, 150), ION_OK);
    // Visits the mark itself, then 33 on page 1, 63 as the first byte of page 3, 149 on the last
    // page reached, and 120 for a step back between kept pages.
    for (int64_t at : {10, 33, 63, 149, 120}) {
        ASSERT_EQ(ion_stream_seek(s, at), ION_OK) << at;
        int32_t b = 0;
        ASSERT_EQ(ion_stream_read_byte(s, &b), ION_OK);
        EXPECT_EQ(b, src.data[at]) << at;
    }
    ion_stream_close(s);
}

}  // namespace

namespace {

TEST(MemoryStream, TruncateDropsEverythingAfterThePosition) {
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_memory_only(&s), ION_OK);
    std::vector<uint8_t> data = pattern(20000);
    int32_t n = 0;
    ASSERT_EQ(ion_stream_write(s, data.data(), 20000, &n), ION_OK);
    ASSERT_EQ(ion_stream_seek(s, 5000), ION_OK);
    ASSERT_EQ(ion_stream_truncate(s), ION_OK);
    // Position 5000 is on page 0, so pages 1 and 2 are dropped whole and page 0 is cut short. The
    // read below asks for 20000 bytes and gets 5000.
    EXPECT_EQ(s->page_index.count, 1);
    ASSERT_EQ(ion_stream_seek(s, 0), ION_OK);
    std::vector<uint8_t> back(20000);
    ASSERT_EQ(ion_stream_read(s, back.data(), 20000, &n), ION_OK);
    EXPECT_EQ(n, 5000);
    EXPECT_EQ(std::memcmp(back.data(), data.data(), 5000), 0);
    ion_stream_close(s);
}

TEST(FileStream, ReadWriteOverwritesInPlace) {
    std::vector<uint8_t> data = pattern(kStreamPage + 100);
    FILE* f = temp_file_with(data);
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_file_rw(f, nullptr, &s), ION_OK);
    // The four patch bytes go to 8190 to 8193, two on each side of the page boundary, so both
    // pages are changed and must be written back.
    ASSERT_EQ(ion_stream_seek(s, kStreamPage - 2), ION_OK);
    int32_t n = 0;
    const uint8_t patch[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_EQ(ion_stream_write(s, patch, 4, &n), ION_OK);
    ASSERT_EQ(ion_stream_close(s), ION_OK);
    // Applies the same patch to the expected bytes. Comparing the whole file then also shows that
    // the bytes around the patch survived.
    std::memcpy(data.data() + kStreamPage - 2, patch, 4);
    rewind(f);
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(fread(back.data(), 1, back.size(), f), data.size());
    EXPECT_EQ(back, data);
    fclose(f);
}

TEST(HandlerStream, RemarkReleasesPagesBeforeTheNewMark) {
    Source src;
    src.data = pattern(40000);
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_handler_in(Source::handler, &src, &s), ION_OK);
    ASSERT_EQ(ion_stream_mark(s), ION_OK);
    std::vector<uint8_t> buf(40000);
    int32_t n = 0;
    ASSERT_EQ(ion_stream_read(s, buf.data(), 30000, &n), ION_OK);
    EXPECT_EQ(s->page_index.count, 4);
    // The new mark at 17000 is on page 17000 / 8192 = 2 and the position 30000 on page 3, so pages
    // 0 and 1 are no longer needed.
    ASSERT_EQ(ion_stream_mark_remark(s, 17000), ION_OK);
    EXPECT_EQ(s->page_index.count, 2);  // pages 2 and 3 hold the new mark and the position
    ASSERT_EQ(ion_stream_mark_rewind(s), ION_OK);
    int32_t b = 0;
    ASSERT_EQ(ion_stream_read_byte(s, &b), ION_OK);
    EXPECT_EQ(b, src.data[17000]);
    EXPECT_EQ(ion_stream_mark_remark(nullptr, 1), ION_ERR_INVALID_ARG);
    ASSERT_EQ(ion_stream_mark_clear(s), ION_OK);
    // Remark moves an open mark; with none open it is refused rather than setting a new one.
    EXPECT_EQ(ion_stream_mark_remark(s, 1), ION_ERR_INVALID_ARG);
    ion_stream_close(s);
}

// A handler stream over the source, marked at its start and read `count` bytes in; null when
// any step fails.
_ion_stream* marked_and_read(Source& src, int32_t count) {
    _ion_stream* s = nullptr;
    if (ion_stream_open_handler_in(Source::handler, &src, &s) != ION_OK) return nullptr;
    std::vector<uint8_t> buf(static_cast<size_t>(count));
    int32_t n = 0;
    // The mark has to come before the read, as it is what keeps every page read. The page count
    // afterwards is then known: 25000 bytes leave 4 pages, 41000 leave 6.
    if (ion_stream_mark(s) != ION_OK || ion_stream_read(s, buf.data(), count, &n) != ION_OK ||
        n != count) {
        ion_stream_close(s);
        return nullptr;
    }
    return s;
}

// A reset stream reads its new source as a freshly opened one would, from the pages it already
// has: a marked, part-read first input leaves nothing behind, and a shorter or empty input
// after a longer one shows none of the longer one's bytes.
TEST(HandlerStream, ResetReadsTheNewSourceFromTheSamePages) {
    Source first;
    first.data = pattern(30000);
    _ion_stream* s = marked_and_read(first, 25000);
    ASSERT_NE(s, nullptr);
    const int32_t pages = s->page_index.count;
    ASSERT_EQ(pages, 4);
    // The sizes need three pages, one, none and then two, so the stream has to shrink to nothing
    // and grow again from its free pages.
    for (size_t size : {20000u, 10u, 0u, 9000u}) {
        Source next;
        next.data = pattern(size);
        // Changes every byte from what pattern gave, so bytes left over from an earlier input
        // would not pass for new ones.
        for (uint8_t& byte : next.data) byte ^= 0x5A;
        next.chunk = 333;
        ASSERT_EQ(_ion_stream_reset_handler_in(s, Source::handler, &next), ION_OK) << size;
        EXPECT_EQ(ion_stream_get_position(s), 0);
        EXPECT_FALSE(ion_stream_is_mark_open(s));
        EXPECT_EQ(read_all(s), next.data) << size;
        // The pages came from the stream's own free list: the record grew no new ones.
        int32_t held = s->page_index.count;
        for (_ion_stream_page* p = s->free_pages; p != nullptr; p = p->next) ++held;
        EXPECT_EQ(held, pages) << size;
    }
    ion_stream_close(s);
}

// A stream that held more than four pages is not kept: its pages go with it when it closes.
TEST(HandlerStream, ResetRefusesAStreamHoldingManyPages) {
    Source first;
    first.data = pattern(50000);
    // 41000 is just past 5 * 8192 = 40960, so the read reaches a sixth page, and the mark at 0
    // keeps all six.
    _ion_stream* s = marked_and_read(first, 41000);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->page_index.count, 6);
    EXPECT_FALSE(_ion_stream_is_reusable_handler_in(s));
    Source next;
    next.data = pattern(10);
    EXPECT_EQ(_ion_stream_reset_handler_in(s, Source::handler, &next), ION_ERR_INVALID_STATE);
    // Untouched: the first input reads on.
    ASSERT_EQ(ion_stream_mark_rewind(s), ION_OK);
    EXPECT_EQ(read_all(s), first.data);
    ion_stream_close(s);
}

TEST(HandlerStream, ResetRefusesOtherStreamsAndReportsAFailingSource) {
    _ion_stream* memory = nullptr;
    ASSERT_EQ(ion_stream_open_memory_only(&memory), ION_OK);
    Source src;
    src.data = pattern(10);
    // Being reusable depends on the kind of stream as well as on its page count: a memory stream
    // is refused as a wrong state, while a null stream is a wrong argument.
    EXPECT_FALSE(_ion_stream_is_reusable_handler_in(memory));
    EXPECT_EQ(_ion_stream_reset_handler_in(memory, Source::handler, &src), ION_ERR_INVALID_STATE);
    ion_stream_close(memory);
    EXPECT_EQ(_ion_stream_reset_handler_in(nullptr, Source::handler, &src), ION_ERR_INVALID_ARG);

    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_handler_in(Source::handler, &src, &s), ION_OK);
    EXPECT_TRUE(_ion_stream_is_reusable_handler_in(s));
    EXPECT_EQ(_ion_stream_reset_handler_in(s, nullptr, &src), ION_ERR_INVALID_ARG);
    Source broken;
    broken.error = ION_ERR_INVALID_STATE;
    // As a fresh open over the same source would fail.
    EXPECT_EQ(_ion_stream_reset_handler_in(s, Source::handler, &broken), ION_ERR_READ);
    // A failed reset does not free the stream; the caller still has to close it.
    ion_stream_close(s);
}

}  // namespace

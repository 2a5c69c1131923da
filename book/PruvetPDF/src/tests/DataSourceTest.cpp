// The page cache in front of a data source, the file source and the engine's read callbacks.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "FoxitFileAccess.h"
#include "PdfDataSource.h"
#include "PdfTestSupport.h"

namespace {

// A source over bytes numbered 0, 1, 2 … (mod 251) that records every read.
class RecordingSource : public PruvetPDF::IDataSource {
  public:
    explicit RecordingSource(int size) : size_(size) {}
    int getSize() override { return size_; }
    int read(int offset, unsigned char* buffer, int length) override {
        // Recorded before any refusal, so failed and empty reads show up as well.
        reads.emplace_back(offset, length);
        if (failReads || length <= 0 || offset >= size_) return 0;
        // A non-zero shortBy imitates a source that delivers too little: 16 bytes asked at offset
        // 0 with shortBy 1 give 15.
        int n = std::min(length, size_ - offset) - shortBy;
        for (int i = 0; i < n; ++i) buffer[i] = byteAt(offset + i);
        return n;
    }
    // The period of 251 shares no factor with the page sizes used, so bytes taken from the wrong
    // page differ: offset 0 holds 0, while offset 8192 holds 160.
    static unsigned char byteAt(int offset) { return static_cast<unsigned char>(offset % 251); }

    // Offset and length of each call, in order.
    std::vector<std::pair<int, int>> reads;
    // While set, reads answer 0 and leave the buffer alone.
    bool failReads = false;
    int shortBy = 0;

  private:
    int size_;
};

using Reads = std::vector<std::pair<int, int>>;

// One row of the table: a source and cache geometry, the reads that prepare the cache, then the
// single read under test with its result and the source reads it may cause.
struct BufferedReadCase {
    const char* name;
    int sourceSize;
    unsigned pageSize;
    unsigned maxPages;
    std::vector<std::pair<int, int>> warmUp;  // reads made first
    int offset;
    int length;
    int expectedResult;
    Reads expectedSourceReads;  // of the last read only
};

// Each row gets a fresh source and cache, so rows do not affect one another.
TEST(BufferedDataSource, ReadsFetchRunsOfMissingPagesOnce) {
    // The source reads follow from page arithmetic. Offset 8000 with length 400 ends at 8400 and
    // crosses the boundary at 8192, so pages 0 and 1 come in one read of 16384 bytes. Page 12
    // starts at 98304, and a source of 100000 bytes leaves 1696 for it. With room for two pages,
    // touching pages 0, 1 and 2 drops page 0 and keeps page 1. The last row starts so high that
    // rounding its end up to a page would pass INT_MAX.
    const BufferedReadCase cases[] = {
        {"one run of two pages", 100000, 8192, 128, {}, 8000, 400, 400, {{0, 16384}}},
        {"repeated read hits", 100000, 8192, 128, {{8000, 400}}, 8000, 400, 400, {}},
        {"hit between two runs",
         100000,
         8192,
         128,
         {{8192, 1}},
         0,
         24576,
         24576,
         {{0, 8192}, {16384, 8192}}},
        {"last page stops at the end", 100000, 8192, 128, {}, 98400, 100, 100, {{98304, 1696}}},
        {"read past the end", 100000, 8192, 128, {}, 99990, 50, 50, {{98304, 1696}}},
        {"start at the end of a partial page",
         100000,
         8192,
         128,
         {},
         100000,
         10,
         10,
         {{98304, 1696}}},
        {"start past the end", 100000, 8192, 128, {}, 200000, 10, 0, {}},
        {"zero length", 100000, 8192, 128, {}, 5, 0, 0, {}},
        {"least recently used evicted", 64, 8, 2, {{0, 1}, {8, 1}, {16, 1}}, 0, 1, 1, {{0, 8}}},
        {"recent page kept", 64, 8, 2, {{0, 1}, {8, 1}, {16, 1}}, 8, 1, 1, {}},
        {"huge read near INT_MAX", 100, 8, 4, {}, INT_MAX - 10, 10, 0, {}},
    };
    for (const BufferedReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = boost::make_shared<RecordingSource>(c.sourceSize);
        PruvetPDF::BufferedDataSource buffered(source, c.pageSize, c.maxPages);
        std::vector<unsigned char> scratch(1 << 16);
        for (auto [offset, length] : c.warmUp) buffered.read(offset, scratch.data(), length);
        // Forgets the warm-up reads, so the comparison below sees just the read under test.
        source->reads.clear();
        // The extra byte is a guard behind the requested range, and it also keeps out[0] valid for
        // a length of zero.
        std::vector<unsigned char> out(static_cast<size_t>(c.length) + 1, 0xAB);
        EXPECT_EQ(buffered.read(c.offset, out.data(), c.length), c.expectedResult);
        EXPECT_EQ(source->reads, c.expectedSourceReads);
        for (int i = 0; i < c.length && c.expectedResult > 0; ++i) {
            // For 50 bytes from offset 99990, the first 10 come from the source and the other 40
            // must be zeros, though the result still counts all 50.
            unsigned char expected = c.offset + i < c.sourceSize
                                         ? RecordingSource::byteAt(c.offset + i)
                                         : 0;  // bytes past the end read as zeros
            ASSERT_EQ(out[static_cast<size_t>(i)], expected) << "byte " << i;
        }
        if (c.expectedResult == 0) {
            EXPECT_EQ(out[0], 0xAB) << "nothing written";
        }
        EXPECT_EQ(out[static_cast<size_t>(c.length)], 0xAB) << "nothing written past the read";
    }
}

// The same read is made twice, first against a failing source. Had the failure left pages in the
// cache, the second read would not fetch both pages again.
TEST(BufferedDataSource, FailedSourceReadCachesNothing) {
    auto source = boost::make_shared<RecordingSource>(100000);
    PruvetPDF::BufferedDataSource buffered(source, 8192, 128);
    std::vector<unsigned char> out(400);
    source->failReads = true;
    EXPECT_EQ(buffered.read(8000, out.data(), 400), 0);
    source->failReads = false;
    source->reads.clear();
    EXPECT_EQ(buffered.read(8000, out.data(), 400), 400);
    EXPECT_EQ(source->reads, (Reads{{0, 16384}}));
}

TEST(BufferedDataSource, BadArgumentsThrowWithTheirValues) {
    auto source = boost::make_shared<RecordingSource>(100);
    // Returns the exception's text, so one comparison checks both that the call threw and what it
    // said. Exceptions of other types are not caught and fail the test.
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    // Both arguments are bad here, and the expected text shows that the page size is checked
    // first.
    EXPECT_EQ(message([&] { PruvetPDF::BufferedDataSource(source, 0, 0); }),
              "page_size must be >= 1: 0");
    EXPECT_EQ(message([&] { PruvetPDF::BufferedDataSource(source, 8, 0); }),
              "max_num_pages must be >= 1: 0");
    PruvetPDF::BufferedDataSource buffered(source, 8, 2);
    unsigned char byte = 0;
    EXPECT_EQ(message([&] { buffered.read(-1, &byte, 1); }), "offset cannot be < 0: -1");
    EXPECT_EQ(message([&] { buffered.read(0, &byte, -5); }), "bufsize must be >= 0: -5");
    // Neither construction nor a refused read may touch the source.
    EXPECT_TRUE(source->reads.empty());
}

// A default DataSourcePtr can be used without a null check: it tests true, has size 0 and reads
// nothing, leaving the buffer as it was.
TEST(DataSourcePtr, EmptyPointerHoldsANullSource) {
    PruvetPDF::DataSourcePtr empty;
    ASSERT_TRUE(empty);
    unsigned char byte = 7;
    EXPECT_EQ(empty->getSize(), 0);
    EXPECT_EQ(empty->read(0, &byte, 1), 0);
    EXPECT_EQ(byte, 7);
}

TEST(StdioFileSource, ReadsAFileAndNamesWhatFails) {
    // A writable array, because mkstemp replaces the X characters in place.
    char path[] = "/tmp/qz-pdf-file-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "0123456789", 10), 10);
    close(fd);
    PruvetPDF::StdioFileSource file(path);
    EXPECT_EQ(file.getSize(), 10);
    unsigned char out[8] = {};
    // Only four bytes follow offset 6 in a file of ten, so the count comes back short and no
    // exception is thrown.
    EXPECT_EQ(file.read(6, out, 8), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "6789");
    EXPECT_EQ(file.read(2, out, 0), 0);
    try {
        file.read(-1, out, 1);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not seek to offset -1");
    }
    // Deleting the file makes the same path fail to open in the next step.
    std::remove(path);
    try {
        PruvetPDF::StdioFileSource missing(path);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Could not open ") + path + " for reading");
    }
}

// A source whose every operation throws.
class ThrowingSource : public PruvetPDF::IDataSource {
  public:
    int getSize() override { throw std::runtime_error("size unknown"); }
    // Throws an int, which a handler for std::exception does not catch, so the catch-all branch is
    // tested too.
    int read(int, unsigned char*, int) override { throw 42; }
};

TEST(FoxitFileAccess, CallbacksAnswerStatusesAndKeepExceptionsOut) {
    pdftest::CapturingLog::install();
    auto source = boost::make_shared<RecordingSource>(100);
    PruvetPDF::FoxitFileAccess access{PruvetPDF::DataSourcePtr(source)};
    FPDFEMB_FILE_ACCESS* record = access.getFileAccess();
    unsigned char out[16];
    EXPECT_EQ(record->GetSize(record), 100u);
    EXPECT_EQ(record->ReadBlock(record, out, 0, 16), FPDFERR_SUCCESS);
    // From here the source returns 15 of 16 bytes, and a short read has to count as an error.
    source->shortBy = 1;
    EXPECT_EQ(record->ReadBlock(record, out, 0, 16), FPDFERR_ERROR);
    // This offset is one above INT_MAX and does not fit the int offset that a source takes.
    EXPECT_EQ(record->ReadBlock(record, out, 0x80000000u, 16), FPDFERR_ERROR);
    PruvetPDF::FoxitFileAccess copy = access;
    // A copy hands out the same record, so a pointer already given to the engine matches either
    // object.
    EXPECT_EQ(copy.getFileAccess(), record);

    PruvetPDF::FoxitFileAccess throwing{
        PruvetPDF::DataSourcePtr(boost::make_shared<ThrowingSource>())};
    FPDFEMB_FILE_ACCESS* bad = throwing.getFileAccess();
    EXPECT_EQ(bad->GetSize(bad), 0u);
    EXPECT_EQ(bad->ReadBlock(bad, out, 0, 1), FPDFERR_ERROR);
    const auto& lines = pdftest::CapturingLog::lines();
    // Just the two throwing calls log; the short read and the oversized offset above answer an
    // error silently.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 3);
    EXPECT_EQ(lines[0].message, "Caught: size unknown");
    EXPECT_EQ(lines[1].message, "Caught unknown exception.");

    // After detaching, the record still answers with size 0 and an error status. Reaching the
    // throwing source would add log lines, which the final count rules out.
    throwing.detach();
    EXPECT_EQ(bad->GetSize(bad), 0u);
    EXPECT_EQ(bad->ReadBlock(bad, out, 0, 1), FPDFERR_ERROR);
    EXPECT_EQ(lines.size(), 2u) << "a detached record never reaches its source";
}

}  // namespace

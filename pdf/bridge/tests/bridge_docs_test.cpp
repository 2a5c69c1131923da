// The bridge's log, image helpers, memory budget, documents and page rendering.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include "FontLibraryLeaks.h"
#include "bridge_fixture.h"
#include "syslogcap.h"

// What the font libraries keep for the life of the process (see FontLibraryLeaks.h).
extern "C" const char* __asan_default_options() {
    return QZ_FULL_ALLOCATION_STACKS;
}

// LeakSanitizer finds this by name in the same way and ignores leaks that match the returned
// patterns.
extern "C" const char* __lsan_default_suppressions() {
    return QZ_FONT_LIBRARY_LEAKS;
}

namespace {

TEST(BridgeLog, LevelsClampAndErrorsReachSyslog) {
    syslogcap::clear();
    pdfreader_message_set_level(3);
    pdfreader_message(7, "t", "debug %d", 1);  // 7 counts as debug: dropped at level 3
    EXPECT_TRUE(syslogcap::texts().empty());
    pdfreader_message(-1, "t", "banner");  // -1 counts as the banner: shown, not logged
    EXPECT_TRUE(syslogcap::texts().empty());
    pdfreader_message(1, "tag", "bad %s", "thing");
    ASSERT_EQ(syslogcap::lines().size(), 1u);
    // Priority 3 is syslog's LOG_ERR.
    EXPECT_EQ(syslogcap::lines()[0].priority, 3);
    EXPECT_EQ(syslogcap::texts()[0], "E pdfreader:tag:[0.000000]: bad thing\n:");
    syslogcap::clear();
    // While this switch is on, an error is logged twice, once as an error and once through the
    // switch, and an info line once. That makes the three lines expected below.
    pdfreader_message_2_log(1);
    pdfreader_message(1, "tag", "twice");
    pdfreader_message(3, "tag", "info");
    // Switched off before the assertions, because a failing ASSERT leaves the test at once and the
    // setting would carry over into later tests.
    pdfreader_message_2_log(0);
    const auto texts = syslogcap::texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(texts[2], "I pdfreader:tag:[0.000000]: info\n:");
}

TEST(BridgeLog, ErrorLinesFollowTheMask) {
    syslogcap::clear();
    // A zero mask suppresses the line altogether; with the 0x2000000 bit set the second message
    // gets through, so one text is expected.
    g_pdf_log_mask = 0;
    pdfbridge::syslogError("f", "hidden");
    g_pdf_log_mask = 0x2000000;
    pdfbridge::syslogError("f", "shown %d", 2);
    g_pdf_log_mask = 0;
    ASSERT_EQ(syslogcap::texts().size(), 1u);
    EXPECT_EQ(syslogcap::texts()[0], "E pdf:f:shown 2\n: ");
}

TEST(BridgeImages, CutOutPastTheEdgeStaysWhite) {
    unsigned char src[4 * 3];
    for (int i = 0; i < 12; ++i) src[i] = static_cast<unsigned char>(i);
    unsigned char dst[3 * 3];
    // The window starts at column 2, row 1 of a 4 x 3 source, so its first byte is 1 * 4 + 2 = 6.
    // Each of the first two rows finds two source pixels and one white, and the third row lies
    // wholly below the source. The return value is the destination itself.
    ASSERT_EQ(extractImageFromBuffer(4, 3, src, dst, 3, 3, 2, 1), dst);
    const unsigned char want[9] = {6, 7, 255, 10, 11, 255, 255, 255, 255};
    EXPECT_EQ(0, std::memcmp(dst, want, 9));
    // Without a destination there is nothing to fill, and the answer is null.
    EXPECT_EQ(extractImageFromBuffer(4, 3, src, nullptr, 3, 3, 0, 0), nullptr);
    // Negative offsets are clamped to the source's corner.
    unsigned char clamped[2 * 2];
    extractImageFromBuffer(4, 3, src, clamped, 2, 2, -7, -1);
    const unsigned char corner[4] = {0, 1, 4, 5};
    EXPECT_EQ(0, std::memcmp(clamped, corner, 4));
}

TEST(BridgeImages, BilinearRescaleOfEdgeSizes) {
    // Same-size resample of a ramp keeps the interior; one-pixel images and very wide ones
    // neither divide by zero nor overflow.
    std::vector<unsigned char> ramp(8 * 2);
    for (int i = 0; i < 16; ++i) ramp[i] = static_cast<unsigned char>((i % 8) * 30);
    // Prefilled with 7 so that a first pixel left unwritten would not pass for the expected 0.
    std::vector<unsigned char> out(16, 7);
    bilinearRescale(ramp.data(), 0, 0, 8, 2, 8, 2, 8, out.data(), 8, 2, 8);
    EXPECT_EQ(out[0], 0);
    // Only the order is checked, not exact values: the step is slightly over one pixel (8 / 7), so
    // the samples do not land on the source pixels.
    for (int x = 1; x < 8; ++x) EXPECT_GE(out[x], out[x - 1]);
    unsigned char one = 99;
    unsigned char dot = 0;
    // One destination pixel makes the usual divisor, size - 1, zero.
    bilinearRescale(&one, 0, 0, 1, 1, 1, 1, 1, &dot, 1, 1, 1);
    EXPECT_EQ(dot, 99);
    std::vector<unsigned char> wide(40000, 200);
    std::vector<unsigned char> narrow(4, 0);
    // 40000 in 16.16 fixed point is 2,621,440,000, more than a signed 32-bit integer holds, so the
    // position must be carried in 64 bits. A uniform source must come out uniform.
    bilinearRescale(wide.data(), 0, 0, 40000, 1, 40000, 1, 40000, narrow.data(), 4, 1, 4);
    for (unsigned char v : narrow) EXPECT_EQ(v, 200);
}

// The four source pixels around a destination pixel's centre weighed at once (16.16 fixed
// point, the window's step from its corner, coordinates clamped onto the source's edges).
std::vector<unsigned char> fourCornerRescale(const std::vector<unsigned char>& src, int x0, int y0,
                                             int width, int height, int srcWidth, int srcHeight,
                                             int srcStride, int dstWidth, int dstHeight) {
    const auto clamp = [](int64_t v, int size) {
        return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, 0), size - 1));
    };
    // The step spreads the window's full width over dstWidth - 1 intervals: 8 source pixels onto 8
    // give 524288 / 7 = 74898, a little above 65536. A single column has no interval, so its step
    // is 0 and it samples at the window's corner.
    const int64_t stepX = dstWidth > 1 ? (int64_t{width} * 65536) / (dstWidth - 1) : 0;
    const int64_t stepY = dstHeight > 1 ? (int64_t{height} * 65536) / (dstHeight - 1) : 0;
    std::vector<unsigned char> out(static_cast<size_t>(dstWidth) * dstHeight);
    for (int row = 0; row < dstHeight; ++row) {
        // Subtracting 32768 moves the sample back by half a pixel. Row 0 of a window at y0 = 0
        // thus lands on -32768, which shifts down to row -1 with weight 128; both neighbours clamp
        // to row 0, so the edge row comes out unchanged.
        const int64_t fy = int64_t{y0} * 65536 + row * stepY - 32768;
        const int wy = static_cast<int>((fy >> 8) & 255);
        const unsigned char* r1 = &src[static_cast<size_t>(clamp(fy >> 16, srcHeight)) * srcStride];
        const unsigned char* r2 =
            &src[static_cast<size_t>(clamp((fy >> 16) + 1, srcHeight)) * srcStride];
        for (int column = 0; column < dstWidth; ++column) {
            const int64_t fx = int64_t{x0} * 65536 + column * stepX - 32768;
            // The weight keeps the top 8 bits of the fraction. For 8 pixels onto 8, column 1 lies
            // at 74898 - 32768 = 42130, giving source column 0 and weight 164; between values 0
            // and 30 that yields 30 * 164 / 256, cut to 19.
            const int wx = static_cast<int>((fx >> 8) & 255);
            const int a = clamp(fx >> 16, srcWidth);
            const int b = clamp((fx >> 16) + 1, srcWidth);
            // The four weights add up to 256 * 256 = 65536, which the shift by 16 divides out
            // again. The largest sum, 255 * 65536, fits in an int. The result is truncated, not
            // rounded, and an exact comparison depends on that.
            out[static_cast<size_t>(row) * dstWidth + column] = static_cast<unsigned char>(
                ((256 - wx) * (256 - wy) * r1[a] + wx * (256 - wy) * r1[b] +
                 (256 - wx) * wy * r2[a] + wx * wy * r2[b]) >>
                16);
        }
    }
    return out;
}

TEST(BridgeImages, BilinearRescaleWeighsTheFourCornersOfEveryPixel) {
    struct Case {
        const char* name;
        int x0, y0, width, height, srcWidth, srcHeight, srcStride, dstWidth, dstHeight;
    };
    // Several cases have a stride larger than the width, so code that mixed up the two would read
    // the wrong rows. The windows reaching outside the source exercise the clamping on both sides,
    // and the 1 x 1 destination the zero step.
    const Case cases[] = {
        {"enlarged", 0, 0, 37, 23, 37, 23, 40, 61, 45},
        {"reduced", 0, 0, 90, 70, 90, 70, 90, 17, 11},
        {"zoomed window", 11, 7, 20, 15, 50, 40, 52, 80, 60},
        {"window past the right and bottom edges", 40, 30, 30, 25, 50, 40, 50, 33, 29},
        {"window before the left and top edges", -3, -2, 12, 9, 20, 16, 20, 25, 19},
        {"one source column", 0, 0, 1, 9, 1, 9, 4, 7, 12},
        {"one source row", 0, 0, 13, 1, 13, 1, 13, 29, 3},
        {"one destination column and row", 2, 2, 10, 10, 12, 12, 12, 1, 1},
        {"far narrower destination", 0, 0, 400, 5, 400, 5, 400, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> src(static_cast<size_t>(c.srcStride) * c.srcHeight);
        // 37 and 253 share no factor, so the bytes run through 253 different values before
        // repeating. A sample taken from a neighbouring pixel or from the row padding then shows
        // up as a different result.
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 37 % 253);
        std::vector<unsigned char> out(static_cast<size_t>(c.dstWidth) * c.dstHeight, 7);
        bilinearRescale(src.data(), c.x0, c.y0, c.width, c.height, c.srcWidth, c.srcHeight,
                        c.srcStride, out.data(), c.dstWidth, c.dstHeight, c.dstWidth);
        // Compared byte for byte with no tolerance, so bilinearRescale must also truncate as the
        // reference does.
        EXPECT_EQ(out, fourCornerRescale(src, c.x0, c.y0, c.width, c.height, c.srcWidth,
                                         c.srcHeight, c.srcStride, c.dstWidth, c.dstHeight));
    }
}

TEST(BridgeImages, BmpFiles) {
    std::vector<unsigned char> grey(5 * 3, 128);
    int size = 0;
    unsigned char* file = drawx_createPreviewImage(grey.data(), 5, 3, &size);
    ASSERT_NE(file, nullptr);
    // Rows of 5 bytes are padded to 8, as BMP rows are multiples of 4. The 1078 bytes before them
    // are the 14 and 40 byte headers plus 256 palette entries of 4 bytes.
    EXPECT_EQ(size, 8 * 3 + 1078);
    EXPECT_EQ(file[0], 'B');
    // The offset of the pixel data, little endian: 0x0436 is 1078.
    EXPECT_EQ(file[10], 0x36);
    EXPECT_EQ(file[11], 0x04);
    int32_t height = 0;
    std::memcpy(&height, file + 22, 4);
    // A negative height marks a BMP whose rows are stored from the top down, so the grey rows need
    // no flipping.
    EXPECT_EQ(height, -3);
    EXPECT_EQ(file[54 + 4 * 200], 200);  // palette entry 200
    EXPECT_EQ(file[1078 + 8 + 4], 128);  // row 1, column 4
    // The file comes from malloc and belongs to the caller, so it is released with free.
    std::free(file);
    unsigned char pixel[4] = {1, 2, 3, 4};
    long bmpSize = 0;
    unsigned char* bmp = Bitmap2BMP(pixel, 1, 1, &bmpSize);
    ASSERT_NE(bmp, nullptr);
    // 54 bytes of headers and one 4-byte pixel, with no palette.
    EXPECT_EQ(bmpSize, 58);
    EXPECT_EQ(bmp[54], 1);
    EXPECT_EQ(bmp[56], 3);
    // The source's fourth byte is 4, yet the file holds 0: that byte is cleared rather than
    // copied.
    EXPECT_EQ(bmp[57], 0);
    std::free(bmp);
    EXPECT_EQ(Bitmap2BMP(nullptr, 1, 1, &bmpSize), nullptr);
}

class BridgeBudget : public BridgeTest {};

TEST_F(BridgeBudget, FreeMemoryFromZoneinfo) {
    const std::string root = pdftest::tempDir();
    // The reader looks for zoneinfo under this root. The directory is still empty here, so the
    // first answer is 0.
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    EXPECT_EQ(getSystemFreeMemoryInKBytes(), 0);  // unreadable
    const long page = sysconf(_SC_PAGESIZE) / 1024;
    // The zones are added together: 6000 free pages, 400 file pages, 50 slab pages and a low mark
    // of 100. The "pages free 10" line must not count, or the free sum would be 6010.
    pdftest::writeZoneinfo(
        root,
        "Node 0, zone DMA\n  pages free 10\n        low      100\n  nr_free_pages 5000\n"
        "  nr_active_file 300\n  nr_inactive_file 100\n  nr_slab_reclaimable 50\n"
        "Node 0, zone Normal\n        low 0\n  nr_free_pages 1000\n");
    // "low" also matches inside "below"? none here; "low" occurs twice (100 + 0).
    const long low = 100 * page, free = 6000 * page, file = 400 * page, slab = 50 * page;
    // The low mark is held back from free memory, and the file and slab pages each give up the
    // smaller of half their size and the low mark. With 4 KB pages that is 24000 - 400 + (1600 -
    // 400) + (200 - 100) = 24900.
    const long want =
        free - low + (file - std::min(file / 2, low)) + (slab - std::min(slab / 2, low));
    EXPECT_EQ(getSystemFreeMemoryInKBytes(), want);
    // Sums beyond 32 bits are added in 64 and clamped, never wrapped negative.
    pdftest::writeZoneinfo(root, "nr_free_pages 4294967296\nnr_free_pages 99999999999999999999\n");
    EXPECT_EQ(getSystemFreeMemoryInKBytes(), INT_MAX);
    useGenerousZoneinfo();
}

TEST_F(BridgeBudget, AllocationsAtTheLimitAndOneByteOver) {
    // The limit is set relative to what is already allocated, so the test does not depend on what
    // ran before it.
    const int64_t before = pdfbridge::allocatedBytes();
    setMemoryLimits(static_cast<int>(before + 1004), 7);
    getAndResetErrorId();
    void* block = Manager.Alloc(&Manager, 1000);  // 1000 + 4 reaches the limit exactly
    ASSERT_NE(block, nullptr);
    // The 4 bytes charged on top of each block must not spoil the alignment that malloc would
    // give.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(getAndResetErrorId(), 0);
    Manager.Free(&Manager, block);
    EXPECT_EQ(Manager.Alloc(&Manager, 1001), nullptr);
    EXPECT_EQ(getAndResetErrorId(), 1);
    // Reading the error id also clears it, so the second read answers 0.
    EXPECT_EQ(getAndResetErrorId(), 0);
    block = Manager.Alloc(&Manager, 10);
    // The refused growth must leave the old block valid and still owned by the caller; the next
    // Realloc uses it again.
    void* grown = Manager.Realloc(&Manager, block, 2000);
    EXPECT_EQ(grown, nullptr);
    EXPECT_EQ(getAndResetErrorId(), 1);
    grown = Manager.Realloc(&Manager, block, 900);
    ASSERT_NE(grown, nullptr);
    Manager.Free(&Manager, grown);
    // Every charge has been given back, including the one moved by the successful Realloc.
    EXPECT_EQ(pdfbridge::allocatedBytes(), before);
    setMemoryLimits(-1, 0);
    EXPECT_EQ(Manager.Alloc(&Manager, 1), nullptr);  // a negative limit refuses everything
    // Puts a workable limit of 64 MB back, since the limit outlives this test.
    setMemoryLimits(64 << 20, 0);
}

TEST_F(BridgeBudget, LimitAtOpenIsCappedByTheHost) {
    const std::string root = pdftest::tempDir();
    const long page = sysconf(_SC_PAGESIZE);
    // Turns 100000 KB into a page count for whatever page size the host has; with 4 KB pages that
    // is 25000.
    pdftest::writeZoneinfo(root, "nr_free_pages " + std::to_string(100000L * 1024 / page) + "\n");
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    const int32_t saved = g_memoryLimit;
    g_memoryLimit = 30000;
    const long ref = open(textPdf_);
    // g_memoryLimit is in KB: 30000 * 1024 = 30,720,000 bytes. The host could give 100000 - 20480
    // = 79520 KB, so the configured value is the smaller and applies.
    EXPECT_EQ(pdfbridge::memoryLimit(), 30720000);
    close(ref);
    pdftest::writeZoneinfo(root, "nr_free_pages " + std::to_string(40000L * 1024 / page) + "\n");
    g_memoryLimit = 300000;
    open(textPdf_);
    // Now the host decides: 20480 KB are held back from the 40000 free, leaving 19520 KB, far
    // below the configured 300000.
    EXPECT_EQ(pdfbridge::memoryLimit(), (40000 - 20480) * 1024);
    g_memoryLimit = saved;
    useGenerousZoneinfo();
}

class BridgeDocuments : public BridgeTest {};

TEST_F(BridgeDocuments, OpenAnswersAndFailures) {
    long ref = 123;
    // A null path is refused before the reference is written, so 123 stays. A missing file, below,
    // gives a different code and sets the reference to 0.
    EXPECT_EQ(openPDFFile(nullptr, "", &ref), 6);
    EXPECT_EQ(ref, 123);
    EXPECT_EQ(openPDFFile((dir_ + "/missing.pdf").c_str(), "", &ref), 5);
    EXPECT_EQ(ref, 0);
    const std::string junk = dir_ + "/junk.pdf";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next line opens the file.
    std::ofstream(junk) << "not a pdf";
    EXPECT_NE(openPDFFile(junk.c_str(), "", &ref), 0);
    ref = open(textPdf_);
    EXPECT_EQ(getNumberOfPages(ref), 2);
    EXPECT_EQ(hasTOC(ref), 1);
    // References that name no record, or a closed one, answer as closed documents.
    EXPECT_EQ(getNumberOfPages(ref + 8), 0);
    EXPECT_EQ(getNumberOfPages(12345), 0);
    // The failure value differs by call: a page count answers 0 for a closed document, a page
    // height -1.
    EXPECT_EQ(getPageHeight(0, 0), -1);
}

TEST_F(BridgeDocuments, SeventeenthOpenNeverTakesAnOpenRecord) {
    std::vector<long> refs;
    for (int i = 0; i < 16; ++i) refs.push_back(open(textPdf_));
    long extra = 0;
    // All sixteen records are in use, so the open fails with 6, and the loop below checks that no
    // earlier document was disturbed.
    EXPECT_EQ(openPDFFile(textPdf_.c_str(), "", &extra), 6);
    for (long r : refs) EXPECT_EQ(getNumberOfPages(r), 2);
    close(refs[5]);
    const long again = open(textPdf_);
    // The freed record is the one handed out again, so a reference kept from before the close
    // would now reach the new document.
    EXPECT_EQ(again, refs[5]);
}

TEST_F(BridgeDocuments, EngineStopsOnlyWithTheLastDocument) {
    const long a = open(textPdf_);
    const long b = open(textPdf_);
    close(a);
    // Closing one document must leave the engine running for the other. The height is finer than a
    // page pixel: 40000 / 72 gives the 555 that PageLabelsAndSizes expects.
    EXPECT_EQ(getPageHeight(b, 0), 40000);
    PAGE_IMAGE image{};
    EXPECT_EQ(renderPage(b, 0, 300, 400, 1.0f, false, &image), 0);
    disposeImage(b, &image);
}

extern "C" int fpdfemb_standin_free_caches_count(void);

TEST_F(BridgeDocuments, OnePageStaysLoaded) {
    const long ref = open(textPdf_);
    FOXITDOCUMENT* doc = record(ref);
    ASSERT_EQ(getCurrentPage(doc, 0, false), 0);
    const FPDFEMB_PAGE loaded = doc->page.pageHandle;
    // Read after the first load, so that only the calls below count towards the difference.
    const int freed = fpdfemb_standin_free_caches_count();
    EXPECT_EQ(getCurrentPage(doc, 0, false), 0);
    // Asking for the loaded page again keeps the same handle and frees no engine caches.
    EXPECT_EQ(doc->page.pageHandle, loaded);
    EXPECT_EQ(fpdfemb_standin_free_caches_count(), freed);
    // Moving to another page replaces the loaded one, and the true argument asks for it to be
    // parsed as well.
    EXPECT_EQ(getCurrentPage(doc, 1, true), 0);
    EXPECT_EQ(doc->currentPage, 1);
    EXPECT_EQ(doc->page.parsed, 1);
    EXPECT_EQ(fpdfemb_standin_free_caches_count(), freed + 2);  // release, then once more
}

TEST_F(BridgeDocuments, PageLabelsAndSizes) {
    const long ref = open(textPdf_);
    int length = -1;
    unsigned char* label = getPageName(ref, 1, &length);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(label)), "p2");
    // The length counts the terminating zero: two characters and one byte more.
    EXPECT_EQ(length, 3);
    std::free(label);
    EXPECT_EQ(getPageName(ref, 0, nullptr), nullptr);
    int width = 0, height = 0;
    EXPECT_EQ(getOriginalPageSizeFromLibrary(ref, 0, &width, &height), 0);
    EXPECT_EQ(width, 416);
    EXPECT_EQ(height, 555);
    // Page indexes start at 0, so 2 is already past the end of this two-page document.
    EXPECT_EQ(getCurrentPage(record(ref), 2, false), -1);
}

TEST_F(BridgeDocuments, MarginsFromContent) {
    // A 300 x 400 point page whose only content is a rectangle at x 50..150, y 100..300.
    const std::string path =
        pdftest::writeHandPdf(dir_ + "/box.pdf", {{{0, 0, 300, 400}, 0, "0 g 50 100 100 200 re f"},
                                                  {{0, 0, 0.5, 0.5}, 0, "0 g 0 0 0.5 0.5 re f"}});
    const long ref = open(path);
    PAGE_MARGIN m{};
    ASSERT_EQ(getPageMargin(ref, 0, &m), 0);
    // Page sizes are cut, not rounded: 30000 / 72 = 416.67 gives 416 and 40000 / 72 = 555.56 gives
    // 555.
    EXPECT_EQ(m.width, 416);
    EXPECT_EQ(m.height, 555);
    EXPECT_EQ(m.left, 69);  // 5000 / 72
    EXPECT_EQ(m.right, 416 - 208);
    // Content edges are rounded, unlike the page size: y 300 gives 30000 / 72 = 416.67, hence 417,
    // and y 100 gives 138.9, hence 139. PDF counts y from the bottom, so the top margin is the
    // page height less the upper edge, 138.
    EXPECT_EQ(m.top, 555 - 417);
    EXPECT_EQ(m.bottom, 139);
    // A page too small for one page pixel: zero margins, no division by zero.
    SCALED_PAGE_INFO info{};
    EXPECT_EQ(getOriginalPageInfo(ref, 1, &info), 0);
    EXPECT_EQ(info.leftMargin, 0);
    EXPECT_EQ(info.topMargin, 0);
    EXPECT_EQ(getPageMargin(ref, 5, &m), -1);
}

TEST(BridgeFit, RatiosAndCaps) {
    EXPECT_FLOAT_EQ(getAdjustedScaleFactor(2.0f, 2000, 3000, 1.0f), 2.0f);
    // 2000 x 3000 at 2.6 is 40.56 million pixels, over a limit of 40 million. Area grows with the
    // square of the factor, so the factor shrinks by the root of 40 / 40.56, to about 2.58. At 2.0
    // the area is 24 million and nothing changes.
    EXPECT_FLOAT_EQ(getAdjustedScaleFactor(2.6f, 2000, 3000, 1.0f),
                    static_cast<float>(2.6 * std::sqrt(40.0 / 40.56)));
    // However small the page, the factor stops at 5, and a NaN ends up at the same cap.
    EXPECT_FLOAT_EQ(getAdjustedScaleFactor(7.0f, 1, 1, 1.0f), 5.0f);
    EXPECT_FLOAT_EQ(getAdjustedScaleFactor(std::numeric_limits<float>::quiet_NaN(), 1, 1, 1.0f),
                    5.0f);
    // Height comes first, then width: 800 high and 600 wide, with 50 at each side, so the content
    // is 500 x 800. On a 600 x 800 display the height limits the fit to 1.0; on one 250 wide the
    // width does, 250 / 500 = 0.5.
    const PAGE_MARGIN m{800, 600, 50, 50, 0, 0};
    EXPECT_FLOAT_EQ(getFitRatioPortrait(m, 600, 800, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(getFitRatioPortrait(m, 250, 800, 1.0f), 0.5f);
    const PAGE_MARGIN empty{800, 100, 50, 50, 0, 0};  // no content width: fit 1.0 on that axis
    EXPECT_FLOAT_EQ(getFitRatioPortrait(empty, 600, 900, 1.0f), 1.0f);
    // In landscape the page may run over several display heights: (3 * 600 - 60) * 0.95 / 800 is
    // about 2.07. The width would allow 10000 / 500 = 20, so the height bound decides.
    EXPECT_FLOAT_EQ(getFitRatioLandscape(m, 10000, 600, 1.0f),
                    static_cast<float>((3.0 * 600 - 60) * 0.95 / 800));
    const PAGE_MARGIN zero{0, 0, 0, 0, 0, 0};
    EXPECT_FLOAT_EQ(getFitRatioLandscape(zero, 600, 800, 1.0f), 1.0f);
}

TEST_F(BridgeDocuments, ScaledPageInfoPicksTheFitByDisplayShape) {
    const long ref = open(textPdf_);
    SCALED_PAGE_INFO portrait{}, landscape{};
    // The call takes no orientation: a display taller than wide gets the portrait fit and a wider
    // one the landscape fit.
    ASSERT_EQ(getScaledPageInfo(ref, 0, 600, 800, 2.0f, &portrait), 0);
    ASSERT_EQ(getScaledPageInfo(ref, 0, 800, 600, 2.0f, &landscape), 0);
    PAGE_MARGIN m{};
    getPageMargin(ref, 0, &m);
    const float fitP = getFitRatioPortrait(m, 600, 800, 1.0f);
    const float fitL = getFitRatioLandscape(m, 800, 600, 1.0f);
    EXPECT_EQ(portrait.pageWidth, static_cast<int>(2.0f * (m.width * fitP)));
    EXPECT_EQ(landscape.pageWidth, static_cast<int>(2.0f * (m.width * fitL)));
    EXPECT_EQ(portrait.leftMargin, static_cast<int>(m.left * (2.0f * fitP)));
    EXPECT_FLOAT_EQ(portrait.scaleFactor, 2.0f);
    // Filled with ones so that a write on the failure path would show.
    SCALED_PAGE_INFO untouched{1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(getScaledPageInfo(0, 0, 600, 800, 1.0f, &untouched), -1);
    EXPECT_EQ(untouched.actualWidth, 1);
}

// Renders the page straight through the engine at the matrix the bridge uses.
std::vector<unsigned char> directRender(FOXITDOCUMENT* doc, int page, const PAGE_MARGIN& m, float s,
                                        bool landscape, int w, int h) {
    // Loads a page handle of its own instead of using the document's current page, and closes it
    // at the end.
    FPDFEMB_PAGE handle = nullptr;
    EXPECT_EQ(FPDFEMB_LoadPage(doc->docHandle, page, &handle), 0);
    FPDFEMB_StartParse(handle, 0, nullptr);
    // White background, as the engine draws only the page's marks. The bitmap is laid over this
    // buffer with a stride of w, so the pixels stay available after it is destroyed.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h, 255);
    FPDFEMB_BITMAP bitmap = nullptr;
    EXPECT_EQ(FPDFEMB_CreateDIB(w, h, FPDFDIB_8BPP, pixels.data(), w, &bitmap), 0);
    FPDFEMB_RECT clip{0, 0, w, h};
    // Shifting the page left and up by its scaled margins puts the content's corner at 0, 0.
    // Landscape keeps the top margin, so its shift is horizontal only.
    const float L = m.left * s, T = landscape ? 0.0f : m.top * s;
    EXPECT_EQ(FPDFEMB_StartRender(bitmap, handle, -static_cast<int>(L), -static_cast<int>(T),
                                  static_cast<int>(m.width * s), static_cast<int>(m.height * s), 0,
                                  1, &clip, nullptr),
              0);
    FPDFEMB_DestroyDIB(bitmap);
    FPDFEMB_ClosePage(handle);
    return pixels;
}

class BridgeRender : public BridgeTest {};

TEST_F(BridgeRender, ImageIsTheContentAreaFittedAndZoomed) {
    const std::string path = pdftest::writeHandPdf(
        dir_ + "/render.pdf",
        {{{0, 0, 300, 400}, 0, "0 g 50 100 100 200 re f 0.5 g 60 110 20 20 re f"},
         {{10, 20, 310, 420}, 90, "0 g 60 120 100 200 re f"}});
    const long ref = open(path);
    for (const auto& [page, zoom, landscape] : std::vector<std::tuple<int, float, bool>>{
             {0, 1.0f, false}, {0, 2.0f, false}, {0, 1.0f, true}, {1, 1.0f, false}}) {
        SCOPED_TRACE(testing::Message() << page << " " << zoom << " " << landscape);
        PAGE_IMAGE image{};
        ASSERT_EQ(renderPage(ref, page, 600, 800, zoom, landscape, &image), 0);
        PAGE_MARGIN m{};
        getPageMargin(ref, page, &m);
        const float fit = landscape ? getFitRatioLandscape(m, 600, 800, 1.0f)
                                    : getFitRatioPortrait(m, 600, 800, 1.0f);
        EXPECT_FLOAT_EQ(image.fitRatio, fit);
        const float s = fit * zoom;
        // What remains of the scaled width once both side margins are cut off, rounded to the
        // nearest pixel by the added 0.5.
        const int w = static_cast<int>(m.width * s - (m.left * s + m.right * s) + 0.5);
        EXPECT_EQ(image.width, w);
        if (landscape) {
            // Landscape images keep the full page height, margins included.
            EXPECT_EQ(image.height, static_cast<int>(m.height * s + 0.5));
        }
        EXPECT_EQ(image.size, image.width * image.height);
        const auto want =
            directRender(record(ref), page, m, s, landscape, image.width, image.height);
        // The bridge's image must equal the engine's own output byte for byte, so a shift of one
        // pixel in its offsets would show wherever the page has an edge.
        EXPECT_EQ(0, std::memcmp(want.data(), image.buffer, want.size()));
        disposeImage(ref, &image);
        // Disposal clears the pointer, so the structure no longer refers to the released pixels.
        EXPECT_EQ(image.buffer, nullptr);
    }
    PAGE_IMAGE none{};
    EXPECT_EQ(renderPage(ref, 2, 600, 800, 1.0f, false, &none), -1);
    EXPECT_EQ(renderPage(0, 0, 600, 800, 1.0f, false, &none), -1);
}

TEST_F(BridgeRender, StopEndsTheNextRenderOnly) {
    const long ref = open(textPdf_);
    // The request is made before any render runs. The first one consumes it, failing and leaving
    // no buffer, and the second succeeds without stopPDF being called again.
    stopPDF(true);
    PAGE_IMAGE image{};
    EXPECT_NE(renderPage(ref, 0, 300, 400, 1.0f, false, &image), 0);
    EXPECT_EQ(image.buffer, nullptr);
    EXPECT_EQ(renderPage(ref, 0, 300, 400, 1.0f, false, &image), 0);
    disposeImage(ref, &image);
}

// The entry is zeroed and both blocks come from the C allocator, because the cache takes them over
// and frees them. A size of 0 makes an entry without a buffer.
CacheElement* newEntry(size_t bytes) {
    auto* e = static_cast<CacheElement*>(std::calloc(1, sizeof(CacheElement)));
    e->buffer = bytes ? static_cast<unsigned char*>(std::malloc(bytes)) : nullptr;
    return e;
}

TEST_F(BridgeRender, PageImageCache) {
    const long ref = open(textPdf_);
    CacheElement* a = newEntry(4);
    CacheElement* b = newEntry(4);
    addToCache(ref, a);
    addToCache(ref, b);
    EXPECT_EQ(record(ref)->cacheCount, 2);
    // New entries go in at the head, so the last one added is found there.
    EXPECT_EQ(record(ref)->cacheHead, b);
    // Entries are looked up in two ways: by the address of the entry passed as a long, as here, or
    // by the address of its pixel buffer, as in the next line.
    EXPECT_EQ(isInCache(ref, reinterpret_cast<long>(a)), 1);
    EXPECT_EQ(getFromCache(ref, a->buffer), a->buffer);
    unsigned char other[4];
    // An address that belongs to no entry removes nothing and answers 0.
    EXPECT_EQ(removeFromCache(ref, other), 0);
    EXPECT_EQ(removeImageFromCache(ref, reinterpret_cast<long>(other)), 0);
    EXPECT_EQ(removeImageFromCache(ref, reinterpret_cast<long>(a)), 1);
    // After the removal a must not be dereferenced; only its address is passed as a number.
    EXPECT_EQ(isInCache(ref, reinterpret_cast<long>(a)), 0);
    EXPECT_EQ(record(ref)->cacheCount, 1);
    addToCache(ref, newEntry(0));  // no buffer: freed, not kept
    addToCache(0, newEntry(8));    // no document: freed
    EXPECT_EQ(record(ref)->cacheCount, 1);
    addToCache(ref, newEntry(8));
    close(ref);  // closing empties the cache (the leak check would see what stays)
    EXPECT_EQ(record(ref)->cacheHead, nullptr);
}

TEST(BridgeBorders, MarginsAndCentring) {
    std::vector<unsigned char> white(10 * 5, 255);
    // An image without a dark pixel reports its full height or width as the margin on each side.
    EXPECT_EQ(get_image_top_margin(white.data(), 10, 5), 5);
    EXPECT_EQ(get_image_bottom_margin(white.data(), 10, 5), 5);
    EXPECT_EQ(get_image_left_margin(white.data(), 10, 5), 10);
    EXPECT_EQ(get_image_right_margin(white.data(), 10, 5), 10);
    std::vector<unsigned char> dot = white;
    // The dot in column 3 of row 2 leaves 5 - 1 - 2 = 2 rows below it and 10 - 1 - 3 = 6 columns
    // to its right.
    dot[2 * 10 + 3] = 0;
    EXPECT_EQ(get_image_top_margin(dot.data(), 10, 5), 2);
    EXPECT_EQ(get_image_bottom_margin(dot.data(), 10, 5), 2);
    EXPECT_EQ(get_image_left_margin(dot.data(), 10, 5), 3);
    EXPECT_EQ(get_image_right_margin(dot.data(), 10, 5), 6);
    unsigned char* centred = centerImage(10, 5, dot.data(), true, true);
    // The side margins 3 and 6 are shared out as 9 / 2 = 4, so the dot moves one column to the
    // right. The margins above and below are already equal, so it stays in row 2.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(centred[i], i == 2 * 10 + 4 ? 0 : 255) << i;
    // This image is allocated with new[], unlike the BMP files, which are released with free.
    delete[] centred;
}

}  // namespace

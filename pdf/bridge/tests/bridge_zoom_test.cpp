// The fit and chunk caches, contrast translation, chunk interpolation and the zoom and pan
// renderer.
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "bridge_fixture.h"
#include "pdfbridge_zoom.h"
#include "syslogcap.h"

namespace {

// How far the tests have moved the process's wall clock.
std::atomic<int64_t> g_wallClockMoveUs{0};

}  // namespace

// The wall clock the libraries of this program read, moved by g_wallClockMoveUs.
extern "C" int gettimeofday(struct timeval* __restrict tv, void* __restrict) noexcept {
    // Reads the time through clock_gettime, which isn't replaced here, so the call can't come back
    // to this function.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The sum is formed in whole microseconds and split again below, so a move carries over into
    // the seconds: 10.999999 s moved by 1 us gives 11 s and 0 us.
    const int64_t us =
        static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000 + g_wallClockMoveUs.load();
    tv->tv_sec = static_cast<time_t>(us / 1000000);
    tv->tv_usec = static_cast<suseconds_t>(us % 1000000);
    return 0;
}

namespace {

// One row of the given number of bytes, so the chunk's size in the cache is exactly that number.
// The stamp is set by hand to make the order of age independent of any clock, and by default
// nothing holds a reference. Once added, the entry is the cache's to free.
CacheElemChunk* chunkOf(int bytes, uint64_t stamp, int scaleIndex = -1, int refcount = 0) {
    auto* entry = new CacheElemChunk(new ChunkImage(bytes, 1, bytes), scaleIndex, 0, 0, refcount);
    entry->msStamp = stamp;
    return entry;
}

TEST(ChunkCache, DropsTheLeastRecentFirstInKeyOrder) {
    CacheManagerChunk cache;
    // With nothing to drop the call returns 0 instead of failing.
    EXPECT_EQ(cache.dropLRUChunk(), 0);
    const KeyLoadFit page(600, 800, 1, 0);
    cache.addChunk(KeyChunk(page, 100, 100, 0, 0), chunkOf(10, 5));
    cache.addChunk(KeyChunk(page, 100, 100, 0, 50), chunkOf(20, 2));
    cache.addChunk(KeyChunk(page, 100, 100, 50, 0), chunkOf(40, 2));
    // Two chunks share the oldest stamp, 2. The one at (0, 50) comes first in key order and goes.
    // The result is the number of bytes left: 70 - 20 = 50.
    EXPECT_EQ(cache.dropLRUChunk(), 50);
    EXPECT_EQ(cache.getChunk(KeyChunk(page, 100, 100, 0, 50)), nullptr);
    EXPECT_NE(cache.getChunk(KeyChunk(page, 100, 100, 50, 0)), nullptr);
}

TEST(ChunkCache, ByteLimitEviction) {
    // The captured log is shared by the whole program, so earlier messages must be cleared before
    // counting.
    syslogcap::clear();
    CacheManagerChunk cache;
    // 3145728 bytes, 3 * 1024 * 1024, is the starting limit. A request of exactly that size fits
    // an empty cache; one byte more can't be met by dropping chunks, which is logged once.
    cache.dropLRULoopChunk(3145728);
    EXPECT_TRUE(syslogcap::texts().empty());
    cache.dropLRULoopChunk(3145729);
    EXPECT_EQ(syslogcap::texts().size(), 1u);
    const KeyLoadFit page(600, 800, 1, 0);
    for (int i = 0; i < 6; ++i) cache.addChunk(KeyChunk(page, 1, 1, i, 0), chunkOf(480000, 1 + i));
    // Six chunks take 2880000 bytes, and 480000 more would make 3360000, above the limit. Dropping
    // one is enough: 2400000 + 480000 = 2880000.
    cache.dropLRULoopChunk(480000);
    EXPECT_EQ(cache.get_elementCount(), 5);
    EXPECT_EQ(cache.getChunk(KeyChunk(page, 1, 1, 0, 0)), nullptr);  // the oldest went
    // 3145728 - 480000: what may stay cached so that the requested bytes still fit.
    EXPECT_LE(cache.getCacheSizeChunkTotal(), 2665728);
    cache.initCacheChunk(600, 800);
    // 600 * 800 * 9 = 4320000.
    EXPECT_EQ(cache.get_memLimitChunk(), 4320000);
    // A smaller display would need only 1080000, but the limit isn't lowered.
    cache.initCacheChunk(300, 400);
    EXPECT_EQ(cache.get_memLimitChunk(), 4320000);
}

TEST(ChunkCache, EmptyingKeepsUnzoomedOnRequest) {
    CacheManagerChunk cache;
    const KeyLoadFit page(600, 800, 1, 0);
    cache.addChunk(KeyChunk(page, 1, 1, 0, 0), chunkOf(4, 1, 0));
    cache.addChunk(KeyChunk(page, 1, 1, 0, 1), chunkOf(4, 1, -1));
    // With true, chunks at scale index 0 stay and the one with index -1 goes; with false
    // everything goes.
    cache.emptyCacheChunk(true);
    EXPECT_EQ(cache.get_elementCount(), 1);
    EXPECT_NE(cache.getChunk(KeyChunk(page, 1, 1, 0, 0)), nullptr);
    cache.emptyCacheChunk(false);
    EXPECT_EQ(cache.get_elementCount(), 0);
}

TEST(ChunkCache, SizesAndOverlapReleaseAcrossPages) {
    CacheManagerChunk cache;
    CacheManagerLoadFit fits;
    const KeyLoadFit page0(100, 100, 7, 0), page1(100, 100, 7, 1), other(100, 100, 8, 0);
    cache.addChunk(KeyChunk(page0, 400, 400, 0, 0), chunkOf(100, 1, -1, 1));
    cache.addChunk(KeyChunk(page1, 800, 800, 0, 0), chunkOf(100, 1, -1, 2));
    cache.addChunk(KeyChunk(page1, 800, 800, 500, 500), chunkOf(100, 1, -1, 1));
    cache.addChunk(KeyChunk(other, 400, 400, 0, 0), chunkOf(100, 1));
    // Page -1 stands for all pages of document 7. The chunk of document 8 must not be counted or
    // touched.
    KeyLoadFit all(100, 100, 7, -1);
    EXPECT_EQ(cache.getCacheSizeChunk(fits, all, 1.0f), 300);
    // A window of 100 x 100 at pan (0, 0) meets the chunks at the origin only.
    EXPECT_EQ(cache.removeChunkOverlap(fits, all, 1.0f, 0, 0), 200);
    // Two chunks are met and both count towards the 200 bytes, but only page 0's loses its last
    // reference and leaves. Page 1's goes from two references to one and stays, and the chunk at
    // (500, 500) lies outside the window.
    EXPECT_EQ(cache.get_elementCount(), 3);
    EXPECT_EQ(cache.getChunk(KeyChunk(page1, 800, 800, 0, 0))->get_refcount(), 1);
    EXPECT_EQ(cache.getChunk(KeyChunk(page1, 800, 800, 500, 500))->get_refcount(), 1);
    KeyLoadFit one(100, 100, 7, 1);
    EXPECT_EQ(cache.getCacheSizeChunk(fits, one, 1.0f), 0);  // no fit known for the page
    // Both chunks left for document 7 hold one reference, so this release removes them: 200 bytes,
    // with only document 8's chunk remaining.
    EXPECT_EQ(cache.removeChunkAll(fits, all, 1.0f), 200);
    EXPECT_EQ(cache.get_elementCount(), 1);
}

// Recency follows the order of use, whatever the wall clock does: a clock set back between two
// uses, or two uses hours into a renderer's life a microsecond apart, leave the older chunk to go
// first. The older chunk comes later in key order, where a tie would keep it.
TEST(ChunkCache, TheLeastRecentlyUsedChunkGoesFirstWhateverTheWallClockSays) {
    constexpr int64_t kHourUs = 3600LL * 1000000;
    const struct {
        const char* what;
        int64_t olderUseUs, newerUseUs;  // the wall clock's moves at the two uses
    } cases[] = {
        {"the clock set back an hour", 0, -kHourUs},
        {"five hours on, a microsecond apart", 5 * kHourUs, 5 * kHourUs + 1},
    };
    const KeyLoadFit page(600, 800, 1, 0);
    // The first differing field decides the key order, 50 against 0, so the older chunk sorts
    // behind the newer one.
    const KeyChunk olderKey(page, 100, 100, 50, 0), newerKey(page, 100, 100, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FoxitCachedRender renderer;
        CacheElemChunk* older = chunkOf(10, 0);
        CacheElemChunk* newer = chunkOf(10, 0);
        // The order of the two updateTimeStamp calls alone says which chunk is older; the clock is
        // moved before each to try to contradict it.
        g_wallClockMoveUs = c.olderUseUs;
        renderer.updateTimeStamp(&older->msStamp);
        g_wallClockMoveUs = c.newerUseUs;
        renderer.updateTimeStamp(&newer->msStamp);
        // Put back at once, because the replaced clock serves the whole program.
        g_wallClockMoveUs = 0;
        CacheManagerChunk& cache = renderer.chunks();
        cache.addChunk(olderKey, older);
        cache.addChunk(newerKey, newer);
        cache.dropLRUChunk();
        EXPECT_EQ(cache.getChunk(olderKey), nullptr);
        EXPECT_EQ(cache.getChunk(newerKey), newer);
    }
}

TEST(FitCache, HoldsAtMostTwoHundred) {
    CacheManagerLoadFit fits;
    for (int i = 0; i < 200; ++i) {
        // The stamp equals the page number, so page 0 is the oldest entry.
        auto* entry = new CacheElemLoadFit(nullptr, new CoordSysFit());
        entry->msStamp = static_cast<uint64_t>(i);
        fits.addLoadFit(KeyLoadFit(1, 1, 1, i), entry);
    }
    // The argument is the number of entries about to be added: 200 + 1 is over the limit, so one
    // goes, and it is page 0.
    fits.dropLRULoopLoadFit(1);
    EXPECT_EQ(fits.getElementCountLoadFit(), 199);
    EXPECT_EQ(fits.getLoadFit(KeyLoadFit(1, 1, 1, 0)), nullptr);
    // 199 + 1 just fits, so nothing is dropped this time.
    fits.dropLRULoopLoadFit(1);
    EXPECT_EQ(fits.getElementCountLoadFit(), 199);
    fits.dropLRULoopLoadFit(500);  // more than the cache holds: nothing to drop
    EXPECT_EQ(fits.getElementCountLoadFit(), 199);
    fits.removeLoadFit(KeyLoadFit(1, 1, 1, 5));
    EXPECT_EQ(fits.getElementCountLoadFit(), 198);
}

TEST(KeyOrder, KeysCompareFieldByFieldAndKeepTheWholeReference) {
    // Adding 1L << 32 leaves the lower 32 bits alone, so a comparison that cut references to an
    // int would take the two documents for one.
    const long high = 0x7f0000001000L;
    EXPECT_TRUE(KeyLoadFit(1, 2, high, 0) < KeyLoadFit(1, 2, high + (1L << 32), 0));
    EXPECT_FALSE(KeyLoadFit(1, 2, high, 0) == KeyLoadFit(1, 2, high + (1L << 32), 0));
    EXPECT_TRUE(KeyLoadFit(1, 2, 3, 4).equalButForPageNumber(KeyLoadFit(1, 2, 3, 9)));
    // The first of the two position fields outranks the second: (0, 5) comes before (1, 0).
    EXPECT_TRUE(KeyChunk(KeyLoadFit(1, 2, 3, 4), 9, 9, 0, 5) <
                KeyChunk(KeyLoadFit(1, 2, 3, 4), 9, 9, 1, 0));
    // The page's key is compared before the chunk's own fields, so page 4 sorts ahead of page 5
    // even with the larger size of 99.
    EXPECT_TRUE(KeyChunk(KeyLoadFit(1, 2, 3, 4), 99, 9, 0, 5) <
                KeyChunk(KeyLoadFit(1, 2, 3, 5), 1, 1, 0, 0));
}

// The 4-bit level a value v reaches through translateContrast is one of two neighbours,
// whatever the carry.
void expectLevel(int level, unsigned char input, int curveValue) {
    // One row of 64 equal pixels, long enough for the carry to take different values along the
    // way.
    std::vector<unsigned char> pixels(64, input);
    PAGE_IMAGE image{0, 64, 1, 64, pixels.data()};
    translateContrast(&image, level);
    // The level in sixteenths before the carry is added. For 128 it is (129 * 15) >> 4 = 120, that
    // is 7.5 levels, so a pixel may come out as level 7 or 8.
    const int low = ((curveValue + 1) * 15) >> 4;
    for (unsigned char p : pixels) {
        // A 4-bit level is stored in both halves of the byte, 7 as 0x77, which makes each output a
        // multiple of 17.
        EXPECT_EQ(p % 17, 0) << "level " << level << " input " << int(input);
        EXPECT_TRUE(p / 17 == low >> 4 || p / 17 == (low >> 4) + 1 || (low + 15) >> 4 == p / 17)
            << "level " << level << " input " << int(input) << " got " << int(p);
    }
}

TEST(Contrast, LevelsAsATable) {
    struct Row {
        int level;
        unsigned char input;
        int curveValue;
    };
    // Negative levels darken the middle tones, taking 64 to 16 at -1 and to 4 at -2; positive ones
    // brighten them, taking 128 to 160 at 1 and to 176 at 2. Levels 3 and -3 lie outside the range
    // and act like 0.
    const Row rows[] = {{0, 128, 128}, {-1, 64, 16},   {-1, 128, 64}, {-1, 192, 145}, {-2, 64, 4},
                        {-2, 128, 32}, {-2, 192, 109}, {1, 16, 24},   {1, 128, 160},  {1, 240, 247},
                        {2, 128, 176}, {2, 48, 77},    {3, 128, 128}, {-3, 128, 128}};
    for (const Row& row : rows) expectLevel(row.level, row.input, row.curveValue);
    std::vector<unsigned char> ends = {0, 255, 0, 255, 0, 255};
    PAGE_IMAGE image{0, 6, 1, 6, ends.data()};
    translateContrast(&image, 0);
    // Black and white stay exact beside each other: they map to 0 and 240 sixteenths, whole levels
    // that a carry below 16 can't change.
    EXPECT_EQ(ends, (std::vector<unsigned char>{0, 255, 0, 255, 0, 255}));
    PAGE_IMAGE none{0, 6, 1, 6, nullptr};
    // An image without pixels must simply be left alone; the test passes if the call returns.
    translateContrast(&none, 1);
}

TEST(Contrast, GreyRowAlternatesAndRepeats) {
    std::vector<unsigned char> a(40 * 3, 128), b = a;
    PAGE_IMAGE first{0, 40, 3, 120, a.data()}, second{0, 40, 3, 120, b.data()};
    translateContrast(&first, 0);
    translateContrast(&second, 0);
    // Equal input gives equal output on a second call, so no carry is left over from the first.
    EXPECT_EQ(a, b);
    for (int x = 0; x < 40; ++x) {
        // 128 lies halfway between levels 7 and 8, so the carry tips each pixel the other way from
        // its neighbour.
        EXPECT_TRUE(a[x] == 0x77 || a[x] == 0x88);
        if (x > 0) {
            EXPECT_NE(a[x], a[x - 1]);
        }
    }
    std::unique_ptr<ChunkImage> chunk(new ChunkImage(40, 3, 120));
    std::fill_n(chunk->get_bufChunk(), 120, 128);
    translateContrastChunk(chunk.get(), 0);
    // The chunk version must give the same bytes as the page version, or the two would differ on
    // the screen.
    EXPECT_EQ(0, std::memcmp(chunk->get_bufChunk(), a.data(), 120));
}

TEST(Interpolate, RowMappingOntoTheSourceGrid) {
    ScaleInterpolate s;
    // Output row r maps to source row r / 2: 0, 0.5, 1 and 1.5. All of them fall into the first
    // chunk, which holds rows 0..2, and the halves become the blend fractions.
    s.PrecomputeVertical(0, 4, 2, {0, 3}, {3, 3}, 2.0);
    EXPECT_EQ(s.yOffset0, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(s.yChunk0, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(s.yFrac, (std::vector<double>{0, 0.5, 0, 0.5}));
    EXPECT_EQ(s.rowsInChunk, (std::vector<int>{4, 0}));
    // Rows 2, 3 and 4 at scale 1 cross the border between the chunks: row 2 is the last of chunk
    // 0, row 3 the first of chunk 1. The second neighbour is one row further on, so row 2 already
    // reads from both chunks.
    s.PrecomputeVertical(2, 3, 2, {0, 3}, {3, 3}, 1.0);
    EXPECT_EQ(s.yChunk0, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(s.yOffset0, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(s.yChunk1, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(s.yOffset1, (std::vector<int>{0, 1, 2}));
    // Output rows are counted by the chunk of their upper neighbour: row 2 in the first, rows 3
    // and 4 in the second.
    EXPECT_EQ(s.rowsInChunk, (std::vector<int>{1, 2}));
}

TEST(Interpolate, MissingNeighboursGiveLightGrey) {
    ScaleInterpolate s;
    const std::vector<int> starts{0, 2}, sizes{2, 2};
    s.PrecomputeVertical(0, 4, 2, starts, sizes, 1.0);
    s.PrecomputeHorizontal(0, 4, 2, starts, sizes, 1.0);
    unsigned char a[4] = {10, 11, 12, 13}, b[4] = {20, 21, 22, 23}, c[4] = {30, 31, 32, 33};
    matrix<unsigned char*> buffers;
    // Buffers are indexed by chunk row, then chunk column, so b lies to the right of a and c below
    // it. The test relies on the slot that isn't set being null.
    buffers.resize(2, 2);
    buffers[0][0] = a;
    buffers[0][1] = b;
    buffers[1][0] = c;  // [1][1] is not cached
    unsigned char out[16];
    s.InterpolateBilinear(out, buffers, sizes);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[2], 20);
    EXPECT_EQ(out[1], 11);
    // The pixel itself is a's 13, and at scale 1 the neighbour would have no weight, yet it turns
    // grey: all four neighbours must be cached.
    EXPECT_EQ(out[5], 240);   // its lower right neighbour lies in the missing chunk
    EXPECT_EQ(out[15], 240);  // inside the missing chunk
}

class ZoomRender : public BridgeTest {
  protected:
    void SetUp() override {
        // 300 x 400 points, content edge to edge: no white margins.
        const std::string path = pdftest::writeHandPdf(
            dir_ + "/zoom.pdf",
            {{{0, 0, 300, 400},
              0,
              "0.8 g 0 0 300 400 re f 0 g 20 20 100 100 re f 150 250 120 120 re f"}});
        ref_ = open(path);
        // A renderer for this test alone, not the shared theCachedRender, so the counters start at
        // 0.
        render_ = std::make_unique<FoxitCachedRender>();
    }

    // Without a screen the call only prepares chunks; with one it draws into it, and the buffer
    // must then hold w * h bytes. The default size is the page at 100 pixels to the inch, so pan
    // positions are pixels of the page times the zoom.
    int frame(float zoom, int xPan, int yPan, unsigned char* screen = nullptr, int w = 416,
              int h = 555) {
        KeyLoadFit key(w, h, ref_, 0);
        // The display size must be set before the frame and agree with the key.
        render_->setX11Params(w, h);
        return render_->ZoomPanFrame(key, zoom, screen, xPan, yPan, 0, 0, 0, screen == nullptr,
                                     screen == nullptr, screen != nullptr, 1.0f);
    }

    long ref_ = 0;
    std::unique_ptr<FoxitCachedRender> render_;
};

TEST_F(ZoomRender, LadderAndGrid) {
    // Indices 0 to 20 run from zoom 1 to 32. With 2.0 at index 4 this fits four steps per
    // doubling: 5 doublings * 4 = 20.
    EXPECT_EQ(render_->ladder().size(), 21u);
    EXPECT_FLOAT_EQ(render_->ladder()[20], 32.0f);
    EXPECT_EQ(render_->getScaleIndex(1.0f), 0);
    EXPECT_EQ(render_->getScaleIndex(1.1f), 1);
    EXPECT_EQ(render_->getScaleIndex(2.0f), 4);
    // A zoom below 1 isn't an error: the call returns 0 and leaves the grid empty.
    EXPECT_EQ(frame(0.5f, 0, 0), 0);  // below 1: no chunks
    EXPECT_EQ(render_->gridColumns(), 0);
    EXPECT_EQ(render_->renderedChunks(), 0);
    frame(1.0f, 0, 0);
    EXPECT_EQ(render_->gridColumns(), 2);
    frame(2.5f, 0, 0);
    EXPECT_EQ(render_->gridRows(), 4);
    // A display half as large again as the page fits it at 1.5: zoom 2 cuts 6 x 6 chunks.
    frame(2.0f, 0, 0, nullptr, 624, 833);
    EXPECT_EQ(render_->gridColumns(), 6);
    render_->LimitxyPan(-50, -50);
    // A pan before the page's edge is set to 0 and one beyond the far edge to the largest valid
    // pan.
    EXPECT_EQ(render_->panX(), 0);
    render_->LimitxyPan(100000, 100000);
    EXPECT_EQ(render_->panX(), render_->panMaxX());
    EXPECT_EQ(render_->panY(), render_->panMaxY());
}

TEST_F(ZoomRender, PrerenderThenDrawRendersNothingNew) {
    // Zoom 2 cuts the 832 x 1110 zoomed page into 4 x 4 chunks of 208 x 277; the window at
    // pan (300, 0) meets columns 1..3 of rows 0..1.
    ASSERT_EQ(frame(2.0f, 300, 0), 0);
    const int rendered = render_->renderedChunks();
    EXPECT_EQ(rendered, 6);
    // Filled with white, which appears nowhere on this page, so a pixel that isn't drawn would
    // show up in the checks below.
    std::vector<unsigned char> screen(416 * 555, 255);
    EXPECT_EQ(frame(2.0f, 300, 0, screen.data()), 0);
    // Drawing at the same zoom and pan finds all its chunks cached.
    EXPECT_EQ(render_->renderedChunks(), rendered);
    // The second black square spans page points 150..270 across and 30..150 down.
    EXPECT_EQ(screen[200 * 416 + 200], 0);  // page pixel (500, 200)
    // 0.8 * 255 = 204 = 0xCC = 12 * 17, exactly a 4-bit level, so the carry leaves it flat.
    EXPECT_EQ(screen[3 * 416 + 3], 0xCC);   // the 0.8 grey background, quantised
    EXPECT_EQ(screen[500 * 416 + 400], 0xCC);
}

TEST_F(ZoomRender, PanRendersOnlyNewlyMetChunks) {
    frame(2.5f, 0, 0);
    // Copied before the next frame, which moves the window.
    const FPDFEMB_RECT before = render_->window();
    const int first = render_->renderedChunks();
    frame(2.5f, 150, 0);
    const FPDFEMB_RECT after = render_->window();
    EXPECT_EQ(after.left - before.left, 150);
    // A 4 x 4 grid of 260-pixel columns: columns 0..1 before, 0..2 after; two rows.
    EXPECT_EQ(render_->renderedChunks() - first, 2);
    frame(2.5f, 150, 0);
    // Repeating the same pan renders nothing more.
    EXPECT_EQ(render_->renderedChunks() - first, 2);
}

TEST_F(ZoomRender, ZoomChangeEmptiesTheChunks) {
    frame(2.0f, 0, 0);
    // The window 416 pixels wide meets two of the 208-pixel columns, and two rows: 4 chunks.
    EXPECT_EQ(render_->chunks().get_elementCount(), 4);
    frame(2.0001f, 0, 0);  // below a whole pixel: kept
    EXPECT_EQ(render_->chunks().get_elementCount(), 4);
    frame(3.0f, 0, 0);
    // The counter runs on across both zooms, so taking off the first 4 leaves the chunks of zoom
    // 3: none of the old ones remain.
    EXPECT_EQ(render_->chunks().get_elementCount(), render_->renderedChunks() - 4);
}

TEST_F(ZoomRender, StopRequestDropsOneChunk) {
    render_->stopPDFZoomDueToLowMemory(true);
    // The stopped frame reports a nonzero result, and of the four chunks this view needs three
    // stay cached.
    EXPECT_NE(frame(2.0f, 0, 0), 0);
    EXPECT_EQ(render_->chunks().get_elementCount(), 3);
    // The request is used up by the frame it stops, so the next one renders normally.
    EXPECT_EQ(zoomStopRequested, 0);
}

TEST_F(ZoomRender, LandscapeDisplayFitsAgainstNinetyFivePercent) {
    frame(1.0f, 0, 0, nullptr, 1024, 758);
    const FPDFEMB_RECT w = render_->window();
    // 1024 * 0.95 = 972.8, cut to 972; the rest of the width is left to centring.
    EXPECT_EQ(w.right - w.left, 972);
    EXPECT_GE(render_->get_xCentering(), 0.0f);
}

TEST_F(ZoomRender, ClosedDocumentFailsTheFit) {
    // 12345 isn't a reference of an open document, although the fixture has another one open.
    KeyLoadFit key(416, 555, 12345, 0);
    EXPECT_NE(render_->ZoomPanFrame(key, 2.0f, nullptr, 0, 0, 0, 0, 0, true, true, false, 1.0f), 0);
}

}  // namespace

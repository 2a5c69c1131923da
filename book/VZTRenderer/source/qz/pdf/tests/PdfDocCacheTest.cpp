// PDF resources of a book drawn through the process-wide document cache: sharing, reopening,
// books apart, page index, cache release, sizes, clips and golden pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "FontLibraryLeaks.h"
#include "model/Resource.h"
#include "qz/graphics/CairoResources.h"
#include "qz/pdf/PDFDocCache.h"
#include "qz/pdf/PDFStreamSource.h"
#include "qz/pdf/PruvetPDFDoc.h"
#include "qz/pdf/tests/PdfResourceFakes.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/ResourceImageLoader.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qzio/InputStreams.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "tests/PdfTestSupport.h"

// What the font libraries keep for the life of the process (see FontLibraryLeaks.h).
extern "C" const char* __asan_default_options() {
    return QZ_FULL_ALLOCATION_STACKS;
}

// The sanitizer runtime finds this function by its plain name, so it needs C linkage.
extern "C" const char* __lsan_default_suppressions() {
    return QZ_FONT_LIBRARY_LEAKS;
}

namespace qz {
namespace {

using pdftesting::CountingStream;
using pdftesting::MemoryPdfResource;
using pdftesting::StringsOnlyBook;

// Gives each test a book of its own and PDF resources served from memory, all at the same
// location. Two resources of one book therefore compete for one cache entry, which the sharing and
// refusal tests rely on. Passing another book changes only the owner, not the path.
class PdfDocCacheTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        qzsdk::__PropertyList::initialize();
        pdftest::useEngineStandin();
    }
    // The cache outlives a test, and the next fixture's book may sit at the same address, so a
    // leftover entry could pass for one of its own.
    void TearDown() override { PDFDocCache::clear(); }

    std::shared_ptr<MemoryPdfResource> resource(const std::vector<unsigned char>& bytes,
                                                StringsOnlyBook* book = nullptr) {
        return std::make_shared<MemoryPdfResource>(book ? book : &book_, "pdf/book.pdf", bytes);
    }
    static std::vector<unsigned char> letterPdf() {
        // Built once and copied for each caller.
        static const std::vector<unsigned char> bytes =
            pdftest::makePdf({{612, 792, pdftest::drawTextPage}});
        return bytes;
    }
    static ImageParams atScale(float scale, Rectangle clip = {}) {
        ImageParams params;
        params.scale = scale;
        params.clip = clip;
        return params;
    }

    // Resources get this book's address, so it has to outlive them; it does, as they are locals of
    // the test bodies.
    StringsOnlyBook book_;
};

TEST_F(PdfDocCacheTest, SizesStridesAndImageTypes) {
    auto pdf = resource(letterPdf());
    std::unique_ptr<__AbstractImage> full = PDFDocCache::renderResourcePage(pdf, atScale(2.0f));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width(), 1224);
    EXPECT_EQ(full->height(), 1584);
    // 612 points at scale 2 are 1224 pixels, already a multiple of 4, so the rows need no padding.
    // The clip below is 301 wide and is padded to 304.
    EXPECT_EQ(full->stride(), 1224);
    EXPECT_TRUE(full->isGray());
    std::unique_ptr<__AbstractImage> clipped =
        PDFDocCache::renderResourcePage(pdf, atScale(2.0f, {100, 200, 301, 50}));
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->width(), 301);
    EXPECT_EQ(clipped->height(), 50);
    EXPECT_EQ(clipped->stride(), 304);
    // An image type the page doesn't produce gives null, as does a missing resource.
    EXPECT_FALSE(PDFDocCache::renderResourcePage(pdf, atScale(2.0f), 1));
    EXPECT_FALSE(PDFDocCache::renderResourcePage(nullptr, atScale(1.0f)));
}

// The image loaders' decoding draws a PDF resource's page at the request's scale and clip.
TEST_F(PdfDocCacheTest, ImageLoadersDrawPdfPagesThroughTheCache) {
    auto pdf = resource(letterPdf());
    const LoadedResourceImage whole = loadResourceImage(qzsdk::qzSymbol("pdf"), *pdf, atScale(0.5f), 1);
    ASSERT_TRUE(whole.image);
    // Half of 612 × 792. With a clip, as below, the clip's own size decides instead.
    EXPECT_EQ(whole.image->width(), 306);
    EXPECT_EQ(whole.image->height(), 396);
    EXPECT_EQ(whole.scale, 0.5f);
    const LoadedResourceImage part =
        loadResourceImage(qzsdk::qzSymbol("pdf"), *pdf, atScale(1.0f, {10, 20, 30, 40}), 1);
    ASSERT_TRUE(part.image);
    EXPECT_EQ(part.image->width(), 30);
    EXPECT_EQ(part.image->height(), 40);
}

// The clip's pixels equal the same part of the whole page at that scale, with and without the
// engine's clip rectangle (scale above 1 and not).
TEST_F(PdfDocCacheTest, ClipsAreTheSameRegionOfTheWholePage) {
    auto pdf = resource(letterPdf());
    // Render passes the engine a clip rectangle only above scale 1, so these two scales take both
    // branches.
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        auto full = PDFDocCache::renderResourcePage(pdf, atScale(scale));
        auto part = PDFDocCache::renderResourcePage(pdf, atScale(scale, {100, 200, 301, 50}));
        ASSERT_TRUE(full && part);
        int differing = 0;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 301; ++x) {
                int a = part->data()[y * part->stride() + x];
                // Pixel (0, 0) of the clip is pixel (100, 200) of the whole page.
                int b = full->data()[(y + 200) * full->stride() + x + 100];
                differing += std::abs(a - b) > 8;
            }
        }
        // Of 301 × 50 = 15050 pixels, 20 may differ by more than 8 grey levels, which leaves room
        // for small differences in edge smoothing.
        EXPECT_LE(differing, 20);
        // Two blank pictures would also match, so the clip must contain something dark.
        EXPECT_LT(*std::min_element(part->data(), part->data() + 50 * part->stride()), 64);
    }
}

TEST_F(PdfDocCacheTest, RequestsShareOneDocumentWhileItLives) {
    auto pdf = resource(letterPdf());
    auto first = PDFDocCache::renderResourcePage(pdf, atScale(0.5f));
    ASSERT_TRUE(first);
    // Counts the reads for opening the document and drawing the first page, as the measure for the
    // later requests.
    const int readsToOpen = pdf->reads();
    EXPECT_GT(readsToOpen, 0);
    // The first image is still held, and with it the page and the document, so the weak cache
    // entry can be locked.
    auto second = PDFDocCache::renderResourcePage(pdf, atScale(0.25f));
    ASSERT_TRUE(second);
    EXPECT_EQ(pdf->reads(), readsToOpen) << "the open document and its page cache were reused";
    EXPECT_EQ(first->attachment(), second->attachment()) << "one page object";
    // Both images hold the page, so both must go before the document closes. Its entry stays in
    // the map, expired, until the next lookup removes it.
    first.reset();
    second.reset();
    auto third = PDFDocCache::renderResourcePage(pdf, atScale(0.5f));
    ASSERT_TRUE(third);
    // A newly opened document starts with an empty page cache, so the same reads happen once more.
    EXPECT_EQ(pdf->reads(), 2 * readsToOpen) << "opened again once nothing held it";
}

TEST_F(PdfDocCacheTest, BooksWithTheSameStringIdKeepTheirOwnDocuments) {
    StringsOnlyBook other;
    auto mine = resource(letterPdf());
    // Same path as the first resource but another book and a page 100 points wide, so the image's
    // width tells which document was drawn.
    auto theirs = resource(pdftest::makePdf({{100, 100, pdftest::numberedPage(3)}}), &other);
    auto a = PDFDocCache::renderResourcePage(mine, atScale(1.0f));
    auto b = PDFDocCache::renderResourcePage(theirs, atScale(1.0f));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width(), 612);
    EXPECT_EQ(b->width(), 100) << "not the other book's document";
    // Reads on this stream show that the second document was really opened.
    EXPECT_GT(theirs->reads(), 0);
}

TEST_F(PdfDocCacheTest, PageIndexSelectsThePageAndFloatsAreTruncated) {
    std::vector<pdftest::PageSpec> pages;
    // The pages are 40, 50 and 60 points wide, so at scale 1 the width identifies the page drawn.
    for (int i = 0; i < 3; ++i) pages.push_back({40 + 10.0 * i, 40, pdftest::numberedPage(i)});
    auto pdf = resource(pdftest::makePdf(pages));
    struct Case {
        qzsdk::PropertyValue index;
        int width;  // 0: no image
    };
    // 3 is one past the last page. -1 and 1e20 both reach getPage() as the largest unsigned value
    // and are refused there too.
    const Case cases[] = {
        {qzsdk::PropertyValue::Unset, 40},
        {qzsdk::PropertyValue::fromInt(1, qzsdk::PropertyValue::px), 50},
        {qzsdk::PropertyValue::fromFloat(2.9f, qzsdk::PropertyValue::px), 60},
        {qzsdk::PropertyValue::fromInt(3, qzsdk::PropertyValue::px), 0},
        {qzsdk::PropertyValue::fromInt(-1, qzsdk::PropertyValue::px), 0},
        {qzsdk::PropertyValue::fromFloat(1e20f, qzsdk::PropertyValue::px), 0},
    };
    for (const Case& c : cases) {
        // The resource is shared by all cases and keeps the last index set, so the unset case has
        // to come first to see the default of page 0.
        if (!c.index.isUnset()) pdf->setPageIndex(c.index);
        auto image = PDFDocCache::renderResourcePage(pdf, atScale(1.0f));
        EXPECT_EQ(image ? image->width() : 0, c.width);
    }
}

TEST_F(PdfDocCacheTest, CachesAreFreedBeforeEveryTwentyFirstPageLoad) {
    // Thirty pages cover the release at load 21 and nine loads after it; the next release would
    // come only at load 42.
    std::vector<pdftest::PageSpec> pages(30, {20, 20, nullptr});
    auto stream = std::make_shared<CountingStream>(pdftest::makePdf(pages));
    std::shared_ptr<PDFDoc> doc = PDFDoc::create(stream);
    ASSERT_EQ(doc->getPageCount(), 30);
    // Only the difference is checked, so releases made before this point don't count.
    const int before = pdftest::standinCounter("fpdfemb_standin_free_caches_count");
    std::vector<int> releasesAfterLoad;
    std::shared_ptr<PDFPage> kept;
    for (unsigned i = 0; i < 30; ++i) {
        std::shared_ptr<PDFPage> page = doc->getPage(i, doc);
        ASSERT_TRUE(page);
        // Page 0 stays alive through this pointer; the other pages go at the end of their turn in
        // the loop.
        if (i == 0) kept = page;
        releasesAfterLoad.push_back(pdftest::standinCounter("fpdfemb_standin_free_caches_count") -
                                    before);
    }
    // Element 19 is taken after the 20th load, element 20 after the 21st.
    EXPECT_EQ(releasesAfterLoad[19], 0);
    EXPECT_EQ(releasesAfterLoad[20], 1) << "freed just before the 21st load";
    EXPECT_EQ(releasesAfterLoad[29], 1);
    EXPECT_EQ(doc->getPage(0, doc), kept) << "a live page is handed out again without a load";
    // The valid indexes are 0 to 29.
    EXPECT_FALSE(doc->getPage(30, doc));
}

TEST_F(PdfDocCacheTest, ThreadsAskingForOnePageShareIt) {
    auto stream = std::make_shared<CountingStream>(letterPdf());
    std::shared_ptr<PDFDoc> doc = PDFDoc::create(stream);
    // The slots hold strong pointers, so the page loaded for the first thread can't expire before
    // the last one asks for it. Each thread writes only its own slot, and they are read after the
    // joins.
    std::shared_ptr<PDFPage> seen[4];
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&doc, &slot] { slot = doc->getPage(0, doc); });
    for (auto& t : threads) t.join();
    for (auto& page : seen) EXPECT_EQ(page, seen[0]);
}

TEST_F(PdfDocCacheTest, UnusableSizesDrawNothing) {
    auto stream = std::make_shared<CountingStream>(letterPdf());
    std::shared_ptr<PDFDoc> doc = PDFDoc::create(stream);
    std::shared_ptr<PDFPage> page = doc->getPage(0, doc);
    float w = 0, h = 0;
    page->getSize(w, h);
    EXPECT_FLOAT_EQ(w, 612.0f);
    EXPECT_FLOAT_EQ(h, 792.0f);
    // In turn: a scale that is not a number, sides of -612 and 0, a side of 612 million against a
    // limit of 32767, a clip corner outside the int range, and a clip too wide for an image.
    const ImageParams cases[] = {
        atScale(NAN),
        atScale(-1.0f),
        atScale(0.0f),
        atScale(1e6f),
        atScale(1.0f, {1e20f, 0, 10, 10}),
        atScale(1.0f, {0, 0, 1e9f, 10}),
    };
    for (const ImageParams& params : cases) EXPECT_FALSE(page->render(params, page, 3, nullptr));
    // A buffer handed over is freed even when nothing is drawn.
    EXPECT_FALSE(page->render(atScale(1.0f), page, 1, static_cast<unsigned char*>(malloc(16))));
}

TEST_F(PdfDocCacheTest, NotAPdfIsRefused) {
    // Starts with a PDF header but has no objects behind it.
    auto junk = resource({'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n', 'x'});
    EXPECT_THROW(PDFDocCache::renderResourcePage(junk, atScale(1.0f)), std::invalid_argument);
    // Uses the same book and location as the junk, so a stored entry would be found under the same
    // key.
    auto again = PDFDocCache::renderResourcePage(resource(letterPdf()), atScale(0.1f));
    EXPECT_TRUE(again) << "nothing was stored for the refused document";
}

// A document renderer with nothing but what every one has.
class BareDocumentRender : public DocumentRender {
  public:
    bool supportsViewer(int) const override { return false; }
    bool isSelectionEnabled() const override { return false; }
    std::shared_ptr<RenderingState> getRenderingState() const override { return nullptr; }
    const ExperienceSettings* getExperienceSettings() const override { return nullptr; }
    std::shared_ptr<ImageManager> getImageManager() const override { return nullptr; }
};

TEST_F(PdfDocCacheTest, DocumentRenderersDrawOnlyPdfResources) {
    BareDocumentRender renderer;
    // One resource is used throughout and only its format changes, so the format alone decides
    // whether it is drawn.
    auto pdf = resource(letterPdf());
    EXPECT_FALSE(renderer.getPdfImage(pdf, 1.0f)) << "no format: not a PDF";
    pdf->getPropertyList()->setProperty(qzsdk::qzSymbol("format"),
                                        qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("png")));
    EXPECT_FALSE(renderer.getPdfImage(pdf, 1.0f));
    pdf->getPropertyList()->setProperty(qzsdk::qzSymbol("format"),
                                        qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("pdf")));
    std::unique_ptr<__AbstractImage> image = renderer.getPdfImage(pdf, 0.5f);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 306);
    EXPECT_EQ(image->height(), 396);
    EXPECT_FALSE(renderer.getPdfImage(nullptr, 1.0f));
}

// A stream whose seeks fail.
class UnseekableStream : public qzio::__SimpleIStream_Buffer {
  public:
    explicit UnseekableStream(const std::vector<unsigned char>& bytes)
        : __SimpleIStream_Buffer(bytes.data(), static_cast<unsigned>(bytes.size()), true) {}
    bool seekAbsolute(unsigned long long) const override { return false; }
};

// A stream that claims more bytes than an int can address.
class HugeStream : public qzio::__SimpleIStream_Buffer {
  public:
    HugeStream() : __SimpleIStream_Buffer(reinterpret_cast<const unsigned char*>("x"), 1, true) {}
    // 2^32 is above INT_MAX, so getSize() has to throw.
    unsigned long long dataLength() const override { return 1ull << 32; }
};

TEST(PDFStreamSource, ReadsOnlyWhatTheStreamHolds) {
    std::vector<unsigned char> bytes(100);
    // Each byte equals its own offset, so data read from the wrong place shows up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
    PDFStreamSource source(std::make_shared<qzio::__SimpleIStream_Buffer>(
        bytes.data(), static_cast<unsigned>(bytes.size()), true));
    EXPECT_EQ(source.getSize(), 100);
    struct Case {
        int offset, length, expected;
    };
    // A read of 10 at offset 95 gets the 5 bytes left. Offset 100 is the end itself and gives 0,
    // as do negative offsets and lengths that are not positive.
    const Case cases[] = {{0, 10, 10},        {95, 10, 5}, {100, 1, 0}, {-1, 10, 0},
                          {INT32_MIN, 10, 0}, {50, 0, 0},  {50, -3, 0}};
    for (const Case& c : cases) {
        std::vector<unsigned char> out(16, 0xEE);
        int got = source.read(c.offset, out.data(), c.length);
        EXPECT_EQ(got, c.expected) << c.offset << "+" << c.length;
        for (int i = 0; i < got; ++i) EXPECT_EQ(out[i], bytes[c.offset + i]);
        // The byte after the last one read must keep its fill value. 0xEE is 238 and the source
        // holds only 0 to 99, so a stray write can't go unnoticed.
        EXPECT_EQ(out[std::max(got, 0)], 0xEE);
    }
    PDFStreamSource unseekable(std::make_shared<UnseekableStream>(bytes));
    unsigned char out[4];
    EXPECT_EQ(unseekable.read(10, out, 4), 0) << "a failed seek reads nothing";
    PDFStreamSource huge(std::make_shared<HugeStream>());
    EXPECT_THROW(huge.getSize(), std::runtime_error);
}

// The text page at a few scales and clips against pictures kept beside this test;
// QZ_UPDATE_GOLDEN=1 writes them again.
TEST_F(PdfDocCacheTest, GoldenPictures) {
    struct Case {
        const char* name;
        float scale;
        Rectangle clip;
    };
    // Covers whole pages below scale 1 and a clip on each side of the choice in render: 1.5 passes
    // the engine a clip rectangle, 1.0 does not.
    const Case cases[] = {
        {"letter_scale_0_25", 0.25f, {}},
        {"letter_scale_0_5", 0.5f, {}},
        {"letter_scale_1_5_clip", 1.5f, {90, 250, 403, 150}},
        {"letter_scale_1_clip", 1.0f, {60, 180, 250, 90}},
    };
    namespace fs = std::filesystem;
    const fs::path folder = testing::sourceFolderOf(__FILE__) / "golden";
    // The variable only has to exist; even a value of 0 turns on writing.
    const bool update = std::getenv("QZ_UPDATE_GOLDEN") != nullptr;
    auto pdf = resource(letterPdf());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = PDFDocCache::renderResourcePage(pdf, atScale(c.scale, c.clip));
        ASSERT_TRUE(image);
        const int w = image->width(), h = image->height();
        const fs::path file = folder / (std::string(c.name) + ".png");
        if (update) {
            cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(rgb) +
                                                        y * cairo_image_surface_get_stride(rgb));
                // RGB24 keeps each pixel in 32 bits, and the factor copies the grey value into all
                // three channels: 0x80 becomes 0x808080.
                for (int x = 0; x < w; ++x)
                    row[x] = image->data()[y * image->stride() + x] * 0x010101u;
            }
            // Cairo must be told that the pixels were changed directly before it uses the surface
            // again.
            cairo_surface_mark_dirty(rgb);
            fs::create_directories(folder);
            EXPECT_EQ(cairo_surface_write_to_png(rgb, file.c_str()), CAIRO_STATUS_SUCCESS);
            cairo_surface_destroy(rgb);
            // A run that writes the pictures compares nothing.
            continue;
        }
        cairo_surface_t* golden = cairo_image_surface_create_from_png(file.c_str());
        // For a missing or unreadable file Cairo returns a surface in an error state, not null, so
        // the status is what has to be checked.
        ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << file;
        ASSERT_EQ(cairo_image_surface_get_width(golden), w);
        ASSERT_EQ(cairo_image_surface_get_height(golden), h);
        cairo_surface_flush(golden);
        int differing = 0;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(
                cairo_image_surface_get_data(golden) + y * cairo_image_surface_get_stride(golden));
            for (int x = 0; x < w; ++x) {
                // The low byte is the blue channel; in a grey picture the three channels are
                // equal, so one is enough.
                int expected = static_cast<int>(row[x] & 0xFF);
                differing += std::abs(expected - image->data()[y * image->stride() + x]) > 24;
            }
        }
        // Half a percent of the pixels may be off by more than 24 levels: for the 403 × 150 clip
        // that is 302 of 60450.
        EXPECT_LE(differing, w * h / 200) << "pixels differing from " << file;
        cairo_surface_destroy(golden);
    }
}

}  // namespace
}  // namespace qz

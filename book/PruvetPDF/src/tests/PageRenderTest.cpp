// Pages of a document: loading, boxes and rendering into images of every layout, with offsets
// and clips.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "FontLibraryLeaks.h"
#include "PdfDocument.h"
#include "PdfTestSupport.h"
#include "RenderablePage.h"
#include "RenderedImage.h"

// What the font libraries keep for the life of the process (see FontLibraryLeaks.h).
extern "C" const char* __asan_default_options() {
    // AddressSanitizer finds this function by its name at start-up, which is why it needs C
    // linkage and must not be renamed.
    return QZ_FULL_ALLOCATION_STACKS;
}

// LeakSanitizer looks for this name in the same way and leaves out of its report the leaks that
// match the returned patterns.
extern "C" const char* __lsan_default_suppressions() {
    return QZ_FONT_LIBRARY_LEAKS;
}

namespace {

// Gives each test a freshly opened one-page document with its page already loaded and parsed, so
// no test sees state that another left in the page.
class PdfPageTest : public testing::Test {
  protected:
    void SetUp() override {
        pdftest::useEngineStandin();
        document_ = std::make_unique<PruvetPDF::Document>(
            "letter", PruvetPDF::DataSourcePtr(boost::make_shared<pdftest::MemorySource>(
                          pdftest::makePdf({{612, 792, pdftest::drawTextPage}}))));
        page_ = boost::make_shared<PruvetPDF::RenderablePage>(*document_, 0);
        page_->parse();
    }
    void TearDown() override {
        // The page was loaded from the document, so it is let go first.
        page_.reset();
        document_.reset();
    }

    // The page drawn in gray into a white w × h image with the render box, and a clip if given.
    std::vector<unsigned char> renderGray(int w, int h, PruvetPDF::Rect box,
                                          const PruvetPDF::Rect* clip = nullptr) {
        // The cast widens the product before it is taken, so large sizes do not overflow int.
        // Starting from 255 means that a darker byte must come from rendering.
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * h, 255);
        // The image draws straight into the vector's memory, so pixels holds the result without a
        // copy. Format 5 takes one byte per pixel, and a stride of 0 asks for the smallest one
        // that fits.
        PruvetPDF::RenderedImage image(w, h, 5, 0, pixels.data(), 0);
        if (clip) {
            image.render(page_, box, *clip);
        } else {
            image.render(page_, box);
        }
        return pixels;
    }

    std::unique_ptr<PruvetPDF::Document> document_;
    boost::shared_ptr<PruvetPDF::RenderablePage> page_;
};

TEST_F(PdfPageTest, PageBoxIsInHundredthsOfAPoint) {
    const int asked = pdftest::standinCounter("fpdfemb_standin_page_box_count");
    EXPECT_EQ(page_->getBoundingBox(), PruvetPDF::Rect(0, 0, 61200, 79200));
    EXPECT_EQ(page_->getBoundingBox(), PruvetPDF::Rect(0, 0, 61200, 79200));
    EXPECT_EQ(pdftest::standinCounter("fpdfemb_standin_page_box_count"), asked + 1)
        << "the box is asked for once";
    page_->parse();  // the engine answers 7 for a page parsed already: still parsed
    EXPECT_EQ(page_->getWidth(), 61200);
    EXPECT_EQ(page_->getHeight(), 79200);
    EXPECT_EQ(page_->getPageIndex(), 0);
}

TEST_F(PdfPageTest, ContentBoxIsWhatIsDrawn) {
    // One rectangle 100 points from the left and 200 from the top of a 300 × 400 page.
    PruvetPDF::Document document("rectangle",
                                 PruvetPDF::DataSourcePtr(boost::make_shared<pdftest::MemorySource>(
                                     pdftest::makePdf({{300, 400, [](cairo_t* cr, double, double) {
                                                            cairo_rectangle(cr, 100, 200, 50, 60);
                                                            cairo_fill(cr);
                                                        }}}))));
    PruvetPDF::RenderablePage page(document, 0);
    page.parse();
    // Cairo measures y from the top and the box from the bottom. The rectangle ends 200 + 60 = 260
    // points down, which is 400 - 260 = 140 points above the bottom edge, or 14000 hundredths.
    EXPECT_EQ(page.getContentBox(), PruvetPDF::Rect(10000, 14000, 5000, 6000));
    EXPECT_EQ(page.getBoundingBox(), PruvetPDF::Rect(0, 0, 30000, 40000));
}

TEST_F(PdfPageTest, LoadingAPageOutsideTheDocumentThrows) {
    try {
        // The document has one page, so 0 is its only valid index; the failure appears in the
        // constructor, before any parsing.
        PruvetPDF::RenderablePage missing(*document_, 5);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "FPDFEMB_LoadPage failed: 6");
    }
}

TEST_F(PdfPageTest, RenderBoxOffsetsAndClipsCutTheSamePixels) {
    const std::vector<unsigned char> full = renderGray(400, 600, {0, 0, 400, 600});
    // Guards the comparisons below, which two blank images would pass.
    EXPECT_LT(*std::min_element(full.begin(), full.end()), 64) << "something dark was drawn";
    // A negative origin moves the page up and left, so this small image is a window into the full
    // one, starting at column 50 and row 20.
    const std::vector<unsigned char> part = renderGray(100, 80, {-50, -20, 400, 600});
    int differing = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Pixel (0, 0) of the part is compared with index 20 * 400 + 50 = 8050 of the full
            // image. Differences of up to 8 grey levels are not counted.
            differing += std::abs(part[y * 100 + x] - full[(y + 20) * 400 + x + 50]) > 8;
        }
    }
    EXPECT_LE(differing, 10);
    // Position and size, not two corners: the clip covers columns 20 to 79 and rows 30 to 69.
    const PruvetPDF::Rect clip(20, 30, 60, 40);
    const std::vector<unsigned char> clipped = renderGray(400, 600, {0, 0, 400, 600}, &clip);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 400; ++x) {
            bool inside = x >= 20 && x < 80 && y >= 30 && y < 70;
            if (!inside) {
                ASSERT_EQ(clipped[y * 400 + x], 255) << x << "," << y;
            }
        }
    }
    // At least one pixel inside the clip must have changed; otherwise a render that drew nothing
    // would pass the loop above.
    EXPECT_NE(std::count(clipped.begin(), clipped.end(), 255), 400 * 600);
}

TEST_F(PdfPageTest, EveryFormatRendersAndReportsItsPage) {
    for (int format = 0; format <= 5; ++format) {
        SCOPED_TRACE(format);
        // With no buffer given the image supplies its own. At 61 × 79 it is about a tenth of the
        // page's size in points.
        PruvetPDF::RenderedImage image(61, 79, format, 0, nullptr, 0);
        EXPECT_THROW(image.getPageIndex(), std::invalid_argument);
        image.render(page_, {0, 0, 61, 79});
        EXPECT_EQ(image.getPageIndex(), 0);
        const unsigned char* pixels = image.getPixels();
        int dark = 0;
        // Counts bytes and not pixels, so one loop serves layouts with different numbers of bytes
        // per pixel.
        for (int i = 0; i < image.getByteSize(); ++i) dark += pixels[i] < 128;
        EXPECT_GT(dark, 0);
        int x = -1, y = -1;
        // Page coordinates start at the bottom left and image rows at the top, so y = 79200, the
        // top edge of the page, falls on row 0.
        image.getPixelCoordinates(0, 79200, x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        image.getPixelCoordinates(30600, 0, x, y);
        EXPECT_EQ(x, 31);  // half way across (30.5 rounded)
        EXPECT_EQ(y, 79);
        // The limits are the width and height themselves, one past the last column and row, so a
        // result must be checked before it is used as a pixel index.
        image.getPixelCoordinates(1000000, -5000, x, y);
        EXPECT_EQ(x, 61) << "limited to the image";
        EXPECT_EQ(y, 79);
        // After the release the image reports no page again, just as before its first render.
        image.releasePage();
        EXPECT_THROW(image.getPageIndex(), std::invalid_argument);
    }
}

// The scale form draws the page into the image's size times the scales, from (x, y).
TEST_F(PdfPageTest, ScaleFormMatchesTheRenderBox) {
    PruvetPDF::RenderedImage byScale(61, 79, 5, 0, nullptr, 0);
    byScale.render(page_, -10, -5, 2.0, 2.0);
    // The box is the image size times the scale: 61 * 2 = 122 and 79 * 2 = 158, at the same
    // origin. The bytes must then match exactly, with no tolerance.
    const std::vector<unsigned char> byBox = renderGray(61, 79, {-10, -5, 122, 158});
    EXPECT_TRUE(std::equal(byBox.begin(), byBox.end(), byScale.getPixels()));
}

TEST(RenderedImage, ConstructionChecksFormatAndStride) {
    PruvetPDF::RenderedImage gray(10, 10, 5, 0, nullptr, 0);
    EXPECT_EQ(gray.getStride(), 10);
    EXPECT_EQ(gray.getByteSize(), 100);
    // A buffer made by the image itself starts out white, like the one renderGray passes in.
    EXPECT_EQ(std::count(gray.getPixels(), gray.getPixels() + 100, 255), 100);
    auto message = [](int format, int stride) {
        try {
            PruvetPDF::RenderedImage image(10, 10, format, 0, nullptr, stride);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    // Ten pixels of 3 bytes need 30 bytes, so a stride of 2 is refused, while a stride of 0 means
    // that the image works it out.
    EXPECT_EQ(message(0, 2),
              "Stride argument of 2 bytes too small.  Minimum 30 bytes for width of 10 pixels, "
              "at 3 bytes per pixel");
    EXPECT_EQ(message(9, 0), "Unhandled case for bitmap format 9: cannot set bytesPerPixel_");
    // The helper above catches any std::exception and so hides the type; this check pins it to
    // logic_error or a type derived from it.
    EXPECT_THROW(PruvetPDF::RenderedImage(1, 1, 9, 0, nullptr, 0), std::logic_error);
}

TEST(RenderedImage, PixelAccessFollowsTheFormatsByteOrder) {
    PruvetPDF::RenderedImage bgr(2, 2, 3, 0, nullptr, 0);
    bgr.setPixel(1, 0, 1.0, 0.5, 0.0, 1.0);
    unsigned char out[4] = {};
    bgr.getPixel(1, 0, out, 4);
    // Format 3 gives blue first, so red 1.0, green 0.5 and blue 0.0 come back as 0, 127, 255,
    // followed by alpha. Half of 255 is 127.5 and is cut to 127, not rounded up.
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4),
              (std::vector<unsigned char>{0, 127, 255, 255}));
    PruvetPDF::RenderedImage rgb(2, 1, 0, 0, nullptr, 0);
    rgb.fill(1.0, 0.0, 0.5, 1.0);
    std::ostringstream ppm;
    rgb.writePPM(ppm);
    // Each pixel gets its own line with a space after the last number, and alpha is not written.
    EXPECT_EQ(ppm.str(), "P3\n2 1\n255\n255 0 127 \n255 0 127 \n");
    std::ostringstream notRgb;
    // Only the format matters here: the image has valid pixels, but they are in format 3 order.
    EXPECT_THROW(bgr.writePPM(notRgb), std::invalid_argument);
}

}  // namespace

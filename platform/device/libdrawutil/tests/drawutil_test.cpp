// Layouts read from the catalogue, text drawn in rectangles, and gray picture surfaces.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <jpeglib.h>

#include "FontLibraryLeaks.h"
#include "drawutil.h"
#include "mo_catalog.h"

// What the font libraries keep for the life of the process (see FontLibraryLeaks.h).
extern "C" const char* __asan_default_options() {
    // The AddressSanitizer runtime calls this hook by name during start-up, before main, so it has
    // to return text that needs no earlier set-up.
    return QZ_FULL_ALLOCATION_STACKS;
}

extern "C" const char* __lsan_default_suppressions() {
    return QZ_FONT_LIBRARY_LEAKS;
}

namespace {

// One catalogue serves the whole suite, since writing it and binding the domain affects the
// process, while the screen size is set again for each test.
class DrawUtil : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps two test runs at the same time from sharing, or deleting, each
        // other's directory.
        dir = "/tmp/drawutil_" + std::to_string(getpid());
        // Each message id is paired with further ids that add a suffix for its rectangle, colours
        // and font size. "norect" deliberately has no "norect.rect", and the rectangles with three
        // and five numbers are there to be refused.
        drawtest::installCatalog(dir, "drawtest",
                                 {{"a.rect", "10,20,30,40"},
                                  {"three.rect", "1,2,3"},
                                  {"five.rect", "1,2,3,4,5"},
                                  {"letters.fontsize", "abc"},
                                  {"msg", "Page %d of %d"},
                                  {"msg.rect", "0,0,200,100"},
                                  {"msg.textcolorpattern", "0,0,0"},
                                  {"msg.bgcolorpattern", "1,1,1"},
                                  {"msg.fontsize", "20"},
                                  {"bad", "Oops %s"},
                                  {"bad.rect", "0,0,200,100"},
                                  {"norect", "No rectangle"}});
    }
    static void TearDownTestSuite() { (void)system(("rm -rf " + dir).c_str()); }
    // These are globals that the rectangle test leaves at 1264 x 1680, so without this reset the
    // results of later tests would depend on the order they run in.
    void SetUp() override {
        screen_width = 1072;
        screen_height = 1448;
    }
    static std::string dir;
};
std::string DrawUtil::dir;

TEST_F(DrawUtil, RectanglesAreReadInPointsAndScaledOnTheLargeScreen) {
    // At 72 dots per inch a point is one pixel, so the first screen returns the catalogue numbers
    // unchanged. The larger screen's values fit the height ratio 1680 / 1448 = 1.160, cut to whole
    // pixels: 30 gives 34.8 and so 34, where the width ratio 1.179 would give 35.
    struct Row {
        int32_t w, h;
        PixelRect want;
    } rows[] = {{1072, 1448, {10, 20, 30, 40}}, {1264, 1680, {11, 23, 34, 46}}};
    for (const Row& r : rows) {
        screen_width = r.w;
        screen_height = r.h;
        PixelRect rect{};
        ASSERT_EQ(render_utils_image_gettext_pango_rect("a.rect", &rect, 72), 0);
        EXPECT_EQ(rect.x, r.want.x);
        EXPECT_EQ(rect.y, r.want.y);
        EXPECT_EQ(rect.width, r.want.width);
        EXPECT_EQ(rect.height, r.want.height);
    }
    PixelRect rect{};
    // Too few numbers, too many numbers and a null id all give 22, while an id absent from the
    // catalogue gives 2.
    EXPECT_EQ(render_utils_image_gettext_pango_rect("three.rect", &rect, 72), 22);
    EXPECT_EQ(render_utils_image_gettext_pango_rect("five.rect", &rect, 72), 22);
    EXPECT_EQ(render_utils_image_gettext_pango_rect("missing.rect", &rect, 72), 2);
    EXPECT_EQ(render_utils_image_gettext_pango_rect(nullptr, &rect, 72), 22);
    // The slot starts as 1.0f, whose bytes are not all zero, so reading 0 afterwards shows that
    // the call really wrote to it for the text "abc".
    float slot = 1.0f;
    EXPECT_EQ(render_utils_gettext_value("letters.fontsize", &slot, 0), 0);
    int asInt = -1;
    // Copying the bytes reads the slot as an int without breaking the aliasing rules, which a
    // pointer cast would do.
    memcpy(&asInt, &slot, sizeof asInt);
    EXPECT_EQ(asInt, 0);
    EXPECT_EQ(render_utils_gettext_value("a.rect", &slot, 2), 22);
}

// Counts dark and non-transparent pixels inside and outside a rectangle of an ARGB surface.
struct Ink {
    int darkInside = 0, paintedOutside = 0;
};
Ink inkOf(cairo_surface_t* s, int rw, int rh) {
    Ink ink;
    // Cairo may hold back drawing, so the surface must be flushed before its memory is read
    // directly.
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
            uint32_t p;
            // An ARGB32 pixel is one 32-bit word in the machine's byte order, with alpha in the
            // top byte and blue in the lowest.
            memcpy(&p, d + y * stride + 4 * x, 4);
            bool inside = x < rw && y < rh;
            // The alpha test matters because an untouched pixel is 0 and would otherwise pass as
            // dark. Opaque black, 0xff000000, counts; opaque white, 0xffffffff, does not.
            if (inside && (p & 0xff) < 0x80 && (p >> 24) != 0) ++ink.darkInside;
            if (!inside && p != 0) ++ink.paintedOutside;
        }
    return ink;
}

TEST_F(DrawUtil, TranslatedMessagesAreFormattedAndDrawnInTheirRectangle) {
    // The surface is 100 pixels wider and higher than the 200 x 100 rectangle of "msg", so drawing
    // that spills over its right or lower edge lands on pixels that can be counted.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 200);
    cairo_t* cr = cairo_create(s);
    // The trailing 3 and 12 are variable arguments for the two %d conversions of the translation.
    EXPECT_EQ(render_utils_image_gettext_draw_defaults(cr, 1, 0, nullptr, 72, "msg", 3, 12), 0);
    Ink ink = inkOf(s, 200, 100);
    EXPECT_GT(ink.darkInside, 20);
    EXPECT_EQ(ink.paintedOutside, 0);
    DrawTextResult result{};
    EXPECT_EQ(render_utils_image_gettext_draw_defaults_with_message_and_result(
                  cr, 0, 1, nullptr, 72, "msg", "short", &result),
              0);
    EXPECT_EQ(result.lineCount, 1);
    EXPECT_GT(result.logical[2], 0);
    EXPECT_EQ(render_utils_image_gettext_draw_defaults(nullptr, 1, 0, nullptr, 72, "msg", 1, 2),
              22);
    // Both calls return 2 for different reasons: the first id has no translation, the second has
    // one but no rectangle entry.
    EXPECT_EQ(render_utils_image_gettext_draw_defaults(cr, 1, 0, nullptr, 72, "untranslated"), 2);
    EXPECT_EQ(render_utils_image_gettext_draw_defaults(cr, 1, 0, nullptr, 72, "norect"), 2);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

TEST_F(DrawUtil, TranslationWithOtherConversionsIsNotUsedAsTheFormat) {
    // The id "bad" takes no argument while its translation asks for a string: drawing must
    // not read an argument that was never passed.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 200);
    cairo_t* cr = cairo_create(s);
    // Only the return value is checked: the mismatch must not turn into an error, and the text
    // that is drawn is not compared.
    EXPECT_EQ(render_utils_image_gettext_draw_defaults(cr, 1, 0, nullptr, 72, "bad"), 0);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

std::string writeGrayJpeg(int w, int h) {
    std::string path = "/tmp/drawutil_" + std::to_string(getpid()) + ".jpg";
    FILE* f = fopen(path.c_str(), "wb");
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    // The error manager has to be in place before the compressor is created, because libjpeg
    // reports errors through it from that call on.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    // The defaults are derived from the input colour space, so that field must be set first.
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(w, 90);
    // Each call to jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fclose(f);
    return path;
}

TEST_F(DrawUtil, PictureSurfacesOwnTheirPixels) {
    std::string path = writeGrayJpeg(21, 5);
    cairo_surface_t* s = cairo_image_surface_create_from_image(path.c_str(), 1);
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 21);
    // A width of 21 rounded up to a multiple of 4 gives 24.
    EXPECT_EQ(cairo_image_surface_get_stride(s), 24);
    // Byte 30 is row 1, column 6, because 30 - 24 = 6, so this also shows that the rows follow the
    // stride. The tolerance of 2 allows for JPEG loss.
    EXPECT_NEAR(cairo_image_surface_get_data(s)[30], 90, 2);
    cairo_surface_destroy(s);
    cairo_surface_t* none = cairo_image_surface_create_from_image(path.c_str(), 7);
    EXPECT_EQ(cairo_image_surface_get_width(none), 0);
    cairo_surface_destroy(none);
    unlink(path.c_str());
}

}  // namespace

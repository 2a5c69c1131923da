// Tests of glyph runs written straight into image surfaces: every pixel as cairo_show_glyphs
// leaves it (faces, sizes, colours, overlapping glyphs, translations, clips, pixel formats),
// and the runs it must leave to cairo untouched.
#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "qz/fonts/GlyphRunBlit.h"

namespace qz::fontaccess {
namespace {

using testing::deviceFont;

// A FreeType face as a cairo font face, the face freed with it.
class TestFace {
  public:
    explicit TestFace(const std::string& path) {
        // One library for the process: cairo may free a face after the test that made it.
        static FT_Library library = [] {
            FT_Library made = nullptr;
            return FT_Init_FreeType(&made) == 0 ? made : nullptr;
        }();
        if (library == nullptr) return;
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return;
        face_ = face;
        fontFace_ = cairo_ft_font_face_create_for_ft_face(face, 0);
        static cairo_user_data_key_t key;
        cairo_font_face_set_user_data(fontFace_, &key, face,
                                      [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
    }
    ~TestFace() {
        if (fontFace_ != nullptr) cairo_font_face_destroy(fontFace_);
    }
    TestFace(const TestFace&) = delete;
    TestFace& operator=(const TestFace&) = delete;

    // The face at the size in pixels; the caller destroys it.
    cairo_scaled_font_t* scaled(double size) const {
        cairo_matrix_t matrix, ctm;
        cairo_matrix_init_scale(&matrix, size, size);
        cairo_matrix_init_identity(&ctm);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_scaled_font_t* font = cairo_scaled_font_create(fontFace_, &matrix, &ctm, options);
        cairo_font_options_destroy(options);
        return font;
    }
    // The glyphs of the text from x along the baseline y, each advance changed by spacing.
    std::vector<cairo_glyph_t> run(cairo_scaled_font_t* font, const char* text, double x, double y,
                                   double spacing) const {
        std::vector<cairo_glyph_t> glyphs;
        for (const char* c = text; *c != 0; ++c) {
            cairo_glyph_t g{FT_Get_Char_Index(face_, static_cast<FT_ULong>(*c)), x, y};
            cairo_text_extents_t extents;
            cairo_scaled_font_glyph_extents(font, &g, 1, &extents);
            glyphs.push_back(g);
            x += extents.x_advance + spacing;
        }
        return glyphs;
    }
    bool ok() const { return fontFace_ != nullptr; }

  private:
    FT_Face face_ = nullptr;
    cairo_font_face_t* fontFace_ = nullptr;
};

// A surface of the format filled with the colour.
cairo_surface_t* filledSurface(cairo_format_t format, uint32_t argb) {
    cairo_surface_t* surface = cairo_image_surface_create(format, 600, 90);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0,
                          (argb & 0xff) / 255.0, (argb >> 24) / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return surface;
}

// The surface's pixel words, row by row.
std::vector<uint32_t> pixelsOf(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(out.data() + static_cast<size_t>(y) * width, data + y * stride,
                    static_cast<size_t>(width) * 4);
    }
    return out;
}

struct DrawCase {
    const char* name;
    const char* font;
    double size;     // pixels
    double spacing;  // added to each advance; negative makes the glyphs meet
    double x, y;     // the run's start in user space
    double tx, ty;   // the translation before drawing
    uint32_t color;  // opaque ARGB
    cairo_format_t format;
    uint32_t background;
    bool clipped;  // a whole-pixel clip rectangle across the run
};

class GlyphRunBlitDraws : public ::testing::TestWithParam<DrawCase> {};

// Draws the run on two equal surfaces, through cairo and straight; both must come out equal
// to the last bit, and the straight draw must have been taken.
TEST_P(GlyphRunBlitDraws, EveryPixelAsCairoDrawsIt) {
    const DrawCase& c = GetParam();
    TestFace face(deviceFont(c.font));
    ASSERT_TRUE(face.ok()) << c.font;
    cairo_scaled_font_t* font = face.scaled(c.size);
    ASSERT_EQ(cairo_scaled_font_status(font), CAIRO_STATUS_SUCCESS);
    GlyphCoverageCache cache(font);
    // Twice over, the second time from the kept coverages.
    for (int pass = 0; pass < 2; ++pass) {
        cairo_surface_t* expected = filledSurface(c.format, c.background);
        cairo_surface_t* actual = filledSurface(c.format, c.background);
        const std::vector<cairo_glyph_t> glyphs =
            face.run(font, "Waving flags, AVAst fij {Q}|", c.x, c.y, c.spacing);
        bool drawn = false;
        for (cairo_surface_t* surface : {expected, actual}) {
            cairo_t* cr = cairo_create(surface);
            cairo_translate(cr, c.tx, c.ty);
            if (c.clipped) {
                cairo_rectangle(cr, 30 - c.tx, 10 - c.ty, 70, 40);
                cairo_clip(cr);
            }
            cairo_set_source_rgb(cr, ((c.color >> 16) & 0xff) / 255.0,
                                 ((c.color >> 8) & 0xff) / 255.0, (c.color & 0xff) / 255.0);
            cairo_set_scaled_font(cr, font);
            if (surface == expected) {
                cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
            } else {
                drawn = cache.draw(cr, glyphs.data(), static_cast<int>(glyphs.size()));
            }
            cairo_destroy(cr);
        }
        EXPECT_TRUE(drawn) << c.name << ": the straight draw was refused";
        const std::vector<uint32_t> want = pixelsOf(expected);
        const std::vector<uint32_t> got = pixelsOf(actual);
        size_t differing = 0;
        for (size_t i = 0; i < want.size(); ++i) differing += want[i] != got[i];
        EXPECT_EQ(differing, 0u) << c.name << " pass " << pass;
        cairo_surface_destroy(expected);
        cairo_surface_destroy(actual);
    }
    cairo_scaled_font_destroy(font);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, GlyphRunBlitDraws,
    ::testing::Values(DrawCase{"cff_text_size", "Georgia.ttf", 23.19, 0, 3.3, 40.6, 0, 0,
                               0xff000000, CAIRO_FORMAT_RGB24, 0xffffffff, false},
                      DrawCase{"cff_glyphs_meet", "Georgia.ttf", 23.19, -3.1, 2.7, 40.2, 0, 0,
                               0xff000000, CAIRO_FORMAT_RGB24, 0xffffffff, false},
                      DrawCase{"truetype_small_grey", "Solvenda-Regular.ttf", 11.5, 0.25, 1.5, 20.5,
                               0, 0, 0xff808080, CAIRO_FORMAT_RGB24, 0xffffffff, false},
                      DrawCase{"truetype_large_colour_on_colour", "Solvenda-Regular.ttf", 41, -6,
                               0.4, 60.1, 0, 0, 0xffc02010, CAIRO_FORMAT_RGB24, 0xff30a0e0, false},
                      DrawCase{"translated", "Georgia.ttf", 17, -1.5, 0.45, 0.5, 4.25, 30.75,
                               0xff000000, CAIRO_FORMAT_RGB24, 0xffffffff, false},
                      DrawCase{"clipped_across_glyphs", "Georgia.ttf", 30, -4, 2.2, 45.5, 0, 0,
                               0xff102030, CAIRO_FORMAT_RGB24, 0xffffffff, true},
                      DrawCase{"translated_and_clipped", "Solvenda-Regular.ttf", 26, -5, 1.1, 5.6,
                               7, 33, 0xff000000, CAIRO_FORMAT_RGB24, 0xffe0e0e0, true},
                      DrawCase{"argb_half_transparent_background", "Georgia.ttf", 23.19, -2, 2.5,
                               40.5, 0, 0, 0xff000000, CAIRO_FORMAT_ARGB32, 0x80406080, false}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

struct DeclineCase {
    const char* name;
    // Changes the context so that the straight draw must not be taken.
    void (*prepare)(cairo_t* cr);
};

class GlyphRunBlitDeclines : public ::testing::TestWithParam<DeclineCase> {};

// A run whose outcome might differ from cairo's is refused with the surface untouched.
TEST_P(GlyphRunBlitDeclines, AndLeavesTheSurfaceAsItWas) {
    const DeclineCase& c = GetParam();
    TestFace face(deviceFont("Georgia.ttf"));
    ASSERT_TRUE(face.ok());
    cairo_scaled_font_t* font = face.scaled(20);
    GlyphCoverageCache cache(font);
    cairo_surface_t* surface = filledSurface(CAIRO_FORMAT_RGB24, 0xffffffff);
    const std::vector<uint32_t> before = pixelsOf(surface);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    c.prepare(cr);
    cairo_set_scaled_font(cr, font);
    const std::vector<cairo_glyph_t> glyphs = face.run(font, "Refused", 5, 40, 0);
    EXPECT_FALSE(cache.draw(cr, glyphs.data(), static_cast<int>(glyphs.size()))) << c.name;
    cairo_destroy(cr);
    EXPECT_EQ(pixelsOf(surface), before) << c.name;
    cairo_surface_destroy(surface);
    cairo_scaled_font_destroy(font);
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, GlyphRunBlitDeclines,
    ::testing::Values(
        DeclineCase{"rotated", [](cairo_t* cr) { cairo_rotate(cr, 0.3); }},
        DeclineCase{"scaled", [](cairo_t* cr) { cairo_scale(cr, 1.5, 1.5); }},
        DeclineCase{"translucent", [](cairo_t* cr) { cairo_set_source_rgba(cr, 0, 0, 0, 0.5); }},
        DeclineCase{"between_bytes", [](cairo_t* cr) { cairo_set_source_rgb(cr, 0.3337, 0, 0); }},
        DeclineCase{"other_operator",
                    [](cairo_t* cr) { cairo_set_operator(cr, CAIRO_OPERATOR_XOR); }},
        DeclineCase{"part_pixel_clip",
                    [](cairo_t* cr) {
                        cairo_rectangle(cr, 10.5, 10, 100, 50);
                        cairo_clip(cr);
                    }},
        DeclineCase{"round_clip",
                    [](cairo_t* cr) {
                        cairo_arc(cr, 50, 40, 30, 0, 6.3);
                        cairo_clip(cr);
                    }},
        DeclineCase{"inside_a_group", [](cairo_t* cr) { cairo_push_group(cr); }},
        DeclineCase{"pattern_source",
                    [](cairo_t* cr) {
                        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 100, 0);
                        cairo_set_source(cr, p);
                        cairo_pattern_destroy(p);
                    }},
        DeclineCase{"run_off_the_surface", [](cairo_t* cr) { cairo_translate(cr, -1000, 0); }}),
    [](const ::testing::TestParamInfo<DeclineCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz::fontaccess

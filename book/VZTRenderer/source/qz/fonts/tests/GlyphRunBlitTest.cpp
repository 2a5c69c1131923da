// Tests of glyph runs written straight into image surfaces: every pixel as cairo_show_glyphs
// leaves it (faces, sizes, colours, overlapping glyphs, translations, clips, pixel formats, and
// the hinting, antialiasing and synthetic styles our fonts are made with), and the runs it must
// leave to cairo untouched.
#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "qz/fonts/GlyphRunBlit.h"

namespace qz::fontaccess {
namespace {

using testing::deviceFont;

// How a test font is made: cairo's defaults where left alone, else what our fonts set.
struct FontSettings {
    cairo_hint_style_t hintStyle = CAIRO_HINT_STYLE_DEFAULT;
    cairo_hint_metrics_t hintMetrics = CAIRO_HINT_METRICS_DEFAULT;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    double stretch = 1;     // the glyphs' widths scaled by it
    double slant = 0;       // the font matrix's shear (a synthetic italic)
    bool embolden = false;  // a synthetic bold of the outlines
    int boldOffset = 0;     // the run drawn again this many pixels right, as a synthetic bold
};

// A FreeType face as a cairo font face, the face freed with it.
class TestFace {
  public:
    explicit TestFace(const std::string& path, const FontSettings& settings = {})
        : settings_(settings) {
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
        if (settings_.embolden)
            cairo_ft_font_face_set_synthesize(fontFace_, CAIRO_FT_SYNTHESIZE_BOLD);
        static cairo_user_data_key_t key;
        cairo_font_face_set_user_data(fontFace_, &key, face,
                                      [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
    }
    ~TestFace() {
        if (fontFace_ != nullptr) cairo_font_face_destroy(fontFace_);
    }
    TestFace(const TestFace&) = delete;
    TestFace& operator=(const TestFace&) = delete;

    // The face at the size in pixels, with the settings; the caller destroys it.
    cairo_scaled_font_t* scaled(double size) const {
        cairo_matrix_t matrix, ctm;
        cairo_matrix_init_scale(&matrix, size * settings_.stretch, size);
        matrix.xy = settings_.slant;
        cairo_matrix_init_identity(&ctm);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, settings_.hintStyle);
        cairo_font_options_set_hint_metrics(options, settings_.hintMetrics);
        cairo_font_options_set_antialias(options, settings_.antialias);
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
    FontSettings settings_;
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

// The image's bytes, row by row, the padding at the end of each row included.
std::vector<uint8_t> bytesOf(cairo_surface_t* image) {
    cairo_surface_flush(image);
    const uint8_t* data = cairo_image_surface_get_data(image);
    const size_t size = static_cast<size_t>(cairo_image_surface_get_stride(image)) *
                        static_cast<size_t>(cairo_image_surface_get_height(image));
    return {data, data + size};
}

// How many bytes differ between two images of one format and size.
size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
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
    bool clipped;           // a whole-pixel clip rectangle across the run
    FontSettings settings;  // how the font is made
};

class GlyphRunBlitDraws : public ::testing::TestWithParam<DrawCase> {};

// Draws the run on two equal surfaces, through cairo and straight; both must come out equal
// to the last bit, and the straight draw must have been taken.
TEST_P(GlyphRunBlitDraws, EveryPixelAsCairoDrawsIt) {
    const DrawCase& c = GetParam();
    TestFace face(deviceFont(c.font), c.settings);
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
        bool drawn = true;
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
            std::vector<cairo_glyph_t> run = glyphs;
            const int times = c.settings.boldOffset != 0 ? 2 : 1;
            for (int time = 0; time < times; ++time) {
                if (surface == expected) {
                    cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
                } else {
                    drawn = cache.draw(cr, run.data(), static_cast<int>(run.size())) && drawn;
                }
                for (cairo_glyph_t& g : run) g.x += c.settings.boldOffset;
            }
            cairo_destroy(cr);
        }
        EXPECT_TRUE(drawn) << c.name << ": the straight draw was refused";
        EXPECT_EQ(differing(bytesOf(expected), bytesOf(actual)), 0u) << c.name << " pass " << pass;
        cairo_surface_destroy(expected);
        cairo_surface_destroy(actual);
    }
    cairo_scaled_font_destroy(font);
}

// Our fonts' settings: hinted slightly or fully, or unhinted with unhinted metrics; stretched;
// slanted; emboldened in the outlines or by a second run a pixel to the right. And without
// antialiasing, which the straight draw takes as well.
const FontSettings kPlain{};
const FontSettings kHintedSlightly{.hintStyle = CAIRO_HINT_STYLE_SLIGHT};
const FontSettings kHintedFully{.hintStyle = CAIRO_HINT_STYLE_FULL};
const FontSettings kUnhinted{.hintStyle = CAIRO_HINT_STYLE_NONE,
                             .hintMetrics = CAIRO_HINT_METRICS_OFF};
const FontSettings kNarrow{.stretch = 0.75};
const FontSettings kWideUnhinted{
    .hintStyle = CAIRO_HINT_STYLE_NONE, .hintMetrics = CAIRO_HINT_METRICS_OFF, .stretch = 1.25};
const FontSettings kSlanted{.slant = -6};
const FontSettings kEmboldened{.embolden = true};
const FontSettings kBoldByOffset{.boldOffset = 1};
const FontSettings kEverySyntheticStyle{.hintStyle = CAIRO_HINT_STYLE_NONE,
                                        .hintMetrics = CAIRO_HINT_METRICS_OFF,
                                        .stretch = 0.8,
                                        .slant = -6,
                                        .embolden = true,
                                        .boldOffset = 1};
const FontSettings kAliased{.antialias = CAIRO_ANTIALIAS_NONE};

INSTANTIATE_TEST_SUITE_P(
    Runs, GlyphRunBlitDraws,
    ::testing::Values(DrawCase{"cff_text_size", "Georgia.ttf", 23.19, 0, 3.3, 40.6, 0, 0,
                               0xff000000, CAIRO_FORMAT_RGB24, 0xffffffff, false, kPlain},
                      DrawCase{"cff_glyphs_meet", "Georgia.ttf", 23.19, -3.1, 2.7, 40.2, 0, 0,
                               0xff000000, CAIRO_FORMAT_RGB24, 0xffffffff, false, kPlain},
                      DrawCase{"truetype_small_grey", "Solvenda-Regular.ttf", 11.5, 0.25, 1.5, 20.5,
                               0, 0, 0xff808080, CAIRO_FORMAT_RGB24, 0xffffffff, false, kPlain},
                      DrawCase{"truetype_large_colour_on_colour", "Solvenda-Regular.ttf", 41, -6,
                               0.4, 60.1, 0, 0, 0xffc02010, CAIRO_FORMAT_RGB24, 0xff30a0e0, false,
                               kPlain},
                      DrawCase{"translated", "Georgia.ttf", 17, -1.5, 0.45, 0.5, 4.25, 30.75,
                               0xff000000, CAIRO_FORMAT_RGB24, 0xffffffff, false, kPlain},
                      DrawCase{"clipped_across_glyphs", "Georgia.ttf", 30, -4, 2.2, 45.5, 0, 0,
                               0xff102030, CAIRO_FORMAT_RGB24, 0xffffffff, true, kPlain},
                      DrawCase{"translated_and_clipped", "Solvenda-Regular.ttf", 26, -5, 1.1, 5.6,
                               7, 33, 0xff000000, CAIRO_FORMAT_RGB24, 0xffe0e0e0, true, kPlain},
                      DrawCase{"argb_half_transparent_background", "Georgia.ttf", 23.19, -2, 2.5,
                               40.5, 0, 0, 0xff000000, CAIRO_FORMAT_ARGB32, 0x80406080, false,
                               kPlain}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    FontSettings, GlyphRunBlitDraws,
    ::testing::Values(
        DrawCase{"hinted_slightly", "Solvenda-Regular.ttf", 15.5, 0.3, 2.4, 30.6, 0, 0, 0xff000000,
                 CAIRO_FORMAT_RGB24, 0xffffffff, false, kHintedSlightly},
        DrawCase{"hinted_fully", "Georgia.ttf", 21, -2.2, 1.6, 40.4, 0, 0, 0xff202020,
                 CAIRO_FORMAT_RGB24, 0xffffffff, false, kHintedFully},
        DrawCase{"unhinted_fractional_metrics", "Georgia.ttf", 19.37, -0.73, 2.37, 40.61, 0, 0,
                 0xff000000, CAIRO_FORMAT_RGB24, 0xffffffff, false, kUnhinted},
        DrawCase{"stretched_narrow", "Solvenda-Regular.ttf", 27, -1.2, 0.6, 45.3, 0, 0, 0xff000000,
                 CAIRO_FORMAT_RGB24, 0xffffffff, false, kNarrow},
        DrawCase{"stretched_wide_unhinted", "Georgia.ttf", 22, -2.5, 1.3, 40.5, 0, 0, 0xff303060,
                 CAIRO_FORMAT_ARGB32, 0xfff0f0f0, false, kWideUnhinted},
        DrawCase{"slanted", "Georgia.ttf", 24, -2, 8.2, 45.5, 0, 0, 0xff000000, CAIRO_FORMAT_RGB24,
                 0xffffffff, false, kSlanted},
        DrawCase{"emboldened_outlines", "Georgia.ttf", 23.19, -1, 2.5, 40.5, 0, 0, 0xff000000,
                 CAIRO_FORMAT_RGB24, 0xffffffff, true, kEmboldened},
        DrawCase{"emboldened_by_a_second_run", "Solvenda-Regular.ttf", 20, 0.5, 1.5, 40.5, 0, 0,
                 0xff000000, CAIRO_FORMAT_RGB24, 0xffffffff, false, kBoldByOffset},
        DrawCase{"every_synthetic_style_unhinted", "Solvenda-Regular.ttf", 18.3, -1.1, 9.1, 35.4, 0,
                 0, 0xff000000, CAIRO_FORMAT_RGB24, 0xffffffff, false, kEverySyntheticStyle},
        DrawCase{"not_antialiased", "Georgia.ttf", 23.19, 0, 3.3, 40.6, 0, 0, 0xff000000,
                 CAIRO_FORMAT_RGB24, 0xffffffff, false, kAliased},
        DrawCase{"not_antialiased_glyphs_meet_clipped", "Solvenda-Regular.ttf", 30, -5, 2.2, 45.5,
                 0, 0, 0xff406080, CAIRO_FORMAT_ARGB32, 0x80ffffff, true, kAliased}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

struct DeclineCase {
    const char* name;
    // Changes the context, its font set, so that the straight draw must not be taken.
    void (*prepare)(cairo_t* cr) = nullptr;
    cairo_format_t format = CAIRO_FORMAT_RGB24;
    // The surface the context draws on, made over the image (the image itself when null).
    cairo_surface_t* (*target)(cairo_surface_t* image) = nullptr;
    // When set, the context's font is this face's, not the face the coverages are kept for.
    const char* contextFont = nullptr;
};

class GlyphRunBlitDeclines : public ::testing::TestWithParam<DeclineCase> {};

// A run whose outcome might differ from cairo's is refused with the image untouched, so that
// cairo drawing it next leaves every byte as cairo alone leaves it.
TEST_P(GlyphRunBlitDeclines, AndLeaveTheRunToCairo) {
    const DeclineCase& c = GetParam();
    TestFace face(deviceFont("Georgia.ttf"));
    ASSERT_TRUE(face.ok());
    TestFace other(deviceFont(c.contextFont != nullptr ? c.contextFont : "Georgia.ttf"));
    ASSERT_TRUE(other.ok()) << c.contextFont;
    cairo_scaled_font_t* font = face.scaled(20);
    cairo_scaled_font_t* contextFont =
        c.contextFont != nullptr ? other.scaled(20) : cairo_scaled_font_reference(font);
    GlyphCoverageCache cache(font);
    // Clear where the format keeps coverage alone, else white.
    const bool alphaOnly = c.format == CAIRO_FORMAT_A8 || c.format == CAIRO_FORMAT_A1;
    const uint32_t background = alphaOnly ? 0 : 0xffffffff;
    cairo_surface_t* expected = filledSurface(c.format, background);
    cairo_surface_t* actual = filledSurface(c.format, background);
    const std::vector<cairo_glyph_t> glyphs = face.run(font, "Refused, AVAst", 5, 35, -1);
    const int count = static_cast<int>(glyphs.size());
    for (cairo_surface_t* image : {expected, actual}) {
        cairo_surface_t* target =
            c.target != nullptr ? c.target(image) : cairo_surface_reference(image);
        cairo_t* cr = cairo_create(target);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_scaled_font(cr, contextFont);
        if (c.prepare != nullptr) c.prepare(cr);
        if (image == actual) {
            const std::vector<uint8_t> before = bytesOf(image);
            EXPECT_FALSE(cache.draw(cr, glyphs.data(), count)) << c.name;
            EXPECT_EQ(differing(bytesOf(image), before), 0u) << c.name << ": drawn when refused";
        }
        cairo_show_glyphs(cr, glyphs.data(), count);
        cairo_destroy(cr);
        cairo_surface_destroy(target);
    }
    EXPECT_EQ(differing(bytesOf(expected), bytesOf(actual)), 0u) << c.name;
    cairo_surface_destroy(expected);
    cairo_surface_destroy(actual);
    cairo_scaled_font_destroy(contextFont);
    cairo_scaled_font_destroy(font);
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, GlyphRunBlitDeclines,
    ::testing::Values(
        DeclineCase{.name = "rotated", .prepare = [](cairo_t* cr) { cairo_rotate(cr, 0.3); }},
        DeclineCase{.name = "scaled", .prepare = [](cairo_t* cr) { cairo_scale(cr, 1.5, 1.5); }},
        DeclineCase{.name = "translucent",
                    .prepare = [](cairo_t* cr) { cairo_set_source_rgba(cr, 0, 0, 0, 0.5); }},
        DeclineCase{.name = "between_bytes",
                    .prepare = [](cairo_t* cr) { cairo_set_source_rgb(cr, 0.3337, 0, 0); }},
        DeclineCase{.name = "other_operator",
                    .prepare = [](cairo_t* cr) { cairo_set_operator(cr, CAIRO_OPERATOR_XOR); }},
        DeclineCase{.name = "part_pixel_clip",
                    .prepare =
                        [](cairo_t* cr) {
                            cairo_rectangle(cr, 10.5, 10, 100, 50);
                            cairo_clip(cr);
                        }},
        DeclineCase{.name = "round_clip",
                    .prepare =
                        [](cairo_t* cr) {
                            cairo_arc(cr, 50, 40, 30, 0, 6.3);
                            cairo_clip(cr);
                        }},
        DeclineCase{.name = "inside_a_group", .prepare = [](cairo_t* cr) { cairo_push_group(cr); }},
        DeclineCase{.name = "pattern_source",
                    .prepare =
                        [](cairo_t* cr) {
                            cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 100, 0);
                            cairo_set_source(cr, p);
                            cairo_pattern_destroy(p);
                        }},
        DeclineCase{.name = "run_off_the_surface",
                    .prepare = [](cairo_t* cr) { cairo_translate(cr, -1000, 0); }},
        DeclineCase{.name = "subpixel_antialiasing",
                    .prepare =
                        [](cairo_t* cr) {
                            cairo_font_options_t* options = cairo_font_options_create();
                            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_SUBPIXEL);
                            cairo_set_font_options(cr, options);
                            cairo_font_options_destroy(options);
                        }},
        DeclineCase{.name = "font_matrix_translated",
                    .prepare =
                        [](cairo_t* cr) {
                            cairo_matrix_t matrix;
                            cairo_get_font_matrix(cr, &matrix);
                            matrix.x0 = 2;
                            cairo_set_font_matrix(cr, &matrix);
                        }},
        DeclineCase{.name = "device_offset",
                    .target =
                        [](cairo_surface_t* image) {
                            cairo_surface_set_device_offset(image, 3, 2);
                            return cairo_surface_reference(image);
                        }},
        DeclineCase{.name = "device_scale",
                    .target =
                        [](cairo_surface_t* image) {
                            cairo_surface_set_device_scale(image, 2, 2);
                            return cairo_surface_reference(image);
                        }},
        DeclineCase{.name = "alpha_8_bits", .format = CAIRO_FORMAT_A8},
        DeclineCase{.name = "alpha_1_bit", .format = CAIRO_FORMAT_A1},
        DeclineCase{.name = "rgb_16_bits", .format = CAIRO_FORMAT_RGB16_565},
        DeclineCase{.name = "rgb_30_bits", .format = CAIRO_FORMAT_RGB30},
        DeclineCase{.name = "another_face", .contextFont = "Solvenda-Regular.ttf"},
        DeclineCase{.name = "not_an_image",
                    .target =
                        [](cairo_surface_t* image) {
                            return cairo_surface_create_for_rectangle(image, 4, 3, 500, 80);
                        }}),
    [](const ::testing::TestParamInfo<DeclineCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz::fontaccess

// Thread test of the glyph coverages kept per font: threads drawing runs of one font at once,
// each on its own surface, while the coverages are taken and dropped for room.
#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <thread>
#include <vector>

#include "qz/fonts/GlyphRunBlit.h"

namespace qz::fontaccess {
namespace {

// The pixels of a run drawn on a clear surface through the cache; empty when it was refused.
std::vector<uint8_t> drawnRun(GlyphCoverageCache& cache, cairo_scaled_font_t* font,
                              uint32_t firstGlyph) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 60);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_scaled_font(cr, font);
    std::vector<cairo_glyph_t> glyphs;
    for (uint32_t i = 0; i < 24; ++i) glyphs.push_back({firstGlyph + i, 4.3 + 15.5 * i, 40.5});
    const bool drawn = cache.draw(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<uint8_t> out;
    if (drawn) {
        const uint8_t* data = cairo_image_surface_get_data(surface);
        out.assign(data, data + cairo_image_surface_get_stride(surface) * 60);
    }
    cairo_surface_destroy(surface);
    return out;
}

TEST(GlyphRunBlitContention, ThreadsDrawingOneFontGetTheSamePixels) {
    // The library stays for the process: cairo may free the face after the test.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    ASSERT_NE(library, nullptr);
    FT_Face face = nullptr;
    const std::string path = std::string(QZ_DEVICE_FONT_DIR) + "/Georgia.ttf";
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    static cairo_user_data_key_t key;
    cairo_font_face_set_user_data(fontFace, &key, face,
                                  [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
    cairo_matrix_t matrix, ctm;
    cairo_matrix_init_scale(&matrix, 22, 22);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_t* font = cairo_scaled_font_create(fontFace, &matrix, &ctm, options);
    cairo_font_options_destroy(options);
    {
        GlyphCoverageCache cache(font);
        // Runs over more glyphs than the cache keeps, so that it is emptied while others draw.
        constexpr int kRuns = 120;
        std::vector<std::vector<uint8_t>> alone;
        for (int r = 0; r < kRuns; ++r) {
            alone.push_back(drawnRun(cache, font, 3 + static_cast<uint32_t>(r) * 20));
            ASSERT_FALSE(alone.back().empty());
        }
        std::vector<std::thread> threads;
        std::vector<int> mismatches(4, 0);
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int r = 0; r < kRuns; ++r) {
                    const int run = (r * 7 + t * 31) % kRuns;
                    if (drawnRun(cache, font, 3 + static_cast<uint32_t>(run) * 20) !=
                        alone[static_cast<size_t>(run)]) {
                        ++mismatches[static_cast<size_t>(t)];
                    }
                }
            });
        }
        for (std::thread& th : threads) th.join();
        EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    }
    cairo_scaled_font_destroy(font);
    cairo_font_face_destroy(fontFace);
}

}  // namespace
}  // namespace qz::fontaccess

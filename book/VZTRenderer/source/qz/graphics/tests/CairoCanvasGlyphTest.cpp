// Tests of glyph runs drawn on the Cairo canvas, filled and outlined, compared with Cairo's
// own glyph drawing.
#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qz/fonts/CairoFont.h"
#include "qz/fonts/FontSetup.h"
#include "qz/graphics/CairoCanvas.h"

namespace {

using qz::TextPaint;
using qz::fontaccess::GlyphRecord;

// Every glyph run is drawn twice, by the canvas into one buffer and by plain cairo calls into
// another that starts out equal, and the two are compared byte by byte. Pair owns both buffers
// with their contexts; the fixture supplies the run, the font instance under test and a reference
// font opened separately from the same file. Direct drawing is compared with cairo's glyph
// drawing, and outlined drawing with cairo's glyph path. The last test checks that runs which
// cannot be drawn change no pixel.
constexpr int kW = 120;
constexpr int kH = 48;
constexpr double kPi = 3.14159265358979323846;

// Both the font factory and the reference face open this path, so the two sides draw the same
// glyph shapes. The build has to define QZ_DEVICE_FONT_DIR as a string.
const std::string& fontPath() {
    static const std::string path = std::string(QZ_DEVICE_FONT_DIR) + "/Solvenda-Regular.ttf";
    return path;
}

// A FreeType library for the reference faces, kept for the whole run.
FT_Library referenceLibrary() {
    // Created on first use and not released, because cairo may keep a scaled font, and with it the
    // face, after the last reference is dropped; a face must not outlive its library.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return library;
}

void releaseFtFace(void* face) {
    FT_Done_Face(static_cast<FT_Face>(face));
}

// A face opened straight from the file and sized as `like`.
cairo_scaled_font_t* referenceFont(cairo_scaled_font_t* like) {
    FT_Face face = nullptr;
    if (FT_New_Face(referenceLibrary(), fontPath().c_str(), 0, &face) != 0) return nullptr;
    // Cairo does not take ownership of the FreeType face, which has to live as long as the font
    // face using it. Attaching it as user data makes cairo call releaseFtFace when the font face
    // itself goes away.
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    // Cairo identifies user data by the key's address, hence a static object whose contents do not
    // matter.
    static const cairo_user_data_key_t key{};
    cairo_font_face_set_user_data(fontFace, &key, face, releaseFtFace);
    cairo_matrix_t fontMatrix;
    cairo_matrix_t ctm;
    // Size, transformation and font options are all copied from the tested font; a difference in
    // hinting or antialiasing alone would break the byte comparison.
    cairo_scaled_font_get_font_matrix(like, &fontMatrix);
    cairo_scaled_font_get_ctm(like, &ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_get_font_options(like, options);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(fontFace, &fontMatrix, &ctm, options);
    cairo_font_options_destroy(options);
    // The scaled font holds its own reference to the font face, so this one can be dropped. The
    // returned scaled font belongs to the caller.
    cairo_font_face_destroy(fontFace);
    return scaled;
}

// A font instance of another back end: it only hands out the outlines of a Cairo instance.
class OutlineOnlyInstance : public qz::fontaccess::FontInstance {
  public:
    // Keeps just a reference, so the wrapped instance has to outlive this object.
    explicit OutlineOnlyInstance(qz::fontaccess::FontInstance& outlines)
        : FontInstance(outlines.getFont(), 0, 0), outlines_(outlines) {}
    bool getGlyphOutline(uint32_t glyph, qz::fontaccess::GlyphOutline& outline) override {
        return outlines_.getGlyphOutline(glyph, outline);
    }
    // Being called here is itself a failure: for a font that is not a Cairo instance, the run must
    // be built from getGlyphOutline().
    bool drawGlyphs(std::shared_ptr<qz::fontaccess::GraphicsContext>, uint32_t, const GlyphRecord*,
                    int, int) override {
        ADD_FAILURE() << "only a Cairo instance draws itself";
        return false;
    }
    bool isValid() override { return true; }
    bool isEquivalent(const FontInstance&) override { return false; }
    int getGlyphCount() override { return outlines_.getGlyphCount(); }
    uint32_t getGlyphIndex(uint32_t c) override { return outlines_.getGlyphIndex(c); }
    // The metrics below are fixed values. A run's pen positions come from its glyph records, so
    // the expected picture does not depend on them.
    float getAscent() override { return 0; }
    float getDescent() override { return 0; }
    float getUnderlineThickness() override { return 0; }
    float getUnderlinePosition() override { return 0; }
    float getStrikeoutThickness() override { return 0; }
    float getStrikeoutPosition() override { return 0; }
    float getXHeight() override { return 0; }
    float getSize() override { return outlines_.getSize(); }
    float getScaleX() override { return 1; }
    float getScaleY() override { return 1; }
    bool isHinted() override { return false; }
    bool getGlyphExtents(uint32_t, qz::fontaccess::GlyphExtents&) override { return false; }
    float getAdvance(uint32_t) override { return 0; }
    // Leaves the caller's arrays unwritten.
    void getAdvances(uint32_t, float*, float*) override {}

  private:
    qz::fontaccess::FontInstance& outlines_;
};

// A canvas over a host context and a plain Cairo context over two buffers that start equal.
struct Pair {
    // Every byte starts as 0xE0, including the unused fourth byte of each pixel, because same()
    // compares whole buffers. Both vectors come before the surfaces that point into them.
    std::vector<uint8_t> mine = std::vector<uint8_t>(kW * kH * 4, 0xE0);
    std::vector<uint8_t> theirs = std::vector<uint8_t>(kW * kH * 4, 0xE0);
    cairo_surface_t* mineSurface;
    cairo_t* host;
    std::shared_ptr<qz::__AbstractCanvas> canvas;
    cairo_surface_t* surface;
    cairo_t* cr;
    explicit Pair(bool gray) {
        mineSurface =
            cairo_image_surface_create_for_data(mine.data(), CAIRO_FORMAT_RGB24, kW, kH, kW * 4);
        host = cairo_create(mineSurface);
        // The value is just a non-null marker, so it needs no destroy function. It is set on the
        // host context before the canvas is made from it.
        if (gray)
            cairo_set_user_data(host, qz::kGrayRenderingKey, reinterpret_cast<void*>(1), nullptr);
        canvas = qz::createCanvasForContext(kW, kH, qz::CairoGC(host));
        surface =
            cairo_image_surface_create_for_data(theirs.data(), CAIRO_FORMAT_RGB24, kW, kH, kW * 4);
        cr = cairo_create(surface);
    }
    ~Pair() {
        // The canvas draws through the host context, so it goes first, then each context before
        // its surface. The buffers are freed after this body has run, when no surface points at
        // them any more.
        canvas.reset();
        cairo_destroy(host);
        cairo_surface_destroy(mineSurface);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    bool same() {
        cairo_surface_flush(mineSurface);
        cairo_surface_flush(surface);
        return mine == theirs;
    }
    // Looks at the canvas's side alone; the tests use it both to prove that something was drawn
    // and to prove that nothing was.
    bool untouched() {
        cairo_surface_flush(mineSurface);
        return mine == std::vector<uint8_t>(kW * kH * 4, 0xE0);
    }
};

// Splits a colour with alpha in the top byte and unmultiplied channels, as cairo expects:
// 0x90C02010 gives alpha 144/255 and red 192/255.
void rgba(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                          (c & 255) / 255.0, (c >> 24) / 255.0);
}

class CanvasGlyphs : public ::testing::Test {
  protected:
    void SetUp() override {
        qz::fontaccess::FontSetup::initialize(nullptr, false);
        face_ = qz::fontaccess::FontSetup::getFactory()->createFont(
            "qzglyphs", qz::fontaccess::FontTraits(), fontPath());
        ASSERT_TRUE(face_) << fontPath();
        qz::fontaccess::FontInstanceParams params;
        params.size = 17;
        // The cast is needed for scaledFont(), which the reference font is modelled on.
        instance_ = std::dynamic_pointer_cast<qz::fontaccess::CairoFontInstance>(
            face_->getInstance(params));
        ASSERT_TRUE(instance_ && instance_->isValid());
        reference_ = referenceFont(instance_->scaledFont());
        ASSERT_EQ(cairo_scaled_font_status(reference_), CAIRO_STATUS_SUCCESS);
        // Whole-pixel pen positions, so that outlines placed by the canvas and glyph paths
        // placed by cairo land on the same fixed-point coordinates.
        float x = 4;
        for (const char c : std::string("Quag & fi@")) {
            // The cast to unsigned char keeps a character from turning into a huge code point
            // where plain char is signed.
            const uint32_t g = face_->getGlyphIndex(static_cast<unsigned char>(c));
            glyphs_.push_back({g, x, 30});
            // Rounding the advance keeps each following pen position whole, given the start at x =
            // 4.
            x += std::round(instance_->getAdvance(g));
        }
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp has failed, so the reference may still be
        // null.
        if (reference_ != nullptr) cairo_scaled_font_destroy(reference_);
        // The instance and the face are released before FontSetup is shut down.
        instance_.reset();
        face_.reset();
        qz::fontaccess::FontSetup::shutdown();
    }

    // The run's cairo glyphs with the user space turned by -rotation degrees (the pen
    // positions turned the other way, so that they stay where they were).
    std::vector<cairo_glyph_t> cairoGlyphs(cairo_t* cr, int rotation) const {
        // Turning the user space by -a and the positions by +a cancels out for the positions and
        // leaves only the glyph shapes turned. For 90 degrees the pen (4, 30) becomes (-30, 4),
        // which the rotated space maps back to (4, 30). The rotation stays on the context, so
        // callers wrap this in save and restore.
        const double a = rotation / 180.0 * kPi;
        if (rotation != 0) cairo_rotate(cr, -a);
        std::vector<cairo_glyph_t> out;
        for (const GlyphRecord& g : glyphs_) {
            out.push_back({g.glyph, g.x * std::cos(a) - g.y * std::sin(a),
                           g.x * std::sin(a) + g.y * std::cos(a)});
        }
        return out;
    }
    int count() const { return static_cast<int>(glyphs_.size()); }

    std::shared_ptr<qz::fontaccess::IFont> face_;
    std::shared_ptr<qz::fontaccess::CairoFontInstance> instance_;
    cairo_scaled_font_t* reference_ = nullptr;
    std::vector<GlyphRecord> glyphs_;
};

// Runs the canvas draws with the font instance's scaled font, in the run's colour (turned grey
// when the host asks), whatever the paint's colours are.
TEST_F(CanvasGlyphs, FilledRunsEqualCairoShowGlyphs) {
    // In grey mode the three channels collapse into one level: pure red counts with its luminance
    // weight, 0.299 × 0.94094 ≈ 0.281, and 0x80 grey keeps its own level before the same factor,
    // about 0.472. The level is read just for the rows with gray set.
    struct Case {
        const char* name;
        uint32_t color;
        bool withPaint;
        int rotation;
        bool gray;
        double grayLevel;  // the source's channels in grey mode
    } cases[] = {
        {"black_without_paint", 0xFF000000, false, 0, false, 0},
        {"translucent_colour_with_fill_paint", 0x90C02010, true, 0, false, 0},
        {"turned_by_90", 0xFF203040, true, 90, false, 0},
        {"turned_by_minus_30", 0xFF000000, true, -30, false, 0},
        {"red_in_grey_mode", 0xFFFF0000, false, 0, true, 0.299 * 0.94094},
        {"mid_grey_in_grey_mode", 0xFF808080, true, 0, true, 128 / 255.0 * 0.94094},
        {"black_stays_black_in_grey_mode", 0xFF000000, false, 0, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p(c.gray);
        TextPaint paint;
        paint.fillColor = 0xFF00FF00;  // not used: the run's colour is
        paint.mode = 1;
        paint.rotation = c.rotation;
        // The paint contributes its rotation here, not its colours; without a paint the run is
        // upright.
        ASSERT_TRUE(p.canvas->drawGlyphs(instance_.get(), c.color, glyphs_.data(), count(),
                                         c.withPaint ? &paint : nullptr));

        if (c.gray) {
            // Grey mode changes the colour channels but keeps the run's alpha.
            cairo_set_source_rgba(p.cr, c.grayLevel, c.grayLevel, c.grayLevel,
                                  (c.color >> 24) / 255.0);
        } else {
            rgba(p.cr, c.color);
        }
        cairo_save(p.cr);
        const auto glyphs = cairoGlyphs(p.cr, c.withPaint ? c.rotation : 0);
        cairo_set_scaled_font(p.cr, reference_);
        cairo_show_glyphs(p.cr, glyphs.data(), count());
        cairo_restore(p.cr);
        // Two blank buffers would be equal too, so the run must first be shown to have left a
        // mark.
        EXPECT_FALSE(p.untouched());
        EXPECT_TRUE(p.same());
    }
}

// Stroked paints, and font instances the canvas cannot draw with, go through the outlines:
// filled and stroked as the paint says, equal to cairo's own glyph path of the same run.
TEST_F(CanvasGlyphs, OutlinedRunsEqualCairoGlyphPaths) {
    OutlineOnlyInstance other(*instance_);
    // Mode 1 fills, 3 strokes and 4 does both, as the reference drawing below spells out. The last
    // two rows use the wrapper font, with and without a paint.
    struct Case {
        const char* name;
        bool otherBackEnd;
        bool withPaint;
        int mode;
        int rotation;
    } cases[] = {
        {"fill_and_stroke", false, true, 4, 0},
        {"stroke_only", false, true, 3, 0},
        {"fill_and_stroke_turned_by_90", false, true, 4, 90},
        {"other_back_end_fill_paint", true, true, 1, 0},
        {"other_back_end_without_paint_fills_in_the_run_colour", true, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p(false);
        // The run's colour differs from the paint's fill colour, so the picture shows which was
        // used: the paint's when there is one, otherwise the run's. This is the reverse of
        // drawGlyphs(), where the run's colour wins.
        const uint32_t runColor = 0xFF106030;
        TextPaint paint;
        paint.fillColor = 0xFFFF8000;
        paint.strokeColor = 0xC00000FF;
        paint.strokeWidth = 1.5f;
        paint.mode = c.mode;
        paint.rotation = c.rotation;
        // The two branches have different pointer types, and the cast gives them the common base
        // type.
        qz::fontaccess::FontInstance* font =
            c.otherBackEnd ? static_cast<qz::fontaccess::FontInstance*>(&other) : instance_.get();
        p.canvas->setColor(0xFFFFFFFF);  // a stale source the run must not use
        qz::drawGlyphRunOutlines(p.canvas.get(), font, runColor, glyphs_.data(), count(),
                                 c.withPaint ? &paint : nullptr);

        cairo_save(p.cr);
        const auto glyphs = cairoGlyphs(p.cr, c.rotation);
        cairo_set_scaled_font(p.cr, reference_);
        cairo_glyph_path(p.cr, glyphs.data(), count());
        if (c.mode != 3) {
            rgba(p.cr, c.withPaint ? paint.fillColor : runColor);
            // The path is kept for the stroke that may follow. Fill comes before stroke, and with
            // a stroke alpha of 0xC0 the order is visible: the fill shows through the inner half
            // of the outline.
            cairo_fill_preserve(p.cr);
        }
        if (c.mode >= 3) {
            rgba(p.cr, paint.strokeColor);
            cairo_set_line_width(p.cr, paint.strokeWidth);
            cairo_stroke(p.cr);
        }
        cairo_restore(p.cr);
        EXPECT_FALSE(p.untouched());
        EXPECT_TRUE(p.same());
    }
}

TEST_F(CanvasGlyphs, RunsThatCannotBeDrawnLeaveTheTargetAlone) {
    Pair p(false);
    TextPaint stroke;
    stroke.mode = 3;
    EXPECT_FALSE(p.canvas->drawGlyphs(nullptr, 0xFF000000, glyphs_.data(), count(), nullptr));
    // A stroke-only paint is refused with false even for a valid Cairo instance; such runs are
    // drawn with drawGlyphRunOutlines().
    EXPECT_FALSE(
        p.canvas->drawGlyphs(instance_.get(), 0xFF000000, glyphs_.data(), count(), &stroke));
    EXPECT_FALSE(p.canvas->drawGlyphs(instance_.get(), 0xFF000000, nullptr, 1, nullptr));
    // The outline function reports nothing, so a missing font, missing records, a count of 0 and a
    // missing canvas are judged by the untouched target alone.
    qz::drawGlyphRunOutlines(p.canvas.get(), nullptr, 0xFF000000, glyphs_.data(), count(), nullptr);
    qz::drawGlyphRunOutlines(p.canvas.get(), instance_.get(), 0xFF000000, nullptr, 3, nullptr);
    qz::drawGlyphRunOutlines(p.canvas.get(), instance_.get(), 0xFF000000, glyphs_.data(), 0,
                             nullptr);
    qz::drawGlyphRunOutlines(nullptr, instance_.get(), 0xFF000000, glyphs_.data(), count(),
                             nullptr);
    // Paint mode 0 draws nothing of the outlines.
    TextPaint invisible;
    // A visible stroke colour and width are set, so an outline stroked by mistake would show up in
    // the buffer.
    invisible.strokeColor = 0xFF000000;
    invisible.strokeWidth = 2;
    OutlineOnlyInstance other(*instance_);
    qz::drawGlyphRunOutlines(p.canvas.get(), &other, 0xFF000000, glyphs_.data(), count(),
                             &invisible);
    p.canvas->newPath();
    EXPECT_TRUE(p.untouched());
}

}  // namespace

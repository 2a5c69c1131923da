// A font instance of the Cairo back end: a face at one size drawn through a cairo scaled
// font, with its metrics, glyphs and outlines.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "qz/fonts/CairoFont.h"
#include "qz/fonts/CairoContext.h"

namespace qz::fontaccess {

namespace {

// Every instance's own number, never handed out twice: the calling thread's glyph extents are
// kept under it, so that an instance made where a freed one stood never finds the freed one's.
std::atomic<uint64_t> gNextCairoInstanceSerial{1};

// The glyph extents the calling thread already asked cairo for, by instance and glyph. Cairo
// answers every glyph under its scaled font's lock, which the threads laying out pages at once
// would otherwise pass from core to core several times a line; each keeps its own copy instead.
class ThreadGlyphExtents {
  public:
    // Upper bound on one thread's map. Nothing removes the entries of a destroyed instance one by
    // one, so emptying the map at this size is also what gets rid of them.
    static constexpr size_t kMaxGlyphs = 4096;

    // The reference points into the calling thread's map and may dangle after that thread's next
    // call, which can empty the map. Use or copy the values before asking for another glyph.
    static const cairo_text_extents_t& of(cairo_scaled_font_t* font, uint64_t serial,
                                          uint32_t glyph) {
        thread_local ThreadGlyphExtents kept;
        // The serial fills the upper 32 bits and the glyph the lower 32, so serial 3 with glyph
        // 0x41 gives 0x0000000300000041. The font pointer is left out of the key because a new
        // font may get a freed one's address.
        const uint64_t key = (serial << 32) | glyph;
        const auto found = kept.extents_.find(key);
        if (found != kept.extents_.end()) return found->second;
        // Checked on a miss just before the insertion, so the map holds at most 4096 entries. The
        // next new glyph empties all of it and becomes its first entry.
        if (kept.extents_.size() >= kMaxGlyphs) kept.extents_.clear();
        cairo_glyph_t g{glyph, 0, 0};
        cairo_text_extents_t extents{};
        cairo_scaled_font_glyph_extents(font, &g, 1, &extents);
        return kept.extents_.emplace(key, extents).first->second;
    }

  private:
    std::unordered_map<uint64_t, cairo_text_extents_t> extents_;
};

}  // namespace

// Takes over the caller's reference to the scaled font: none is added here, yet the destructor
// gives one up. The metrics start out uncomputed and are filled in by their getters on first use.
CairoFontInstance::CairoFontInstance(cairo_scaled_font_t* scaledFont, float size,
                                     uint8_t emboldenOffset, int baselineStyle, int orientation,
                                     CairoFont* font)
    : FontInstance(font, baselineStyle, orientation),
      cairoFont_(font),
      scaledFont_(scaledFont),
      size_(size),
      emboldenOffset_(emboldenOffset),
      hinted_(true),
      serial_(gNextCairoInstanceSerial.fetch_add(1, std::memory_order_relaxed)),
      coverages_(scaledFont) {
    // Factor from font design units to the instance's size: size 12 with 1000 units per em gives
    // 0.012, so a table value of -100 becomes -1.2. Without a face or an em size it is 0, which
    // turns the table metrics to 0 and leaves most getters to their fallbacks.
    const int upem =
        withLockedFace([](FT_Face face) { return face ? int(face->units_per_EM) : 0; });
    scale_ = upem > 0 ? size / float(upem) : 0.0f;
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_get_font_options(scaledFont_, options);
    // Any style but NONE counts as hinted, cairo's default style included.
    hinted_ = cairo_font_options_get_hint_style(options) != CAIRO_HINT_STYLE_NONE;
    cairo_font_options_destroy(options);
}

CairoFontInstance::~CairoFontInstance() {
    if (scaledFont_ != nullptr) cairo_scaled_font_destroy(scaledFont_);
}

// Runs use on the FreeType face while cairo has it locked. When there is no face, use still runs,
// with null, so each caller must handle that; nothing was locked then, hence no unlock. The result
// must be a plain value, not a pointer into the face, and use must not throw, or the unlock would
// be skipped.
template <typename Use>
auto CairoFontInstance::withLockedFace(Use&& use) -> decltype(use(FT_Face{})) {
    FT_Face face = scaledFont_ != nullptr ? cairo_ft_scaled_font_lock_face(scaledFont_) : nullptr;
    if (face == nullptr) return use(nullptr);
    auto result = use(face);
    cairo_ft_scaled_font_unlock_face(scaledFont_);
    return result;
}

bool CairoFontInstance::isValid() {
    return scaledFont_ != nullptr && cairo_scaled_font_status(scaledFont_) == CAIRO_STATUS_SUCCESS;
}

// Compares the face by pointer, the size through the font matrix, and the embolden offset. The
// face pointers are borrowed from the scaled fonts, so they are not released here.
bool CairoFontInstance::isEquivalent(const FontInstance& other) {
    auto* o = dynamic_cast<const CairoFontInstance*>(&other);
    if (o == nullptr || scaledFont_ == nullptr || o->scaledFont_ == nullptr) return false;
    if (cairo_scaled_font_get_font_face(scaledFont_) !=
        cairo_scaled_font_get_font_face(o->scaledFont_)) {
        return false;
    }
    cairo_matrix_t a;
    cairo_matrix_t b;
    cairo_scaled_font_get_font_matrix(scaledFont_, &a);
    cairo_scaled_font_get_font_matrix(o->scaledFont_, &b);
    return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 &&
           a.y0 == b.y0 && emboldenOffset_ == o->emboldenOffset_;
}

int CairoFontInstance::getGlyphCount() {
    return withLockedFace([](FT_Face face) { return face ? int(face->num_glyphs) : 0; });
}

uint32_t CairoFontInstance::getGlyphIndex(uint32_t codePoint) {
    return cairoFont_->getGlyphIndex(codePoint);
}

float CairoFontInstance::getAscent() {
    cairo_font_extents_t extents{};
    cairo_scaled_font_extents(scaledFont_, &extents);
    return float(extents.ascent);
}

float CairoFontInstance::getDescent() {
    cairo_font_extents_t extents{};
    cairo_scaled_font_extents(scaledFont_, &extents);
    // Cairo gives the descent as a positive distance below the baseline. Callers get it negative,
    // so 3 becomes -3; a value that is already zero or negative passes unchanged.
    return extents.descent > 0 ? -float(extents.descent) : float(extents.descent);
}

float CairoFontInstance::getUnderlinePosition() {
    // An underline position may have either sign, so no value can stand for "not computed" and a
    // separate flag is needed. The position is stored before the flag: a thread that sees the flag
    // set also sees the position. Two threads may both compute it, with the same result.
    if (!underlinePositionKnown_.load()) {
        const float position = withLockedFace(
            [&](FT_Face face) { return face ? float(face->underline_position) * scale_ : 0.0f; });
        underlinePosition_.store(position);
        underlinePositionKnown_.store(true);
    }
    return underlinePosition_.load();
}

float CairoFontInstance::getUnderlineThickness() {
    float thickness = underlineThickness_.load();
    // A negative value means not computed yet. What is stored is at least 1, so the face is read
    // once, apart from threads racing on the first call.
    if (thickness < 0) {
        thickness = withLockedFace(
            [&](FT_Face face) { return face ? float(face->underline_thickness) * scale_ : 0.0f; });
        // Keeps thin lines visible: 50 units at a scale of 0.012 give 0.6, which becomes 1.
        if (thickness < 1.0f) thickness = 1.0f;
        underlineThickness_.store(thickness);
    }
    return thickness;
}

float CairoFontInstance::getStrikeoutThickness() {
    float thickness = strikeoutThickness_.load();
    if (thickness < 0) {
        thickness = withLockedFace([&](FT_Face face) {
            auto* os2 = face ? static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)) : nullptr;
            return os2 != nullptr ? float(os2->yStrikeoutSize) * scale_ : -1.0f;
        });
        // The -1 from the lambda means there is no OS/2 table. The underline thickness is asked
        // for here, outside the lambda, because it locks the face itself. A strikeout size of 0 in
        // the table is kept.
        if (thickness < 0) thickness = getUnderlineThickness();
        strikeoutThickness_.store(thickness);
    }
    return thickness;
}

// Cached as a positive distance above the baseline and returned negated, as y grows downward in
// cairo. With a scale of 0.01, a table position of 300 is cached as 3 and returned as -3.
float CairoFontInstance::getStrikeoutPosition() {
    float distance = strikeoutPosition_.load();
    if (distance < 0) {
        distance = withLockedFace([&](FT_Face face) {
            auto* os2 = face ? static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)) : nullptr;
            return os2 != nullptr ? float(os2->yStrikeoutPosition) * scale_ : 0.0f;
        });
        // A missing table, a zero or a negative position all end here, and the line goes through
        // the middle of the x-height. This also keeps a negative number out of the cache, where it
        // would mean not computed.
        if (!(distance > 0)) distance = 0.5f * getXHeight();
        strikeoutPosition_.store(distance);
    }
    return -distance;
}

// The height of the text's ink, not of a line, so text without ink gives 0.
float CairoFontInstance::textHeight(const char* text) {
    cairo_text_extents_t extents{};
    cairo_scaled_font_text_extents(scaledFont_, text, &extents);
    return float(extents.height);
}

// Tries the OS/2 table, then the measured height of "A", then the size itself, and caches the
// first positive one. A table value of 700 at a scale of 0.02 gives 14. FreeType marks an absent
// OS/2 table with version 0xFFFF, which would otherwise pass the version test.
float CairoFontInstance::getCapHeight() {
    float height = capHeight_.load();
    if (height < 0) {
        height = withLockedFace([&](FT_Face face) {
            auto* os2 = face ? static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)) : nullptr;
            // Version 2 and later of the table carry the cap height.
            return os2 != nullptr && os2->version >= 2 && os2->version != 0xFFFF
                       ? float(os2->sCapHeight) * scale_
                       : 0.0f;
        });
        if (!(height > 0)) height = textHeight("A");
        if (!(height > 0)) height = size_;
        capHeight_.store(height);
    }
    return height;
}

float CairoFontInstance::getXHeight() {
    float height = xHeight_.load();
    if (height < 0) {
        height = textHeight("x");
        xHeight_.store(height);
    }
    return height;
}

float CairoFontInstance::getScaleX() {
    // A horizontal scale of 0 means not computed yet. The vertical scale is stored first, so
    // whoever finds the horizontal one set, getScaleY included, can rely on both.
    if (scaleX_.load() == 0) {
        cairo_matrix_t m;
        cairo_scaled_font_get_scale_matrix(scaledFont_, &m);
        scaleY_.store(float(m.yy));
        scaleX_.store(float(m.xx));
    }
    return scaleX_.load();
}

float CairoFontInstance::getScaleY() {
    getScaleX();
    return scaleY_.load();
}

// Leaves out untouched when it returns false. The embolden offset widens the glyph and its advance
// because drawGlyphs draws a second copy that far to the right: width 7 and advance 8 with offset
// 1 become 8 and 9. The height stays as it is.
bool CairoFontInstance::getGlyphExtents(uint32_t glyph, GlyphExtents& out) {
    if (scaledFont_ == nullptr) return false;
    const cairo_text_extents_t& extents = ThreadGlyphExtents::of(scaledFont_, serial_, glyph);
    out.xBearing = float(extents.x_bearing);
    out.yBearing = float(extents.y_bearing);
    out.width = float(extents.width) + emboldenOffset_;
    out.height = float(extents.height);
    out.advance = float(isVertical() ? extents.y_advance : extents.x_advance) + emboldenOffset_;
    return true;
}

// Either pointer may be null. Without a scaled font the extents stay zero and each advance is just
// the embolden offset.
void CairoFontInstance::getAdvances(uint32_t glyph, float* horizontal, float* vertical) {
    cairo_text_extents_t extents{};
    if (scaledFont_ != nullptr) extents = ThreadGlyphExtents::of(scaledFont_, serial_, glyph);
    if (horizontal != nullptr) *horizontal = float(extents.x_advance) + emboldenOffset_;
    if (vertical != nullptr) *vertical = float(extents.y_advance) + emboldenOffset_;
}

float CairoFontInstance::getAdvance(uint32_t glyph) {
    float horizontal = 0;
    float vertical = 0;
    getAdvances(glyph, &horizontal, &vertical);
    return isVertical() ? vertical : horizontal;
}

uint32_t CairoFontInstance::getVariantGlyphIndex(uint32_t codePoint, uint32_t selector) {
    const uint32_t glyph = cairoFont_->getVariantGlyph(codePoint, selector);
    // Glyph 0 means the font has no variant for this selector, so the plain character is shown
    // instead.
    return glyph != 0 ? glyph : getGlyphIndex(codePoint);
}

bool CairoFontInstance::getGlyphOutline(uint32_t glyph, GlyphOutline& outline) {
    // A 1 x 1 surface: cairo collects no glyph path at all on an empty one.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A1, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_scaled_font(cr, scaledFont_);
    cairo_glyph_t g{glyph, 0, 0};
    cairo_glyph_path(cr, &g, 1);
    cairo_path_t* path = cairo_copy_path(cr);
    bool ok = path != nullptr && path->status == CAIRO_STATUS_SUCCESS;
    // cairo repeats the start point as a move after every close; a move becomes a point
    // only once something is drawn from it.
    bool movePending = false;
    cairo_path_data_t move{};
    // Emits the remembered move, if there is one, and may set ok to false, which is why the line
    // and curve cases test ok again before adding their points. Of several moves in a row only the
    // last counts, and a move at the end of the path adds nothing.
    auto flushMove = [&] {
        if (movePending) ok = moveTo(outline, float(move.point.x), float(move.point.y));
        movePending = false;
    };
    // Each element is a header followed by its points, and its length counts both: 2 for a move or
    // a line, 4 for a curve, 1 for a close. The points therefore start at d[1]. A glyph without
    // contours, such as a space, skips the loop and succeeds with nothing added.
    for (int i = 0; ok && i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                move = d[1];
                movePending = true;
                break;
            case CAIRO_PATH_LINE_TO:
                flushMove();
                if (ok) ok = lineTo(outline, float(d[1].point.x), float(d[1].point.y));
                break;
            case CAIRO_PATH_CURVE_TO:
                flushMove();
                if (ok) {
                    ok = cubicTo(outline, float(d[1].point.x), float(d[1].point.y),
                                 float(d[2].point.x), float(d[2].point.y), float(d[3].point.x),
                                 float(d[3].point.y));
                }
                break;
            case CAIRO_PATH_CLOSE_PATH:
                ok = closeContour(outline);
                break;
        }
    }
    if (path != nullptr) cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // False only when cairo fails or the outline cannot grow.
    return ok;
}

// The colour is not applied here: the glyphs are drawn with the source already set in the context.
// All checks come before cairo_save, so each save has its restore.
bool CairoFontInstance::drawGlyphs(std::shared_ptr<GraphicsContext> context, uint32_t /*color*/,
                                   const GlyphRecord* glyphs, int count, int rotation) {
    auto* cairoContext = dynamic_cast<CairoContext*>(context.get());
    if (cairoContext == nullptr || cairoContext->cairo() == nullptr || glyphs == nullptr ||
        count < 0) {
        return false;
    }
    cairo_t* cr = cairoContext->cairo();
    cairo_save(cr);
    double cosA = 1;
    double sinA = 0;
    if (rotation != 0) {
        // The rotation is in degrees. Cairo's positive angles turn clockwise on a y-down surface,
        // so the minus sign makes a positive rotation counterclockwise.
        const double angle = rotation / 180.0 * M_PI;
        cairo_rotate(cr, -angle);
        cosA = std::cos(angle);
        sinA = std::sin(angle);
    }
    // Runs of up to 128 glyphs need no heap allocation; from 129 on the array comes from the heap
    // and is freed on return.
    constexpr int kStackGlyphs = 128;
    cairo_glyph_t stackGlyphs[kStackGlyphs];
    std::unique_ptr<cairo_glyph_t[]> heapGlyphs;
    cairo_glyph_t* out = stackGlyphs;
    if (count > kStackGlyphs) {
        heapGlyphs.reset(new cairo_glyph_t[size_t(count)]);
        out = heapGlyphs.get();
    }
    for (int i = 0; i < count; ++i) {
        // Positions turn with the context so that they stay where they were.
        const double x = glyphs[i].x;
        const double y = glyphs[i].y;
        // This turn is the inverse of the context's, so the two cancel for the position and only
        // the glyph shapes rotate. At 90 degrees a glyph at (10, 0) is stored as (0, 10), which
        // the context maps back to (10, 0).
        out[i] = {glyphs[i].glyph, x * cosA - y * sinA, x * sinA + y * cosA};
    }
    cairo_set_scaled_font(cr, scaledFont_);
    // Straight into an image surface when that draws the same pixels, else through cairo.
    if (!coverages_.draw(cr, out, count)) cairo_show_glyphs(cr, out, count);
    // Imitates bold by drawing the run again, shifted by the offset. The shift is in the rotated
    // coordinates, so it follows the glyphs' own horizontal direction at any rotation. It changes
    // the local array, not the caller's records.
    if (emboldenOffset_ != 0) {
        for (int i = 0; i < count; ++i) out[i].x += emboldenOffset_;
        if (!coverages_.draw(cr, out, count)) cairo_show_glyphs(cr, out, count);
    }
    cairo_restore(cr);
    return true;
}

}  // namespace qz::fontaccess

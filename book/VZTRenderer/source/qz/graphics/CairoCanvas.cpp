// The canvas over Cairo: grey rendering for e-paper hosts, images pre-scaled with the
// renderer's resampler, and box shadows built from a small blurred nine-patch.
#include "qz/graphics/CairoCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qz/images/ResampleFilter.h"

namespace qz {

namespace {

// Wraps one Cairo context and its surface as a drawing canvas. The target is either built here
// over given or fresh pixels and owned, or borrowed from outside; buildTarget and releaseTarget
// keep the context, the surface, the ownership flag and m_gc in step. Drawing calls work on state
// kept inside that context: callers set a source and build a path, then fill, stroke or clip with
// it. Solid colours pass through setSourceColor, which turns them grey when the context carries
// the grey key. The output methods read the finished pixels back as an image, a PNG file or packed
// RGB bytes.
constexpr double kCairoCanvasPi = 3.14159265358979323846;
constexpr double kGrayDim = 0.94094;

// Extracts one 8-bit channel as 0..1, rounded to float precision: for 0xFF804020 and shift 16 the
// byte is 0x80, so the result is 128/255, about 0.502. Equal bytes give exactly equal results,
// which the grey test in setSourceColor relies on.
double channel(uint32_t color, int shift) {
    return static_cast<float>(((color >> shift) & 0xFF) / 255.0);
}

}  // namespace

// Owns both handles and tests each one, so a shadow that was only partly built can be destroyed
// too.
PreparedShadow::~PreparedShadow() {
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
}

// ---- Target ----

__CairoCanvas::__CairoCanvas(int width, int height, ImageBufferFormat format, uint8_t* pixels,
                             int stride) {
    buildTarget(width, height, format, pixels, stride);
}

// With a supplied context the size arguments are not used, since width() and height() ask the
// surface. They count only for the buffer built when the context is null.
__CairoCanvas::__CairoCanvas(int width, int height, cairo_t* cr) {
    if (cr != nullptr) {
        m_cr = cr;
        // cairo_get_target adds no reference, so the surface is borrowed just like the context and
        // must not be destroyed here.
        m_surface = cairo_get_target(cr);
        m_ownsTarget = false;
        m_gc.setNative(m_cr);
    } else {
        buildTarget(width, height, kBufferRGB32, nullptr, 0);
    }
}

// A shadow that was prepared but not painted is freed along with the canvas. A borrowed context
// survives, because releaseTarget destroys only what the canvas owns.
__CairoCanvas::~__CairoCanvas() {
    m_pendingShadow.reset();
    releaseTarget();
}

// Overwrites the handles without freeing them, so an existing target has to go through
// releaseTarget first. Without pixels, the format and stride are ignored and the buffer is RGB24.
void __CairoCanvas::buildTarget(int width, int height, ImageBufferFormat format, uint8_t* pixels,
                                int stride) {
    if (pixels != nullptr) {
        // Cairo draws straight into the caller's memory and makes no copy, so the pixels must
        // outlive this target.
        m_surface =
            cairo_image_surface_create_for_data(pixels, toCairoFormat(format), width, height, stride);
    } else {
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    }
    // cairo_create never returns null; for a failed surface it gives a context in error whose
    // calls do nothing. That is why drawing methods can use m_cr without testing it even when
    // m_surface ends up null.
    m_cr = cairo_create(m_surface);
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        // Pixels Cairo cannot use (a bad stride or size): the canvas has no target, and its
        // context, in error, draws nothing.
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
    m_ownsTarget = true;
    m_gc.setNative(m_cr);
}

// Frees an owned target and merely forgets a borrowed one. The pointers and m_gc are cleared in
// both cases so that no stale context can be reached through graphicsContext().
void __CairoCanvas::releaseTarget() {
    if (m_ownsTarget) {
        if (m_cr != nullptr) cairo_destroy(m_cr);
        if (m_surface != nullptr) cairo_surface_destroy(m_surface);
    }
    m_cr = nullptr;
    m_surface = nullptr;
    m_gc.setNative(nullptr);
}

// Returns true even when Cairo rejects the pixels; isNull() tells whether there is a usable
// surface.
bool __CairoCanvas::setTarget(int width, int height, ImageBufferFormat format, uint8_t* pixels,
                              int stride) {
    releaseTarget();
    buildTarget(width, height, format, pixels, stride);
    return true;
}

bool __CairoCanvas::setTargetContext(int width, int height, const AbstractGC& gc) {
    releaseTarget();
    // The type is tested before the downcast. A context of another type, or a Cairo one without a
    // native handle, leads to a new RGB24 buffer of the given size.
    cairo_t* outside =
        gc.type() == AbstractGC::kCairo ? static_cast<const CairoGC&>(gc).native() : nullptr;
    if (outside != nullptr) {
        m_cr = outside;
        m_surface = cairo_get_target(outside);
        m_ownsTarget = false;
        m_gc.setNative(m_cr);
    } else {
        buildTarget(width, height, kBufferRGB32, nullptr, 0);
    }
    m_clipped = false;
    return true;
}

cairo_t* __CairoCanvas::cairo() const { return m_cr; }

int __CairoCanvas::width() const {
    return m_surface ? cairo_image_surface_get_width(m_surface) : 0;
}
int __CairoCanvas::height() const {
    return m_surface ? cairo_image_surface_get_height(m_surface) : 0;
}

// ---- Colours ----

bool __CairoCanvas::hasKey(const cairo_user_data_key_t* key) const {
    // Only the presence of a non-null value counts, not what it holds. Cairo compares user data
    // keys by address, so the made-up key pointers are never dereferenced. The data belongs to the
    // context, so changing the target can change the answer.
    return m_cr != nullptr && cairo_get_user_data(m_cr, key) != nullptr;
}

// In grey mode a coloured source becomes its weighted luminance times kGrayDim: pure red gives
// 0.299 * 0.94094, about 0.281 in each channel. Alpha is left as it is.
void __CairoCanvas::setSourceColor(double red, double green, double blue, double alpha) {
    if (hasKey(kGrayRenderingKey)) {
        if (!(red == green && green == blue)) {
            // Red, green and blue are read before any of them is assigned, so the sum uses the
            // original values.
            red = green = blue = (0.587 * green + 0.299 * red + 0.114 * blue) * kGrayDim;
        } else if (std::fabs(red - 1.0) >= 1e-4 && std::fabs(red) >= 1e-4) {
            red = green = blue = red * kGrayDim;
        }
    }
    cairo_set_source_rgba(m_cr, red, green, blue, alpha);
}

void __CairoCanvas::setSourceArgb(uint32_t color) {
    setSourceColor(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                   (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
}

// cairo_paint covers the whole current clip region, not the current path, and composites with the
// current operator, so a translucent colour blends with what is there.
void __CairoCanvas::fillWithColor(float red, float green, float blue, float alpha) {
    setSourceColor(red, green, blue, alpha);
    cairo_paint(m_cr);
}

// Multiplies the colour's own alpha by the factor: alpha 0x80 with factor 0.5 gives about 0.25.
void __CairoCanvas::setColorWithOpacity(uint32_t color, float factor) {
    setSourceColor(channel(color, 16), channel(color, 8), channel(color, 0),
                   factor * (((color >> 24) & 0xFF) / 255.0));
}

void __CairoCanvas::setColor(uint32_t color) { setSourceArgb(color); }

void __CairoCanvas::setGradient(AbstractGradient* gradient, const Rectangle& box) {
    if (gradient == nullptr) return;
    setGradientSource(gradient, box, 1.0f);
}

// Builds the pattern in user space from the box, so box and later path must share the same
// coordinates. A null gradient selects opaque black whatever the opacity, while a gradient of
// another class or an unknown type leaves the current source in place. setGradient differs for
// null: it changes nothing.
void __CairoCanvas::setGradientSource(AbstractGradient* gradient, const Rectangle& box,
                                      float opacity) {
    if (gradient == nullptr) {
        cairo_set_source_rgba(m_cr, 0.0, 0.0, 0.0, 1.0);
        return;
    }
    auto* g = dynamic_cast<CairoGradient*>(gradient);
    if (g == nullptr) return;
    const double left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    cairo_pattern_t* pattern = nullptr;
    switch (g->type()) {
        case kGradientVertical: pattern = cairo_pattern_create_linear(cx, top, cx, bottom); break;
        case kGradientHorizontal: pattern = cairo_pattern_create_linear(left, cy, right, cy); break;
        case kGradientRadial:
            pattern = cairo_pattern_create_radial(cx, cy, 0.0, cx, cy,
                                                  std::max(box.width, box.height));
            break;
        default: return;
    }
    // Opacity scales each stop's alpha and is limited to 0..1 first: a stop of alpha 0.8 at
    // opacity 0.5 is added with 0.4, and an opacity of 1.5 acts as 1.
    const double factor = std::clamp(static_cast<double>(opacity), 0.0, 1.0);
    for (const GradientStop& s : g->stops()) {
        cairo_pattern_add_color_stop_rgba(pattern, s.offset, s.red, s.green, s.blue,
                                          s.alpha * factor);
    }
    cairo_set_source(m_cr, pattern);
    // The context holds its own reference after cairo_set_source, so this drops only the local
    // one.
    cairo_pattern_destroy(pattern);
}

// The gradient is allocated with new and handed over as a raw pointer; the canvas keeps no record
// of it.
AbstractGradient* __CairoCanvas::createGradient(int type, const std::vector<GradientStop>& stops) {
    return new CairoGradient(type, stops);
}

void __CairoCanvas::setColorTheme(const std::shared_ptr<IColorTheme>& theme) {
    // After the swap the local holds the old theme, so that reference is released only once the
    // member already has the new one.
    std::shared_ptr<IColorTheme> keep = theme;
    m_theme.swap(keep);
}

// ---- Line style and path ----

void __CairoCanvas::setLineJoin(int join) {
    cairo_set_line_join(m_cr, join == 1   ? CAIRO_LINE_JOIN_ROUND
                              : join == 2 ? CAIRO_LINE_JOIN_BEVEL
                                          : CAIRO_LINE_JOIN_MITER);
}

void __CairoCanvas::setLineCap(int cap) {
    cairo_set_line_cap(m_cr, cap == 1   ? CAIRO_LINE_CAP_ROUND
                             : cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                        : CAIRO_LINE_CAP_BUTT);
}

// A count of 0 passes through and switches dashing off, returning to solid lines.
void __CairoCanvas::setDash(const float* lengths, int count, float offset) {
    if (count < 0 || (count > 0 && lengths == nullptr)) return;
    if (count > 1) {
        bool negative = false, allZero = true;
        for (int i = 0; i < count; ++i) {
            negative = negative || lengths[i] < 0.0f;
            allZero = allZero && lengths[i] == 0.0f;
        }
        // Cairo answers a negative or all-zero pattern by putting the context in an error state,
        // after which nothing more is drawn. Such a list is dropped and the previous dash stays in
        // force.
        if (negative || allZero) return;
    }
    std::vector<double> dashes(lengths, lengths + count);
    cairo_set_dash(m_cr, dashes.data(), count, offset);
}

// Fills with the current source and strokes with m_strokeColor. After a stroke the source is the
// stroke colour, so the fill colour must be set again before the next fill.
void __CairoCanvas::paintPath(int mode) {
    switch (mode) {
        case kPaintNone: return;
        case kPaintFillNonZero:
        case kPaintFillNonZeroStroke:
            cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
            // The path is preserved so that the stroke below can follow the same outline. When no
            // stroke follows, it remains current and the caller has to start a new path.
            cairo_fill_preserve(m_cr);
            break;
        case kPaintFillEvenOdd:
        case kPaintFillEvenOddStroke:
            cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill_preserve(m_cr);
            break;
        case kPaintStroke: break;
        default: cairo_fill_preserve(m_cr); break;
    }
    // The range test depends on the numeric order of the paint modes, so reordering or inserting
    // modes affects it. A fully transparent stroke colour skips the stroke, which also leaves the
    // path in place.
    if ((m_strokeColor >> 24) != 0 && mode >= kPaintStroke && mode <= kPaintFillEvenOddStroke) {
        setSourceArgb(m_strokeColor);
        cairo_stroke(m_cr);
    }
}

// Turns the point about the origin, independent of the canvas's own matrix. Positive angles go
// from the x axis towards the y axis: (1, 0) by 90 degrees gives (0, 1) up to rounding.
Point __CairoCanvas::rotatePoint(Point point, int degrees) const {
    cairo_matrix_t m;
    cairo_matrix_init_rotate(&m, degrees / 180.0 * kCairoCanvasPi);
    double x = point.x, y = point.y;
    cairo_matrix_transform_point(&m, &x, &y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

void __CairoCanvas::rotate(int degrees) {
    cairo_rotate(m_cr, degrees / 180.0 * kCairoCanvasPi);
}

void __CairoCanvas::rotateAbout(float degrees, float cx, float cy) {
    // Cairo applies the latest transform to points first, so a point is moved by (-cx, -cy),
    // rotated and moved back, which leaves (cx, cy) fixed.
    translate(cx, cy);
    cairo_rotate(m_cr, static_cast<float>(degrees * 0.01745329252));
    translate(-cx, -cy);
}

void __CairoCanvas::quadTo(float cx, float cy, float x, float y) {
    double x0 = 0.0, y0 = 0.0;
    if (cairo_has_current_point(m_cr)) cairo_get_current_point(m_cr, &x0, &y0);
    // Cairo has only cubic curves, so each cubic control point is placed two thirds of the way
    // from an end point to the quadratic one. From (0, 0) with control (3, 3) to (6, 0), they are
    // (2, 2) and (4, 2).
    cairo_curve_to(m_cr, (x0 + 2.0 * cx) / 3.0, (y0 + 2.0 * cy) / 3.0, (2.0 * cx + x) / 3.0,
                   (2.0 * cy + y) / 3.0, x, y);
}

// Cairo joins an existing current point to the start of the arc with a straight line. The negative
// form runs towards decreasing angles.
void __CairoCanvas::arc(float cx, float cy, float radius, float startDeg, float endDeg,
                        bool negative) {
    const double a1 = static_cast<float>(startDeg * kCairoCanvasPi / 180.0);
    const double a2 = static_cast<float>(endDeg * kCairoCanvasPi / 180.0);
    if (negative) {
        cairo_arc_negative(m_cr, cx, cy, radius, a1, a2);
    } else {
        cairo_arc(m_cr, cx, cy, radius, a1, a2);
    }
}

// Draws a circle of the smaller radius under a scale that stretches the longer axis. With rx 10,
// ry 20 and cy 40, k is 2, cy becomes 20 and the circle has radius 10; scaling y by 2 brings back
// centre 40 and radius 20. Angles are measured on the unscaled circle, so 45 degrees is not the
// visual 45 degrees of the ellipse.
void __CairoCanvas::ellipticalArc(float cx, float cy, float rx, float ry, float startDeg,
                                  float endDeg, bool negative) {
    cairo_save(m_cr);
    if (rx != ry && rx != 0.0f && ry != 0.0f) {
        if (ry > rx) {
            const float k = ry / rx;
            cairo_scale(m_cr, 1.0, k);
            cy /= k;
        } else {
            const float k = rx / ry;
            cairo_scale(m_cr, k, 1.0);
            cx /= k;
        }
    }
    arc(cx, cy, std::min(rx, ry), startDeg, endDeg, negative);
    // The path is not part of the saved state, so the arc stays while the scale goes. A later
    // stroke therefore has an even width instead of a stretched pen.
    cairo_restore(m_cr);
}

void __CairoCanvas::addPath(AbstractPath* path, float x, float y) {
    // The type tag stands in for a dynamic cast; null and paths of other backends are ignored.
    if (path == nullptr || path->gcType() != AbstractGC::kCairo) return;
    auto* cairoPath = static_cast<CairoPath*>(path);
    cairo_move_to(m_cr, x, y);
    cairo_path_t* data = cairo_copy_path(cairoPath->context());
    cairo_append_path(m_cr, data);
    cairo_path_destroy(data);
}

// ---- Clipping and transforms ----

void __CairoCanvas::clipRect(const Rectangle& rect) {
    // The caller's current path is kept: only the rectangle becomes the clip.
    cairo_path_t* kept = cairo_copy_path(m_cr);
    // Without this the caller's outline would be part of the clip. cairo_clip then consumes the
    // rectangle and intersects it with the existing clip, so clips can only shrink until resetClip
    // or a restore.
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, rect.left(), rect.top(), std::fabs(rect.width), std::fabs(rect.height));
    cairo_clip(m_cr);
    cairo_append_path(m_cr, kept);
    cairo_path_destroy(kept);
    m_clipped = true;
}

// Unlike clipRect, this uses up the current path.
void __CairoCanvas::clipToCurrentPath(int fillRule) {
    cairo_path_t* current = cairo_copy_path(m_cr);
    CairoPath temp(current);
    cairo_path_destroy(current);
    // clipToPath appends to the current path, so the original must go first. Otherwise the outline
    // would be there twice, and under the even-odd rule the two copies would cancel out.
    cairo_new_path(m_cr);
    clipToPath(&temp, fillRule);
}

void __CairoCanvas::clipToPath(AbstractPath* path, int fillRule) {
    if (path == nullptr || path->gcType() != AbstractGC::kCairo) return;
    const cairo_fill_rule_t old = cairo_get_fill_rule(m_cr);
    // A fillRule of 2 means even-odd, and other values mean winding. The old rule is put back
    // afterwards so that later fills are not affected.
    cairo_set_fill_rule(m_cr, fillRule == 2 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_path_t* data = cairo_copy_path(static_cast<CairoPath*>(path)->context());
    cairo_append_path(m_cr, data);
    cairo_path_destroy(data);
    cairo_clip(m_cr);
    cairo_set_fill_rule(m_cr, old);
    m_clipped = true;
}

// Gives the bounding box of the clip in user space, so the result depends on the current matrix
// and is larger than a clip that is not rectangular.
void __CairoCanvas::clipExtents(Rectangle* out) const {
    if (out == nullptr) return;
    double x1, y1, x2, y2;
    cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
    *out = {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1),
            static_cast<float>(y2 - y1)};
}

void __CairoCanvas::resetClip() {
    cairo_reset_clip(m_cr);
    m_clipped = false;
}

// The third row holds the translation, matching row vectors: x' = m00 * x + m10 * y + m20. The
// third column is ignored. The transform is combined with the current matrix and does not replace
// it.
void __CairoCanvas::transform(const GenericMatrix33<double>& m) {
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.m00, m.m01, m.m10, m.m11, m.m20, m.m21);
    cairo_transform(m_cr, &cm);
}

void __CairoCanvas::transformLinear(const LinearTransform& t) {
    cairo_matrix_t cm;
    // Cairo takes its coefficients column by column, hence a, c, b, d: x' = a * x + b * y and y' =
    // c * x + d * y.
    cairo_matrix_init(&cm, t.a, t.c, t.b, t.d, 0.0, 0.0);
    cairo_transform(m_cr, &cm);
}

// Uses the same layout as transform(), so a translation by (5, 7) comes back as m20 = 5 and m21 =
// 7.
GenericMatrix33<double> __CairoCanvas::matrix() const {
    cairo_matrix_t cm;
    cairo_get_matrix(m_cr, &cm);
    GenericMatrix33<double> m;
    m.m00 = cm.xx;
    m.m01 = cm.yx;
    m.m10 = cm.xy;
    m.m11 = cm.yy;
    m.m20 = cm.x0;
    m.m21 = cm.y0;
    m.m02 = m.m12 = 0.0;
    m.m22 = 1.0;
    // Runs after the elements are written, since they are assigned directly.
    m.classifyAffine();
    return m;
}

// ---- Output ----

__AbstractImage* __CairoCanvas::snapshot() {
    if (m_surface == nullptr) return nullptr;
    cairo_format_t format = CAIRO_FORMAT_RGB24;
    switch (cairo_surface_get_content(m_surface)) {
        case CAIRO_CONTENT_ALPHA: format = CAIRO_FORMAT_A8; break;
        case CAIRO_CONTENT_COLOR_ALPHA: format = CAIRO_FORMAT_ARGB32; break;
        default: break;
    }
    cairo_surface_t* copy = cairo_image_surface_create(format, width(), height());
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    // SOURCE replaces the pixels, alpha included, instead of blending them over the new surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return new __CairoImage(copy);
}

bool __CairoCanvas::writePng(const char* path) {
    if (m_surface == nullptr || path == nullptr) return false;
    // The pixels may be the caller's own memory and may have been changed without Cairo, so it is
    // told to discard anything it has cached about them.
    cairo_surface_mark_dirty(m_surface);
    return cairo_surface_write_to_png(m_surface, path) == CAIRO_STATUS_SUCCESS;
}

// Returns width * height * 3 bytes in R, G, B order with no row padding, to be freed with
// delete[]. On failure the result is null and the size outputs are not touched.
uint8_t* __CairoCanvas::copyRgb(int* width, int* height) {
    if (m_surface == nullptr) return nullptr;
    // Completes pending drawing before the memory is read directly.
    cairo_surface_flush(m_surface);
    const uint8_t* data = cairo_image_surface_get_data(m_surface);
    if (data == nullptr) return nullptr;
    const int bpp = cairoBytesPerPixel(cairo_image_surface_get_format(m_surface));
    if (bpp == 0) return nullptr;
    const int w = this->width(), h = this->height();
    const int stride = cairo_image_surface_get_stride(m_surface);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    // Widening the first factor makes the whole product size_t, so large sizes do not overflow
    // int.
    auto* out = new uint8_t[static_cast<size_t>(w) * h * 3];
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = data + static_cast<size_t>(y) * stride;
        uint8_t* o = out + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x, o += 3) {
            if (bpp == 4) {
                uint32_t px;
                // Cairo stores 32-bit pixels as native-endian words, so shifts give the same
                // channels on either byte order: 0xFF102030 yields 0x10, 0x20, 0x30. Alpha is
                // dropped, and ARGB32 colours stay premultiplied.
                std::memcpy(&px, row + static_cast<size_t>(x) * 4, 4);
                o[0] = static_cast<uint8_t>(px >> 16);
                o[1] = static_cast<uint8_t>(px >> 8);
                o[2] = static_cast<uint8_t>(px);
            } else {
                // One byte per pixel: that byte is the level of all three channels.
                o[0] = o[1] = o[2] = row[x];
            }
        }
    }
    return out;
}

// ---- Factories ----

std::shared_ptr<__AbstractCanvas> createCanvas(AbstractGC::GCType type, int width, int height,
                                               ImageBufferFormat format, uint8_t* pixels,
                                               int stride, bool) {
    if (type != AbstractGC::kCairo) return {};
    return std::make_shared<__CairoCanvas>(width, height, format, pixels, stride);
}

std::shared_ptr<__AbstractCanvas> createCanvasForContext(int width, int height,
                                                         const AbstractGC& gc) {
    // The check must come before the cast to CairoGC. A Cairo context without a native handle
    // still gives a canvas, which then owns a new buffer.
    if (gc.type() != AbstractGC::kCairo) return {};
    return std::make_shared<__CairoCanvas>(width, height, static_cast<const CairoGC&>(gc).native());
}

}  // namespace qz

// Box shadows of the Cairo canvas: a small corner tile is blurred and stretched into a
// nine-patch, so the cost does not grow with the size of the box.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "qz/graphics/CairoCanvas.h"

namespace qz {

namespace {

// Blurs each channel of each line with a running box sum over [i - r, i + r], indices clamped
// into the line. `get` and `put` address sample k of line j.
template <typename Get, typename Put>
void boxPass(int lines, int length, int r, Get get, Put put) {
    // Dividing by the full window size keeps a uniform line unchanged; the quotient is truncated
    // to a byte.
    const int span = 2 * r + 1;
    for (int j = 0; j < lines; ++j) {
        int sum = 0;
        // The end samples stand in for positions outside the line. For samples 90, 0, 0 and r = 1
        // the first sum is 90 + 90 + 0 = 180, so sample 0 becomes 60.
        for (int k = -r; k <= r; ++k) sum += get(j, std::clamp(k, 0, length - 1));
        for (int i = 0; i < length; ++i) {
            put(j, i, static_cast<uint8_t>(sum / span));
            sum += get(j, std::min(i + r + 1, length - 1)) - get(j, std::max(i - r, 0));
        }
    }
}

// Scratch surface with its context, both released at scope end. A negative size becomes 0, which
// gives an empty surface.
struct Tile {
    // Must stay declared before `cr`, whose initializer uses it.
    cairo_surface_t* surface;
    cairo_t* cr;
    explicit Tile(int w, int h)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 0), std::max(h, 0))),
          cr(cairo_create(surface)) {}
    ~Tile() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // A copy would release the same surface and context twice.
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;
};

// Adds two rectangles whose overlap the even-odd rule leaves out, for a fill as well as for a
// clip. The fill rule stays set on the context.
void ringPath(cairo_t* cr, double ox, double oy, double ow, double oh, double ix, double iy,
              double iw, double ih) {
    cairo_rectangle(cr, ox, oy, ow, oh);
    cairo_rectangle(cr, ix, iy, iw, ih);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
}

}  // namespace

// Blurs in place, rows first and then columns. All channels get the same filter, so premultiplied
// colour values stay at or below their alpha. Formats other than ARGB32 and A8 are left untouched.
void boxBlur(cairo_surface_t* surface, int r) {
    if (surface == nullptr || r <= 0) return;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    const int ch = format == CAIRO_FORMAT_ARGB32 ? 4 : format == CAIRO_FORMAT_A8 ? 1 : 0;
    if (ch == 0) return;
    // Pending Cairo drawing has to reach the pixels before they are read directly; the matching
    // mark_dirty call tells Cairo that they changed.
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (data == nullptr || w <= 0 || h <= 0) return;
    // Channel-planar temporary: plane c holds channel c of every pixel, rows of w samples.
    std::vector<uint8_t> temp(static_cast<size_t>(w) * h * ch);
    auto plane = [&](int c) { return temp.data() + static_cast<size_t>(c) * w * h; };
    for (int c = 0; c < ch; ++c) {
        uint8_t* p = plane(c);
        boxPass(
            h, w, r, [&](int y, int x) { return data[static_cast<size_t>(y) * stride + x * ch + c]; },
            [&](int y, int x, uint8_t v) { p[static_cast<size_t>(y) * w + x] = v; });
        // Lines are now columns: the pass reads the row-blurred plane and writes back into the
        // surface.
        boxPass(
            w, h, r, [&](int x, int y) { return p[static_cast<size_t>(y) * w + x]; },
            [&](int x, int y, uint8_t v) { data[static_cast<size_t>(y) * stride + x * ch + c] = v; });
    }
    cairo_surface_mark_dirty(surface);
}

// Three box passes approximate a Gaussian. Their radii add up to r, so colour spreads at most r
// pixels: r = 8 gives 4, 2 and 2. Below 3 only the first pass does anything.
void gaussianBlur(cairo_surface_t* surface, int r) {
    const int q = static_cast<int>(r / 3.0);
    boxBlur(surface, r - 2 * q);
    boxBlur(surface, q);
    boxBlur(surface, q);
}

// Shifts the source so that its pixel (sx, sy) lands on (dx, dy), then composites w by h pixels
// with the context's current operator.
void blitRect(cairo_t* cr, cairo_surface_t* source, int sx, int sy, int dx, int dy, int w, int h) {
    cairo_set_source_surface(cr, source, dx - sx, dy - sy);
    cairo_rectangle(cr, dx, dy, w, h);
    cairo_fill(cr);
}

// Repeats a strip of `length` source pixels without blending. With `columns` 0 the strip is
// horizontal and is copied into `rows` rows; otherwise it is vertical and is copied into `columns`
// columns. A count of zero or less in the chosen direction draws nothing.
void stretchEdge(cairo_surface_t* target, cairo_surface_t* source, int sx, int sy, int length,
                 int dx, int columns, int dy, int rows) {
    if (target == nullptr || source == nullptr || length <= 0) return;
    // The copies below move whole 4-byte pixels.
    if (cairoBytesPerPixel(cairo_image_surface_get_format(target)) != 4 ||
        cairoBytesPerPixel(cairo_image_surface_get_format(source)) != 4) {
        return;
    }
    const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    const int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return;
    cairo_surface_flush(target);
    cairo_surface_flush(source);
    auto* t = reinterpret_cast<uint8_t*>(cairo_image_surface_get_data(target));
    const auto* s = reinterpret_cast<const uint8_t*>(cairo_image_surface_get_data(source));
    const int ts = cairo_image_surface_get_stride(target), ss = cairo_image_surface_get_stride(source);
    sx = std::clamp(sx, 0, sw - 1);
    sy = std::clamp(sy, 0, sh - 1);
    dx = std::clamp(dx, 0, tw - 1);
    dy = std::clamp(dy, 0, th - 1);
    auto src = [&](int x, int y) { return s + static_cast<size_t>(y) * ss + static_cast<size_t>(x) * 4; };
    auto dst = [&](int x, int y) { return t + static_cast<size_t>(y) * ts + static_cast<size_t>(x) * 4; };
    if (columns == 0) {
        // Limits the strip and its repeats to what both surfaces hold, as memcpy does no bounds
        // check.
        const int n = std::min({length, sw - sx, tw - dx});
        const int count = std::min(rows, th - dy);
        for (int r = 0; r < count; ++r) std::memcpy(dst(dx, dy + r), src(sx, sy), static_cast<size_t>(n) * 4);
    } else {
        const int n = std::min({length, sh - sy, th - dy});
        const int count = std::min(columns, tw - dx);
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < count; ++c) std::memcpy(dst(dx + c, dy + k), src(sx, sy + k), 4);
    }
    cairo_surface_mark_dirty(target);
}

// Builds the blurred shadow and leaves it in m_pendingShadow for paintOuterShadow. A colour with
// zero alpha returns early and leaves an earlier pending shadow in place.
void __CairoCanvas::prepareOuterShadow(const ShadowParams* p) {
    if (p == nullptr || (p->color >> 24) == 0 || m_cr == nullptr) return;
    save();
    const int b = static_cast<int>(std::lround(p->blurRadius));
    const int s = static_cast<int>(std::lround(p->spreadRadius));
    // Room on each side for spread and blur. A box 100 wide with blur 10 and spread 2 gives pad 12
    // and W = 124.
    const int pad = b + s;
    const int W = static_cast<int>(std::lround(p->width)) + 2 * pad;
    const int H = static_cast<int>(std::lround(p->height)) + 2 * pad;
    // The colour as this canvas would set it (grey rendering included).
    setSourceArgb(p->color);
    // The extra reference keeps the pattern alive for use on the scratch contexts; it is released
    // before the method ends.
    cairo_pattern_t* color = cairo_pattern_reference(cairo_get_source(m_cr));

    Tile big(W, H);
    cairo_set_source(big.cr, color);
    // The solid core is the box grown by the spread; the band of width b around it is left for the
    // corners and edges.
    cairo_rectangle(big.cr, b, b, W - 2 * b, H - 2 * b);
    cairo_fill(big.cr);

    const int q = static_cast<int>(b * 0.5);
    // Leaves three fully coloured pixels between the two fades of 2 * q each. For b = 10, q is 5
    // and N is 23: the square covers 5 to 17, and after the blur pixels 10 to 12 are still solid.
    // Index b falls in that solid part for even and odd b, so the row or column at b is a clean
    // edge profile to stretch.
    const int N = 4 * q + 3;
    Tile tile(N, N);
    cairo_set_source(tile.cr, color);
    cairo_rectangle(tile.cr, q, q, N - 2 * q, N - 2 * q);
    cairo_fill(tile.cr);
    gaussianBlur(tile.surface, q);

    blitRect(big.cr, tile.surface, 0, 0, 0, 0, b, b);
    blitRect(big.cr, tile.surface, N - b, 0, W - b, 0, b, b);
    blitRect(big.cr, tile.surface, 0, N - b, 0, H - b, b, b);
    blitRect(big.cr, tile.surface, N - b, N - b, W - b, H - b, b, b);
    cairo_surface_flush(big.surface);
    // The strips fill the gaps between corners in the order left, top, right, bottom.
    stretchEdge(big.surface, tile.surface, 0, b, b, 0, 0, b, H - 2 * b);
    stretchEdge(big.surface, tile.surface, b, 0, b, b, W - 2 * b, 0, 0);
    stretchEdge(big.surface, tile.surface, N - b, b, b, W - b, 0, b, H - 2 * b);
    stretchEdge(big.surface, tile.surface, b, N - b, b, b, W - 2 * b, H - b, 0);

    // `big` is destroyed on return, so its pixels are copied to a surface that outlives the call.
    auto shadow = std::make_unique<PreparedShadow>();
    shadow->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(W, 0), std::max(H, 0));
    shadow->cr = cairo_create(shadow->surface);
    cairo_set_source_surface(shadow->cr, big.surface, 0, 0);
    cairo_set_operator(shadow->cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(shadow->cr);
    // Position relative to the box: the padding moves the surface's origin up and left of the
    // offset.
    shadow->x = p->offsetX - b - s;
    shadow->y = p->offsetY - b - s;
    m_pendingShadow = std::move(shadow);
    cairo_pattern_destroy(color);
    restore();
}

// Paints the pending shadow outside the path that is current on entry, and keeps that path for the
// caller.
void __CairoCanvas::paintOuterShadow(const Rectangle& box) {
    if (!m_pendingShadow) return;
    save();
    // cairo_save does not cover the path and cairo_clip consumes it, so a copy is put back after
    // the restore.
    cairo_path_t* kept = cairo_copy_path(m_cr);
    cairo_translate(m_cr, box.x, box.y);
    const PreparedShadow& sh = *m_pendingShadow;
    // Joins the existing path, which the translate does not move, so the even-odd clip cuts that
    // shape out of the shadow.
    cairo_rectangle(m_cr, sh.x, sh.y, 2 * box.width + 2 * std::fabs(sh.x),
                    2 * box.height + 2 * std::fabs(sh.y));
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(m_cr);
    cairo_set_source_surface(m_cr, sh.surface, sh.x, sh.y);
    cairo_paint(m_cr);
    restore();
    cairo_append_path(m_cr, kept);
    cairo_path_destroy(kept);
    // Each prepared shadow is painted once. `sh` refers to this object, so the reset comes last.
    m_pendingShadow.reset();
}

// Draws the shadow inside a box whose top-left corner is the current origin.
void __CairoCanvas::drawInsetShadow(const ShadowParams* p) {
    if (p == nullptr || (p->color >> 24) == 0 || m_cr == nullptr) return;
    save();
    // The offset is rounded here, unlike for the outer shadow, because it becomes part of pixel
    // positions in `big`.
    const int x = static_cast<int>(std::lround(p->offsetX));
    const int y = static_cast<int>(std::lround(p->offsetY));
    const int b = static_cast<int>(std::lround(p->blurRadius));
    const int s = static_cast<int>(std::lround(p->spreadRadius));
    const int W = static_cast<int>(std::lround(p->width));
    const int H = static_cast<int>(std::lround(p->height));
    const int A = x + s, C = y + s;
    setSourceArgb(p->color);
    cairo_pattern_t* color = cairo_pattern_reference(cairo_get_source(m_cr));

    Tile big(W, H);
    // Colours the box except for a hole, which is moved by the offset and shrunk by the spread on
    // each side.
    ringPath(big.cr, 0, 0, W, H, A, C, W - 2 * s, H - 2 * s);
    cairo_clip(big.cr);
    cairo_set_source(big.cr, color);
    cairo_paint(big.cr);

    const int q = static_cast<int>(b * 0.5);
    const int N = 4 * q + 3;
    Tile tile(N, N);
    // The inverse of the outer tile: a coloured frame around a clear middle. The blur's repeated
    // end samples make the frame act as if it went on past the tile.
    ringPath(tile.cr, 0, 0, N, N, q, q, N - 2 * q, N - 2 * q);
    cairo_clip(tile.cr);
    cairo_set_source(tile.cr, color);
    cairo_paint(tile.cr);
    gaussianBlur(tile.surface, q);

    // The ring clip would keep the corners and edges out of the hole, where they belong.
    cairo_reset_clip(big.cr);
    // Places the far corners against the hole's right and bottom sides. With x = 4, s = 2, W = 100
    // and b = 10 the hole runs from 6 to 102 and rightX is 92.
    const int rightX = x - s + W - b, bottomY = y - s + H - b;
    blitRect(big.cr, tile.surface, 0, 0, A, C, b, b);
    blitRect(big.cr, tile.surface, N - b, 0, rightX, C, b, b);
    blitRect(big.cr, tile.surface, 0, N - b, A, bottomY, b, b);
    blitRect(big.cr, tile.surface, N - b, N - b, rightX, bottomY, b, b);
    cairo_surface_flush(big.surface);
    const int inner = 2 * (s + b);
    stretchEdge(big.surface, tile.surface, 0, b, b, A, 0, C + b, H - inner);
    stretchEdge(big.surface, tile.surface, b, 0, b, A + b, W - inner, C, 0);
    stretchEdge(big.surface, tile.surface, N - b, b, b, rightX, 0, C + b, H - inner);
    stretchEdge(big.surface, tile.surface, b, N - b, b, A + b, W - inner, bottomY, 0);

    // Leaves out the middle, where the fade has ended. In the same example it starts at 16 and is
    // 100 - 24 = 76 wide, ending at rightX.
    ringPath(m_cr, 0, 0, W, H, A + b, C + b, W - inner, H - inner);
    cairo_clip(m_cr);
    cairo_set_source_surface(m_cr, big.surface, 0, 0);
    cairo_paint(m_cr);
    cairo_pattern_destroy(color);
    restore();
}

}  // namespace qz

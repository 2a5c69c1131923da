// Image drawing of the Cairo canvas: uniform margins trimmed on request, the image pre-scaled
// with the renderer's resampler, then painted or copied straight into the target's pixels.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "qz/graphics/CairoCanvas.h"
#include "qz/images/ResampleFilter.h"

namespace qz {

namespace {

// One side's scan inward: how many lines are margin and the factor applied to them.
struct SideScan {
    // Number of outermost lines taken as margin, counted from the edge inward; if a line stops the
    // scan, its index is also this count.
    int lines = 0;
    // Scales `lines` before trimming, so that a factor below 1 leaves part of the margin in place.
    double factor = 1.0;
    // Set when no line within the searched range ended the margin.
    bool allMargin = false;
};

// Reads the first byte of each pixel: for grey images that byte is the level.
struct PixelView {
    const uint8_t* data;
    int stride;
    int bpp;
    uint8_t at(int x, int y) const {
        // Widening to size_t before multiplying keeps the offset from overflowing int on large
        // images. Coordinates are not checked, so callers must stay inside the image.
        return data[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bpp];
    }
};

// Scans `count` lines; line(i, k) gives sample k of line i, `length` samples per line.
template <typename Sample>
SideScan scanSide(int count, int length, uint8_t reference, Sample sample) {
    // Differences of 15 levels or less are ignored, and the rest of a line must add up to more
    // than 384 to end the margin. One black dot on white adds 255 and is passed over; two add 510
    // and stop the scan.
    SideScan scan;
    for (int i = 0; i < count; ++i) {
        int sum = 0;
        int differing = 0;
        for (int k = 0; k < length; ++k) {
            const int d = std::abs(static_cast<int>(sample(i, k)) - reference);
            if (d > 15) {
                sum += d;
                ++differing;
            }
        }
        if (sum > 384) {
            scan.lines = i;
            scan.factor = differing <= static_cast<int>(length * 0.1) ? 0.9 : 1.0;
            return scan;
        }
    }
    scan.lines = count;
    scan.allMargin = true;
    return scan;
}

struct Trim {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any() const { return left || top || right || bottom; }
};

Trim findMargins(const PixelView& v, int w, int h) {
    // Each side is searched over at most a fifth of the image, so opposite trims together take no
    // more than two fifths and a positive size remains.
    const int rows = static_cast<int>(h * 0.2);
    const int cols = static_cast<int>(w * 0.2);
    SideScan top = scanSide(rows, w, v.at(0, 0), [&](int i, int k) { return v.at(k, i); });
    SideScan bottom =
        scanSide(rows, w, v.at(0, h - 1), [&](int i, int k) { return v.at(k, h - 1 - i); });
    SideScan left = scanSide(cols, h, v.at(0, 0), [&](int i, int k) { return v.at(i, k); });
    SideScan right =
        scanSide(cols, h, v.at(w - 1, 0), [&](int i, int k) { return v.at(w - 1 - i, k); });
    // When just one of two opposite sides is margin throughout its range, the other side is
    // trimmed more cautiously: its factor drops from 1.0 to 0.9, or from 0.9 to 0.8.
    if (top.allMargin != bottom.allMargin) (top.allMargin ? bottom : top).factor -= 0.1;
    if (left.allMargin != right.allMargin) (left.allMargin ? right : left).factor -= 0.1;
    Trim t;
    t.top = static_cast<int>(top.lines * top.factor);
    t.bottom = static_cast<int>(bottom.lines * bottom.factor);
    t.left = static_cast<int>(left.lines * left.factor);
    t.right = static_cast<int>(right.lines * right.factor);
    return t;
}

}  // namespace

void __CairoCanvas::paintSurfaceAt(cairo_surface_t* surface, double x, double y) {
    // The position is in user space, so the current matrix still scales and moves the surface.
    cairo_set_source_surface(m_cr, surface, x, y);
    cairo_paint(m_cr);
}

void __CairoCanvas::drawImage(__AbstractImage* image, int x, int y, int, int) {
    if (image == nullptr || image->gcType() != AbstractGC::kCairo || m_cr == nullptr) return;
    cairo_surface_t* surface = static_cast<__CairoImage*>(image)->surface();
    if (surface == nullptr) return;
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // The resampling below handles scale and translation only; under rotation or skew Cairo
    // transforms the image itself.
    if (m.yx != 0.0 || m.xy != 0.0) {
        paintSurfaceAt(surface, x, y);
        return;
    }
    // Cairo requires a flush before the pixels are read directly, so that pending drawing has
    // reached memory.
    cairo_surface_flush(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    const int bpp = cairoBytesPerPixel(format);
    const uint8_t* pixels = cairo_image_surface_get_data(surface);
    const int fullW = cairo_image_surface_get_width(surface);
    const int fullH = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int w = fullW, h = fullH;
    Trim trim;
    if (hasKey(kTrimMarginsKey) && pixels != nullptr && bpp > 0 && w > 63 && h > 63) {
        trim = findMargins({pixels, stride, bpp}, w, h);
        if (trim.any()) {
            // Trimming copies nothing: the pointer moves to the first kept pixel while the stride
            // remains that of the full row.
            pixels += static_cast<size_t>(trim.top) * stride + static_cast<size_t>(trim.left) * bpp;
            w -= trim.left + trim.right;
            h -= trim.top + trim.bottom;
        }
    }
    const bool trimmed = trim.any();
    if ((!trimmed && m.xx == 1.0 && m.yy == 1.0) || pixels == nullptr || bpp == 0 || w <= 0 ||
        h <= 0) {
        paintSurfaceAt(surface, x, y);
        return;
    }
    double ratio = 1.0;
    // Enlarges the kept part until it fills the original box in one direction, without distortion.
    // A 1000 x 1400 image cut to 800 x 1300 gets min(1.077, 1.25), which gives 862 x 1400 at scale
    // 1.
    if (trimmed) ratio = std::min(static_cast<double>(fullH) / h, static_cast<double>(fullW) / w);
    // Mirroring makes a matrix scale negative, but a surface size cannot be; the sign returns in
    // the unit matrix.
    const int W = static_cast<int>(std::fabs(std::round(ratio * w * m.xx)));
    const int H = static_cast<int>(std::fabs(std::round(ratio * h * m.yy)));
    cairo_surface_t* scaled = cairo_image_surface_create(format, W, H);
    if (cairo_surface_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scaled);
        paintSurfaceAt(surface, x, y);
        return;
    }
    const int channels = bpp == 1 ? 1 : 4;
    ResampleFilter::imageRescale(pixels, w, h, stride, cairo_image_surface_get_data(scaled), W, H,
                                 cairo_image_surface_get_stride(scaled), true, channels, channels,
                                 false);
    // The resampler wrote behind Cairo's back, so Cairo must be told before it uses the surface.
    cairo_surface_mark_dirty(scaled);

    // The scale is already in the pixels, so just its sign is kept; leaving the full matrix would
    // scale twice.
    cairo_matrix_t unit = m;
    unit.xx = m.xx > 0 ? 1.0 : -1.0;
    unit.yy = m.yy > 0 ? 1.0 : -1.0;
    // An image covering more than three quarters of the canvas both ways gets a whole-pixel
    // translation.
    if (W > 0.75 * width() && H > 0.75 * height()) {
        unit.x0 = std::round(unit.x0);
        unit.y0 = std::round(unit.y0);
    }
    cairo_set_matrix(m_cr, &unit);
    // Brings the position to the unit scale: x = 10 under a scale of 0.5 becomes 5.
    const double ux = x * m.xx, uy = y * m.yy;
    if (hasKey(kGrayRenderingKey) && hasKey(kDirectCopyKey)) {
        int cx, cy;
        if (trimmed) {
            // A trimmed image is centred on the canvas and x and y are not used. The result is
            // negative when the image is larger, which copyIntoTarget clips.
            cx = (width() - W) / 2;
            cy = (height() - H) / 2;
        } else {
            // Where painting would put the image's top left corner.
            double dx = ux, dy = uy;
            cairo_user_to_device(m_cr, &dx, &dy);
            cx = static_cast<int>(std::round(dx));
            cy = static_cast<int>(dy);
        }
        copyIntoTarget(scaled, cx, cy);
    } else {
        cairo_set_source_surface(m_cr, scaled, ux, uy);
        cairo_paint(m_cr);
    }
    cairo_surface_destroy(scaled);
    // Puts the caller's matrix back, since the unit matrix was meant for this image alone.
    cairo_set_matrix(m_cr, &m);
}

// Writes the first byte of each scaled pixel into the first byte of the target pixel below it.
void __CairoCanvas::copyIntoTarget(cairo_surface_t* scaled, int x, int y) {
    if (m_surface == nullptr) return;
    // Earlier drawing must land first, or it could later overwrite the bytes copied here. The copy
    // itself bypasses Cairo's clip and blending.
    cairo_surface_flush(m_surface);
    uint8_t* target = cairo_image_surface_get_data(m_surface);
    const int tw = width(), th = height();
    if (target == nullptr || tw <= 0 || th <= 0) return;
    const int tstride = cairo_image_surface_get_stride(m_surface);
    // Integer division drops row padding: a stride of 604 over a width of 601 gives 1, and 2404
    // gives 4.
    const int tbpp = tstride / tw;
    const uint8_t* src = cairo_image_surface_get_data(scaled);
    const int sstride = cairo_image_surface_get_stride(scaled);
    const int sbpp = cairoBytesPerPixel(cairo_image_surface_get_format(scaled));
    int sw = cairo_image_surface_get_width(scaled), sh = cairo_image_surface_get_height(scaled);
    int sx = 0, sy = 0;
    // Clips the left edge by skipping source columns: x = -20 with sw = 100 becomes sx = 20, sw =
    // 80, x = 0.
    if (x < 0) sx = -x, sw += x, x = 0;
    if (y < 0) sy = -y, sh += y, y = 0;
    sw = std::min(sw, tw - x);
    sh = std::min(sh, th - y);
    // After clipping, a size of zero or less means the image lies wholly outside the target.
    if (src == nullptr || tbpp <= 0 || sw <= 0 || sh <= 0) return;
    for (int r = 0; r < sh; ++r) {
        const uint8_t* s = src + static_cast<size_t>(sy + r) * sstride + static_cast<size_t>(sx) * sbpp;
        uint8_t* t = target + static_cast<size_t>(y + r) * tstride + static_cast<size_t>(x) * tbpp;
        // Each side advances by its own pixel size, so grey and 32-bit surfaces can be mixed; the
        // other bytes of a wider target pixel keep their values.
        for (int c = 0; c < sw; ++c) t[static_cast<size_t>(c) * tbpp] = s[static_cast<size_t>(c) * sbpp];
    }
    cairo_surface_mark_dirty(m_surface);
}

}  // namespace qz

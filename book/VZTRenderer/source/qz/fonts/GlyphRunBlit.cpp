// Glyph runs written straight into a cairo image surface: the glyph coverages cairo makes,
// composited as its image back end composites them (each glyph over the target when no two
// glyph boxes meet, else through their added coverages).
#include "qz/fonts/GlyphRunBlit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qz::fontaccess {

namespace glyphrun {

// The largest glyph picture taken from cairo, in pixels a side.
constexpr int kMaxCoverageSide = 2048;

// A channel of an opaque solid source as the compositor receives it, when it is a whole byte
// (as every colour made from 8-bit channels is); -1 otherwise.
int wholeChannelByte(double channel) {
    const double scaled = channel * 255.0;
    const double nearest = std::floor(scaled + 0.5);
    if (std::fabs(scaled - nearest) > 1e-4 || nearest < 0 || nearest > 255) return -1;
    return static_cast<int>(nearest);
}

// Each byte of x times a / 255, rounded as the compositor rounds: two bytes at a time.
inline uint32_t mulBytes(uint32_t x, uint32_t a) {
    uint32_t rb = (x & 0x00ff00ffu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t ag = ((x >> 8) & 0x00ff00ffu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// A glyph at its pixel place on the target, with cairo's box of it in 1/256 pixels.
struct PlacedGlyph {
    const GlyphCoverage* coverage = nullptr;
    int x = 0;  // the coverage's first column and row on the target
    int y = 0;
    int32_t boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
};

// A pixel rectangle, right and bottom excluded.
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool meets(const PixelBox& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    void add(const PixelBox& o) {
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
    }
    PixelBox within(const PixelBox& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
};

PixelBox pixelsOf(const PlacedGlyph& g) {
    return {g.x, g.y, g.x + g.coverage->width, g.y + g.coverage->height};
}

// Whether cairo finds that some glyph's box meets the boxes of those before it: it then draws
// the run through the sum of their coverages, else each glyph on its own.
bool boxesOverlap(const std::vector<PlacedGlyph>& glyphs) {
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const PlacedGlyph& g : glyphs) {
        if (g.boxLeft != g.boxRight && g.boxTop != g.boxBottom && g.boxRight > left &&
            g.boxLeft < right && g.boxBottom > top && g.boxTop < bottom) {
            return true;
        }
        left = std::min(left, g.boxLeft);
        right = std::max(right, g.boxRight);
        top = std::min(top, g.boxTop);
        bottom = std::max(bottom, g.boxBottom);
    }
    return false;
}

// The target's pixels and the solid source, for the compositing loops.
struct Target {
    uint8_t* data = nullptr;
    int stride = 0;
    uint32_t source = 0;  // opaque, premultiplied
    PixelBox clip;

    uint32_t* row(int y) const {
        return reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    }
    // The source through the coverage m over one pixel.
    void overPixel(uint32_t& pixel, uint32_t m) const {
        if (m == 0) return;
        if (m == 0xff) {
            pixel = source;
            return;
        }
        const uint32_t s = mulBytes(source, m);
        pixel = mulBytes(pixel, 255 - (s >> 24)) + s;
    }
    // The source through the coverage rows (their top left at (x, y)) over the pixels.
    void over(const uint8_t* alpha, int alphaStride, int x, int y, int width, int height) const {
        const PixelBox drawn = PixelBox{x, y, x + width, y + height}.within(clip);
        const int count = drawn.right - drawn.left;
        for (int py = drawn.top; py < drawn.bottom; ++py) {
            const uint8_t* a =
                alpha + static_cast<ptrdiff_t>(py - y) * alphaStride + (drawn.left - x);
            uint32_t* out = row(py) + drawn.left;
            int px = overFours(a, out, count);
            for (; px < count; ++px) overPixel(out[px], a[px]);
        }
    }

  private:
    // The pixels four at a time while four remain; how many were done.
    int overFours(const uint8_t* a, uint32_t* out, int count) const {
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi16(0x80);
        const __m128i spread = _mm_set1_epi16(0x101);
        const __m128i full = _mm_set1_epi16(0xff);
        const __m128i source16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(source)), zero);
        // a·b/255 rounded in each 16-bit lane (products below 2^16).
        const auto mul = [&](__m128i x, __m128i y) {
            return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(x, y), half), spread);
        };
        const auto blend = [&](__m128i m16, __m128i d16) {
            const __m128i s = mul(source16, m16);
            const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
            return _mm_add_epi16(mul(d16, _mm_xor_si128(sa, full)), s);
        };
        int px = 0;
        for (; px + 4 <= count; px += 4) {
            uint32_t m4 = 0;
            std::memcpy(&m4, a + px, 4);
            if (m4 == 0) continue;
            if (m4 == 0xffffffffu) {
                out[px] = out[px + 1] = out[px + 2] = out[px + 3] = source;
                continue;
            }
            __m128i m = _mm_cvtsi32_si128(static_cast<int>(m4));
            m = _mm_unpacklo_epi8(m, m);
            m = _mm_unpacklo_epi16(m, m);
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + px));
            const __m128i low = blend(_mm_unpacklo_epi8(m, zero), _mm_unpacklo_epi8(d, zero));
            const __m128i high = blend(_mm_unpackhi_epi8(m, zero), _mm_unpackhi_epi8(d, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + px), _mm_packus_epi16(low, high));
        }
        return px;
#else
        (void)a;
        (void)out;
        (void)count;
        return 0;
#endif
    }
};

// A group of glyphs whose pixel boxes meet, directly or through others: its box, and its
// members as a list through RunScratch::next.
struct GlyphGroup {
    PixelBox box;
    int first = -1;
    int last = -1;
    int count = 0;
};

}  // namespace glyphrun

// What drawing a run needs beside the target, kept from run to run.
struct RunScratch {
    std::vector<glyphrun::PlacedGlyph> placed;
    std::vector<int> order;
    std::vector<int> next;
    std::vector<glyphrun::GlyphGroup> open;
    std::vector<uint8_t> sum;
};

// What a context whose runs may go straight into its target gives the drawing.
struct RunContext {
    cairo_surface_t* surface = nullptr;    // the image target
    cairo_scaled_font_t* drawn = nullptr;  // the font cairo would draw with
    double dx = 0, dy = 0;                 // the context's translation
    glyphrun::PixelBox whole;              // the target's pixels
    glyphrun::PixelBox clip;               // the clip within them
    uint32_t source = 0;                   // opaque, premultiplied
};

namespace glyphrun {

// Draws one group: a lone glyph straight from its coverage, else the saturated sum of the
// members' coverages over the group's box.
void drawGroup(Target& target, RunScratch& scratch, const GlyphGroup& group) {
    const std::vector<PlacedGlyph>& glyphs = scratch.placed;
    if (group.count == 1) {
        const PlacedGlyph& g = glyphs[static_cast<size_t>(group.first)];
        target.over(g.coverage->alpha.data(), g.coverage->width, g.x, g.y, g.coverage->width,
                    g.coverage->height);
        return;
    }
    const PixelBox& box = group.box;
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    std::vector<uint8_t>& sum = scratch.sum;
    sum.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int member = group.first; member >= 0;
         member = scratch.next[static_cast<size_t>(member)]) {
        const PlacedGlyph& g = glyphs[static_cast<size_t>(member)];
        const GlyphCoverage& c = *g.coverage;
        for (int row = 0; row < c.height; ++row) {
            uint8_t* out =
                sum.data() + static_cast<ptrdiff_t>(g.y + row - box.top) * width + (g.x - box.left);
            const uint8_t* in = c.alpha.data() + static_cast<ptrdiff_t>(row) * c.width;
            int col = 0;
#ifdef __SSE2__
            for (; col + 16 <= c.width; col += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + col));
                const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + col));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + col), _mm_adds_epu8(x, y));
            }
#endif
            for (; col < c.width; ++col) {
                out[col] = static_cast<uint8_t>(std::min(255, out[col] + in[col]));
            }
        }
    }
    target.over(sum.data(), width, box.left, box.top, width, height);
}

// Draws the placed glyphs through their summed coverages, group by group: glyphs whose pixel
// boxes meet (directly or through others) are summed together, any other glyph drawn alone,
// which gives every pixel what the sum over the whole run gives it.
void drawSummed(Target& target, RunScratch& scratch) {
    const std::vector<PlacedGlyph>& glyphs = scratch.placed;
    const int count = static_cast<int>(glyphs.size());
    scratch.order.resize(glyphs.size());
    scratch.next.assign(glyphs.size(), -1);
    for (int i = 0; i < count; ++i) scratch.order[static_cast<size_t>(i)] = i;
    std::stable_sort(scratch.order.begin(), scratch.order.end(), [&](int a, int b) {
        return glyphs[static_cast<size_t>(a)].x < glyphs[static_cast<size_t>(b)].x;
    });
    std::vector<GlyphGroup>& open = scratch.open;
    open.clear();
    for (const int index : scratch.order) {
        GlyphGroup joined{pixelsOf(glyphs[static_cast<size_t>(index)]), index, index, 1};
        // Groups left of this glyph meet no glyph after it: they are complete.
        size_t kept = 0;
        for (size_t k = 0; k < open.size(); ++k) {
            if (open[k].box.right <= joined.box.left) {
                drawGroup(target, scratch, open[k]);
            } else {
                open[kept++] = open[k];
            }
        }
        open.resize(kept);
        for (size_t k = 0; k < open.size();) {
            if (open[k].box.meets(joined.box)) {
                joined.box.add(open[k].box);
                scratch.next[static_cast<size_t>(open[k].last)] = joined.first;
                joined.first = open[k].first;
                joined.count += open[k].count;
                open.erase(open.begin() + static_cast<ptrdiff_t>(k));
                k = 0;  // the grown box may meet a group passed before
            } else {
                ++k;
            }
        }
        open.push_back(joined);
    }
    for (const GlyphGroup& g : open) drawGroup(target, scratch, g);
}

// cairo's 24.8 fixed-point value of a coordinate.
int32_t toFixed(double value) {
    return static_cast<int32_t>(std::nearbyint(value * 256.0));
}

// The glyph's coverage as cairo draws it at a whole-pixel position, with its box; null when
// cairo fails, the glyph is too large, or its coverage differs by colour channel.
std::unique_ptr<GlyphCoverage> takeCoverage(cairo_scaled_font_t* font, uint32_t glyph) {
    cairo_glyph_t g{glyph, 0, 0};
    cairo_text_extents_t extents{};
    cairo_scaled_font_glyph_extents(font, &g, 1, &extents);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return nullptr;
    if (!std::isfinite(extents.x_bearing) || !std::isfinite(extents.y_bearing) ||
        !(extents.width >= 0 && extents.width < kMaxCoverageSide) ||
        !(extents.height >= 0 && extents.height < kMaxCoverageSide) ||
        std::fabs(extents.x_bearing) > kMaxCoverageSide ||
        std::fabs(extents.y_bearing) > kMaxCoverageSide) {
        return nullptr;
    }
    auto out = std::make_unique<GlyphCoverage>();
    out->boxLeft = toFixed(extents.x_bearing);
    out->boxTop = toFixed(extents.y_bearing);
    out->boxRight = toFixed(extents.x_bearing + extents.width);
    out->boxBottom = toFixed(extents.y_bearing + extents.height);
    for (const int margin : {4, 64}) {
        const int left = static_cast<int>(std::floor(extents.x_bearing)) - margin;
        const int top = static_cast<int>(std::floor(extents.y_bearing)) - margin;
        const int width =
            static_cast<int>(std::ceil(extents.x_bearing + extents.width)) + margin - left;
        const int height =
            static_cast<int>(std::ceil(extents.y_bearing + extents.height)) + margin - top;
        // White on clear pixels: a grey coverage leaves every channel equal to the alpha.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_scaled_font(cr, font);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_glyph_t at{glyph, static_cast<double>(-left), static_cast<double>(-top)};
        // Drawn with the very font (an image surface's options are those it was made for).
        const bool sameFont = cairo_get_scaled_font(cr) == font;
        if (sameFont) cairo_show_glyphs(cr, &at, 1);
        const bool drawn = sameFont && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        PixelBox ink{width, height, 0, 0};
        bool grey = drawn && data != nullptr;
        for (int y = 0; grey && y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < width; ++x) {
                const uint32_t p = row[x];
                if (p == 0) continue;
                const uint32_t a = p >> 24;
                if (((p >> 16) & 0xff) != a || ((p >> 8) & 0xff) != a || (p & 0xff) != a) {
                    grey = false;
                    break;
                }
                ink.add({x, y, x + 1, y + 1});
            }
        }
        const bool atEdge = !ink.empty() && (ink.left == 0 || ink.top == 0 || ink.right == width ||
                                             ink.bottom == height);
        if (grey && !atEdge) {
            // The ink must lie in the box (rounded out to pixels): cairo sizes its masks, and
            // decides which glyphs meet, by the boxes.
            const bool inBox =
                ink.empty() ||
                (ink.left + left >= static_cast<int>(std::floor(out->boxLeft / 256.0)) &&
                 ink.top + top >= static_cast<int>(std::floor(out->boxTop / 256.0)) &&
                 ink.right + left <= static_cast<int>(std::ceil(out->boxRight / 256.0)) &&
                 ink.bottom + top <= static_cast<int>(std::ceil(out->boxBottom / 256.0)));
            if (!inBox) {
                cairo_surface_destroy(surface);
                return nullptr;
            }
            if (!ink.empty()) {
                out->left = ink.left + left;
                out->top = ink.top + top;
                out->width = ink.right - ink.left;
                out->height = ink.bottom - ink.top;
                out->alpha.resize(static_cast<size_t>(out->width) *
                                  static_cast<size_t>(out->height));
                for (int y = 0; y < out->height; ++y) {
                    const auto* row =
                        reinterpret_cast<const uint32_t*>(data + (y + ink.top) * stride);
                    for (int x = 0; x < out->width; ++x) {
                        out->alpha[static_cast<size_t>(y * out->width + x)] =
                            static_cast<uint8_t>(row[x + ink.left] >> 24);
                    }
                }
            }
            cairo_surface_destroy(surface);
            return out;
        }
        cairo_surface_destroy(surface);
        if (!grey) return nullptr;
    }
    return nullptr;
}

// The one clip rectangle of the context in device pixels (the whole target when there is no
// clip); false when the clip is not a single whole-pixel rectangle. An empty clip gives an
// empty box.
bool clipBox(cairo_t* cr, const cairo_matrix_t& m, PixelBox& box) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    bool ok = list != nullptr && list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles <= 1;
    if (ok && list->num_rectangles == 0) {
        box = {0, 0, 0, 0};
    } else if (ok) {
        const cairo_rectangle_t& r = list->rectangles[0];
        const double left = r.x + m.x0;
        const double top = r.y + m.y0;
        const double right = left + r.width;
        const double bottom = top + r.height;
        ok = std::floor(left) == left && std::floor(top) == top && std::floor(right) == right &&
             std::floor(bottom) == bottom && std::fabs(left) < 1e7 && std::fabs(top) < 1e7 &&
             std::fabs(right) < 1e7 && std::fabs(bottom) < 1e7;
        if (ok) {
            box = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                   static_cast<int>(bottom)};
        }
    }
    if (list != nullptr) cairo_rectangle_list_destroy(list);
    return ok;
}

// The context's target when glyphs go straight into it: an image of 32-bit pixels without
// device offset or scale, drawn on directly (not through a group); null otherwise.
cairo_surface_t* plainImageTarget(cairo_t* cr) {
    cairo_surface_t* surface = cairo_get_group_target(cr);
    if (surface != cairo_get_target(cr) ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return nullptr;
    double offsetX = 0, offsetY = 0, scaleX = 0, scaleY = 0;
    cairo_surface_get_device_offset(surface, &offsetX, &offsetY);
    cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
    if (offsetX != 0 || offsetY != 0 || scaleX != 1 || scaleY != 1) return nullptr;
    return surface;
}

// Whether the font cairo draws with (made from the context's font for the target's options and
// transformation) is of font's face, unskewed, with grey or no antialiasing.
bool plainDrawnFont(cairo_scaled_font_t* drawn, cairo_scaled_font_t* font) {
    if (drawn == nullptr || cairo_scaled_font_status(drawn) != CAIRO_STATUS_SUCCESS ||
        cairo_scaled_font_get_font_face(drawn) != cairo_scaled_font_get_font_face(font)) {
        return false;
    }
    cairo_matrix_t fontMatrix;
    cairo_scaled_font_get_font_matrix(drawn, &fontMatrix);
    cairo_matrix_t fontCtm;
    cairo_scaled_font_get_ctm(drawn, &fontCtm);
    if (fontMatrix.x0 != 0 || fontMatrix.y0 != 0 || fontCtm.xx != 1 || fontCtm.yy != 1 ||
        fontCtm.xy != 0 || fontCtm.yx != 0) {
        return false;
    }
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_get_font_options(drawn, options);
    const bool subpixel = cairo_font_options_get_antialias(options) == CAIRO_ANTIALIAS_SUBPIXEL;
    cairo_font_options_destroy(options);
    return !subpixel;
}

// The context's source as an opaque premultiplied pixel, when it is an opaque solid colour of
// whole bytes.
bool opaqueSolidSource(cairo_t* cr, uint32_t& pixel) {
    cairo_pattern_t* pattern = cairo_get_source(cr);
    double red = 0, green = 0, blue = 0, alpha = 0;
    if (cairo_pattern_get_type(pattern) != CAIRO_PATTERN_TYPE_SOLID ||
        cairo_pattern_get_rgba(pattern, &red, &green, &blue, &alpha) != CAIRO_STATUS_SUCCESS ||
        alpha != 1.0) {
        return false;
    }
    const int r = wholeChannelByte(red), g = wholeChannelByte(green), b = wholeChannelByte(blue);
    if (r < 0 || g < 0 || b < 0) return false;
    pixel = 0xff000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
            static_cast<uint32_t>(b);
    return true;
}

// Whether glyphs of the font drawn through the context come out as drawn here (see
// GlyphCoverageCache::draw), with what drawing them needs; the one place that decides.
bool drawsAsCairo(cairo_t* cr, cairo_scaled_font_t* font, RunContext& out) {
    if (cr == nullptr || font == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
    out.surface = plainImageTarget(cr);
    if (out.surface == nullptr || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    out.drawn = cairo_get_scaled_font(cr);
    if (!plainDrawnFont(out.drawn, font) || !opaqueSolidSource(cr, out.source)) return false;
    // A translation only.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
    PixelBox clip;
    if (!clipBox(cr, m, clip)) return false;
    out.dx = m.x0;
    out.dy = m.y0;
    out.whole = {0, 0, cairo_image_surface_get_width(out.surface),
                 cairo_image_surface_get_height(out.surface)};
    out.clip = clip.within(out.whole);
    return true;
}

// Tells cairo which of the target's pixels the placed glyphs may have changed.
void markDrawn(cairo_surface_t* surface, const std::vector<PlacedGlyph>& placed,
               const PixelBox& clip) {
    PixelBox dirty = pixelsOf(placed.front());
    for (const PlacedGlyph& p : placed) dirty.add(pixelsOf(p));
    dirty = dirty.within(clip);
    if (!dirty.empty()) {
        cairo_surface_mark_dirty_rectangle(surface, dirty.left, dirty.top, dirty.right - dirty.left,
                                           dirty.bottom - dirty.top);
    }
}

// Composites the placed glyphs over the target as cairo does; false when its pixels cannot be
// reached.
bool drawPlaced(const RunContext& context, RunScratch& scratch) {
    std::vector<PlacedGlyph>& placed = scratch.placed;
    const bool overlap = boxesOverlap(placed);
    placed.erase(std::remove_if(placed.begin(), placed.end(),
                                [](const PlacedGlyph& p) { return p.coverage->width == 0; }),
                 placed.end());
    Target target;
    target.clip = context.clip;
    if (placed.empty() || target.clip.empty()) return true;
    cairo_surface_flush(context.surface);
    target.data = cairo_image_surface_get_data(context.surface);
    target.stride = cairo_image_surface_get_stride(context.surface);
    if (target.data == nullptr) return false;
    target.source = context.source;
    if (overlap) {
        drawSummed(target, scratch);
    } else {
        for (const PlacedGlyph& p : placed) {
            target.over(p.coverage->alpha.data(), p.coverage->width, p.x, p.y, p.coverage->width,
                        p.coverage->height);
        }
    }
    markDrawn(context.surface, placed, target.clip);
    return true;
}

}  // namespace glyphrun

GlyphCoverageCache::GlyphCoverageCache(cairo_scaled_font_t* font) : font_(font) {}

GlyphCoverageCache::~GlyphCoverageCache() {
    if (drawn_ != nullptr) cairo_scaled_font_destroy(drawn_);
}

const GlyphCoverage* GlyphCoverageCache::coverageOf(uint32_t glyph) {
    using glyphrun::takeCoverage;
    if (glyph < byIndex_.size() && byIndex_[glyph] != nullptr) return byIndex_[glyph];
    const auto found = glyphs_.find(glyph);
    if (found != glyphs_.end()) return found->second.get();
    std::unique_ptr<GlyphCoverage> taken = takeCoverage(drawn_, glyph);
    if (!taken) return nullptr;
    const GlyphCoverage* kept = glyphs_.emplace(glyph, std::move(taken)).first->second.get();
    if (glyph < kMaxIndexed) {
        if (glyph >= byIndex_.size()) byIndex_.resize(glyph + 1, nullptr);
        byIndex_[glyph] = kept;
    }
    return kept;
}

void GlyphCoverageCache::forgetGlyphs() {
    glyphs_.clear();
    byIndex_.clear();
}

bool GlyphCoverageCache::draw(cairo_t* cr, const cairo_glyph_t* glyphs, int count) {
    RunContext context;
    if (glyphs == nullptr || count < 1 || !glyphrun::drawsAsCairo(cr, font_, context)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    keepCoveragesOf(context.drawn, count);
    return placeGlyphs(context, glyphs, count) && glyphrun::drawPlaced(context, *scratch_);
}

void GlyphCoverageCache::keepCoveragesOf(cairo_scaled_font_t* drawn, int count) {
    if (drawn != drawn_) {
        forgetGlyphs();
        if (drawn_ != nullptr) cairo_scaled_font_destroy(drawn_);
        drawn_ = cairo_scaled_font_reference(drawn);
    }
    if (glyphs_.size() + static_cast<size_t>(count) > kMaxGlyphs) forgetGlyphs();
    if (!scratch_) scratch_ = std::make_unique<RunScratch>();
}

bool GlyphCoverageCache::placeGlyphs(const RunContext& context, const cairo_glyph_t* glyphs,
                                     int count) {
    using glyphrun::PlacedGlyph;
    std::vector<PlacedGlyph>& placed = scratch_->placed;
    placed.clear();
    const glyphrun::PixelBox& whole = context.whole;
    for (int i = 0; i < count; ++i) {
        // Device positions as cairo makes them: the translation added, rounded half up.
        const double x = glyphs[i].x + context.dx;
        const double y = glyphs[i].y + context.dy;
        // Every glyph must stand on the target: cairo leaves out glyphs far off it.
        if (!(x >= whole.left && x <= whole.right && y >= whole.top && y <= whole.bottom)) {
            return false;
        }
        const GlyphCoverage* coverage = coverageOf(static_cast<uint32_t>(glyphs[i].index));
        if (coverage == nullptr) return false;
        const int px = static_cast<int>(std::floor(x + 0.5));
        const int py = static_cast<int>(std::floor(y + 0.5));
        PlacedGlyph p;
        p.coverage = coverage;
        p.x = px + coverage->left;
        p.y = py + coverage->top;
        p.boxLeft = px * 256 + coverage->boxLeft;
        p.boxRight = px * 256 + coverage->boxRight;
        p.boxTop = py * 256 + coverage->boxTop;
        p.boxBottom = py * 256 + coverage->boxBottom;
        placed.push_back(p);
    }
    return true;
}

}  // namespace qz::fontaccess

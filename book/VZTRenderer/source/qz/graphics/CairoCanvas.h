// The canvas over Cairo: grey rendering for e-paper hosts, images pre-scaled with the
// renderer's resampler, and box shadows built from a small blurred nine-patch.
#pragma once

#include <cairo.h>

#include <memory>

#include "qz/graphics/CairoResources.h"
#include "qz/graphics/Canvas.h"

namespace qz {

// User data keys a host may set on the Cairo context it hands over; the canvas only reads them.
inline const cairo_user_data_key_t* const kGrayRenderingKey =
    reinterpret_cast<const cairo_user_data_key_t*>(uintptr_t{0xBEEF0001});
inline const cairo_user_data_key_t* const kDirectCopyKey =
    reinterpret_cast<const cairo_user_data_key_t*>(uintptr_t{0xBEEF0002});
inline const cairo_user_data_key_t* const kTrimMarginsKey =
    reinterpret_cast<const cairo_user_data_key_t*>(uintptr_t{0xBEEF0003});

// A shadow rendered by prepareOuterShadow and waiting for paintOuterShadow.
struct PreparedShadow {
    cairo_t* cr = nullptr;
    cairo_surface_t* surface = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    ~PreparedShadow();
};

class __CairoCanvas : public __AbstractCanvas {
public:
    // Over the caller's pixels, or over a new RGB24 buffer when `pixels` is null.
    __CairoCanvas(int width, int height, ImageBufferFormat format, uint8_t* pixels, int stride);
    // Over a context supplied from outside (not owned), or a new RGB24 buffer when null.
    __CairoCanvas(int width, int height, cairo_t* cr);
    ~__CairoCanvas() override;
    __CairoCanvas(const __CairoCanvas&) = delete;
    __CairoCanvas& operator=(const __CairoCanvas&) = delete;

    // The canvas's Cairo context (exported for hosts that draw beside the renderer).
    cairo_t* cairo() const;
    cairo_surface_t* surface() const { return m_surface; }

    bool setTarget(int width, int height, ImageBufferFormat format, uint8_t* pixels,
                   int stride) override;
    bool setTargetContext(int width, int height, const AbstractGC& gc) override;
    AbstractGC& graphicsContext() override { return m_gc; }
    int width() const override;
    int height() const override;
    void fillWithColor(float red, float green, float blue, float alpha) override;
    void setAuxFlag(bool flag) override { m_auxFlag = flag; }
    bool auxFlag() const override { return m_auxFlag; }
    void drawImage(__AbstractImage* image, int x, int y, int option, int filterHint) override;
    // Draws with the Cairo font instance's scaled font in the given colour; false for other
    // font instances and for paints that stroke (those are drawn as outlines).
    bool drawGlyphs(fontaccess::FontInstance* font, uint32_t color,
                    const fontaccess::GlyphRecord* glyphs, int count,
                    const TextPaint* paint) override;
    void setColorWithOpacity(uint32_t color, float factor) override;
    void setColor(uint32_t color) override;
    void setStrokeColor(uint32_t color) override { m_strokeColor = color; }
    void setGradient(AbstractGradient* gradient, const Rectangle& box) override;
    void setGradientSource(AbstractGradient* gradient, const Rectangle& box,
                           float opacity) override;
    AbstractGradient* createGradient(int type, const std::vector<GradientStop>& stops) override;
    void setLineWidth(float width) override { cairo_set_line_width(m_cr, width); }
    void setLineJoin(int join) override;
    void setLineCap(int cap) override;
    void setMiterLimit(float limit) override { cairo_set_miter_limit(m_cr, limit); }
    void setDash(const float* lengths, int count, float offset) override;
    void addRectangle(float x, float y, float width, float height) override {
        cairo_rectangle(m_cr, x, y, width, height);
    }
    void newPath() override { cairo_new_path(m_cr); }
    void closePath() override { cairo_close_path(m_cr); }
    void fill() override { cairo_fill(m_cr); }
    void stroke() override { cairo_stroke(m_cr); }
    void paintOuterShadow(const Rectangle& box) override;
    void paintPath(int mode) override;
    Point rotatePoint(Point point, int degrees) const override;
    void rotate(int degrees) override;
    void quadTo(float cx, float cy, float x, float y) override;
    void curveTo(float x1, float y1, float x2, float y2, float x3, float y3) override {
        cairo_curve_to(m_cr, x1, y1, x2, y2, x3, y3);
    }
    void arc(float cx, float cy, float radius, float startDeg, float endDeg, bool negative) override;
    void ellipticalArc(float cx, float cy, float rx, float ry, float startDeg, float endDeg,
                       bool negative) override;
    void addPath(AbstractPath* path, float x, float y) override;
    void moveTo(float x, float y) override { cairo_move_to(m_cr, x, y); }
    void lineTo(float x, float y) override { cairo_line_to(m_cr, x, y); }
    void relLineTo(float dx, float dy) override { cairo_rel_line_to(m_cr, dx, dy); }
    void prepareOuterShadow(const ShadowParams* params) override;
    void drawInsetShadow(const ShadowParams* params) override;
    void prepareOuterShadowEx(const ShadowParams* params, int) override { prepareOuterShadow(params); }
    void prepareNoShadow(int) override { prepareOuterShadow(nullptr); }
    void clipRect(const Rectangle& rect) override;
    void clipToCurrentPath(int fillRule) override;
    void clipToPath(AbstractPath* path, int fillRule) override;
    void clipExtents(Rectangle* out) const override;
    void resetClip() override;
    bool isClipped() const override { return m_clipped; }
    void translate(float dx, float dy) override { cairo_translate(m_cr, dx, dy); }
    void scale(float sx, float sy) override { cairo_scale(m_cr, sx, sy); }
    void rotateAbout(float degrees, float cx, float cy) override;
    void transform(const GenericMatrix33<double>& matrix) override;
    void transformLinear(const LinearTransform& t) override;
    GenericMatrix33<double> matrix() const override;
    Point adjustPoint(const Point& p) const override { return p; }
    void save() override { cairo_save(m_cr); }
    void restore() override { cairo_restore(m_cr); }
    bool isNull() const override { return m_surface == nullptr; }
    void setColorTheme(const std::shared_ptr<IColorTheme>& theme) override;
    std::shared_ptr<IColorTheme> colorTheme() const override { return m_theme; }
    __AbstractImage* snapshot() override;
    bool writePng(const char* path) override;
    uint8_t* copyRgb(int* width, int* height) override;

private:
    void buildTarget(int width, int height, ImageBufferFormat format, uint8_t* pixels, int stride);
    void releaseTarget();
    // Sets the source colour, turned grey when the host asks for grey rendering.
    void setSourceColor(double red, double green, double blue, double alpha);
    void setSourceArgb(uint32_t color);
    bool hasKey(const cairo_user_data_key_t* key) const;
    // Image drawing steps.
    void paintSurfaceAt(cairo_surface_t* surface, double x, double y);
    void copyIntoTarget(cairo_surface_t* scaled, int x, int y);

    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    CairoGC m_gc;
    uint32_t m_strokeColor = 0xFF000000u;
    std::shared_ptr<IColorTheme> m_theme;
    std::unique_ptr<PreparedShadow> m_pendingShadow;
    bool m_clipped = false;
    bool m_ownsTarget = false;
    bool m_auxFlag = false;
};

// Canvases for a graphics-context type: Cairo only; empty for any other type.
std::shared_ptr<__AbstractCanvas> createCanvas(AbstractGC::GCType type, int width, int height,
                                               ImageBufferFormat format, uint8_t* pixels,
                                               int stride, bool unused);
std::shared_ptr<__AbstractCanvas> createCanvasForContext(int width, int height,
                                                         const AbstractGC& gc);

// Draws a glyph run through the canvas's own glyph drawing, or else as the glyphs' outlines
// filled and stroked as the paint says (filled in `color` without a paint).
void drawGlyphRunOutlines(__AbstractCanvas* canvas, fontaccess::FontInstance* font, uint32_t color,
                          const fontaccess::GlyphRecord* glyphs, int count,
                          const TextPaint* paint);

// Blurs an ARGB32 or A8 surface in place with a box of radius r (three boxes for the Gaussian).
void boxBlur(cairo_surface_t* surface, int r);
void gaussianBlur(cairo_surface_t* surface, int r);
// Fills (dx, dy, w, h) with `source` placed so that its point (sx, sy) lands on (dx, dy).
void blitRect(cairo_t* cr, cairo_surface_t* source, int sx, int sy, int dx, int dy, int w, int h);
// Copies a row (columns = 0) or a column of `length` source pixels into several target rows
// or columns of a 32-bit surface.
void stretchEdge(cairo_surface_t* target, cairo_surface_t* source, int sx, int sy, int length,
                 int dx, int columns, int dy, int rows);

}  // namespace qz

// The drawing surface every part of the renderer draws through, and the resources drawn on it:
// graphics contexts, images, composite resources, paths and gradients.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/graphics/Geometry.h"
#include "qz/graphics/TextPaint.h"

namespace qz {

class __AbstractCanvas;
class __ContentNode;

// Pixel layouts of buffers handed to canvases and reported by images.
using ImageBufferFormat = int32_t;
enum : ImageBufferFormat {
    kBufferARGB32Premultiplied = 0,
    kBufferRGB32 = 1,
    kBufferARGB32 = 2,   // also reported for 1-bit alpha and 16-bit 5-6-5 pixels
    kBufferRGB32Alt = 3,  // 3 to 10: 32-bit RGB, top byte ignored
    kBufferRGB24 = 4,     // reported by images of 32-bit RGB, top byte ignored
    kBufferA8 = 11,
    kBufferGray8 = 12,
};

// Paint modes of `paintPath`.
enum PaintMode : int {
    kPaintNone = 0,
    kPaintFillNonZero = 1,
    kPaintFillEvenOdd = 2,
    kPaintStroke = 3,
    kPaintFillNonZeroStroke = 4,
    kPaintFillEvenOddStroke = 5,
};

// Gradient types: symbol ids of the book format's shared symbol table.
enum GradientType : int {
    kGradientHorizontal = 322,
    kGradientVertical = 323,
    kGradientRadial = 327,
};

struct GradientStop {
    double offset = 0.0;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;
};

// A box shadow. A colour whose alpha byte is 0 means no shadow.
struct ShadowParams {
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float blurRadius = 0.0f;
    float spreadRadius = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    uint32_t color = 0;
};

class AbstractGC {
public:
    using GCType = int32_t;
    static constexpr GCType kCairo = 3;
    static constexpr GCType kOpenGL = 4;

    virtual ~AbstractGC() = default;
    virtual GCType type() const = 0;
    virtual bool equals(const AbstractGC& other) const = 0;
    virtual bool isValid() const = 0;

    static GCType defaultType() { return kCairo; }
};

class IRenderableResource {
public:
    virtual ~IRenderableResource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual bool bufferSize(int* size, int* extra) const = 0;
    virtual void draw(__AbstractCanvas* canvas, const Point* position, int option) = 0;
    virtual void drawShared(const std::shared_ptr<__AbstractCanvas>& canvas, const Point* position,
                            int option) {
        draw(canvas.get(), position, option);
    }
};

class __AbstractImage : public IRenderableResource {
public:
    virtual float logicalWidth() const = 0;
    virtual float logicalHeight() const = 0;
    virtual void setLogicalSize(float width, float height) = 0;
    virtual int stride() const = 0;
    virtual ImageBufferFormat format() const = 0;
    virtual uint8_t* data() const = 0;
    virtual __AbstractImage* image() = 0;
    virtual bool hasAlpha() const;
    virtual bool isGray() const { return format() == kBufferGray8; }
    virtual bool isBitmap() const { return true; }
    virtual float scale() const { return m_scale; }
    virtual void setScale(float scale) { m_scale = scale; }
    // Operations with fixed results that no implementation changes.
    virtual bool isTiled() const { return false; }
    virtual void reserved20() {}
    virtual void reserved21() {}
    virtual Rectangle reservedBounds() const { return {}; }
    virtual bool isComplete() const { return true; }
    virtual void setAttachment(std::shared_ptr<void> attachment) { m_attachment = std::move(attachment); }
    virtual std::shared_ptr<void> attachment() const { return m_attachment; }
    virtual AbstractGC::GCType gcType() const = 0;

protected:
    float m_scale = 1.0f;
    std::shared_ptr<void> m_attachment;
};

// Several drawable parts drawn as one resource, each at its own position and resolution.
class CompositeResource : public IRenderableResource {
public:
    struct Part {
        std::shared_ptr<IRenderableResource> resource;
        float resolutionA = 1.0f;  // the part's resolution is resolutionA × resolutionB
        float resolutionB = 1.0f;
        Rectangle rect;  // only x and y are used, as the drawing position
    };

    static std::shared_ptr<CompositeResource> create(std::vector<Part>&& parts, unsigned width,
                                                     unsigned height, float scale, float offsetX,
                                                     float offsetY, bool clearFirst);

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    bool bufferSize(int* size, int* extra) const override;
    void draw(__AbstractCanvas* canvas, const Point* position, int option) override;

    CompositeResource(std::vector<Part>&& parts, unsigned width, unsigned height, float scale,
                      float offsetX, float offsetY, bool clearFirst);

private:
    std::vector<Part> m_parts;
    int m_width;
    int m_height;
    float m_scale;
    float m_offsetX;
    float m_offsetY;
    bool m_clearFirst;
};

class AbstractPath {
public:
    virtual ~AbstractPath() = default;
    virtual void moveTo(float x, float y) = 0;
    virtual void lineTo(float x, float y) = 0;
    virtual void newPath() = 0;
    virtual void closePath() = 0;
    virtual void quadTo(float cx, float cy, float x, float y) = 0;
    virtual void curveTo(float x1, float y1, float x2, float y2, float x3, float y3) = 0;
    virtual void reserved8() {}
    virtual void reserved9() {}
    virtual AbstractGC::GCType gcType() const { return 0; }
};

class AbstractGradient {
public:
    virtual ~AbstractGradient() = default;
};

class __AbstractCanvas {
public:
    virtual ~__AbstractCanvas() = default;
    virtual bool setTarget(int width, int height, ImageBufferFormat format, uint8_t* pixels,
                           int stride) = 0;
    virtual bool setTargetContext(int width, int height, const AbstractGC& gc) = 0;
    virtual AbstractGC& graphicsContext() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void clear();
    virtual void fillWithColor(float red, float green, float blue, float alpha) = 0;
    virtual void setAuxFlag(bool) {}
    virtual bool auxFlag() const { return false; }
    virtual void setPixelSnap(bool snap) { m_pixelSnap = snap; }
    virtual bool pixelSnap() const { return m_pixelSnap; }
    virtual void drawImage(__AbstractImage* image, int x, int y, int option, int filterHint) = 0;
    // Draws a glyph run; false when this canvas cannot draw it (the caller then draws outlines).
    virtual bool drawGlyphs(fontaccess::FontInstance* font, uint32_t color,
                            const fontaccess::GlyphRecord* glyphs, int count,
                            const TextPaint* paint);
    virtual void setColorWithOpacity(uint32_t color, float factor) = 0;
    virtual void setColor(uint32_t color) = 0;
    virtual void setStrokeColor(uint32_t color) = 0;
    virtual void setGradient(AbstractGradient* gradient, const Rectangle& box) = 0;
    // Makes the gradient, laid over the box with its stops' alpha multiplied by the opacity,
    // the fill source. A null gradient puts back the default source (opaque black).
    virtual void setGradientSource(AbstractGradient* gradient, const Rectangle& box,
                                   float opacity);
    virtual AbstractGradient* createGradient(int type, const std::vector<GradientStop>& stops) = 0;
    virtual void setLineWidth(float width) = 0;
    virtual void setLineJoin(int join) = 0;
    virtual void setLineCap(int cap) = 0;
    virtual void setMiterLimit(float limit) = 0;
    virtual void setDash(const float* lengths, int count, float offset) = 0;
    virtual void addRectangle(float x, float y, float width, float height) = 0;
    virtual void drawRectangle(float x, float y, float width, float height, uint32_t fill,
                               uint32_t stroke, float lineWidth);
    virtual void drawCircle(const Point& center, float radius, uint32_t fill, uint32_t stroke,
                            float lineWidth);
    virtual void reserved28() {}
    virtual void drawEllipse(const Point& center, float rx, float ry, uint32_t fill,
                             uint32_t stroke, float lineWidth);
    virtual void newPath() = 0;
    virtual void closePath() = 0;
    virtual void fill() = 0;
    virtual void stroke() = 0;
    virtual void paintOuterShadow(const Rectangle& box) = 0;
    virtual void paintPath(int mode) = 0;
    virtual Point rotatePoint(Point point, int degrees) const = 0;
    virtual void rotate(int degrees) = 0;
    virtual void quadTo(float cx, float cy, float x, float y) = 0;
    virtual void curveTo(float x1, float y1, float x2, float y2, float x3, float y3) = 0;
    virtual void arc(float cx, float cy, float radius, float startDeg, float endDeg,
                     bool negative) = 0;
    virtual void ellipticalArc(float cx, float cy, float rx, float ry, float startDeg, float endDeg,
                               bool negative) = 0;
    virtual void addPath(AbstractPath* path, float x, float y) = 0;
    virtual void moveTo(float x, float y) = 0;
    virtual void lineTo(float x, float y) = 0;
    virtual void relLineTo(float dx, float dy) = 0;
    virtual void reserved46() {}
    // A hint given before a uniform scale: false asks for unscaled, pixel-exact drawing until
    // the state is restored. The Cairo canvas ignores it.
    virtual void setScaledDrawing(bool scaled) { (void)scaled; }
    virtual void prepareOuterShadow(const ShadowParams* params) = 0;
    virtual void drawInsetShadow(const ShadowParams* params) = 0;
    virtual void prepareOuterShadowEx(const ShadowParams* params, int unused) = 0;
    virtual void prepareNoShadow(int unused) = 0;
    virtual void clipRect(const Rectangle& rect) = 0;
    virtual void clipToCurrentPath(int fillRule) = 0;
    virtual void clipToPath(AbstractPath* path, int fillRule) = 0;
    virtual void clipExtents(Rectangle* out) const = 0;
    virtual void resetClip() = 0;
    virtual bool isClipped() const = 0;
    virtual void translate(float dx, float dy) = 0;
    virtual void scale(float sx, float sy) = 0;
    virtual void rotateAbout(float degrees, float cx, float cy) = 0;
    virtual void transform(const GenericMatrix33<double>& matrix) = 0;
    virtual void transformLinear(const LinearTransform& t) = 0;
    virtual GenericMatrix33<double> matrix() const = 0;
    virtual Point adjustPoint(const Point& p) const = 0;
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void reserved66() {}
    // Marks the start (true) and the end (false) of a container's drawing for canvases that
    // record content; no effect here or on the Cairo canvas.
    virtual void setContentNode(const __ContentNode* node, bool start) {
        (void)node;
        (void)start;
    }
    virtual bool isNull() const = 0;
    virtual void reserved68() {}
    virtual bool reserved69() const { return false; }
    // A drawing mode with an optional transform provider for canvases that draw in several
    // modes; the Cairo canvas has the one mode 0 and ignores it.
    virtual void setMode(int mode, const void* transformProvider) {
        (void)mode;
        (void)transformProvider;
    }
    virtual int getMode() const { return 0; }
    virtual void setColorTheme(const std::shared_ptr<IColorTheme>& theme) = 0;
    virtual std::shared_ptr<IColorTheme> colorTheme() const = 0;
    virtual __AbstractImage* snapshot() = 0;
    virtual bool writePng(const char* path) = 0;
    virtual uint8_t* copyRgb(int* width, int* height) = 0;
    virtual void* reserved75() const { return nullptr; }

    // Set while a caller only measures what would be drawn: pictures then draw nothing.
    void setMeasuringOnly(bool on) { m_measuringOnly = on; }
    bool isMeasuringOnly() const { return m_measuringOnly; }

private:
    bool m_pixelSnap = true;
    bool m_measuringOnly = false;
};

// Image loaders of the graphics context: this system has none.
void* createImageLoaderHook();
void* createPdfImageLoaderHook();

// Called once when the render library starts and stops.
void initGraphics(void* cacheManager);
void shutdownGraphics();

// Draws an image of the canvas's context type: bitmaps through drawImage, others by themselves.
void drawResource(__AbstractCanvas* canvas, __AbstractImage* image, int x, int y, int option,
                  int filterHint);

float snapToPixel(bool snap, float value);
Rectangle snapRectToPixels(const __AbstractCanvas& canvas, const Rectangle& rect);

// Adds a glyph outline (points, contour ends, one on-curve tag per point, contour count) to a
// path, each point placed at (scale·(dx + x), scale·(dy + y)). Runs of more than two off-curve
// points are skipped with their end point.
template <typename Outline>
void buildPathFromOutline(AbstractPath* path, const Outline& outline, double dx, double dy,
                          double scale) {
    if (path == nullptr) return;
    auto px = [&](int i) { return static_cast<float>(scale * (dx + outline.points[i].x)); };
    auto py = [&](int i) { return static_cast<float>(scale * (dy + outline.points[i].y)); };
    int start = 0;
    for (int c = 0; c < static_cast<int>(outline.contourCount); ++c) {
        const int end = static_cast<int>(outline.contourEnds[c]);
        if (end < start) break;
        path->moveTo(px(start), py(start));
        int i = start + 1;
        while (i <= end) {
            int on = i;
            while (on <= end && outline.tags[on] == 0) ++on;
            if (on > end) break;  // the contour ends on control points
            const int controls = on - i;
            if (controls == 0) {
                path->lineTo(px(on), py(on));
            } else if (controls == 1) {
                path->quadTo(px(i), py(i), px(on), py(on));
            } else if (controls == 2) {
                path->curveTo(px(i), py(i), px(i + 1), py(i + 1), px(on), py(on));
            }
            i = on + 1;
        }
        path->closePath();
        start = end + 1;
    }
}

// Gradients kept per owner (a content object) and key (its gradient resource).
class GradientCache {
public:
    static AbstractGradient* find(const void* owner, const void* key);
    // The cache takes ownership of the gradient.
    static void insert(const void* owner, const void* key, AbstractGradient* gradient);
    static void removeOwner(const void* owner);
    // Deletes every gradient and frees the storage.
    static void clear();
};

}  // namespace qz

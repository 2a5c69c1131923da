// Cairo implementations of the canvas resources: images over image surfaces, paths, gradients
// and graphics contexts, the pixel-format mapping and image creation from book image streams.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "qz/graphics/Canvas.h"
#include "qz/images/StreamTypes.h"

namespace qzsdk {
class IResource;
}

namespace qz {

// Cairo has no 8-bit grey format. Buffers of one grey byte per pixel that a caller hands over
// are wrapped as A8 (their memory layout); grey images decoded from books are widened to RGB24
// so that they paint as grey, and report the grey buffer format.
constexpr cairo_format_t kCairoGrayBufferFormat = CAIRO_FORMAT_A8;
constexpr cairo_format_t kCairoGrayImageFormat = CAIRO_FORMAT_RGB24;

cairo_format_t toCairoFormat(ImageBufferFormat format);
ImageBufferFormat fromCairoFormat(cairo_format_t format);
// Bytes per pixel of the formats images and canvases use (4 for 32-bit, 1 for A8); 0 otherwise.
int cairoBytesPerPixel(cairo_format_t format);

// An image over a Cairo image surface, which it owns.
class __CairoImage : public __AbstractImage {
public:
    // Takes over the surface reference. `gray` marks pixels that hold grey levels.
    explicit __CairoImage(cairo_surface_t* surface, bool gray = false);
    ~__CairoImage() override;
    __CairoImage(const __CairoImage&) = delete;
    __CairoImage& operator=(const __CairoImage&) = delete;

    int width() const override;
    int height() const override;
    bool bufferSize(int* size, int* extra) const override;
    void draw(__AbstractCanvas* canvas, const Point* position, int option) override;
    float logicalWidth() const override { return m_logicalWidth; }
    float logicalHeight() const override { return m_logicalHeight; }
    void setLogicalSize(float width, float height) override;
    int stride() const override;
    ImageBufferFormat format() const override;
    uint8_t* data() const override;
    __AbstractImage* image() override { return this; }
    AbstractGC::GCType gcType() const override { return AbstractGC::kCairo; }

    cairo_surface_t* surface() const { return m_surface; }

private:
    cairo_surface_t* m_surface;
    bool m_gray;
    float m_logicalWidth;
    float m_logicalHeight;
};

// Collects path data on a context of its own over a 0 × 0 one-bit surface.
class CairoPath : public AbstractPath {
public:
    explicit CairoPath(const cairo_path_t* initial = nullptr);
    ~CairoPath() override;
    CairoPath(const CairoPath&) = delete;
    CairoPath& operator=(const CairoPath&) = delete;

    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void newPath() override;
    void closePath() override;
    void quadTo(float cx, float cy, float x, float y) override;
    void curveTo(float x1, float y1, float x2, float y2, float x3, float y3) override;
    AbstractGC::GCType gcType() const override { return AbstractGC::kCairo; }

    cairo_t* context() const { return m_cr; }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

class CairoGradient : public AbstractGradient {
public:
    CairoGradient(int type, std::vector<GradientStop> stops)
        : m_type(type), m_stops(std::move(stops)) {}
    int type() const { return m_type; }
    const std::vector<GradientStop>& stops() const { return m_stops; }

private:
    int m_type;
    std::vector<GradientStop> m_stops;
};

class CairoGC : public AbstractGC {
public:
    explicit CairoGC(cairo_t* cr = nullptr) : m_cr(cr) {}
    GCType type() const override { return kCairo; }
    bool equals(const AbstractGC& other) const override;
    bool isValid() const override { return m_cr != nullptr; }
    cairo_t* native() const { return m_cr; }
    void setNative(cairo_t* cr) { m_cr = cr; }

private:
    cairo_t* m_cr;
};

// The stub context of an OpenGL back end: it draws nothing.
class OpenGLGC : public AbstractGC {
public:
    explicit OpenGLGC(std::weak_ptr<void> native = {}) : m_native(std::move(native)) {}
    GCType type() const override { return kOpenGL; }
    bool equals(const AbstractGC& other) const override;
    bool isValid() const override { return !m_native.expired(); }

private:
    std::weak_ptr<void> m_native;
};

std::unique_ptr<CairoGC> createCairoGC(cairo_t* cr);

// A path of the given context type (0 and 5 mean the default); null for other types.
std::unique_ptr<AbstractPath> createPath(AbstractGC::GCType type);

// An image over pixels the caller hands over; `release` frees them when the surface goes.
std::unique_ptr<__CairoImage> createCairoImageFromBuffer(uint8_t* pixels, ImageBufferFormat format,
                                                         int width, int height, int stride,
                                                         void (*release)(void*));

// Options that image loading carries along (copied into the caller's record).
struct ImageLoadOptions {
    double values[5] = {};
    uint8_t flag = 0;
};

// Decodes a book image into a Cairo image: colour with alpha as ARGB32 turned grey, everything
// else as grey. Null when no decoder exists, decoding fails or Cairo cannot wrap the pixels.
// `decodeScale` (in (0, 1]) asks the decoder for a reduced image.
std::unique_ptr<__CairoImage> createImage(qzsdk::eImageFileFormat format,
                                          std::shared_ptr<qzio::__ISimpleIStream> stream,
                                          ImageLoadOptions* out, uintptr_t passedAlong,
                                          const ImageLoadOptions* options,
                                          AbstractGC::GCType type, float decodeScale = 1.0f);

// The same from a book resource: its stored tile [first][second] when `ranged` is set, else
// its whole stream. Null when the stream cannot be had or is empty.
std::unique_ptr<__CairoImage> createImageFrom(qzsdk::eImageFileFormat format,
                                              qzsdk::IResource& source, ImageLoadOptions* out,
                                              uintptr_t passedAlong,
                                              const ImageLoadOptions* options, bool ranged,
                                              uint32_t first, uint32_t second,
                                              AbstractGC::GCType type, float decodeScale = 1.0f);

}  // namespace qz

// Cairo implementations of the canvas resources: images over image surfaces, paths, gradients
// and graphics contexts, the pixel-format mapping and image creation from book image streams.
#include "qz/graphics/CairoResources.h"

#include <cstdlib>
#include <cstring>

#include "model/Resource.h"
#include "qz/images/ImageDecoder.h"

namespace qz {

namespace {

// Pixel buffers live exactly as long as the surface they are attached to.
const cairo_user_data_key_t* const kPixelsKey =
    reinterpret_cast<const cairo_user_data_key_t*>(uintptr_t{0x12345678});

bool attachPixels(cairo_surface_t* surface, uint8_t* pixels, void (*release)(void*)) {
    // Without a release function the pixels stay the caller's, who must keep them alive as long as
    // the surface; this counts as success. If attaching fails, `release` has not been taken on and
    // the caller still owns the pixels.
    if (release == nullptr) return true;
    return cairo_surface_set_user_data(surface, kPixelsKey, pixels, release) ==
           CAIRO_STATUS_SUCCESS;
}

}  // namespace

cairo_format_t toCairoFormat(ImageBufferFormat format) {
    // Several buffer formats share one Cairo format, so the mapping cannot be reversed from the
    // surface alone; format 12, for example, becomes A8 just as 11 does.
    switch (format) {
        case 0:
        case 2: return CAIRO_FORMAT_ARGB32;
        case 11: return CAIRO_FORMAT_A8;
        case 12: return kCairoGrayBufferFormat;
        default: return CAIRO_FORMAT_RGB24;
    }
}

ImageBufferFormat fromCairoFormat(cairo_format_t format) {
    // A8 is reported as alpha even when the bytes are grey levels, which is why
    // __CairoImage::format() looks at its grey flag before coming here.
    switch (format) {
        case CAIRO_FORMAT_RGB24: return kBufferRGB24;
        case CAIRO_FORMAT_A8: return kBufferA8;
        default: return kBufferARGB32;
    }
}

int cairoBytesPerPixel(cairo_format_t format) {
    switch (format) {
        case CAIRO_FORMAT_ARGB32:
        case CAIRO_FORMAT_RGB24: return 4;
        case CAIRO_FORMAT_A8: return 1;
        // Zero marks a format the pixel code does not handle; drawImage then leaves the painting
        // to Cairo.
        default: return 0;
    }
}

// ---- Images ----

__CairoImage::__CairoImage(cairo_surface_t* surface, bool gray)
    : m_surface(surface), m_gray(gray) {
    // The logical size starts as the pixel size. setLogicalSize changes these two values alone and
    // neither resamples nor alters width() and height().
    m_logicalWidth = static_cast<float>(width());
    m_logicalHeight = static_cast<float>(height());
}

__CairoImage::~__CairoImage() {
    // Drops this image's reference. Pixels attached with a release function are freed once the
    // last reference to the surface is gone.
    if (m_surface != nullptr) cairo_surface_destroy(m_surface);
}

int __CairoImage::width() const {
    return m_surface ? cairo_image_surface_get_width(m_surface) : 0;
}
int __CairoImage::height() const {
    return m_surface ? cairo_image_surface_get_height(m_surface) : 0;
}
int __CairoImage::stride() const {
    return m_surface ? cairo_image_surface_get_stride(m_surface) : 0;
}
uint8_t* __CairoImage::data() const {
    // Code that uses this pointer must flush the surface before access and mark it dirty after
    // writing, as drawImage does.
    return m_surface ? cairo_image_surface_get_data(m_surface) : nullptr;
}

ImageBufferFormat __CairoImage::format() const {
    if (m_surface == nullptr) return kBufferARGB32;
    // The flag outranks the surface format, since grey pixels may lie in an A8 or an RGB24
    // surface.
    if (m_gray) return kBufferGray8;
    return fromCairoFormat(cairo_image_surface_get_format(m_surface));
}

void __CairoImage::setLogicalSize(float width, float height) {
    m_logicalWidth = width;
    m_logicalHeight = height;
}

bool __CairoImage::bufferSize(int* size, int* extra) const {
    if (extra != nullptr) *extra = 0;
    if (m_surface == nullptr) {
        if (size != nullptr) *size = 0;
        return false;
    }
    // Counts row padding too: an A8 image 101 pixels wide has a stride of 104, so 50 rows take
    // 5200 bytes.
    if (size != nullptr) *size = stride() * height();
    return true;
}

void __CairoImage::draw(__AbstractCanvas* canvas, const Point* position, int option) {
    if (canvas == nullptr) return;
    // Fractions are cut toward zero, so 10.7 draws at 10; a null position means the origin.
    const int x = position ? static_cast<int>(position->x) : 0;
    const int y = position ? static_cast<int>(position->y) : 0;
    canvas->drawImage(this, x, y, option, 2);
}

// ---- Paths ----

CairoPath::CairoPath(const cairo_path_t* initial)
    : m_surface(cairo_image_surface_create(CAIRO_FORMAT_A1, 0, 0)), m_cr(cairo_create(m_surface)) {
    // Cairo copies the path data, so the caller still owns `initial` and must free it.
    if (initial != nullptr) cairo_append_path(m_cr, initial);
}

CairoPath::~CairoPath() {
    // The context holds a reference of its own to the surface, so both must be released.
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

void CairoPath::moveTo(float x, float y) { cairo_move_to(m_cr, x, y); }
void CairoPath::lineTo(float x, float y) { cairo_line_to(m_cr, x, y); }
void CairoPath::newPath() { cairo_new_path(m_cr); }
void CairoPath::closePath() { cairo_close_path(m_cr); }
void CairoPath::curveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
    cairo_curve_to(m_cr, x1, y1, x2, y2, x3, y3);
}
void CairoPath::quadTo(float cx, float cy, float x, float y) {
    double x0 = 0.0, y0 = 0.0;
    // With no current point the curve is computed as if it began at (0, 0).
    if (cairo_has_current_point(m_cr)) cairo_get_current_point(m_cr, &x0, &y0);
    // Cairo has cubic curves only, so the control point is split in two, each lying two thirds of
    // the way from an end point to it. From (0, 0) through (30, 60) to (60, 0) the cubic controls
    // are (20, 40) and (40, 40).
    cairo_curve_to(m_cr, (x0 + 2.0 * cx) / 3.0, (y0 + 2.0 * cy) / 3.0, (2.0 * cx + x) / 3.0,
                   (2.0 * cy + y) / 3.0, x, y);
}

std::unique_ptr<AbstractPath> createPath(AbstractGC::GCType type) {
    // Callers must expect null for other types; drawGlyphRunOutlines then draws nothing.
    if (type == 0 || type == 5 || type == AbstractGC::kCairo) return std::make_unique<CairoPath>();
    return nullptr;
}

// ---- Graphics contexts ----

bool CairoGC::equals(const AbstractGC& other) const {
    // The type test must come first, because the cast below is unchecked.
    if (other.type() != kCairo) return false;
    return static_cast<const CairoGC&>(other).m_cr == m_cr;
}

bool OpenGLGC::equals(const AbstractGC& other) const {
    if (other.type() != kOpenGL) return false;
    const auto& o = static_cast<const OpenGLGC&>(other);
    // Two contexts whose native objects have expired compare equal, as both locks give null.
    return m_native.lock() == o.m_native.lock();
}

// The wrapper takes no reference on `cr`, so the caller must keep it alive while the wrapper is in
// use.
std::unique_ptr<CairoGC> createCairoGC(cairo_t* cr) { return std::make_unique<CairoGC>(cr); }

// ---- Image creation ----

std::unique_ptr<__CairoImage> createCairoImageFromBuffer(uint8_t* pixels, ImageBufferFormat format,
                                                         int width, int height, int stride,
                                                         void (*release)(void*)) {
    // Cairo uses the buffer in place. It reports a bad size or a stride unfit for the format
    // through an error surface rather than null, hence the status check.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels, toCairoFormat(format), width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        !attachPixels(surface, pixels, release)) {
        // On failure `release` is not run, so the pixels remain the caller's to free.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Grey pixels handed over keep reporting the grey format.
    return std::make_unique<__CairoImage>(surface, format == kBufferGray8);
}

namespace {

// Widens one grey byte per pixel to RGB24; the grey pixels are released.
uint8_t* widenGray(uint8_t* gray, uint32_t width, uint32_t height, uint32_t stride,
                   int* outStride) {
    // Cairo answers -1 for a width it cannot represent; that and a zero width leave `out` null.
    const int wide = cairo_format_stride_for_width(kCairoGrayImageFormat, static_cast<int>(width));
    uint8_t* out = wide > 0 ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(wide) * height))
                            : nullptr;
    if (out != nullptr) {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* s = gray + static_cast<size_t>(y) * stride;
            uint32_t* d = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * wide);
            // The multiplication repeats the level in all three colour bytes: 0x80 becomes
            // 0xFF808080.
            for (uint32_t x = 0; x < width; ++x) d[x] = 0xFF000000u | s[x] * 0x010101u;
        }
    }
    // The input is freed even when the allocation failed, so the caller must not touch it again in
    // either case.
    std::free(gray);
    *outStride = wide;
    return out;
}

}  // namespace

std::unique_ptr<__CairoImage> createImage(qzsdk::eImageFileFormat format,
                                          std::shared_ptr<qzio::__ISimpleIStream> stream,
                                          ImageLoadOptions* out, uintptr_t,
                                          const ImageLoadOptions* options,
                                          AbstractGC::GCType type, float decodeScale) {
    // Done before any check, so the caller's record is filled even when no image results.
    if (out != nullptr && options != nullptr) *out = *options;
    if (type == 0) type = AbstractGC::defaultType();
    if (type != AbstractGC::kCairo) return nullptr;
    auto decoder = createImageDecoder(std::move(stream), format);
    if (!decoder) return nullptr;
    const bool alpha = decoder->colorType() == ColorAlpha;
    DecodedImage img;
    // The negated test also catches NaN; zero, negative values and anything above 1 fall back to
    // full size.
    if (!(decodeScale > 0.0f) || decodeScale > 1.0f) decodeScale = 1.0f;
    if (!decoder->decode(img, alpha ? DecodeRgba : DecodeGray, 4, decodeScale)) return nullptr;

    cairo_format_t cairoFormat = CAIRO_FORMAT_ARGB32;
    int stride = static_cast<int>(img.stride);
    uint8_t* pixels = img.pixels;
    if (alpha) {
        // Works within the decoder's buffer, so pointer and stride stay valid for the surface.
        grayscaleInPlace(pixels, img.width, img.height, img.stride);
    } else {
        cairoFormat = kCairoGrayImageFormat;
        // Replaces both the buffer and `stride`; from here on the decoder's own stride no longer
        // describes the pixels.
        pixels = widenGray(pixels, img.width, img.height, img.stride, &stride);
        if (pixels == nullptr) return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        pixels, cairoFormat, static_cast<int>(img.width), static_cast<int>(img.height), stride);
    // The surface owns the buffer only after attachPixels succeeds. Until then it must be freed by
    // hand, after the surface that points into it is destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        !attachPixels(surface, pixels, std::free)) {
        cairo_surface_destroy(surface);
        std::free(pixels);
        return nullptr;
    }
    // Images without alpha report the grey format although their surface holds four bytes per
    // pixel, so pixel steps must come from the surface format.
    return std::make_unique<__CairoImage>(surface, !alpha);
}

std::unique_ptr<__CairoImage> createImageFrom(qzsdk::eImageFileFormat format,
                                              qzsdk::IResource& source, ImageLoadOptions* out,
                                              uintptr_t passedAlong,
                                              const ImageLoadOptions* options, bool ranged,
                                              uint32_t first, uint32_t second,
                                              AbstractGC::GCType type, float decodeScale) {
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    // A nonzero result means failure; `first` and `second` matter only for a tile.
    const int result = ranged ? source.getTileResourceStream(stream, first, second)
                              : source.getResourceStream(stream);
    // Returns before createImage is reached, so `out` stays untouched here, unlike after a failed
    // decode.
    if (result != 0 || !stream || !stream->isValid() || stream->dataLength() == 0) return nullptr;
    return createImage(format, std::move(stream), out, passedAlong, options, type, decodeScale);
}

}  // namespace qz

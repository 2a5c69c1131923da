// Gray pictures as cairo surfaces: the device cairo's PNG gray loader over upstream cairo, and
// one loader for every picture format the screens use. Pictures are kept as RGB24 with equal
// channels (upstream cairo has no 8-bit gray format).
#include <cairo.h>
#include <stdint.h>
#include <string.h>

#include <drawutil.h>

#include "shaltor.h"

namespace {

bool endsWith(const char* text, const char* suffix) {
    size_t n = strlen(text), m = strlen(suffix);
    return n >= m && strcmp(text + n - m, suffix) == 0;
}

cairo_surface_t* errorSurface(cairo_status_t status) {
    // A surface in an error state; cairo keeps one per status.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, -1, -1);
    (void)status;
    return s;
}

// Copies a loaded surface into a new RGB24 surface whose channels hold the gray value.
cairo_surface_t* toGrayRgb(cairo_surface_t* source) {
    cairo_surface_flush(source);
    int w = cairo_image_surface_get_width(source);
    int h = cairo_image_surface_get_height(source);
    cairo_format_t format = cairo_image_surface_get_format(source);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) return out;
    const unsigned char* in = cairo_image_surface_get_data(source);
    int inStride = cairo_image_surface_get_stride(source);
    unsigned char* dst = cairo_image_surface_get_data(out);
    int outStride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = in + static_cast<size_t>(y) * inStride;
        auto* px = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * outStride);
        for (int x = 0; x < w; ++x) {
            uint32_t gray;
            if (format == CAIRO_FORMAT_A8) {
                gray = row[x];
            } else {
                uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
                uint32_t a = format == CAIRO_FORMAT_ARGB32 ? v >> 24 : 255;
                uint32_t r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
                // Premultiplied colour over white paper.
                uint32_t lum = (r * 299 + g * 587 + b * 114) / 1000;
                gray = lum + (255 - a);
                if (gray > 255) gray = 255;
            }
            px[x] = 0xff000000u | (gray << 16) | (gray << 8) | gray;
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}

}  // namespace

extern "C" {

cairo_surface_t* cairo_image_surface_create_from_png_grayscale(const char* path) {
    if (!path) return errorSurface(CAIRO_STATUS_NULL_POINTER);
    cairo_surface_t* png = cairo_image_surface_create_from_png(path);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) return png;
    cairo_surface_t* gray = toGrayRgb(png);
    cairo_surface_destroy(png);
    return gray;
}

cairo_surface_t* shaltor_image_load_gray(const char* path) {
    if (!path) return errorSurface(CAIRO_STATUS_NULL_POINTER);
    if (endsWith(path, ".png")) return cairo_image_surface_create_from_png_grayscale(path);
    cairo_surface_t* decoded =
        cairo_image_surface_create_from_image(path, endsWith(path, ".bpg") ? 0 : 1);
    if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) return decoded;
    cairo_surface_t* gray = toGrayRgb(decoded);
    cairo_surface_destroy(decoded);
    return gray;
}

}  // extern "C"

// Cairo surfaces over pictures decoded to gray.
#include <stdlib.h>

#include <imaging.h>

#include "drawutil.h"

namespace {
// Wraps a BPG or JPEG file, decoded to 8-bit gray, in a cairo A8 surface, and attaches the pixel
// buffer to that surface so that both end together.
const cairo_user_data_key_t kPixelsKey = {};
}

extern "C" cairo_surface_t* cairo_image_surface_create_from_image(const char* path, int kind) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    int ok = 0;
    if (path && kind == 0)
        ok = VG_DecodeBPGImageFile2Gray(path, 4, &pixels, &width, &height, &stride);
    else if (path && kind == 1)
        ok = VG_DecodeJPGImageFile2Gray(path, 4, &pixels, &width, &height, &stride);
    // A null path, an unlisted kind or a failed decode gives a surface of width 0 instead of a
    // null pointer.
    if (!ok) return cairo_image_surface_create_for_data(nullptr, CAIRO_FORMAT_A8, 0, 0, 0);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_A8, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kPixelsKey, pixels, free) != CAIRO_STATUS_SUCCESS)
        free(pixels);
    return surface;
}

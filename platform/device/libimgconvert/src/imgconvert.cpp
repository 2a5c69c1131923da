// Converts a PNG file, a translated text or the frame buffer into a gray BMP file.
#include "imgconvert.h"

#include <glib.h>
#include <libintl.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <devcaps.h>
#include <drawutil.h>
#include <fbinfo.h>
#include <imaging.h>
#include <plog.h>

#include "testroot.h"

namespace {

int conversionFailed(const char* tag, int location, const char* reason) {
    plog_error("def:imgconvert:%s, %d:Failed to convert the image :: Reason = %s", tag, location,
               reason);
    return 1;
}

bool endsWith(const char* text, const char* suffix) {
    size_t n = strlen(text), m = strlen(suffix);
    return n >= m && strcmp(text + n - m, suffix) == 0;
}

int setUpTranslations(const char* domain) {
    if (!setlocale(LC_ALL, ""))
        return conversionFailed("imgconvertImage", 318, "CONVERSION_FAILED_UNABLE_TO_GETTEXT");
    plog_info("def:imgconvert:Current locale before performing gettext:locale = %s",
              setlocale(LC_ALL, nullptr));
    setlocale(LC_NUMERIC, "C");
    std::string dir = qzDevicePath("/usr/share/locale");
    if (!bindtextdomain(domain, dir.c_str()))
        return conversionFailed("imgconvertImage", 329, "CONVERSION_FAILED_UNABLE_TO_GETTEXT");
    textdomain(domain);
    if (!bind_textdomain_codeset(domain, "UTF-8"))
        return conversionFailed("imgconvertImage", 334, "CONVERSION_FAILED_UNABLE_TO_GETTEXT");
    return 0;
}

// Runs the common tail on a surface and releases both.
int finish(cairo_surface_t* surface, const ImageConvertRequest* r) {
    cairo_t* cr = cairo_create(surface);
    int result = convertARGBCairoSurfaceToGrayBMP(cr, surface, r);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return result;
}

int convertImageFromFile(const ImageConvertRequest* r) {
    if (!r->sourcePath || !r->destinationPath)
        return conversionFailed("convertImageFromFile", 240, "CONVERSION_FAILED_FILE_NULL");
    struct stat st {};
    if (stat(r->sourcePath, &st) != 0)
        return conversionFailed("convertImageFromFile", 246, "CONVERSION_FAILED_FILE_INVALID");
    if (!endsWith(r->sourcePath, ".png") || !endsWith(r->destinationPath, ".bmp"))
        return conversionFailed("convertImageFromFile", 258, "CONVERSION_FAILED_NOT_SUPPORTED");
    if (r->depth != 8)
        return conversionFailed("convertImageFromFile", 254, "CONVERSION_FAILED_UNSUPPORTED_DEPTH");
    cairo_surface_t* surface = cairo_image_surface_create_from_png(r->sourcePath);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        plog_error("imgconvert::CAIRO_SURFACE_CREATE_FAILED:image=%s", r->sourcePath);
        cairo_surface_destroy(surface);
        return 1;
    }
    return finish(surface, r);
}

int convertImageFromRes(const ImageConvertRequest* r) {
    if (!r->destinationPath)
        return conversionFailed("convertImageFromRes", 293, "CONVERSION_FAILED_FILE_NULL");
    if (!endsWith(r->destinationPath, ".bmp"))
        return conversionFailed("convertImageFromRes", 303, "CONVERSION_FAILED_NOT_SUPPORTED");
    if (r->depth != 8) return 0;
    char* rectId = g_strdup_printf("%s.rect", r->resourceId ? r->resourceId : "");
    PixelRect rect{};
    int got = r->resourceId
                  ? render_utils_image_gettext_pango_rect(rectId, &rect, prv_get_screen_dpi())
                  : 22;
    if (got != 0 || rect.width <= 0 || rect.height <= 0) {
        plog_error("def:imgconvert:Failed to get the rectangle coordinates:rectId = %s", rectId);
        g_free(rectId);
        return 1;
    }
    g_free(rectId);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rect.width, rect.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        plog_error("imgconvert::CAIRO_SURFACE_CREATE_FAILED:fb_32bpp_cairo_ctx");
        cairo_surface_destroy(surface);
        return 1;
    }
    return finish(surface, r);
}

// The frame buffer's gray bytes painted as opaque gray into an RGB surface.
int convertImageFromFB(const ImageConvertRequest* r) {
    if (!r->destinationPath)
        return conversionFailed("convertImageFromFB", 272, "CONVERSION_FAILED_FILE_NULL");
    if (!endsWith(r->destinationPath, ".bmp"))
        return conversionFailed("convertImageFromFB", 282, "CONVERSION_FAILED_NOT_SUPPORTED");
    if (r->depth != 8) return 0;
    int32_t width = 0, height = 0, bpp = 0;
    unsigned char* gray = getScreenInfo(&width, &height, &bpp);
    if (!gray) return 1;
    cairo_surface_t* grayRgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(grayRgb) != CAIRO_STATUS_SUCCESS) {
        plog_error("imgconvert::CAIRO_SURFACE_CREATE_FAILED:fb_8bpp_cairo_ctx");
        cairo_surface_destroy(grayRgb);
        free(gray);
        return 1;
    }
    unsigned char* px = cairo_image_surface_get_data(grayRgb);
    int stride = cairo_image_surface_get_stride(grayRgb);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t g = gray[size_t(y) * width + x];
            uint32_t v = 0xFF000000u | g << 16 | g << 8 | g;
            memcpy(px + y * stride + 4 * x, &v, 4);
        }
    cairo_surface_mark_dirty(grayRgb);
    free(gray);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(argb) != CAIRO_STATUS_SUCCESS) {
        plog_error("imgconvert::CAIRO_SURFACE_CREATE_FAILED:fb_32bpp_cairo_ctx");
        cairo_surface_destroy(argb);
        cairo_surface_destroy(grayRgb);
        return 1;
    }
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, grayRgb, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(grayRgb);
    return finish(argb, r);
}

}  // namespace

extern "C" {

int prv_get_screen_dpi(void) {
    int dpi = 0;
    int error = devcap_initialize();
    if (error == 0) dpi = devcap_get_int("screen", "dpi", &error);
    if (error != 0) {
        plog_info("def:util:get screen dpi:failed, error = %d", error);
        return 167;
    }
    return dpi;
}

int convertARGBCairoSurfaceToGrayBMP(cairo_t* cr, cairo_surface_t* surface,
                                     const ImageConvertRequest* r) {
    if (r->resourceId && render_utils_image_gettext_draw_defaults(
                             cr, 1, 0, nullptr, prv_get_screen_dpi(), r->resourceId) != 0) {
        plog_error("def:imgconvert:Failed to render the text on surface:resourceId = %s",
                   r->resourceId);
        return 1;
    }
    cairo_surface_flush(surface);
    unsigned char* bmp = nullptr;
    size_t size = 0;
    if (vexo33_image_rgb32_to_bmp_gray(cairo_image_surface_get_data(surface),
                                       cairo_image_surface_get_width(surface),
                                       cairo_image_surface_get_height(surface),
                                       cairo_image_surface_get_stride(surface), &bmp, &size) != 0) {
        plog_error("def:imgconvert:Failed to convert rgb32 to bmp gray:");
        return 1;
    }
    if (r->turn == 1 && vexo33_image_bmp_gray_translate(bmp, 0) != 0) {
        plog_error("def:imgconvert:Failed to translate the image:");
        free(bmp);
        return 1;
    }
    gboolean written = g_file_set_contents(r->destinationPath, reinterpret_cast<const char*>(bmp),
                                           static_cast<gssize>(size), nullptr);
    free(bmp);
    if (!written)
        return conversionFailed("convertARGBCairoSurfaceToGrayBMP", 106,
                                "CONVERSION_FAILED_UNABLE_TO_WRITE_INTO_FILE");
    return 0;
}

int imgconvertImage(const ImageConvertRequest* r) {
    if (!r) return 1;
    if (r->resourceId && setUpTranslations(r->textDomain ? r->textDomain : "convert") != 0)
        return 1;
    switch (r->sourceKind) {
        case 0:
            return convertImageFromFile(r);
        case 1:
            return convertImageFromRes(r);
        case 2:
            return convertImageFromFB(r);
        default:
            return 1;
    }
}

}  // extern "C"

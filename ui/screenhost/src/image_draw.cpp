// Drawing services for modules: asset names, the full-screen surface, fitting an image into a
// box with a border and optional dithering, and progress bars.
#include <cairo.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <imaging.h>
#include <testroot.h>

#include "shaltor.h"
#include "shaltor_log.h"

namespace {

// This is the path before qzDevicePath is applied; asset names are returned in this form and
// mapped when the file is opened.
const char kAssetRoot[] = "/usr/share/shaltor";

bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(qzDevicePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Replaces the trailing "xxx" with bpg, jpg or png, the first that exists (png untested).
char* chooseExtension(std::string path) {
    // Only the three placeholder letters go and the dot stays, so the path must end in ".xxx" or
    // the like.
    path.resize(path.size() - 3);
    // The mapped path is used for the test alone. The result is the unmapped path, which
    // shaltor_image_renderer maps itself, and the caller frees it.
    for (const char* ext : {"bpg", "jpg"})
        if (isRegularFile(path + ext)) return strdup((path + ext).c_str());
    return strdup((path + "png").c_str());
}

bool isBackground(const char* type) {
    return strcmp(type, "bg") == 0 || strcmp(type, "bg_kids") == 0;
}

// Dithers the drawn box of the target in place; true on success.
bool ditherBox(cairo_t* cr, int px, int py, int sw, int sh, const ShaltorDither* dither) {
    // The box is in the pixels of the target, so it covers the painted image only while cr has no
    // transform of its own. The flush finishes pending drawing before the pixels are read.
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_surface_flush(target);
    cairo_rectangle_int_t box{px, py, sw, sh};
    cairo_surface_t* image = cairo_surface_map_to_image(target, &box);
    // A failed mapping still returns a surface object, which has to be given back through unmap
    // like a good one.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_unmap_image(target, image);
        return false;
    }
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    cairo_format_t format = cairo_image_surface_get_format(image);
    bool ok = (format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32) && w > 0 && h > 0;
    if (ok) {
        // Rounds the row length up to a multiple of four, so a width of 5 gives rows of 8 bytes.
        int grayStride = (w + 3) & ~3;
        std::vector<unsigned char> gray(static_cast<size_t>(grayStride) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                gray[static_cast<size_t>(y) * grayStride + x] =
                    reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] & 0xff;
        ok = VG_DitherRAW(gray.data(), w, h, grayStride, dither->depth, dither->method, 0, 0, w,
                          h) == 1;
        // Writes the gray level back to all three channels with full alpha, so 0x80 becomes
        // 0xff808080. If the dithering failed, the loop is skipped and the pixels stay as painted.
        for (int y = 0; ok && y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t g = gray[static_cast<size_t>(y) * grayStride + x];
                reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] =
                    0xff000000u | (g << 16) | (g << 8) | g;
            }
        // Cairo must be told about pixels changed behind its back, or it may go on using older
        // cached content.
        cairo_surface_mark_dirty(image);
    }
    cairo_surface_unmap_image(target, image);
    return ok;
}

}  // namespace

extern "C" {

// Builds names such as "/usr/share/shaltor/stem/bg_name.jpg" for backgrounds and
// "/usr/share/shaltor/stem/type_default_name.jpg" for other types. The caller frees the result.
char* shaltor_image_get_asset_name(const char* stem, const char* name, const char* type) {
    if (!stem) return SH_BAD_ARGS("(stem != NULL)"), nullptr;
    if (!name) return SH_BAD_ARGS("(name != NULL)"), nullptr;
    if (!type) return SH_BAD_ARGS("(type != NULL)"), nullptr;
    char buffer[4096];
    int n = isBackground(type)
                ? snprintf(buffer, sizeof buffer, "%s/%s/%s_%s.xxx", kAssetRoot, stem, type, name)
                : snprintf(buffer, sizeof buffer, "%s/%s/%s_%s_%s.xxx", kAssetRoot, stem, type,
                           "default", name);
    // A name that does not fit gives null instead of a truncated path that might match another
    // file.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return nullptr;
    return chooseExtension(buffer);
}

// Works like shaltor_image_get_asset_name with the caller's directory, but here only "bg" goes
// without the "default" part; "bg_kids" gets it.
char* shaltor_image_get_asset_name_dynamic(const char* directory, const char* name,
                                           const char* type) {
    if (!directory) return SH_BAD_ARGS("(path != NULL)"), nullptr;
    if (!name) return SH_BAD_ARGS("(name != NULL)"), nullptr;
    if (!type) return SH_BAD_ARGS("(type != NULL)"), nullptr;
    char buffer[4096];
    int n =
        strcmp(type, "bg") == 0
            ? snprintf(buffer, sizeof buffer, "%s/%s_%s.xxx", directory, type, name)
            : snprintf(buffer, sizeof buffer, "%s/%s_%s_%s.xxx", directory, type, "default", name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return nullptr;
    return chooseExtension(buffer);
}

// On success the caller owns both the surface and the context and must destroy each. On failure
// both pointers are null.
int create_full_screen_surface(cairo_surface_t** surface, cairo_t** context, int level) {
    SH_REQUIRE(surface != NULL);
    SH_REQUIRE(context != NULL);
    *surface = nullptr;
    *context = nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, shaltor_image_screenwidth(),
                                                    shaltor_image_screenheight());
    cairo_status_t status = cairo_surface_status(s);
    if (status != CAIRO_STATUS_SUCCESS) {
        sh_error("%s:CAIRO_FAILED:sts=%d:%s", __func__, status, cairo_status_to_string(status));
        cairo_surface_destroy(s);
        return 1;
    }
    cairo_t* cr = cairo_create(s);
    // Cairo takes channels from 0 to 1 and clamps the rest, so level 0 fills with black and 1 with
    // white.
    cairo_set_source_rgb(cr, level, level, level);
    cairo_set_line_width(cr, 0);
    cairo_rectangle(cr, 0, 0, shaltor_image_screenwidth(), shaltor_image_screenheight());
    // The fill keeps the path, so the context is handed over with the full-screen rectangle still
    // current and a line width of 0.
    cairo_fill_preserve(cr);
    *surface = s;
    *context = cr;
    return 0;
}

// Picks the largest scale at which the whole image fits the box. For 600x800 in 300x300, 1.33 >= 1
// makes the height decide: 300 / 800 = 0.375, giving 225x300. An empty image or box gives 0.
float get_scale_factor(int w, int h, int boxW, int boxH) {
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    float bw = static_cast<float>(boxW), bh = static_cast<float>(boxH);
    if (fw <= 0 || fh <= 0 || bw <= 0) return 0.0f;
    return fh / fw >= bh / bw ? bh / fh : bw / fw;
}

void draw_border(cairo_t* cr, int x, int y, int w, int h, int lw, int colour) {
    if (!cr) return;
    // An even width lets half of it be a whole number, which keeps the edges of the line on pixel
    // boundaries.
    if (lw % 2) ++lw;
    // Swaps the two values, so colour 0 draws white and colour 1 draws black.
    double gray = colour ^ 1;
    cairo_set_source_rgb(cr, gray, gray, gray);
    cairo_set_line_width(cr, lw);
    // Cairo centres a stroke on its path, so the path is moved out by half the width and the
    // border stays outside the picture. With x=10, w=100 and lw=4 it covers 6 to 10 and 110 to
    // 114.
    cairo_rectangle(cr, x - lw / 2, y - lw / 2, w + lw, h + lw);
    cairo_stroke(cr);
}

// Paints the image scaled and centred in the box, then dithers and frames it. Returns 2 for a
// missing file, 77 for one that cannot be decoded and 61 when dithering fails.
int shaltor_image_renderer(cairo_t* cr, const char* path, int x, int y, int boxW, int boxH,
                           int borderWidth, int borderColour, ShaltorBox* box,
                           const ShaltorDither* dither) {
    SH_REQUIRE(cr != NULL);
    SH_REQUIRE(path != NULL);
    std::string real = qzDevicePath(path);
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        sh_error(
            "SHALTOR_LOADER_NAME:%s:Recommended Book Image is not available or not "
            "readable.:image=%s",
            __func__, path);
        return 2;
    }
    cairo_surface_t* image = shaltor_image_load_gray(real.c_str());
    cairo_status_t status = cairo_surface_status(image);
    if (status == CAIRO_STATUS_SUCCESS &&
        (cairo_image_surface_get_width(image) <= 0 || cairo_image_surface_get_height(image) <= 0))
        status = CAIRO_STATUS_READ_ERROR;  // a decoder that gave up left an empty picture
    if (status != CAIRO_STATUS_SUCCESS) {
        sh_error("%s:CAIRO_FAILED:sts=%d:%s", __func__, status, cairo_status_to_string(status));
        sh_error("SHALTOR_LOADER_NAME:%s:CAIRO_SURFACE_CREATE_FAILED for overlay image:image=%s",
                 __func__, path);
        cairo_surface_destroy(image);
        return 77;
    }
    int iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
    float s = get_scale_factor(iw, ih, boxW, boxH);
    int sw = static_cast<int>(static_cast<float>(iw) * s);
    int sh = static_cast<int>(static_cast<float>(ih) * s);
    // Shares the unused space equally: an image 225 wide in a box of 300 starts (300 - 225) / 2 =
    // 37 pixels in.
    int px = x + (boxW - sw) / 2, py = y + (boxH - sh) / 2;
    sh_debug("SHALTOR_LOADER_NAME:Image %s is %dx%d pixels::", path, iw, ih);
    // Has to come before cairo_scale, because a scale of 0 puts the context into a lasting error
    // state.
    if (s <= 0) {
        cairo_surface_destroy(image);
        return SH_BAD_ARGS("(scale > 0)");
    }
    cairo_save(cr);
    cairo_scale(cr, s, s);
    // The source offset is itself scaled, so dividing by s makes the image land at px, py.
    cairo_set_source_surface(cr, image, px / s, py / s);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
    if (dither && dither->enabled) {
        if (!ditherBox(cr, px, py, sw, sh, dither)) {
            sh_error("SHALTOR_LOADER_NAME:Dithering Error:err=%d,string=%s:%s", 61, path,
                     "info text");
            // The picture is already painted at this point, but no border is drawn and box is not
            // filled.
            return 61;
        }
        sh_debug("SHALTOR_LOADER_NAME:Dithering Image %s - Dither Depth : %d, Dither Type : %d::",
                 path, dither->depth, dither->method);
    }
    if (borderWidth > 0) draw_border(cr, px, py, sw, sh, borderWidth, borderColour);
    // Reports the area of the scaled picture without its border.
    if (box) *box = ShaltorBox{px, py, sw, sh};
    return 0;
}

// Draws the empty bar once: a thick round-ended line for the outline and a thinner one on top for
// the track. The caller releases the bar with shaltor_image_progressbar_destroy.
int shaltor_image_progressbar_init(ShaltorProgressBar** handlep, int width, int height, int border,
                                   int inverted) {
    SH_REQUIRE(handlep != NULL);
    // These two checks keep width - height and height - 2 * border from going negative before they
    // are stored as unsigned.
    if (width < height) return SH_BAD_ARGS("width >= height");
    if (height < 2 * border) return SH_BAD_ARGS("height >= (2 * border)");
    auto* bar = static_cast<ShaltorProgressBar*>(calloc(1, sizeof(ShaltorProgressBar)));
    if (!bar) return SH_OOM("handle");
    bar->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    bar->cr = cairo_create(bar->surface);
    cairo_t* cr = bar->cr;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The clear operator makes the whole surface transparent, so the corners around the round ends
    // stay see-through. The restore brings back normal drawing.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    // Moves the origin to the centre of the left round end. At 200x20 the line runs from 0 to 180,
    // and its caps add 10 on either side to fill the full 200.
    cairo_translate(cr, height / 2, height / 2);
    double outline = inverted ? 1.0 : 0.0, track = inverted ? 0.0 : 1.0;
    cairo_set_source_rgb(cr, outline, outline, outline);
    cairo_set_line_width(cr, height);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, width - height, 0);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, track, track, track);
    cairo_set_line_width(cr, height - 2 * border);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, width - height, 0);
    cairo_stroke(cr);
    // Left as the current source on purpose: shaltor_image_progressbar_update sets no colour and
    // fills with this one.
    cairo_set_source_rgb(cr, outline, outline, outline);
    bar->length = static_cast<unsigned>(width - height);
    // Length per percent: a bar of 200x20 has length 180 and step 1.8, so 50 percent reaches 90.
    bar->step = static_cast<float>(bar->length) / 100.0f;
    bar->inner_width = static_cast<unsigned>(height - 2 * border);
    bar->last = -1;
    bar->inverted = inverted;
    *handlep = bar;
    return 0;
}

int shaltor_image_progressbar_update(ShaltorProgressBar* bar, int percentage) {
    if (!bar) return SH_BAD_ARGS("(handle != NULL)");
    // Nothing is drawn at 0, because a line of no length with round caps would still leave a dot.
    if (percentage <= 0) {
        bar->last = 0;
        return 0;
    }
    if (percentage > 100) percentage = 100;
    cairo_t* cr = bar->cr;
    // The inner width keeps the fill inside the outline, and each update strokes again from the
    // start of the bar.
    cairo_set_line_width(cr, bar->inner_width);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, static_cast<double>(static_cast<float>(percentage) * bar->step), 0);
    cairo_stroke(cr);
    cairo_surface_flush(bar->surface);
    bar->last = percentage;
    return 0;
}

// The surface still belongs to the bar. A caller that needs it after the destroy must take its own
// reference.
cairo_surface_t* shaltor_image_progressbar_get_surface(ShaltorProgressBar* bar) {
    if (!bar) return SH_BAD_ARGS("(handle != NULL)"), nullptr;
    return bar->surface;
}

int shaltor_image_progressbar_destroy(ShaltorProgressBar* bar) {
    if (!bar) return SH_BAD_ARGS("(handle != NULL)");
    cairo_destroy(bar->cr);
    cairo_surface_destroy(bar->surface);
    free(bar);
    return 0;
}

}  // extern "C"

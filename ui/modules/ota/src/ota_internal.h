// The update progress module's context and its drawing steps.
#pragma once

#include <cairo.h>

#include <shaltor.h>

enum { OTA_KIND_PROGRESS = 0, OTA_KIND_SUCCESS = 1, OTA_KIND_FAILURE = 2 };

struct OtaImage {
    cairo_surface_t* surface;
    int width;
    int height;
};

struct OtaContext {
    int state;  // 0 no assets, 1 ready, 2 brought up, 3 painted after an expose
    int kind;
    int percentage;
    int bar[4];  // x, y, width, height in pixels
    int border;
    ShaltorProgressBar* progress;
    OtaImage background;
    OtaImage success;
    OtaImage failure;
    cairo_t* successText;
    cairo_t* failureText;
    cairo_t* progressText;
    cairo_surface_t* win_surface;
    cairo_t* ota_cr;
    Window window;
    char* errorCode;
};

int ota_prepare_assets(OtaContext* ctx);
void ota_free_assets(OtaContext* ctx);
void ota_render_background(OtaContext* ctx);
void ota_render_progress(OtaContext* ctx);

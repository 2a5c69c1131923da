// The shutdown module's screens and context.
#pragma once

#include <cairo.h>

#include <shaltor.h>

struct ShutdownScreen {
    const char* name;
    int (*paint)(cairo_t* cr);
};

// Selectable screens, by exact name, and the images of the low-level set.
extern const ShutdownScreen kShutdownScreens[5];
extern const ShutdownScreen kShutdownLocalized[2];

struct ShutdownContext {
    int state;  // 0 hidden, 1 mapped and waiting for its paint, 2 shown
    const ShutdownScreen* selected;
    SipcHandleStruct* handle;
    cairo_t* cr;
    cairo_surface_t* surface;
    Window window;
    int grabbed;
};

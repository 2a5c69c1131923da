// The screensaver module's context, book-cover record and operations shared by its files.
#pragma once

#include <cairo.h>
#include <stdint.h>

#include <shaltor.h>
#include <shaltor_log.h>

// Holds the state that the module functions and the drawing functions pass between them: the
// former manage the window and the bus events, the latter fill ss_cr and add widgets. A map event
// goes through module_screensaver_map_generic to prerender, which paints the requested type or
// leaves an image cover pending for repaint.
enum { SCREENSAVER_TYPE_NONE = 0, SCREENSAVER_TYPE_SCREENSAVER = 1, SCREENSAVER_TYPE_BLANK = 2 };
// The bookCoverTemplate values; 1 and 2 can fall back to 4 when drawing fails, and 3 and 4 share
// one drawing function.
enum { TEMPLATE_IMAGE = 1, TEMPLATE_TEXT = 2, TEMPLATE_UNAVAILABLE = 3, TEMPLATE_ERROR = 4 };

struct screensaver_widget {
    char* name;
    char* value;
    char* label;
    int has_label;
};

// The strings are heap copies, or null when the JSON has no such string.
struct screensaver_book_info {
    char* imagePath;
    // Zero stands for a missing or unusable number.
    int imageMaxWidth;
    int imageMaxHeight;
    char* bookTitle;
    char* bookAuthor;
    int bookCoverTemplate;
};

struct screensaver_ctx {
    int mapped;
    int screen_type;
    int profile_role;
    screensaver_widget* widgets;
    uint32_t widget_count;
    // Keeps the last picture as its source, so a bare cairo_paint shows it again.
    cairo_t* ss_cr;
    cairo_surface_t* win_surface;
    Window window;
    // Set by prerender after the white page, cleared by repaint after the cover attempt.
    int bookcover_pending;
    // Owned by the context: replaced in prerender, freed in deinit.
    screensaver_book_info* bookMeta;
};

int module_screensaver_prerender(ShaltorModule* module, screensaver_ctx* ctx, int type);
int module_screensaver_map_generic(ShaltorModule* module, screensaver_ctx* ctx, int type);
int module_screensaver_map_screensaver(ShaltorModule* module, ShaltorSipcEvent* event,
                                       screensaver_ctx* ctx);
int module_screensaver_map_blank(ShaltorModule* module, ShaltorSipcEvent* event,
                                 screensaver_ctx* ctx);
int module_screensaver_unmap(ShaltorModule* module, ShaltorSipcEvent* event, screensaver_ctx* ctx);
int module_screensaver_profile_switch(ShaltorModule* module, ShaltorSipcEvent* event,
                                      screensaver_ctx* ctx);
int module_screensaver_repaint(ShaltorModule* module, XEvent* event, screensaver_ctx* ctx);
int module_screensaver_fetch_profile_role(screensaver_ctx* ctx);
// "ADULT" 0, "CHILD" 1, anything else 2.
int module_screensaver_role_of(const char* text);
int module_screensaver_renderDefaultScreenSaver(screensaver_ctx* ctx);
int module_screensaver_renderBookCover(screensaver_book_info* book, screensaver_ctx* ctx);
screensaver_book_info* module_screensaver_unWrapBookCoverJson(const char* text);
void module_screensaver_bookcover_impression(int templateId);
void module_screensaver_emit_error_metric(int code, const char* text);
void module_screensaver_add_widget(screensaver_ctx* ctx, const char* name, const char* value,
                                   const char* label);
void module_screensaver_set_last_widget_label(screensaver_ctx* ctx, const char* label);
void module_screensaver_keep_first_widget(screensaver_ctx* ctx);
void module_screensaver_free_widgets(screensaver_ctx* ctx);
void module_screensaver_free_book_info(screensaver_book_info* book);
extern "C" char* module_screensaver_widgets_handler(ShaltorModule* module,
                                                    ShaltorZelmRequest* request, ShaltorConf* conf);

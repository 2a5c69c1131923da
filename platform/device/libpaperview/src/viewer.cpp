// The viewer window: gestures, the smart flash countdown, rendering through the application's
// callback and drawing the dithered gray picture.
#include <cairo.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>

#include <winhints.h>

#include "paperview.h"
#include "testroot.h"
#include "viewer_internal.h"

// Shows an application's picture in a full-screen window, where input handlers only record gesture
// state and queue a redraw. The expose handler afterDraw turns that state into offsets and zoom,
// picks fast or full drawing, calls the application when a new picture is needed, and draws a
// dithered copy of the gray result. With smart flash, a fast draw starts a countdown that ends in
// a full one. paperviewOpen creates this state, blocks in the GTK main loop, and frees it once the
// timer and window are gone. The draw-mode flags are shared by the process and are reset at each
// opening.
struct ViewerState {
    PaperviewUpdateFn callback;
    int grayFlag;
    int updateCount;
    void* userData;
    // Set only while the application's callback runs.
    cairo_surface_t* surface;
    double zoom;
    int offsetX, offsetY;
    bool debug;
    int gestureMode;
    // 0 with no finger down, 1 with one, 2 once button 2 has reported a second.
    int fingerState;
    // Event time in milliseconds at which a pan began, or 0 when it grew out of a pinch, so that
    // such a pan does not end as a swipe.
    guint32 panStartTime;
    int motionEvents, movesApplied;
    int lastX, lastY;
    // Movement not yet handed to the application; drawing a normal pan clears it, while a swipe
    // keeps a third for its next frame.
    int accDx, accDy;
    bool swipe;
    int swipeFrames;
    bool movedDuringSwipe;
    // Set when the second finger lands or lifts; the next motion then restarts its counts and
    // cannot begin a pan.
    bool resetAnchor;
    int pinchX, pinchY;
    // An assumed distance between the fingers in pixels, and the amount by which each zoom event
    // changes it.
    unsigned pinchDistance, pinchStep;
    // pinchFactor is the zoom gathered since the last draw, whereas totalZoom covers the whole
    // gesture and is only logged.
    double pinchFactor, totalZoom;
    bool zoomChanged;
    int pressX, pressY;
    guint32 lastReleaseTime;
    int lastReleaseX, lastReleaseY;
    double lastDrawTime;
    GtkWidget* window;
    WinMgrName* name;
    // The undithered picture, one byte per pixel with no row padding, kept so that it can be
    // redrawn without calling the application.
    unsigned char* gray;
    int grayWidth, grayHeight;
    double ppi;
    int screenWidth, screenHeight;
    bool windowReady;
    bool smartFlash;
    bool fastDither;
    bool flashNext;
    bool lastFast;
    // 0 whenever no countdown source is installed.
    guint countdownTimer;
    int countdown;
    bool cornerPending;
    bool button9Seen;
    GTimer* timer;
};

namespace {

constexpr const char* kConfigFile = "/mnt/us/VZT_CONFIG";

// Draw-mode flags shared by the viewers of the process.
bool g_fastMode = false, g_prevFastMode = false, g_drawModeChanged = false, g_viewChanged = false;
int g_drawSeq = 0;

void viewerDebug(ViewerState* st, const char* where, const char* format, ...) G_GNUC_PRINTF(3, 4);
void viewerDebug(ViewerState* st, const char* where, const char* format, ...) {
    if (!st->debug) return;
    va_list args;
    va_start(args, format);
    gchar* text = g_strdup_vprintf(format, args);
    va_end(args);
    g_print("[%.3f] %28s(): %s", g_timer_elapsed(st->timer, nullptr), where, text);
    g_free(text);
}

void queueDraw(ViewerState* st, int line) {
    if (st->debug) g_print("\33[44mQueue Draw [Line: %d]\33[0m\n", line);
    gtk_widget_queue_draw(st->window);
}

// Returns null when the file cannot be loaded, which configBool accepts; otherwise the caller must
// free the result.
GKeyFile* loadConfig() {
    GKeyFile* file = g_key_file_new();
    std::string path = qzDevicePath(kConfigFile);
    if (!g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        g_key_file_free(file);
        return nullptr;
    }
    return file;
}

// The fallback covers a missing file or key only. A key whose text is not a boolean reads as
// false, even where the fallback is true.
bool configBool(GKeyFile* f, const char* group, const char* key, bool fallback) {
    if (!f || !g_key_file_has_key(f, group, key, nullptr)) return fallback;
    return g_key_file_get_boolean(f, group, key, nullptr);
}

void loadGlobalConfig() {
    static std::once_flag once;
    std::call_once(once, [] {
        GKeyFile* f = loadConfig();
        globalConfig[0] = configBool(f, "debug", "epd_hint", false);
        globalConfig[1] = configBool(f, "debug", "disable_epd_mitigation", false);
        if (f) g_key_file_free(f);
    });
}

// Unlike the debug group, these settings are read again at each opening, so an edited file takes
// effect the next time.
void readViewerConfig(ViewerState* st) {
    GKeyFile* f = loadConfig();
    st->debug = configBool(f, "viewer", "debug", false);
    st->fastDither = configBool(f, "viewer", "fast_dither", false);
    st->smartFlash = configBool(f, "viewer", "smart_flash", true);
    (void)configBool(f, "viewer", "safe_draw", false);
    (void)configBool(f, "viewer", "slow_scale", false);
    if (f) g_key_file_free(f);
}

double now(ViewerState* st) {
    return g_timer_elapsed(st->timer, nullptr);
}

void removeCountdown(ViewerState* st) {
    if (st->countdownTimer) g_source_remove(st->countdownTimer);
    st->countdownTimer = 0;
}

void quitViewer() {
    gtk_main_quit();
}

// Runs every 120 ms with the count starting at 9. Counts 9 to 6 do nothing visible, 5 to 2 each
// mark one small square, and 1 requests the full draw. A finger on the screen pauses the count.
gboolean autoFlashFunc(gpointer data) {
    auto* st = static_cast<ViewerState*>(data);
    if (st->fingerState != 0) return TRUE;
    int c = st->countdown--;
    viewerDebug(st, "autoFlashFunc", "Count Down: %d\n", c);
    if (c <= 1) {
        st->flashNext = true;
        queueDraw(st, __LINE__);
        // Returning FALSE makes GLib drop the source, so the id must be cleared here or
        // removeCountdown would later try to remove it again.
        st->countdownTimer = 0;
        return FALSE;
    }
    if (c >= 6) return TRUE;
    // Indexed by the count: 5 is upper left, 4 lower left, 3 lower right and 2 upper right. At 166
    // ppi a square is 16 pixels and the grid step 17, so on a 600-pixel-wide screen x is 500 or
    // 517.
    static const int kCorner[6][2] = {{0, 0}, {0, 0}, {0, -1}, {0, 0}, {-1, 0}, {-1, -1}};
    int s = static_cast<int>(floor(0.1 * st->ppi));
    int base = static_cast<int>(floor(0.5 * st->ppi));
    int x = st->screenWidth - base + kCorner[c][0] * (s + 1);
    int y = st->screenHeight - base + kCorner[c][1] * (s + 1);
    // Tells afterDraw that a small expose is on its way, which it must not treat as a redraw of
    // the picture.
    st->cornerPending = true;
    gtk_widget_queue_draw_area(st->window, x, y, s, s);
    return TRUE;
}

void startPinch(ViewerState* st, int x, int y) {
    st->gestureMode = 2;
    st->pinchX = x;
    st->pinchY = y;
    GtkAllocation& a = st->window->allocation;
    double diagonal = sqrt(double(a.width) * a.width + double(a.height) * a.height);
    // A 600x800 window has a diagonal of 1000, giving a step of 40. If the pinch point is 30
    // across and 40 down from the press, the sides are 100 and 120 and the distance is 156. With
    // both points equal it would be 56, still above one step.
    st->pinchStep = static_cast<unsigned>(floor(diagonal)) / 25;
    double px = st->pinchStep + 2.0 * abs(x - st->pressX);
    double py = st->pinchStep + 2.0 * abs(y - st->pressY);
    st->pinchDistance = static_cast<unsigned>(sqrt(px * px + py * py));
    st->pinchFactor = st->totalZoom = 1.0;
    st->zoomChanged = false;
    viewerDebug(st, "button_press_event_cb", "=> Pinch mode at %d, %d [%dx%d]\n", x, y, a.width,
                a.height);
}

gboolean buttonPress(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto* st = static_cast<ViewerState*>(data);
    // Input is ignored while swipe frames are still being drawn, so a new press cannot disturb the
    // remaining movement.
    if (st->swipe) return TRUE;
    if (st->debug) g_print("\33[32m+++ %.0f, %.0f %d\33[0m\n", e->x, e->y, e->button);
    if (e->button == 2) {
        st->fingerState = 2;
        st->resetAnchor = true;
    } else if (e->button == 9) {
        st->button9Seen = true;
    } else if (e->button == 1) {
        st->fingerState = 1;
        st->motionEvents = st->movesApplied = 0;
        st->accDx = st->accDy = 0;
        st->pressX = st->lastX = static_cast<int>(e->x);
        st->pressY = st->lastY = static_cast<int>(e->y);
    }
    // Buttons 7 and 8 carry zoom steps. The press only opens the pinch; the factor is applied on
    // the matching release, so the first step counts as well.
    if (st->fingerState == 2 && st->gestureMode != 2 && (e->button == 7 || e->button == 8))
        startPinch(st, static_cast<int>(e->x), static_cast<int>(e->y));
    return TRUE;
}

gboolean motionNotify(GtkWidget*, GdkEventMotion* e, gpointer data) {
    auto* st = static_cast<ViewerState*>(data);
    int x = static_cast<int>(e->x), y = static_cast<int>(e->y);
    // The difference is old minus new, so a finger moving left or up gives positive values.
    int dx = st->lastX - x, dy = st->lastY - y;
    viewerDebug(st, "motion_notify_event_cb", " *** %.0f, %.0f *** delta %d, %d fingerOn=%d\n",
                e->x, e->y, dx, dy, st->fingerState);
    double p = st->ppi;
    // Only a jump on both axes is dropped: at 166 ppi a delta of 170, 170 just moves the anchor,
    // while 170, 0 is handled as movement.
    if (abs(dx) > p && abs(dy) > p) {
        viewerDebug(st, "motion_notify_event_cb",
                    "NOTE deltaX AND deltaY both changed by > an inch - ignore discontinuity.\n");
        st->lastX = x, st->lastY = y;
        return TRUE;
    }
    // At 166 ppi this is 33 pixels, compared with the sum of both axes, so 20 across and 14 down
    // is just enough.
    int threshold = static_cast<int>(floor(0.2 * p));
    if (st->fingerState != 0) {
        if (st->resetAnchor) {
            st->motionEvents = st->movesApplied = 0;
            st->lastX = x, st->lastY = y;
        } else {
            ++st->motionEvents;
            // This also turns a pinch into a pan when the finger travels far enough.
            if (st->gestureMode != 1 && abs(dx) + abs(dy) > threshold) {
                st->panStartTime = st->gestureMode == 0 ? e->time : 0;
                st->gestureMode = 1;
                viewerDebug(st, "motion_notify_event_cb", "=> PAN mode\n");
            }
        }
    }
    // Smaller moves leave the anchor where it is, so a slow drag adds up until it passes the
    // threshold. This limits the number of redraws without losing distance.
    if (st->gestureMode == 1 && abs(dx) + abs(dy) > threshold) {
        st->accDx += dx;
        st->accDy += dy;
        st->lastX = x, st->lastY = y;
        viewerDebug(st, "motion_notify_event_cb", "Motion Delta= %d, %d\n", dx, dy);
        queueDraw(st, __LINE__);
        ++st->movesApplied;
    }
    if (st->swipe) st->movedDuringSwipe = true;
    st->resetAnchor = false;
    return TRUE;
}

void endGesture(ViewerState* st, guint32 time) {
    // A pan released within 119 ms of its start becomes a swipe, which goes on moving for a few
    // frames. The unsigned subtraction stays correct when the event clock wraps around.
    if (st->gestureMode == 1 && time - st->panStartTime <= 119) {
        st->swipe = true;
        st->swipeFrames = 3;
    }
    // The gesture mode is cleared below, so this flag is what lets applyPanAndPinch use a factor
    // not yet drawn. A remainder of 1.04 is dropped, one of 1.06 is drawn.
    if (st->gestureMode == 2) st->zoomChanged = fabs(st->pinchFactor - 1.0) > 0.05;
    viewerDebug(st, "button_release_event_cb",
                "<= Gesture Done [Total Zoom: %.2f / Motion Count: %d]\n", st->totalZoom,
                st->motionEvents);
    st->totalZoom = 1.0;
    st->gestureMode = 0;
    st->motionEvents = st->movesApplied = 0;
    // Makes a release that follows within 20 ms fail the tap test in buttonRelease.
    st->lastDrawTime = now(st);
    queueDraw(st, __LINE__);
}

// A second release within 249 ms and near the first closes the viewer. A single tap does so only
// on the close button; elsewhere it can bring the pending full draw forward.
void tapped(ViewerState* st, GdkEventButton* e) {
    int x = static_cast<int>(e->x), y = static_cast<int>(e->y);
    double p = st->ppi;
    int near = static_cast<int>(floor(0.4 * p));
    bool doubleTap = e->time - st->lastReleaseTime <= 249 &&
                     abs(x - st->lastReleaseX) + abs(y - st->lastReleaseY) < near;
    if (doubleTap) {
        viewerDebug(st, "button_release_event_cb", "Double Tap at %.0f, %.0f\n", e->x, e->y);
        quitViewer();
    } else if (!st->movedDuringSwipe && !st->button9Seen) {
        if (st->debug) g_print("\33[46mSingle Tap at %.0f, %.0f\33[0m\n", e->x, e->y);
        int W = st->screenWidth;
        int a = static_cast<int>(floor(0.35 * p)), b = static_cast<int>(floor(0.65 * p));
        // At 166 ppi on a 600-pixel-wide screen the box is 493 < x < 542 and 58 < y < 107, around
        // the button that drawCloseButton centres at 517, 82.
        if (W - b < x && x < W - a && a < y && y < b) {
            quitViewer();
        } else if (st->smartFlash && st->lastFast) {
            st->flashNext = true;
            queueDraw(st, __LINE__);
        }
    }
    st->lastReleaseTime = e->time;
    st->lastReleaseX = x, st->lastReleaseY = y;
    st->movedDuringSwipe = false;
    st->button9Seen = false;
}

gboolean buttonRelease(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto* st = static_cast<ViewerState*>(data);
    // A release without a known press, or during a swipe, changes nothing.
    if (st->swipe || st->fingerState == 0) return TRUE;
    if (st->debug)
        g_print("\33[33m--- %.0f, %.0f %d %d\33[0m\n", e->x, e->y, e->button, st->gestureMode);
    // Lifting button 1 ends the touch even if a second finger was reported, while lifting button 2
    // goes back to one finger.
    if (e->button == 1) st->fingerState = 0;
    if (e->button == 2) {
        st->fingerState = 1;
        st->resetAnchor = true;
    }
    if (st->fingerState == 0 && st->gestureMode != 0) {
        endGesture(st, e->time);
    } else if (st->fingerState == 0 && st->gestureMode == 0 && now(st) - st->lastDrawTime > 0.020) {
        tapped(st, e);
    }
    if (st->gestureMode == 2 && (e->button == 7 || e->button == 8)) {
        double f = 1.0;
        // Zooming out stops once the distance is no more than one step, which keeps the divisor
        // above zero. With distance 200 and step 40 the factor is 160/200 = 0.8; zooming in again
        // gives 200/160 = 1.25, and the two cancel out.
        if (e->button == 7 && st->pinchStep < st->pinchDistance) {
            f = double(st->pinchDistance - st->pinchStep) / st->pinchDistance;
            st->pinchDistance -= st->pinchStep;
            viewerDebug(st, "button_release_event_cb", "Zoom out @ %.2f\n", f);
        } else if (e->button == 8) {
            f = double(st->pinchDistance + st->pinchStep) / st->pinchDistance;
            st->pinchDistance += st->pinchStep;
            viewerDebug(st, "button_release_event_cb", "Zoom in @ %.2f\n", f);
        }
        st->totalZoom *= f;
        st->pinchFactor *= f;
        queueDraw(st, __LINE__);
    }
    return TRUE;
}

gboolean keyPress(GtkWidget*, GdkEventKey* e, gpointer data) {
    auto* st = static_cast<ViewerState*>(data);
    viewerDebug(st, "key_press_event_cb", "type: %d; keyval: %d;\n", e->type, e->keyval);
    if (e->keyval == 0xFF55 || e->keyval == 0xFF56) quitViewer();
    return TRUE;
}

gboolean focusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto* st = static_cast<ViewerState*>(data);
    // The countdown is stopped so that it does not flash while another window has the focus; the
    // flag makes the next draw, whenever it comes, ask for full mode instead.
    if (st->smartFlash) {
        st->flashNext = true;
        removeCountdown(st);
    }
    return FALSE;
}

void sizeAllocate(GtkWidget*, GtkAllocation* a, gpointer data) {
    auto* st = static_cast<ViewerState*>(data);
    // Expose events before the window reaches screen size are skipped by afterDraw, so the first
    // allocation at full size has to queue the first real draw.
    if (!st->windowReady && a->width == st->screenWidth && a->height == st->screenHeight) {
        st->windowReady = true;
        viewerDebug(st, "main_window_size_allocate_cb", "main Window Size Ready\n");
        queueDraw(st, __LINE__);
    }
}

// All sizes follow the screen resolution. At 166 ppi a white disc of radius 17 lies under a ring
// of radius 18 and a dark disc of radius 14, with a white cross on top.
void drawCloseButton(ViewerState* st, cairo_surface_t* surface) {
    double p = st->ppi;
    double a = floor(0.35 * p), b = floor(0.3 * p) / 2;
    double cx = floor(st->screenWidth - a - b), cy = floor(a + b), e = floor(0.0375 * p);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, cx, cy, floor(3 * p / 28), 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, floor(p / 72));
    cairo_arc(cr, cx, cy, floor(p / 9), 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, floor(3 * p / 34), 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, floor(p / 45));
    cairo_move_to(cr, cx - e, cy - e);
    cairo_line_to(cr, cx + e, cy + e);
    cairo_move_to(cr, cx - e, cy + e);
    cairo_line_to(cr, cx + e, cy - e);
    cairo_stroke(cr);
    cairo_destroy(cr);
}

// The RGB-to-gray formulas of the imaging library, over one run of pixels.
void viewerRgbToGray(unsigned char* d, const unsigned char* s, size_t count) {
    // From 32 pixels on, whole groups of eight use the first formula and the rest the second: 35
    // pixels split into 32 and 3, while 30 all use the second. Bytes are read as blue, green, red.
    // The weights add up to 256, or to 511 plus rounding, so a pixel with equal channels keeps its
    // value in both.
    size_t wide = count >= 32 ? count & ~size_t{7} : 0;
    for (size_t k = 0; k < wide; ++k, s += 4)
        d[k] = static_cast<unsigned char>((28 * s[0] + 151 * s[1] + 77 * s[2]) >> 8);
    for (size_t k = wide; k < count; ++k, s += 4)
        d[k] = static_cast<unsigned char>((153 * s[2] + 300 * s[1] + (58 * s[0] + 255)) >> 9);
}

// Returns false when no new gray picture was made; afterDraw then leaves the view marked as
// changed, so a later draw tries again.
bool renderPicture(ViewerState* st, int w, int h) {
    cairo_surface_t* surface =
        cairo_image_surface_create(st->grayFlag ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_RGB24, w, h);
    // Cairo reports failure through an error surface rather than null, and that surface still has
    // to be released.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    // A buffer of another size cannot be reused, and once it is dropped a failed allocation below
    // leaves no picture instead of one with wrong dimensions.
    if (st->gray && (st->grayWidth != w || st->grayHeight != h)) {
        g_free(st->gray);
        st->gray = nullptr;
    }
    st->surface = surface;
    st->callback(st);
    st->surface = nullptr;
    // Raised after the callback, so the application reads 0 during its first update.
    ++st->updateCount;
    drawCloseButton(st, surface);
    // Cairo must finish pending drawing before the pixels are read directly.
    cairo_surface_flush(surface);
    if (!st->gray) st->gray = static_cast<unsigned char*>(g_try_malloc(size_t(w) * h));
    if (!st->gray) {
        g_print("\33[31m[%.3f] %28s(): Can't allocate memory\33[0m\n", now(st), "after_draw_cb");
        cairo_surface_destroy(surface);
        return false;
    }
    st->grayWidth = w, st->grayHeight = h;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // A8 rows may be padded, so they are copied one by one. RGB24 uses four bytes per pixel and
    // has no padding, so it is converted as a single run.
    int stride = cairo_image_surface_get_stride(surface);
    if (st->grayFlag)
        for (int y = 0; y < h; ++y) memcpy(st->gray + size_t(y) * w, data + size_t(y) * stride, w);
    else
        viewerRgbToGray(st->gray, data, size_t(w) * h);
    cairo_surface_destroy(surface);
    return true;
}

void drawGray(ViewerState* st, GtkWidget* widget, bool fast) {
    int w = st->grayWidth, h = st->grayHeight;
    // Dithering changes pixels in place, so it works on a copy and the kept picture can be
    // dithered again for another mode. If the allocation fails, the undithered picture is shown.
    unsigned char* copy = static_cast<unsigned char*>(g_try_malloc(size_t(w) * h));
    const unsigned char* shown = st->gray;
    if (copy) {
        memcpyPrefetch(copy, st->gray, size_t(w) * h);
        bool mitigation = paperview::needsMitigation();
        // Fast mode takes the Bayer routine when mitigation is needed or fast_dither is set, and
        // Sierra Lite otherwise. Full mode uses the 4-bit variants and ignores fast_dither.
        if (fast) {
            if (mitigation || st->fastDither)
                ditherBayer(copy, w, h, w, mitigation ? 0 : 1);
            else
                ditherSierraLite(copy, w, h);
        } else if (mitigation) {
            ditherBayer4bit(copy, w, h, w, 0);
        } else {
            ditherSierraLite4bit(copy, w, h);
        }
        shown = copy;
    }
    gdk_draw_gray_image(widget->window, widget->style->fg_gc[GTK_STATE_NORMAL], 0, 0, w, h,
                        GDK_RGB_DITHER_NONE, const_cast<guchar*>(shown), w);
    g_free(copy);
    st->lastDrawTime = now(st);
}

void applyPanAndPinch(ViewerState* st) {
    GtkAllocation& a = st->window->allocation;
    if (st->gestureMode == 1 || st->swipe) {
        // With no movement left there is nothing to continue, so a swipe ends here and input is
        // accepted again.
        if (st->accDx == 0 && st->accDy == 0) {
            st->swipe = false;
        } else {
            int dx = st->accDx, dy = st->accDy;
            if (st->swipe) {
                if (dy != 0) {
                    // A swipe snaps to one axis when the other is less than half as large: 90, 30
                    // becomes 90, 0, while 60, 40 stays diagonal.
                    double ratio = fabs(double(dx)) / fabs(double(dy));
                    if (ratio > 2)
                        dy = 0;
                    else if (ratio < 0.5)
                        dx = 0;
                }
                int mx = static_cast<int>(floor(0.7 * a.width));
                int my = static_cast<int>(floor(0.7 * a.height));
                // Each swipe frame moves one and a half times the stored distance, limited to 70
                // percent of the window.
                dx = CLAMP(static_cast<int>(dx * 1.5), -mx, mx);
                dy = CLAMP(static_cast<int>(dy * 1.5), -my, my);
            }
            viewerDebug(st, "after_draw_cb", "Draw in %s PAN mode for delta: %d, %d\n",
                        st->swipe ? "SWIPE" : "NORMAL", dx, dy);
            // The application gets the movement since the previous draw, not an absolute position,
            // and has to add it up itself.
            st->offsetX = dx, st->offsetY = dy;
            g_viewChanged = true;
            // A third of the enlarged distance is half of the original, so the frames shrink. In a
            // 600-pixel-wide window, 200 stored pixels give moves of 300, 150, 75 and finally 37.
            // Without smart flash only one frame is drawn.
            if (st->smartFlash && st->swipe && st->swipeFrames > 0) {
                st->accDx = dx / 3, st->accDy = dy / 3;
                --st->swipeFrames;
                queueDraw(st, __LINE__);
            } else {
                st->swipe = false;
                st->accDx = st->accDy = 0;
            }
        }
    }
    if (st->gestureMode == 2 || st->zoomChanged) {
        if (st->pinchFactor != 1.0) {
            // The zoom is likewise relative to the previous draw; resetting the factor keeps it
            // from being applied twice. The offsets now hold the pinch centre.
            st->zoom = st->pinchFactor;
            st->pinchFactor = 1.0;
            st->offsetX = st->pinchX, st->offsetY = st->pinchY;
            g_viewChanged = true;
            viewerDebug(st, "after_draw_cb", "Draw in Pinch mode for Zoom: %.2f\n", st->zoom);
        }
        st->zoomChanged = false;
    }
}

// Chooses fast or full drawing; returns whether a full render is needed.
bool chooseDrawMode(ViewerState* st) {
    bool fullRender = false;
    bool before = g_fastMode;
    if (st->smartFlash) {
        // Drawing stays full until the view first changes, then stays fast until a flash is
        // requested. A plain expose after that flash finds both flags false and keeps full mode.
        if (g_prevFastMode || g_viewChanged) g_fastMode = !st->flashNext;
        fullRender = g_prevFastMode && st->flashNext;
        g_prevFastMode = g_fastMode;
        if (g_fastMode != before) g_drawModeChanged = true;
        st->lastFast = g_fastMode;
        // The request is used up here, which is why afterDraw saves it before calling this
        // function.
        st->flashNext = false;
    } else if ((st->gestureMode != 0) != g_fastMode) {
        g_fastMode = st->gestureMode != 0;
        g_drawModeChanged = true;
    }
    if (g_drawModeChanged) {
        win_mgr_utils_set_draw_mode(st->name, g_fastMode ? 3 : 0);
        if (!st->smartFlash) {
            win_mgr_utils_set_sensitive_mode(st->name, -2, 1);
            viewerDebug(st, "after_draw_cb", "%s\n", "SENSITIVE_DEFAULT_VALUE");
        }
        g_drawModeChanged = false;
        // The application can draw differently in fast mode, so going back to full mode needs a
        // new picture from it and not just other dithering.
        if (!g_fastMode) fullRender = true;
    } else if (!st->smartFlash) {
        bool flash = !g_fastMode && g_viewChanged;
        win_mgr_utils_set_sensitive_mode(st->name, flash ? 0 : -2, 1);
        viewerDebug(st, "after_draw_cb", "%s\n",
                    flash ? "SENSITIVITY_FLASH_NEXT_UPDATE" : "SENSITIVE_DEFAULT_VALUE");
    }
    return fullRender;
}

gboolean afterDraw(GtkWidget* widget, GdkEventExpose* e, gpointer data) {
    auto* st = static_cast<ViewerState*>(data);
    GtkAllocation& a = widget->allocation;
    if (a.width != st->screenWidth || a.height != st->screenHeight) {
        viewerDebug(st, "after_draw_cb", "Window size is NOT ready yet. skip this\n");
        return FALSE;
    }
    if (st->smartFlash && st->cornerPending) {
        st->cornerPending = false;
        int s = static_cast<int>(floor(0.1 * st->ppi));
        // An expose of exactly one square is a countdown mark: at 166 ppi a 12-pixel block is
        // drawn inside the 16-pixel area. Returning here leaves the countdown running. If the area
        // was merged with a larger one, the normal path redraws everything.
        if (!st->flashNext && e->area.width == s && e->area.height == s) {
            gdk_draw_rectangle(widget->window, widget->style->fg_gc[GTK_STATE_NORMAL], TRUE,
                               e->area.x + 2, e->area.y + 2, s - 4, s - 4);
            return FALSE;
        }
    }
    if (st->debug) g_print("\33[45m---------- Draw Seq: %d ----------\33[0m\n", ++g_drawSeq);
    applyPanAndPinch(st);
    bool flashNextBefore = st->flashNext;
    bool fullRender = chooseDrawMode(st);
    bool fast = g_fastMode;
    double started = now(st);
    // The callback runs only when the mode or view calls for it or no picture is kept yet; other
    // exposes reuse the stored gray picture.
    if (fullRender || g_viewChanged || !st->gray) {
        viewerDebug(st, "after_draw_cb", "SURFACE: %dx%d\n", a.width, a.height);
        if (renderPicture(st, a.width, a.height)) {
            drawGray(st, widget, fast);
            g_viewChanged = false;
        }
        viewerDebug(st, "after_draw_cb", "Spent: %.1f ms (Render: %.1f / Processing: %.1f)\n",
                    (now(st) - started) * 1000, 0.0, 0.0);
    } else {
        drawGray(st, widget, fast);
        viewerDebug(st, "after_draw_cb", "Spent: %.1f ms (Pure Processing)\n",
                    (now(st) - started) * 1000);
    }
    // The mode settings live in the name object, so the title is written again after each draw to
    // pass them on. The string is released with free, not g_free.
    if (char* title = win_mgr_utils_to_string(st->name)) {
        gtk_window_set_title(GTK_WINDOW(st->window), title);
        free(title);
    }
    if (st->smartFlash) {
        // Each draw cancels the running countdown, so the full draw comes only after about 1.1
        // seconds, nine ticks of 120 ms, without another one.
        removeCountdown(st);
        if (fast && !flashNextBefore) {
            st->countdown = 9;
            st->countdownTimer = g_timeout_add(120, autoFlashFunc, st);
        }
    }
    return FALSE;
}

void createWindow(ViewerState* st) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    st->window = window;
    gtk_widget_set_app_paintable(window, TRUE);
    // The event mask has to be set before the window is shown, because GTK refuses to add events
    // this way once the window is realized.
    gtk_widget_add_events(window, GDK_EXPOSURE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                      GDK_FOCUS_CHANGE_MASK);
    GdkScreen* screen = gdk_screen_get_default();
    st->screenWidth = gdk_screen_get_width(screen);
    st->screenHeight = gdk_screen_get_height(screen);
    double resolution = gdk_screen_get_resolution(screen);
    // GDK gives a negative value when no resolution is set; the default from paperviewOpen then
    // stays in use.
    if (resolution > 0) st->ppi = resolution;
    viewerDebug(st, "getScreenInfo", "Screen size is: %d x %d (%d PPI)\n", st->screenWidth,
                st->screenHeight, static_cast<int>(st->ppi));
    st->name = win_mgr_utils_new_application_name();
    if (st->name) {
        win_mgr_utils_add_id(st->name, "com.vexo33.paperview");
        win_mgr_utils_add_whole_screen_app(st->name, 1);
        win_mgr_utils_add_orientation(st->name, st->screenWidth > st->screenHeight ? 12 : 3);
        win_mgr_utils_add_flash_on_hide(st->name, 3);
        win_mgr_utils_add_is_quell_pad_supported(st->name, 1);
        if (char* title = win_mgr_utils_to_string(st->name)) {
            gtk_window_set_title(GTK_WINDOW(window), title);
            free(title);
        }
    } else {
        g_print("\33[31m[%.3f] %28s(): Can't register with Window Manager\33[0m\n", now(st),
                "createWindow");
    }
    g_signal_connect(window, "button-press-event", G_CALLBACK(buttonPress), st);
    g_signal_connect(window, "button-release-event", G_CALLBACK(buttonRelease), st);
    g_signal_connect(window, "key-press-event", G_CALLBACK(keyPress), st);
    g_signal_connect(window, "motion-notify-event", G_CALLBACK(motionNotify), st);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(focusOut), st);
    g_signal_connect(window, "size-allocate", G_CALLBACK(sizeAllocate), st);
    // Connected to run after the default expose handling, so that the picture is drawn last.
    g_signal_connect_after(window, "expose-event", G_CALLBACK(afterDraw), st);
    // Without a window manager (tests) the window still covers the screen.
    gtk_window_set_default_size(GTK_WINDOW(window), st->screenWidth, st->screenHeight);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_widget_show(window);
}

}  // namespace

extern "C" {

void paperviewOpen(PaperviewUpdateFn callback, int grayFlag, void* userData) {
    loadGlobalConfig();
    if (!callback) {
        g_print("updateCBFunc can't be NULL\n");
        return;
    }
    // Zeroed memory gives the pointers, flags and counters their starting state, so only other
    // values are set below.
    auto* st = static_cast<ViewerState*>(g_try_malloc0(sizeof(ViewerState)));
    if (!st) {
        g_print("Can't allocate memory\n");
        return;
    }
    // When GTK cannot be initialised, the second call ends the process with its own message.
    if (!gtk_init_check(nullptr, nullptr)) gtk_init(nullptr, nullptr);
    st->callback = callback;
    st->grayFlag = grayFlag;
    st->userData = userData;
    st->zoom = 1.0;
    st->pinchFactor = st->totalZoom = 1.0;
    st->ppi = 166.0;
    // Makes the first draw a full one that starts no countdown.
    st->flashNext = true;
    st->timer = g_timer_new();
    readViewerConfig(st);
    // An earlier viewer in this process may have closed in fast mode, and its flags would
    // otherwise affect the first draw.
    g_fastMode = g_prevFastMode = g_drawModeChanged = g_viewChanged = false;
    createWindow(st);
    gtk_main();
    // The timer and the window handlers hold a pointer to the state, so both go first and queued
    // events are drained before the memory is freed.
    removeCountdown(st);
    gtk_widget_destroy(st->window);
    while (gtk_events_pending()) gtk_main_iteration();
    win_mgr_utils_free_name(st->name);
    g_free(st->gray);
    g_timer_destroy(st->timer);
    g_free(st);
}

int paperviewGetUpdateCount(const ViewerState* st) {
    return st ? st->updateCount : -1;
}

void* paperviewGetUserData(const ViewerState* st) {
    return st ? st->userData : nullptr;
}

void paperviewGetUpdateInfo(const ViewerState* st, PAPERVIEW_UPDATE_INFO* info) {
    if (!info) return;
    // With a null state only this field is written; the caller's other fields keep their old
    // values.
    info->surface = nullptr;
    if (!st) return;
    info->surface = st->surface;
    info->gestureMode = st->gestureMode;
    info->zoom = st->zoom;
    info->offsetX = st->offsetX;
    info->offsetY = st->offsetY;
    info->ppi = static_cast<uint32_t>(st->ppi);
    info->fast = g_fastMode ? 1 : 0;
}

}  // extern "C"

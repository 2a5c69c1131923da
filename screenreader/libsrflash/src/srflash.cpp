// Highlight flashes ("viglFlash") with a settle timer before a new rectangle is shown.
#include "srflash.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>

#include <plog.h>

#include "srhost.h"
#include "srwindows.h"

namespace {

constexpr guint kSettleMs = 600;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

Rect g_highlighted;
Rect g_pending;
guint g_settleTimer = 0;

void flash(const Rect& r, int kind) {
    flashRectangle(r.x, r.y, r.width, r.height, kind);
}

gboolean settleTimeout(gpointer) {
    return onGestureEnd() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace

extern "C" {

void flashRectangle(int x, int y, int width, int height, int kind) {
    char* request = nullptr;
    if (asprintf(&request, "%d:%d:%d:%d:%d:0", x, y, width, height, kind) < 0) {
        plog_error("E ASPrintf returned -1:::(%s:%d)", "flashRectangle", __LINE__);
        return;
    }
    sipc_setStringProperty("com.vexo33.winmgr", "viglFlash", request);
    free(request);
}

void flashFullScreen(void) {
    flashRectangle(0, 0, getScreenWidth(), getScreenHeight(), FLASH_FULL_SCREEN);
}

void partiallyFlashFullScreen(void) {
    flashRectangle(0, 0, getScreenWidth(), getScreenHeight(), FLASH_PARTIAL_FULL_SCREEN);
}

void selectRectangle(int x, int y, int width, int height) {
    g_pending = Rect{x, y, width, height};
    clearFlashTimer();
    g_settleTimer = g_timeout_add(kSettleMs, settleTimeout, nullptr);
}

int onGestureEnd(void) {
    if (!(g_pending == g_highlighted)) {
        partiallyFlashFullScreen();
        g_highlighted = g_pending;
    }
    flash(g_highlighted, FLASH_HIGHLIGHT);
    g_settleTimer = 0;
    return 0;
}

void refreshScreen(void) {
    partiallyFlashFullScreen();
    flash(g_highlighted, FLASH_HIGHLIGHT);
}

void clearFlashTimer(void) {
    if (g_settleTimer) g_source_remove(g_settleTimer);
    g_settleTimer = 0;
}

void resetFlashRectangle(void) {
    g_highlighted = Rect{};
    clearFlashTimer();
}

}  // extern "C"

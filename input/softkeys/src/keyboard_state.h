// The keyboard's drawing and pen state, shared by the drawing and the pen code.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include <vector>

#include "kb_internal.h"

namespace kb {

struct KeyboardState {
    // The diacritical row shown in the candidate bar.
    int diacriticalCount = 0;
    KbLayout* diacriticalLayout = nullptr;
    char* diacriticalLabels[16] = {};
    // Key repeat.
    guint repeatTimer = 0;
    int repeatCount = 0;
    int repeatFired = 0;
    // Key extents of the last full draw.
    int leftmost = 0, rightmost = 0, lowest = 0, drawWidth = 0, drawHeight = 0;
    // Pen.
    KbKey* current = nullptr;
    KbKey* previous = nullptr;
    int penDown = 0;
    int64_t pressTimeMs = 0;  // monotonic
    // Deferred normal-state redraws of keys.
    std::vector<guint> redrawTimers;
    bool gettextBound = false;
};

KeyboardState& keyboardState();

bool layoutActive(const KbLayout* layout);
// Draws one key in state 1 (pressed) or 2 (normal) into the back buffer and copies its
// rectangle to the screen; a normal redraw from the pen is deferred by 50 ms when deferred.
void keyboardUpdateKey(GtkWidget* widget, GdkPixmap* pixmap, KbKey* key, int state, bool deferred);
void cancelRepeatTimer();
void startRepeatTimer(GtkWidget* widget, GdkPixmap* pixmap);
void prv_key_action(GtkWidget* widget, GdkPixmap* pixmap, KbKey* key, bool wordDelete);

}  // namespace kb

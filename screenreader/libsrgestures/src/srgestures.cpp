// Gestures as synthetic touch records ("fakeTap") and key events ("fakeKeyEvent").
#include "srgestures.h"

#include <cstdio>
#include <cstdlib>

#include <plog.h>

#include "srearcons.h"
#include "srhost.h"

namespace {

constexpr const char* kWinMgr = "com.vexo33.winmgr";
constexpr int kPlainTouch = 1;
constexpr int kRefusedType = 10;

void generateGesture(int type, int x, int y, int phase) {
    char* record = nullptr;
    if (asprintf(&record, "%d:%d:%d:%d", type, x, y, phase) < 0) {
        plog_error("E gesture_utils:generateGesture:allocation failed:");
        return;
    }
    sipc_setStringProperty(kWinMgr, "fakeTap", record);
    free(record);
}

}  // namespace

extern "C" {

int mapGestureType(int type) {
    switch (type) {
        case 2:
            return 1;
        case 3:
            return 9;
        case 8:
            return 5;
        case 9:
            return 6;
        case 12:
            return 3;
        case 19:
            return 4;
        default:
            return type;
    }
}

void ExecuteCompositeGesture(int type, int x1, int y1, int x2, int y2, unsigned char cue) {
    if (type == kRefusedType) {
        plog_error("E window_utils:constructAndSendGesture:Invalid button type:");
        return;
    }
    if (cue) earcon_enqueue(EARCON_ITEM_ACTIVATE, 0);
    int mx = (x1 + x2) / 2;
    int my = (y1 + y2) / 2;
    if (type == kPlainTouch) {
        generateGesture(kPlainTouch, mx, my, 1);
        generateGesture(kPlainTouch, mx, my, 0);
        return;
    }
    generateGesture(kPlainTouch, x1, y1, 1);
    generateGesture(type, mx, my, 1);
    generateGesture(type, mx, my, 0);
    generateGesture(kPlainTouch, x2, y2, 0);
}

void ExecuteGesture(int type, int x, int y) {
    ExecuteCompositeGesture(type, x, y, x, y, 1);
}

void constructAndSendGesture(int type, int x, int y, unsigned char cue) {
    ExecuteCompositeGesture(mapGestureType(type), x, y, x, y, cue);
}

void ExecuteGestureOnWidget(int type, int x, int y, int width, int height) {
    int mapped = mapGestureType(type);
    int cx = x + width / 2, cy = y + height / 2;
    int right = x + width, bottom = y + height;
    int fx = x, fy = y, tx = x, ty = y;
    switch (mapped) {
        case 3:
            fx = cx;
            fy = bottom;
            tx = cx;
            ty = y;
            break;
        case 4:
            fx = cx;
            fy = y;
            tx = cx;
            ty = bottom;
            break;
        case 5:
            fx = right;
            fy = cy;
            tx = x;
            ty = cy;
            break;
        case 6:
            fx = x;
            fy = cy;
            tx = right;
            ty = cy;
            break;
        default:
            break;
    }
    ExecuteCompositeGesture(mapped, fx, fy, tx, ty, 1);
}

void sendKeyEvent(int a, int b, int c, int d) {
    char* record = nullptr;
    if (asprintf(&record, "%d:%d:%d:%d", a, b, c, d) < 0) {
        plog_error("E gesture_utils:sendKeyEvent:allocation failed:");
        return;
    }
    sipc_setStringProperty(kWinMgr, "fakeKeyEvent", record);
    free(record);
}

}  // extern "C"

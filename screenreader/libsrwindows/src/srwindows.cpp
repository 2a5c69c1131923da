// Window tests on the visible windows, screen size and orientation, layouts and page content.
#include "srwindows.h"

#include <cstdlib>
#include <cstring>

#include <devcaps.h>
#include <plog.h>

#include "srhost.h"
#include "srmessages.h"
#include "srutil.h"

namespace {

int g_screenWidth = -1;
int g_screenHeight = -1;
WindowLayout* g_layout = nullptr;

bool contains(const char* text, const char* part) {
    return text && strstr(text, part);
}
bool equals(const char* text, const char* other) {
    return text && strcmp(text, other) == 0;
}

ZELMWindow* firstWindow(const ZELMWindowList* list, const char* func,
                        bool (*match)(const ZELMWindow*)) {
    if (!list) {
        plog_error("E windowUtils:NULL windowList:%s:%d:", func, __LINE__);
        return nullptr;
    }
    for (int i = 0; i < list->count; ++i)
        if (list->windows[i] && match(list->windows[i])) return list->windows[i];
    return nullptr;
}

bool layerIs(const ZELMWindow* w, const char* layer) {
    return equals(w->layer, layer);
}

int screenDimension(const char* key, int* cache, const char* what) {
    if (*cache >= 0) return *cache;
    int status = -1;
    devcap_initialize();
    int value = devcap_get_int("screen", key, &status);
    if (status != 0) {
        plog_error("E asr:Failed to retrieve the screen %s from dev-cap::", what);
        return -1;
    }
    *cache = value;
    return value;
}

const char* const kReaderApps[] = {"com.vexo33.booklet.reader", "com.vexo33.booklet.periodicals",
                                   "com.vexo33.qzff"};

void computeLayout(WindowLayout* layout) {
    ZELMWindowList* list = getVisibleWindowList();
    ZELMWindow* w = nullptr;
    if ((w = getApplicationWindow(list))) {
        layout->kind = 3;
        for (const char* app : kReaderApps)
            if (equals(w->niceName, app)) layout->kind = 2;
    } else if ((w = getDialogWindow(list))) {
        layout->kind = 4;
    } else if ((w = getAlertWindow(list))) {
        layout->kind = 5;
    } else if ((w = getChromeWindow(list))) {
        layout->kind = 6;
    } else {
        layout->kind = 1;
        return;
    }
    layout->name = w->niceName ? strdup(w->niceName) : nullptr;
}

}  // namespace

extern "C" {

int isTapAwayDialog(const ZELMWindow* window) {
    if (!window) return 0;
    return (layerIs(window, "D") || layerIs(window, "C")) &&
           (contains(window->title, "M:dismissible") || contains(window->title, "M:false")) &&
           !contains(window->title, "RKB");
}

int isTapAwayLayout(const ZELMWindowList* list) {
    return firstWindow(list, __func__,
                       [](const ZELMWindow* w) { return isTapAwayDialog(w) == 1; }) != nullptr;
}

int isModalLayout(const ZELMWindowList* list) {
    return firstWindow(list, __func__, [](const ZELMWindow* w) {
               return layerIs(w, "D") && contains(w->title, "M:true");
           }) != nullptr;
}

int isPointWithInWindow(int x, int y, const ZELMWindowList* list) {
    if (!list) return 0;
    for (int i = 0; i < list->count; ++i) {
        const ZELMWindow* w = list->windows[i];
        if (w && isPointinsideRectangle(x, y, w->x, w->y, w->width, w->height)) return 1;
    }
    return 0;
}

ZELMWindow* getKeyboardWindow(const ZELMWindowList* list) {
    return firstWindow(list, __func__, [](const ZELMWindow* w) { return layerIs(w, "KB"); });
}

ZELMWindow* getDialogWindow(const ZELMWindowList* list) {
    return firstWindow(list, __func__, [](const ZELMWindow* w) { return layerIs(w, "D"); });
}

ZELMWindow* getApplicationWindow(const ZELMWindowList* list) {
    return firstWindow(list, __func__, [](const ZELMWindow* w) { return layerIs(w, "A"); });
}

ZELMWindow* getChromeWindow(const ZELMWindowList* list) {
    return firstWindow(list, __func__, [](const ZELMWindow* w) { return layerIs(w, "C"); });
}

ZELMWindow* getAlertWindow(const ZELMWindowList* list) {
    return firstWindow(list, __func__, [](const ZELMWindow* w) {
        return layerIs(w, "D") && contains(w->title, "fluvanAlert");
    });
}

ZELMWindow* getWindowById(const ZELMWindowList* list, uint32_t windowId) {
    if (!list) {
        plog_error("E windowUtils:NULL windowList:%s:%d:", __func__, __LINE__);
        return nullptr;
    }
    for (int i = 0; i < list->count; ++i)
        if (list->windows[i] && list->windows[i]->windowId == windowId) return list->windows[i];
    return nullptr;
}

int isTitleBarWindow(const ZELMWindow* window) {
    return window && equals(window->niceName, "titleBar");
}

int isTitleBarWindowId(uint32_t windowId) {
    return isTitleBarWindow(getWindowById(getVisibleWindowList(), windowId));
}

int isKeyboardWindow(uint32_t windowId) {
    const ZELMWindow* kb = getKeyboardWindow(getVisibleWindowList());
    return kb && kb->windowId == windowId;
}

int isPersistentChromeNone(void) {
    const ZELMWindow* app = getApplicationWindow(getVisibleWindowList());
    return app && contains(app->title, "PC:N");
}

int isMenuDialogWindow(const ZELMWindow* window) {
    return window && contains(window->niceName, "Menu");
}

int getScreenWidth(void) {
    return screenDimension("resolution.width", &g_screenWidth, "width");
}

int getScreenHeight(void) {
    return screenDimension("resolution.height", &g_screenHeight, "height");
}

int getOrientation(void) {
    char* value = nullptr;
    SipcStatus st =
        SipcGetStringProperty(getSipcHandle(), "com.vexo33.winmgr", "orientation", &value);
    if (st != sipcErrNone || !value) {
        plog_error("E asr:getOrientation:failed to query winMgr:");
        if (value) SipcFreeString(value);
        return 0;
    }
    int orientation = 0;
    static const char* const kNames[] = {"U", "D", "L", "R"};
    bool known = false;
    for (int i = 0; i < 4; ++i) {
        if (strcmp(value, kNames[i]) == 0) {
            orientation = i;
            known = true;
        }
    }
    if (!known) plog_error("E asr:getOrientation:invalid orientation property:");
    SipcFreeString(value);
    return orientation;
}

int isInsideScreen(int x, int y) {
    int width = getScreenWidth();
    int height = getScreenHeight();
    if (getOrientation() >= 2) return 0 <= y && y <= width && 0 <= x && x <= height;
    return 0 <= x && x <= width && 0 <= y && y <= height;
}

void validateRectangle(int* x, int* y, int* width, int* height) {
    if (!x || !y || !width || !height) return;
    int sw = getScreenWidth();
    int sh = getScreenHeight();
    if (*x < 0) *x = 0;
    if (*x > sw) *x = sw;
    if (*y < 0) *y = 0;
    if (*y > sh) *y = sh;
    if (static_cast<long>(*x) + *width > sw) *width = sw - *x;
    if (static_cast<long>(*y) + *height > sh) *height = sh - *y;
}

int isSameRectangle(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2) {
    return x1 == x2 && y1 == y2 && w1 == w2 && h1 == h2;
}

WindowLayout* updateWindowLayout(const void* event) {
    if (!event || *static_cast<const int32_t*>(event) != 2) return g_layout;
    if (!g_layout) g_layout = static_cast<WindowLayout*>(calloc(1, sizeof(WindowLayout)));
    if (!g_layout) return nullptr;
    freeWindowLayout(g_layout);
    return getWindowLayout();
}

WindowLayout* getWindowLayout(void) {
    if (g_layout && !g_layout->name) computeLayout(g_layout);
    return g_layout;
}

void freeWindowLayout(WindowLayout* layout) {
    if (!layout) return;
    free(layout->name);
    layout->name = nullptr;
}

int getWindowLayoutSize(void) {
    return 9;
}

int isReaderLayout(void) {
    WindowLayout* layout = getWindowLayout();
    return layout && layout->kind == 2;
}

int isEbookWidget(const AccessibleWidget* widget) {
    return isRoleMatchingWith(widget, "ebook-word") || isRoleMatchingWith(widget, "ebook-link");
}

char* getPageContent(int first, int last) {
    ScreenReaderInfo* info = getScreenReaderInfo();
    int count = info ? info->accessibleCount : 0;
    if (first < 0 || last < first || count <= 0 || last >= count) return nullptr;
    char* text = nullptr;
    for (int i = first; i <= last; ++i) {
        const AccessibleWidget* w = info->accessibleWidgets[i];
        if (!isEbookWidget(w)) continue;
        const char* label = getLabelFromWidget(w);
        if (!label) continue;
        if (!text) {
            text = strdup(label);
            continue;
        }
        UChar* soFar = CharToUChar(text);
        UChar* next = CharToUChar(label);
        char* joined =
            (soFar && next) ? formatMessage("reader", "append.ebook.words", soFar, next) : nullptr;
        free(soFar);
        free(next);
        if (joined) {
            free(text);
            text = joined;
        }
    }
    return text;
}

char* getPageContentFromIndex(int first) {
    ScreenReaderInfo* info = getScreenReaderInfo();
    return getPageContent(first, (info ? info->accessibleCount : 0) - 1);
}

char* getReaderContent(void) {
    return getPageContentFromIndex(0);
}

}  // extern "C"

// View headers: the title, description, unsupported note and help text of a new view, once.
#include <cstdlib>
#include <cstring>

#include <plog.h>

#include "srfocus.h"
#include "srhost.h"
#include "srmessages.h"
#include "srspeech.h"
#include "srviewheader.h"

ViewState viewState = {nullptr, nullptr, -1, 0};

namespace {

bool g_headerDone = true;

struct Header {
    const char* name = nullptr;
    const char* description = nullptr;
    int32_t pageId = -1;
};

const char* a11yString(const AccessibleWidget* w, const char* key) {
    const cJSON* v = w ? cJSON_GetObjectItemCaseSensitive(w->a11yData, key) : nullptr;
    return cJSON_IsString(v) ? v->valuestring : nullptr;
}

bool isDialogKind(int kind) {
    return kind == 4 || kind == 5;
}
bool isViewKind(int kind) {
    return kind == 2 || kind == 3;
}

Header readHeader(const AccessibleWidget* h, int kind) {
    Header out;
    if (isDialogKind(kind)) {
        if (h)
            out.name = getLabelFromWidget(h);
        else
            plog_info(
                "I asr:getViewNameForLayout:Dialog title widget is not available in the screen "
                "widgets.:");
    } else if (isViewKind(kind)) {
        if (h && h->a11yData)
            out.name = a11yString(h, "view-name");
        else
            plog_error(
                "E asr:getViewNameForLayout:View-metadata widget is not available in the screen "
                "widgets.:");
        out.description = a11yString(h, "view-description");
    }
    const cJSON* page = h ? cJSON_GetObjectItemCaseSensitive(h->a11yData, "view-page-id") : nullptr;
    if (cJSON_IsNumber(page)) out.pageId = page->valueint;
    return out;
}

bool differs(const char* a, const char* b) {
    if (!a || !b) return a != b;
    return strcmp(a, b) != 0;
}

bool viewChanged(const Header& now) {
    if (!now.name && !viewState.name) return false;
    if (!now.name || !viewState.name) return true;
    if (strcmp(now.name, viewState.name) != 0) return true;
    return now.description && differs(now.description, viewState.description);
}

const char* titleKey(int kind) {
    if (isViewKind(kind)) return "widget.application.title";
    if (kind == 4) return "widget.dialog.title";
    if (kind == 5) return "widget.alert.title";
    return nullptr;
}

void speakTracked(char* text) {
    if (!text) return;
    viewState.speechCallbackId = static_cast<int32_t>(readTextWithCallback(text));
    free(text);
}

// The text comes from the window's program: escaped for SSML before it joins the message.
char* formatWithText(const char* domain, const char* key, const char* text) {
    char* safe = escapeSsmlText(text);
    UChar* u = safe ? CharToUChar(safe) : nullptr;
    char* out = u ? formatMessage(domain, key, u) : nullptr;
    free(u);
    free(safe);
    return out;
}

void updateView(const Header& now, char* title) {
    free(viewState.name);
    free(viewState.description);
    viewState.name = now.name ? strdup(now.name) : nullptr;
    viewState.description = now.description ? strdup(now.description) : nullptr;
    viewState.pageId = now.pageId;
    setDefaultFocusOnTheScreen();
    if (getAndResetVocaroReadingStatus() == 0) stopReading();
    if (!title) return;
    speakTracked(title);
    if (now.description) speakTracked(escapeSsmlText(now.description));
}

}  // namespace

extern "C" {

AccessibleWidget* getHeaderWidgetForLayout(int layoutKind) {
    if (isDialogKind(layoutKind)) return getDialogTitleWidget();
    if (isViewKind(layoutKind)) return getViewMetadataWidget();
    return nullptr;
}

int32_t getViewHeaderSpeechCallbackId(void) {
    return viewState.speechCallbackId;
}

void resetViewHeaderSpeechCallback(void) {
    viewState.speechCallbackId = -1;
}

int processEventForViewHeader(const ScreenReaderEvent* event, int layoutKind) {
    if (!event) return 1;
    if (event->kind == SR_EVENT_RESUMED) {
        g_headerDone = false;
        return 1;
    }
    if (event->kind == SR_EVENT_DAMAGE) {
        if (isViewKind(layoutKind) || layoutKind == 4) g_headerDone = false;
        return 1;
    }
    if (event->kind != SR_EVENT_QUERY_RESPONSE || g_headerDone || !isScreenWidgetsAvailable())
        return 1;
    AccessibleWidget* h = getHeaderWidgetForLayout(layoutKind);
    Header now = readHeader(h, layoutKind);
    bool changed = viewChanged(now);
    const char* key = titleKey(layoutKind);
    char* title = (changed && now.name && key) ? formatWithText("common", key, now.name) : nullptr;
    if (changed || now.pageId != viewState.pageId)
        updateView(now, title);
    else
        free(title);
    const cJSON* supported =
        h ? cJSON_GetObjectItemCaseSensitive(h->a11yData, "isASRSupported") : nullptr;
    if (cJSON_IsFalse(supported)) speakTracked(formatMessage("common", "asr.unsupported.view"));
    const char* help = a11yString(h, "helpTextId");
    if (changed && help) speakTracked(formatMessage("helpText", help));
    g_headerDone = true;
    return 1;
}

}  // extern "C"

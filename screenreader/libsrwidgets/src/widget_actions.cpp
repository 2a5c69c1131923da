// Focus landing on a widget (highlight and readout), supported actions and damage readouts.
#include <cstdlib>
#include <cstring>

#include <plog.h>

#include "srflash.h"
#include "srreadout.h"
#include "srspeech.h"

namespace {

const char* const kActionNames[] = {"east", "west", "tap", "hold", nullptr, "tapWest", "tapEast",
                                    "tap2", "tap2West", "tap2East", nullptr, nullptr, "tap2North",
                                    "tap2South", "tapNorth", "tapSouth"};

const char* actionName(int number) {
    if (number < 0 || number >= static_cast<int>(sizeof(kActionNames) / sizeof(kActionNames[0])))
        return nullptr;
    return kActionNames[number];
}

bool nonEmpty(const cJSON* v) { return cJSON_IsString(v) && v->valuestring[0]; }

// Password fields are spoken without their text ever reaching the log.
void speakAll(const AccessibleWidget* widget, TextList* list) {
    bool secret = isRoleMatchingWith(widget, "password");
    for (int i = 0; i < list->count; ++i) {
        if (secret) readSecureText(list->texts[i]);
        else readText(list->texts[i]);
    }
}

void printWidget(const AccessibleWidget* widget) {
    char* custom = widget->customData ? cJSON_PrintUnformatted(widget->customData) : nullptr;
    char* data = widget->a11yData ? cJSON_PrintUnformatted(widget->a11yData) : nullptr;
    plog_debug(0, "D asr:customData = %s \n a11yData = %s (%s:%s:%d)", custom ? custom : "null",
               data ? data : "null", __FILE__, __func__, __LINE__);
    cJSON_free(custom);
    cJSON_free(data);
}

}  // namespace

extern "C" {

int isActionSupportedOnWidget(const AccessibleWidget* widget, int actionNumber) {
    const char* name = actionName(actionNumber);
    if (!name || !widget || !widget->a11yData) {
        plog_error("E def:asr:isActionSupportedOnWidget:Either actionNumber is invalid or widget or "
                   "its a11yData is null");
        return 0;
    }
    const cJSON* map = cJSON_GetObjectItemCaseSensitive(widget->a11yData, "actionMap");
    const cJSON* entry = cJSON_GetObjectItemCaseSensitive(map, name);
    if (nonEmpty(entry)) return 1;
    return cJSON_IsObject(entry) && nonEmpty(cJSON_GetObjectItemCaseSensitive(entry, "actionId"));
}

void HanldeWidgetXORSelection(const AccessibleWidget* widget) {
    if (!widget) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", __func__, __FILE__, __LINE__);
        return;
    }
    if (shouldHighlightWidget(widget)) {
        resetFlashRectangle();
        refreshScreen();
    } else if (isFocusableWidget(widget)) {
        selectRectangle(widget->x, widget->y, widget->width, widget->height);
    }
}

void widgetPropertyHandler(AccessibleWidget* widget) {
    if (!widget) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", __func__, __FILE__, __LINE__);
        return;
    }
    printWidget(widget);
    HanldeWidgetXORSelection(widget);
    TextList* list = getReadoutText(widget);
    if (!list) return;
    speakAll(widget, list);
    freeTextList(list);
    free(list);
}

void widgetDamageHandler(AccessibleWidget* newWidget, AccessibleWidget* oldWidget) {
    if (!newWidget || !oldWidget) return;
    TextList* now = getReadoutText(newWidget);
    TextList* before = getReadoutText(oldWidget);
    if (now && before) {
        // Only the first phrase that changed is spoken.
        for (int i = 0; i < now->count; ++i) {
            if (i < before->count && strcmp(now->texts[i], before->texts[i]) == 0) continue;
            TextList one{&now->texts[i], 1};
            speakAll(newWidget, &one);
            break;
        }
    }
    for (TextList* l : {now, before}) {
        if (!l) continue;
        freeTextList(l);
        free(l);
    }
}

}  // extern "C"

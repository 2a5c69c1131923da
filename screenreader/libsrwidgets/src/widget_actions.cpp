// Focus landing on a widget (highlight and readout), supported actions and damage readouts.
#include <cstdlib>
#include <cstring>

#include <plog.h>

#include <sys/time.h>

#include <string>

#include "readout_internal.h"
#include "srearcons.h"
#include "srflash.h"
#include "srgestures.h"
#include "srmessages.h"
#include "srreadout.h"
#include "srspeech.h"
#include "srutil.h"

namespace {

bool nonEmpty(const cJSON* v) {
    return cJSON_IsString(v) && v->valuestring[0];
}

// Password fields are spoken without their text ever reaching the log.
void speakAll(const AccessibleWidget* widget, TextList* list) {
    bool secret = isRoleMatchingWith(widget, "password");
    for (int i = 0; i < list->count; ++i) {
        if (secret)
            readSecureText(list->texts[i]);
        else
            readText(list->texts[i]);
    }
}

void speakChanges(AccessibleWidget* newWidget, AccessibleWidget* oldWidget, TextList* now,
                  TextList* before) {
    if (!now || now->count == 0) return;
    if (!before || before->count == 0 || before->count != now->count) {
        speakAll(newWidget, now);
        return;
    }
    const char* noted = nullptr;
    int differences = 0;
    for (int i = 0; i < now->count; ++i) {
        const char* o = i == 0 ? getNodeAfterPreprocessing(before, oldWidget) : before->texts[i];
        const char* n = i == 0 ? getNodeAfterPreprocessing(now, newWidget) : now->texts[i];
        if (!o || !n) break;
        if (strcmp(o, n) == 0) continue;
        if (++differences == 1) {
            noted = n;
            continue;
        }
        stopReading();
        speakAll(newWidget, now);
        return;
    }
    if (differences == 1 && oldWidget && oldWidget->isEnabled == newWidget->isEnabled) {
        stopReading();
        TextList one{const_cast<char**>(&noted), 1};
        speakAll(newWidget, &one);
    }
}

}  // namespace

extern "C" {

int isActionSupportedOnWidget(const AccessibleWidget* widget, int actionNumber) {
    const char* name = srw::actionNameFor(actionNumber);
    if (!name || !widget || !widget->a11yData) {
        plog_error(
            "E def:asr:isActionSupportedOnWidget:Either actionNumber is invalid or widget or "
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
    printWidgetJson(widget, __func__, __LINE__);
    HanldeWidgetXORSelection(widget);
    TextList* list = getReadoutText(widget);
    if (!list) return;
    speakAll(widget, list);
    freeTextList(list);
    free(list);
}

int allowActionIfASRUnsupported(const AccessibleWidget* widget) {
    if (isASRSupported(widget)) return 1;
    const cJSON* allow =
        widget ? cJSON_GetObjectItemCaseSensitive(widget->a11yData, "allowActionIfUnsupported")
               : nullptr;
    return cJSON_IsTrue(allow);
}

void performGesture(int actionNumber, AccessibleWidget* widget) {
    if (!widget) {
        plog_error("E widget_parser:performGesture:Empty widget:");
        return;
    }
    if (!allowActionIfASRUnsupported(widget)) {
        plog_info("I widget_parser:performGesture:ASR not supported for widget:");
        return;
    }
    if (isRoleMatchingWith(widget, "Fallback")) {
        earcon_enqueue(EARCON_ITEM_ACTIVATE, 0);
        goToHomeApplication();
        return;
    }
    if (!isActionSupportedOnWidget(widget, actionNumber)) {
        plog_error("E widget_parser:performGesture:Action not supported for widget:");
        return;
    }
    constructAndSendGesture(actionNumber, widget->centerX, widget->centerY, 1);
    const char* name = srw::actionNameFor(actionNumber);
    if (!name) {
        plog_error("E widget_parser:performGesture:Invalid action number:");
        return;
    }
    const cJSON* map = cJSON_GetObjectItemCaseSensitive(widget->a11yData, "actionMap");
    const cJSON* entry = cJSON_GetObjectItemCaseSensitive(map, name);
    if (cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(entry, "resetFocus"))) {
        plog_info(
            "I widget_parser:performGesture:Resetting the current focused widget for action:");
        resetCurrentFocusedWidget();
    }
    if (cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(entry, "playLoadingEarcon"))) {
        plog_info(
            "I widget_parser:performGesture:Start playing loading earcon as requested by client:");
        processLoadingEarcon(0);
    }
}

const char* getNodeAfterPreprocessing(const TextList* list, const AccessibleWidget* widget) {
    if (!list || list->count == 0) return nullptr;
    if (widget && !widget->isEnabled) return list->count > 1 ? list->texts[1] : nullptr;
    return list->texts[0];
}

void widgetDamageHandler(AccessibleWidget* newWidget, AccessibleWidget* oldWidget) {
    if (!newWidget) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", __func__, __FILE__, __LINE__);
        return;
    }
    printWidgetJson(newWidget, __func__, __LINE__);
    if (oldWidget) printWidgetJson(oldWidget, __func__, __LINE__);
    HanldeWidgetXORSelection(newWidget);
    if (WidgetDamageParser parser = srw::damageParserFor(newWidget)) {
        TextList added{};
        parser(oldWidget, newWidget, &added);
        speakAll(newWidget, &added);
        freeTextList(&added);
        return;
    }
    TextList* now = getReadoutText(newWidget);
    TextList* before = oldWidget ? getReadoutText(oldWidget) : nullptr;
    speakChanges(newWidget, oldWidget, now, before);
    for (TextList* l : {now, before}) {
        if (!l) continue;
        freeTextList(l);
        free(l);
    }
    timeval tv{};
    gettimeofday(&tv, nullptr);
    plog_perf("P asr:widgetDamageHandler:Timestamp-%d.%06d:Damage for Widget:%s is handled.:",
              static_cast<int>(tv.tv_sec), static_cast<int>(tv.tv_usec), newWidget->name);
}

}  // extern "C"

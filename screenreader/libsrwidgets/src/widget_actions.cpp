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
void speakAll(const AccessibleWidget* widget, const GList* list) {
    bool secret = isRoleMatchingWith(widget, "password");
    for (const GList* e = list; e; e = e->next) {
        if (secret)
            readSecureText(static_cast<const char*>(e->data));
        else
            readText(static_cast<const char*>(e->data));
    }
}

void speakChanges(AccessibleWidget* newWidget, AccessibleWidget* oldWidget, const GList* now,
                  const GList* before) {
    if (!now) return;
    if (!before ||
        g_list_length(const_cast<GList*>(before)) != g_list_length(const_cast<GList*>(now))) {
        speakAll(newWidget, now);
        return;
    }
    const char* noted = nullptr;
    int differences = 0;
    const GList* oldAt = before;
    for (const GList* newAt = now; newAt && oldAt; newAt = newAt->next, oldAt = oldAt->next) {
        const bool first = newAt == now;
        const char* o = first ? getNodeAfterPreprocessing(before, oldWidget)
                              : static_cast<const char*>(oldAt->data);
        const char* n = first ? getNodeAfterPreprocessing(now, newWidget)
                              : static_cast<const char*>(newAt->data);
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
        GList one{const_cast<char*>(noted), nullptr, nullptr};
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
    GList* list = getReadoutText(widget);
    if (!list) return;
    speakAll(widget, list);
    g_list_free_full(list, free);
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

const char* getNodeAfterPreprocessing(const GList* list, const AccessibleWidget* widget) {
    if (!list) return nullptr;
    if (widget && !widget->isEnabled)
        return list->next ? static_cast<const char*>(list->next->data) : nullptr;
    return static_cast<const char*>(list->data);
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
        GList* added = nullptr;
        parser(oldWidget, newWidget, &added);
        speakAll(newWidget, added);
        g_list_free_full(added, free);
        return;
    }
    GList* now = getReadoutText(newWidget);
    GList* before = oldWidget ? getReadoutText(oldWidget) : nullptr;
    speakChanges(newWidget, oldWidget, now, before);
    g_list_free_full(now, free);
    g_list_free_full(before, free);
    timeval tv{};
    gettimeofday(&tv, nullptr);
    plog_perf("P asr:widgetDamageHandler:Timestamp-%d.%06d:Damage for Widget:%s is handled.:",
              static_cast<int>(tv.tv_sec), static_cast<int>(tv.tv_usec), newWidget->name);
}

}  // extern "C"

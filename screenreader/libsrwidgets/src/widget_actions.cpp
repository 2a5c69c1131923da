// Focus landing on a widget (highlight and readout), supported actions and damage readouts.
#include <cstdlib>
#include <cstring>

#include <plog.h>

#include <sys/time.h>

#include <string>

#include "srearcons.h"
#include "srflash.h"
#include "srgestures.h"
#include "srmessages.h"
#include "srreadout.h"
#include "srspeech.h"
#include "srutil.h"
#include "widget_debug.h"

namespace {

const char* const kActionNames[] = {
    "east",     "west",     "tap",   "hold",  nullptr,     "tapWest",   "tapEast",  "tap2",
    "tap2West", "tap2East", nullptr, nullptr, "tap2North", "tap2South", "tapNorth", "tapSouth"};

const char* actionName(int number) {
    if (number < 0 || number >= static_cast<int>(sizeof(kActionNames) / sizeof(kActionNames[0])))
        return nullptr;
    return kActionNames[number];
}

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

typedef void (*DamageParser)(AccessibleWidget* oldWidget, AccessibleWidget* newWidget,
                             TextList* list);

void speakPhrase(const char* key, const char* x) {
    const char* named = getMessage("keyboard", x);
    UChar* u = CharToUChar(named ? named : x);
    char* text = u ? formatMessage("common", key, u) : nullptr;
    free(u);
    if (text) readText(text);
    free(text);
}

void typed(const std::string& x) {
    speakPhrase("keyboard.character.typed", x.c_str());
}
void deleted(const std::string& x) {
    speakPhrase("keyboard.character.deleted", x.c_str());
}

void textBoxDamageParser(AccessibleWidget* oldWidget, AccessibleWidget* newWidget, TextList* list) {
    if (!oldWidget || !newWidget) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", __func__, __FILE__, __LINE__);
        return;
    }
    if (!oldWidget->a11yData || !newWidget->a11yData) {
        plog_info("I asr:widget_parser::Empty A11Y data. %s:%d", __FILE__, __LINE__);
        return;
    }
    auto editing = [](const AccessibleWidget* w) {
        return cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(w->a11yData, "aria-editing"));
    };
    if (editing(newWidget) && !editing(oldWidget)) {
        const char* text = getMessage("common", "widget.textbox.editing");
        if (text) appendText(list, strdup(text));
        return;
    }
    const char* o = getWidgetLabel(oldWidget);
    const char* n = getWidgetLabel(newWidget);
    if (o && n && strcmp(o, n) != 0) {
        std::string os(o), ns(n);
        if (ns.size() > os.size() && ns.compare(0, os.size(), os) == 0) {
            typed(ns.substr(os.size()));
            return;
        }
        if (ns.size() < os.size()) {
            std::string tail = os.substr(ns.size());
            if (os.size() == ns.size() + 1 && os.compare(0, ns.size(), ns) == 0) {
                deleted(tail);
                return;
            }
            if (os.size() > ns.size() + 1 && getMessage("keyboard", tail.c_str())) {
                deleted(tail);
                return;
            }
        }
        deleted(os);
        typed(ns);
    } else if (n && !o) {
        typed(n);
    } else if (o && !n) {
        deleted(o);
    }
}

void keyboardDamageParser(AccessibleWidget* oldWidget, AccessibleWidget* newWidget,
                          TextList* list) {
    auto state = [](const AccessibleWidget* w) -> const char* {
        const cJSON* v = w ? cJSON_GetObjectItemCaseSensitive(w->a11yData, "state") : nullptr;
        return cJSON_IsString(v) ? v->valuestring : nullptr;
    };
    const char* before = state(oldWidget);
    const char* now = state(newWidget);
    if (!before || !now || strcmp(before, now) == 0) return;
    UChar* label = CharToUChar(getLabelFromWidget(newWidget));
    UChar* s = CharToUChar(now);
    char* text = (label && s) ? formatMessage("keyboard", "widget.key.state", label, s) : nullptr;
    free(label);
    free(s);
    if (text) appendText(list, text);
}

void emptyDamageParser(AccessibleWidget*, AccessibleWidget*, TextList*) {}

DamageParser damageParserFor(const AccessibleWidget* w) {
    struct Row {
        const char* role;
        DamageParser parser;
    };
    static const Row kRows[] = {{"textbox", textBoxDamageParser},
                                {"password", textBoxDamageParser},
                                {"key", keyboardDamageParser},
                                {"wifi-scan-item", emptyDamageParser},
                                {"bt-paired-item", emptyDamageParser}};
    for (const Row& r : kRows)
        if (isRoleMatchingWith(w, r.role)) return r.parser;
    return nullptr;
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
    const char* name = actionName(actionNumber);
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
    const char* name = actionName(actionNumber);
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
    if (DamageParser parser = damageParserFor(newWidget)) {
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

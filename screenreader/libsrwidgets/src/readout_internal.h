// Helpers shared by the role parsers, the damage parsers and the action code of the widget
// library: reading accessibility and custom data, building readout lists, formatting phrases.
#pragma once

#include <cstdlib>
#include <cstring>

#include <plog.h>

#include "srmessages.h"
#include "srreadout.h"
#include "srspeech.h"
#include "widget_debug.h"

namespace srw {

inline const cJSON* a11yItem(const AccessibleWidget* w, const char* key) {
    return w ? cJSON_GetObjectItemCaseSensitive(w->a11yData, key) : nullptr;
}

inline const char* a11yText(const AccessibleWidget* w, const char* key) {
    const cJSON* v = a11yItem(w, key);
    return cJSON_IsString(v) ? v->valuestring : nullptr;
}

inline const cJSON* customItem(const AccessibleWidget* w, const char* key) {
    return w ? cJSON_GetObjectItemCaseSensitive(w->customData, key) : nullptr;
}

inline const char* customText(const AccessibleWidget* w, const char* key) {
    const cJSON* v = customItem(w, key);
    return cJSON_IsString(v) ? v->valuestring : nullptr;
}

inline const char* stateWord(bool on) {
    return on ? "true" : "false";
}

// Appends a copy of text (from the widget's program or the catalogue) escaped for SSML, so it
// is spoken as it reads and never becomes markup; a null or empty text adds nothing.
inline void add(GList** list, const char* text) {
    if (text && *text) appendText(list, escapeSsmlText(text));
}

// Puts text (owned) before everything in the list.
inline void prepend(GList** list, char* text) {
    if (!list || !text) {
        free(text);
        return;
    }
    *list = g_list_prepend(*list, text);
}

// formatMessage with one text argument; null when the text or the message is missing.
// The text is escaped for SSML first, as every text of another program.
inline char* fmtText(const char* domain, const char* key, const char* text) {
    if (!text) return nullptr;
    char* safe = escapeSsmlText(text);
    UChar* u = safe ? CharToUChar(safe) : nullptr;
    char* out = u ? formatMessage(domain, key, u) : nullptr;
    free(u);
    free(safe);
    return out;
}

// formatMessage with two text arguments.
inline char* fmtTexts(const char* domain, const char* key, const char* first, const char* second) {
    if (!first || !second) return nullptr;
    char* safeFirst = escapeSsmlText(first);
    char* safeSecond = escapeSsmlText(second);
    UChar* a = safeFirst ? CharToUChar(safeFirst) : nullptr;
    UChar* b = safeSecond ? CharToUChar(safeSecond) : nullptr;
    char* out = (a && b) ? formatMessage(domain, key, a, b) : nullptr;
    free(a);
    free(b);
    free(safeFirst);
    free(safeSecond);
    return out;
}

inline char* fmtState(const char* domain, const char* key, bool on) {
    return fmtText(domain, key, stateWord(on));
}

// The common first checks of a parser: the widget, its accessibility data and, when asked, its
// custom data. Prints both JSON objects on the debug line when the widget is there.
inline bool checkWidget(const AccessibleWidget* w, const char* parser, bool needsCustom = false) {
    if (!w) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", parser, "widget.c", __LINE__);
        return false;
    }
    printWidgetJson(w, parser, __LINE__);
    if (!w->a11yData) {
        plog_info("I asr:widget_parser::Empty A11Y data. %s:%d", "widget.c", __LINE__);
        return false;
    }
    if (needsCustom && !w->customData) {
        plog_info("I asr:widget_parser::Empty A11Y Custom data. %s:%d", "widget.c", __LINE__);
        return false;
    }
    return true;
}

// Inserts one row of the parser table; the role text must live as long as the process.
void registerRole(const char* role, int kind, int leads, WidgetParser parser);

// Steps several role parsers share.
// inline-actions: for each "actionMap" entry, fmt(pattern with its message id, arg), paused or
// plain; a disabled widget runs the supported step instead.
void inlineActions(const AccessibleWidget* w, const char* domain, const char* pattern,
                   const char* arg, bool paused, GList** list);
// fmt(roleKey, L) appended; false (nothing added) when the widget has no label.
bool addRolePhrase(const AccessibleWidget* w, const char* domain, const char* roleKey,
                   GList** list);

// fmt(roleKey, L); parent; actions(pattern), all in the domain given.
void rolePhraseParentActions(AccessibleWidget* w, const char* parser, const char* domain,
                             const char* roleKey, const char* pattern, GList** list);

// The action table (number as decimal text to action name), filled by registerWidgetParsers.
void populateActionTable();
void destroyActionTable();
const char* actionNameFor(int number);

// The damage-parser table, created by registerWidgetParsers and kept after deregistration.
void createDamageParserTable();
WidgetDamageParser damageParserFor(const AccessibleWidget* widget);

}  // namespace srw

// Readouts by role: the parser table, the reading context that keeps a container from being read
// twice in a row, the climb to a widget's parents and the steps every parser shares.
#include <glib.h>
#include <sys/time.h>

#include <string>

#include "readout_internal.h"
#include "srspeech.h"

extern "C" {
WidgetContext wContext = {nullptr, 0};
}

namespace srw {
namespace {

GHashTable* g_parsers = nullptr;

// The parser table entry of the widget's role. The library calls this, never the exported
// getWidgetInfo: the introspection proxy exports a function of that name too, and in a process
// that loads both, the exported name may bind to the proxy's.
WidgetInfo* widgetInfoOf(const AccessibleWidget* widget) {
    const char* role = a11yText(widget, "aria-role");
    return (g_parsers && role) ? static_cast<WidgetInfo*>(g_hash_table_lookup(g_parsers, role))
                               : nullptr;
}

// A parent chain longer than this is a loop.
constexpr int kMaxContextDepth = 32;
int g_contextDepth = 0;

bool readsContainerFirst(const AccessibleWidget* w) {
    AccessibleWidget* parent = w ? getParentWidget(w) : nullptr;
    if (!parent || !isContainerWidget(parent)) return false;
    if (isStandAloneWidget(w)) {
        WidgetInfo* info = widgetInfoOf(parent);
        return !info || info->leadsChildText == 1;
    }
    return isContainerWidget(w) == 1;
}

void perfParsed(const char* name, bool byDefault) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    if (byDefault)
        plog_perf(
            "P asr:getReadoutText:Timestamp-%d.%06d:After parsing widget:%s using default widget:",
            static_cast<int>(tv.tv_sec), static_cast<int>(tv.tv_usec), name);
    else
        plog_perf("P asr:getReadoutText:Timestamp-%d.%06d:After parsing widget:%s:",
                  static_cast<int>(tv.tv_sec), static_cast<int>(tv.tv_usec), name);
}

// The message identifier of one "actionMap" entry: its string, or its "actionId" string.
const char* actionMessageId(const cJSON* entry) {
    if (cJSON_IsString(entry)) return entry->valuestring;
    const cJSON* id = cJSON_GetObjectItemCaseSensitive(entry, "actionId");
    return cJSON_IsString(id) ? id->valuestring : nullptr;
}

// The message key of an action hint: the pattern with the message id in place of "%s".
std::string actionKey(const char* pattern, const char* id) {
    std::string key(pattern);
    size_t at = key.find("%s");
    if (at != std::string::npos) key.replace(at, 2, id);
    return key;
}

}  // namespace
}  // namespace srw

extern "C" {

WidgetInfo* allocateWidgetInfo(int32_t kind, int32_t leadsChildText, WidgetParser parser) {
    auto* info = static_cast<WidgetInfo*>(malloc(sizeof(WidgetInfo)));
    if (info) *info = WidgetInfo{kind, parser, leadsChildText};
    return info;
}

void destroyParserTable(void* widgetInfo) {
    free(widgetInfo);
}

void registerWidgetParsers(void) {
    // A second registration replaces the table instead of leaking it.
    if (srw::g_parsers) g_hash_table_destroy(srw::g_parsers);
    srw::g_parsers = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, destroyParserTable);
    if (!srw::g_parsers) {
        plog_error("E asr:widgetPropertyHandler:registerWidgetParsers:Out of memory");
        return;
    }
    srw::populateActionTable();
    populateDefaultActionMap();
    registerCommonParser();
    registerSystemWidgetsParser();
    registerHomeApplicationParser();
    registerSettingsApplicationParser();
    registerReaderApplicationParser();
    registerKeyboardParser();
    srw::createDamageParserTable();
    registerCommonDamageParser();
    registerKeyboardDamageParser();
    registerSystemWidgetDamageParser();
}

void deregisterWidgetParser(void) {
    if (srw::g_parsers) g_hash_table_destroy(srw::g_parsers);
    srw::g_parsers = nullptr;
    srw::destroyActionTable();
    destroyDefaultActionMap();
}

}  // extern "C"

namespace srw {

// Inserts one row of the parser table (a role text that lives as long as the process).
void registerRole(const char* role, int kind, int leads, WidgetParser parser) {
    if (!g_parsers) return;
    if (WidgetInfo* info = allocateWidgetInfo(kind, leads, parser))
        g_hash_table_replace(g_parsers, const_cast<char*>(role), info);
}

void inlineActions(const AccessibleWidget* w, const char* domain, const char* pattern,
                   const char* arg, bool paused, GList** list) {
    if (!w->isEnabled) {
        parseWidgetIfSupported(w, list);
        return;
    }
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, a11yItem(w, "actionMap")) {
        const char* id = actionMessageId(entry);
        if (!id) continue;
        char* text = fmtText(domain, actionKey(pattern, id).c_str(), arg);
        if (paused)
            readOutWidgetAction(text, list);
        else if (text && *text)
            appendText(list, strdup(text));
        free(text);
    }
}

bool addRolePhrase(const AccessibleWidget* w, const char* domain, const char* roleKey,
                   GList** list) {
    const char* label = getLabelFromWidget(w);
    if (!label) return false;
    appendText(list, fmtText(domain, roleKey, label));
    return true;
}

}  // namespace srw

extern "C" {

WidgetInfo* getWidgetInfo(const AccessibleWidget* widget) {
    return srw::widgetInfoOf(widget);
}

WidgetParser getParserForWidget(const AccessibleWidget* widget) {
    WidgetInfo* info = srw::widgetInfoOf(widget);
    return info ? info->parser : nullptr;
}

int isContainerWidget(const AccessibleWidget* widget) {
    WidgetInfo* info = srw::widgetInfoOf(widget);
    return info && info->kind == 0;
}

int isStandAloneWidget(const AccessibleWidget* widget) {
    WidgetInfo* info = srw::widgetInfoOf(widget);
    return info && info->kind == 1;
}

int isASRSupported(const AccessibleWidget* widget) {
    const cJSON* v = srw::a11yItem(widget, "isASRSupported");
    return v ? !cJSON_IsFalse(v) : 1;
}

int parseASRSupportedProperty(const AccessibleWidget* widget, GList** list) {
    int supported = isASRSupported(widget);
    if (!supported) {
        const char* text = getMessage("common", "widget.item.not.supported");
        if (text) srw::prepend(list, strdup(text));
    }
    return supported;
}

int parseWidgetIfSupported(const AccessibleWidget* widget, GList** list) {
    if (!widget) return 0;
    if (!widget->isEnabled) {
        const char* disabled = getMessage("common", "widget.item.disabled");
        if (disabled) srw::prepend(list, strdup(disabled));
        return 0;
    }
    return parseASRSupportedProperty(widget, list);
}

void readOutWidgetAction(const char* text, GList** list) {
    if (!text || !*text) return;
    int code = 0;
    char* pause = getSsmlMsg(SSML_TAG_PAUSE, &code);
    appendText(list, strdup((std::string(pause ? pause : "") + text).c_str()));
    free(pause);
}

void parseWidgetActionListIfEnabled(const AccessibleWidget* widget, const char* domain,
                                    const char* keyPattern, GList** list) {
    if (!widget || !widget->isEnabled) return;
    if (!widget->a11yData) {
        plog_info("I asr:widget_parser::Empty A11Y data. %s:%d", "widget.c", __LINE__);
        return;
    }
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, srw::a11yItem(widget, "actionMap")) {
        const char* id = srw::actionMessageId(entry);
        if (!id) continue;
        char* text = formatMessage(domain, srw::actionKey(keyPattern, id).c_str());
        readOutWidgetAction(text, list);
        free(text);
    }
}

void parseWidgetActionList(const AccessibleWidget* widget, const char* domain,
                           const char* keyPattern, GList** list) {
    if (parseWidgetIfSupported(widget, list))
        parseWidgetActionListIfEnabled(widget, domain, keyPattern, list);
}

void readOutTextWithContext(const AccessibleWidget* contextWidget, char* text, GList** list) {
    if (!text) return;
    if (srw::readsContainerFirst(contextWidget))
        srw::prepend(list, text);
    else
        appendText(list, text);
}

void saveParentContext(const AccessibleWidget* widget) {
    if (!widget) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", __func__, "widget.c",
                   __LINE__);
        return;
    }
    free(wContext.name);
    wContext.name = widget->name ? strdup(widget->name) : nullptr;
    wContext.windowId = widget->windowId;
}

int shouldParseParentWidget(const AccessibleWidget* parent) {
    if (!parent) return 0;
    if (!wContext.name || !parent->name) return 1;
    return strcmp(wContext.name, parent->name) != 0 || wContext.windowId != parent->windowId;
}

void defaultParser(AccessibleWidget* widget, GList** list) {
    if (!widget) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", __func__, "widget.c",
                   __LINE__);
        return;
    }
    const char* label = getLabelFromWidget(widget);
    if (label) srw::prepend(list, escapeSsmlText(label));
    saveParentContext(widget);
}

void emptyParser(AccessibleWidget*, AccessibleWidget*, GList**) {}

void parseParentWidget(AccessibleWidget* widget, GList** list) {
    const char* parentName = srw::a11yText(widget, "parent");
    if (!parentName) {
        if (isStandAloneWidget(widget)) saveParentContext(widget);
        return;
    }
    AccessibleWidget* parent = getWidgetByName(parentName);
    if (!shouldParseParentWidget(parent) || srw::g_contextDepth >= srw::kMaxContextDepth) return;
    ++srw::g_contextDepth;
    if (WidgetParser parser = getParserForWidget(parent))
        parser(parent, widget, list);
    else
        defaultParser(parent, list);
    --srw::g_contextDepth;
    if (srw::readsContainerFirst(widget)) saveParentContext(parent);
}

GList* getReadoutText(AccessibleWidget* widget) {
    if (!widget) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", __func__, "widget.c",
                   __LINE__);
        return nullptr;
    }
    GList* list = nullptr;
    if (WidgetParser parser = getParserForWidget(widget)) {
        parser(widget, nullptr, &list);
        srw::perfParsed(widget->name, false);
    } else {
        plog_error("E asr:getReadoutText:No role for the widget:");
        defaultParser(widget, &list);
        srw::perfParsed(widget->name, true);
    }
    return list;
}

void readOutWidgetInformation(char* text) {
    readText(text);
    free(text);
}

}  // extern "C"

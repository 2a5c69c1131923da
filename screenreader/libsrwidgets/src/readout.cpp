// Readouts by role: each role's parser adds its phrases, then its parent's parser adds the
// context; the reading context keeps a container from being read twice in a row.
#include <glib.h>
#include <sys/time.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <plog.h>

#include "srmessages.h"
#include "srreadout.h"
#include "srspeech.h"

namespace {

struct WidgetContext {
    char* name = nullptr;
    uint32_t windowId = 0;
};
WidgetContext g_context;
GHashTable* g_parsers = nullptr;

// A parent chain longer than this is a loop.
constexpr int kMaxContextDepth = 32;
int g_contextDepth = 0;

const cJSON* a11yItem(const AccessibleWidget* w, const char* key) {
    return w ? cJSON_GetObjectItemCaseSensitive(w->a11yData, key) : nullptr;
}

const char* a11yText(const AccessibleWidget* w, const char* key) {
    const cJSON* v = a11yItem(w, key);
    return cJSON_IsString(v) ? v->valuestring : nullptr;
}

const char* stateWord(bool on) {
    return on ? "true" : "false";
}

void add(TextList* list, const char* text) {
    if (text && *text) appendText(list, strdup(text));
}

void prepend(TextList* list, char* text) {
    if (!text) return;
    appendText(list, text);
    memmove(list->texts + 1, list->texts, sizeof(char*) * (list->count - 1));
    list->texts[0] = text;
}

char* fmtText(const char* domain, const char* key, const char* text) {
    UChar* u = CharToUChar(text ? text : "");
    char* out = u ? formatMessage(domain, key, u) : nullptr;
    free(u);
    return out;
}

bool checkWidget(const AccessibleWidget* w, const char* parser) {
    if (!w) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", parser, __FILE__, __LINE__);
        return false;
    }
    if (!w->a11yData) {
        plog_info("I asr:widget_parser::Empty A11Y data. %s:%d", __FILE__, __LINE__);
        return false;
    }
    return true;
}

int parseWidgetIfSupported(const AccessibleWidget* w, TextList* list) {
    if (!w->isEnabled) {
        const char* disabled = getMessage("common", "widget.item.disabled");
        if (disabled) prepend(list, strdup(disabled));
        return 0;
    }
    int supported = isASRSupported(w);
    if (!supported) {
        const char* text = getMessage("common", "widget.item.not.supported");
        if (text) prepend(list, strdup(text));
    }
    return supported;
}

void readOutWidgetAction(const char* text, TextList* list) {
    if (!text || !*text) return;
    int code = 0;
    char* pause = getSsmlMsg(SSML_TAG_PAUSE, &code);
    appendText(list, strdup((std::string(pause ? pause : "") + text).c_str()));
    free(pause);
}

void parseWidgetActionListIfEnabled(const AccessibleWidget* w, const char* domain,
                                    const char* pattern, TextList* list) {
    if (!w->isEnabled) return;
    const cJSON* map = a11yItem(w, "actionMap");
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, map) {
        const char* id = cJSON_IsString(entry) ? entry->valuestring : nullptr;
        if (!id) {
            const cJSON* actionId = cJSON_GetObjectItemCaseSensitive(entry, "actionId");
            id = cJSON_IsString(actionId) ? actionId->valuestring : nullptr;
        }
        if (!id) continue;
        std::string key(pattern);
        size_t at = key.find("%s");
        if (at != std::string::npos) key.replace(at, 2, id);
        char* text = formatMessage(domain, key.c_str());
        readOutWidgetAction(text, list);
        free(text);
    }
}

void parseWidgetActionList(const AccessibleWidget* w, const char* domain, const char* pattern,
                           TextList* list) {
    if (parseWidgetIfSupported(w, list)) parseWidgetActionListIfEnabled(w, domain, pattern, list);
}

bool readsContainerFirst(const AccessibleWidget* w) {
    AccessibleWidget* parent = w ? getParentWidget(w) : nullptr;
    if (!parent || !isContainerWidget(parent)) return false;
    if (isStandAloneWidget(w)) {
        WidgetInfo* info = getWidgetInfo(parent);
        return !info || info->leadsChildText == 1;
    }
    return isContainerWidget(w) == 1;
}

void readOutTextWithContext(const AccessibleWidget* context, char* text, TextList* list) {
    if (!text) return;
    if (readsContainerFirst(context))
        prepend(list, text);
    else
        appendText(list, text);
}

// Roles read as: fmt(role key, L); parent; actions(pattern).
struct SimpleRole {
    const char* role;
    const char* domain;
    const char* roleKey;
    const char* actions;
};
const SimpleRole kSimpleRoles[] = {
    {"button", "common", "widget.label.button.role", "widget.button.%s"},
    {"ebook-link", "reader", "widget.ebook.link.role", "widget.ebook.link.%s"},
    {"search-history-item", "system", "widget.label.searchhistory.role", "widget.searchhistory.%s"},
};

const SimpleRole* simpleRole(const AccessibleWidget* w) {
    const char* role = a11yText(w, "aria-role");
    for (const SimpleRole& r : kSimpleRoles)
        if (role && strcmp(role, r.role) == 0) return &r;
    return nullptr;
}

void simpleParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "simpleParser")) return;
    const SimpleRole* r = simpleRole(w);
    const char* label = getLabelFromWidget(w);
    if (!r || !label) return;
    appendText(list, fmtText(r->domain, r->roleKey, label));
    parseParentWidget(w, list);
    parseWidgetActionList(w, r->domain, r->actions, list);
}

void stateParser(AccessibleWidget* w, TextList* list, const char* roleKey, const char* stateKey,
                 const char* stateMember) {
    const char* label = getLabelFromWidget(w);
    if (!label) return;
    appendText(list, fmtText("common", roleKey, label));
    appendText(list,
               fmtText("common", stateKey, stateWord(cJSON_IsTrue(a11yItem(w, stateMember)))));
    parseParentWidget(w, list);
}

void checkboxParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "checkboxParser")) return;
    stateParser(w, list, "widget.label.checkbox.role", "widget.checkbox.status", "aria-selected");
    parseWidgetActionList(w, "common", "widget.checkbox.%s", list);
}

void radioButtonParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "radioButtonParser")) return;
    stateParser(w, list, "widget.label.radiobutton.role", "widget.radiobutton.selected",
                "aria-selected");
    if (cJSON_IsTrue(a11yItem(w, "aria-selected")))
        parseWidgetIfSupported(w, list);
    else
        parseWidgetActionList(w, "common", "widget.radiobutton.%s", list);
}

void tabParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "tabParser")) return;
    stateParser(w, list, "widget.label.tab.role", "widget.tab.selected", "aria-selected");
    parseWidgetActionList(w, "common", "widget.tab.%s", list);
}

void linkParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "linkParser")) return;
    const char* label = getLabelFromWidget(w);
    if (!label) return;
    appendText(list, fmtText("common", "widget.label.link.role", label));
    parseDescribedBy(w, list);
    parseParentWidget(w, list);
    parseWidgetActionList(w, "common", "widget.link.%s", list);
}

void editingTail(AccessibleWidget* w, TextList* list, bool removeTap) {
    if (cJSON_IsTrue(a11yItem(w, "aria-editing"))) {
        add(list, getMessage("common", "widget.textbox.isEditing"));
        if (removeTap) removeAction(w, "tap");
    } else {
        parseWidgetActionList(w, "common", "widget.textbox.%s", list);
    }
}

void textBoxParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "textBoxParser")) return;
    add(list, a11yText(w, "default-text"));
    add(list, parseLabelledBy(w));
    add(list, getWidgetLabel(w));
    add(list, getMessage("common", "widget.label.textbox.role"));
    add(list, a11yText(w, "aria-description"));
    parseParentWidget(w, list);
    editingTail(w, list, true);
}

void passwordFieldParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "passwordFieldParser")) return;
    add(list, parseLabelledBy(w));
    int code = 0;
    const char* label = getWidgetLabel(w);
    char* sayAs = label ? getSsmlMsg(SSML_TAG_SAY_AS, &code, label) : nullptr;
    if (sayAs)
        appendText(list, sayAs);
    else
        add(list, label);
    add(list, getMessage("common", "widget.label.password.field.role"));
    parseParentWidget(w, list);
    editingTail(w, list, false);
}

void labelParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!w) return;
    const char* label = getLabelFromWidget(w);
    if (!label || !*label) {
        plog_error("E asr:labelParser::Label text is null or empty");
        return;
    }
    add(list, label);
    parseParentWidget(w, list);
    if (w->a11yData) {
        add(list, a11yText(w, "aria-description"));
        parseWidgetIfSupported(w, list);
    }
}

void imageParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "imageParser")) return;
    add(list, getWidgetLabel(w));
    add(list, getMessage("common", "widget.label.image.role"));
    parseParentWidget(w, list);
}

void listContainerParser(AccessibleWidget* w, AccessibleWidget* child, TextList* list) {
    if (!checkWidget(w, "listContainerParser") || !child) return;
    const cJSON* pos = a11yItem(child, "aria-posinset");
    if (cJSON_IsNumber(pos)) {
        const cJSON* size = a11yItem(w, "aria-setsize");
        readOutTextWithContext(child,
                               formatMessage("common", "widget.list.position.info", pos->valueint,
                                             cJSON_IsNumber(size) ? size->valueint : 0),
                               list);
    }
    parseParentWidget(w, list);
}

void ebookWordParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "ebookWordParser")) return;
    add(list, getLabelFromWidget(w));
    parseParentWidget(w, list);
    parseWidgetActionList(w, "reader", "widget.ebook.word.%s", list);
}

void keyBoardParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!w) return;
    const char* label = getLabelFromWidget(w);
    if (!label) return;
    const char* key = getMessage("keyboard", label);
    if (!key) key = label;
    const char* state = a11yText(w, "state");
    if (state) {
        UChar* k = CharToUChar(key);
        UChar* s = CharToUChar(state);
        appendText(list, formatMessage("keyboard", "widget.key.state", k, s));
        free(k);
        free(s);
    } else {
        add(list, key);
    }
}

void dropDownParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "dropDownParser")) return;
    const char* label = getLabelFromWidget(w);
    if (!label) return;
    appendText(list, fmtText("common", "widget.label.dropdown.role", label));
    if (const char* selected = a11yText(w, "dropDownSelected"))
        appendText(list, fmtText("common", "widget.dropdown.selected", selected));
    add(list, a11yText(w, "aria-description"));
    parseParentWidget(w, list);
    parseWidgetActionList(w, "common", "widget.dropdown.%s", list);
}

void pageNumberParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "pageNumberParser")) return;
    const cJSON* current = a11yItem(w, "currentPageNumber");
    const cJSON* total = a11yItem(w, "totalPageNumber");
    appendText(list, formatMessage("common", "widget.label.pagenumber.role",
                                   cJSON_IsNumber(current) ? current->valueint : 0,
                                   cJSON_IsNumber(total) ? total->valueint : 0));
    parseParentWidget(w, list);
    parseWidgetActionList(w, "common", "widget.pagenumber.%s", list);
}

void pageContainerParser(AccessibleWidget* w, AccessibleWidget* child, TextList* list) {
    if (!checkWidget(w, "pageContainerParser") || !child) return;
    const char* label = getLabelFromWidget(w);
    if (!label) return;
    const cJSON* size = a11yItem(w, "aria-setsize");
    if (cJSON_IsNumber(size) && size->valueint > 0) {
        const cJSON* pos = a11yItem(child, "aria-posinset");
        UChar* u = CharToUChar(label);
        char* text = u ? formatMessage("common", "widget.page.position.info", u,
                                       cJSON_IsNumber(pos) ? pos->valueint : 0, size->valueint)
                       : nullptr;
        free(u);
        readOutTextWithContext(child, text, list);
        parseParentWidget(w, list);
    }
}

void ebookImageParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "ebookImageParser")) return;
    add(list, getMessage("reader", "widget.ebook.image.role"));
    parseParentWidget(w, list);
    parseWidgetActionList(w, "reader", "widget.ebook.image.%s", list);
}

void defaultNodeItemParser(AccessibleWidget* w, AccessibleWidget*, TextList* list) {
    if (!checkWidget(w, "defaultNodeItemParser")) return;
    add(list, getLabelFromWidget(w));
    add(list, a11yText(w, "aria-description"));
    parseParentWidget(w, list);
    parseWidgetActionList(w, "settings", "widget.settings.item.%s", list);
}

void emptyParser(AccessibleWidget*, AccessibleWidget*, TextList*) {}

void registerRole(const char* role, int kind, int leads, WidgetParser parser) {
    auto* info = static_cast<WidgetInfo*>(malloc(sizeof(WidgetInfo)));
    *info = WidgetInfo{kind, parser, leads};
    g_hash_table_replace(g_parsers, const_cast<char*>(role), info);
}

void registerCommonParser() {
    registerRole("button", 1, 1, simpleParser);
    registerRole("checkbox", 1, 1, checkboxParser);
    registerRole("radioButton", 1, 1, radioButtonParser);
    registerRole("link", 1, 1, linkParser);
    registerRole("textbox", 1, 1, textBoxParser);
    registerRole("password", 1, 1, passwordFieldParser);
    registerRole("label", 1, 1, labelParser);
    registerRole("image", 1, 1, imageParser);
    registerRole("tab", 1, 1, tabParser);
    registerRole("listContainer", 0, 0, listContainerParser);
    registerRole("pageContainer", 0, 0, pageContainerParser);
    registerRole("dropdown", 1, 1, dropDownParser);
    registerRole("pageNumber", 1, 1, pageNumberParser);
    for (const char* role : {"view-metadata", "alertdialog", "panel"})
        registerRole(role, 0, 1, nullptr);
    for (const char* role : {"labelContainer", "defaultContainer", "roleScrollPane"})
        registerRole(role, 0, 1, emptyParser);
}

void registerOtherParsers() {
    registerRole("search-history-item", 1, 1, simpleParser);
    registerRole("ebook-word", 1, 1, ebookWordParser);
    registerRole("ebook-image", 1, 1, ebookImageParser);
    registerRole("defaultNodeItem", 1, 1, defaultNodeItemParser);
    registerRole("ebook-link", 1, 1, simpleParser);
    registerRole("key", 1, 1, keyBoardParser);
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

}  // namespace

extern "C" {

void registerWidgetParsers(void) {
    if (g_parsers) return;
    g_parsers = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, free);
    populateDefaultActionMap();
    registerCommonParser();
    registerOtherParsers();
}

void deregisterWidgetParser(void) {
    if (g_parsers) g_hash_table_destroy(g_parsers);
    g_parsers = nullptr;
    destroyDefaultActionMap();
}

WidgetInfo* getWidgetInfo(const AccessibleWidget* widget) {
    const char* role = a11yText(widget, "aria-role");
    return (g_parsers && role) ? static_cast<WidgetInfo*>(g_hash_table_lookup(g_parsers, role))
                               : nullptr;
}

int isContainerWidget(const AccessibleWidget* widget) {
    WidgetInfo* info = getWidgetInfo(widget);
    return info && info->kind == 0;
}

int isStandAloneWidget(const AccessibleWidget* widget) {
    WidgetInfo* info = getWidgetInfo(widget);
    return info && info->kind == 1;
}

int isASRSupported(const AccessibleWidget* widget) {
    const cJSON* v = a11yItem(widget, "isASRSupported");
    return v ? !cJSON_IsFalse(v) : 1;
}

void saveParentContext(const AccessibleWidget* widget) {
    if (!widget) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", __func__, __FILE__, __LINE__);
        return;
    }
    free(g_context.name);
    g_context.name = widget->name ? strdup(widget->name) : nullptr;
    g_context.windowId = widget->windowId;
}

void defaultParser(AccessibleWidget* widget, TextList* list) {
    if (!widget) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", __func__, __FILE__, __LINE__);
        return;
    }
    const char* label = getLabelFromWidget(widget);
    if (label) prepend(list, strdup(label));
    saveParentContext(widget);
}

void parseParentWidget(AccessibleWidget* widget, TextList* list) {
    const char* parentName = a11yText(widget, "parent");
    if (!parentName) {
        if (isStandAloneWidget(widget)) saveParentContext(widget);
        return;
    }
    AccessibleWidget* parent = getWidgetByName(parentName);
    bool fresh = parent && (!g_context.name || strcmp(g_context.name, parent->name) != 0 ||
                            g_context.windowId != parent->windowId);
    if (!fresh || g_contextDepth >= kMaxContextDepth) return;
    ++g_contextDepth;
    WidgetInfo* info = getWidgetInfo(parent);
    if (info && info->parser)
        info->parser(parent, widget, list);
    else
        defaultParser(parent, list);
    --g_contextDepth;
    if (readsContainerFirst(widget)) saveParentContext(parent);
}

TextList* getReadoutText(AccessibleWidget* widget) {
    if (!widget) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", __func__, __FILE__, __LINE__);
        return nullptr;
    }
    auto* list = static_cast<TextList*>(calloc(1, sizeof(TextList)));
    WidgetInfo* info = getWidgetInfo(widget);
    if (info && info->parser) {
        info->parser(widget, nullptr, list);
        perfParsed(widget->name, false);
    } else {
        plog_error("E asr:getReadoutText:No role for the widget:");
        defaultParser(widget, list);
        perfParsed(widget->name, true);
    }
    return list;
}

void readOutWidgetInformation(char* text) {
    readText(text);
    free(text);
}

}  // extern "C"

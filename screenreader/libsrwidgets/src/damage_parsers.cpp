// Damage parsers by role: what a text box says about typed and deleted characters, what a key
// says about its new state, and the table that maps roles to them.
#include <glib.h>

#include <string>

#include "readout_internal.h"
#include "srspeech.h"

namespace srw {
namespace {

GHashTable* g_damageParsers = nullptr;

void registerDamageParser(const char* role, WidgetDamageParser parser) {
    if (g_damageParsers)
        g_hash_table_replace(g_damageParsers, const_cast<char*>(role),
                             reinterpret_cast<gpointer>(parser));
}

// Speaks a typed or deleted phrase at once; a password field's characters never reach the log.
void speakCharacters(const AccessibleWidget* widget, char* (*phrase)(const char*),
                     const std::string& characters) {
    const char* named = getMessage("keyboard", characters.c_str());
    char* text = phrase(named ? named : characters.c_str());
    if (!text) return;
    if (isRoleMatchingWith(widget, "password"))
        readSecureText(text);
    else
        readText(text);
    free(text);
}

bool isEditing(const AccessibleWidget* w) {
    return cJSON_IsTrue(a11yItem(w, "aria-editing"));
}

}  // namespace

void createDamageParserTable() {
    if (g_damageParsers) return;
    g_damageParsers = g_hash_table_new(g_str_hash, g_str_equal);
    if (!g_damageParsers)
        plog_error("E asr:widgetPropertyHandler:registerWidgetDamageParsers:Out of memory");
}

WidgetDamageParser damageParserFor(const AccessibleWidget* widget) {
    const char* role = a11yText(widget, "aria-role");
    if (!g_damageParsers || !role) return nullptr;
    return reinterpret_cast<WidgetDamageParser>(g_hash_table_lookup(g_damageParsers, role));
}

}  // namespace srw

extern "C" {

char* typedCharacterPhrase(const char* text) {
    return srw::fmtText("common", "keyboard.character.typed", text);
}

char* deletedCharacterPhrase(const char* text) {
    return srw::fmtText("common", "keyboard.character.deleted", text);
}

void textBoxDamageParser(AccessibleWidget* oldWidget, AccessibleWidget* newWidget, GList** list) {
    if (!oldWidget || !newWidget) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", __func__, "widget.c",
                   __LINE__);
        return;
    }
    if (!oldWidget->a11yData || !newWidget->a11yData) {
        plog_info("I asr:widget_parser::Empty A11Y data. %s:%d", "widget.c", __LINE__);
        return;
    }
    if (srw::isEditing(newWidget) && !srw::isEditing(oldWidget)) {
        srw::add(list, getMessage("common", "widget.textbox.editing"));
        return;
    }
    const char* o = getWidgetLabel(oldWidget);
    const char* n = getWidgetLabel(newWidget);
    auto typed = [newWidget](const std::string& x) {
        srw::speakCharacters(newWidget, typedCharacterPhrase, x);
    };
    auto deleted = [newWidget](const std::string& x) {
        srw::speakCharacters(newWidget, deletedCharacterPhrase, x);
    };
    if (o && n) {
        std::string os(o), ns(n);
        if (os == ns) return;
        if (ns.size() > os.size() && ns.compare(0, os.size(), os) == 0)
            return typed(ns.substr(os.size()));
        if (ns.size() < os.size()) {
            std::string tail = os.substr(ns.size());
            if (os.size() == ns.size() + 1 && os.compare(0, ns.size(), ns) == 0)
                return deleted(tail);
            if (os.size() > ns.size() + 1 && getMessage("keyboard", tail.c_str()))
                return deleted(tail);
        }
        deleted(os);
        typed(ns);
    } else if (n) {
        typed(n);
    } else if (o) {
        deleted(o);
    }
}

void keyboardDamageParser(AccessibleWidget* oldWidget, AccessibleWidget* newWidget, GList** list) {
    const char* before = srw::a11yText(oldWidget, "state");
    const char* now = srw::a11yText(newWidget, "state");
    if (!before || !now || strcmp(before, now) == 0) return;
    appendText(list,
               srw::fmtTexts("keyboard", "widget.key.state", getLabelFromWidget(newWidget), now));
}

void registerCommonDamageParser(void) {
    srw::registerDamageParser("textbox", textBoxDamageParser);
    srw::registerDamageParser("password", textBoxDamageParser);
}

void registerKeyboardDamageParser(void) {
    srw::registerDamageParser("key", keyboardDamageParser);
}

void registerSystemWidgetDamageParser(void) {
    srw::registerDamageParser("wifi-scan-item", emptyParser);
    srw::registerDamageParser("bt-paired-item", emptyParser);
}

}  // extern "C"

// The messaging service "com.vexo33.keyboard": properties, subscriptions, the queue that hands
// property writes to the GTK thread, and the open and close protocol with its close timer.
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "kb_internal.h"
#include "kb_ipc.h"
#include "kb_timers.h"
#include "metricrec.h"
#include "sipc_caller.h"

namespace {

struct Pending {
    std::string name;
    bool hasText = false;
    std::string text;
    int value = 0;
};

SipcHandleStruct* s_handle = nullptr;
std::deque<Pending> s_queue;  // guarded by g_mutex
bool s_process_scheduled = false;
guint s_close_timer = 0;
char* s_saved_language = nullptr;   // kept across a csapp open when "ar" was replaced
char* s_saved_languages = nullptr;  // kept across every csapp open

constexpr const char* kCsapp = "com.vexo33.csapp";

std::vector<std::string> split(const char* value, int max) {
    std::vector<std::string> parts;
    std::string text(value);
    size_t start = 0;
    while (static_cast<int>(parts.size()) < max - 1) {
        size_t colon = text.find(':', start);
        if (colon == std::string::npos) break;
        parts.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A number as the messaging values carry it, truncated to an integer.
int toInt(const std::string& text) {
    double v = strtod(text.c_str(), nullptr);
    if (std::isnan(v)) return 0;
    if (v > 2147483647.0) return INT32_MAX;
    if (v < -2147483648.0) return INT32_MIN;
    return static_cast<int>(v);
}

bool startsWith(const char* text, const char* prefix) {
    return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

void answer(const char* value, char* buffer, size_t* size) {
    if (!buffer || !size || *size == 0) return;
    size_t length = strlen(value);
    if (length < *size)
        memcpy(buffer, value, length + 1);
    else
        buffer[0] = '\0';
}

gboolean prv_process(gpointer);

void queueMessage(Pending message) {
    kb::Lock hold;
    s_queue.push_back(std::move(message));
    if (!s_process_scheduled) {
        s_process_scheduled = true;
        g_idle_add(prv_process, nullptr);
    }
}

// String getters.
SipcStatus getString(SipcHandleStruct*, const char* name, char* buffer, size_t* size, void*) {
    std::string value;
    {
        kb::Lock hold;
        const KbKeymap* map = globals.keymap;
        int height = map ? map->keyboard_height + map->candidate_height : 0;
        if (strcmp(name, "appID") == 0) {
            value = globals.appID ? globals.appID : "";
        } else if (strcmp(name, "preedit") == 0) {
            char preedit[512];
            candidate_get_preedit(preedit, sizeof preedit);
            value = preedit;
        } else if (strcmp(name, "bounds") == 0) {
            char text[64];
            snprintf(text, sizeof text, "0:%d:%d:%d", globals.screen_height - height,
                     globals.screen_width, height);
            value = text;
        } else if (strcmp(name, "keyboard_language") == 0) {
            value = map && map->keyboard_language ? map->keyboard_language : "";
        } else if (strcmp(name, "language") == 0) {
            value = globals.language ? globals.language : "";
        } else if (strcmp(name, "languages") == 0) {
            value = globals.languages ? globals.languages : "";
        }
    }
    if (strcmp(name, "rescan") == 0) {
        config_save_settings(KB_SETTINGS_FILE);
        value = KB_SETTINGS_FILE;
    }
    answer(value.c_str(), buffer, size);
    return sipcErrNone;
}

SipcStatus getInt(SipcHandleStruct*, const char* name, int* value, void*) {
    if (!value) return sipcErrInvalidArg;
    kb::Lock hold;
    const KbKeymap* map = globals.keymap;
    if (strcmp(name, "show") == 0)
        *value = globals.show;
    else if (strcmp(name, "flags") == 0)
        *value = globals.flags;
    else if (strcmp(name, "lang") == 0)
        *value = globals.lang;
    else if (strcmp(name, "diacriticalId") == 0)
        *value = globals.diacriticalId;
    else if (strcmp(name, "web") == 0)
        *value = globals.web;
    else if (strcmp(name, "id") == 0)
        *value = globals.id;
    else if (strcmp(name, "height") == 0)
        *value = map ? map->keyboard_height + map->candidate_height : 0;
    else if (strcmp(name, "dumpWidget") == 0)
        *value = globals.export_widget_info;
    return sipcErrNone;
}

// Writes of "open" must name the writer itself where the bus tells who writes: the keyboard
// sends everything typed to the service named there. A device's bus library cannot tell; there
// the bus policy, which lets only the device's applications write this service, is trusted.
bool openFromNamedService(SipcHandleStruct* handle, const char* value) {
    std::string app = split(value, 2).front();
    if (sipccaller::isService(handle, app.c_str())) return true;
    sipccaller::Caller caller;
    sipccaller::lookup(handle, &caller);
    plog_error("def:kb:caller=%s,appID=%s:Refused open from another service",
               caller.service ? caller.service : "(none)", app.c_str());
    return false;
}

SipcStatus setString(SipcHandleStruct* handle, const char* name, const char* value, void*) {
    if (!name || !value) {
        plog_error("def:kb:propertName=%d,value=%d:Bad propertyName or value", name != nullptr,
                   value != nullptr);
        if (!name) plog_error("def:kb:value=|%s|:Bad propertyName", value ? value : "");
        if (!value) plog_error("def:kb:propertyName=|%s|:Bad value", name ? name : "");
        return sipcErrNone;
    }
    if (strcmp(name, "open") == 0 && !openFromNamedService(handle, value))
        return sipcErrAccessNotAllowed;
    Pending message;
    message.name = name;
    message.hasText = true;
    message.text = value;
    queueMessage(std::move(message));
    return sipcErrNone;
}

SipcStatus setInt(SipcHandleStruct*, const char* name, int value, void*) {
    if (!name) {
        plog_error("def:kb:propertName=%d:Bad propertyName", 0);
        return sipcErrNone;
    }
    Pending message;
    message.name = name;
    message.value = value;
    queueMessage(std::move(message));
    return sipcErrNone;
}

// "largeFont" is only written: reading it answers the empty text.
SipcStatus getNothing(SipcHandleStruct*, const char*, char* buffer, size_t* size, void*) {
    answer("", buffer, size);
    return sipcErrNone;
}

void redrawIfShown() {
    if (globals.show) keyboard_draw_keyboard(globals.drawing_area, globals.pixmap);
}

void recordEngagement(const char* value) {
    GHashTable* team = g_hash_table_new(g_str_hash, g_str_equal);
    GHashTable* values = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(team, const_cast<char*>("team-name"), const_cast<char*>("SlateFramework"));
    g_hash_table_insert(team, const_cast<char*>("site_variant"),
                        const_cast<char*>("SlateApplication"));
    g_hash_table_insert(team, const_cast<char*>("page-action"),
                        const_cast<char*>("DEVICE_KEYBOARD"));
    g_hash_table_insert(values, const_cast<char*>("selectedValue"), const_cast<char*>(value));
    record_clickstream_metric_user_opt(
        "METRICS_V4_FORWARDING", "ba62a86b-727c-4de2-aaa5-ef9beb4d957d/1/00830003", team, values);
    g_hash_table_destroy(team);
    g_hash_table_destroy(values);
}

const char* replacementForLocale(const char* locale) {
    static const std::pair<const char*, const char*> kTable[] = {
        {"de_DE.utf8", "de"},     {"en_GB.utf8", "en_GB"},  {"en_US.utf8", "en_US"},
        {"es_AR.utf8", "es_419"}, {"es_CL.utf8", "es_419"}, {"es_CO.utf8", "es_419"},
        {"es_MX.utf8", "es_419"}, {"es_ES.utf8", "es"},     {"fr_CA.utf8", "fr_CA"},
        {"fr_FR.utf8", "fr"},     {"it_IT.utf8", "it"},     {"ja_JP.utf8", "ja"},
        {"nl_NL.utf8", "nl"},     {"pt_BR.utf8", "pt_BR"},  {"ru_RU.utf8", "ru"},
        {"zh_CN.utf8", "zh_CN"}};
    if (!locale) return "en_US";
    for (auto [name, language] : kTable) {
        if (strcmp(locale, name) == 0) return language;
    }
    return "en_US";
}

// Languages for the content-store application, which has no Arabic text fields.
void adjustForCsapp(const char* value) {
    plog_info("kb:open:opened by %s:", value);
    std::string replacement;
    std::string languages;
    {
        kb::Lock hold;
        if (globals.language && strcmp(globals.language, "ar") == 0) {
            free(s_saved_language);
            s_saved_language = strdup(globals.language);
            replacement = replacementForLocale(setlocale(LC_ALL, nullptr));
        }
        free(s_saved_languages);
        s_saved_languages = globals.languages ? strdup(globals.languages) : nullptr;
        languages = globals.languages ? globals.languages : "";
    }
    std::vector<std::string> entries;
    if (!replacement.empty()) entries.push_back(replacement);
    for (const std::string& entry : split(languages.c_str(), 1 << 20)) {
        if (entry != "ar" && entry != replacement) entries.push_back(entry);
    }
    std::string list;
    for (const std::string& entry : entries) list += (list.empty() ? "" : ":") + entry;
    plog_info("kb:open:new langs = %s:", list.c_str());
    lang_set_languages(list.c_str());
    if (!replacement.empty() && lang_is_enabled(replacement.c_str(), list.c_str()))
        lang_set_language(replacement.c_str());
}

void cancelCloseTimer() {
    if (s_close_timer) g_source_remove(s_close_timer);
    s_close_timer = 0;
}

void openByType(const std::string& type, int flags) {
    bool japanese = globals.language && (strcmp(globals.language, "ja") == 0 ||
                                         strcmp(globals.language, "ja_Hrkt") == 0);
    if (type == "abc" || type == "web") {
        {
            kb::Lock hold;
            globals.id = KB_ID_LOWER;
            globals.web = type == "web" ? 1 : 0;
        }
        if (japanese && (type == "web" || !(flags & 1))) {
            kb::setIdLocked(KB_ID_ALT);
            candidate_key_press(15);
        }
        lang_set_language_key();
    } else if (type == "Abc") {
        kb::Lock hold;
        globals.web = 0;
        globals.id = globals.keymap && globals.keymap->supports_caps ? KB_ID_SHIFT : KB_ID_LOWER;
        lang_set_language_key();
    } else if (type == "123") {
        kb::setIdLocked(KB_ID_SYMBOLS1);
        lang_set_language_key();
    } else if (type == "pad") {
        kb::Lock hold;
        globals.id = KB_ID_NUMPAD;
        globals.lang = 0;
    }
}

void prv_keyboard_open(const char* value) {
    kb::PerfMark perf;
    plog_info("kb:open:data=%s:show keyboard", value);
    if (startsWith(value, kCsapp)) adjustForCsapp(value);
    std::vector<std::string> parts = split(value, 3);
    if (parts.size() < 3) {
        KB_DEBUG("def:parsing error: data=%s (%s:%s:%d)", value);
        return;
    }
    cancelCloseTimer();
    int flags = toInt(parts[2]);
    if (flags & 256) {
        kb::Lock hold;
        if (globals.appID && !globals.disabled) {
            globals.display_only_state = 2;
            return;
        }
        globals.display_only_state = 1;
        globals.disabled = 1;
        candidate_clear_candidate_list_full(globals.drawing_area, globals.pixmap);
        globals.flags = 0;
    } else {
        {
            kb::Lock hold;
            if (globals.display_only_state) {
                globals.disabled = 0;
                globals.display_only_state = 2;
            }
            globals.flags = flags;
        }
        candidate_open(flags);
        if (!(flags & 1)) candidate_clear_candidate_list(globals.drawing_area, globals.pixmap);
    }
    kb::replaceText(&globals.appID, parts[0].c_str());
    std::string language = globals.language ? globals.language : "";
    record_device_metric("kb", "language", language.c_str(), 1, nullptr, 0, 0);
    if (parts[1] == "pad") {
        KB_DEBUG("def:record_engagement_metrics: %s (%s:%s:%d)", "kbtype=pad");
        recordEngagement((language + "_num").c_str());
    } else {
        KB_DEBUG("def:record_engagement_metrics: %s (%s:%s:%d)", "kbtype!=pad");
        recordEngagement(language.c_str());
    }
    ipc_readingstreams_send_display_kb_event(language.c_str());
    const std::string& type = parts[1];
    if (type != "abc" && type != "web" && type != "Abc" && type != "123" && type != "pad") {
        KB_DEBUG("def:unknown keyboard type: type=%s (%s:%s:%d)", type.c_str());
        return;
    }
    openByType(type, flags);
    keyboard_draw_keyboard(globals.drawing_area, globals.pixmap);
    input_reset();
    if (globals.flags & 3) ipc_get_surround();
    perf.mark("keyboard_open");
}

gboolean keyboard_close_timer(gpointer) {
    s_close_timer = 0;
    kb::PerfMark perf;
    plog_perf("def:kb:time=%d.%06d:keyboard_close_timer", static_cast<int>(perf.startMs() / 1000),
              static_cast<int>(perf.startMs() % 1000 * 1000));
    if (globals.show) {
        kb::setIdLocked(0);
        keyboard_draw_keyboard(globals.drawing_area, globals.pixmap);
    } else {
        win_set_window_title(1);
    }
    candidate_close();
    return FALSE;
}

void closeNow() {
    cancelCloseTimer();
    // A refresh armed in the closing field must not fill the bar of a field opened meanwhile.
    kb::cancelCandidateRefresh();
    s_close_timer = kb::addTimeout(100, keyboard_close_timer, nullptr);
    win_set_window_title(2);
    kb::replaceText(&globals.appID, nullptr);
}

void restoreCsappLanguages(const char* value) {
    if (startsWith(value, kCsapp)) {
        plog_info("kb:close:closed by %s:", value);
        if (s_saved_languages) lang_set_languages(s_saved_languages);
        if (s_saved_language) lang_set_language(s_saved_language);
        free(s_saved_languages);
        free(s_saved_language);
        s_saved_languages = s_saved_language = nullptr;
    } else if (s_saved_languages || s_saved_language) {
        plog_warn("kb:close:non-csapp but non-empty original languages:");
    }
}

void prv_keyboard_close(const char* value) {
    kb::PerfMark perf;
    plog_info("kb:close:data=%s,log_candidate_selected=%d:hide keyboard", value,
              globals.log_candidate_selected);
    record_device_metric("kb", "prediction", globals.language, globals.log_candidate_selected,
                         nullptr, 0, 0);
    globals.log_candidate_selected = 0;
    std::vector<std::string> parts = split(value, 2);
    if (parts.size() == 2) {
        if (parts[1] == "256") {
            int was;
            {
                kb::Lock hold;
                was = globals.display_only_state;
                globals.disabled = 0;
                globals.display_only_state = 0;
            }
            if (was == 1) closeNow();
        } else {
            KB_DEBUG("def:unknown flag: flags=%s (%s:%s:%d)", parts[1].c_str());
        }
    } else {
        std::string app;
        {
            kb::Lock hold;
            app = globals.appID ? globals.appID : "";
        }
        if (app.empty()) {
            KB_DEBUG("def:keyboard is already closed: appID=%s (%s:%s:%d)", value);
        } else if (app != parts[0]) {
            KB_DEBUG("def:appIDs don't match: open=%s close=%s (%s:%s:%d)", app.c_str(), value);
        } else if (globals.display_only_state) {
            kb::cancelCandidateRefresh();
            kb::Lock hold;
            globals.display_only_state = 1;
            globals.disabled = 1;
        } else {
            closeNow();
        }
    }
    plog_perf("def:kb:time=%d.%06d:keyboard_close", static_cast<int>(perf.startMs() / 1000),
              static_cast<int>(perf.startMs() % 1000 * 1000));
    restoreCsappLanguages(value);
}

void prv_keyboard_set_surround(const char* value) {
    const char* colon = strchr(value, ':');
    if (!colon || colon == value) {
        KB_DEBUG("def:parsing error: data=%s (%s:%s:%d)", value);
        return;
    }
    int cursor = toInt(std::string(value, colon));
    const char* text = colon + 1;
    candidate_set_surround(text, cursor);
    candidate_draw_candidate_list(globals.drawing_area, globals.pixmap);
    input_update(text, cursor);
}

void prv_keyboard_set_large_font_prop(const char* value) {
    plog_info("kb:large_font:data=%s:large font setting", value);
    std::vector<std::string> parts = split(value, 2);
    if (parts[0].empty()) {
        KB_DEBUG("def:parsing error: data=%s (%s:%s:%d)", value);
        return;
    }
    if (parts.size() == 2) {
        kb::Lock hold;
        globals.large_font_scale = strtod(parts[1].c_str(), nullptr);
    }
    kb::setLargeFont(toInt(parts[0]));
}

void dispatch(const Pending& message) {
    if (message.name.empty()) {
        KB_DEBUG("def:failed to process message: data=%d (%s:%s:%d)", 0);
        return;
    }
    if (message.name == "dumpWidget") {
        kb::setScreenReaderAvailable(message.value);
        return;
    }
    if (!message.hasText) {
        KB_DEBUG("def:failed to process string message: data=%d (%s:%s:%d)", 0);
        return;
    }
    const char* value = message.text.c_str();
    if (message.name == "open") {
        prv_keyboard_open(value);
    } else if (message.name == "close") {
        prv_keyboard_close(value);
    } else if (message.name == "setSurround") {
        prv_keyboard_set_surround(value);
    } else if (message.name == "language") {
        lang_set_language(value);
        redrawIfShown();
    } else if (message.name == "languages") {
        lang_set_languages(value);
        redrawIfShown();
    } else if (message.name == "largeFont") {
        prv_keyboard_set_large_font_prop(value);
    } else {
        KB_DEBUG("def:failed to find property: propertyName=%s (%s:%s:%d)", message.name.c_str());
    }
}

gboolean prv_process(gpointer) {
    while (true) {
        Pending message;
        {
            kb::Lock hold;
            if (s_queue.empty()) {
                s_process_scheduled = false;
                return FALSE;
            }
            message = std::move(s_queue.front());
            s_queue.pop_front();
        }
        dispatch(message);
    }
}

// Queues a close by the client that had the keyboard, after a forced end.
void forceClose(const char* app) {
    {
        kb::Lock hold;
        globals.disabled = 0;
        globals.display_only_state = 0;
    }
    Pending message;
    message.name = "close";
    message.hasText = true;
    message.text = app;
    queueMessage(std::move(message));
}

void appEvent(const char* eventName, SipcEventHandleStruct* event, const char* app) {
    if (strcmp(eventName, "processExited") == 0 || strcmp(eventName, "appFailedInGo") == 0) {
        KB_DEBUG("def:app exited eventName=%s appID=%s (%s:%s:%d)", eventName, app);
        bool mine;
        {
            kb::Lock hold;
            mine = globals.appID && strcmp(globals.appID, app) == 0;
        }
        if (mine) {
            plog_info("kb:forceClose:event=%s,appID=%s:process exit or failed in go", eventName,
                      app);
            forceClose(app);
        }
    } else if (strcmp(eventName, "appStateChange") == 0) {
        const char* state = nullptr;
        int value = 0;
        if (SipcGetStringParam(event, &state) != sipcErrNone ||
            SipcGetIntParam(event, &value) != sipcErrNone)
            return;
        std::string client;
        bool shown;
        {
            kb::Lock hold;
            client = globals.appID ? globals.appID : "";
            shown = globals.show != 0;
        }
        if (!client.empty() && client != app && shown && state && strcmp(state, "go") == 0 &&
            value == 1) {
            plog_info("kb:forceClose:event=%s,appID=%s,state=%s,value=%d:app state change",
                      eventName, app, state, value);
            forceClose(client.c_str());
        }
    }
}

void prv_event_callback(SipcHandleStruct*, const char* eventName, SipcEventHandleStruct* event,
                        void*) {
    if (!eventName || !event) {
        plog_error("def:kb:eventName=%d,event=%d:Bad eventName or event", eventName != nullptr,
                   event != nullptr);
        return;
    }
    if (strcmp(eventName, "displayModeChanged") == 0) {
        int mode = 0;
        SipcStatus status = SipcGetIntParam(event, &mode);
        if (status != sipcErrNone) {
            plog_error("def:kb:err=%d,eventName=%s:Failed to get int property from event",
                       static_cast<int>(status), eventName);
            return;
        }
        KB_DEBUG("def:large font: appID=%s eventName=%s mode=%d (%s:%s:%d)", "", eventName, mode);
        kb::setLargeFont(mode);
        return;
    }
    const char* param = nullptr;
    SipcStatus status = SipcGetStringParam(event, &param);
    if (status != sipcErrNone || !param) {
        plog_error("def:kb:err=%d,eventName=%s:Failed to get string property from event",
                   static_cast<int>(status), eventName);
        return;
    }
    if (strcmp(eventName, "ASRState") == 0) {
        if (strcmp(param, "started") == 0 || strcmp(param, "stopped") == 0) {
            Pending message;
            message.name = "dumpWidget";
            message.value = strcmp(param, "started") == 0 ? 1 : 0;
            queueMessage(std::move(message));
        }
        return;
    }
    appEvent(eventName, event, param);
}

void registerProperties() {
    struct StringProp {
        const char* name;
        SipcStringGetter getter;
        SipcStringSetter setter;
    };
    const StringProp strings[] = {
        {"open", nullptr, setString},        {"close", nullptr, setString},
        {"setSurround", nullptr, setString}, {"appID", getString, nullptr},
        {"preedit", getString, nullptr},     {"bounds", getString, nullptr},
        {"rescan", getString, nullptr},      {"keyboard_language", getString, nullptr},
        {"language", getString, setString},  {"languages", getString, setString}};
    for (const StringProp& p : strings) {
        SipcStatus status =
            SipcRegisterStringProperty(s_handle, p.name, p.getter, p.setter, nullptr);
        if (status != sipcErrNone)
            plog_error(
                "def:kb:err=%d,string=%s:Failed to register string property with sipc server",
                static_cast<int>(status), p.name);
    }
    SipcStatus status = SipcRegisterHasharrayProperty(s_handle, "uiQueryHash",
                                                      kb::prv_keyboard_uiQuery_hash, nullptr);
    if (status != sipcErrNone)
        plog_error("def:kb:err=%d,string=%s:Failed to register property with sipc hash server",
                   static_cast<int>(status), "uiQueryHash");
    for (const char* name :
         {"show", "flags", "lang", "diacriticalId", "web", "id", "height", "dumpWidget"}) {
        bool writable = strcmp(name, "dumpWidget") == 0;
        status =
            SipcRegisterIntProperty(s_handle, name, getInt, writable ? setInt : nullptr, nullptr);
        if (status != sipcErrNone)
            plog_error(
                "def:kb:err=%d,string=%s:Failed to register integer property with sipc server",
                static_cast<int>(status), name);
    }
    status = SipcRegisterStringProperty(s_handle, "largeFont", getNothing, setString, nullptr);
    if (status != sipcErrNone)
        plog_error("def:kb:err=%d,string=%s:Failed to register string property with sipc server",
                   static_cast<int>(status), "largeFont");
}

void subscribe() {
    const std::pair<const char*, const char*> events[] = {{"com.vexo33.appmgrd", "processExited"},
                                                          {"com.vexo33.appmgrd", "appFailedInGo"},
                                                          {"com.vexo33.appmgrd", "appStateChange"},
                                                          {"com.vexo33.asr", "ASRState"},
                                                          {"com.vexo33.paf", "displayModeChanged"}};
    for (auto [service, event] : events) {
        SipcStatus status = SipcSubscribeExt(s_handle, service, event, prv_event_callback, nullptr);
        if (status != sipcErrNone)
            plog_error(
                "def:kb:err=%d,appID=%s,event=%s:Failed to subscribe to an event with sipc server",
                static_cast<int>(status), service, event);
    }
}

}  // namespace

namespace kb {

SipcHandleStruct* ipcHandle() {
    return s_handle;
}

void setLargeFont(int value) {
    {
        Lock hold;
        if (value) {
            globals.large_font_enabled = 1;
        } else {
            globals.large_font_enabled = 0;
            globals.large_font_scale = -1.0;
        }
    }
    config_save_settings(KB_SETTINGS_FILE);
}

void setScreenReaderAvailable(int value) {
    if (value != 0 && value != 1) {
        plog_error("def:kb:set screen reader available error:input is not 0 or 1: data->iValue=%d",
                   value);
        return;
    }
    {
        Lock hold;
        if (globals.export_widget_info == value) {
            KB_DEBUG(
                "def:new screen reader availability is the same with old one. No need to change. "
                "value=%d (%s:%s:%d)",
                value);
            return;
        }
        globals.export_widget_info = value;
    }
    redrawIfShown();
}

void processPendingNow() {
    prv_process(nullptr);
}

SipcStatus setStringProperty(SipcHandleStruct* handle, const char* name, const char* value,
                             void* data) {
    return setString(handle, name, value, data);
}

}  // namespace kb

extern "C" void ipc_init(void) {
    s_handle = SipcOpen(KB_SERVICE_NAME);
    if (!s_handle) {
        plog_error("def:kb:serviceName=%s:Failed to connect with sipc server", KB_SERVICE_NAME);
        exit(0);
    }
    PlogInitLogProperties(s_handle, &g_vexo33_log_mask);
    registerProperties();
    subscribe();
    int mode = 0;
    SipcStatus status = SipcGetIntProperty(s_handle, "com.vexo33.winmgr", "ASRMode", &mode);
    {
        kb::Lock hold;
        if (status != sipcErrNone) {
            globals.export_widget_info = 0;
            plog_error("def:kb:err=%d, globals.export_widget_info = %d:Failed to get ASRMode",
                       static_cast<int>(status), 0);
        } else {
            globals.export_widget_info = mode;
        }
    }
    init_metrics(s_handle);
}

// Speech requests ("playSnippet", "stopReading") and the SSML fragment registry.
#include "srspeech.h"

#include <glib.h>
#include <sys/time.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <cjson/cJSON.h>
#include <plog.h>

#include "srearcons.h"
#include "srhost.h"
#include "zelm.h"

const char* const SSML_TAG_SAY_AS = "say-as";
const char* const SSML_TAG_PAUSE = "pause";

namespace {

GHashTable* g_ssmlTags = nullptr;
std::vector<const char*> g_disabledTags;

void wallTime(int* seconds, int* micros) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    *seconds = static_cast<int>(tv.tv_sec);
    *micros = static_cast<int>(tv.tv_usec);
}

// The text as the log may show it: in clear only with a verbose log mask.
const char* loggable(const char* text) {
    return (g_vexo33_log_mask & PLOG_VERBOSE_BITS) ? text : "(hidden)";
}

std::string buildPayload(const char* text, bool callback, unsigned long* id) {
    char* idText = getRequestId();
    *id = idText ? strtoul(idText, nullptr, 10) : 0;
    free(idText);
    cJSON* payload = cJSON_CreateObject();
    cJSON_AddNumberToObject(payload, "playbackId", static_cast<double>(*id));
    if (callback) cJSON_AddTrueToObject(payload, "is_callback_required");
    cJSON_AddStringToObject(payload, "playbackText", text);
    char* printed = cJSON_Print(payload);
    cJSON_Delete(payload);
    std::string out = printed ? printed : "";
    cJSON_free(printed);
    return out;
}

void sendSnippet(const std::string& payload) {
    SipcEventParam param{reinterpret_cast<uintptr_t>(payload.c_str()), SIPC_EVENT_PARAM_STRING};
    sipc_sendEvent("playSnippet", &param, 1);
}

void speak(const char* text, const char* shown) {
    unsigned long id = 0;
    std::string payload = buildPayload(text, false, &id);
    processLoadingEarcon(1);
    sendSnippet(payload);
    int s = 0, us = 0;
    wallTime(&s, &us);
    plog_perf("P tts_controller:readText:Timestamp-%d.%06d:Event sent. ReadText:%s RequestId:%lu:",
              s, us, shown, id);
}

// Markup escaping of one inserted text.
std::string escapeMarkup(const char* text) {
    gchar* escaped = g_markup_escape_text(text ? text : "", -1);
    std::string out = escaped;
    g_free(escaped);
    return out;
}

int countTextArguments(const char* format) {
    int n = 0;
    for (const char* p = strstr(format, "%s"); p; p = strstr(p + 2, "%s")) ++n;
    return n;
}

bool isDisabled(const char* tag) {
    for (const char* t : g_disabledTags)
        if (t == tag) return true;
    return false;
}

}  // namespace

extern "C" {

void readText(const char* text) {
    if (!text) {
        plog_error("E def:tts_controller:readText:EmptySnippet");
        return;
    }
    speak(text, loggable(text));
}

void readSecureText(const char* text) {
    if (!text) {
        plog_error("E def:tts_controller:readText:EmptySnippet");
        return;
    }
    speak(text, "(redacted)");
}

uint32_t readTextWithCallback(const char* text) {
    if (!text) {
        plog_error("E def:tts_controller:readTextWithCallback:EmptySnippet");
        return 0;
    }
    unsigned long id = 0;
    std::string payload = buildPayload(text, true, &id);
    sendSnippet(payload);
    processLoadingEarcon(1);
    int s = 0, us = 0;
    wallTime(&s, &us);
    plog_perf(
        "P tts_controller:readTextWithCallback:Timestamp-%d.%06d:Event sent. ReadText:%s "
        "RequestId:%lu:",
        s, us, loggable(text), id);
    return static_cast<uint32_t>(id);
}

void stopReading(void) {
    SipcEventParam param{1, SIPC_EVENT_PARAM_INT};
    sipc_sendEvent("stopReading", &param, 1);
    int s = 0, us = 0;
    wallTime(&s, &us);
    plog_perf("P tts_controller:stopReading:Timestamp-%d.%06d:Event sent.:", s, us);
}

void registerSsmlTagsParser(void) {
    if (g_ssmlTags) return;
    g_ssmlTags = g_hash_table_new(g_str_hash, g_str_equal);
    if (!g_ssmlTags) {
        plog_error("E asr:ssmlElementFormatter:registerSsmlElements:Out of memory");
        return;
    }
    g_hash_table_insert(g_ssmlTags, const_cast<char*>(SSML_TAG_SAY_AS),
                        const_cast<char*>("<say-as interpret-as=\"characters\">%s</say-as>"));
    g_hash_table_insert(g_ssmlTags, const_cast<char*>(SSML_TAG_PAUSE),
                        const_cast<char*>("<break time=\"1s\"/>"));
}

void deregisterSsmlTagsParser(void) {
    if (!g_ssmlTags) return;
    g_hash_table_destroy(g_ssmlTags);
    g_ssmlTags = nullptr;
}

char* getSsmlMsg(const char* tag, int* error, ...) {
    if (!error) {
        plog_error(
            "E asr:ssmlElementFormatter:getSsmlMsg:Ssml error code reference cannot be null.");
        return nullptr;
    }
    const char* format = (g_ssmlTags && tag)
                             ? static_cast<const char*>(g_hash_table_lookup(g_ssmlTags, tag))
                             : nullptr;
    if (!format) {
        *error = SSML_NOT_REGISTERED;
        plog_error("E asr:ssmlElementFormatter:getSsmlMsg:Tag not registered");
        return nullptr;
    }
    if (isDisabled(tag)) {
        *error = SSML_DISABLED;
        plog_debug(0, "D asr:ssmlElementFormatter:getSsmlMsg:Tag %s Disabled", tag);
        return nullptr;
    }
    // Every inserted text is escaped, so a text can never add or close an element.
    va_list args;
    va_start(args, error);
    std::string out;
    const char* rest = format;
    for (int i = countTextArguments(format); i > 0; --i) {
        const char* at = strstr(rest, "%s");
        out.append(rest, at);
        out += escapeMarkup(va_arg(args, const char*));
        rest = at + 2;
    }
    va_end(args);
    out += rest;
    char* result = strdup(out.c_str());
    if (!result) {
        *error = SSML_NO_MEMORY;
        plog_error("E asr:ssmlElementFormatter:getSsmlMsg:Out of memory");
        return nullptr;
    }
    *error = SSML_OK;
    return result;
}

char* escapeSsmlText(const char* text) {
    if (!text) return nullptr;
    return strdup(escapeMarkup(text).c_str());
}

char* unescapeSsmlText(const char* text) {
    if (!text) return nullptr;
    static const struct {
        const char* entity;
        char plain;
    } kEntities[] = {{"&lt;", '<'},    {"&gt;", '>'},   {"&amp;", '&'}, {"&quot;", '"'},
                     {"&apos;", '\''}, {"&#39;", '\''}, {"&#34;", '"'}};
    std::string out;
    for (const char* p = text; *p;) {
        bool replaced = false;
        for (const auto& e : kEntities) {
            const size_t n = strlen(e.entity);
            if (strncmp(p, e.entity, n) == 0) {
                out += e.plain;
                p += n;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += *p++;
    }
    return strdup(out.c_str());
}

void disableSsmlProcessing(const char* tag) {
    g_disabledTags.push_back(tag);
}

void enableSsmlProcessing(const char* tag) {
    for (auto it = g_disabledTags.begin(); it != g_disabledTags.end(); ++it) {
        if (*it == tag) {
            g_disabledTags.erase(it);
            return;
        }
    }
}

}  // extern "C"

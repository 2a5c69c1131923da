// Interrogation of case pages by other services: the pages' interrogate scripts and the
// queries of "interrogateFluvan" and "interrogateFluvanHash".
#include <stdio.h>

#include <optional>
#include <string>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsutils.h"
#include "pagehost.h"
#include "query_literal.h"

namespace {

constexpr const char* kInterrogatePagesDir = "/usr/share/webkit-1.0/fluvan/";
constexpr int kMaxRetries = 0x80000;

struct QueryResult {
    char* value = nullptr;        // the page's JSON text on success
    const char* error = nullptr;  // "exceptionCallFunc"
    char* message = nullptr;
};

// Calls the page's query handler with the query as its argument: the query reaches the page
// as data, never as script source, but as the text a string literal of it would give the page
// (its escapes resolved); a query whose escapes no literal could hold is not run.
QueryResult runQuery(JSContextRef context, const char* query) {
    QueryResult r;
    std::optional<std::string> text = fluvan::resolveQueryEscapes(query ? query : "");
    if (!text) {
        r.error = "exceptionMakeFunc";
        r.message = g_strdup("SyntaxError: malformed escape in the query");
        return r;
    }
    if (!pagehost_call_page(context, "Test.handleQuery", text->c_str(), 1, &r.value, &r.message)) {
        r.error = "exceptionCallFunc";
        plog_warn("def:js-exception-value:prefix=JS Exception, value=%s:",
                  r.message ? r.message : "");
    }
    return r;
}

void freeResult(QueryResult& r) {
    g_free(r.value);
    g_free(r.message);
}

const char* textField(const cJSON* json, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, key);
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

double callId(const cJSON* json) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, "__id__");
    return cJSON_IsNumber(item) ? item->valuedouble : 0;
}

int prvBumpFailureRetryCount(cJSON* query) {
    cJSON* item = cJSON_GetObjectItemCaseSensitive(query, "failureRetryCount");
    int count = cJSON_IsNumber(item) ? item->valueint + 1 : 1;
    if (item)
        cJSON_SetNumberValue(item, count);
    else
        cJSON_AddNumberToObject(query, "failureRetryCount", count);
    return count;
}

// TRUE keeps the query waiting at low priority; FALSE once the retries are exhausted.
gboolean retryOrDrop(cJSON* query, cJSON* counter, const char* line) {
    if (prvBumpFailureRetryCount(counter) <= kMaxRetries) {
        if (GSource* source = g_main_current_source()) g_source_set_priority(source, 300);
        return TRUE;
    }
    plog_error("%s", line);
    cJSON_Delete(query);
    return FALSE;
}

void prvSendError(const char* replySrc, const char* error, const char* message, double id) {
    if (!replySrc || !*replySrc) return;
    cJSON* json = cJSON_CreateObject();
    if (id > 0) cJSON_AddNumberToObject(json, "__id__", id);
    cJSON_AddStringToObject(json, "error", error);
    if (message) cJSON_AddStringToObject(json, "message", message);
    char* text = cJSON_Print(json);
    sipc_setStringProperty(replySrc, "reply", text);
    cJSON_free(text);
    cJSON_Delete(json);
}

std::string quoted(const char* text) {
    cJSON* s = cJSON_CreateString(text ? text : "");
    char* printed = cJSON_PrintUnformatted(s);
    std::string out = printed;
    cJSON_free(printed);
    cJSON_Delete(s);
    return out;
}

void sendHashAnswer(const char* replySrc, double id, const char* const* keys,
                    const std::string* values, int count) {
    SipcHasharrayHandleStruct* answer = SipcHasharrayNew(getSipcHandle());
    if (!answer) {
        plog_crit("def:Fluvan::Failed to create hasharray");
        return;
    }
    int index = 0;
    SipcStatus st = SipcHasharrayAddHash(answer, &index);
    bool ok = st == 0;
    if (!ok) plog_crit("def:addhash:status=%d:Failed to add hash", st);
    if (ok && id > 0) {
        char* idText = g_strdup_printf("\"%lld\"", static_cast<long long>(id));
        ok = SipcHasharrayPutString(answer, index, "__id__", idText) == 0;
        g_free(idText);
    }
    for (int i = 0; ok && i < count; ++i)
        ok = SipcHasharrayPutString(answer, index, keys[i], values[i].c_str()) == 0;
    if (!ok) plog_crit("def:addstr::Failed to add string");
    SipcHasharrayHandleStruct* reply = nullptr;
    if (ok) sipc_accessHasharray(replySrc, "reply", answer, &reply);
    if (reply) SipcHasharrayDestroy(reply);
    if (SipcHasharrayDestroy(answer) != 0)
        plog_crit("def:hashDestroy::Failed to destroy hasharray");
}

std::string printed(const cJSON* json) {
    char* text = cJSON_PrintUnformatted(json);
    std::string out = text ? text : "null";
    cJSON_free(text);
    return out;
}

// The request's "requestString" goes back with an error too: the asker matches its answers by
// it, and would otherwise wait out its own time-out.
void prvSendHashError(const char* replySrc, const char* error, const char* message, double id,
                      const cJSON* requestString = nullptr) {
    if (!replySrc) return;
    const char* keys[3] = {"error"};
    std::string values[3] = {quoted(error)};
    int count = 1;
    if (message) {
        keys[count] = "message";
        values[count++] = quoted(message);
    }
    if (requestString) {
        keys[count] = "requestString";
        values[count++] = printed(requestString);
    }
    sendHashAnswer(replySrc, id, keys, values, count);
}

bool filesLoaded(FluvanCase* c) {
    return __atomic_load_n(&c->isInterrogateFilesLoaded, __ATOMIC_SEQ_CST) != 0;
}

bool widgetized() {
    return __atomic_load_n(&g_isWidgetizationDone, __ATOMIC_SEQ_CST) != 0;
}

std::string scriptPath(const char* caseName) {
    char buffer[200];
    if (caseName)
        snprintf(buffer, sizeof buffer, "%s%s/%s_%s%s", kInterrogatePagesDir, "javascripts",
                 "interrogate", caseName, ".js");
    else
        snprintf(buffer, sizeof buffer, "%s%s/%s%s", kInterrogatePagesDir, "javascripts",
                 "interrogate", ".js");
    return fluvan::qzDevicePathOf(buffer);
}

void loadOne(gpointer key, gpointer value, gpointer) {
    fluvanCaseLoadInterrogateFiles(static_cast<const char*>(key), static_cast<FluvanCase*>(value),
                                   1);
}

}  // namespace

extern "C" {

void fluvanCaseLoadInterrogateFiles(const char* name, FluvanCase* c, int mode) {
    if (!c || !c->window) {
        plog_warn("def:Window & Webview NULL for fluvan case:%s:", name ? name : "(null)");
        return;
    }
    if (!c->jsContext) {
        if (mode == 1)
            plog_warn(
                "def:JSContext is NULL for fluvan case. This should get loaded when the fluvan "
                "case is ready:%s:",
                name);
        else
            plog_error(
                "def:JSContext is NULL for fluvan case. Querying widgets will not be possible for "
                "this fluvan case:%s:",
                name);
        return;
    }
    if (filesLoaded(c)) {
        plog_warn("def:Interrogate files already loaded for fluvan case:%s:", name);
        return;
    }
    if (!utilsDoesFileExist(scriptPath(nullptr).c_str()) ||
        !utilsDoesFileExist(scriptPath(name).c_str())) {
        plog_warn("def:Interrogate files do not exist for fluvan case:%s:", name);
        return;
    }
    char* message = nullptr;
    if (!pagehost_call_page(c->jsContext, "Fluvan.loadInterrogateFiles", name, 0, nullptr,
                            &message)) {
        plog_error("def:fluvan::%s", "exceptionCallFunc");
        plog_error("def:%s::", message ? message : "");
        g_free(message);
        return;
    }
    plog_info("def:Request Loading interrogate files for fluvan case:%s:", name);
}

void fluvanCaseLoadInterrogateFilesAll(void) {
    fluvanCaseForEach(loadOne, nullptr);
}

gboolean gtimercb_interrogateFluvan(gpointer data) {
    auto* query = static_cast<cJSON*>(data);
    if (!query) {
        plog_debug(0, "def:fluvan_interrogate::invalid empty userData, expect JSON");
        return FALSE;
    }
    const char* kExhausted = "def:fluvan::Failed to get g_isWidgetizationDone after retries";
    if (!widgetized()) return retryOrDrop(query, query, kExhausted);
    const char* id = textField(query, "fluvanId");
    const char* function = textField(query, "function");
    const char* replySrc = textField(query, "replySrc");
    double call = callId(query);
    FluvanCase* c = id ? fluvanCaseGetByName(id) : nullptr;
    if (!id || !function) {
        prvSendError(replySrc, "badParams",
                     "expect fluvanId and functions properly defined in JSON", call);
    } else if (!c) {
        std::string m = std::string("could not find fluvan case ") + id;
        prvSendError(replySrc, "unknownFluvanCase", m.c_str(), call);
    } else if (!c->window || !c->jsContext) {
        std::string m = std::string("fluvan case ") + id + " is not ready";
        prvSendError(replySrc, "fluvanCaseNotReady", m.c_str(), call);
    } else if (!filesLoaded(c)) {
        return retryOrDrop(query, query, kExhausted);
    } else {
        QueryResult r = runQuery(c->jsContext, function);
        if (r.error) {
            plog_debug(0, "def:fluvan_interrogate::%s", r.error);
            prvSendError(replySrc, r.error, r.message, call);
        } else if (replySrc && *replySrc) {
            const char* property = textField(query, "callback_property");
            std::string answer;
            const char* value = r.value ? r.value : "null";
            if (call > 0) {
                char* head = g_strdup_printf("{\"__id__\": %g, \"value\": %s}", call, value);
                answer = head;
                g_free(head);
            } else {
                answer = std::string("{\"value\": ") + value;
                const cJSON* rs = cJSON_GetObjectItemCaseSensitive(query, "requestString");
                if (rs) answer += std::string(", \"requestString\": ") + printed(rs);
                answer += "}";
            }
            sipc_setStringProperty(replySrc, property ? property : "reply", answer.c_str());
        }
        freeResult(r);
    }
    cJSON_Delete(query);
    return FALSE;
}

gboolean gtimercb_interrogateFluvanHash(gpointer data) {
    auto* query = static_cast<cJSON*>(data);
    if (!widgetized()) {
        if (!query) return FALSE;
        return retryOrDrop(query, query,
                           "def:fluvan::Failed to get g_isWidgetizationDone after retrying");
    }
    if (!query) {
        plog_debug(0, "def:fluvan_interrogate::invalid empty userData, expect JSON");
        return FALSE;
    }
    const cJSON* first = cJSON_GetArrayItem(query, 0);
    const cJSON* request = cJSON_GetObjectItemCaseSensitive(first, "fluvanRequest");
    const cJSON* requestString = cJSON_GetObjectItemCaseSensitive(first, "requestString");
    if (!cJSON_IsObject(request) || !requestString) {
        plog_error("def:gtimercb_interrogateFluvanHash::Invalid json");
        cJSON_Delete(query);
        return FALSE;
    }
    const char* id = textField(request, "fluvanId");
    const char* function = textField(request, "function");
    const char* replySrc = textField(request, "replySrc");
    double call = callId(request);
    FluvanCase* c = id ? fluvanCaseGetByName(id) : nullptr;
    if (!id || !function || !replySrc) {
        prvSendHashError(replySrc, "badParams",
                         "expect fluvanId, replySrc and functions properly defined in JSON", call,
                         requestString);
    } else if (!c) {
        plog_error("def:gtimercb_interrogateFluvanHash:could not find fluvan case %s:", id);
        std::string m = std::string("could not find fluvan case ") + id;
        prvSendHashError(replySrc, "unknownFluvanCase", m.c_str(), call, requestString);
    } else if (!c->window || !c->jsContext) {
        plog_error("def:gtimercb_interrogateFluvanHash:fluvan case %s is not ready:", id);
        std::string m = std::string("fluvan case ") + id + " is not ready";
        prvSendHashError(replySrc, "fluvanCaseNotReady", m.c_str(), call, requestString);
    } else if (!filesLoaded(c)) {
        return retryOrDrop(query, query,
                           "def:fluvan::Failed to get g_isWidgetizationDone after retries");
    } else {
        QueryResult r = runQuery(c->jsContext, function);
        if (r.error) {
            plog_error("def:fluvan::%s", r.error);
            prvSendHashError(replySrc, r.error, r.message, call, requestString);
        } else {
            const char* keys[] = {"value", "requestString"};
            std::string values[] = {r.value ? r.value : "null", printed(requestString)};
            sendHashAnswer(replySrc, call, keys, values, 2);
        }
        freeResult(r);
    }
    cJSON_Delete(query);
    return FALSE;
}

}  // extern "C"

// The module's HTTP client: handles with time-outs, proxy and revocation checking, the to-do
// document fetch with signed headers, and the legacy status reports.
#include <conutils.h>
#include <deviceauth.h>
#include <errno.h>
#include <metricrec.h>
#include <sys/time.h>
#include <testroot.h>
#include <tlsrevoke.h>
#include <uriparser/Uri.h>
#include <urlmaker.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "todo_client.h"

int transfer_timeout_sec = 30;
int connect_timeout_msec = 30000;
GKeyFile* todoConfigKeyFile = nullptr;

namespace {

constexpr const char* kTodoConfigFile = "/etc/todo/todoserver.conf";
// A to-do document or a status reply larger than this is refused while it arrives.
constexpr size_t kMaxResponseBytes = 16 * 1024 * 1024;

const char* const kCompleteStatus[] = {nullptr, "COMPLETED", "DEDUPED", "ABORTED"};

void freeProxy(ConNetworkProxy* proxy) {
    if (!proxy) return;
    free(proxy->host);
    free(proxy->port);
    free(proxy->excludedHosts);
    free(proxy);
}

// Sets the proxy over Wi-Fi; false when the set-up must end.
bool setTodoProxy(CURL* curl, const char* url) {
    if (ConActiveInterface() != 2) return true;
    ConNetworkProxy* proxy = ConGetNetworkProxy(CON_PROXY_SYSTEM);
    bool ok = true;
    if (proxy && proxy->host && proxy->port) {
        char* text = nullptr;
        if (asprintf(&text, "%s:%s", proxy->host, proxy->port) < 0) {
            plog_error("todo_network_common:OUT_OF_MEMORY:host=%s,port=%s:", proxy->host,
                       proxy->port);
            ok = false;
        } else {
            plog_debug(0, "todo_network_common:proxy:proxy=%s:", text);
            CURLcode rc = curl_easy_setopt(curl, CURLOPT_PROXY, text);
            if (rc != CURLE_OK)
                plog_error("todo_network_common:curlopt_proxy:ret = %d, err = \"%s\", url=%s:", rc,
                           curl_easy_strerror(rc), url);
            free(text);
        }
    }
    freeProxy(proxy);
    return ok;
}

int elapsedSince(const timeval& start, long* usec) {
    timeval now;
    gettimeofday(&now, nullptr);
    long seconds = now.tv_sec - start.tv_sec;
    long micros = now.tv_usec - start.tv_usec;
    if (micros < 0) {
        --seconds;
        micros += 1000000;
    }
    *usec = micros;
    return static_cast<int>(seconds);
}

void profilePrint(const char* component, const char* slot, int32_t elapsed, const char* tag) {
    plog_perf("%s:RelativeTiming:id=%s,time=%d,type=relative:%s", component ? component : "todo",
              slot ? slot : "", elapsed, tag ? tag : "");
}

struct curl_slist* headerListOf(GHashTable* headers) {
    struct curl_slist* list = nullptr;
    if (!headers) return list;
    GHashTableIter it;
    gpointer k, v;
    g_hash_table_iter_init(&it, headers);
    while (g_hash_table_iter_next(&it, &k, &v))
        list = appendHeadersToList(static_cast<const char*>(k), static_cast<const char*>(v), list);
    return list;
}

}  // namespace

extern "C" {

LogProfile* PLOG_G_LOG_PROFILE = nullptr;
int PROFILE_DOWNLOAD_DOC = -1;
int PROFILE_PARSE_DOC = -1;
int PROFILE_REPORT_STATUS = -1;
int PROFILE_PROCESS_TODO = -1;
int PROFILE_CALL_HANDLERS = -1;

void todoProfileMark(int slot) {
    if (PLOG_G_LOG_PROFILE && slot >= 0) LogProfileMark(slot, &PLOG_G_LOG_PROFILE);
}

void todoProfileDump(int slot, const char* tag) {
    if (PLOG_G_LOG_PROFILE && slot >= 0)
        LogProfileDump(slot, tag, &PLOG_G_LOG_PROFILE, profilePrint);
}

int init_todo_client(void) {
    std::string path = qzDevicePath(kTodoConfigFile);
    todoConfigKeyFile = g_key_file_new();
    GError* error = nullptr;
    if (!g_key_file_load_from_file(todoConfigKeyFile, path.c_str(), G_KEY_FILE_NONE, &error)) {
        plog_crit("todo_network_common:TODO_CONFIG_FILE_ERROR:todoConfig=%s,error=%s:",
                  kTodoConfigFile, error ? error->message : "");
        if (error) g_error_free(error);
        g_key_file_free(todoConfigKeyFile);
        todoConfigKeyFile = nullptr;
        return -1;
    }
    int value = g_key_file_get_integer(todoConfigKeyFile, "curl", "transfer_timeout_sec", nullptr);
    if (value > 0)
        transfer_timeout_sec = value;
    else
        plog_error(
            "todo_network_common:TODO_CONFIG_FILE_ERROR:todoConfig=%s,transfer_timeout_sec_"
            "negative=%d:",
            kTodoConfigFile, value);
    value = g_key_file_get_integer(todoConfigKeyFile, "curl", "connect_timeout_msec", nullptr);
    if (value > 0)
        connect_timeout_msec = value;
    else
        plog_error(
            "todo_network_common:TODO_CONFIG_FILE_ERROR:todoConfig=%s,connect_timeout_msec_"
            "negative=%d:",
            kTodoConfigFile, value);
    // OpenSSL locks itself: the HTTP library needs no locking callbacks of ours.
    CURLcode rc = curl_global_init(CURL_GLOBAL_ALL);
    if (rc != CURLE_OK) {
        plog_crit("todo_network_common:CURL_GLOBAL_INIT:res=%d:", rc);
        return rc;
    }
    return 0;
}

void close_todo_client(void) {
    curl_global_cleanup();
    if (todoConfigKeyFile) g_key_file_free(todoConfigKeyFile);
    todoConfigKeyFile = nullptr;
}

size_t write_memory_callback(void* data, size_t size, size_t count, void* out) {
    auto* body = static_cast<TodoResponseBody*>(out);
    size_t bytes = size * count;
    // The body is counted in bytes: a NUL inside it must not cut what follows.
    if (bytes > kMaxResponseBytes || body->length > kMaxResponseBytes - bytes) {
        plog_error("todo_network_common:WRITE_MEMORY_CALLBACK_FAILED:malloc_size=%d:",
                   static_cast<int>(body->length + bytes + 1));
        return 0;
    }
    char* grown = static_cast<char*>(realloc(body->data, body->length + bytes + 1));
    if (!grown) {
        plog_error("todo_network_common:WRITE_MEMORY_CALLBACK_FAILED:malloc_size=%d:",
                   static_cast<int>(body->length + bytes + 1));
        return 0;
    }
    memcpy(grown + body->length, data, bytes);
    body->data = grown;
    body->length += bytes;
    body->data[body->length] = '\0';
    return bytes;
}

size_t header_function_callback(char* data, size_t size, size_t count, void* out) {
    size_t bytes = size * count;
    if (bytes > 4 && strncmp(data, "HTTP", 4) == 0 && out) {
        std::string line(data, bytes);
        size_t blank = line.find(' ');
        if (blank != std::string::npos)
            *static_cast<long*>(out) = strtol(line.c_str() + blank + 1, nullptr, 10);
    }
    return bytes;
}

struct curl_slist* appendHeadersToList(const char* name, const char* value,
                                       struct curl_slist* list) {
    if (!name || !value) return list;
    std::string line = std::string(name) + ":" + value;
    struct curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown) {
        plog_error("todo_network_common:appendHeadersToListFailed:reason=MemoryAllocationFailed:");
        return list;
    }
    return grown;
}

int create_curl_handle(CURL** handle, const char* url, struct curl_slist* headers,
                       TodoResponseBody* body, long* responseCode, char* errorBuffer) {
    *handle = nullptr;
    CURL* curl = curl_easy_init();
    if (!curl) {
        plog_error("todo_network_common:CURL_EASY_INIT:could_not_open,url=%s:", url);
        return 1;
    }
    CURLcode rc = CURLE_OK;
#define TODO_SETOPT(option, value, ...)                             \
    if ((rc = curl_easy_setopt(curl, option, value)) != CURLE_OK) { \
        plog_error(__VA_ARGS__);                                    \
        curl_easy_cleanup(curl);                                    \
        return 0;                                                   \
    }
    if (responseCode) {
        TODO_SETOPT(
            CURLOPT_HEADERFUNCTION, header_function_callback,
            "todo_network_common:CURL_EASY_SETOPT:setopt=CURLOPT_HEADERFUNCTION,res=%d,url=%s:", rc,
            url);
        TODO_SETOPT(CURLOPT_HEADERDATA, responseCode,
                    "todo_network_common:CURL_EASY_SETOPT:setopt=CURLOPT_HEADERDATA,res=%d,url=%s:",
                    rc, url);
    }
    TODO_SETOPT(CURLOPT_WRITEFUNCTION, write_memory_callback,
                "todo_network_common:CURL_EASY_SETOPT:setopt=CURLOPT_WRITEFUNCTION,res=%d,url=%s:",
                rc, url);
    TODO_SETOPT(CURLOPT_WRITEDATA, body,
                "todo_network_common:CURL_EASY_SETOPT:setopt=CURLOPT_WRITEDATA,res=%d,url=%s:", rc,
                url);
    TODO_SETOPT(CURLOPT_NOSIGNAL, 1L,
                "todo_network_common:CURL_EASY_SETOPT:setopt=CURLOPT_NOSIGNAL,res=%d,url=%s:", rc,
                url);
    TODO_SETOPT(CURLOPT_NOPROGRESS, 1L,
                "todo_network_common:CURL_EASY_SETOPT:setopt=CURLOPT_NOPROGRESS,res=%d,url=%s:", rc,
                url);
    TODO_SETOPT(
        CURLOPT_TIMEOUT, static_cast<long>(transfer_timeout_sec),
        "todo_network_common:CURL_EASY_SETOPT:setopt=CURLOPT_TIMEOUT,timeout=%d,res=%d,url=%s:",
        transfer_timeout_sec, rc, url);
    TODO_SETOPT(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout_msec),
                "todo_network_common:CURL_EASY_SETOPT:setopt=CURLOPT_CONNECTTIMEOUT_MS,connect_"
                "timeout_ms=%d,res=%d,url=%s:",
                connect_timeout_msec, rc, url);
    TODO_SETOPT(CURLOPT_URL, url,
                "todo_network_common:CURL_EASY_SETOPT:setopt=CURLOPT_URL,res=%d,url=%s:", rc, url);
    if (headers) {
        TODO_SETOPT(CURLOPT_HTTPHEADER, headers,
                    "todo_network_common:CURL_EASY_SETOPT:setopt=CURLOPT_HTTPHEADER,res=%d,url=%s:",
                    rc, url);
    }
    TODO_SETOPT(
        CURLOPT_ERRORBUFFER, errorBuffer,
        "todo_network_common:CURL_EASY_SETOPT:setopt=CURLOPT_ERRORBUFFER,res=%d,url=%s:", rc, url);
#undef TODO_SETOPT
    if (!setTodoProxy(curl, url)) {
        curl_easy_cleanup(curl);
        return 0;
    }
    curl_ssl_ctx_callback revoke = getRevocationSslCxtCb();
    rc = revoke ? curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, revoke) : CURLE_FAILED_INIT;
    if (rc != CURLE_OK) {
        plog_error("todo_network_common:revokeCerts:ret = %d, revokeCb = %p, err = \"%s\", url=%s:",
                   rc, reinterpret_cast<void*>(revoke), curl_easy_strerror(rc), url);
        curl_easy_cleanup(curl);
        return 0;
    }
    *handle = curl;
    return 1;
}

int download_content(const char* url, GHashTable* headers, TodoResponseBody* body) {
    struct curl_slist* list = headerListOf(headers);
    long response = 0;
    char error[CURL_ERROR_SIZE] = {0};
    CURL* curl = nullptr;
    create_curl_handle(&curl, url, list, body, &response, error);
    if (!curl) {
        curl_slist_free_all(list);
        return 0;
    }
    timeval start;
    gettimeofday(&start, nullptr);
    CURLcode rc = curl_easy_perform(curl);
    char stats[512];
    get_curl_stats(curl, stats, sizeof stats);
    plog_info("todo_get_document:todo_get_document:%s:curl_easy_perform", stats);
    int done = 0;
    if (rc != CURLE_OK) {
        plog_error("todo_get_document:DownloadContentCurlFailed:res=%d,err=%s,url=%s:", rc, error,
                   url);
    } else {
        done = 1;
        if (response == 200)
            plog_debug(0, "todo_get_document:CURL_EASY_PERFORM:response=%d,url=%s:",
                       static_cast<int>(response), url);
        else
            plog_error("todo_get_document:CURL_EASY_PERFORM:response=%d,url=%s:",
                       static_cast<int>(response), url);
    }
    curl_slist_free_all(list);
    long usec = 0;
    int sec = elapsedSince(start, &usec);
    plog_debug(0, "todo_get_document:DownloadContentMetrics:time=%ld.%06ld:Download time",
               static_cast<long>(sec), usec);
    curl_easy_cleanup(curl);
    return done;
}

char* getPathQueryFragmentFromURL(const char* url) {
    if (!url) {
        plog_error("todo_network_common:getPathQueryFragmentFromURLFailed:reason=nullURL,error=0:");
        return nullptr;
    }
    UriUriA uri;
    const char* errorPos = nullptr;
    int rc = uriParseSingleUriA(&uri, url, &errorPos);
    if (rc != URI_SUCCESS) {
        plog_error(
            "todo_network_common:getPathQueryFragmentFromURLFailed:reason=urlParsingFailed,error=%"
            "d:",
            rc);
        return nullptr;
    }
    char* out = nullptr;
    if (uri.pathHead && uri.pathHead->text.first) {
        // From the slash before the first segment to the end: path, query and fragment.
        const char* from = uri.pathHead->text.first;
        if (from > url && from[-1] == '/') --from;
        out = strdup(from);
    } else {
        plog_error(
            "todo_network_common:getPathQueryFragmentFromURLFailed:reason=cantFindURLPath,error="
            "0:");
    }
    uriFreeUriMembersA(&uri);
    return out;
}

char* get_todo_document(int count, int deviceLto, const char* reason, const char* customerID) {
    todoProfileMark(PROFILE_DOWNLOAD_DOC);
    int rc = ConEnsureConnection(0);
    if (rc != 0) {
        plog_error("todo_get_document:GetToDoFailed:reason=ensureConnectionFailed,error=%d:", rc);
        return nullptr;
    }
    rc = sipcInstallCredentials();
    if (rc != 0) {
        plog_error("todo_get_document:GetToDoFailed:reason=installCredentialsFailed,error=%d:", rc);
        return nullptr;
    }
    std::string lto = std::to_string(deviceLto), countText = std::to_string(count);
    GHashTable* params = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(params, const_cast<char*>("device_lto"), lto.data());
    g_hash_table_insert(params, const_cast<char*>("count"), countText.data());
    g_hash_table_insert(params, const_cast<char*>("reason"),
                        const_cast<char*>(reason ? reason : "none"));
    char* url = nullptr;
    rc = getUrl("cmd.get.todo.items", params, &url);
    g_hash_table_destroy(params);
    if (rc < 0 || !url) {
        record_device_metric("com.vexo33.todo", "todo_get_document", "GetUrlFailure", 1, nullptr, 0,
                             0);
        plog_error("todo_get_document:GetToDoFailed:reason=getUrlFailed,error=%d:", rc);
        free(url);
        return nullptr;
    }
    char* path = getPathQueryFragmentFromURL(url);
    GHashTable* headers = nullptr;
    rc = path ? libdeviceauth_getProxyHeaders(&headers, path, "GET", nullptr, 0, customerID) : -1;
    free(path);
    if (rc != 0 || !headers) {
        record_device_metric("com.vexo33.todo", "todo_get_document", "LibDeviceAuthFailure", 1,
                             nullptr, 0, 0);
        plog_error("todo_get_document:GetToDoFailed:reason=LibDeviceAuthFailed,error=%d:", rc);
        if (headers) g_hash_table_destroy(headers);
        free(url);
        return nullptr;
    }
    g_hash_table_insert(headers, g_strdup("X-ZKT-Reason"), g_strdup(reason ? reason : "none"));
    TodoResponseBody body{};
    int done = download_content(url, headers, &body);
    g_hash_table_destroy(headers);
    free(url);
    todoProfileDump(PROFILE_DOWNLOAD_DOC, "todoListDownloaded");
    if (!done) {
        free(body.data);
        return nullptr;
    }
    return body.data ? body.data : strdup("");
}

int parse_topic_legacy(const char* topic, TodoLegacyTopic* out) {
    memset(out, 0, sizeof *out);
    if (!topic) {
        plog_error("todo_send_item_status:NULL_ARG:todo_item_topic_is_null:");
        return 0;
    }
    out->copy = strdup(topic);
    if (!out->copy) {
        plog_error("todo_send_item_status:NULL_ARG:parse_topic_legacy:");
        return 0;
    }
    char* first = strchr(out->copy, '.');
    char* last = strrchr(out->copy, '.');
    bool ok = first && last && last > first && last[1] != '\0';
    if (ok) {
        *first = '\0';
        *last = '\0';
        ok = strcmp(out->copy, "legacy") == 0;
        out->action = first + 1;
        out->type = last + 1;
    }
    if (!ok) {
        plog_error("todo_send_item_status:BAD_TOPIC:topic=%s:", topic);
        free(out->copy);
        memset(out, 0, sizeof *out);
        return 0;
    }
    return 1;
}

int create_xml_document(xmlBufferPtr buffer, const ToDoItem* item, const TodoLegacyTopic* topic,
                        int status) {
    if (!buffer) {
        plog_error("todo_send_item_status:NULL_ARG:create_xml_document:");
        return 0;
    }
    const char* complete = nullptr;
    if (status >= 1 && status <= 3)
        complete = kCompleteStatus[status];
    else if (status == 202)
        complete = "DEVICE_FULL";
    else if (status >= 100 && status <= 299)
        complete = "FAILED";
    else if (status >= 300)
        plog_error("todo_send_item_status:BAD_COMPLETION_STATUS:status=%d:", status);
    if (!topic || !topic->type) {
        plog_error("todo_send_item_status:NULL_ARG:todo_item_legacy_type_is_null:");
        return 0;
    }
    if (!item || !getId(item)) {
        plog_error("todo_send_item_status:NULL_ARG:todo_item_id_is_null:");
        return 0;
    }
    if (!topic->action) {
        plog_error("todo_send_item_status:NULL_ARG:todo_item_legacy_action_is_null:");
        return 0;
    }
    if (!complete) {
        plog_error("todo_send_item_status:RETURN_CODE_NEGATIVE:reportStatusLegacy:");
        return 0;
    }
    xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
    if (!writer) {
        plog_error("todo_send_item_status:OUT_OF_MEMORY:reportStatusLegacy:");
        return 0;
    }
    auto bad = [](const char* x) { return reinterpret_cast<const xmlChar*>(x); };
    bool ok = xmlTextWriterStartDocument(writer, nullptr, "UTF-8", nullptr) >= 0 &&
              xmlTextWriterStartElement(writer, bad("request")) >= 0 &&
              xmlTextWriterStartElement(writer, bad("items")) >= 0 &&
              xmlTextWriterStartElement(writer, bad("item")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, bad("type"), bad(topic->type)) >= 0 &&
              xmlTextWriterWriteAttribute(writer, bad("key"), bad(getId(item))) >= 0 &&
              xmlTextWriterWriteAttribute(writer, bad("action"), bad(topic->action)) >= 0 &&
              xmlTextWriterWriteAttribute(writer, bad("complete_status"), bad(complete)) >= 0 &&
              xmlTextWriterEndDocument(writer) >= 0;
    xmlFreeTextWriter(writer);
    if (!ok) plog_error("todo_send_item_status:RETURN_CODE_NEGATIVE:reportStatusLegacy:");
    return ok ? 1 : 0;
}

int post_status_legacy(const char* url, const char* body, const char* customerID) {
    if (!body) {
        plog_error("todo_send_item_status:GetToDoFailed:reason=postDataNull,error=0:");
        return 0;
    }
    char* path = getPathQueryFragmentFromURL(url);
    GHashTable* headers = nullptr;
    int rc =
        path ? libdeviceauth_getProxyHeaders(&headers, path, "POST", body, strlen(body), customerID)
             : -1;
    free(path);
    if (rc != 0 || !headers) {
        plog_error("todo_send_item_status:GetToDoFailed:reason=LibDeviceAuthFailed,error=%d:", rc);
        if (headers) g_hash_table_destroy(headers);
        return 0;
    }
    struct curl_slist* list = headerListOf(headers);
    g_hash_table_destroy(headers);
    TodoResponseBody reply{};
    long response = 0;
    char error[CURL_ERROR_SIZE] = {0};
    CURL* curl = nullptr;
    create_curl_handle(&curl, url, list, &reply, &response, error);
    int done = 0;
    // Addresses and posted documents carry personal data: they stay out of the log.
    if (curl && curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body) != CURLE_OK) {
        plog_error(
            "todo_send_item_status:CURL_EASY_SETOPT:setopt=CURLOPT_POSTFIELDS,res=%d,url=%s,post=%"
            "s:",
            1, "<url>", "<document>");
    } else if (curl) {
        CURLcode perform = curl_easy_perform(curl);
        char stats[512];
        get_curl_stats(curl, stats, sizeof stats);
        plog_info("todo_send_item_status:post_status_legacy:%s:curl_easy_perform", stats);
        if (perform != CURLE_OK) {
            plog_error("todo_send_item_status:PostStatusCurlFailed:res=%d,err=%s,url=%s,post=%s:",
                       perform, error, "<url>", "<document>");
        } else {
            done = 1;
            if (response == 200)
                plog_debug(0, "todo_send_item_status:CURL_EASY_PERFORM:response=%d,url=%s,post=%s:",
                           static_cast<int>(response), "<url>", "<document>");
            else
                plog_error("todo_send_item_status:CURL_EASY_PERFORM:response=%d,url=%s,post=%s:",
                           static_cast<int>(response), "<url>", "<document>");
        }
    }
    if (curl) curl_easy_cleanup(curl);
    curl_slist_free_all(list);
    free(reply.data);
    return done;
}

bool reportStatusLegacy(const ToDoItem* item, int status, const char* description) {
    if (!item) {
        plog_error("todo_send_item_status:NULL_ARG:todo_item_is_null:");
        return false;
    }
    TodoLegacyTopic topic;
    if (!parse_topic_legacy(getTopic(item), &topic)) return false;
    xmlBufferPtr buffer = xmlBufferCreate();
    bool ok = create_xml_document(buffer, item, &topic, status) == 1;
    char* url = nullptr;
    if (ok) {
        GHashTable* params = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(params, const_cast<char*>("todoItemReferenceId"), nullptr);
        int rc = getUrl("cmd.remove.todo.items", params, &url);
        g_hash_table_destroy(params);
        if (rc < 0 || !url) {
            plog_error("todo_send_item_status:ReportToDoStatusFailed:reason=getUrlFailed,error=%d:",
                       rc);
            ok = false;
        }
    }
    if (ok) {
        int rc = ConEnsureConnection(0);
        if (rc != 0) {
            plog_error(
                "todo_send_item_status:ReportToDoStatusFailed:reason=ensureConnectionFailed,error=%"
                "d:",
                rc);
            ok = false;
        }
    }
    if (ok) {
        const ToDoCookie* cookie = getCookieFromItem(item);
        ok = post_status_legacy(url, reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                                cookie ? cookie->customerID : nullptr) == 1;
    }
    if (ok)
        plog_debug(0,
                   "todo_send_item_status:DESCRIPTION:status=%d,topic=%s,description=%s:", status,
                   getTopic(item), description ? description : "");
    if (buffer) xmlBufferFree(buffer);
    free(topic.copy);
    free(url);
    return ok;
}

}  // extern "C"

// Catalog requests: the loopback HTTP endpoint with its token check, the host's direct
// transactions, and the worker records that hold one script VM per thread.
#include <civetweb.h>
#include <cjson/cJSON.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <metricrec.h>
#include <openssl/crypto.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ccat_internal.h"

namespace {

constexpr const char* kDefaultErrorJson = "{\"error\":\"Script execution failed\",\"errCode\":-1}";
// Counts the whole name with its prefix: "process_/" takes 9 characters, which leaves 54 for the
// rest of the path.
constexpr size_t kHandlerNameMax = 63;
// 16 MiB, that is 16777216 bytes. readBody accepts a body of exactly this size and refuses one
// byte more.
constexpr long long kBodyLimit = 16 * 1024 * 1024;

// Builds the name of the Lua global to call. "process_" with the URI "/x" and "process_/" with the
// path "x" both give "process_/x", so HTTP requests and direct transactions reach the same
// handlers. A longer name is cut, not refused, and then looked up in its cut form.
std::string handlerName(const char* format, const char* path) {
    std::string name = std::string(format) + path;
    if (name.size() > kHandlerNameMax) name.resize(kHandlerNameMax);
    return name;
}

// Message and detail are joined and printed as one JSON string, so quotes or line breaks in a Lua
// error cannot break the reply. If cJSON runs out of memory, an empty string is sent instead. A
// null detail adds nothing.
void sendErrorReply(mg_connection* connection, int code, const char* message, const char* detail) {
    const std::string text = std::string(message) + (detail ? detail : "");
    cJSON* item = cJSON_CreateString(text.c_str());
    char* quoted = item ? cJSON_PrintUnformatted(item) : nullptr;
    cJSON_Delete(item);
    mg_printf(connection,
              "HTTP/1.1 %d %s Error\r\nContent-Type: application/json\r\n\r\n{ \"Error\": %s }\n",
              code, code == 400 ? "Client" : "Server", quoted ? quoted : "\"\"");
    free(quoted);
}

// Replies with the worker's code, or the given one when no script has set it.
int codeOr(const CatalogWorker* worker, int fallback) {
    return worker && worker->httpStatusCode != 0 ? worker->httpStatusCode : fallback;
}

// With no token loaded every request is refused. Headers of another name or without a value are
// passed over, and a wrong AuthToken header does not end the search, so a later matching one is
// still accepted.
bool authorised(const mg_request_info* info) {
    if (!ccat::g_authToken) return false;
    for (int i = 0; i < info->num_headers; ++i) {
        const char* name = info->http_headers[i].name;
        const char* value = info->http_headers[i].value;
        if (!name || strcmp(name, "AuthToken") != 0 || !value) continue;
        // The lengths must agree first, because CRYPTO_memcmp reads g_authTokenLength bytes from
        // both sides. It takes the same time wherever the bytes differ, so the reply time does not
        // show how much of a token matched; strcmp would lose that.
        if (strlen(value) == static_cast<size_t>(ccat::g_authTokenLength) &&
            CRYPTO_memcmp(value, ccat::g_authToken, ccat::g_authTokenLength) == 0)
            return true;
    }
    return false;
}

bool readBody(mg_connection* connection, const mg_request_info* info, std::string& body) {
    // Refuses an oversized body by its declared length before reading any of it. civetweb reports
    // -1 when the length is unknown, which passes here, so the loop counts what really arrives as
    // well.
    if (info->content_length > kBodyLimit) return false;
    char buffer[8192];
    for (int n; (n = mg_read(connection, buffer, sizeof buffer)) > 0;) {
        body.append(buffer, static_cast<size_t>(n));
        if (static_cast<long long>(body.size()) > kBodyLimit) return false;
    }
    return true;
}

// Pushes the handler's first argument: the body of a POST, else the query variable "q".
void pushRequestArgument(lua_State* vm, const mg_request_info* info, const std::string& body) {
    if (info->request_method && strcmp(info->request_method, "POST") == 0) {
        ccat_reqtext("rc:reqtext::%.*s (%s:%s:%d)", static_cast<int>(body.size()), body.c_str(),
                     __FILE__, __func__, __LINE__);
        // Pushed with its length, so zero bytes inside the body reach the script.
        lua_pushlstring(vm, body.data(), body.size());
        return;
    }
    const char* query = info->query_string;
    if (query) {
        const size_t length = strlen(query);
        // Decoding never makes a value longer than the query it came from, so the length of the
        // query plus one for the terminator is enough for mg_get_var.
        std::string value(length + 1, '\0');
        int n = mg_get_var(query, length, "q", value.data(), value.size());
        if (n >= 0) {
            lua_pushlstring(vm, value.data(), static_cast<size_t>(n));
            return;
        }
    }
    // Reached when there is no query or no "q" in it. Something must be pushed on every path,
    // because the lua_pcall that follows counts on two arguments.
    lua_pushnil(vm);
}

// Pushes exactly one value, the handler's second argument.
void pushProfile(lua_State* vm) {
    bool isSet = false;
    const std::string profile = ccat::activeProfile(&isSet);
    if (isSet)
        lua_pushstring(vm, profile.c_str());
    else
        lua_pushnil(vm);
}

// Runs the handler on an authorised request under the switch lock's read side.
void serveRequest(mg_connection* connection, const mg_request_info* info, CatalogWorker* worker,
                  CatalogContext* context, const std::string& body) {
    lua_State* vm = worker->vm;
    // The stack height is kept so that each lua_settop(base) drops whatever the calls left. The VM
    // lives as long as its thread, and leftovers would pile up from request to request.
    const int base = lua_gettop(vm);
    const std::string handler = handlerName("process_", info->local_uri ? info->local_uri : "/");
    char* openError = nullptr;
    // The scripts open the catalog for each request and close it below, so no handler keeps it
    // open between requests, when a swap may rename the file.
    if (ccat::openDbConnection(vm, &openError) != 0) {
        free(openError);
        sendErrorReply(connection, 500, "Failed to open db", "");
    } else {
        lua_getglobal(vm, handler.c_str());
        if (lua_isnil(vm, -1)) {
            plog_error("rc:nlch:handler=%s:no callback handler available for specified path",
                       handler.c_str());
            sendErrorReply(connection, 500, "missing function ", handler.c_str());
        } else {
            pushRequestArgument(vm, info, body);
            pushProfile(vm);
            const double t0 = ccat::perfClock();
            // Two arguments, two results: the status line text ends up at -2 and the reply body at
            // -1. On an error a single message is left at -1 instead.
            const int status = lua_pcall(vm, 2, 2, 0);
            const double t1 = ccat::perfClock();
            if (status != 0) {
                const char* text = lua_tostring(vm, -1);
                // Runs before the reply so that codeOr can use an http_status_code the script put
                // in its error. Without one the code stays 0 and 500 is sent.
                ccat::parseScriptError(text, worker);
                plog_error("rc:lwsf:http_code=%d,handler=%s,luaerr=%s(%d):worker script failed: %s",
                           worker->httpStatusCode, handler.c_str(), ccat::luaStatusName(status),
                           status, text ? text : "");
                sendErrorReply(connection, codeOr(worker, 500),
                               "Failed to execute handler: ", text ? text : "");
            } else if (!lua_isstring(vm, -1)) {
                plog_error("rc:lwsrn:handler=%s,script=%s:worker script returned non-string",
                           handler.c_str(), ccat::kWorkerScript);
                sendErrorReply(connection, 500, "Script execution failed", "");
            } else {
                size_t length = 0;
                const char* reply = lua_tolstring(vm, -1, &length);
                // A handler that returns nil as its first result gets "200 OK"; otherwise its text
                // follows "HTTP/1.1 " as it stands, as in "404 Not Found".
                const char* statusText = lua_isstring(vm, -2) ? lua_tostring(vm, -2) : "200 OK";
                mg_printf(
                    connection,
                    "HTTP/1.1 %s\r\ncontent-length: %d\r\nContent-Type: application/json\r\n\r\n",
                    statusText, static_cast<int>(length));
                mg_write(connection, reply, length);
                if (ccat_perf_on()) {
                    plog_perf("rc:script:path=%s,time=%f:", handler.c_str(), t1 - t0);
                    plog_perf("rc:write:path=%s,time=%f:", handler.c_str(), ccat::perfClock() - t1);
                }
            }
        }
        // Comes after the write, because reply points into a string that Lua keeps only while it
        // is on the stack.
        lua_settop(vm, base);
    }
    // Reached on every path, also when the open failed or no handler was found. A failure to close
    // is only logged, since the reply has gone out by then.
    lua_getglobal(vm, "close_db_connection");
    int rv = lua_pcall(vm, 0, 0, 0);
    if (rv != 0) plog_error("rc:lwsf:rv = %d:Close db failed", rv);
    lua_settop(vm, base);
    plog_debug(0, "rc:cldb:dbrc=close:");
    (void)context;
}

// Returns 1 on every path, which tells civetweb that the request has been answered. The order
// matters: token, body, lock, script. The worker is the record that newWorkerThread made for this
// thread and may be null.
int request_callback(mg_connection* connection, void* data) {
    auto* context = static_cast<CatalogContext*>(data);
    auto* worker = static_cast<CatalogWorker*>(mg_get_thread_pointer(connection));
    const mg_request_info* info = mg_get_request_info(connection);
    // Each request is answered with the codes its own script errors report, never with those an
    // earlier request left on this thread's worker.
    if (worker) {
        worker->sqlite3Code = 0;
        worker->httpStatusCode = 0;
    }
    // Checked before the body is read, so a caller without the token cannot make the service
    // buffer up to 16 MiB.
    if (!authorised(info)) {
        sendErrorReply(connection, 401, "Unauthorized request.", "");
        plog_error("rc:request_callback:Unauthorized request!:");
        record_device_metric("ccat", "http_request_handler", "unauthorized_client_request", 1,
                             nullptr, 0, 0);
        return 1;
    }
    std::string body;
    // The body is read before the lock is taken; a slow sender would otherwise hold the read side
    // and keep re_init_db_data waiting for the write side.
    if (!readBody(connection, info, body)) {
        sendErrorReply(connection, 400, "Request body too large", "");
        return 1;
    }
    // Tries without waiting: during a swap the client gets 503 at once and the server thread is
    // free again.
    int lockResult = pthread_rwlock_tryrdlock(&context->switchLock);
    if (lockResult != 0 || ccat::g_switching.load()) {
        plog_error("rc:nws:lockResult = %d:DB is being switched hence request can't be processed",
                   lockResult);
        sendErrorReply(connection, codeOr(worker, 503), "DB Re-Initializing", "");
        // The lock may have been obtained with the flag still raised, just after the swap released
        // it. It is given back only in that case, since unlocking a lock that was not taken is
        // undefined.
        if (lockResult == 0) pthread_rwlock_unlock(&context->switchLock);
        return 1;
    }
    // The script is checked for changes on each request, so an updated worker script takes effect
    // without a restart.
    if (!worker || ccat::reloadWorkerIfChanged(worker, context) != 0) {
        plog_error("rc:nws::no worker script available to service request");
        sendErrorReply(connection, codeOr(worker, 500), "Bad Lua script", "");
    } else {
        serveRequest(connection, info, worker, context, body);
    }
    int err = pthread_rwlock_unlock(&context->switchLock);
    if (err != 0) plog_error("rc:nws:err=%d:pthread_rwlock_unlock() failed", err);
    return 1;
}

// civetweb passes 1 for the threads that serve requests; other threads get no worker. What is
// returned here comes back through mg_get_thread_pointer and, at the end of the thread, in
// dyingWorkerThread.
void* newWorkerThread(const mg_context* server, int threadType) {
    if (threadType != 1) return nullptr;
    auto* context = static_cast<CatalogContext*>(mg_get_user_data(server));
    // calloc leaves vm null, both codes 0 and scriptMtime 0, and 0 is what makes the first load
    // happen.
    auto* worker = static_cast<CatalogWorker*>(calloc(1, sizeof(CatalogWorker)));
    // The result can be ignored: a worker whose script did not load keeps scriptMtime 0, and
    // request_callback tries again on the next request.
    if (worker) ccat::reloadWorkerIfChanged(worker, context);
    return worker;
}

void dyingWorkerThread(const mg_context*, int, void* data) {
    auto* worker = static_cast<CatalogWorker*>(data);
    if (!worker) return;
    ccat::closeScriptVm(worker->vm);
    free(worker);
}

// Copies the error text from its first "{", or the whole text without one.
char* errorJson(const char* text) {
    if (!text) return strdup(kDefaultErrorJson);
    const char* brace = strchr(text, '{');
    return strdup(brace ? brace : text);
}

}  // namespace

namespace ccat {

// Takes the codes from JSON inside the error text: 'a.lua:7: {"http_status_code":404}' sets
// httpStatusCode to 404 and sqlite3Code to 0. Text without parseable JSON leaves both fields as
// they were, which is why callers clear them before each request.
void parseScriptError(const char* text, CatalogWorker* worker) {
    if (!worker || !text) return;
    const char* brace = strchr(text, '{');
    if (!brace) return;
    cJSON* json = cJSON_Parse(brace);
    if (!json) return;
    const cJSON* http = cJSON_GetObjectItemCaseSensitive(json, "http_status_code");
    const cJSON* sql = cJSON_GetObjectItemCaseSensitive(json, "sqlite3_code");
    worker->httpStatusCode = cJSON_IsNumber(http) ? http->valueint : 0;
    worker->sqlite3Code = cJSON_IsNumber(sql) ? sql->valueint : 0;
    cJSON_Delete(json);
}

// Returns the lua_pcall status, 0 on success. errorText is written only on failure and then holds
// a copy the caller must free, so callers start it at null. The stack is left at the height it
// had.
int openDbConnection(lua_State* vm, char** errorText) {
    const int base = lua_gettop(vm);
    lua_getglobal(vm, "open_db_connection");
    int status = lua_pcall(vm, 0, 0, 0);
    if (status != 0) {
        const char* text = lua_tostring(vm, -1);
        if (errorText) *errorText = safeStrdup(text);
        plog_error("open_db_connection:Error in open db:msg=%s:", text ? text : "");
    }
    lua_settop(vm, base);
    return status;
}

// Returns 0 when the worker has a VM to use. If the script cannot be stat'ed it returns 1 even
// though an earlier VM may still be there, and leaves that VM in place.
int reloadWorkerIfChanged(CatalogWorker* worker, CatalogContext* context) {
    struct stat info {};
    const std::string script = devicePath(kWorkerScript);
    if (stat(script.c_str(), &info) != 0) {
        plog_error("lw:sf:errno=%s(%d),script=%s:failed to stat worker script",
                   plog_errno_name(errno), errno, kWorkerScript);
        return 1;
    }
    // Only a newer modification time causes a load; a script replaced by one with an older time is
    // not picked up.
    if (worker->scriptMtime < info.st_mtime) {
        if (worker->scriptMtime != 0)
            plog_info("lw:sf:script=%s:reloading worker script", kWorkerScript);
        closeScriptVm(worker->vm);
        worker->vm = createScriptVm(kWorkerScript, context, worker, kCatalogDb, kCatalogSchema);
        // Recorded only when the VM was created, so a script that failed to load is tried again on
        // the next call. The time was taken before loading, so a script saved with a later time
        // during the load is seen as newer next time.
        if (worker->vm) worker->scriptMtime = static_cast<int32_t>(info.st_mtime);
    }
    return worker->vm ? 0 : 1;
}

// The context is passed twice: as user data, which newWorkerThread reads to build its VM, and as
// handler data for request_callback. It must outlive the server. Returns null if the server cannot
// start.
mg_context* startEndpoint(CatalogContext* context) {
    mg_init_library(0);
    mg_callbacks callbacks{};
    callbacks.init_thread = newWorkerThread;
    callbacks.exit_thread = dyingWorkerThread;
    std::string ports = "127.0.0.1:9101";
#ifdef CCAT_TEST_SEAM
    if (const char* port = getenv("CCAT_TEST_PORT")) ports = std::string("127.0.0.1:") + port;
#endif
    // Four threads give at most four script VMs here, each used by its own thread, since a
    // lua_State must not be run by two threads at once. The timeout is 30 seconds.
    const char* options[] = {"listening_ports",    ports.c_str(), "num_threads", "4",
                             "request_timeout_ms", "30000",       nullptr};
    mg_context* server = mg_start(&callbacks, context, options);
    if (!server) {
        // The library's start is counted: a failed start gives its count back.
        mg_exit_library();
        return nullptr;
    }
    // "**" matches every path, so unknown ones also reach request_callback and are reported there
    // as a missing function.
    mg_set_request_handler(server, "**", request_callback, context);
    return server;
}

}  // namespace ccat

// Makes the same record as the endpoint's threads have, for a caller that uses transaction
// directly. Null means no memory; a worker whose script did not load is still returned with a null
// vm, and transaction then returns null. Release it with close_new_perm_callback_thread.
extern "C" CatalogWorker* init_new_perm_callback_thread(CatalogContext* context) {
    auto* worker = static_cast<CatalogWorker*>(calloc(1, sizeof(CatalogWorker)));
    if (!worker) return nullptr;
    struct stat info {};
    // Read before the script is loaded, so a change during the load leaves the older time recorded
    // and not the newer one.
    const bool known = stat(ccat::devicePath(ccat::kWorkerScript).c_str(), &info) == 0;
    worker->vm = ccat::createScriptVm(ccat::kWorkerScript, context, worker, ccat::kCatalogDb,
                                      ccat::kCatalogSchema);
    if (worker->vm && known) worker->scriptMtime = static_cast<int32_t>(info.st_mtime);
    return worker;
}

extern "C" int close_new_perm_callback_thread(CatalogWorker* worker) {
    if (worker) {
        ccat::closeScriptVm(worker->vm);
        free(worker);
    }
    plog_info("ccat:close_ccat::Successfully cleared thread data");
    return 0;
}

// Runs one handler on the worker's VM and returns its text in memory the caller must free. Script
// failures come back as JSON or as the error text, with the codes left in the worker; null means a
// missing argument, no VM or no memory. A worker must not be used by two threads at once.
extern "C" char* transaction(CatalogWorker* worker, const char* path, const char* request) {
    if (!worker || !path || !request || !worker->vm) return nullptr;
    worker->sqlite3Code = 0;
    worker->httpStatusCode = 0;
    lua_State* vm = worker->vm;
    const int base = lua_gettop(vm);
    const std::string handler = handlerName("process_/", path);
    char* result = nullptr;
    char* openError = nullptr;
    if (ccat::openDbConnection(vm, &openError) != 0) {
        ccat::parseScriptError(openError, worker);
        result = errorJson(openError);
        free(openError);
    } else {
        plog_debug(0, "jni_tr:tr:dbtr=open:");
        lua_getglobal(vm, handler.c_str());
        if (lua_isnil(vm, -1)) {
            plog_error("jni_tr:nlch:handler=%s:no callback handler available for specified path",
                       handler.c_str());
            result = strdup("{\"error\":\"Bad Transaction Type\",\"errCode\":-1}");
        } else {
            // Read up to its first zero byte, unlike the body of an HTTP request, which is passed
            // with its length.
            lua_pushstring(vm, request);
            pushProfile(vm);
            const double t0 = ccat::perfClock();
            const int status = lua_pcall(vm, 2, 2, 0);
            if (status != 0) {
                const char* text = lua_tostring(vm, -1);
                ccat::parseScriptError(text, worker);
                result = errorJson(text);
                plog_error("jni_tr:lwsf:handler=%s,luaerr=%s(%d):return: %s", handler.c_str(),
                           ccat::luaStatusName(status), status, result ? result : "null");
            } else if (!lua_isstring(vm, -1)) {
                plog_error("jni_tr:lwsrn:handler=%s:worker script returned non-string",
                           handler.c_str());
                result = strdup(kDefaultErrorJson);
            } else {
                size_t length = 0;
                const char* text = lua_tolstring(vm, -1, &length);
                // The text is copied out because Lua owns it and may free it once lua_settop drops
                // it. Lua strings carry a length, so the terminator is added for C callers.
                result = static_cast<char*>(malloc(length + 1));
                if (result) {
                    memcpy(result, text, length);
                    result[length] = '\0';
                }
                if (ccat_perf_on()) {
                    plog_perf("jni_tr:script:path=%s,time=%f:", handler.c_str(),
                              ccat::perfClock() - t0);
                    plog_perf("jni_tr:write:path=%s,time=%f:", handler.c_str(), 0.0);
                }
            }
        }
    }
    lua_settop(vm, base);
    lua_getglobal(vm, "close_db_connection");
    // The close runs after failures too. Its own error is dropped, and the lua_settop that follows
    // removes the message.
    lua_pcall(vm, 0, 0, 0);
    lua_settop(vm, base);
    plog_debug(0, "jni_tr:tr:dbtr=close:");
    return result;
}

// Shared pieces of the catalog service: fixed paths, process-wide state and the operations
// that the service's units call on each other.
#pragma once

#include <contentcatalog.h>
#include <plog.h>

#include <atomic>
#include <cstdint>
#include <string>

// Debug lines of the request texts and the performance lines.
#define CCAT_REQTEXT_BIT 0x2000u
#define ccat_reqtext(format, ...) \
    PLOG_LINE(g_vexo33_log_mask, CCAT_REQTEXT_BIT, LOG_DEBUG, "D", format, ##__VA_ARGS__)
#define ccat_perf_on() ((g_vexo33_log_mask & PLOG_PERF) != 0)

namespace ccat {

inline constexpr const char* kCatalogDb = "/var/local/cc.db";
inline constexpr const char* kDcmDb = "/var/local/dcm.db";
inline constexpr const char* kInactiveDir = "/var/local/cc";
inline constexpr const char* kCatalogSchema = "/usr/share/cc/cc.sqls";
inline constexpr const char* kDcmSchema = "/usr/share/cc/dcm.sqls";
inline constexpr const char* kInitScript = "/usr/lib/ccat/init.lua";
inline constexpr const char* kWorkerScript = "/usr/lib/ccat/worker.lua";
inline constexpr const char* kFormatFolder = "/usr/share/ccat/resources/locales";
inline constexpr const char* kCollationPrefs =
    "/var/local/java/prefs/com.quorin.ebook.framework/collation.json";
inline constexpr const char* kDbChangedFile = "/var/local/java/prefs/db_changed_event_params";
inline constexpr const char* kSyncToken = "/var/local/archive/lastSyncTime.conf";
inline constexpr const char* kService = "com.vexo33.ccat";

// How long a connection of the catalog's own waits for another connection's lock: as long as the
// request threads' connections wait.
inline constexpr int kBusyTimeoutMs = 5000;

// A fixed device path as this process opens it (below the test root in test builds).
std::string devicePath(const char* path);

// Process-wide state.
extern std::atomic<int> g_switching;
std::string activeProfile(bool* isSet);
void setActiveProfileId(const char* id);
extern const char* g_authToken;
extern int g_authTokenLength;
// The HTTP server, once it listens.
extern struct mg_context* g_endpoint;

// The change notifier's record.
struct ChangeNotifier {
    int readFd = -1;
    SipcHandleStruct* handle = nullptr;
    std::atomic<int> delaySeconds{3};
    // The clock in microseconds (ok set false when it failed); null: the monotonic clock. Tests
    // put a clock of their own here.
    int64_t (*clockMicros)(bool* ok) = nullptr;
    // Set, followed by a notice to wake it, to end the notifier's thread.
    std::atomic<bool> stopping{false};
};
void* changeNotifierMain(void* notifier);
void onScannerEvent(SipcHandleStruct* handle, const char* eventName, SipcEventHandleStruct* event,
                    void* notifier);
void onFrameworkStarted(SipcHandleStruct* handle, const char* eventName,
                        SipcEventHandleStruct* event, void* data);
int db_changed_lua(lua_State* vm);

// Scripts.
lua_State* createScriptVm(const char* script, CatalogContext* context, CatalogWorker* worker,
                          const char* dbPath, const char* schemaPath);
void closeScriptVm(lua_State* vm);
const char* luaStatusName(int status);
double perfClock();

// Requests.
void parseScriptError(const char* text, CatalogWorker* worker);
int openDbConnection(lua_State* vm, char** errorText);
int reloadWorkerIfChanged(CatalogWorker* worker, CatalogContext* context);
struct mg_context* startEndpoint(CatalogContext* context);

// Databases.
enum class Database { Catalog, DeviceContentManager };
void validateDatabase(CatalogContext* context, Database which);

// Collation.
void execCatalogSql(sqlite3* connection, CatalogContext* context, const char* sql,
                    bool withFunctions, const char* boundValue);
int registerCollationFunctions(sqlite3* connection, CatalogContext* context);
// Sets the process locale to `locale` in every category but LC_NUMERIC, which stays "C", so the
// catalog's numbers (its JSON, its SQL, its scripts) keep one form whatever the locale. Gives the
// collate category's locale afterwards, "" when the C library knows no such locale (nothing
// changed then).
std::string followLocale(const char* locale);

}  // namespace ccat

// The package daemon's request types, its prioritised queue and worker thread, the user-store
// wait, the messaging surface and the command runner.
#include <cjson/cJSON.h>
#include <deviceutil.h>
#include <keyset.h>
#include <libintl.h>
#include <metricrec.h>
#include <plog.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <testroot.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "packinstall_internal.h"
#include "sipc_caller.h"

extern "C" char** environ;
// Handlers of the request types (package work, font screen).
extern "C" {
int preProcessStartupRequestHandle(CpdRequest* request);
int preProcessUserStoreAvailableRequestHandle(CpdRequest* request);
int preProcessRequestDefaultHandle(CpdRequest* request);
int preProcessRescanRequestHandle(CpdRequest* request);
int processFullScanRequestHandle(CpdRequest* request);
int processRemountRequestHandle(CpdRequest* request);
int processSkipChecksumRequestHandle(CpdRequest* request);
int processScanFontRequestHandle(CpdRequest* request);
int processUpdatePrestepRequestHandle(CpdRequest* request);
int processUpdateFontRequestHandle(CpdRequest* request);
int processInstallKeyboardRequestHandle(CpdRequest* request);
int processInstallTtsRequestHandle(CpdRequest* request);
int postProcessFullScanRequestHandle(CpdRequest* request, int status);
int postProcessRescanRequestHandle(CpdRequest* request, int status);
int postProcessScanFontRequestHandle(CpdRequest* request, int status);
int postProcessUpdatePrestepRequestHandle(CpdRequest* request, int status);
int postProcessRestartRequestHandle(CpdRequest* request, int status);
int postProcessInstallKeyboardRequestHandle(CpdRequest* request, int status);
int postProcessInstallTtsRequestHandle(CpdRequest* request, int status);
}

namespace {

const CpdRequestType kTypes[] = {
    {0, 0, 0, preProcessStartupRequestHandle, nullptr, nullptr},
    {1, 1, 1, preProcessUserStoreAvailableRequestHandle, nullptr, nullptr},
    {2, 0, 0, preProcessRequestDefaultHandle, processFullScanRequestHandle,
     postProcessFullScanRequestHandle},
    {3, 0, 0, preProcessRequestDefaultHandle, processRemountRequestHandle,
     postProcessFullScanRequestHandle},
    {4, 0, 0, preProcessRequestDefaultHandle, processSkipChecksumRequestHandle,
     postProcessFullScanRequestHandle},
    {5, 1, 1, preProcessRescanRequestHandle, processFullScanRequestHandle,
     postProcessRescanRequestHandle},
    {6, 2, 0, preProcessRequestDefaultHandle, processScanFontRequestHandle,
     postProcessScanFontRequestHandle},
    {7, 2, 0, preProcessRequestDefaultHandle, processUpdatePrestepRequestHandle,
     postProcessUpdatePrestepRequestHandle},
    {8, 2, 0, preProcessRequestDefaultHandle, processUpdateFontRequestHandle,
     postProcessRestartRequestHandle},
    {9, 2, 0, preProcessRequestDefaultHandle, processInstallKeyboardRequestHandle,
     postProcessInstallKeyboardRequestHandle},
    {10, 2, 0, preProcessRequestDefaultHandle, processInstallTtsRequestHandle,
     postProcessInstallTtsRequestHandle},
};

constexpr int kUserStoreWaitSeconds = 1800;
constexpr int kTries = 3;

// The queue: sorted by priority, first come first served within one priority. It lives until
// the process ends: the worker thread waits on it then, so it is never destroyed.
struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::list<CpdRequest*> requests;
};
Queue& g_queue = *new Queue;

// The user-store wait, kept for the life of the process for the same reason.
struct UserStoreWait {
    std::mutex mutex;
    std::condition_variable signal;
    bool signalled = false;
};
UserStoreWait& g_userStore = *new UserStoreWait;

SipcHandleStruct* g_handle = nullptr;
KrDB* myKrDBHandle = nullptr;
KrKeySet* myKrConfig = nullptr;
int g_fontsMountedState = 0;

char* dupOrNull(const char* text) {
    return text ? strdup(text) : nullptr;
}

CpdRequest* popRequest() {
    std::unique_lock<std::mutex> lock(g_queue.mutex);
    g_queue.ready.wait(lock, [] { return !g_queue.requests.empty(); });
    CpdRequest* request = g_queue.requests.front();
    g_queue.requests.pop_front();
    return request;
}

timespec now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

void logDuration(const char* operation, const timespec& start) {
    plog_debug(0, "voruvidevedo:Metrics:Operation:%s,TimeTaken:%lums:", operation,
               static_cast<unsigned long>(computeTimeDifferenceInMillis(now(), start)));
}

bool readUserStoreAvailable(int* available) {
    return SipcGetIntProperty(g_handle, "com.vexo33.volumd", "userstoreIsAvailable", available) ==
           0;
}

bool safeLanguage(const char* language) {
    static const std::regex pattern("[A-Za-z0-9_-]+");
    return language && std::regex_match(language, pattern);
}

// A bundle path from the bus must name a file of the user store.
bool safeBundlePath(const char* path) {
    if (!path || strncmp(path, "/mnt/us/", 8) != 0) return false;
    std::string rest = path + 8;
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        if (rest.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

namespace cpd {

std::string devicePath(const char* path) {
    return qzDevicePath(path);
}
SipcHandleStruct* handle() {
    return g_handle;
}
void setHandle(SipcHandleStruct* handle) {
    g_handle = handle;
}
void setFontsMounted(int state) {
    g_fontsMountedState = state;
}

std::string fontUpdateFile() {
    const KrKey* key =
        myKrConfig ? krLookupByName(myKrConfig, "system/daemon/voruvidevedo/FONT_UPDATE_FILE")
                   : nullptr;
    const char* value = key ? krKeyString(key) : nullptr;
    return value && *value ? devicePath(value) : std::string();
}

bool callerTrusted(SipcHandleStruct* handle) {
    return sipccaller::isRootOrOwnUser(handle);
}

int runCommand(std::initializer_list<const char*> words) {
    std::vector<const char*> argv(words);
    argv.push_back(nullptr);
    return execSystemCmd(argv.data());
}

void recordMetric(const char* source, const char* name, int count) {
    record_device_metric("ContentPack", source, name, count, nullptr, 0, 0);
}

}  // namespace cpd

extern "C" const CpdRequestType* getCpdRequestTypeById(int id) {
    if (id < 0 || id > CPD_INSTALL_TTS) {
        plog_error("def:getCpdRequestTypeById:ReqId=%d:Invalid request id", id);
        return nullptr;
    }
    return &kTypes[id];
}

extern "C" CpdRequest* createRequest(const char* bundlePath, const char* language, int typeId) {
    const CpdRequestType* type = getCpdRequestTypeById(typeId);
    if (!type) {
        plog_error("def:createRequest:ReqId:%d:Invalid Cpd request type", typeId);
        return nullptr;
    }
    auto* request = static_cast<CpdRequest*>(calloc(1, sizeof(CpdRequest)));
    if (!request) {
        plog_error("def:createRequest:size=%d:Failed memory allocation", 12);
        return nullptr;
    }
    request->bundlePath = dupOrNull(bundlePath);
    request->language = dupOrNull(language);
    request->type = type;
    plog_debug(0, "voruvidevedo:createRequest:Bp:%s,Lang:%s,requestType:%d:Creating request",
               bundlePath ? bundlePath : "", language ? language : "", typeId);
    return request;
}

extern "C" void freeRequest(CpdRequest* request) {
    if (!request) return;
    plog_debug(0, "voruvidevedo:freeRequest:Bp:%s,Lang:%s,requestType:%d:Freeing request",
               request->bundlePath ? request->bundlePath : "",
               request->language ? request->language : "", request->type ? request->type->id : -1);
    free(request->bundlePath);
    free(request->language);
    free(request);
}

extern "C" int requestPriorityComparator(const CpdRequest* a, const CpdRequest* b) {
    if (a->type->priority > b->type->priority) return 1;
    if (a->type->priority < b->type->priority) return -1;
    return 0;
}

extern "C" int pushCpdRequest(CpdRequest* request) {
    if (!request) return 0;
    plog_info(
        "def:pushCpdRequest:Bp:%s,Lang:%s,requestType:%d:Inserting new voruvidevedo request in "
        "queue",
        request->bundlePath ? request->bundlePath : "", request->language ? request->language : "",
        request->type->id);
    {
        std::lock_guard<std::mutex> lock(g_queue.mutex);
        auto at = g_queue.requests.begin();
        while (at != g_queue.requests.end() && requestPriorityComparator(*at, request) <= 0) ++at;
        g_queue.requests.insert(at, request);
    }
    g_queue.ready.notify_one();
    return 0;
}

extern "C" void processCpdRequest(CpdRequest* request) {
    const timespec start = now();
    int status = 1;
    bool post = true;
    for (int tries = kTries; tries > 0;) {
        if (!request->type->preProcess) {
            post = false;
            break;
        }
        const int decision = request->type->preProcess(request);
        if (decision == CPD_SKIP) {
            status = 6;
            break;
        }
        if (decision == CPD_STOP) {
            post = false;
            break;
        }
        status = request->type->process ? request->type->process(request) : 1;
        if (status == 0 || status == 1 || status == 4 || status == 6) {
            plog_info("def:install_cp:Errorcode:%d:ContentPack installation post processing",
                      status);
            break;
        }
        plog_warn("def:install_cp:Retry:%d,Error:%d:ContentPack installation retrying", tries,
                  status);
        if (--tries == 0 && status == 2) cpd::removeFontBins();
    }
    if (post && request->type->postProcess) request->type->postProcess(request, status);
    logDuration("processCpdRequest", start);
}

extern "C" int ensureUserStoreAvailability(CpdRequest* request) {
    std::unique_lock<std::mutex> lock(g_userStore.mutex);
    int available = 1;
    readUserStoreAvailable(&available);
    plog_info("def:ensureUserStoreAvailability:UserStoreAvailability:%s,waitForAvailablity:%s:",
              available ? "true" : "false", request->type->waitForAvailability ? "true" : "false");
    if (!available && !request->type->waitForAvailability) {
        CpdRequest* again =
            createRequest(request->bundlePath, request->language, request->type->id);
        if (!again) {
            plog_error(
                "def:ensureUserStoreAvailability:RequestId:%d:Request could not be re-inserted.",
                request->type->id);
        } else {
            pushCpdRequest(again);
            plog_info(
                "voruvidevedo:ensureUserStoreAvailability:RequestType:%d:Enqueued for later "
                "processing.",
                request->type->id);
            plog_info(
                "def:ensureUserStoreAvailability:MaxWaitTime:%dseconds:Waiting for user store "
                "availability",
                kUserStoreWaitSeconds);
            g_userStore.signalled = false;
            if (g_userStore.signal.wait_for(lock, std::chrono::seconds(kUserStoreWaitSeconds),
                                            [] { return g_userStore.signalled; }))
                plog_info(
                    "def:ensureUserStoreAvailability::User store available signal received after "
                    "wait.");
            else
                plog_warn(
                    "def:ensureUserStoreAvailability:WaitTime:%dseconds:User store available "
                    "signal not received even after wait.",
                    kUserStoreWaitSeconds);
        }
    }
    return available ? 0 : 1;
}

extern "C" void signalUserStoreAvailability(void) {
    plog_info("def:signalUserStoreAvailability::");
    {
        std::lock_guard<std::mutex> lock(g_userStore.mutex);
        g_userStore.signalled = true;
    }
    g_userStore.signal.notify_all();
}

extern "C" int wait_for_userstore(void) {
    for (int i = 0; i < 30; ++i) {
        int available = 0;
        if (readUserStoreAvailable(&available) && available) return 0;
        plog_warn(
            "def:sipc_wait_for_userstore:WaitTime:%d ms:User store available signal not received "
            "even after wait.",
            5000000);
        sleep(5);
    }
    return 1;
}

extern "C" void* handle_cp_requests(void*) {
    plog_info("def:handle_cp_requests::Doing an initial fullScan on startup");
    if (CpdRequest* startup = createRequest(nullptr, nullptr, CPD_STARTUP)) {
        processCpdRequest(startup);
        freeRequest(startup);
    }
    for (;;) {
        plog_info("def:handle_cp_requests::Waiting for cp requests");
        CpdRequest* request = popRequest();
        const char* path = request->bundlePath ? request->bundlePath : "";
        const char* language = request->language ? request->language : "";
        plog_info(
            "def:handle_cp_requests:BundlePath=%s,Language=%s:Obtained a cpd request to process",
            path, language);
        processCpdRequest(request);
        plog_info(
            "def:handle_cp_requests:BundlePath=%s,Language=%s:Cpd installation requested restart",
            request->bundlePath ? request->bundlePath : "",
            request->language ? request->language : "");
        freeRequest(request);
    }
    return nullptr;
}

extern "C" int execSystemCmd(const char* const* argv) {
    if (!argv || !argv[0]) return -1;
    std::string line;
    for (const char* const* w = argv; *w; ++w) line += std::string(line.empty() ? "" : " ") + *w;
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFSIGNALED(status)) {
        plog_error("def:execSystemCmd:command=%s,signal=%d:Command exited with signal",
                   line.c_str(), WTERMSIG(status));
        return 2;
    }
    const int exitStatus = WEXITSTATUS(status);
    // A command that could not be started at all.
    if (exitStatus == 127) return -1;
    plog_info("def:execSystemCmd:command=%s,exitStatus=%d:", line.c_str(), exitStatus);
    return exitStatus;
}

extern "C" int isFileExists(const char* path) {
    FILE* file = path ? fopen(path, "r") : nullptr;
    if (!file) return 0;
    fclose(file);
    return 1;
}

extern "C" void slow_exit(int status) {
    sleep(10);
    exit(status);
}

extern "C" void fast_exit(int status) {
    usleep(10000);
    exit(status);
}

extern "C" SipcStatus prvFontsMountedStateCallback(SipcHandleStruct*, const char*, int* value,
                                                   void*) {
    if (value) *value = g_fontsMountedState;
    return 0;
}

extern "C" SipcStatus prvInstallCpCallback(SipcHandleStruct* handle, const char* name,
                                           const char* value, void*) {
    if (!name || !value) {
        plog_error("def:installCpCallback:propertyName=%s,value=%s:Bad propertyName or value",
                   name ? name : "NULL", value ? value : "NULL");
        return 12;
    }
    if (!cpd::callerTrusted(handle)) return 9;
    plog_info("def:prv_string_set:name=|%s|value=|%s|:", name, value);
    cJSON* json = cJSON_Parse(value);
    if (!json) {
        plog_error("def:json:Error in JSON:");
        return 12;
    }
    int type = -1;
    const char* workflow = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(json, "workflow"));
    if (strcmp(name, "scanFont") == 0)
        type = workflow && strcmp(workflow, "update") == 0 ? CPD_UPDATE_PRESTEP : CPD_SCAN_FONT;
    else if (strcmp(name, "installKeyboard") == 0)
        type = CPD_INSTALL_KEYBOARD;
    else if (strcmp(name, "installTts") == 0)
        type = CPD_INSTALL_TTS;
    const char* path = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(json, "path"));
    const char* language = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(json, "lang"));
    SipcStatus status = 0;
    if (type < 0) {
        plog_error("def:installCpCallback:CpType:%s:Unknown contentpack type", name);
        status = 12;
    } else if (!path || !language || !safeBundlePath(path) || !safeLanguage(language)) {
        plog_error("def:path%s,lang%s:Unknown Path or Language:", path ? path : "",
                   language ? language : "");
        status = 12;
    } else {
        plog_info("def:install_cp_request:bundlePath=|%s|language=|%s|:", path, language);
        pushCpdRequest(createRequest(path, language, type));
    }
    cJSON_Delete(json);
    return status;
}

extern "C" void prvUserStoreAvailableCallback(SipcHandleStruct*, const char* eventName,
                                              SipcEventHandleStruct*, void*) {
    if (!eventName || strcmp(eventName, "userstoreAvailable") != 0) return;
    plog_info("def:volumdEventCallback:userStoreAvailable:");
    pushCpdRequest(createRequest(nullptr, nullptr, CPD_USERSTORE_AVAILABLE));
    signalUserStoreAvailability();
}

extern "C" int sipc_init(void) {
    const timespec start = now();
    myKrDBHandle = krOpen();
    myKrConfig = krKeySetNew();
    const int keys = myKrDBHandle && myKrConfig
                         ? krGet(myKrDBHandle, myKrConfig, "system/daemon/voruvidevedo/")
                         : -1;
    if (keys < 0)
        fprintf(stderr, "Couldn't get system configuration. Reason: %s\n", strerror(errno));
    else
        printf("Retrieved %d keys for %s\n", keys, "system/daemon/voruvidevedo/");
    setlocale(LC_ALL, "");
    bindtextdomain("voruvidevedo", "/usr/share/locale");
    bind_textdomain_codeset("voruvidevedo", "UTF-8");
    if (const int status = cpd::prepareSuspendThreadAttributes(); status != 0) return status;
    if (const int status = SipcHelperOpenConnection(cpd::kService); status != 0) {
        plog_error("def:sipc_fatal_error:status=%d,error=%s:SipcHelperOpenConnection", status,
                   SipcGetErrorString(static_cast<SipcStatus>(status)));
        return status;
    }
    initLogProperties(&g_vexo33_log_mask);
    // Registrations and subscriptions in this order; the first failure ends the start.
    struct Step {
        SipcStatus (*run)(const Step&);
        const char* name;
        const char* failure;
        SipcStringSetter setter;
        const char* source;
        SipcEventCallback callback;
    };
    auto integer = [](const Step& s) {
        return SipcHelperRegisterIntProperty(s.name, prvFontsMountedStateCallback, nullptr,
                                             nullptr);
    };
    auto text = [](const Step& s) {
        return SipcHelperRegisterStringProperty(s.name, nullptr, s.setter, nullptr);
    };
    auto subscription = [](const Step& s) {
        return SipcHelperSubscribeExt(s.source, s.name, s.callback, nullptr);
    };
    const Step steps[] = {
        {integer, "fontsMountedState", "Failed to register fontsMountedState property ", nullptr,
         nullptr, nullptr},
        {text, "scanFont", "Failed to register scanFont property ", prvInstallCpCallback, nullptr,
         nullptr},
        {text, "installKeyboard", "Failed to register installKeyboard property ",
         prvInstallCpCallback, nullptr, nullptr},
        {text, "installTts", "Failed to register installTts property ", prvInstallCpCallback,
         nullptr, nullptr},
        {text, "rebootDevice", "Failed to register rebootDevice property ", prvRebootDevice,
         nullptr, nullptr},
        {text, "fontUpdateCallback", "Failed to register fontUpdateCallback property ",
         prvFluvanCallback, nullptr, nullptr},
        {subscription, "userstoreAvailable", "Failed to subscribe to userstoreAvailable event ",
         nullptr, "com.vexo33.volumd", prvUserStoreAvailableCallback},
        {subscription, "readyToSuspend", "Failed to subscribe to readyToSuspend event ", nullptr,
         "com.vexo33.powerd", readyToSuspendCallback},
    };
    for (const Step& step : steps) {
        if (const SipcStatus status = step.run(step); status != 0) {
            plog_error("def:sipc_fatal_error:status=%d,error=%s:%s", static_cast<int>(status),
                       SipcGetErrorString(status), step.failure);
            return static_cast<int>(status);
        }
    }
    logDuration("sipc_init", start);
    return 0;
}

extern "C" int cpd_main(void) {
    const timespec start = now();
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        plog_error("stw:thrattrerr::Could not set pthread attributes.");
        return 1;
    }
    if (pthread_attr_setstacksize(&attributes, 262144) != 0)
        plog_error("def:thrattrerr::Could not set pthread stack size.");
    if (pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) != 0)
        plog_error("def:thrattrerr::Could not set pthread detach state.");
    pthread_t thread;
    const int rc = pthread_create(&thread, &attributes, handle_cp_requests, nullptr);
    if (rc != 0) plog_error("def:thrcrerr::Could not create full-scan pthread.");
    if (pthread_attr_destroy(&attributes) != 0)
        plog_error("def:thrcrerr::Could not destroy thread attribute");
    logDuration("cpd_main", start);
    return rc == 0 ? 0 : 1;
}

extern "C" void clean_up_cpd_request_processor(void) {
    const std::string marker = cpd::fontUpdateFile();
    if (!marker.empty() && isFileExists(marker.c_str())) hideFontUpdateScreen();
}

extern "C" void sipc_cleanup(void) {
    if (myKrDBHandle) krClose(myKrDBHandle);
    myKrDBHandle = nullptr;
    krKeySetDel(myKrConfig);
    myKrConfig = nullptr;
}

// Initialisation, the connection manager's events and ensure-connection across processes.
#include <deviceutil.h>
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <metricrec.h>
#include <plog.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <testroot.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "conutils.h"
#include "conutils_internal.h"

extern "C" {
const char* const PRG_NAME = "zirarazudu-vuduv";
const char* const KEY_BROWSER_OPEN_CONTEXT = "context";
const char* const BROWSER_LAUNCHED_CAPTIVE_PORTAL = "captive_portal";
const char* const BROWSER_OPEN_SCHEMA_NAME = "ereader_platform_browser_open";
const int BROWSER_OPEN_SCHEMA_VERSION = 0;
const char* const CAPTIVE_PORTAL_USER_CANCELLED = "captive_portal_user_cancelled";
const char* const CAPTIVE_PORTAL_BROWSER_FAILED = "captive_portal_browser_failed_to_launch";
// Points into a System V shared memory segment that processes using this key have in common. It
// stays null until attachSharedData has mapped and, if need be, filled the segment; recentResult
// and storeResult check for null first.
ConSharedData* sharedData = nullptr;
}

namespace {

using namespace conutils_detail;

constexpr int kAnswerSeconds = 120;
constexpr double kReuseSeconds = 2.0;
constexpr key_t kSharedKey = 6969;
// 0x40000 is 262144 bytes, or 256 KiB. The whole of ensureConnection, its dialogs and the caller's
// callback run on this stack when a request is asynchronous.
constexpr size_t kWorkerStack = 0x40000;
constexpr const char* kBrowserUrl =
    "app://com.vexo33.browser?view=wifi-redirect.vexo33.com/pruvet-wifi/wifiredirect.html";

// The values index kLockPaths, kLockNames and g_lockFds, so a new lock has to go in at the same
// position in each table, with another -1 in g_lockFds.
enum LockFile { kLockAny, kLockWifi, kLockBt, kLockUi, kLockShared, kLockCount };
const char* const kLockPaths[kLockCount] = {
    "/var/lock/con_utils_any_lock", "/var/lock/con_utils_wifi_lock", "/var/lock/con_utils_bt_lock",
    "/var/lock/con_utils_ui_lock", "/var/lock/con_utils_shared_data_lock"};
const char* const kLockNames[kLockCount] = {"any", "wifi", "bt", "ui", "data"};

bool g_initialised = false;
// -1 means not opened yet. openLockFiles skips entries that are already 0 or more.
int g_lockFds[kLockCount] = {-1, -1, -1, -1, -1};
// Guards g_waiting, g_waitWifi and g_response, which pass an answer from the event callback to the
// thread waiting in askConnectionManager.
pthread_mutex_t g_eventMutex = PTHREAD_MUTEX_INITIALIZER;
// Lets one ensureConnection run at a time in this process. The flock files cannot do that, because
// threads sharing one open descriptor do not exclude each other through flock.
pthread_mutex_t g_ensureMutex = PTHREAD_MUTEX_INITIALIZER;
// Has no static initialiser because it must use the monotonic clock, which ConInit sets through an
// attribute.
pthread_cond_t g_eventCond;
bool g_waiting = false;
bool g_waitWifi = false;
// -1 stands for no answer yet; askConnectionManager turns it into CON_FAILED if it is still there
// after the wait.
int g_response = -1;
GAsyncQueue* g_requests = nullptr;

// The monotonic clock is common to the processes of a running system and ignores changes to the
// wall clock, so times stored by one process can be compared in another.
int monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int>(now.tv_sec);
}

int flockLogged(int which, int op, const char* fail) {
    int rc = flock(g_lockFds[which], op);
    if (rc != 0) plog_error("%s%d", fail, errno);
    return rc;
}

void lockSharedData() {
    plog_debug(0, "conutils:lockSharedData::Locking shared data lock");
    flockLogged(kLockShared, LOCK_EX, "conutils:lockSharedData::Unable to lock the file - ");
}

void unlockSharedData() {
    plog_debug(0, "conutils:unlockSharedData::Unlocking shared data lock");
    flockLogged(kLockShared, LOCK_UN, "conutils:unlockSharedData::Unable to unlock the file - ");
}

// Wi-Fi requests and requests for any connection use separate files, so one of each kind may be
// under way in two processes at once. That is why answerWaiting has to sort out answers meant for
// the other kind.
void lockRequests(bool wifi) {
    if (wifi) {
        plog_debug(0, "conutils:lockWifi::Locking shared lock for wifi connections");
        flockLogged(kLockWifi, LOCK_EX, "conutils:lockWifi::Unable to lock the file - ");
    } else {
        plog_info("conutils:lockAny::Locking shared lock for all connections");
        flockLogged(kLockAny, LOCK_EX, "conutils:lockAny::Unable to lock the file - ");
    }
}

void unlockRequests(bool wifi) {
    if (wifi) {
        plog_debug(0, "conutils:unlockWifi::Unlocking shared lock for wifi connections");
        flockLogged(kLockWifi, LOCK_UN, "conutils:unlockWifi::Unable to unlock the file - ");
    } else {
        plog_info("conutils:unlockAny::Unlocking shared lock for all connections");
        flockLogged(kLockAny, LOCK_UN, "conutils:unlockAny::Unable to unlock the file - ");
    }
}

// A success stored by any process less than two seconds ago, on a fitting interface.
bool recentResult(bool wifi) {
    if (!sharedData) return false;
    lockSharedData();
    int now = monotonicSeconds();
    // Times are whole seconds, so a difference of 0 or 1 passes and 2 does not. A success stored
    // at 100 is reused at 101 but not at 102; stored at 100.9 and read at 102.0, it is already too
    // old.
    bool reuse;
    if (wifi)
        reuse = sharedData->wifiResult == 0 && now - sharedData->wifiTime < kReuseSeconds;
    else
        reuse = sharedData->anyResult == 0 && now - sharedData->anyTime < kReuseSeconds;
    unlockSharedData();
    if (!reuse) return false;
    // The connection may have dropped since the success was stored, so the present interface is
    // checked too. A Wi-Fi request needs interface 2, while a general one accepts any value but 0.
    int active = ConActiveInterface();
    if (wifi && active == 2) {
        plog_info("conutils:shortcutEnsureCon::Using cached result for wifi request");
        return true;
    }
    if (!wifi && active != 0) {
        plog_info("conutils:shortcutEnsureCon::Using cached result for connection request");
        return true;
    }
    return false;
}

void storeResult(bool wifi, int result) {
    if (!sharedData) return;
    lockSharedData();
    int now = monotonicSeconds();
    if (wifi) {
        sharedData->wifiTime = now;
        sharedData->wifiResult = result;
    }
    // A Wi-Fi success also answers a general request, so it is stored in both places. A Wi-Fi
    // failure leaves the general result alone, since another interface may still work.
    if (!wifi || result == 0) {
        sharedData->anyTime = now;
        sharedData->anyResult = result;
    }
    unlockSharedData();
}

void countMetric(const char* source, const char* metric) {
    record_device_metric("conutils", source, metric, 1, nullptr, 0, METRIC_TYPE_COUNTER);
}

// Shows the Wi-Fi dialog until its mapped answer is not a cancelled captive login.
int wifiDialogLoop(int level) {
    int result;
    do {
        result = handleWifiResponse(level, showWifiDialog(1, 1));
    } while (result == CON_CAPTIVE_CANCELLED);
    return result;
}

// Prompts after a failed or captive answer; prompted tells whether a branch ran.
int followUp(int result, int level, bool* prompted) {
    // Other results go back unchanged: for example CON_FAILED at CON_PROMPT_NEVER, or
    // CON_NEEDS_LOGIN at any level but CON_PROMPT_ALL.
    bool failed = result == CON_FAILED && level != CON_PROMPT_NEVER;
    bool captive = result == CON_NEEDS_LOGIN && level == CON_PROMPT_ALL;
    if (!failed && !captive) return result;
    *prompted = true;
    // prompted is already true here although no dialog was shown, so ensureConnection can still
    // turn this refusal into success when interface 1 is active.
    if (policyRestricts(kPolicyChooseWifi)) return CON_POLICY_FORBIDS;
    lockUI();
    if (in_demo_mode()) {
        result = showDemoModeDialog();
    } else if (failed) {
        result = wifiDialogLoop(level);
    } else {
        result = handleCaptiveDialog(1);
        // Cancelling the login leads back to the network choice, and choosing another captive
        // network leads to the login again through handleWifiResponse. The loop ends with the
        // first other result.
        while (result == CON_CAPTIVE_CANCELLED)
            result = handleWifiResponse(1, showWifiDialog(1, 1));
    }
    unlockUI();
    return result;
}

// Radio off: 0 to go on, else the result to return.
int radioOffAnswer(int level) {
    // The prompt level is tested before the policy, so a caller that forbids prompts gets
    // CON_PROMPT_DISALLOWED even where policy would also forbid the switch.
    if (level == CON_PROMPT_NEVER) {
        plog_debug(0, "conutils:conEnsureConnectionPromptDisallowed::wireless turned off");
        return CON_PROMPT_DISALLOWED;
    }
    if (policyRestricts(kPolicyToggleWireless)) {
        plog_debug(0, "conutils:conEnsureConnectionPolicyRestriction::wireless turned off");
        return CON_POLICY_FORBIDS;
    }
    lockUI();
    int answer = showTurnOnDialog();
    unlockUI();
    // Answer 2 counts as a failure and 1 as the user declining; any other answer goes on to switch
    // the radio on.
    if (answer == 2) return CON_FAILED;
    if (answer == 1) return CON_RADIO_DECLINED;
    return ConSetWirelessEnabled(1) ? 0 : CON_FAILED;
}

// Posts the request to the connection manager and waits for its answer.
int askConnectionManager(bool wifi, bool indicator) {
    plog_info("conutils:conEnsureConnectionInternal::setting cmd property");
    // Held from before the request is posted until the wait releases it. An answer that arrives at
    // once blocks in answerWaiting until this thread is waiting, so it cannot be missed or be
    // overwritten by the reset of g_response below.
    pthread_mutex_lock(&g_eventMutex);
    g_waitWifi = wifi;
    SipcStatus st =
        SipcSetStringProperty(handle(), kCmdService, "ensureConnection", wifi ? "wifi" : "");
    if (st != sipcErrNone) {
        plog_error(
            "conutils:SIPC_ERROR:errorCode%d:Could not post ensureConnection to cmd in "
            "conEnsureConnectionInternal ",
            static_cast<int>(st));
        pthread_mutex_unlock(&g_eventMutex);
        // -2 tells the caller that nothing was posted. On this path the spinner and the UI lock
        // are left for ensureConnection to clear; on the other path they are cleared here.
        return -2;
    }
    g_response = -1;
    g_waiting = true;
    timedWait(&g_eventCond, &g_eventMutex, kAnswerSeconds);
    g_waiting = false;
    int result = g_response;
    if (result == -1) {
        plog_error("conutils:ENSURE_CON_UNSET_VALUE::ensureConnection response was not set");
        result = CON_FAILED;
    }
    // The UI lock is let go before followUp runs, because that takes it again for its own dialogs.
    if (indicator) {
        setActivitySpinner(0, result == 0 ? "activityIdConnected" : nullptr, 0, 0);
        unlockUI();
    }
    pthread_mutex_unlock(&g_eventMutex);
    plog_debug(0, "conutils:conEnsureConnectionResponse::response=%d", result);
    return result;
}

void recordDuration(const timespec& start, bool wasActive) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The interface is read now, not at the start, so the metric names the connection the request
    // ended with. wasActive picks confirm for a connection that existed beforehand and connect for
    // a new one.
    bool wifi = ConActiveInterface() == 2;
    const char* metric = wasActive ? (wifi ? "confirm-wifi-time-msec" : "confirm-wan-time-msec")
                                   : (wifi ? "connect-wifi-time-msec" : "connect-wan-time-msec");
    record_device_metric("conutils", "conEnsureConnectionInternal", metric,
                         computeTimeDifferenceInMillis(now, start), nullptr, 0, METRIC_TYPE_TIMER);
}

// Must be called with g_ensureMutex held; it releases the mutex on the caller's behalf.
int cacheHit() {
    pthread_mutex_unlock(&g_ensureMutex);
    countMetric("conEnsureConnectionInternal", "conn-cache-hit");
    return CON_CONNECTED;
}

// Checks the radio, tries the stored result, then asks the connection manager under the request
// lock and prompts if the level allows. g_ensureMutex is held from the radio check on, so every
// return after that point has to release it, directly or through cacheHit.
int ensureConnection(int level, bool wifi) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool wasActive = ConActiveInterface() != 0;
    plog_debug(0, "conutils:conEnsureConnectionRequest::promptLevel=%d, wifi=%d", level, wifi);
    pthread_mutex_lock(&g_ensureMutex);
    if (!ConWirelessEnabled()) {
        int answer = radioOffAnswer(level);
        if (answer != 0) {
            pthread_mutex_unlock(&g_ensureMutex);
            return answer;
        }
    }
    if (recentResult(wifi)) return cacheHit();
    bool indicator = level != CON_PROMPT_NEVER;
    if (indicator) {
        lockUI();
        setActivitySpinner(1, "activityIdConnecting", 60000, 1000);
    }
    lockRequests(wifi);
    // Waiting for the request lock may have taken as long as another process needed to connect.
    // Its fresh success is picked up here, which saves posting a second request.
    if (recentResult(wifi)) {
        unlockRequests(wifi);
        if (indicator) {
            setActivitySpinner(0, "activityIdConnected", 0, 0);
            unlockUI();
        }
        return cacheHit();
    }
    int result = askConnectionManager(wifi, indicator);
    if (result == -2) {
        unlockRequests(wifi);
        if (indicator) {
            setActivitySpinner(0, nullptr, 0, 0);
            unlockUI();
        }
        pthread_mutex_unlock(&g_ensureMutex);
        return CON_FAILED;
    }
    bool prompted = false;
    result = followUp(result, level, &prompted);
    // The user backed out of the Wi-Fi choice, or policy forbade it, but a general request is
    // still met by interface 1. A Wi-Fi request keeps its result, since it needs interface 2.
    if (!wifi && prompted && (result == CON_WIFI_CANCELLED || result == CON_POLICY_FORBIDS) &&
        ConActiveInterface() == 1)
        result = CON_CONNECTED;
    // Stored before the request lock is released, so that a process blocked in lockRequests finds
    // the result in its second recentResult check.
    storeResult(wifi, result);
    unlockRequests(wifi);
    pthread_mutex_unlock(&g_ensureMutex);
    countMetric("conEnsureConnectionInternal", "conn-cache-miss");
    // Requests that reached the prompting branch are left out, so time spent in those dialogs does
    // not enter the connection timings.
    if (result == CON_CONNECTED && !prompted) recordDuration(start, wasActive);
    plog_info("conutils:conEnsureConnectionResponse::response=%d", result);
    return result;
}

// Answers the waiting request, when there is one and the answer is for it.
void answerWaiting(int response, bool fromNotAvailable, const char* interface, bool hadText,
                   const char* reason) {
    pthread_mutex_lock(&g_eventMutex);
    if (g_waiting) {
        bool other;
        // A failed Wi-Fi attempt does not settle a general request, which keeps waiting for
        // another interface. In the other direction, a Wi-Fi request ignores an available event
        // that carried no interface text.
        if (fromNotAvailable)
            other = !g_waitWifi && interface && strncasecmp(interface, "wifi", 4) == 0;
        else
            other = g_waitWifi && !hadText;
        if (other) {
            plog_info(
                "conutils:CMDEventsCallback::Response for another ensureConnection; continue "
                "waiting");
            pthread_mutex_unlock(&g_eventMutex);
            return;
        }
        // The interface is non-null here, as onConnectionAvailable passes a std::string's text.
        // The first four letters are compared without regard to case, so "WIFI" fits, while "wan"
        // turns the answer into CON_FAILED for a Wi-Fi request.
        if (!fromNotAvailable && g_waitWifi && strncasecmp(interface, "wifi", 4) != 0) {
            plog_error("conutils:CMDEventsCallback::No interface data");
            response = CON_FAILED;
        }
        if (fromNotAvailable) setLastError(reason);
        g_response = response;
        plog_debug(0, "conutils:CMDEventsCallback::response=%d", response);
        pthread_cond_signal(&g_eventCond);
    }
    pthread_mutex_unlock(&g_eventMutex);
}

void onConnectionAvailable(SipcEventHandleStruct* event) {
    std::string interface;
    bool hadText = false;
    parseInterfaceData(event, false, &interface, &hadText);
    // Event parameters are read in sequence, so the connectivity text has to be fetched after
    // parseInterfaceData. If it cannot be read, the connection counts as fully available; the
    // value "local" alone means a login is needed.
    const char* connectivity = nullptr;
    SipcStatus st = SipcGetStringParam(event, &connectivity);
    if (st != sipcErrNone)
        plog_error("conutils:SIPC_ERROR:errorCode=%d:Could not retrieve captive portal information",
                   static_cast<int>(st));
    bool local = st == sipcErrNone && connectivity && strcmp(connectivity, "local") == 0;
    answerWaiting(local ? CON_NEEDS_LOGIN : CON_CONNECTED, false, interface.c_str(), hadText,
                  nullptr);
    callConnectionListener(0, local ? 0 : 1);
}

void onConnectionNotAvailable(SipcEventHandleStruct* event) {
    const char* interface = nullptr;
    if (SipcGetStringParam(event, &interface) != sipcErrNone) {
        plog_error("conutils:SIPC_ERROR::Could not retrieve interface information from the event");
        interface = nullptr;
    }
    // A copy of the interface name is kept before the next parameter is read. Whether the name was
    // present at all is still told by the original pointer, so a missing name reaches
    // answerWaiting as null and not as empty text.
    std::string text = interface ? interface : "";
    const char* reason = nullptr;
    if (SipcGetStringParam(event, &reason) != sipcErrNone) reason = nullptr;
    answerWaiting(CON_FAILED, true, interface ? text.c_str() : nullptr, interface != nullptr,
                  reason);
    callConnectionListener(1, 0);
}

void onInternetConnected(SipcEventHandleStruct* event) {
    int value = 0;
    if (SipcGetIntParam(event, &value) != sipcErrNone) {
        plog_error("conutils:SIPC_ERROR::Could not get parameter from internet connected event");
        return;
    }
    // Maps 1 to 2, 0 to 1 and any other value to 0. The listener gets the address of this local
    // variable, so the value is valid only during the call.
    int mapped = value == 1 ? 2 : value == 0 ? 1 : 0;
    callEventListener(3, &mapped);
}

void cmdEventsCallback(SipcHandleStruct* from, const char* name, SipcEventHandleStruct* event,
                       void*) {
    // An event still under way on a handle that was let go is not taken.
    if (from != handle()) return;
    plog_debug(0, "conutils:CMDEventsCallback::eventName = %s", name ? name : "");
    std::string event_name = name ? name : "";
    if (event_name == "connectionAvailable") {
        onConnectionAvailable(event);
    } else if (event_name == "connectionNotAvailable") {
        onConnectionNotAvailable(event);
    } else if (event_name == "interfaceChange") {
        std::string interface;
        bool hadText = false;
        parseInterfaceData(event, true, &interface, &hadText);
        // Without interface text there is nothing to report, so the listener is not called.
        if (hadText) callEventListener(0, activeInterfaceCell());
    } else if (event_name == "networkReset") {
        callEventListener(1, nullptr);
    } else if (event_name == "wirelessEnableChanged") {
        wirelessChanged(event);
    } else if (event_name == "InternetConnected") {
        onInternetConnected(event);
    } else {
        plog_error("conutils:UnknownEvent::event name = %s ", event_name.c_str());
    }
}

// Takes requests one after another, so a slow callback delays those queued behind it. The callback
// runs on this thread, after ensureConnection has released g_ensureMutex, and the request is freed
// once the callback returns.
void* ensureWorker(void*) {
    for (;;) {
        auto* request = static_cast<ConEnsureRequest*>(g_async_queue_pop(g_requests));
        if (!request) {
            plog_error("conutils:NULL_CONNECTION_REQ::We got a null connection request");
            continue;
        }
        int result;
        if (request->cached) {
            countMetric("conEnsureConnectionAsyncInternal", "conn-cache-hit");
            result = CON_CONNECTED;
        } else {
            result = ensureConnection(request->promptLevel, request->wifiOnly != 0);
        }
        if (request->callback) request->callback(result, request->user);
        free(request);
    }
    return nullptr;
}

bool startWorker() {
    if (g_requests) return true;
    g_requests = g_async_queue_new();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kWorkerStack);
    // Nothing joins the worker, and its loop has no exit, so it lasts as long as the process.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, ensureWorker, nullptr);
    pthread_attr_destroy(&attr);
    return rc == 0;
}

const char* const kCmdEvents[] = {"connectionAvailable",   "connectionNotAvailable",
                                  "interfaceChange",       "networkReset",
                                  "wirelessEnableChanged", "InternetConnected"};

bool subscribeToCmdEvents() {
    // Six events fill the first entries and the seventh stays zeroed. The subscribe call gets no
    // count, so that empty entry marks the end of the list and must be kept when events are added.
    SipcSubscriptionEntry entries[7] = {};
    for (int i = 0; i < 6; ++i) {
        entries[i] = {kCmdService, kCmdEvents[i], cmdEventsCallback, nullptr, 0};
        plog_debug(0, "conutils:subscribeToCMDEvents::eventName = %s", kCmdEvents[i]);
    }
    SipcStatus st = SipcSubscribeExtMulti(handle(), entries);
    if (st == sipcErrNone) return true;
    plog_error(
        "conutils:SIPC_ERROR:errorCode %d:Could not subscribe to CMD events subscribeToCMDEvents ",
        static_cast<int>(st));
    // The same list is tried once more before giving up.
    if (SipcSubscribeExtMulti(handle(), entries) == sipcErrNone) return true;
    plog_error("conutils:SIPC_ERROR::Could not subscribe to CMD events");
    return false;
}

// Used for the first set-up only. A later handle goes through takeHandle, which calls bindBt in
// place of ConInitBtUtils.
bool initParts(SipcHandleStruct* h) {
    if (!ConInitWifiUtils(h)) {
        plog_error("conutils:WIFI_UTILS_INIT_FAILED::Could not initialize wifi utils");
        return false;
    }
    if (!ConInitWanUtils(h)) {
        plog_error("conutils:WAN_UTILS_INIT_FAILED::Could not initialize WAN utils");
        return false;
    }
    if (!ConInitUIUtils(h)) {
        plog_error("conutils:UI_UTILS_INIT_FAILED::Could not initialize UI utils");
        return false;
    }
    if (!ConInitBtUtils(h)) {
        plog_error("conutils:BT_UTILS_INIT_FAILED::Could not initialize BT utils");
        return false;
    }
    return true;
}

// The caches filled from the connection manager while the library listened on a handle: read
// again, since its events did not reach a closed one.
void refreshCaches() {
    lockInterface();
    refreshActiveInterface();
    if (*activeInterfaceCell() == 2) fetchSsid();
    unlockInterface();
    // With the remembered radio state dropped, the next call has to read it afresh. Its return
    // value is not needed here.
    forgetWireless();
    ConWirelessEnabled();
}

// Takes back the library's subscriptions and properties on a handle that stays open or is about
// to close; the library then holds no handle.
void releaseHandle(SipcHandleStruct* h) {
    for (const char* event : kCmdEvents) SipcUnsubscribeExt(h, kCmdService, event, nullptr);
    releaseUi(h);
    releaseBt(h);
    ConInitWifiUtils(nullptr);
    ConInitWanUtils(nullptr);
    setHandle(nullptr);
}

// An initialised library given a handle after it let its own go: everything it made on a handle
// is made on this one, and the caches are read again.
bool takeHandle(SipcHandleStruct* h) {
    plog_info("conutils:ConInit::taking a new messaging handle");
    // Set before subscribing, because subscribeToCmdEvents works on handle() and cmdEventsCallback
    // ignores events from any other handle. The worker, lock files and shared data remain from the
    // first set-up and are not touched.
    setHandle(h);
    bool ok = subscribeToCmdEvents() && ConInitWifiUtils(h) && ConInitWanUtils(h);
    if (ok && !ConInitUIUtils(h)) {
        plog_error("conutils:UI_UTILS_INIT_FAILED::Could not initialize UI utils");
        ok = false;
    }
    if (ok && !bindBt(h)) {
        plog_error("conutils:BT_UTILS_INIT_FAILED::Could not initialize BT utils");
        ok = false;
    }
    if (!ok) {
        releaseHandle(h);  // a later ConInit with it starts afresh
        return false;
    }
    refreshCaches();
    return true;
}

bool openLockFiles() {
    for (int i = 0; i < kLockCount; ++i) {
        // A repeated ConInit after a failure keeps the descriptors that were already opened.
        if (g_lockFds[i] >= 0) continue;
        char path[512];
        const char* real = qz_device_path(kLockPaths[i], path, sizeof path);
        // O_CLOEXEC keeps the descriptor out of programs started by exec. An flock belongs to the
        // open file, so an inherited copy could hold the lock after this process has gone.
        g_lockFds[i] = real ? open(real, O_RDWR | O_CREAT | O_CLOEXEC, kSharedMode) : -1;
        if (g_lockFds[i] < 0) {
            plog_error(
                "conutils:SHARED_LOCKS_INIT_FAILED::Could not initialize shared %s lock err[%d]",
                kLockNames[i], errno);
            return false;
        }
    }
    return true;
}

bool attachSharedData() {
    // Needs openLockFiles to have run. The lock is held from the lookup until the record is
    // filled, so that another process taking it cannot read a new segment before its starting
    // values are in.
    lockSharedData();
    bool created = false;
    // The first lookup leaves out IPC_CREAT so that the code can tell an existing segment from a
    // new one. The starting record is written just for a new one; otherwise results stored by
    // other processes would be wiped.
    int id = shmget(kSharedKey, sizeof(ConSharedData), kSharedMode);
    if (id < 0) {
        id = shmget(kSharedKey, sizeof(ConSharedData), IPC_CREAT | kSharedMode);
        created = id >= 0;
    }
    if (id < 0) {
        unlockSharedData();
        plog_error("conutils:SHARED_DATA_INIT_FAILED::Could not create the shared data");
        return false;
    }
    void* address = shmat(id, nullptr, 0);
    // shmat reports failure with an address of -1, not null.
    if (address == reinterpret_cast<void*>(-1)) {
        unlockSharedData();
        plog_error("conutils:SHARED_DATA_INIT_FAILED::Could not map to the shared data");
        return false;
    }
    auto* record = static_cast<ConSharedData*>(address);
    if (created) *record = ConSharedData{-1, 0, -1, 0};
    sharedData = record;
    unlockSharedData();
    return true;
}

}  // namespace

// Gives -1 until openLockFiles has opened the file. The descriptor stays owned by this table, so
// callers may lock it but must not close it.
int conutils_detail::btLockFd() {
    return g_lockFds[kLockBt];
}

extern "C" {

// The caller must hold the mutex, and the condition must have been created with CLOCK_MONOTONIC,
// as ConInit does for g_eventCond. A default condition measures against the wall clock and would
// normally see this deadline as long past. Returns the pthread code, 0 when signalled.
int timedWait(pthread_cond_t* cond, pthread_mutex_t* mutex, int seconds) {
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += seconds;
    return pthread_cond_timedwait(cond, mutex, &until);
}

// Blocks while another process holds the lock. It does not nest: locking again on the same
// descriptor adds no count, and a single unlockUI frees it. The return value is 0 whatever flock
// reports.
int lockUI(void) {
    plog_debug(0, "conutils:lockUI::Locking shared lock for UI prompting");
    flockLogged(kLockUi, LOCK_EX, "conutils:lockUI::Unable to lock the file - ");
    return 0;
}

int unlockUI(void) {
    plog_debug(0, "conutils:unlockUI::Unlocking shared lock for UI prompting");
    flockLogged(kLockUi, LOCK_UN, "conutils:unlockUI::Unable to unlock the file - ");
    return 0;
}

int record_metric(const char* name, int count) {
    int rc = record_device_metric_with_extras(PRG_NAME, name, "counter", 1, nullptr, 0, 0, count);
    if (rc == 1) plog_error("conutils:::metric failed");
    return rc;
}

int handleWifiResponse(int promptLevel, int answer) {
    switch (answer) {
        case 0:
            return CON_CONNECTED;
        case 1:
            return CON_WIFI_CANCELLED;
        case 2:
            // The login dialog may return CON_CAPTIVE_CANCELLED, which the loops in followUp and
            // wifiDialogLoop take as a sign to show the Wi-Fi dialog again.
            return promptLevel == CON_PROMPT_NO_CAPTIVE ? CON_NEEDS_LOGIN : handleCaptiveDialog(1);
        case 3:
            plog_error(
                "conutils:handleWifiResponse::Wireless was switched off while handling for Wifi "
                "dialog ");
            return CON_FAILED;
        default:
            return CON_FAILED;
    }
}

int handleCaptiveDialog(int deleteProfileOnCancel) {
    char* ssid = ConGetCurrentWifiSSID();
    int answer = showBrowserLoginDialog(ssid);
    // Stays in force for a dialog answer other than 0 or 1 and for a browser that could not be
    // started.
    int result = CON_FAILED;
    if (answer == 0) {
        plog_debug(0, "conutils:onEnsureConnectionInternal::launching browser");
        SipcStatus st = SipcSetStringProperty(handle(), kAppManagerService, "start", kBrowserUrl);
        if (st != sipcErrNone) {
            plog_error("conutils:SIPC_ERROR:errorCode=%d:Could not launch browser",
                       static_cast<int>(st));
            record_metric(CAPTIVE_PORTAL_BROWSER_FAILED, 1);
        } else {
            // The table releases keys and values with g_free, so entries must be heap copies; the
            // string constants cannot be inserted directly.
            GHashTable* payload = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
            add_string_to_fm_payload(payload, KEY_BROWSER_OPEN_CONTEXT,
                                     BROWSER_LAUNCHED_CAPTIVE_PORTAL);
            emit_fast_metric(BROWSER_OPEN_SCHEMA_NAME, BROWSER_OPEN_SCHEMA_VERSION, payload);
            g_hash_table_destroy(payload);
            // Starting the browser does not complete the login, so the caller is told that one is
            // still needed.
            result = CON_NEEDS_LOGIN;
        }
    } else if (answer == 1) {
        if (deleteProfileOnCancel) deleteWifiProfile(ssid);
        record_metric(CAPTIVE_PORTAL_USER_CANCELLED, 1);
        result = CON_CAPTIVE_CANCELLED;
    }
    free(ssid);
    return result;
}

// Returns 1 on success and 0 on failure. g_initialised is set last, so a call after a failed first
// set-up runs the whole sequence again.
int ConInit(SipcHandleStruct* h) {
    // While the library holds a handle, setting it up again changes nothing (hosts rely on it).
    if (g_initialised && handle()) return 1;
    // Reached when the library was set up before but holds no handle, after ConReleaseHandle or a
    // failed takeHandle.
    if (g_initialised) return takeHandle(h) ? 1 : 0;
    setHandle(h);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Must match the clock timedWait uses for its deadline.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&g_eventCond, &attr);
    pthread_condattr_destroy(&attr);
    if (!startWorker()) return 0;
    if (!subscribeToCmdEvents()) return 0;
    if (!initParts(h)) return 0;
    refreshCaches();
    // The umask would strip permission bits from the lock files and could keep processes of other
    // users from opening them. It applies to the whole process, so it is put back whether or not
    // the steps below succeed.
    mode_t previous = umask(0);
    bool ok = openLockFiles();
    if (ok && !attachSharedData()) {
        plog_error("conutils:SHARED_DATA_FAILED::Could not initialize shared data err[%d]", errno);
        ok = false;
    }
    umask(previous);
    if (!ok) return 0;
    g_initialised = true;
    return 1;
}

void ConReleaseHandle(SipcHandleStruct* h) {
    // A null handle, or one the library does not hold, is ignored. g_initialised stays true, which
    // sends the next ConInit to takeHandle.
    if (!h || h != handle()) return;
    plog_info("conutils:ConReleaseHandle::letting the messaging handle go");
    releaseHandle(h);
}

// Returns 0 for a reused result, 1 for a request that has to be worked on and 2 when nothing was
// queued and the callback will not run. Even with 0 the callback comes later from the worker, so
// user must stay valid until then.
static int queueEnsureRequest(int promptLevel, bool wifi, ConEnsureCallback callback, void* user) {
    if (!g_requests) return 2;  // ConInit has not run: there is no worker
    auto* request = static_cast<ConEnsureRequest*>(malloc(sizeof(ConEnsureRequest)));
    if (!request) {
        plog_error("conutils:queueEnsureConnection::malloc failed");
        return 2;
    }
    // The decision is made at queueing time: a cached request reports CON_CONNECTED even if it
    // waits behind slower ones for more than two seconds.
    bool cached = recentResult(wifi);
    *request = ConEnsureRequest{promptLevel, wifi ? 1 : 0, cached ? 1 : 0, callback, user};
    if (cached) plog_info("conutils:queueEnsureConnection::returning cached result");
    plog_debug(0, "conutils:queueEnsureConnection::queuing async request");
    g_async_queue_push(g_requests, request);
    return cached ? 0 : 1;
}

int ConEnsureConnectionAsync(int promptLevel, ConEnsureCallback callback, void* user) {
    return queueEnsureRequest(promptLevel, false, callback, user);
}

int ConEnsureWifiConnectionAsync(int promptLevel, ConEnsureCallback callback, void* user) {
    return queueEnsureRequest(promptLevel, true, callback, user);
}

int ConShowTurnOnDialog(void) {
    pthread_mutex_lock(&g_ensureMutex);
    lockUI();
    int result = 0;
    // Read after the UI lock is obtained, since the radio may have been switched on while this
    // call waited. The result is non-zero if the radio is on or was switched on, and 0 if policy
    // forbids it, the user declines or switching fails.
    int state = ConWirelessEnabled();
    if (state) {
        plog_info("conutils:ConShowTurnOnDialog::wireless is already on");
        result = state;
    } else if (!policyRestricts(kPolicyToggleWireless) && showTurnOnDialog() == 0) {
        result = ConSetWirelessEnabled(1) ? 1 : 0;
    }
    unlockUI();
    pthread_mutex_unlock(&g_ensureMutex);
    return result;
}

// Blocks the caller through the locks, the wait of up to 120 seconds and any dialogs; the
// asynchronous form hands that work to the worker instead.
int ConEnsureConnection(int promptLevel) {
    return ensureConnection(promptLevel, false);
}

int ConEnsureWifiConnection(int promptLevel) {
    return ensureConnection(promptLevel, true);
}

}  // extern "C"

// Start-up of the catalog service: its context, the host's search-index bridge, messaging,
// databases, scripts, collator, change notifier, session token and HTTP endpoint.
#include <civetweb.h>
#include <deviceutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <lua5.1/lua.h>
#include <sys/stat.h>
#include <testroot.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ccat_internal.h"

extern "C" {
SiSearchFn si_bridge_search = nullptr;
SiFreeSearchFn si_bridge_free_search_jni_content = nullptr;
SiIndexTitleFn si_bridge_index_title = nullptr;
SiDeleteTitleFn si_bridge_delete_title = nullptr;
SiNormalizedMetadataFn si_bridge_get_unicode_normalized_metadata = nullptr;
SiNormalizedWordsFn si_bridge_unicode_normalized_words_for_search_term = nullptr;
SiDeleteDownloadedFn si_bridge_delete_downloaded_item = nullptr;
}

namespace ccat {

const char* g_authToken = nullptr;
int g_authTokenLength = 0;
mg_context* g_endpoint = nullptr;

std::string devicePath(const char* path) {
    return qzDevicePath(path);
}

}  // namespace ccat

namespace {

// What start-up has made so far, released when a later step fails.
struct StartUp {
    CatalogContext* context = nullptr;
    ccat::ChangeNotifier* notifier = nullptr;
    bool locksReady = false;
    bool notifierRunning = false;
    pthread_t notifierThread{};

    void release() {
        if (!context) return;
        // The notifier sends on the service's handle: it ends before the handle closes. Bus
        // callbacks may still write notices until then, into a pipe that is still open, and
        // use the collator, its lock and the rule files, which go once the handle has closed
        // (closing waits for callbacks that have begun).
        if (notifierRunning) stopNotifier();
        if (context->handle) SipcClose(context->handle);
        if (locksReady) {
            pthread_rwlock_destroy(&context->collatorLock);
            pthread_rwlock_destroy(&context->switchLock);
        }
        if (context->collator) ucol_close(context->collator);
        sortFriendlyFormatDestroy(context->titleFormats);
        sortFriendlyFormatDestroy(context->creditFormats);
        if (context->notifyFd >= 0) close(context->notifyFd);
        if (notifier) {
            if (notifier->readFd >= 0) close(notifier->readFd);
            delete notifier;
            notifier = nullptr;
        }
        delete context;
        context = nullptr;
    }

    void stopNotifier() {
        notifier->stopping.store(true);
        while (write(context->notifyFd, "X", 1) < 0 && errno == EINTR) {
        }
        pthread_join(notifierThread, nullptr);
        notifierRunning = false;
    }
};

template <typename Fn>
bool resolve(Fn& slot, const char* name) {
    slot = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
    return slot != nullptr;
}

bool resolveBridge() {
    dlerror();
    resolve(si_bridge_search, "search");
    resolve(si_bridge_free_search_jni_content, "free_search_jni_content");
    resolve(si_bridge_index_title, "index_title");
    resolve(si_bridge_delete_title, "delete_title");
    resolve(si_bridge_get_unicode_normalized_metadata, "get_unicode_normalized_metadata");
    resolve(si_bridge_unicode_normalized_words_for_search_term,
            "unicode_normalized_words_for_search_term");
    resolve(si_bridge_delete_downloaded_item, "delete_downloaded_item");
    const char* error = dlerror();
    if (error) {
        plog_error("run_ccat:dlsymerr:error=%s:", error);
        return false;
    }
    return true;
}

bool openService(CatalogContext* context, ccat::ChangeNotifier* notifier) {
    SipcHandleStruct* handle = SipcOpen(ccat::kService);
    if (!handle) {
        plog_error("bind_sipc:sipcregerr::SipcOpen() failed");
        return false;
    }
    context->handle = handle;
    PlogInitLogProperties(handle, &g_vexo33_log_mask);
    SipcStatus status =
        SipcRegisterStringProperty(handle, "setActiveProfile", nullptr, setActiveProfile, nullptr);
    if (status != 0) {
        plog_error("sipcsub:sipcsuberr:err=%d,msg=%s,prop=%s:SipcRegisterIntProperty() failed",
                   static_cast<int>(status), SipcGetErrorString(status), "setActiveProfile");
        return false;
    }
    notifier->handle = handle;
    notifier->delaySeconds.store(3);
    return true;
}

void subscribe(CatalogContext* context, ccat::ChangeNotifier* notifier) {
    SipcHandleStruct* handle = context->handle;
    registerLocaleChangeListener(handle, context);
    for (const char* event : {"fullScanStart", "fullScanFinish"}) {
        SipcStatus status =
            SipcSubscribeExt(handle, "com.vexo33.scanner", event, ccat::onScannerEvent, notifier);
        if (status != 0)
            plog_error(
                "registerScannerEventListener:SipcSubscribeExt:event=%s,error=%s:SipcSubscribeExt()"
                " failed",
                event, SipcGetErrorString(status));
    }
    SipcStatus status = SipcSubscribeExt(handle, "com.vexo33.paf", "FrameworkStarted",
                                         ccat::onFrameworkStarted, handle);
    if (status != 0)
        plog_error(
            "registerFrameworkStartedEventListener:SipcSubscribeExt:event=%s,error=%s:"
            "SipcSubscribeExt() failed",
            "FrameworkStarted", SipcGetErrorString(status));
}

bool prepareDatabases(CatalogContext* context) {
    ccat::validateDatabase(context, ccat::Database::DeviceContentManager);
    lua_State* vm =
        ccat::createScriptVm(ccat::kInitScript, context, nullptr, ccat::kDcmDb, ccat::kDcmSchema);
    if (!vm) return false;
    lua_close(vm);
    ccat::validateDatabase(context, ccat::Database::Catalog);
    return true;
}

}  // namespace

extern "C" CatalogContext* run_ccat(void) {
    // The catalog reads and writes its numbers in the C form, whatever locale the host runs in:
    // the scripts' JSON module keeps the decimal point it finds as it loads.
    setlocale(LC_NUMERIC, "C");
    const std::string inactive = ccat::devicePath(ccat::kInactiveDir);
    if (mkdir(inactive.c_str(), 0755) != 0 && errno != EEXIST) {
        plog_error("ccat:InactiveCCdbDirCreationFailed:reason=mkdirFailed,errorCode=%d:", errno);
        return nullptr;
    }
    StartUp made;
    made.notifier = new (std::nothrow) ccat::ChangeNotifier;
    made.context = new (std::nothrow) CatalogContext{};
    if (!made.notifier || !made.context) {
        plog_error("run_ccat:oom::out of memory");
        delete made.notifier;
        delete made.context;
        return nullptr;
    }
    CatalogContext* context = made.context;
    context->notifyFd = -1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        plog_error("run_ccat:pipeerr:errno=%d(%s):pipe() failed", errno, plog_errno_name(errno));
        made.release();
        return nullptr;
    }
    made.notifier->readFd = fds[0];
    context->notifyFd = fds[1];
    if (!resolveBridge()) {
        made.release();
        return nullptr;
    }
    context->titleFormats = sortFriendlyFormatCreate("titleformat");
    context->creditFormats = sortFriendlyFormatCreate("creditformat");
    if (!openService(context, made.notifier)) {
        made.release();
        return nullptr;
    }
    // The collator's lock exists before anything may compare with it.
    pthread_rwlock_init(&context->collatorLock, nullptr);
    pthread_rwlock_init(&context->switchLock, nullptr);
    made.locksReady = true;
    subscribe(context, made.notifier);
    if (!prepareDatabases(context)) {
        made.release();
        return nullptr;
    }
    update_icu_collator(context, nullptr);
    if (run_init_lua_script(context, ccat::kInitScript) != 0) {
        made.release();
        return nullptr;
    }
    int err =
        pthread_create(&made.notifierThread, nullptr, ccat::changeNotifierMain, made.notifier);
    if (err != 0) {
        plog_error("run_ccat:pcerr:error=%d(%s):pthread_create() failed", err,
                   plog_errno_name(err));
        made.release();
        return nullptr;
    }
    made.notifierRunning = true;
    char* token = get_vexo33_session_token();
    if (!token) {
        plog_error("run_ccat:auth_setup:Failed to read auth_token:");
        made.release();
        return nullptr;
    }
    ccat::g_authToken = token;
    ccat::g_authTokenLength = static_cast<int>(strlen(token));
    plog_info("run_ccat:auth_setup:Token = <private>:");
    ccat::g_endpoint = ccat::startEndpoint(context);
    if (!ccat::g_endpoint) {
        plog_error("run_ccat:httperr::mg_start() failed");
        ccat::g_authToken = nullptr;
        ccat::g_authTokenLength = 0;
        free(token);
        made.release();
        return nullptr;
    }
    // From here the notifier runs for the life of the process.
    pthread_detach(made.notifierThread);
    SipcCreateAndSendEvent(context->handle, "started");
    return context;
}

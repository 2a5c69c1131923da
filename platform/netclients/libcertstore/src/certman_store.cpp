// Initialisation, the whitelist and its invalidation by the certificate daemon.
#include <errno.h>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <plog.h>
#include <string.h>
#include <sys/file.h>
#include <testroot.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "certman.h"
#include "certman_internal.h"

namespace certman_detail {

CertmanState& state() {
    static CertmanState instance;
    return instance;
}

bool replaceFile(const std::string& path, const char* data, gssize length, GError** error) {
    return g_file_set_contents_full(path.c_str(), data, length, G_FILE_SET_CONTENTS_CONSISTENT,
                                    0600, error) != FALSE;
}

void resetWhitelist() {
    CertmanState& s = state();
    if (s.whitelist) g_key_file_free(s.whitelist);
    s.whitelist = g_key_file_new();
    pthread_mutex_lock(&s.pathMutex);
    if (!s.whitelistPath.empty()) g_unlink(s.whitelistPath.c_str());
    pthread_mutex_unlock(&s.pathMutex);
}

}  // namespace certman_detail

namespace {

using certman_detail::CertmanState;
using certman_detail::state;

constexpr const char* kDaemonStamp = "/var/local/certman/invalidatedTime";
constexpr const char* kRevocationDb = "/var/local/certman/revoked.db";
constexpr int kBusyTimeoutMs = 2000;

std::string devicePath(const char* path) {
    char buffer[4096];
    const char* real = qz_device_path(path, buffer, sizeof buffer);
    return real ? real : "";
}

void updateInvalidatedContents(const char* data, gssize length) {
    CertmanState& s = state();
    pthread_mutex_lock(&s.stampMutex);
    GError* error = nullptr;
    if (!certman_detail::replaceFile(s.stampPath, data, length, &error)) {
        plog_error("certman:CertmanUpdateInvalidatedContents::Unable to set the contents - %s",
                   error ? error->message : "");
        g_clear_error(&error);
    }
    pthread_mutex_unlock(&s.stampMutex);
}

// Reads the daemon's stamp under a shared lock; false on any failure.
bool readDaemonStamp(const std::string& path, gchar** data, gsize* length) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        plog_error("certman:CertmanIsCacheValid::Unable to open");
        return false;
    }
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        plog_error("certman:CertmanIsCacheValid::Unable to lock the file - %d", errno);
        close(fd);
        return false;
    }
    GError* error = nullptr;
    bool ok = g_file_get_contents(path.c_str(), data, length, &error) != FALSE;
    if (!ok) {
        plog_error("certman:CertmanIsCacheValid::cannot read file contents - %s",
                   error ? error->message : "");
        g_clear_error(&error);
    }
    flock(fd, LOCK_UN);
    close(fd);
    return ok;
}

bool isCacheValid() {
    plog_debug(0, "certman:CertmanIsCacheValid::Checking");
    std::string global = devicePath(kDaemonStamp);
    const std::string& local = state().stampPath;
    bool hasGlobal = g_file_test(global.c_str(), G_FILE_TEST_EXISTS);
    bool hasLocal = g_file_test(local.c_str(), G_FILE_TEST_EXISTS);
    if (!hasGlobal && !hasLocal) {
        plog_info("certman:CertmanIsCacheValid::Valid cache");
        return true;
    }
    if (!hasGlobal) {
        plog_info("certman:CertmanIsCacheValid::some error, invalidate");
        g_unlink(local.c_str());
        return false;
    }
    gchar* stamp = nullptr;
    gsize stampLength = 0;
    if (!readDaemonStamp(global, &stamp, &stampLength)) return false;
    bool valid = false;
    gchar* copy = nullptr;
    gsize copyLength = 0;
    GError* error = nullptr;
    if (!hasLocal) {
        plog_info("certman:CertmanIsCacheValid::missed updating, invalidate");
        updateInvalidatedContents(stamp, static_cast<gssize>(stampLength));
    } else if (!g_file_get_contents(local.c_str(), &copy, &copyLength, &error)) {
        plog_error("certman:CertmanIsCacheValid::cannot read local contents - %s",
                   error ? error->message : "");
        g_clear_error(&error);
    } else if (copyLength != stampLength) {
        plog_info("certman:CertmanIsCacheValid::different content len, invalid cache");
        updateInvalidatedContents(stamp, static_cast<gssize>(stampLength));
    } else if (memcmp(copy, stamp, stampLength) == 0) {
        plog_info("certman:CertmanIsCacheValid::valid cache");
        valid = true;
    } else {
        updateInvalidatedContents(stamp, static_cast<gssize>(stampLength));
        plog_info("certman:CertmanIsCacheValid::different content, invalid cache");
    }
    g_free(copy);
    g_free(stamp);
    return valid;
}

bool loadKeyFile() {
    plog_debug(0, "certman:CertmanLoadKeyFile::loading key file");
    CertmanState& s = state();
    pthread_mutex_lock(&s.whitelistMutex);
    pthread_mutex_lock(&s.pathMutex);
    bool ok = true;
    if (s.whitelist) {
        plog_info("certman:CertmanLoadKeyFile:key file already open:");
    } else if (s.whitelistPath.empty()) {
        plog_error("certman:CertmanLoadKeyFile:path param not there:");
        ok = false;
    } else {
        s.whitelist = g_key_file_new();
        if (isCacheValid()) {
            GError* error = nullptr;
            if (!g_key_file_load_from_file(s.whitelist, s.whitelistPath.c_str(), G_KEY_FILE_NONE,
                                           &error)) {
                plog_info("certman:CertmanLoadKeyFile::unable to load key file - %s",
                          error ? error->message : "");
                g_clear_error(&error);
            }
        } else {
            plog_info("certman:CertmanLoadKeyFile:Cache is invalid:");
            g_unlink(s.whitelistPath.c_str());
        }
    }
    pthread_mutex_unlock(&s.pathMutex);
    pthread_mutex_unlock(&s.whitelistMutex);
    return ok;
}

void daemonEvent(SipcHandleStruct*, const char* name, SipcEventHandleStruct* event, void*) {
    plog_info("certman:sipcEventCallback::Received an event from certmanager daemon - %s",
              name ? name : "");
    if (!name || strcmp(name, "invalidateCache") != 0) {
        plog_error("certman:sipcEventCallback::unknown event");
        return;
    }
    CertmanState& s = state();
    pthread_mutex_lock(&s.whitelistMutex);
    certman_detail::resetWhitelist();
    pthread_mutex_unlock(&s.whitelistMutex);
    const char* stamp = nullptr;
    if (SipcGetStringParam(event, &stamp) != sipcErrNone || !stamp) {
        plog_error("certman:sipcEventCallback:no string param :");
        return;
    }
    updateInvalidatedContents(stamp, static_cast<gssize>(strlen(stamp)));
}

// Forgets the handle and unsubscribes from the daemon; an event being handled ends first. No lock
// is held while unsubscribing waits for it, as the event handler takes the store's locks.
void releaseHandle() {
    CertmanState& s = state();
    pthread_mutex_lock(&s.subscriptionMutex);  // waits for a rebuild request using the handle
    SipcHandleStruct* handle = std::exchange(s.handle, nullptr);
    pthread_mutex_unlock(&s.subscriptionMutex);
    if (handle &&
        SipcUnsubscribeExt(handle, certman_detail::kDaemonService, nullptr, nullptr) != sipcErrNone)
        plog_error("certman:CertmanDeinit:reason=Unable to subscribe:");
}

int initDb() {
    plog_info("certman:CertmanInitDb:Initializing the DB :");
    CertmanState& s = state();
    pthread_mutex_lock(&s.dbMutex);
    if (s.db) {
        plog_info("certman:CertmanInitDB:reason = Already initialized db:");
        pthread_mutex_unlock(&s.dbMutex);
        return 1;
    }
    std::string path = devicePath(kRevocationDb);
    int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        certman_detail::handleDbError(rc);
        plog_error("certman:CertmanInitDB::reason = Unable to open db %d", rc);
        sqlite3_close(s.db);
        s.db = nullptr;
        pthread_mutex_unlock(&s.dbMutex);
        return 0;
    }
    sqlite3_busy_timeout(s.db, kBusyTimeoutMs);
    pthread_mutex_unlock(&s.dbMutex);
    return 1;
}

}  // namespace

extern "C" {

int CertmanInit(SipcHandleStruct* handle, const char* dataDir) {
    plog_info("certman:CertmanInit::Initializing cert library with path - %s",
              dataDir ? dataDir : "");
    if (!dataDir) {
        plog_error("certman:CertmanInit:reason=No path parameter:");
        return 0;
    }
    CertmanState& s = state();
    pthread_mutex_lock(&s.pathMutex);
    if (!s.whitelistPath.empty()) {
        plog_info("certman:CertmanInit:reason=Already initialized:");
        pthread_mutex_unlock(&s.pathMutex);
        return 1;
    }
    s.whitelistPath = std::string(dataDir) + "/whitelistCerts";
    // The whitelist and the stamp copy are the process's own: nobody else reads them.
    if (g_mkdir_with_parents(dataDir, 0700) != 0)
        plog_error("certman:CertmanInit:unable to create dir:");
    pthread_mutex_unlock(&s.pathMutex);

    pthread_mutex_lock(&s.stampMutex);
    s.stampPath = std::string(dataDir) + "/invalidatedTimeStamp";
    pthread_mutex_unlock(&s.stampMutex);

    pthread_mutex_lock(&s.subscriptionMutex);
    SipcStatus st =
        SipcSubscribeExt(handle, certman_detail::kDaemonService, nullptr, daemonEvent, nullptr);
    s.handle = st == sipcErrNone ? handle : nullptr;  // a handle not subscribed is not kept
    pthread_mutex_unlock(&s.subscriptionMutex);
    if (st != sipcErrNone) {
        plog_error("certman:CertmanInit:reason=Unable to subscribe:");
        pthread_mutex_lock(&s.pathMutex);
        s.whitelistPath.clear();
        pthread_mutex_unlock(&s.pathMutex);
        return 0;
    }
    if (!loadKeyFile()) plog_error("certman:CertmanInit:reason=Unable to load whitelist cache:");
    if (!initDb()) {
        plog_error("certman:CertmanInit:reason=Unable to load db:");
        return 0;
    }
    return 1;
}

int CertmanWriteToKeyFile(void) {
    plog_debug(0, "certman:CertmanWriteToKeyFile::Write to persistent storage");
    CertmanState& s = state();
    constexpr gsize kMaxText = 100000;
    pthread_mutex_lock(&s.whitelistMutex);
    int result = 0;
    gsize length = 0;
    gchar* text = s.whitelist ? g_key_file_to_data(s.whitelist, &length, nullptr) : nullptr;
    if (!s.whitelist) {
        plog_error("certman:CertmanWriteToKeyFile:no key file:");
    } else if (!text) {
        plog_error("certman:CertmanWriteToKeyFile:cannot get data:");
    } else if (length > kMaxText) {
        plog_error("certman:CertmanWriteToKeyFile::max len reached, dont write");
        certman_detail::resetWhitelist();
    } else {
        pthread_mutex_lock(&s.pathMutex);
        GError* error = nullptr;
        if (!s.whitelistPath.empty() &&
            certman_detail::replaceFile(s.whitelistPath, text, static_cast<gssize>(length),
                                        &error)) {
            result = 1;
        } else {
            plog_error("certman:CertmanWriteToKeyFile::cannot write to file - %s",
                       error ? error->message : "no path");
            g_clear_error(&error);
        }
        pthread_mutex_unlock(&s.pathMutex);
    }
    g_free(text);
    pthread_mutex_unlock(&s.whitelistMutex);
    return result;
}

void CertmanDeinit(void) {
    plog_info("certman:CertmanDeinit:Clearing the globals:");
    // The handle goes first: no daemon event changes the whitelist or the stamp copy while they
    // are written and dropped, and the caller may close the handle once this returns.
    releaseHandle();
    CertmanWriteToKeyFile();
    CertmanState& s = state();
    pthread_mutex_lock(&s.pathMutex);
    s.whitelistPath.clear();
    pthread_mutex_unlock(&s.pathMutex);
    pthread_mutex_lock(&s.dbMutex);
    sqlite3_close(s.db);
    s.db = nullptr;
    pthread_mutex_unlock(&s.dbMutex);
    pthread_mutex_lock(&s.whitelistMutex);
    if (s.whitelist) g_key_file_free(s.whitelist);
    s.whitelist = nullptr;
    pthread_mutex_unlock(&s.whitelistMutex);
}

}  // extern "C"

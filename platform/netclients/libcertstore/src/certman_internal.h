// State shared by the files of the certificate manager.
#pragma once

#include <glib.h>
#include <pthread.h>
#include <sipc.h>
#include <sqlite3.h>

#include <string>

namespace certman_detail {

inline constexpr const char* kDaemonService = "com.vexo33.certmand";
inline constexpr const char* kWhitelistGroup = "valid-certificates";

struct CertmanState {
    pthread_mutex_t whitelistMutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_t pathMutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_t subscriptionMutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_t dbMutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_t stampMutex = PTHREAD_MUTEX_INITIALIZER;
    SipcHandleStruct* handle = nullptr;
    std::string whitelistPath;  // empty: not initialised
    std::string stampPath;
    GKeyFile* whitelist = nullptr;
    sqlite3* db = nullptr;
};

CertmanState& state();

// Sends a rebuild request to the daemon for the SQLite codes that call for one.
void handleDbError(int code);
// Replaces the in-memory whitelist with an empty one and deletes its file (whitelist mutex
// held; takes the path mutex).
void resetWhitelist();
// Files of the library: written whole, replaced atomically, readable only by the process's user.
bool replaceFile(const std::string& path, const char* data, gssize length, GError** error);

}  // namespace certman_detail

// Configuration options of device-daemon modules, kept in a key file with a group per module.
#include "devmodules.h"

#include <mutex>

#include "keyfile_store.h"

namespace {

constexpr const char* kOptionsFile = "/var/local/devmodules.conf";
std::mutex g_mutex;

bool usable(const char* name, const char* key) {
    return name && *name && key && *key;
}

int store(const char* name, const char* key, int value, bool keepExisting) {
    if (!usable(name, key)) return -1;
    std::lock_guard lock(g_mutex);
    GKeyFile* kf = standins::loadKeyFile(kOptionsFile);
    if (!(keepExisting && g_key_file_has_key(kf, name, key, nullptr)))
        g_key_file_set_integer(kf, name, key, value);
    bool ok = standins::saveKeyFile(kf, kOptionsFile);
    g_key_file_unref(kf);
    return ok ? 0 : -1;
}

}  // namespace

extern "C" {

int getConfigOption(const char* name, const char* key, int* value) {
    if (!usable(name, key) || !value) return -1;
    std::lock_guard lock(g_mutex);
    GKeyFile* kf = standins::loadKeyFile(kOptionsFile);
    GError* error = nullptr;
    int v = g_key_file_get_integer(kf, name, key, &error);
    g_key_file_unref(kf);
    if (error) {
        g_error_free(error);
        return -1;
    }
    *value = v;
    return 0;
}

int registerConfigOption(const char* name, const char* key, int value) {
    return store(name, key, value, true);
}

int updateConfigOption(const char* name, const char* key, int value) {
    return store(name, key, value, false);
}

}  // extern "C"

// Device capabilities read from a key file: groups and keys as the queries name them, features
// in the group "features".
#include "devcaps.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "keyfile_store.h"

namespace {

constexpr const char* kCapsFile = "/var/local/devcaps.conf";
std::mutex g_mutex;
GKeyFile* g_caps = nullptr;

int lookup(const char* group, const char* key, std::string& out) {
    if (!group || !key) return DEVCAP_NO_SUCH_KEY;
    std::lock_guard lock(g_mutex);
    if (!g_caps) return DEVCAP_NOT_INITIALIZED;
    gchar* v = g_key_file_get_value(g_caps, group, key, nullptr);
    if (!v) return DEVCAP_NO_SUCH_KEY;
    out = v;
    g_free(v);
    return DEVCAP_OK;
}

int flag(const char* group, const char* key) {
    std::string v;
    if (lookup(group, key, v) != DEVCAP_OK) return 0;
    return v == "1" || v == "true" ? 1 : 0;
}

}  // namespace

extern "C" {

int devcap_initialize(void) {
    std::lock_guard lock(g_mutex);
    if (g_caps) g_key_file_unref(g_caps);
    g_caps = standins::loadKeyFile(kCapsFile);
    return DEVCAP_OK;
}

int devcap_get_int(const char* group, const char* key, int* status) {
    int ignored = 0;
    int& st = status ? *status : ignored;
    std::string v;
    st = lookup(group, key, v);
    if (st != DEVCAP_OK) return 0;
    char* end = nullptr;
    errno = 0;
    long n = strtol(v.c_str(), &end, 0);
    if (v.empty() || *end || errno || n < INT_MIN || n > INT_MAX) {
        st = DEVCAP_BAD_VALUE;
        return 0;
    }
    return static_cast<int>(n);
}

char* devcap_get_string(const char* group, const char* key) {
    std::string v;
    if (lookup(group, key, v) != DEVCAP_OK) return nullptr;
    return strdup(v.c_str());
}

int devcap_is_available(const char* feature) {
    return flag("features", feature);
}

int isLowRamDevice(void) {
    return flag("device", "low_ram");
}

int isLowVarLocalDevice(void) {
    return flag("device", "low_var_local");
}

}  // extern "C"

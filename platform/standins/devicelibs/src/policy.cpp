// Device policy read from a key file; without one the device has no policy control.
#include "policy.h"

#include "keyfile_store.h"

namespace {

constexpr const char* kPolicyFile = "/var/local/policy.conf";

int readInt(const char* key) {
    GKeyFile* kf = standins::loadKeyFile(kPolicyFile);
    int v = g_key_file_get_integer(kf, "policy", key, nullptr);
    g_key_file_unref(kf);
    return v;
}

}  // namespace

extern "C" {

int get_control_status(void) {
    return readInt("control_status");
}

int is_device_bricked(void) {
    return readInt("bricked") != 0;
}

int get_control_status_for_action(int action, int) {
    GKeyFile* kf = standins::loadKeyFile(kPolicyFile);
    gsize n = 0;
    gint* actions = g_key_file_get_integer_list(kf, "policy", "restricted_actions", &n, nullptr);
    int restricted = 0;
    for (gsize i = 0; i < n; ++i)
        if (actions[i] == action) restricted = 1;
    g_free(actions);
    g_key_file_unref(kf);
    return restricted;
}

}  // extern "C"

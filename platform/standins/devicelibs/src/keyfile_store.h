// Small GKeyFile helpers shared by the stand-ins that keep their data in key files.
#pragma once

#include <glib.h>

#include <string>

#include "testroot.h"

namespace standins {

// Loads the key file at a device path; an empty key file when it does not exist.
inline GKeyFile* loadKeyFile(const char* devicePath, bool* existed = nullptr) {
    GKeyFile* kf = g_key_file_new();
    std::string path = qzDevicePath(devicePath);
    gboolean ok = g_key_file_load_from_file(kf, path.c_str(), G_KEY_FILE_NONE, nullptr);
    if (existed) *existed = ok;
    return kf;
}

inline bool saveKeyFile(GKeyFile* kf, const char* devicePath) {
    std::string path = qzDevicePath(devicePath);
    return g_key_file_save_to_file(kf, path.c_str(), nullptr);
}

}  // namespace standins

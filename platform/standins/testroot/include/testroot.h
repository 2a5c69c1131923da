/* The one seam for fixed device paths: in test builds they resolve under a test root folder. */
#ifndef QZ_TESTROOT_H
#define QZ_TESTROOT_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the path to open for the absolute device path `path` ("/var/local/...", "/proc/...",
 * "/sys/...", "/tmp/...") into buffer and returns it; null when it does not fit. In test builds
 * a non-empty QZ_TEST_ROOT puts the path below that folder; otherwise the path is unchanged. */
const char* qz_device_path(const char* path, char* buffer, size_t size);

/* The user that must own a device file for it to be trusted as the system's own: root. In test
 * builds, while a non-empty QZ_TEST_ROOT moves the device paths, the files there are the test's
 * own, so the user running the test owns them. */
uid_t qz_device_owner(void);

#ifdef __cplusplus
}

#include <string>

inline std::string qzDevicePath(const std::string& path) {
    std::string buffer(path.size() + 4096, '\0');
    const char* out = qz_device_path(path.c_str(), buffer.data(), buffer.size());
    return out ? std::string(out) : path;
}
#endif

#endif /* QZ_TESTROOT_H */

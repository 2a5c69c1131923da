// Resolves fixed device paths, under QZ_TEST_ROOT in test builds, and the owner that counts as
// root (QZ_TEST_ROOT_UID in test builds).
#include "testroot.h"
#include "testroot_owner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" const char* qz_device_path(const char* path, char* buffer, size_t size) {
    if (!path || !buffer || size == 0) return nullptr;
    const char* root = "";
#ifdef QZ_TEST_ROOT_SEAM
    if (path[0] == '/') {
        const char* env = getenv("QZ_TEST_ROOT");
        if (env) root = env;
    }
#endif
    int n = snprintf(buffer, size, "%s%s", root, path);
    if (n < 0 || static_cast<size_t>(n) >= size) return nullptr;
    return buffer;
}

extern "C" uid_t qz_root_uid(void) {
#ifdef QZ_TEST_ROOT_SEAM
    const char* env = getenv("QZ_TEST_ROOT_UID");
    if (env && *env) {
        char* end = nullptr;
        const unsigned long uid = strtoul(env, &end, 10);
        if (*end == '\0' && uid == static_cast<uid_t>(uid)) return static_cast<uid_t>(uid);
    }
#endif
    return 0;
}

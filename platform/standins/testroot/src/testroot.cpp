// Resolves fixed device paths, under QZ_TEST_ROOT in test builds.
#include "testroot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

// Joins an optional root folder and the path as plain text: root /tmp/t and /proc/x give
// /tmp/t/proc/x, while relative paths and builds without QZ_TEST_ROOT_SEAM keep the path as it is.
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
    // snprintf returns the length without the terminator, so n equal to size already means a cut
    // path.
    if (n < 0 || static_cast<size_t>(n) >= size) return nullptr;
    return buffer;
}

extern "C" uid_t qz_device_owner(void) {
#ifdef QZ_TEST_ROOT_SEAM
    const char* env = getenv("QZ_TEST_ROOT");
    if (env && *env) return geteuid();
#endif
    return 0;
}

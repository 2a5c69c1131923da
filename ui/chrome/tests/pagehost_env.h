// The page host of the build tree for a test program: found through QZ_PAGEHOST and
// QZ_PAGEHOST_EXTENSIONS, drawing in software under the tests' X server, with WebKit's sandbox
// off (the tests' pages live below a test root in /tmp, outside the sandbox).
#pragma once

#include <stdlib.h>
#include <string.h>

namespace pagehosttest {

inline void useBuildPageHost() {
    setenv("QZ_PAGEHOST", QZ_PAGEHOST_PROGRAM, 1);
    setenv("QZ_PAGEHOST_EXTENSIONS", QZ_PAGEHOST_EXTENSIONS_DIR, 1);
    // One test run keeps WebKit's sandbox on, as the device runs it.
    const char* sandbox = getenv("QZ_TEST_WEBKIT_SANDBOX");
    if (!sandbox || strcmp(sandbox, "1") != 0)
        setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
}

}  // namespace pagehosttest

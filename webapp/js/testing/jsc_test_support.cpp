// The shared context group of test programs and the leak checker's view of the engine.
#include "jsc_test_support.h"

namespace webappjs_test {

JSContextGroupRef sharedGroup() {
    static JSContextGroupRef group = JSContextGroupCreate();
    return group;
}

JSGlobalContextRef newContext(JSClassRef globalClass) {
    return JSGlobalContextCreateInGroup(sharedGroup(), globalClass);
}

}  // namespace webappjs_test

// The engine keeps caches of its own for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjavascriptcoregtk-4.0.so\n";
}

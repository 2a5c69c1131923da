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

// The engine's own allocations are told apart by their callers, so allocation stacks are walked
// in full: the engine is built without frame pointers, and the quick walk stops inside it.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

// Each global object's start-up strings belong to the engine, which keeps them for the process's
// life where the leak checker does not look; any other allocation made through the engine is
// reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:JSC::JSGlobalObject::init\n";
}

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

// Kept by the engine for the process's life where the leak checker does not look: each global
// object's start-up strings, the names it interns and the code its compiler thread links.
// Anything else, the engine's allocations on our behalf included, is reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:JSC::JSGlobalObject::init\nleak:WTF::AtomStringImpl::add\n"
           "leak:JSC::LinkBuffer::linkCode\n";
}

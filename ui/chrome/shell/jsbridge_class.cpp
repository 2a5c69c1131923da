// The bridge class of the chrome: its handle and its installation into a page.
#include "jsbridge_class.h"
#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsutils.h"

#define JSC_DEBUG(format, ...) \
    plog_debug(0, "def:" format " (%s:%s:%d)", ##__VA_ARGS__, __func__, "jsutils", __LINE__)

namespace {

JSClassRef s_bridgeClass = nullptr;

void jsbindingcb_bridgeInit(JSContextRef, JSObjectRef) {
    JSC_DEBUG("+++++jsbindingcb_bridgeInit");
}
void jsbindingcb_bridgeFinalize(JSObjectRef) {
    JSC_DEBUG("+++++jsbindingcb_bridgeFinalize");
}

}  // namespace

extern "C" {

void jsutilsInit(void) {
    if (s_bridgeClass) return;
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "NativeBridge";
    definition.staticFunctions = jsbridge_staticFunctions();
    definition.initialize = jsbindingcb_bridgeInit;
    definition.finalize = jsbindingcb_bridgeFinalize;
    s_bridgeClass = JSClassCreate(&definition);
}

void jsutilsCleanup(void) {
    if (s_bridgeClass) JSClassRelease(s_bridgeClass);
    s_bridgeClass = nullptr;
}

int jsutilsInitNativeBridge(JSContextRef context, const char* caseName) {
    if (!context || !caseName) {
        plog_warn("def:fluvan::jsutilsInitNativeBridge - Bad Params");
        return 0;
    }
    if (!s_bridgeClass) return 0;
    JSObjectRef bridge =
        JSObjectMake(context, s_bridgeClass, const_cast<OpaqueJSContext*>(context));
    if (!bridge) return 0;
    if (!jsutilsSetGlobal(context, "nativeBridge", bridge, kJSPropertyAttributeNone)) {
        plog_warn("def:fluvan::exception thrown setting nativeBridge Property");
        return 0;
    }
    if (!jsutilsSetGlobal(context, "fluvanId", jsutilsGetStringValueRef(context, caseName),
                          kJSPropertyAttributeNone)) {
        plog_warn("def:fluvan::exception thrown setting fluvanId Property");
        return 0;
    }
    return 1;
}

}  // extern "C"

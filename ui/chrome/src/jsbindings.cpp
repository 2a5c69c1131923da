// The bridge's method table: the native functions that pages call through nativeBridge.
#include "jsbindings_internal.h"
#include "jsutils.h"

namespace {

constexpr JSPropertyAttributes kMethod = kJSPropertyAttributeReadOnly;

const JSStaticFunction kBridgeFunctions[] = {
    {"logString", jsbindingsMethod_logString, kMethod},
    {"dismissMe", jsbindingsMethod_dismissMe, kMethod},
    {"registerClientParamsCallback", jsbindingsMethod_registerClientParamsCallback, kMethod},
    {"setSipcProperty", jsbindingsMethod_setSipcProperty, kMethod},
    {"messageFluvanCase", jsbindingsMethod_messageFluvanCase, kMethod},
    {"cancelPendingDismiss", jsbindingsMethod_cancelPendingDismiss, kMethod},
    {"setIntSipcProperty", jsbindingsMethod_setIntSipcProperty, kMethod},
    {"subscribeToEvent", jsbindingsMethod_subscribeToEvent, kMethod},
    {"registerEventsWatchCallback", jsbindingsMethod_registerEventsWatchCallback, kMethod},
    {"getIntSipcProperty", jsbindingsMethod_getIntSipcProperty, kMethod},
    {"getStringSipcProperty", jsbindingsMethod_getStringSipcProperty, kMethod},
    {"accessHasharrayProperty", jsbindingsMethod_accessHasharrayProperty, kMethod},
    {"showMe", jsbindingsMethod_showMe, kMethod},
    {"hideMe", jsbindingsMethod_hideMe, kMethod},
    {"logDbg", jsbindingsMethod_logDbg, kMethod},
    {"logInfo", jsbindingsMethod_logInfo, kMethod},
    {"obfus", jsbindingsMethod_obfus, kMethod},
    {"logWarn", jsbindingsMethod_logWarn, kMethod},
    {"logError", jsbindingsMethod_logError, kMethod},
    {"getAppId", jsbindingsMethod_getAppId, kMethod},
    {"setWindowTitle", jsbindingsMethod_setWindowTitle, kMethod},
    {"setInterrogateFilesLoaded", jsbindingsMethod_setInterrogateFilesLoaded, kMethod},
    {"checkFileFlag", jsbindingsMethod_checkFileFlag, kMethod},
    {"sendSipcEvent", jsbindingsMethod_sendSipcEvent, kMethod},
    {"parsePropertyFilesFromDir", jsbindingsMethod_parsePropertyFilesFromDir, kMethod},
    {nullptr, nullptr, 0},
};

}  // namespace

const JSStaticFunction* jsbridge_staticFunctions() {
    return kBridgeFunctions;
}

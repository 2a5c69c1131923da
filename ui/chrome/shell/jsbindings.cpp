// The bridge's method table: the native functions that pages call through nativeBridge.
#include "jsbindings_internal.h"
#include "jsutils.h"

namespace {

constexpr JSPropertyAttributes kMethod = kJSPropertyAttributeReadOnly;

const JSStaticFunction kBridgeFunctions[] = {
    {"redraw", jsbindingsMethod_redraw, kMethod},
    {"flash", jsbindingsMethod_flash, kMethod},
    {"createFlashTrigger", jsbindingsMethod_createFlashTrigger, kMethod},
    {"clearFlashTrigger", jsbindingsMethod_clearFlashTrigger, kMethod},
    {"logString", jsbindingsMethod_logString, kMethod},
    {"dismissMe", jsbindingsMethod_dismissMe, kMethod},
    {"registerClientParamsCallback", jsbindingsMethod_registerClientParamsCallback, kMethod},
    {"setSipcProperty", jsbindingsMethod_setSipcProperty, kMethod},
    {"showDialog", jsbindingsMethod_showDialog, kMethod},
    {"messageFluvanCase", jsbindingsMethod_messageFluvanCase, kMethod},
    {"dismissChrome", jsbindingsMethod_dismissChrome, kMethod},
    {"cancelPendingDismiss", jsbindingsMethod_cancelPendingDismiss, kMethod},
    {"raiseChrome", jsbindingsMethod_raiseChrome, kMethod},
    {"setIntSipcProperty", jsbindingsMethod_setIntSipcProperty, kMethod},
    {"subscribeToEvent", jsbindingsMethod_subscribeToEvent, kMethod},
    {"registerEventsWatchCallback", jsbindingsMethod_registerEventsWatchCallback, kMethod},
    {"getIntSipcProperty", jsbindingsMethod_getIntSipcProperty, kMethod},
    {"getStringSipcProperty", jsbindingsMethod_getStringSipcProperty, kMethod},
    {"accessHasharrayProperty", jsbindingsMethod_accessHasharrayProperty, kMethod},
    {"setWindowSize", jsbindingsMethod_setWindowSize, kMethod},
    {"showMe", jsbindingsMethod_showMe, kMethod},
    {"hideMe", jsbindingsMethod_hideMe, kMethod},
    {"setAcceptFocus", jsbindingsMethod_setAcceptFocus, kMethod},
    {"logDbg", jsbindingsMethod_logDbg, kMethod},
    {"logDbgNum", jsbindingsMethod_logDbgNum, kMethod},
    {"logInfo", jsbindingsMethod_logInfo, kMethod},
    {"obfus", jsbindingsMethod_obfus, kMethod},
    {"logWarn", jsbindingsMethod_logWarn, kMethod},
    {"logError", jsbindingsMethod_logError, kMethod},
    {"dbgCmd", jsbindingsMethod_dbgCmd, kMethod},
    {"getVisibilityEvents", jsbindingsMethod_getVisibilityEvents, kMethod},
    {"showKb", jsbindingsMethod_showKb, kMethod},
    {"hideKb", jsbindingsMethod_hideKb, kMethod},
    {"logTime", jsbindingsMethod_logTime, kMethod},
    {"getAppId", jsbindingsMethod_getAppId, kMethod},
    {"getScreenSize", jsbindingsMethod_getScreenSize, kMethod},
    {"getWindowPosition", jsbindingsMethod_getWindowPosition, kMethod},
    {"setWindowPosition", jsbindingsMethod_setWindowPosition, kMethod},
    {"setWindowTitle", jsbindingsMethod_setWindowTitle, kMethod},
    {"setInterrogateFilesLoaded", jsbindingsMethod_setInterrogateFilesLoaded, kMethod},
    {"devcapInitialize", jsbindingsMethod_devcapInitialize, kMethod},
    {"devcapIsAvailable", jsbindingsMethod_devcapIsAvailable, kMethod},
    {"devcapGetString", jsbindingsMethod_devcapGetString, kMethod},
    {"devcapGetInt", jsbindingsMethod_devcapGetInt, kMethod},
    {"checkFileFlag", jsbindingsMethod_checkFileFlag, kMethod},
    {"getDynamicConfigValue", jsbindingsMethod_getDynamicConfigValue, kMethod},
    {"setDynamicConfigValue", jsbindingsMethod_setDynamicConfigValue, kMethod},
    {"getOrientation", jsbindingsMethod_getOrientationValue, kMethod},
    {"getDisplayMode", jsbindingsMethod_getDisplayMode, kMethod},
    {"isDisplayModeLarge", jsbindingsMethod_isDisplayModeLarge, kMethod},
    {"isProdDevice", jsbindingsMethod_isProdDevice, kMethod},
    {"recordDeviceMetric", jsbindingsMethod_recordDeviceMetric, kMethod},
    {"recordClickstreamMetricUserOpt", jsbindingsMethod_recordClickstreamMetricUserOpt, kMethod},
    {"emitDozoRodedir", jsbindingsMethod_emitDozoRodedir, kMethod},
    {"parsePropertyFilesFromDir", jsbindingsMethod_parsePropertyFilesFromDir, kMethod},
    {"sendSipcEvent", jsbindingsMethod_sendSipcEvent, kMethod},
    {"createDemoModeFlagFile", jsbindingsMethod_createDemoModeFlagFile, kMethod},
    {"deleteDemoModeFlagFile", jsbindingsMethod_deleteDemoModeFlagFile, kMethod},
    {"getRecentSearches", jsbindingsMethod_getRecentSearches, kMethod},
    {"saveRecentSearches", jsbindingsMethod_saveRecentSearches, kMethod},
    {"isTruncationDetectionEnabled", jsbindingsMethod_isTruncationDetectionEnabled, kMethod},
    {"isASREnabled", jsbindingsMethod_isASREnabled, kMethod},
    {"getPrettyVersion", jsbindingsMethod_getPrettyVersion, kMethod},
    {"getFormattedDateTime", jsbindingsMethod_getFormattedDateTime, kMethod},
    {nullptr, nullptr, 0},
};

}  // namespace

const JSStaticFunction* jsbridge_staticFunctions() {
    return kBridgeFunctions;
}

// Rectangle tests and the screen reader's property calls to the chrome, application manager,
// reader, keyboard, power daemon and audio manager.
#include "srutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <cjson/cJSON.h>
#include <plog.h>

#include "srhost.h"

namespace {

constexpr const char* kFluvan = "com.vexo33.fluvan";
constexpr const char* kPowerd = "com.vexo33.powerd";

// The text of a JSON string member without its quotes: an id can never end the string early.
std::string jsonEscaped(const char* text) {
    // Null text becomes an empty JSON string, so a null reply service is accepted here rather than
    // rejected.
    cJSON* str = cJSON_CreateString(text ? text : "");
    char* printed = cJSON_PrintUnformatted(str);
    cJSON_Delete(str);
    // Dropping the first and last character removes the quotes cJSON prints around a string. For
    // the three characters a"b it prints the six characters "a\"b", and the middle four, a\"b, are
    // kept. A failed print gives an empty text.
    std::string out = printed ? std::string(printed + 1, strlen(printed) - 2) : "";
    cJSON_free(printed);
    return out;
}

// Builds the "clientParams" message and writes it to the chrome's "fluvanAlert" property. A null
// alertId is refused before anything is allocated. The reply service appears only in the show
// form, so the hide form ignores it.
SipcStatus setAlert(const char* alertId, const char* replyService, bool show) {
    if (!alertId) return sipcErrInvalidArg;
    std::string id = jsonEscaped(alertId);
    std::string reply = jsonEscaped(replyService);
    char* text = nullptr;
    int n =
        show
            ? asprintf(
                  &text,
                  "{\"clientParams\":{\"alertId\":\"%s\", \"show\":true,\"replySrc\" : \"%s\"}}",
                  id.c_str(), reply.c_str())
            : asprintf(&text, "{\"clientParams\":{\"alertId\":\"%s\", \"hide\":true}}", id.c_str());
    // After a failed asprintf the content of text is not defined, so this path must leave without
    // freeing or sending it.
    if (n < 0) return sipcErrOutOfMemory;
    // The status is held in a local so that the message buffer is released whether or not the call
    // succeeded.
    SipcStatus st = SipcSetStringProperty(getSipcHandle(), kFluvan, "fluvanAlert", text);
    free(text);
    return st;
}

SipcStatus setString(const char* service, const char* property, const char* value) {
    return SipcSetStringProperty(getSipcHandle(), service, property, value);
}

// Returns the wrapper's own status, not the value. Callers take 0 as success and look at the value
// only then.
int readInt(const char* service, const char* property, int* value) {
    return sipc_getIntegerProperty(service, property, value);
}

// The "battInfo" array of the power daemon's battery state, or null (logged as the caller).
cJSON* readBatteryInfo(const char* caller, const cJSON** array) {
    // On success the caller owns the returned root and must delete it. The array handed out is a
    // borrowed pointer into that tree, so it dies with the root. After a null return the array
    // must not be used.
    char* text = nullptr;
    SipcStatus st = SipcGetStringProperty(getSipcHandle(), kPowerd, "battStateInfo", &text);
    if (st != sipcErrNone || !text) {
        plog_error("E asr:%s:failed to query powerd:", caller);
        // A text may have arrived together with an error status, so it is released on this path
        // too.
        if (text) SipcFreeString(text);
        return nullptr;
    }
    cJSON* root = cJSON_Parse(text);
    // cJSON_Parse makes its own copies, so the reply can be released before the tree is used, and
    // one release covers both the parsed and the unparsable case.
    SipcFreeString(text);
    if (!root) {
        plog_error("E asr:%s:battInfo JSON not found:", caller);
        return nullptr;
    }
    *array = cJSON_GetObjectItemCaseSensitive(root, "battInfo");
    // cJSON_IsArray is false for null, so a missing "battInfo" and one of another type take the
    // same exit. The root is deleted there because the caller gets no pointer to it.
    if (!cJSON_IsArray(*array)) {
        plog_error("E asr:%s:battInfo JSON array not found:", caller);
        cJSON_Delete(root);
        return nullptr;
    }
    return root;
}

// An entry without a string "type" matches no type, so callers skip it instead of failing.
bool typeIs(const cJSON* battery, const char* type) {
    const cJSON* t = cJSON_GetObjectItemCaseSensitive(battery, "type");
    return cJSON_IsString(t) && strcmp(t->valuestring, type) == 0;
}

}  // namespace

extern "C" {

int hasOverlappingRect(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2) {
    // Far edges in 64 bits: a rectangle read from a widget description may reach past INT_MAX.
    const long long r1 = static_cast<long long>(x1) + w1, b1 = static_cast<long long>(y1) + h1;
    const long long r2 = static_cast<long long>(x2) + w2, b2 = static_cast<long long>(y2) + h2;
    plog_debug(
        0,
        "D asr:hasOverlappingRect:(x1=%d y1=%d x2=%lld y2=%lld) (x3=%d y3=%d x4=%lld y4=%lld):", x1,
        y1, r1, b1, x2, y2, r2, b2);
    // The comparisons include the edges, so rectangles that only touch count as overlapping. With
    // x1=0 and w1=10 the far edge is 10: a second rectangle at x2=10 overlaps in that direction,
    // one at x2=11 does not. Both directions must overlap.
    return r2 >= x1 && r1 >= x2 && b2 >= y1 && b1 >= y2;
}

int isPointinsideRectangle(int px, int py, int x, int y, int w, int h) {
    // Both edges belong to the rectangle: with x=0 and w=10, px=0 and px=10 are inside and px=11
    // is not. The far edges are summed in 64 bits so that a large x plus w cannot overflow.
    return x <= px && px <= static_cast<long long>(x) + w && y <= py &&
           py <= static_cast<long long>(y) + h;
}

SipcStatus showFluvanAlertWithCallback(const char* alertId, const char* replyService) {
    return setAlert(alertId, replyService, true);
}

SipcStatus showFluvanAlert(const char* alertId) {
    return setAlert(alertId, "com.vexo33.asr", true);
}

SipcStatus dismissFluvanAlert(const char* alertId) {
    return setAlert(alertId, nullptr, false);
}

SipcStatus showASRNotSupportedAlert(void) {
    return showFluvanAlertWithCallback("asrNotSupportedAlert", "com.vexo33.asr");
}

// This alert and the two below name the system service for replies, while the alert above names
// the reader's own.
SipcStatus showUSBAudioUnpluggedAlert(void) {
    return showFluvanAlertWithCallback("usbAudioUnpluggedAlert", "com.vexo33.system");
}

SipcStatus showChargeCoverDisconnectedAlert(void) {
    return showFluvanAlertWithCallback("chargeCoverDisconnectedAlert", "com.vexo33.system");
}

SipcStatus showBatteryLevelCriticalAlert(void) {
    return showFluvanAlertWithCallback("chargeBatteryCriticalAlert", "com.vexo33.system");
}

SipcStatus goToHomeApplication(void) {
    return setString("com.vexo33.appmgrd", "start", "app://com.vexo33.booklet.home");
}

SipcStatus showChrome(void) {
    return setString("com.vexo33.reader.operations", "invoke", "chrome");
}

// No count of nested calls is kept here: each call writes its value at once, and enableScreenSaver
// writes 0 to the same property.
int disableScreenSaver(void) {
    return sipc_setIntegerProperty(kPowerd, "preventScreenSaver", 2);
}

int enableScreenSaver(void) {
    return sipc_setIntegerProperty(kPowerd, "preventScreenSaver", 0);
}

// A failure is only logged, as the caller gets no status back.
void dumpKeyboardWidget(int value) {
    SipcStatus st = SipcSetIntProperty(getSipcHandle(), "com.vexo33.keyboard", "dumpWidget", value);
    if (st != sipcErrNone)
        plog_error(
            "E LOG_MODULE:dumpKeyboardWidget:Setting dumpWidget property failed Sipc "
            "status=%d:",
            static_cast<int>(st));
}

// Returns 0 for a failed query as well as for any other state, so a caller cannot tell the two
// apart.
int isScreensaverMode(void) {
    char* state = nullptr;
    SipcStatus st = SipcGetStringProperty(getSipcHandle(), kPowerd, "state", &state);
    if (st != sipcErrNone || !state) {
        plog_error("E asr:isScreensaverMode:failed to query powerd:");
        if (state) SipcFreeString(state);
        return 0;
    }
    int on = strcmp(state, "screenSaver") == 0;
    SipcFreeString(state);
    return on;
}

int isAudioOutputConnected(void) {
    int value = 0;
    // Only the exact value 1 counts as connected, whereas isDeviceCharging accepts any non-zero
    // value. A failed read gives 0 in both.
    return readInt("com.vexo33.audiomgrd", "audioOutputConnected", &value) == 0 && value == 1;
}

int isDeviceCharging(void) {
    int value = 0;
    return readInt(kPowerd, "isCharging", &value) == 0 && value != 0;
}

int getChargeCoverState(void) {
    const cJSON* array = nullptr;
    cJSON* root = readBatteryInfo("getChargeCoverState", &array);
    if (!root) return 0;
    bool charging = false, docked = false, dockKnown = false;
    const cJSON* battery = nullptr;
    cJSON_ArrayForEach(battery, array) {
        if (typeIs(battery, "PRIMARY")) {
            charging = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(battery, "charging"));
        } else if (typeIs(battery, "SECONDARY")) {
            const cJSON* d = cJSON_GetObjectItemCaseSensitive(battery, "docked");
            // The presence of "docked" makes the dock state known, whatever its type; anything but
            // JSON true then reads as not docked. If several entries carry it, the last one wins.
            if (d) {
                docked = cJSON_IsTrue(d);
                dockKnown = true;
            }
        }
    }
    cJSON_Delete(root);
    // This test must come before the one on docked, which is also false when nothing was reported
    // and would turn "not available" into 3. With docked true, a charging PRIMARY gives 1 and one
    // that is not charging gives 2.
    if (!dockKnown) return 0;
    if (!docked) return 3;
    return charging ? 1 : 2;
}

int isBatteryLevelCritical(void) {
    const cJSON* array = nullptr;
    cJSON* root = readBatteryInfo("isBatteryLevelCritical", &array);
    if (!root) return 0;
    // The PRIMARY battery counts only when it is the sole entry. A PRIMARY at 3 beside a SECONDARY
    // at 40 gives 0, while the same PRIMARY alone gives 1.
    bool single = cJSON_GetArraySize(array) == 1;
    int critical = 0;
    const cJSON* battery = nullptr;
    cJSON_ArrayForEach(battery, array) {
        bool counted = typeIs(battery, "SECONDARY") || (single && typeIs(battery, "PRIMARY"));
        const cJSON* cap = cJSON_GetObjectItemCaseSensitive(battery, "cap");
        // The limit is inclusive and compares the unrounded number: 5 is critical, 5.5 is not. An
        // entry without a numeric "cap" is passed over.
        if (counted && cJSON_IsNumber(cap) && cap->valuedouble <= 5) {
            critical = 1;
            break;
        }
    }
    cJSON_Delete(root);
    return critical;
}

}  // extern "C"

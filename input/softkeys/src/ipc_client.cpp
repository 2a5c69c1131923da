// Requests to the text client (the application named by appID) and the keyboard's own events.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kb_internal.h"
#include "kb_ipc.h"

namespace {

constexpr size_t kValueMax = 512;  // values of at most 511 bytes

// The open client's service name; empty while none is open.
std::string clientName() {
    kb::Lock hold;
    return globals.appID ? globals.appID : "";
}

bool sendToClient(const char* property, const char* value) {
    std::string client = clientName();
    SipcHandleStruct* handle = kb::ipcHandle();
    if (client.empty() || !handle) return false;
    SipcStatus status = SipcSetStringProperty(handle, client.c_str(), property, value);
    if (status != sipcErrNone)
        plog_error("def:kb:err=%d,property=%s:Failed to set string property with sipc server",
                   static_cast<int>(status), property);
    return true;
}

}  // namespace

extern "C" int ipc_get_surround(void) {
    return sendToClient("keyboardGetSurround", "") ? 0 : -1;
}

extern "C" int ipc_set_preedit_string(const char* text, int cursor) {
    char value[kValueMax];
    snprintf(value, sizeof value, "%d:%s", cursor, text ? text : "");
    return sendToClient("keyboardSetPreeditString", value) ? 0 : -1;
}

extern "C" int ipc_commit(const char* text) {
    if (!text) return -1;
    if (!sendToClient("keyboardCommit", text)) return -1;
    input_add_string(text);
    return 0;
}

extern "C" int ipc_delete(int before, int after) {
    char value[10];
    snprintf(value, sizeof value, "%d:%d", before, after);
    if (!sendToClient("keyboardDelete", value)) return -1;
    input_delete_character(before);
    return 0;
}

extern "C" int ipc_replace(int before, int after, const char* text) {
    if (!text) return -1;
    char value[kValueMax];
    int n = snprintf(value, sizeof value, "%d:%d:%s", before, after, text);
    if (n < 0 || static_cast<size_t>(n) >= sizeof value) {
        ipc_delete(before, after);
        return ipc_commit(text);
    }
    if (!sendToClient("keyboardReplace", value)) return -1;
    input_delete_character(before);
    input_add_string(text);
    return 0;
}

extern "C" int ipc_send_globe_button_press_event(void) {
    std::string language;
    {
        kb::Lock hold;
        if (globals.language) language = globals.language;
    }
    if (language.empty()) {
        plog_error("def:kb:arg_str=NULL:Failed to get argument");
        return -1;
    }
    SipcHandleStruct* handle = kb::ipcHandle();
    if (!handle) return -1;
    SipcStatus status =
        SipcCreateAndSendEventWithParameters(handle, "globeButtonPressed", "%s", language.c_str());
    if (status != sipcErrNone) {
        plog_error("def:kb:err=%d,event=%s,arg=%s:Failed to send sipc event",
                   static_cast<int>(status), "globeButtonPressed", language.c_str());
        return -1;
    }
    return 0;
}

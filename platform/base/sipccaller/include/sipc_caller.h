// Who is calling a bus service of ours, under one rule for every library: where the bus library
// can name the caller (SipcGetCaller), a request it cannot name is refused; a bus library without
// that call (a device's) leaves callers to the bus policy, and every caller is trusted.
#pragma once

#include <sipc.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

// Taken weakly: a device's bus library does not have it, and our libraries load over it.
extern "C" SipcStatus SipcGetCaller(SipcHandleStruct* handle, uid_t* uid, const char** service)
    __attribute__((weak));

namespace sipccaller {

struct Caller {
    bool named = false;             // the bus named the caller: uid and service hold
    uid_t uid = 0;                  // the user id the bus verified
    const char* service = nullptr;  // its verified service name, null when it owns none
};

// The caller of the request or event being handled; false when it must be refused.
inline bool lookup(SipcHandleStruct* handle, Caller* out) {
    *out = Caller{};
    if (SipcGetCaller == nullptr) return true;
    if (!handle || SipcGetCaller(handle, &out->uid, &out->service) != sipcErrNone) return false;
    out->named = true;
    return true;
}

// A caller running as root or as this process's user.
inline bool isRootOrOwnUser(SipcHandleStruct* handle) {
    Caller c;
    if (!lookup(handle, &c)) return false;
    return !c.named || c.uid == 0 || c.uid == geteuid();
}

// A caller that owns the service name `service`.
inline bool isService(SipcHandleStruct* handle, const char* service) {
    Caller c;
    if (!lookup(handle, &c)) return false;
    return !c.named || (c.service && service && strcmp(c.service, service) == 0);
}

}  // namespace sipccaller

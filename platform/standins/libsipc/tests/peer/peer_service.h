// The properties a test peer serves, shared by the peer program and the in-process tests.
// Properties: "text" (string, read and write), "number" (integer, read and write), "echo"
// (hash array: the request with a hash {"served": 1} added), "slow" (string getter that answers
// "late" once the peer is released, or after five seconds), "custom" (string setter answering 4711), "relay" (string getter that reads the
// relay target's "text" from inside the callback), "caller" (who asked, as "uid:service"),
// "quit" (integer setter that ends the peer program). Setting "text" also sends the event
// "changed" with the new text and its length.
#pragma once

#include <signal.h>
#include <sipc.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace peer {

inline std::string g_text = "initial";
inline int g_number = 7;
inline std::atomic<bool> g_quit{false};
inline std::mutex g_quitLock;  // with g_quitSet, tells the peer program that g_quit was set
inline std::condition_variable g_quitSet;
inline volatile sig_atomic_t g_released = 0;  // set by the peer program's SIGUSR1
inline const char* g_relayTarget = nullptr;

inline SipcStatus putText(const std::string& value, char* buffer, size_t* size) {
    if (*size < value.size() + 1) {
        *size = value.size() + 1;
        return sipcErrBufferTooSmall;
    }
    memcpy(buffer, value.c_str(), value.size() + 1);
    return sipcErrNone;
}

inline SipcStatus getText(SipcHandleStruct*, const char*, char* buffer, size_t* size, void*) {
    return putText(g_text, buffer, size);
}

inline SipcStatus setText(SipcHandleStruct* h, const char*, const char* value, void*) {
    g_text = value;
    SipcCreateAndSendEventWithParameters(h, "changed", "%s%d", value,
                                         static_cast<int>(strlen(value)));
    return sipcErrNone;
}

inline SipcStatus getNumber(SipcHandleStruct*, const char*, int* value, void*) {
    *value = g_number;
    return sipcErrNone;
}

inline SipcStatus setNumber(SipcHandleStruct*, const char*, int value, void*) {
    g_number = value;
    return sipcErrNone;
}

inline SipcStatus echo(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct* in,
                       SipcHasharrayHandleStruct* out, void*) {
    int count = in ? SipcHasharrayGetHashCount(in) : 0;
    for (int i = 0; i < count; ++i) {
        int index = 0;
        SipcHasharrayAddHash(out, &index);
        int nkeys = 0;
        SipcHasharrayKeys(in, i, nullptr, &nkeys);
        const char* keys[64];
        if (nkeys > 64) nkeys = 64;
        SipcHasharrayKeys(in, i, keys, &nkeys);
        for (int k = 0; k < nkeys; ++k) {
            int type = 0;
            SipcHasharrayCheckKey(in, i, keys[k], &type, nullptr);
            if (type == sipcHasharrayInt) {
                int v = 0;
                SipcHasharrayGetInt(in, i, keys[k], &v);
                SipcHasharrayPutInt(out, index, keys[k], v);
            } else {
                const char* v = nullptr;
                SipcHasharrayGetString(in, i, keys[k], &v);
                SipcHasharrayPutString(out, index, keys[k], v);
            }
        }
    }
    int index = 0;
    SipcHasharrayAddHash(out, &index);
    SipcHasharrayPutInt(out, index, "served", 1);
    return sipcErrNone;
}

inline SipcStatus getSlow(SipcHandleStruct*, const char*, char* buffer, size_t* size, void*) {
    // The five seconds are part of the time-out test: longer than the impatient handle waits.
    for (int waited = 0; waited < 500 && !g_released; ++waited) usleep(10 * 1000);
    return putText("late", buffer, size);
}

inline SipcStatus setCustom(SipcHandleStruct*, const char*, const char*, void*) {
    return 4711;
}

inline SipcStatus getRelay(SipcHandleStruct* h, const char*, char* buffer, size_t* size, void*) {
    if (!g_relayTarget) return sipcErrNoSuchSource;
    char* text = nullptr;
    SipcStatus st = SipcGetStringProperty(h, g_relayTarget, "text", &text);
    if (st != sipcErrNone) return st;
    std::string value = std::string("relayed:") + text;
    SipcFreeString(text);
    return putText(value, buffer, size);
}

inline SipcStatus getCaller(SipcHandleStruct* h, const char*, char* buffer, size_t* size, void*) {
    uid_t uid = 0;
    const char* service = nullptr;
    SipcStatus st = SipcGetCaller(h, &uid, &service);
    if (st != sipcErrNone) return st;
    std::string value = std::to_string(uid) + ":" + (service ? service : "(none)");
    return putText(value, buffer, size);
}

inline SipcStatus setQuit(SipcHandleStruct*, const char*, int, void*) {
    {
        std::lock_guard<std::mutex> hold(g_quitLock);
        g_quit = true;
    }
    g_quitSet.notify_all();
    return sipcErrNone;
}

inline void registerPeerProperties(SipcHandleStruct* h) {
    SipcRegisterStringProperty(h, "text", getText, setText, nullptr);
    SipcRegisterIntProperty(h, "number", getNumber, setNumber, nullptr);
    SipcRegisterHasharrayProperty(h, "echo", echo, nullptr);
    SipcRegisterStringProperty(h, "slow", getSlow, nullptr, nullptr);
    SipcRegisterStringProperty(h, "custom", nullptr, setCustom, nullptr);
    SipcRegisterStringProperty(h, "relay", getRelay, nullptr, nullptr);
    SipcRegisterStringProperty(h, "caller", getCaller, nullptr, nullptr);
    SipcRegisterIntProperty(h, "quit", nullptr, setQuit, nullptr);
}

}  // namespace peer

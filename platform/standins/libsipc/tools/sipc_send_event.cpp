// sipc-send-event: sends one event as a service from the shell.
//   sipc-send-event [-r retries] SERVICE EVENT [PARAM...]
// A parameter "i:N" or a plain whole number is sent as an integer, "s:TEXT" or anything else as
// a text. With -r the tool tries again (up to that many times) while the service name is busy.
#include <sipc.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool parseInt(const char* text, int* out) {
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (*end || errno || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

SipcStatus addParam(SipcEventHandleStruct* event, const char* arg) {
    int value = 0;
    if (strncmp(arg, "s:", 2) == 0) return SipcAddStringParam(event, arg + 2);
    if (strncmp(arg, "i:", 2) == 0) {
        if (!parseInt(arg + 2, &value)) return sipcErrInvalidArg;
        return SipcAddIntParam(event, value);
    }
    if (parseInt(arg, &value)) return SipcAddIntParam(event, value);
    return SipcAddStringParam(event, arg);
}

int usage() {
    fprintf(stderr, "usage: sipc-send-event [-r retries] SERVICE EVENT [PARAM...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int retries = 0;
    int opt;
    while ((opt = getopt(argc, argv, "+r:")) != -1) {
        if (opt != 'r' || !parseInt(optarg, &retries) || retries < 0) return usage();
    }
    if (argc - optind < 2) return usage();
    const char* service = argv[optind];
    const char* name = argv[optind + 1];
    SipcStatus st = sipcErrNone;
    SipcHandleStruct* handle = nullptr;
    for (int attempt = 0; attempt <= retries; ++attempt) {
        handle = SipcOpenEx(service, &st);
        if (handle || st != sipcErrDupServiceName) break;
        usleep(200 * 1000);
    }
    if (!handle) {
        fprintf(stderr, "sipc-send-event: cannot open %s: %s\n", service, SipcGetErrorString(st));
        return 1;
    }
    SipcEventHandleStruct* event = SipcNewEvent(handle, name);
    st = event ? sipcErrNone : sipcErrInvalidArg;
    for (int i = optind + 2; st == sipcErrNone && i < argc; ++i) st = addParam(event, argv[i]);
    if (st == sipcErrNone) st = SipcSendEvent(handle, event);
    if (event) SipcEventFree(event);
    SipcClose(handle);
    if (st != sipcErrNone) {
        fprintf(stderr, "sipc-send-event: %s\n", SipcGetErrorString(st));
        return 1;
    }
    return 0;
}

// sipc-prop: reads or sets a property of a service from the shell.
//   sipc-prop [-i] SERVICE PROPERTY          prints the value
//   sipc-prop [-i] SERVICE PROPERTY VALUE    sets it
// -i means an integer property; otherwise the property holds a text.
#include <sipc.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

int usage() {
    fprintf(stderr, "usage: sipc-prop [-i] SERVICE PROPERTY [VALUE]\n");
    return 2;
}

SipcStatus run(SipcHandleStruct* h, bool integer, const char* service, const char* property,
               const char* value) {
    if (integer && value) {
        char* end = nullptr;
        errno = 0;
        long v = strtol(value, &end, 0);
        if (!*value || *end || errno || v < INT_MIN || v > INT_MAX) return sipcErrInvalidArg;
        return SipcSetIntProperty(h, service, property, static_cast<int>(v));
    }
    if (value) return SipcSetStringProperty(h, service, property, value);
    if (integer) {
        int v = 0;
        SipcStatus st = SipcGetIntProperty(h, service, property, &v);
        if (st == sipcErrNone) printf("%d\n", v);
        return st;
    }
    char* text = nullptr;
    SipcStatus st = SipcGetStringProperty(h, service, property, &text);
    if (st == sipcErrNone) {
        printf("%s\n", text);
        SipcFreeString(text);
    }
    return st;
}

}  // namespace

int main(int argc, char** argv) {
    bool integer = false;
    int opt;
    while ((opt = getopt(argc, argv, "+i")) != -1) {
        if (opt != 'i') return usage();
        integer = true;
    }
    int rest = argc - optind;
    if (rest < 2 || rest > 3) return usage();
    SipcHandleStruct* h = SipcOpenNoName();
    if (!h) {
        fprintf(stderr, "sipc-prop: cannot open a handle\n");
        return 1;
    }
    SipcStatus st =
        run(h, integer, argv[optind], argv[optind + 1], rest == 3 ? argv[optind + 2] : nullptr);
    SipcClose(h);
    if (st != sipcErrNone) {
        fprintf(stderr, "sipc-prop: %s (%u)\n", SipcGetErrorString(st), st);
        return 1;
    }
    return 0;
}

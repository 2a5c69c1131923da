// A second process on the bus: reads and writes one text property of a service without pause
// until it is told to stop (SIGTERM). Exits 0 when at least one read and one write went through.
#include <sipc.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t stopped = 0;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::signal(SIGTERM, [](int) { stopped = 1; });
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that dies stops it too
    SipcHandleStruct* handle = SipcOpenNoName();
    if (handle == nullptr) return 3;
    bool read = false;
    bool written = false;
    while (stopped == 0) {
        char* text = nullptr;
        if (SipcGetStringProperty(handle, argv[1], argv[2], &text) == 0 && text != nullptr) {
            read = true;
            SipcFreeString(text);
        }
        if (SipcSetStringProperty(handle, argv[1], argv[2], "bus") == 0) written = true;
    }
    SipcClose(handle);
    return read && written ? 0 : 1;
}

// GLib and GIO are not built with the race checker (see the suites' own list).
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\ncalled_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n";
}

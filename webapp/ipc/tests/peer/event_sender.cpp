// A second process on the bus: opens a service and sends the events named on its command line,
// each as "name" or "name:i7,i2,sa,sb" (integer and text parameters).
#include <sipc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    SipcStatus status = 0;
    SipcHandleStruct* handle = SipcOpenEx(argv[1], &status);
    if (handle == nullptr || status != 0) return 3;
    for (int i = 2; i < argc; ++i) {
        std::string spec = argv[i];
        std::string name = spec.substr(0, spec.find(':'));
        SipcEventHandleStruct* event = SipcNewEvent(handle, name.c_str());
        if (event == nullptr) return 4;
        if (spec.find(':') != std::string::npos) {
            std::string rest = spec.substr(spec.find(':') + 1) + ",";
            for (size_t start = 0, comma; (comma = rest.find(',', start)) != std::string::npos;
                 start = comma + 1) {
                std::string item = rest.substr(start, comma - start);
                if (item.empty()) continue;
                if (item[0] == 'i')
                    SipcAddIntParam(event, std::atoi(item.c_str() + 1));
                else
                    SipcAddStringParam(event, item.c_str() + 1);
            }
        }
        if (SipcSendEvent(handle, event) != 0) return 5;
        SipcEventFree(event);
    }
    SipcClose(handle);
    return 0;
}

// GLib and GIO are not built with the race checker (see the suites' own list).
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\ncalled_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n";
}

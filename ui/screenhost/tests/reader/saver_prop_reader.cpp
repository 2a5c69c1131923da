// A second process for the screen host's tests: reads the sponsored screensaver's two
// properties over the bus from several threads at once, again and again until it is ended, so
// that a request is nearly always waiting at the module's messaging thread; appends a letter to
// a file for each answer: "S" showing, "s" not showing, "c" a button centre.
//   saver_prop_reader SERVICE FILE
#include <fcntl.h>
#include <signal.h>
#include <sipc.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4;

[[noreturn]] void readForever(SipcHandleStruct* h, const char* service, int out) {
    for (;;) {
        int showing = 0;
        if (SipcGetIntProperty(h, service, "screensaver_showing", &showing) == sipcErrNone &&
            write(out, showing ? "S" : "s", 1) != 1)
            _exit(1);
        char* centre = nullptr;
        if (SipcGetStringProperty(h, service, "activeButtonCoordinate", &centre) == sipcErrNone) {
            SipcFreeString(centre);
            if (write(out, "c", 1) != 1) _exit(1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: saver_prop_reader SERVICE FILE\n");
        return 2;
    }
    // Ends with the test, also when the test aborts.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int out = open(argv[2], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    SipcHandleStruct* h = SipcOpenNoName();
    if (out < 0 || !h) {
        fprintf(stderr, "saver_prop_reader: cannot open the file or a handle\n");
        return 1;
    }
    std::vector<std::thread> readers;
    for (int i = 0; i < kThreads; ++i) readers.emplace_back(readForever, h, argv[1], out);
    for (auto& t : readers) t.join();
}

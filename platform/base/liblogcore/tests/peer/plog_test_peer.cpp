// A second process for the logging tests.
//   plog_test_peer SERVICE OTHER LEVEL READY_FD
// Registers the log properties of SERVICE over its own mask word (starting at "info"), then
// writes one byte to READY_FD ('c' when its bus library can name callers, 'n' when it cannot)
// and closes it, sets OTHER's "logLevel" to LEVEL, and runs until its own level becomes "none".
#include <dlfcn.h>
#include <plog.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

uint32_t g_vexo33_log_mask = PLOG_INFO_LEVEL;

namespace {

int g_changes[2] = {-1, -1};  // the mask changes, written by the messaging thread

void noteChange(uint32_t mask) {
    if (mask == 0) (void)!write(g_changes[1], "0", 1);
}

// Waits for the level "none"; the test that starts this process ends it if it never comes.
bool waitForNone() {
    pollfd p{g_changes[0], POLLIN, 0};
    return poll(&p, 1, -1) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || pipe(g_changes) != 0) return 2;
    SipcHandleStruct* h = SipcOpen(argv[1]);
    if (!h) return 3;
    PlogSetMaskedChangedCallback(noteChange);
    if (PlogInitLogProperties(h, &g_vexo33_log_mask) != 0) return 4;
    int ready = atoi(argv[4]);
    char kind = dlsym(RTLD_DEFAULT, "SipcGetCaller") ? 'c' : 'n';
    if (write(ready, &kind, 1) != 1) return 7;
    close(ready);
    SipcStatus st = SipcSetStringProperty(h, argv[2], "logLevel", argv[3]);
    if (st != sipcErrNone) return 5;
    bool none = waitForNone();
    SipcClose(h);
    return none && g_vexo33_log_mask == 0 ? 0 : 6;
}

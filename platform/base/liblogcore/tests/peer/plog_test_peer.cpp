// A second process for the logging tests.
//   plog_test_peer SERVICE OTHER LEVEL
// Registers the log properties of SERVICE over its own mask word (starting at "info"), sets
// OTHER's "logLevel" to LEVEL once OTHER answers, and runs until its own level becomes "none".
#include <plog.h>
#include <unistd.h>

uint32_t g_vexo33_log_mask = PLOG_INFO_LEVEL;

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    SipcHandleStruct* h = SipcOpen(argv[1]);
    if (!h) return 3;
    if (PlogInitLogProperties(h, &g_vexo33_log_mask) != 0) return 4;
    SipcStatus st = sipcErrNoSuchSource;
    for (int i = 0; i < 500 && st != sipcErrNone; ++i) {
        st = SipcSetStringProperty(h, argv[2], "logLevel", argv[3]);
        if (st == sipcErrNoSuchSource) usleep(10 * 1000);
    }
    if (st != sipcErrNone) return 5;
    for (int i = 0; i < 3000 && g_vexo33_log_mask != 0; ++i) usleep(10 * 1000);
    SipcClose(h);
    return g_vexo33_log_mask == 0 ? 0 : 6;
}

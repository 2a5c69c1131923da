// A second process for the bus tests: serves the test properties under a service name.
//   sipc_test_peer SERVICE [RELAY_TARGET]
#include "peer_service.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (argc > 2) peer::g_relayTarget = argv[2];
    SipcStatus st = sipcErrNone;
    SipcHandleStruct* h = SipcOpenEx(argv[1], &st);
    if (!h) {
        fprintf(stderr, "peer: open %s: %s\n", argv[1], SipcGetErrorString(st));
        return 10 + static_cast<int>(st);
    }
    signal(SIGUSR1, [](int) { peer::g_released = 1; });
    peer::registerPeerProperties(h);
    {
        std::unique_lock<std::mutex> hold(peer::g_quitLock);
        peer::g_quitSet.wait(hold, [] { return peer::g_quit.load(); });
    }
    SipcClose(h);
    return 0;
}

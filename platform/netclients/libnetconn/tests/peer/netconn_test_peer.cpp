// A process that asks for a connection: netconn_test_peer SERVICE PROMPTLEVEL; the exit status
// is the result of ensure-connection (100 when the library cannot start).
#include <conutils.h>
#include <sipc.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc < 3) return 100;
    SipcHandleStruct* handle = SipcOpen(argv[1]);
    if (!handle || !ConInit(handle)) return 100;
    int result = ConEnsureConnection(atoi(argv[2]));
    SipcClose(handle);
    return result;
}

// A process that starts the certificate manager on a data directory and ends:
// certstore_test_peer DATADIR; exit status 0 when it started.
#include <certman.h>
#include <sipc.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    SipcHandleStruct* handle = SipcOpen("com.test.certpeer");
    int ok = CertmanInit(handle, argv[1]);
    CertmanDeinit();
    SipcClose(handle);
    return ok == 1 ? 0 : 1;
}

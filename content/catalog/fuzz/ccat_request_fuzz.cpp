// Fuzzes the catalog's worker script with request bodies: change requests and queries run
// through `transaction` against a catalog made by the init script, as the endpoint runs them.
#include <contentcatalog.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/catalog_fixture.h"
#include "../tests/catalog_host.h"
#include "../tests/script_context.h"

namespace {
ccattest::ScriptContext g_scripts;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string root = ccattest::makeDeviceRoot("");
    atexit([] { std::filesystem::remove_all(root); });
    if (!g_scripts.open()) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    free(transaction(g_scripts.worker, "query", body.c_str()));
    char drained[64];
    while (read(g_scripts.noticesFd, drained, sizeof drained) > 0) {
    }
    return 0;
}

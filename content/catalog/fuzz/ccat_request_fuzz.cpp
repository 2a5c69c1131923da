// Fuzzes the catalog's worker script with request bodies: change requests and queries run
// through `transaction` against a catalog made by the init script, as the endpoint runs them.
#include <contentcatalog.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/catalog_fixture.h"
#include "../tests/catalog_host.h"
#include "ccat_internal.h"

namespace {
CatalogWorker* g_worker = nullptr;
int g_notices = -1;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string root = ccattest::makeDeviceRoot("");
    atexit([] { std::filesystem::remove_all(root); });
    static CatalogContext context{};
    int fds[2];
    if (pipe2(fds, O_NONBLOCK) != 0) abort();
    g_notices = fds[0];
    context.notifyFd = fds[1];
    pthread_rwlock_init(&context.collatorLock, nullptr);
    context.titleFormats = sortFriendlyFormatCreate("titleformat");
    context.creditFormats = sortFriendlyFormatCreate("creditformat");
    update_icu_collator(&context, nullptr);
    if (run_init_lua_script(&context, ccat::kInitScript) != 0) abort();
    g_worker = init_new_perm_callback_thread(&context);
    if (!g_worker || !g_worker->vm) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    free(transaction(g_worker, "query", body.c_str()));
    char drained[64];
    while (read(g_notices, drained, sizeof drained) > 0) {
    }
    return 0;
}

// A catalog context for running the scripts without the service: the change-notice pipe (read
// end kept for the caller), the collator of the process locale, the sort formats of the device
// root, a catalog made by the init script and one worker.
#pragma once

#include <contentcatalog.h>
#include <fcntl.h>
#include <unistd.h>

#include "ccat_internal.h"

namespace ccattest {

struct ScriptContext {
    CatalogContext context{};
    CatalogWorker* worker = nullptr;
    int noticesFd = -1;

    // False when the catalog or its worker could not be made.
    bool open() {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK) != 0) return false;
        noticesFd = fds[0];
        context.notifyFd = fds[1];
        pthread_rwlock_init(&context.collatorLock, nullptr);
        context.titleFormats = sortFriendlyFormatCreate("titleformat");
        context.creditFormats = sortFriendlyFormatCreate("creditformat");
        update_icu_collator(&context, nullptr);
        if (run_init_lua_script(&context, ccat::kInitScript) != 0) return false;
        worker = init_new_perm_callback_thread(&context);
        return worker && worker->vm;
    }
    void close() {
        close_new_perm_callback_thread(worker);
        sortFriendlyFormatDestroy(context.titleFormats);
        sortFriendlyFormatDestroy(context.creditFormats);
        if (context.collator) ucol_close(context.collator);
        pthread_rwlock_destroy(&context.collatorLock);
        ::close(noticesFd);
        ::close(context.notifyFd);
    }
};

}  // namespace ccattest

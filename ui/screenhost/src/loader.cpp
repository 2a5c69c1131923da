// Loading and unloading screen modules: finding the file, binding the entry points, registering
// and subscribing the modules' bus events, and the announcements after a load or unload.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include <testroot.h>

#include "host_internal.h"
#include "shaltor.h"
#include "shaltor_log.h"

// Passed to posix_spawnp so that the child process inherits this environment.
extern char** environ;

// The order must match the slots array in shaltor_loader_get_all_symbols, which pairs names and
// fields by index. A swap would store an address under the wrong function type.
extern "C" const char* const PrvRequiredSymbols[6] = {
    "init", "deinit", "sipcCallbacks", "sipcCallbackNum", "x11Callback", "zelmCallback"};

namespace {

// The path before qzDevicePath is applied; it is mapped separately for the directory scan and for
// dlopen.
const char kModulesDir[] = "/usr/lib/shaltor";

bool samePair(const char* s1, const char* e1, const char* s2, const char* e2) {
    return strcmp(s1, s2) == 0 && strcmp(e1, e2) == 0;
}

// Only for entries whose strings were made with strdup, never for those in a module's own table.
// Null strings are fine, so a half-built entry can be released here too.
void freeCallback(ShaltorSipcCallback* cb) {
    free(const_cast<char*>(cb->source));
    free(const_cast<char*>(cb->event));
    free(cb);
}

// Removes one element from a doubly linked list given by head and tail.
template <typename T>
void unlinkNode(T** head, T** tail, T* node) {
    // A node without a neighbour on one side is the head or the tail, so the list pointer on that
    // side is moved instead.
    if (node->prev)
        node->prev->next = node->next;
    else
        *head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        *tail = node->prev;
    // Clearing the links lets the node go straight into another list, as
    // shaltor_loader_add_callbacks does.
    node->next = node->prev = nullptr;
}

// Adds at the end, so lists keep the order of insertion. The node must not be in a list already,
// since its links are overwritten.
template <typename T>
void appendNode(T** head, T** tail, T* node) {
    node->next = nullptr;
    node->prev = *tail;
    if (*tail)
        (*tail)->next = node;
    else
        *head = node;
    *tail = node;
}

// Unsubscribes and frees every element of a list that never reached a module.
void dropPending(ShaltorMessaging* ipc, ShaltorSipcCallback* head) {
    // Follows next alone and leaves the caller's head and tail pointing at freed memory, so a
    // caller that keeps them must reset them.
    while (head) {
        // Read before the entry is freed.
        ShaltorSipcCallback* next = head->next;
        shaltor_loader_sipc_unsubscribe_event(ipc, head);
        freeCallback(head);
        head = next;
    }
}

// Runs "initctl emit --no-wait <event>" from the PATH with an argument vector, never through a
// shell; the exit status or errno.
int runInitctl(const std::string& event) {
    std::string program = "initctl";
    char* argv[] = {program.data(), const_cast<char*>("emit"), const_cast<char*>("--no-wait"),
                    const_cast<char*>(event.c_str()), nullptr};
    pid_t pid;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    // posix_spawnp returns the error number directly instead of setting errno.
    if (rc != 0) return rc;
    int status = 0;
    // Waiting collects the child, which would otherwise stay behind as a zombie. A signal can
    // interrupt the wait, in which case it is tried again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return errno;
    }
    // A child ended by a signal has no exit status and is reported as 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Neither unlinks the module nor frees its callbacks; that has to be done before. After dlclose
// the module's functions and tables may be unmapped, so nothing may call into them.
void closeModule(ShaltorModule* module) {
    free(module->name);
    if (module->library) dlclose(module->library);
    free(module);
}

}  // namespace

extern "C" {

// The list is not locked here. shaltor_loader_load holds module_mutex around the call when it
// passes the host's list.
ShaltorModule* shaltor_loader_module_find(ShaltorModule* list, const char* name) {
    if (!name) return nullptr;
    for (ShaltorModule* m = list; m; m = m->next)
        if (m->name && strcmp(m->name, name) == 0) return m;
    return nullptr;
}

// Finds the host-wide record for a source and event pair, whichever module asked for it first.
ShaltorSubscribedEvent* shaltor_loader_sipc_find_subscribed(ShaltorSubscribedEvent* list,
                                                            const ShaltorSipcCallback* cb) {
    if (!cb) return nullptr;
    for (ShaltorSubscribedEvent* e = list; e; e = e->next)
        if (samePair(e->sipc_source, e->sipc_eventName, cb->source, cb->event)) return e;
    return nullptr;
}

// The same match by source and event, but within a list of callbacks; the handler plays no part in
// it.
ShaltorSipcCallback* shaltor_loader_sipc_find_list(ShaltorSipcCallback* list,
                                                   const ShaltorSipcCallback* cb) {
    if (!cb) return nullptr;
    for (ShaltorSipcCallback* e = list; e; e = e->next)
        if (samePair(e->source, e->event, cb->source, cb->event)) return e;
    return nullptr;
}

// Returns the path of "<name>.so" for the caller to free, or null with the reason in err: 20 when
// the directory cannot be opened, 2 when the file is not in it. err may be null.
char* shaltor_loader_get_module_path_if_exists(const char* name, int* err) {
    int dummy;
    if (!err) err = &dummy;
    if (!name) {
        *err = SH_BAD_ARGS("(module_name != NULL)");
        return nullptr;
    }
    std::string dirPath = qzDevicePath(kModulesDir);
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) {
        sh_error("%s:DOES_NOT_EXIST:object=%s:", __func__, "Shaltor modules path");
        *err = 20;
        return nullptr;
    }
    std::string wanted = std::string(name) + ".so";
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        // The name is compared with the directory's own entries, so one containing a slash, such
        // as "../x", never matches and only files directly in the directory are found.
        if (wanted == entry->d_name) {
            found = true;
            break;
        }
    }
    closedir(dir);
    if (!found) {
        sh_error("%s:DOES_NOT_EXIST:object=%s:", __func__, "path");
        *err = 2;
        return nullptr;
    }
    // Built from the unmapped directory, because shaltor_loader_load applies qzDevicePath to the
    // result itself.
    char* path = strdup((std::string(kModulesDir) + "/" + wanted).c_str());
    if (!path) {
        *err = SH_OOM("path");
        return nullptr;
    }
    *err = 0;
    return path;
}

// Stores the address only on success and returns 2 for a missing symbol. The required flag changes
// just the level of the log message, not the result.
int shaltor_loader_get_symbol(void* library, void** address, const char* symbol, int required) {
    SH_REQUIRE(library != NULL);
    SH_REQUIRE(address != NULL);
    SH_REQUIRE(symbol != NULL);
    // Clears an earlier error, so that the dlerror call below reports on this lookup.
    dlerror();
    void* found = dlsym(library, symbol);
    if (!found) {
        const char* why = dlerror();
        if (required)
            sh_warn("getSymbol:DLSYM_FAILED:symbol_name=%s:%s", symbol, why ? why : "");
        else
            sh_debug("getSymbol:DLSYM_FAILED:symbol_name=%s:%s", symbol, why ? why : "");
        return 2;
    }
    *address = found;
    return 0;
}

// Fills the fields in order and stops at the first missing symbol, leaving the later ones
// untouched.
int shaltor_loader_get_all_symbols(void* library, ShaltorScreenModule* bound) {
    SH_REQUIRE(library != NULL);
    SH_REQUIRE(bound != NULL);
    // dlsym yields plain void pointers, so each typed field is addressed as a void* slot.
    void** slots[6] = {reinterpret_cast<void**>(&bound->init),
                       reinterpret_cast<void**>(&bound->deinit),
                       reinterpret_cast<void**>(&bound->sipcCallbacks),
                       reinterpret_cast<void**>(&bound->sipcCallbackNum),
                       reinterpret_cast<void**>(&bound->x11Callback),
                       reinterpret_cast<void**>(&bound->zelmCallback)};
    for (int i = 0; i < 6; ++i) {
        int err = shaltor_loader_get_symbol(library, slots[i], PrvRequiredSymbols[i], 1);
        if (err) {
            sh_error("getSymbols:FAILED_TO_GET_REQUIRED_SYMBOL:err=%d,symbol=%s:%s", err,
                     PrvRequiredSymbols[i], strerror(err));
            return err;
        }
    }
    return 0;
}

// Keeps one bus subscription for each source and event pair, however many modules want it. The
// first request subscribes with a count of 1 and a second module raises it to 2. The callback
// still belongs to the caller.
int shaltor_loader_sipc_subscribe_event(ShaltorConf* conf, ShaltorSipcCallback* cb) {
    SH_REQUIRE(conf != NULL);
    SH_REQUIRE(cb != NULL);
    ShaltorMessaging* ipc = &conf->ipc;
    // Without messaging nothing is recorded and the call succeeds, so modules can still be loaded.
    if (!ipc->handle) return 0;
    if (ShaltorSubscribedEvent* e = shaltor_loader_sipc_find_subscribed(ipc->subscribed_head, cb)) {
        ++e->refcount;
        sh_debug("def:Already subscribed to %s %s, bumping ref-count to %d (%s:%s:%d)", cb->source,
                 cb->event, e->refcount, __func__, __FILE__, __LINE__);
        return 0;
    }
    // The record is built before the bus call, so running out of memory leaves no subscription to
    // undo.
    auto* e = static_cast<ShaltorSubscribedEvent*>(calloc(1, sizeof(ShaltorSubscribedEvent)));
    if (!e) return SH_OOM("subscribed event");
    e->sipc_source = strdup(cb->source);
    e->sipc_eventName = strdup(cb->event);
    e->refcount = 1;
    if (!e->sipc_source || !e->sipc_eventName) {
        free(e->sipc_source);
        free(e->sipc_eventName);
        free(e);
        return SH_OOM("subscribed event");
    }
    SipcStatus sts = SipcSubscribeExt(ipc->handle, cb->source, cb->event, ipc->callback, ipc->conf);
    if (sts != 0) {
        sh_error("loader_subscribe:FAILED_SIPC_SUBSCRIBE:sipc_sts=%d,source=%s,event=%s:%s",
                 static_cast<int>(sts), cb->source, cb->event, SipcGetErrorString(sts));
        free(e->sipc_source);
        free(e->sipc_eventName);
        free(e);
        return 11;
    }
    // Listed only after the bus accepted it, so each record stands for a subscription that was
    // made.
    appendNode(&ipc->subscribed_head, &ipc->subscribed_tail, e);
    return 0;
}

// Gives back one reference and ends the bus subscription with the last one. It frees the shared
// record but not the callback, which the caller still owns.
int shaltor_loader_sipc_unsubscribe_event(ShaltorMessaging* ipc, ShaltorSipcCallback* cb) {
    SH_REQUIRE(ipc != NULL);
    SH_REQUIRE(cb != NULL);
    ShaltorSubscribedEvent* e = shaltor_loader_sipc_find_subscribed(ipc->subscribed_head, cb);
    if (!e) {
        // Without a messaging handle nothing was recorded; that is not worth a warning.
        if (ipc->handle)
            sh_warn("unsubscribeSipcEvent:NO_MATCHING_SUBSCRIBED_EVENT:source=%s,event=%s:",
                    cb->source, cb->event);
        return 0;
    }
    // before holds the count ahead of the decrement: 2 means that another user remains, 1 that
    // this was the last.
    int before = e->refcount--;
    if (before > 1) return 0;
    // The record goes even if the bus refuses the unsubscribe below, which is only logged.
    unlinkNode(&ipc->subscribed_head, &ipc->subscribed_tail, e);
    if (ipc->handle) {
        SipcStatus sts =
            SipcUnsubscribeExt(ipc->handle, e->sipc_source, e->sipc_eventName, nullptr);
        if (sts != 0)
            sh_warn(
                "unsubscribeSipcEvent:SIPC_UNSUBSCRIBE_FAILED:sipc_sts=%d,source=%s,event=%s:%s",
                static_cast<int>(sts), e->sipc_source, e->sipc_eventName, SipcGetErrorString(sts));
    }
    free(e->sipc_source);
    free(e->sipc_eventName);
    free(e);
    return 0;
}

// Empties a callback list from the head, unsubscribing and freeing each entry. On an error it
// stops and leaves the rest in the list for the caller.
int shaltor_loader_sipc_unsubscribe(ShaltorMessaging* ipc, ShaltorSipcCallback** head,
                                    ShaltorSipcCallback** tail) {
    SH_REQUIRE(ipc != NULL);
    SH_REQUIRE(head != NULL);
    SH_REQUIRE(tail != NULL);
    while (ShaltorSipcCallback* cb = *head) {
        unlinkNode(head, tail, cb);
        int err = shaltor_loader_sipc_unsubscribe_event(ipc, cb);
        if (err) {
            // Puts the entry back at the head. Its prev is already null from unlinkNode, so only
            // next and the neighbour need setting.
            cb->next = *head;
            if (*head)
                (*head)->prev = cb;
            else
                *tail = cb;
            *head = cb;
            sh_error(
                "unsubscribeSipcEvent:UNSUBSCRIBE_SIPC_EVENT_FAILED:err=%d,source=%s,event=%s:%s",
                err, cb->source, cb->event, strerror(err));
            return err;
        }
        freeCallback(cb);
    }
    return 0;
}

// Collects new entries in a pending list and moves them to the module only when the whole table
// has been accepted. On a failure dropPending undoes the subscriptions made so far.
int shaltor_loader_add_callbacks(ShaltorConf* conf, ShaltorModule* module, int count,
                                 ShaltorSipcCallback* table, ShaltorX11Callback* x11,
                                 ShaltorZelmHandler* zelm) {
    SH_REQUIRE(conf != NULL);
    SH_REQUIRE(module != NULL);
    if (count <= 0) return SH_BAD_ARGS("num_sipcCallbacks > 0");
    SH_REQUIRE(table != NULL);
    SH_REQUIRE(x11 != NULL);
    ShaltorSipcCallback *head = nullptr, *tail = nullptr;
    for (int i = 0; i < count; ++i) {
        const ShaltorSipcCallback& entry = table[i];
        if (!entry.source || !entry.event || !entry.handler) {
            sh_error("addSipcCallbacks:INVALID_SIPC_CALLBACK_DEFINITION:module=%s,index=%d:bailing",
                     module->name, i);
            dropPending(&conf->ipc, head);
            return 22;
        }
        // For a pair that occurs twice in the table, the later handler wins. No second
        // subscription is made, so a module holds one reference per pair and gives back one on
        // unload.
        if (ShaltorSipcCallback* dup = shaltor_loader_sipc_find_list(head, &entry)) {
            sh_warn(
                "addSipcCallbacks:DUPLICATE_SIPC_CALLBACK:module=%s,source=%s,event=%s:in "
                "pending transaction list, overwriting previous",
                module->name, entry.source, entry.event);
            dup->handler = entry.handler;
            continue;
        }
        if (ShaltorSipcCallback* dup =
                shaltor_loader_sipc_find_list(module->callbacks_head, &entry)) {
            sh_warn(
                "addSipcCallbacks:DUPLICATE_SIPC_CALLBACK:module=%s,source=%s,event=%s:in "
                "existing callback list, overwriting previous",
                module->name, entry.source, entry.event);
            dup->handler = entry.handler;
            continue;
        }
        // The module gets its own copies of the strings, so its table is not needed once this call
        // is over.
        auto* cb = static_cast<ShaltorSipcCallback*>(calloc(1, sizeof(ShaltorSipcCallback)));
        if (cb) {
            cb->source = strdup(entry.source);
            cb->event = strdup(entry.event);
            cb->handler = entry.handler;
        }
        if (!cb || !cb->source || !cb->event) {
            if (cb) freeCallback(cb);
            dropPending(&conf->ipc, head);
            return SH_OOM("sipc callback");
        }
        int err = shaltor_loader_sipc_subscribe_event(conf, cb);
        if (err) {
            sh_error("addSipcCallbacks:SUBSCRIBE_SIPC_EVENT_FAILED:err=%d,source=%s,event=%s:%s",
                     err, cb->source, cb->event, strerror(err));
            // This entry is not in the pending list yet, so it is freed separately. It was never
            // subscribed, so nothing has to be undone for it.
            freeCallback(cb);
            dropPending(&conf->ipc, head);
            return err;
        }
        appendNode(&head, &tail, cb);
    }
    // No step can fail from here on. The entries are moved, not copied, and keep the order of the
    // table.
    while (ShaltorSipcCallback* cb = head) {
        unlinkNode(&head, &tail, cb);
        appendNode(&module->callbacks_head, &module->callbacks_tail, cb);
    }
    module->x11_mask = x11->mask;
    module->x11_handler = x11->handler;
    // The exported symbol is the address of a variable holding the handler, so it is read through
    // once. Unlike x11, it may be null.
    module->zelm_handler = zelm ? *zelm : nullptr;
    return 0;
}

// Finds the file, opens it, binds its six symbols, registers its callbacks, runs its init and then
// adds it to the host's list. Each failure releases what the earlier steps acquired.
int shaltor_loader_load(ShaltorConf* conf, const char* name) {
    SH_REQUIRE(conf != NULL);
    SH_REQUIRE(name != NULL);
    // The mutex is held for this lookup and for the final append, not while the module's own code
    // runs.
    pthread_mutex_lock(&conf->module_mutex);
    bool loaded = shaltor_loader_module_find(conf->modules_head, name) != nullptr;
    pthread_mutex_unlock(&conf->module_mutex);
    if (loaded) {
        sh_error("moduleLoad:MODULE_ALREADY_LOADED:module=%s:", name);
        return 22;
    }
    int err = 0;
    char* path = shaltor_loader_get_module_path_if_exists(name, &err);
    if (!path) {
        sh_error("moduleLoad:Error while trying to get module at path:module=%s:err=%d", name, err);
        return err;
    }
    // With lazy binding, functions the module calls are resolved at their first use, so a missing
    // one need not show up here.
    void* library = dlopen(qzDevicePath(path).c_str(), RTLD_LAZY);
    if (!library) {
        const char* why = dlerror();
        sh_error("moduleLoad:DLOPEN_FAILED:file=%s:%s", path, why ? why : "");
        free(path);
        return 79;
    }
    free(path);
    auto* module = static_cast<ShaltorModule*>(calloc(1, sizeof(ShaltorModule)));
    if (!module || !(module->name = strdup(name))) {
        // The library is not stored in the module yet, so closeModule would not close it. free
        // accepts the null pointer left by a failed calloc.
        free(module);
        dlclose(library);
        return SH_OOM("module");
    }
    module->library = library;
    err = shaltor_loader_get_all_symbols(library, &module->symbols);
    if (err) {
        sh_error("moduleLoad:FAILED_TO_GET_SYMBOLS:err=%d,module=%s:%s", err, name, strerror(err));
        closeModule(module);
        return 2;
    }
    // "blankscreen" must still export all six symbols, but its callback tables are ignored and it
    // receives no bus events through the host.
    if (strcmp(name, "blankscreen") != 0) {
        err = shaltor_loader_add_callbacks(
            conf, module, *module->symbols.sipcCallbackNum, module->symbols.sipcCallbacks,
            module->symbols.x11Callback, module->symbols.zelmCallback);
        if (err) {
            sh_error("moduleLoad:REGISTER_CALLBACKS_FAILED:err=%d,module=%s:%s", err, name,
                     strerror(err));
            // shaltor_loader_add_callbacks has already dropped its pending entries, so only the
            // module itself is left to release.
            closeModule(module);
            return err;
        }
    } else {
        sh_info(
            "moduleLoad:SKIP_REGISTER_CALLBACKS:module=%s:Skipping register callbacks for "
            "blankScreen",
            name);
    }
    // Runs after the callbacks are registered. What init stores in data is handed to the module's
    // deinit on unload.
    err = module->symbols.init(module, &module->data);
    if (err) {
        sh_error("moduleLoad:MODULE_INIT_FAILED:err=%d,module=%s:%s", err, name, strerror(err));
        // A module whose init failed does not get its deinit called; only its subscriptions and
        // callbacks are released.
        dropPending(&conf->ipc, module->callbacks_head);
        module->callbacks_head = module->callbacks_tail = nullptr;
        closeModule(module);
        return err;
    }
    // Listed only now, so a walk through the list under the mutex, such as the "load" getter's,
    // meets only modules whose init succeeded.
    pthread_mutex_lock(&conf->module_mutex);
    appendNode(&conf->modules_head, &conf->modules_tail, module);
    pthread_mutex_unlock(&conf->module_mutex);
    return 0;
}

// The module must already be out of the host's list, because it is freed here. Failures of single
// steps are logged but do not stop the unload, and the result is still 0.
int shaltor_loader_unload(ShaltorConf* conf, ShaltorModule* module) {
    SH_REQUIRE(conf != NULL);
    SH_REQUIRE(module != NULL);
    // Events are unsubscribed before deinit runs, while the module's data is still in place.
    int err = shaltor_loader_sipc_unsubscribe(&conf->ipc, &module->callbacks_head,
                                              &module->callbacks_tail);
    if (err)
        sh_warn("moduleUnload:UNSUBSCRIBE_MODULE_EVENTS_FAILED:err=%d,module=%s:%s", err,
                module->name, strerror(err));
    if (module->symbols.deinit) {
        err = module->symbols.deinit(module, module->data);
        if (err)
            sh_warn("moduleUnload:MODULE_DEINIT_FAILED:err=%d,module=%s:%s", err, module->name,
                    strerror(err));
    } else {
        sh_warn("moduleUnload:MODULE_DEINIT_UNDEFINED:module=%s:", module->name);
    }
    // Frees entries that are still listed, for example when the unsubscribe stopped early. It
    // makes no further bus calls.
    while (ShaltorSipcCallback* cb = module->callbacks_head) {
        sh_warn(
            "moduleUnload:SIPC_CALLBACKS_STILL_EXIST:module=%s,source=%s,event=%s:freeing "
            "memory",
            module->name, cb->source, cb->event);
        unlinkNode(&module->callbacks_head, &module->callbacks_tail, cb);
        freeCallback(cb);
    }
    // Comes last, since deinit is code inside the library that this closes.
    closeModule(module);
    return 0;
}

// Announces the change twice, as a bus event and through initctl. Failures of either are only
// logged, so the load or unload itself is not affected.
int shaltor_loader_emit_system_events(ShaltorMessaging* ipc, const char* name, int unloaded) {
    SH_REQUIRE(ipc != NULL);
    SH_REQUIRE(name != NULL);
    if (ipc->handle) {
        SipcStatus sts = SipcCreateAndSendEventWithParameters(
            ipc->handle, unloaded ? "moduleUnloaded" : "moduleLoaded", "%s", name);
        if (sts != 0)
            sh_error("emitEvents:SIPC_SEND_EVENT_FAILED:sipc_sts=%d:%s", static_cast<int>(sts),
                     SipcGetErrorString(sts));
    }
    // For a module "clock" this gives "shaltor_loaded_clock" or "shaltor_unloaded_clock".
    std::string event = std::string(unloaded ? "shaltor_unloaded_" : "shaltor_loaded_") + name;
    int rc = runInitctl(event);
    if (rc != 0) sh_error("emitEvents:UPSTART_SEND_EVENT_FAILED:err=%d:%s", rc, strerror(rc));
    return 0;
}

}  // extern "C"

// Makes the file-local unlinkNode available to shaltor_deinit. The module is not freed; it is
// ready to be passed to shaltor_loader_unload.
void shaltorUnlinkModule(ShaltorConf* conf, ShaltorModule* module) {
    unlinkNode(&conf->modules_head, &conf->modules_tail, module);
}

// Start-up and shut-down of the host as a whole, and its messaging service with the "load",
// "unload" and "uiQuery" properties.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

#include <metricrec.h>
#include <plog.h>

#include "host_internal.h"
#include "shaltor.h"
#include "shaltor_log.h"

// The screen process defines the word; this copy serves a process that does not.
extern "C" {
// The weak symbol gives way to a strong definition at link time instead of clashing with it.
// shaltor_init_ipc hands over its address, not its value.
__attribute__((weak)) uint32_t g_shaltor_plog_mask = PLOG_INFO_LEVEL;
}

namespace {

const char kShaltorSource[] = "com.vexo33.shaltor";

// Storing -1 after the close makes a second call do nothing; the old number may by then belong to
// another open file.
void closePipeEnd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

}  // namespace

extern "C" {

int shaltor_init_conf(ShaltorConf* conf) {
    SH_REQUIRE(conf != NULL);
    memset(conf, 0, sizeof *conf);
    int err = pthread_mutex_init(&conf->event_mutex, nullptr);
    if (err) {
        sh_error("init:MUTEX_INIT_FAILED:mutex=%s:%s", "&conf->event_mutex", strerror(err));
        return err;
    }
    err = pthread_mutex_init(&conf->module_mutex, nullptr);
    if (err) {
        sh_error("init:MUTEX_INIT_FAILED:mutex=%s:%s", "&conf->module_mutex", strerror(err));
        return err;
    }
    // After the memset both descriptors would read 0, which is a valid descriptor, so -1 marks
    // them as not open.
    conf->wakeup_fd = -1;
    conf->screen.fb_fd = -1;
    conf->initialised = 0;
    return 0;
}

// The handle reaches conf only after the properties are registered. A failed open returns 5; a
// failed registration closes the handle again and returns 22.
int shaltor_init_ipc(ShaltorConf* conf, const char* service) {
    SH_REQUIRE(conf != NULL);
    SH_REQUIRE(service != NULL);
    // shaltor_loader_sipc_subscribe_event passes this callback and conf along with its
    // subscriptions, so both are set before a module can subscribe.
    conf->ipc.callback = shaltor_event_callback_sipc;
    conf->ipc.conf = conf;
    SipcStatus status = 0;
    SipcHandleStruct* handle = SipcOpenEx(service, &status);
    if (!handle) {
        sh_error("ipcInit:SIPC_OPEN_FAILED:sipc_sts=%d,name=%s:handle is null",
                 static_cast<int>(status), service);
        return 5;
    }
    init_metrics(handle);
    PlogInitLogProperties(handle, &g_shaltor_plog_mask);
    // "load" and "unload" share one getter, which answers "load" alone; "uiQuery" has no getter.
    // The all-null record ends the table.
    const SipcStringPropertyRecord records[4] = {
        {"load", shaltor_event_callback_loaders_get, shaltor_event_callback_loaders_set, conf},
        {"unload", shaltor_event_callback_loaders_get, shaltor_event_callback_loaders_set, conf},
        {"uiQuery", nullptr, shaltor_event_callback_zelm_set, conf},
        {nullptr, nullptr, nullptr, nullptr}};
    // Index 3 lies outside the named records, so the log shows an empty name if the call leaves it
    // unchanged.
    int failed = 3;
    SipcStatus sts = SipcRegisterStringProperties(handle, records, &failed);
    if (sts != 0) {
        sh_error("ipcInit:SIPC_REG_PROP_FAILED:type=string,propnum=%d:property_name=%s", failed,
                 failed >= 0 && failed < 3 ? records[failed].name : "");
        SipcClose(handle);
        return 22;
    }
    conf->ipc.handle = handle;
    return 0;
}

// Closes the handle first, so leftover subscription records are only freed, with no unsubscribe
// call for each. A handle that was never opened is accepted.
int shaltor_deinit_ipc(ShaltorMessaging* ipc) {
    SH_REQUIRE(ipc != NULL);
    if (ipc->handle) SipcClose(ipc->handle);
    ipc->handle = nullptr;
    while (ShaltorSubscribedEvent* e = ipc->subscribed_head) {
        sh_warn("deinitIpc:SUBSCRIBED_EVENTS_EXIST:source=%s,event=%s:", e->sipc_source,
                e->sipc_eventName);
        ipc->subscribed_head = e->next;
        free(e->sipc_source);
        free(e->sipc_eventName);
        free(e);
    }
    ipc->subscribed_tail = nullptr;
    return 0;
}

// Gives the names of the loaded modules, separated by spaces. If the buffer is too small the
// result is 10 and *size holds the bytes needed, so the caller can retry.
SipcStatus shaltor_event_callback_loaders_get(SipcHandleStruct*, const char* property, char* buffer,
                                              size_t* size, void* data) {
    auto* conf = static_cast<ShaltorConf*>(data);
    if (buffer && size && *size > 0) buffer[0] = '\0';
    if (!conf || !property || !size || strcmp(property, "load") != 0) {
        sh_error("%s:GET_PROP_FAILED:prop=%s,source=%s:failed to get property", __func__,
                 property ? property : "", kShaltorSource);
        return 0;
    }
    pthread_mutex_lock(&conf->module_mutex);
    size_t need = 0;
    // Each name takes one byte more, for the space after it or the final terminator: "ab" and
    // "cde" need 3 + 4 = 7.
    for (ShaltorModule* m = conf->modules_head; m; m = m->next) need += strlen(m->name) + 1;
    if (need == 0) need = 1;  // the terminator of the empty text
    SipcStatus result = 0;
    if (*size < need) {
        *size = need;
        result = 10;
    } else if (buffer) {
        size_t at = 0;
        for (ShaltorModule* m = conf->modules_head; m; m = m->next) {
            size_t n = strlen(m->name);
            if (at + n + 1 > *size) {
                sh_error("loaderGetProp:BUFFER_TOO_SMALL:size=%d,need=%d:", static_cast<int>(*size),
                         static_cast<int>(need));
                result = 2;
                break;
            }
            memcpy(buffer + at, m->name, n);
            buffer[at + n] = ' ';
            at += n + 1;
        }
        // The last space becomes the terminator, so "ab cde " ends as "ab cde". With no modules,
        // at is 0 and the text is empty.
        if (result == 0) buffer[at ? at - 1 : 0] = '\0';
    }
    pthread_mutex_unlock(&conf->module_mutex);
    return result;
}

int shaltor_init(ShaltorConf* conf, int* wakeup_read_fd, const char* service) {
    SH_REQUIRE(conf != NULL);
    SH_REQUIRE(wakeup_read_fd != NULL);
    SH_REQUIRE(service != NULL);
    int err = shaltor_init_conf(conf);
    if (err) {
        sh_error("init:INIT_CONF_FAILED:err=%d:%s", err, strerror(err));
        return err;
    }
    int fds[2];
    // With both ends non-blocking, a write to a full pipe or a read from an empty one fails at
    // once instead of stalling its thread.
    if (pipe2(fds, O_NONBLOCK) != 0) {
        err = errno;
        sh_error("init:CREATE_PIPE_FAILED:err=%d:%s", err, strerror(err));
        return err;
    }
    *wakeup_read_fd = fds[0];
    conf->wakeup_fd = fds[1];
    err = shaltor_init_image_conf(&conf->screen);
    if (err) {
        sh_error("init:INIT_IMAGE_CONF_FAILED:err=%d:%s", err, strerror(err));
        return err;
    }
    // Messaging comes last, because the registered callbacks receive conf and can work on it from
    // then on.
    err = shaltor_init_ipc(conf, service);
    if (err) {
        sh_error("init:INIT_IPC_FAILED:err=%d:%s", err, strerror(err));
        return err;
    }
    conf->initialised = 1;
    return 0;
}

int shaltor_deinit(ShaltorConf* conf, int* wakeup_read_fd) {
    SH_REQUIRE(conf != NULL);
    // Each pass takes the head off the list under the lock and unloads it after the lock is
    // released, so a module's deinit does not run with module_mutex held.
    for (;;) {
        pthread_mutex_lock(&conf->module_mutex);
        ShaltorModule* module = conf->modules_head;
        if (module) {
            sh_info("deinit:UNLOADING_MODULE:module=%s:", module->name);
            shaltorUnlinkModule(conf, module);
        }
        pthread_mutex_unlock(&conf->module_mutex);
        if (!module) break;
        int err = shaltor_loader_unload(conf, module);
        // The unload may already have freed the module, so its name cannot be read for this
        // message.
        if (err)
            sh_warn("deinit:LOAD_UNLOAD_FAILED:err=%d,module=%s,type=unload:%s", err, "?",
                    strerror(err));
    }
    // The modules go first, because removing their bus subscriptions needs the handle that is
    // closed here.
    int err = shaltor_deinit_ipc(&conf->ipc);
    if (err) sh_warn("deinit:DEINIT_IPC_FAILED:err=%d:%s", err, strerror(err));
    int result = shaltor_deinit_image_conf();
    if (result) sh_warn("deinit:DEINIT_IMAGE_FAILED:err=%d:%s", result, strerror(result));
    pthread_mutex_lock(&conf->event_mutex);
    shaltor_event_destroy_Q(&conf->queue);
    pthread_mutex_unlock(&conf->event_mutex);
    const char* names[2] = {"&conf->event_mutex", "&conf->module_mutex"};
    pthread_mutex_t* mutexes[2] = {&conf->event_mutex, &conf->module_mutex};
    // The mutexes go after their last use above. A failure here replaces the image result as the
    // return value.
    for (int i = 0; i < 2; ++i) {
        int rc = pthread_mutex_destroy(mutexes[i]);
        if (rc) {
            sh_warn("deinit:MUTEX_DESTROY_FAILED:mutex=%s:%s", names[i], strerror(rc));
            result = rc;
        }
    }
    closePipeEnd(&conf->wakeup_fd);
    if (wakeup_read_fd) closePipeEnd(wakeup_read_fd);
    conf->initialised = 0;
    closelog();
    return result;
}

}  // extern "C"

// Dispatching queued events on the main thread: bus events to the modules that subscribed,
// load and unload requests, X events to the window's module, introspection requests.
#include <X11/Xlib.h>
#include <stdlib.h>
#include <string.h>

#include "host_internal.h"
#include "shaltor.h"
#include "shaltor_log.h"

extern "C" {

int shaltor_event_handler_sipc(ShaltorConf* conf, ShaltorSipcEvent* ev) {
    SH_REQUIRE(conf != NULL);
    SH_REQUIRE(ev != NULL);
    if (ev->param_type == SHALTOR_PARAM_INT)
        sh_debug("sipcEventHandler:SIPC_EVENT_INFO:source=%s,event=%s,param_type=%s:value=%d",
                 ev->sipc_source, ev->sipc_eventName, "int", ev->param.i);
    else if (ev->param_type == SHALTOR_PARAM_STRING)
        sh_debug("sipcEventHandler:SIPC_EVENT_INFO:source=%s,event=%s,param_type=%s:value=%s",
                 ev->sipc_source, ev->sipc_eventName, "string", ev->param.s);
    else
        sh_debug("sipcEventHandler:SIPC_EVENT_INFO:source=%s,event=%s,param_type=%s:",
                 ev->sipc_source, ev->sipc_eventName, "unknown/empty");
    ShaltorSipcCallback wanted{ev->sipc_source, ev->sipc_eventName, nullptr, nullptr, nullptr};
    int result = 2;
    pthread_mutex_lock(&conf->module_mutex);
    for (ShaltorModule* m = conf->modules_head; m; m = m->next) {
        ShaltorSipcCallback* cb = shaltor_loader_sipc_find_list(m->callbacks_head, &wanted);
        if (!cb) continue;
        sh_debug("sipcEventHandler:SIPC_EVENT_HANDLER_FOUND:source=%s,event=%s,module=%s:",
                 ev->sipc_source, ev->sipc_eventName, m->name);
        result = cb->handler(m, ev, m->data);
        if (result != 0) {
            sh_error(
                "sipcEventHandler:SIPC_EVENT_CALLBACK_FAILED:err=%d,module=%s,source=%s,"
                "event=%s:%s",
                result, m->name, ev->sipc_source, ev->sipc_eventName, strerror(result));
            break;
        }
    }
    pthread_mutex_unlock(&conf->module_mutex);
    return result;
}

int shaltor_event_handler_loader(ShaltorConf* conf, ShaltorLoaderEvent* ev) {
    SH_REQUIRE(conf != NULL);
    SH_REQUIRE(ev != NULL);
    const char* name = ev->loader_name;
    if (ev->action == SHALTOR_LOADER_LOAD) {
        sh_info("loaderEventHandler:MODULE_LOAD_EVENT:module=%s:", name);
        int err = shaltor_loader_load(conf, name);
        if (err) {
            sh_error("loaderEventHandler:LOAD_UNLOAD_FAILED:err=%d,module=%s,type=load:%s", err,
                     name, strerror(err));
            return err;
        }
        shaltor_loader_emit_system_events(&conf->ipc, name, 0);
        return 0;
    }
    sh_info("loaderEventHandler:MODULE_UNLOAD_EVENT:module=%s:", name);
    pthread_mutex_lock(&conf->module_mutex);
    ShaltorModule* module = shaltor_loader_module_find(conf->modules_head, name);
    if (module) shaltorUnlinkModule(conf, module);
    pthread_mutex_unlock(&conf->module_mutex);
    if (!module) {
        sh_warn("loaderEventHandler:MODULE_NOT_LOADED:err=%d,moduleName=%s,type=unload:%s", 2, name,
                strerror(2));
        return 2;
    }
    int err = shaltor_loader_unload(conf, module);
    if (err) {
        sh_error("loaderEventHandler:LOAD_UNLOAD_FAILED:err=%d,module=%s,type=unload:%s", err, name,
                 strerror(err));
        return err;
    }
    shaltor_loader_emit_system_events(&conf->ipc, name, 1);
    return 0;
}

int shaltor_event_handler_x11(ShaltorConf* conf, XEvent* xev) {
    SH_REQUIRE(conf != NULL);
    SH_REQUIRE(xev != NULL);
    pthread_mutex_lock(&conf->module_mutex);
    ShaltorModule* module = conf->modules_head;
    while (module && module->window != xev->xany.window) module = module->next;
    int result = 0;
    if (!module) {
        sh_warn("x11Handler:NO_MATCHING_WINDOW:win=%lx,xev_type=%d:", xev->xany.window, xev->type);
        result = 2;
    } else if (xev->type == ClientMessage && xev->xclient.message_type == WM_PROTOCOLS_ATOM &&
               static_cast<Atom>(xev->xclient.data.l[0]) == NET_WM_PING_ATOM &&
               WM_PROTOCOLS_ATOM != None) {
        XEvent reply = *xev;
        Window root = shaltor_image_screenrootwin();
        reply.xclient.window = root;
        XSendEvent(shaltor_image_screendisplay(), root, False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &reply);
        XFlush(shaltor_image_screendisplay());
    } else {
        if (xev->type == Expose && xev->xexpose.count == 0)
            sh_info("x11Handler:X11_EVENT:win=%lx,xev_type=%d,module=%s:", xev->xany.window,
                    xev->type, module->name);
        if (module->x11_handler) {
            result = module->x11_handler(module, xev, module->data);
            if (result != 0)
                sh_error(
                    "x11Handler:X11_EVENT_CALLBACK_FAILED:err=%d,module=%s,win=%lx,"
                    "xev_type=%d:%s",
                    result, module->name, xev->xany.window, xev->type, strerror(result));
        } else {
            sh_warn("x11Handler:X11_EVENT_HANDLER_MISSING:module=%s:", module->name);
        }
    }
    pthread_mutex_unlock(&conf->module_mutex);
    return result;
}

int shaltor_event_handler_zelm(ShaltorConf* conf, ShaltorZelmRequest* rq) {
    SH_REQUIRE(conf != NULL);
    SH_REQUIRE(rq != NULL);
    const char* name = rq->module;
    if (name && strcmp(name, "sponsored-saver") == 0) name = "sponsoredsaver";
    ShaltorModule* module = shaltor_loader_module_find(conf->modules_head, name);
    if (!module) {
        sh_error("%s:Cannot handle event:Module not found:(%s:%d)", __func__, __FILE__, __LINE__);
        return -1;
    }
    if (!module->zelm_handler) {
        sh_error("%s:Cannot handle event:Zelm callback not initilialized for module:(%s:%d)",
                 __func__, __FILE__, __LINE__);
        return -1;
    }
    char* reply = module->zelm_handler(module, rq, conf);
    if (conf->ipc.handle)
        SipcSetStringProperty(conf->ipc.handle, rq->callback, rq->callback_property,
                              reply ? reply : "{Error:{reason:\"Null Response\"}}");
    free(reply);
    return 0;
}

int shaltor_event_dispatch(ShaltorConf* conf, ShaltorEvent* node) {
    SH_REQUIRE(conf != NULL);
    SH_REQUIRE(node != NULL);
    int err = 0;
    switch (node->type) {
        case SHALTOR_EVENT_TYPE_SIPC:
            err = shaltor_event_handler_sipc(conf, &node->u.sipc);
            if (err)
                sh_error(
                    "event_dispatch:EVENT_DISPATCH_FAILED:err=%d,type=sipc:sipc event %s %s, %s",
                    err, node->u.sipc.sipc_source, node->u.sipc.sipc_eventName, strerror(err));
            break;
        case SHALTOR_EVENT_TYPE_LOAD:
            err = shaltor_event_handler_loader(conf, &node->u.loader);
            if (err)
                sh_error(
                    "event_dispatch:EVENT_DISPATCH_FAILED:err=%d,type=loader:loader event for "
                    "%s, %s",
                    err, node->u.loader.loader_name, strerror(err));
            break;
        case SHALTOR_EVENT_TYPE_X11:
            err = shaltor_event_handler_x11(conf, &node->u.x11);
            if (err)
                sh_error("event_dispatch:EVENT_DISPATCH_FAILED:err=%d,type=x11:x11 event %d, %s",
                         err, node->u.x11.type, strerror(err));
            break;
        case SHALTOR_EVENT_TYPE_ZELM:
            err = shaltor_event_handler_zelm(conf, &node->u.zelm);
            if (err)
                sh_error("event_dispatch:EVENT_DISPATCH_FAILED:err=%d,type=zelm:zelm event %d, %s",
                         err, node->u.zelm.mode, strerror(err));
            break;
        default:
            err = 38;
            sh_error(
                "event_dispatch:EVENT_DISPATCH_FAILED:err=%d,type=<unknown>:unknown event "
                "type %d",
                err, node->type);
    }
    return err;
}

}  // extern "C"

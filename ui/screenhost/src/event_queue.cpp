// The host's event queue: nodes, their payload copies, and the producers on the messaging
// thread (bus events, "load"/"unload" and "uiQuery" property writes).
#include <cjson/cJSON.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "shaltor.h"
#include "shaltor_log.h"
#include "sipc_caller.h"

namespace {

const char* const kZelmModes[3] = {"list_widgets", "query_widgets", "list_and_query_widgets"};

void freeSipcPayload(ShaltorSipcEvent* ev) {
    free(ev->sipc_eventName);
    free(ev->sipc_source);
    if (ev->param_type == SHALTOR_PARAM_STRING) free(ev->param.s);
}

void freeZelmPayload(ShaltorZelmRequest* rq) {
    free(rq->module);
    free(rq->callback);
    free(rq->callback_property);
    free(rq->request);
    free(rq->requestString);
}

// Appends a filled node and wakes the main thread; destroys it when refused.
int enqueueOrDrop(ShaltorEventQueue* queue, ShaltorEvent* node, const char* type) {
    int err = shaltor_event_enqueue(queue, node);
    if (err) {
        sh_error("%s:ENQUEUE_EVENT_FAILED:err=%d,type=%s:, %s", __func__, err, type, strerror(err));
        shaltor_event_destroy(node);
    }
    return err;
}

char* jsonText(const cJSON* object, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return strdup(cJSON_IsString(item) && item->valuestring ? item->valuestring : "");
}

// A reply may only go to the asking service: the request's "callback" must be the caller's
// verified name. A bus library that cannot tell the caller leaves the check to the bus.
bool callerOwnsReply(SipcHandleStruct* handle, const char* callback) {
    return sipccaller::isService(handle, callback);
}

ShaltorConf* confOf(void* data) {
    return static_cast<ShaltorConf*>(data);
}

}  // namespace

extern "C" {

ShaltorEvent* shaltor_event_create_node(void) {
    auto* node = static_cast<ShaltorEvent*>(calloc(1, sizeof(ShaltorEvent)));
    if (!node) {
        SH_OOM("event queue");
        return nullptr;
    }
    node->type = SHALTOR_EVENT_TYPE_NONE;
    return node;
}

int shaltor_event_enqueue(ShaltorEventQueue* queue, ShaltorEvent* node) {
    SH_REQUIRE(queue != NULL);
    SH_REQUIRE(node != NULL);
    if (queue->count >= SHALTOR_EVENT_QUEUE_MAX) {
        sh_error("%s:QUEUE_FULL:count=%zu:event dropped", __func__, queue->count);
        return 11;
    }
    node->next = nullptr;
    node->prev = queue->tail;
    if (queue->tail)
        queue->tail->next = node;
    else
        queue->head = node;
    queue->tail = node;
    ++queue->count;
    return 0;
}

ShaltorEvent* shaltor_event_dequeue(ShaltorEventQueue* queue) {
    if (!queue || !queue->head) return nullptr;
    ShaltorEvent* node = queue->head;
    queue->head = node->next;
    if (queue->head)
        queue->head->prev = nullptr;
    else
        queue->tail = nullptr;
    node->next = node->prev = nullptr;
    --queue->count;
    return node;
}

int shaltor_event_is_Q_empty(ShaltorEventQueue* queue) {
    return !queue || !queue->head ? 1 : 0;
}

int shaltor_event_destroy(ShaltorEvent* node) {
    SH_REQUIRE(node != NULL);
    switch (node->type) {
        case SHALTOR_EVENT_TYPE_SIPC:
            freeSipcPayload(&node->u.sipc);
            break;
        case SHALTOR_EVENT_TYPE_LOAD:
            free(node->u.loader.loader_name);
            break;
        case SHALTOR_EVENT_TYPE_X11:
            break;
        case SHALTOR_EVENT_TYPE_ZELM:
            freeZelmPayload(&node->u.zelm);
            break;
        case SHALTOR_EVENT_TYPE_NONE:
            break;
        default:
            return 38;
    }
    free(node);
    return 0;
}

int shaltor_event_destroy_Q(ShaltorEventQueue* queue) {
    SH_REQUIRE(queue != NULL);
    while (ShaltorEvent* node = shaltor_event_dequeue(queue)) shaltor_event_destroy(node);
    return 0;
}

int shaltor_event_enqueue_sipc(ShaltorEventQueue* queue, const ShaltorSipcEvent* payload) {
    SH_REQUIRE(queue != NULL);
    SH_REQUIRE(payload != NULL);
    SH_REQUIRE(payload->sipc_eventName != NULL);
    SH_REQUIRE(payload->sipc_source != NULL);
    if (payload->param_type == SHALTOR_PARAM_STRING && !payload->param.s)
        return SH_BAD_ARGS("(sipc_ev->param.s != NULL)");
    ShaltorEvent* node = shaltor_event_create_node();
    if (!node) return 12;
    node->type = SHALTOR_EVENT_TYPE_SIPC;
    ShaltorSipcEvent* ev = &node->u.sipc;
    ev->param_type = payload->param_type;
    if (!(ev->sipc_eventName = strdup(payload->sipc_eventName))) {
        shaltor_event_destroy(node);
        return SH_OOM("sipc_ev->sipc_eventName");
    }
    if (!(ev->sipc_source = strdup(payload->sipc_source))) {
        shaltor_event_destroy(node);
        return SH_OOM("sipc_ev->sipc_source");
    }
    if (payload->param_type == SHALTOR_PARAM_STRING) {
        if (!(ev->param.s = strdup(payload->param.s))) {
            shaltor_event_destroy(node);
            return SH_OOM("sipc_ev->param.s");
        }
    } else if (payload->param_type == SHALTOR_PARAM_INT) {
        ev->param.i = payload->param.i;
    }
    return enqueueOrDrop(queue, node, "sipc");
}

int shaltor_event_enqueue_loader(ShaltorEventQueue* queue, const char* name, int action) {
    SH_REQUIRE(queue != NULL);
    SH_REQUIRE(name != NULL);
    if (action < 0 || action >= 2) return SH_BAD_ARGS("type");
    ShaltorEvent* node = shaltor_event_create_node();
    if (!node) return 12;
    node->type = SHALTOR_EVENT_TYPE_LOAD;
    node->u.loader.action = action;
    if (!(node->u.loader.loader_name = strdup(name))) {
        shaltor_event_destroy(node);
        return SH_OOM("load_ev->loader_name");
    }
    return enqueueOrDrop(queue, node, "loader");
}

int shaltor_event_enqueue_x11(ShaltorEventQueue* queue, const XEvent* event) {
    SH_REQUIRE(queue != NULL);
    SH_REQUIRE(event != NULL);
    ShaltorEvent* node = shaltor_event_create_node();
    if (!node) return 12;
    node->type = SHALTOR_EVENT_TYPE_X11;
    memcpy(&node->u.x11, event, sizeof(XEvent));
    return enqueueOrDrop(queue, node, "x11");
}

int shaltor_wakeup_main_thread(ShaltorConf* conf) {
    SH_REQUIRE(conf != NULL);
    char byte = 0;
    if (write(conf->wakeup_fd, &byte, 1) != 1) {
        int err = errno;
        sh_error("wakeup:WAKUP_MAIN_THREAD_FAILED:err=%d:%s", err, strerror(err));
        return err;
    }
    return 0;
}

void shaltor_event_callback_sipc(SipcHandleStruct*, const char* name, SipcEventHandleStruct* event,
                                 void* data) {
    ShaltorConf* conf = confOf(data);
    if (!conf || !name || !event) return;
    ShaltorSipcEvent payload{};
    payload.sipc_eventName = const_cast<char*>(name);
    const char* source = SipcGetEventSource(event);
    payload.sipc_source = const_cast<char*>(source ? source : "");
    int number = 0;
    const char* text = nullptr;
    if (SipcGetIntParam(event, &number) == 0) {
        payload.param_type = SHALTOR_PARAM_INT;
        payload.param.i = number;
    } else if (SipcGetStringParam(event, &text) == 0 && text) {
        payload.param_type = SHALTOR_PARAM_STRING;
        payload.param.s = const_cast<char*>(text);
    } else {
        payload.param_type = SHALTOR_PARAM_NONE;
    }
    pthread_mutex_lock(&conf->event_mutex);
    int err = shaltor_event_enqueue_sipc(&conf->queue, &payload);
    if (err == 0) shaltor_wakeup_main_thread(conf);
    pthread_mutex_unlock(&conf->event_mutex);
    if (err)
        sh_error("sipcEventCallback:CANNOT_ENQUEUE_SIPC_EVENT:err=%d,source=%s,event=%s:%s", err,
                 payload.sipc_source, name, strerror(err));
}

int shaltor_event_parse_loader(ShaltorConf* conf, const char* list, int action) {
    SH_REQUIRE(conf != NULL);
    SH_REQUIRE(list != NULL);
    std::string copy(list);
    pthread_mutex_lock(&conf->event_mutex);
    int err = 0;
    size_t pos = 0;
    while (pos <= copy.size()) {
        size_t end = copy.find(' ', pos);
        if (end == std::string::npos) end = copy.size();
        if (end > pos) {
            err = shaltor_event_enqueue_loader(&conf->queue, copy.substr(pos, end - pos).c_str(),
                                               action);
            if (err) {
                sh_error("parseLoaderList:ENQUEUE_EVENT_FAILED:err=%d,type=loader:%s", err,
                         strerror(err));
                break;
            }
        }
        pos = end + 1;
    }
    shaltor_wakeup_main_thread(conf);
    pthread_mutex_unlock(&conf->event_mutex);
    return err;
}

SipcStatus shaltor_event_callback_loaders_set(SipcHandleStruct*, const char* property,
                                              const char* value, void* data) {
    ShaltorConf* conf = confOf(data);
    if (!conf || !property) return 0;
    int action = -1;
    if (strcmp(property, "load") == 0)
        action = SHALTOR_LOADER_LOAD;
    else if (strcmp(property, "unload") == 0)
        action = SHALTOR_LOADER_UNLOAD;
    if (action < 0) {
        sh_error("%s:SET_PROP_FAILED:prop=%s,source=%s:failed to set property", __func__, property,
                 "com.vexo33.shaltor");
        return 0;
    }
    shaltor_event_parse_loader(conf, value ? value : "", action);
    return 0;
}

SipcStatus shaltor_event_callback_zelm_set(SipcHandleStruct* handle, const char* property,
                                           const char* value, void* data) {
    ShaltorConf* conf = confOf(data);
    if (!conf || !property) return 0;
    auto refuse = [&](ShaltorEvent* node) {
        if (node) shaltor_event_destroy(node);
        sh_error("%s:SET_PROP_FAILED:prop=%s,source=%s:failed to set property",
                 "shaltor_event_callback_zelm_set", property, "com.vexo33.shaltor");
        return SipcStatus{0};
    };
    cJSON* root = value ? cJSON_Parse(value) : nullptr;
    if (!cJSON_IsObject(root)) {
        cJSON_Delete(root);
        return refuse(nullptr);
    }
    ShaltorEvent* node = shaltor_event_create_node();
    if (!node) {
        cJSON_Delete(root);
        return 0;
    }
    node->type = SHALTOR_EVENT_TYPE_ZELM;
    ShaltorZelmRequest* rq = &node->u.zelm;
    rq->module = jsonText(root, "module");
    rq->callback_property = jsonText(root, "callback_property");
    rq->callback = jsonText(root, "callback");
    char* mode = jsonText(root, "mode");
    rq->request = strdup(value);
    const cJSON* requestString = cJSON_GetObjectItemCaseSensitive(root, "requestString");
    if (requestString) rq->requestString = cJSON_PrintUnformatted(requestString);
    cJSON_Delete(root);
    rq->mode = -1;
    for (int i = 0; mode && i < 3; ++i)
        if (strcmp(mode, kZelmModes[i]) == 0) rq->mode = i;
    free(mode);
    if (!rq->module || !rq->callback || !rq->callback_property || !rq->request) {
        shaltor_event_destroy(node);
        SH_OOM("zelm request");
        return 0;
    }
    if (rq->mode < 0) return refuse(node);
    if (!callerOwnsReply(handle, rq->callback)) {
        sh_error("%s:REPLY_NOT_CALLERS:callback=%s:", "shaltor_event_callback_zelm_set",
                 rq->callback);
        return refuse(node);
    }
    pthread_mutex_lock(&conf->event_mutex);
    int err = enqueueOrDrop(&conf->queue, node, "zelm");
    if (err == 0) shaltor_wakeup_main_thread(conf);
    pthread_mutex_unlock(&conf->event_mutex);
    return 0;
}

}  // extern "C"

// The messaging side of the configuration download: the service, items and transfer
// notifications received, the to-do availability check and the update event.
#include <mono_clock.h>
#include <plog.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dynconfig_state.h"
#include "nc_todo_wire.h"

uint32_t g_vexo33_log_mask __attribute__((weak)) = PLOG_INFO_LEVEL;

namespace dynconfig {

SipcHandleStruct* gHandle = nullptr;
std::mutex gDownloadMutex;
int gWaitingTransferId = 0;
bool gDownloadCompleted = false;
sem_t gDownloadSem;
std::atomic<int> gTodoAnswer{0};
sem_t gAnswerSem;

void releaseTransfer(const char* property, int id) {
    SipcHasharrayHandleStruct* request = createNewHashArray();
    int index = 0;
    SipcStatus st = request ? SipcHasharrayAddHash(request, &index)
                            : static_cast<SipcStatus>(sipcErrInvalidHandle);
    if (st == sipcErrNone) st = SipcHasharrayPutInt(request, index, "id", id);
    if (st != sipcErrNone) {
        plog_error(
            "dynconfig_download:DequeueDynamicConfigTransferFailed:reason=invalidHashArray,error=%"
            "d:",
            st);
        if (request) SipcHasharrayDestroy(request);
        return;
    }
    SipcHasharrayHandleStruct* reply = postTMDRequest(property, request);
    if (reply) SipcHasharrayDestroy(reply);
    SipcHasharrayDestroy(request);
}

}  // namespace dynconfig

namespace {

SipcStatus dynconfigHandleItem(SipcHandleStruct* handle, const char* name, const char* value,
                               void*) {
    if (!name) {
        plog_error(
            "dynconfig_sipc:HandleToDoItemFailed:reason=propertyNameNull:Unable to handle ToDo "
            "item request, null property");
        return sipcErrInvalidArg;
    }
    if (!value) {
        plog_error(
            "dynconfig_sipc:HandleToDoItemFailed:reason=valueNull:Unable to handle ToDo item "
            "request, null value");
        return sipcErrInvalidArg;
    }
    if (strcmp(name, "handleToDoItem") != 0) {
        plog_error(
            "dynconfig_sipc:HandleToDoItemFailed:reason=invalidProperty:Unable to handle ToDo item "
            "request, invalid property");
        return sipcErrNoSuchProp;
    }
    // Configuration items are taken only from the to-do service.
    if (!ncCallerIs(handle, NC_TODO_SERVICE)) return sipcErrAccessNotAllowed;
    plog_debug(0, "dynconfig_sipc:HandleTodoItem:itemJSON=%s:Handling ToDo item", "<item>");
    addDynamicConfigItemToQueue(g_strdup(value));
    return sipcErrNone;
}

SipcStatus dynconfigTransferNotification(SipcHandleStruct* handle, const char* name,
                                         SipcHasharrayHandleStruct* input,
                                         SipcHasharrayHandleStruct*, void*) {
    if (!name) {
        plog_error(
            "dynconfig_sipc:HandleToDoItemFailed:reason=propertyNameNull:Unable to handle ToDo "
            "item request, null property");
        return sipcErrInvalidArg;
    }
    if (strcmp(name, "transferProgressNotification") != 0) {
        plog_error(
            "dynconfig_sipc:HandleTransferStatusFailed:reason=invalidProperty:Unable to handle "
            "transfer status request, invalid property");
        return sipcErrNoSuchProp;
    }
    if (!ncCallerIs(handle, NC_TRANSFER_SERVICE)) return sipcErrAccessNotAllowed;
    handleTransferStatusNotification(input);
    return sipcErrNone;
}

void dynconfigTodoAvailable(SipcHandleStruct*, const char*, SipcEventHandleStruct* event, void*) {
    int answer = 0;
    const char* requester = nullptr;
    if (!event || SipcGetIntParam(event, &answer) != sipcErrNone ||
        SipcGetStringParam(event, &requester) != sipcErrNone) {
        plog_error("dynconfig_sipc:todoAvailableEventCallbackFailed:reason=couldNotGetProperties:");
    } else if (requester && strcmp(requester, dynconfig::kService) == 0) {
        // Only an answer to our own check counts.
        dynconfig::gTodoAnswer = answer;
    } else {
        plog_warn("dynconfig_sipc:todoAvailableEventCallbackWarn:reason=notRequested,id=%s:",
                  requester ? requester : "(null)");
    }
    sem_post(&dynconfig::gAnswerSem);
}

}  // namespace

extern "C" {

int handleTransferStatusNotification(SipcHasharrayHandleStruct* array) {
    if (!array) {
        plog_error(
            "dynconfig_download:HandleTransferStatusNotificationFailed:reason=nullHashArray:");
        return 0;
    }
    int id = 0, status = 0;
    SipcHasharrayGetInt(array, 0, "id", &id);
    SipcHasharrayGetInt(array, 0, "status", &status);
    if (status != 8) {
        plog_debug(0, "dynconfig_download:HandleTransferStatusNotification:status=%d:", status);
        return 0;
    }
    {
        // A completion counts only for the download being waited for.
        std::lock_guard<std::mutex> lock(dynconfig::gDownloadMutex);
        if (id <= 0 || id != dynconfig::gWaitingTransferId) return 0;
        plog_info("dynconfig_download:HandleTransferStatusNotification:status=downloadCompleted:");
        dynconfig::gDownloadCompleted = true;
        sem_post(&dynconfig::gDownloadSem);
    }
    dynconfig::releaseTransfer("dequeue", id);
    return 0;
}

int sipcInit(void) {
    if (dynconfig::gHandle) return 0;
    // The to-do answer's callback posts the semaphore as soon as it is subscribed.
    if (sem_init(&dynconfig::gAnswerSem, 0, 0) != 0) {
        plog_error("dynconfig_sipc:InitializeSemaphoreFailed:reason=semInit,errorCode=%d:", errno);
        return -1;
    }
    SipcStatus st = sipcErrNone;
    for (int attempt = 0; attempt < 20 && !dynconfig::gHandle; ++attempt) {
        if (attempt) sleep(1);
        dynconfig::gHandle = SipcOpenEx(dynconfig::kService, &st);
    }
    if (!dynconfig::gHandle) {
        plog_error("dynconfig_sipc:SipcInitFailed:source=%s,reason=%d:Unable to open Sipc",
                   dynconfig::kService, st);
        sem_destroy(&dynconfig::gAnswerSem);
        return 1;
    }
    PlogInitLogProperties(dynconfig::gHandle, &g_vexo33_log_mask);
    const char* failed = nullptr;
    if ((st = SipcRegisterStringProperty(dynconfig::gHandle, "handleToDoItem", nullptr,
                                         dynconfigHandleItem, nullptr)) != 0)
        failed = "handleToDoItem";
    else if ((st = SipcRegisterHasharrayProperty(dynconfig::gHandle, "transferProgressNotification",
                                                 dynconfigTransferNotification, nullptr)) != 0)
        failed = "transferProgressNotification";
    else if ((st = SipcSubscribeExt(dynconfig::gHandle, NC_TODO_SERVICE, "todoAvailable",
                                    dynconfigTodoAvailable, nullptr)) != 0)
        failed = "todoAvailable";
    if (failed) {
        plog_error(
            "dynconfig_sipc:RegisterSipcPropertyFailed:property=%s,status=%d:Unable to register "
            "Sipc property",
            failed, st);
        SipcClose(dynconfig::gHandle);
        dynconfig::gHandle = nullptr;
        sem_destroy(&dynconfig::gAnswerSem);
        return 2;
    }
    return 0;
}

void sipcClose(void) {
    if (!dynconfig::gHandle) return;
    // No answer can arrive once the handle is closed.
    SipcClose(dynconfig::gHandle);
    dynconfig::gHandle = nullptr;
    sem_destroy(&dynconfig::gAnswerSem);
}

int reportToDoItemStatus(const char* text) {
    SipcStatus st =
        SipcSetStringProperty(dynconfig::gHandle, NC_TODO_SERVICE, "reportStatus", text);
    if (st != sipcErrNone) {
        plog_error(
            "dynconfig_sipc:ReportToDoItemStatusFailed:status=%d:Unable to send ToDo item to "
            "registered handler",
            st);
        return -1;
    }
    return 0;
}

SipcHasharrayHandleStruct* postTMDRequest(const char* property, SipcHasharrayHandleStruct* array) {
    SipcHasharrayHandleStruct* reply = nullptr;
    SipcStatus st = SipcAccessHasharrayProperty(dynconfig::gHandle, NC_TRANSFER_SERVICE, property,
                                                array, &reply);
    if (st != sipcErrNone) {
        plog_error("dynconfig_sipc:PostTMDFailed:status=%d:Unable to \t\tpost TMD request", st);
        if (reply) SipcHasharrayDestroy(reply);
        return nullptr;
    }
    return reply;
}

SipcHasharrayHandleStruct* createNewHashArray(void) {
    return dynconfig::gHandle ? SipcHasharrayNew(dynconfig::gHandle) : nullptr;
}

int verifyToDo(void) {
    dynconfig::gTodoAnswer = 0;
    while (sem_trywait(&dynconfig::gAnswerSem) == 0) {
    }
    if (SipcSetStringProperty(dynconfig::gHandle, NC_TODO_SERVICE, "isToDoAvailable",
                              dynconfig::kService) != sipcErrNone) {
        plog_error("dynconfig_sipc:verifyToDoFailed:reason=couldNotCallSipcProp:");
        return 0;
    }
    timespec until;
    if (!monoclock::deadlineAfterMs(120 * 1000, &until)) {
        plog_error("dynconfig_sipc:verifyToDoFailed:reason=couldNotGetTime:");
        return 0;
    }
    while (monoclock::semWaitUntil(&dynconfig::gAnswerSem, until) != 0 && errno == EINTR) {
    }
    if (dynconfig::gTodoAnswer != 0) {
        dynconfig::gTodoAnswer = 0;
        return 1;
    }
    return 0;
}

int sendUpdateEvent(GList* keys) {
    if (!keys) {
        plog_error("dynconfig_sipc:sendUpdateEventFailed:reason=nullPropList:");
        return -1;
    }
    SipcEventHandleStruct* event = SipcNewEvent(dynconfig::gHandle, "dynamicConfigUpdated");
    if (!event) {
        plog_error("dynconfig_sipc:sendUpdateEventFailed:reason=sipcNewEventFailed:");
        return -2;
    }
    int result = 0;
    if (SipcAddIntParam(event, static_cast<int>(g_list_length(keys))) != sipcErrNone) {
        plog_error("dynconfig_sipc:sendUpdateEventFailed:reason=sipcAddParamFailed:");
        SipcEventFree(event);
        return -3;
    }
    GList* rest = nullptr;
    for (GList* k = keys; k; k = k->next) {
        SipcStatus st = SipcAddStringParam(event, static_cast<const char*>(k->data));
        if (st == sipcErrParamSizeExceeded && k != keys) {
            plog_info("dynconfig_sipc:sendUpdateEvent:size exceeded the limit:");
            rest = k;
            break;
        }
        if (st != sipcErrNone) {
            plog_error("dynconfig_sipc:sendUpdateEventFailed:reason=sipcAddParamFailed status=%d:",
                       st);
            SipcEventFree(event);
            return -3;
        }
    }
    if (rest) {
        // The count says how many keys this event carries.
        SipcEventFree(event);
        event = SipcNewEvent(dynconfig::gHandle, "dynamicConfigUpdated");
        int sent = 0;
        for (GList* k = keys; k != rest; k = k->next) ++sent;
        if (!event || SipcAddIntParam(event, sent) != sipcErrNone) {
            if (event) SipcEventFree(event);
            return -3;
        }
        for (GList* k = keys; k != rest; k = k->next)
            SipcAddStringParam(event, static_cast<const char*>(k->data));
    }
    if (SipcSendEvent(dynconfig::gHandle, event) != sipcErrNone) {
        plog_error("dynconfig_sipc:sendUpdateEventFailed:reason=sipcSendEventFailed:");
        result = -4;
    }
    SipcEventFree(event);
    if (rest && result == 0) {
        GList* tail = g_list_copy(rest);
        sendUpdateEvent(tail);
        g_list_free(tail);
    }
    return result;
}

}  // extern "C"

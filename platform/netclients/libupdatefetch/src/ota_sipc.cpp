// The messaging side of the update download: the service, items and transfer notifications
// received, the transfer service's restart and the update service's calls.
#include <plog.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "nc_todo_wire.h"
#include "ota_state.h"

namespace ota {

SipcHandleStruct* gHandle = nullptr;
std::mutex gDownloadMutex;
std::condition_variable gDownloadCond;
int gCurrentId = -1;
bool gCompleted = false;
bool gRestart = false;
bool gWoken = false;
std::mutex gKeysMutex;

namespace {

pthread_attr_t gThreadAttr;

// The attributes of the library's threads, made once per process: threads started by late
// callbacks read them while the service may be opened again.
int otaThreadAttrStatus() {
    static const int status = [] {
        int err = pthread_attr_init(&gThreadAttr);
        if (err != 0) {
            plog_error("ota_sipc:OtaSipcInitFailed:reason=couldNotInitPthreadAttr:");
            return err;
        }
        if ((err = pthread_attr_setdetachstate(&gThreadAttr, PTHREAD_CREATE_DETACHED)) != 0) {
            plog_error("ota_sipc:OtaSipcInitFailed:reason=couldNotDetachPthread:");
            return err;
        }
        if ((err = pthread_attr_setstacksize(&gThreadAttr, 0x40000)) != 0)
            plog_error("ota_sipc:OtaSipcInitFailed:reason=couldNotLowerPthreadStacksize:");
        return err;
    }();
    return status;
}

void* otaQueueThread(void* text) {
    addOTAUpdateToQueue(static_cast<char*>(text));
    return nullptr;
}

void* otaNotificationThread(void* array) {
    handleTransferStatusNotification(static_cast<SipcHasharrayHandleStruct*>(array));
    return nullptr;
}

void* otaRestartThread(void*) {
    handleTMDRestart();
    return nullptr;
}

SipcStatus otaHandleItem(SipcHandleStruct* handle, const char* name, const char* value, void*) {
    if (!name) {
        plog_error(
            "ota_sipc:HandleToDoItemFailed:reason=propertyNameNull:Unable to handle ToDo item "
            "request, null property");
        return sipcErrInvalidArg;
    }
    if (!value) {
        plog_error(
            "ota_sipc:HandleToDoItemFailed:reason=valueNull:Unable to handle ToDo item request, "
            "null value");
        return sipcErrInvalidArg;
    }
    if (strcmp(name, "handleToDoItem") != 0) {
        plog_error(
            "ota_sipc:HandleToDoItemFailed:reason=invalidProperty:Unable to handle ToDo item "
            "request, invalid property");
        return sipcErrNoSuchProp;
    }
    // Update items are taken only from the to-do service.
    if (!ncCallerIs(handle, NC_TODO_SERVICE)) return sipcErrAccessNotAllowed;
    plog_debug(0, "ota_sipc:HandleTodoItem:itemJSON=%s:Handling ToDo item", "<item>");
    char* copy = strdup(value);
    if (copy && !startOtaThread(otaQueueThread, copy)) free(copy);
    return sipcErrNone;
}

SipcStatus otaTransferNotification(SipcHandleStruct* handle, const char* name,
                                   SipcHasharrayHandleStruct* input, SipcHasharrayHandleStruct*,
                                   void*) {
    if (!name) {
        plog_error(
            "ota_sipc:HandleTransferStatusFailed:reason=propertyNameNull:Unable to handle ToDo "
            "item request, null property");
        return sipcErrInvalidArg;
    }
    if (strcmp(name, "transferProgressNotification") != 0) {
        plog_error(
            "ota_sipc:HandleTransferStatusFailed:reason=invalidProperty:Unable to handle transfer "
            "status request, invalid property");
        return sipcErrNoSuchProp;
    }
    if (!ncCallerIs(handle, NC_TRANSFER_SERVICE)) return sipcErrAccessNotAllowed;
    SipcHasharrayHandleStruct* copy = input ? SipcHasharrayClone(input) : nullptr;
    if (!startOtaThread(otaNotificationThread, copy) && copy) SipcHasharrayDestroy(copy);
    return sipcErrNone;
}

void otaTmdReady(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    startOtaThread(otaRestartThread, nullptr);
}

}  // namespace

int releaseTransfer(const char* property, int id) {
    SipcHasharrayHandleStruct* request = createNewHashArray();
    if (!request) {
        plog_error("ota_download:DequeueOTATransferFailed:reason=invalidHashArray,error=:");
        return -18;
    }
    int index = 0;
    SipcStatus st = SipcHasharrayAddHash(request, &index);
    if (st == sipcErrNone) st = SipcHasharrayPutInt(request, index, "id", id);
    if (st != sipcErrNone) {
        plog_error("ota_download:DequeueOTATransferFailed:reason=invalidHashArray,error=%d:", st);
        SipcHasharrayDestroy(request);
        return -18;
    }
    SipcHasharrayHandleStruct* reply = postTMDRequest(property, request);
    if (reply) SipcHasharrayDestroy(reply);
    SipcHasharrayDestroy(request);
    return 0;
}

bool startOtaThread(void* (*fn)(void*), void* arg) {
    pthread_t thread;
    if (otaThreadAttrStatus() == 0) return pthread_create(&thread, &gThreadAttr, fn, arg) == 0;
    return pthread_create(&thread, nullptr, fn, arg) == 0 && pthread_detach(thread) == 0;
}

}  // namespace ota

extern "C" {

int sipcInit(void) {
    if (ota::gHandle) return 0;
    int err = ota::otaThreadAttrStatus();
    if (err != 0) return err;
    SipcStatus st = sipcErrNone;
    for (int attempt = 0; attempt < 20 && !ota::gHandle; ++attempt) {
        if (attempt) sleep(1);
        ota::gHandle = SipcOpenEx(ota::kService, &st);
    }
    if (!ota::gHandle) {
        plog_error("ota_sipc:SipcInitFailed:reason=%d:Unable to open Sipc", st);
        return 1;
    }
    PlogInitLogProperties(ota::gHandle, &g_vexo33_log_mask);
    const char* failed = nullptr;
    if ((st = SipcRegisterStringProperty(ota::gHandle, "handleToDoItem", nullptr,
                                         ota::otaHandleItem, nullptr)) != 0)
        failed = "handleToDoItem";
    else if ((st = SipcRegisterHasharrayProperty(ota::gHandle, "transferProgressNotification",
                                                 ota::otaTransferNotification, nullptr)) != 0)
        failed = "transferProgressNotification";
    else if ((st = SipcSubscribeExt(ota::gHandle, NC_TRANSFER_SERVICE, "tmdReady", ota::otaTmdReady,
                                    nullptr)) != 0)
        failed = "tmdReady";
    if (failed) {
        plog_error(
            "ota_sipc:RegisterSipcPropertyFailed:propery=%s,status=%d:Unable to register Sipc "
            "property",
            failed, st);
        sipcClose();
        return 2;
    }
    return 0;
}

void sipcClose(void) {
    if (ota::gHandle) SipcClose(ota::gHandle);
    ota::gHandle = nullptr;
}

int reportToDoItemStatus(const char* text) {
    SipcStatus st = SipcSetStringProperty(ota::gHandle, NC_TODO_SERVICE, "reportStatus", text);
    if (st != sipcErrNone) {
        plog_error(
            "ota_sipc:ReportToDoItemStatusFailed:status=%d:Unable to send ToDo item to registered "
            "handler",
            st);
        return -1;
    }
    return 0;
}

SipcHasharrayHandleStruct* postTMDRequest(const char* property, SipcHasharrayHandleStruct* array) {
    SipcHasharrayHandleStruct* reply = nullptr;
    SipcStatus st =
        SipcAccessHasharrayProperty(ota::gHandle, NC_TRANSFER_SERVICE, property, array, &reply);
    if (st != sipcErrNone) {
        plog_error("ota_sipc:PostTMDFailed:status=%d:Unable to \t\tpost TMD request", st);
        if (reply) SipcHasharrayDestroy(reply);
        return nullptr;
    }
    return reply;
}

SipcHasharrayHandleStruct* createNewHashArray(void) {
    return ota::gHandle ? SipcHasharrayNew(ota::gHandle) : nullptr;
}

int scanUserstoreForUpdates(void) {
    return static_cast<int>(
        SipcSetIntProperty(ota::gHandle, "com.vexo33.ota", "scanUserstoreForUpdates", 1));
}

int getUpdateVersion(char** version) {
    if (!version) return sipcErrInvalidArg;
    char* value = nullptr;
    SipcStatus st =
        SipcGetStringProperty(ota::gHandle, "com.vexo33.ota", "getUpdateVersion", &value);
    *version = nullptr;
    if (st == sipcErrNone && value) *version = strdup(value);
    if (value) SipcFreeString(value);
    return static_cast<int>(st);
}

}  // extern "C"

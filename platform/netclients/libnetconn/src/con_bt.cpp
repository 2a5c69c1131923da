// Bluetooth: state, switching, ensure-connection, track data and the daemon's events.
#include <errno.h>
#include <plog.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>

#include <atomic>
#include <string>

#include "conutils.h"
#include "conutils_internal.h"

namespace {

constexpr const char* kBtService = "com.vexo33.btfd";
constexpr int kBtAnswerSeconds = 120;

// Read by callers while a new handle may be taken.
std::atomic<SipcHandleStruct*> g_btHandle{nullptr};
ConBtCallbacks* g_btCallbacks = nullptr;
pthread_mutex_t g_btEnsureMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t g_btAnswerMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_btAnswerCond;
bool g_btCondReady = false;
bool g_btWaiting = false;
int g_btAnswer = -1;

// The daemon's integer property; false with the status when it cannot be read.
bool readBtInt(const char* property, int* value, SipcStatus* status) {
    *status = SipcGetIntProperty(g_btHandle, kBtService, property, value);
    return *status == sipcErrNone;
}

void onBtState(SipcEventHandleStruct* event) {
    int state = 0;
    SipcStatus st = SipcGetIntParam(event, &state);
    if (st != sipcErrNone) {
        plog_error(
            "btConnUtils:handleBTStateChanges:errorCode=%d:Could not get (new) BTstate from "
            "received event",
            static_cast<int>(st));
        return;
    }
    plog_info("btConnUtils:handleBTStateChanges:: BTstate = %d", state);
    ConBtCallbacks* callbacks = g_btCallbacks;
    if (callbacks && callbacks->stateChanged) callbacks->stateChanged(state);
}

void onAvrcp(SipcEventHandleStruct* event) {
    int command = 0;
    SipcStatus st = SipcGetIntParam(event, &command);
    if (st != sipcErrNone) {
        plog_error(
            "btConnUtils:handleBTAvrcpEvents:errorCode=%d:Could not get Avrcp command from "
            "received event",
            static_cast<int>(st));
        return;
    }
    plog_info("btConnUtils:handleBTAvrcpEvents:: Avrcp command = %d", command);
    ConBtCallbacks* callbacks = g_btCallbacks;
    if (callbacks && callbacks->avrcpCommand) callbacks->avrcpCommand(command);
}

void onEnsureResult(SipcEventHandleStruct* event) {
    int value = 0;
    SipcStatus st = SipcGetIntParam(event, &value);
    if (st != sipcErrNone) {
        plog_error(
            "btConnUtils:ensureConnectionCallback:errorCode=%d:Could not get (new) BTstate from "
            "received event",
            static_cast<int>(st));
        return;
    }
    pthread_mutex_lock(&g_btAnswerMutex);
    if (g_btWaiting) {
        plog_info("btConnUtils:ensureConnectionCallback:: BTstate = %d", value);
        g_btAnswer = value != 0 ? 0 : 8;
        pthread_cond_signal(&g_btAnswerCond);
    }
    pthread_mutex_unlock(&g_btAnswerMutex);
}

void btEvent(SipcHandleStruct* handle, const char* name, SipcEventHandleStruct* event, void*) {
    // An event still under way on a handle that was let go is not taken.
    if (!name || handle != g_btHandle) return;
    if (strcmp(name, "BTstateChanged") == 0)
        onBtState(event);
    else if (strcmp(name, "BTavrcpCommand") == 0)
        onAvrcp(event);
    else if (strcmp(name, "BTEnsureconnectResult") == 0)
        onEnsureResult(event);
}

// Texts of the two update requests, which differ only in their words.
struct UpdateTexts {
    const char* start;
    const char* noRecord;
    const char* noSink;
    const char* noArray;
    const char* noHash;
    const char* noFields;
    const char* sending;
    const char* failed;
    const char* done;
    const char* property;
};

// A log text whose format holds at most one "%d".
std::string withNumber(const char* format, int number) {
    std::string text = format;
    size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    return text;
}

int sendBtUpdate(const UpdateTexts& t, const void* record,
                 int (*fill)(SipcHasharrayHandleStruct*, int, const void*)) {
    plog_debug(0, "%s", t.start);
    if (!record) {
        plog_error("%s", t.noRecord);
        return 4;
    }
    int state = 0;
    SipcStatus st = sipcErrNone;
    if (!readBtInt("BTstate", &state, &st)) {
        plog_error(
            "btConnUtils:ConGetBtEnabled:errorCode=%d:Could not get BTenable property. Returning "
            "BT off.",
            static_cast<int>(st));
        state = 0;
    }
    if (state != 2) {
        plog_error("%s", t.noSink);
        return 3;
    }
    SipcHasharrayHandleStruct* array = SipcHasharrayNew(g_btHandle);
    if (!array) {
        plog_error("%s", t.noArray);
        return 1;
    }
    int index = 0;
    int result = 0;
    SipcHasharrayHandleStruct* reply = nullptr;
    if (SipcHasharrayAddHash(array, &index) != sipcErrNone) {
        plog_error("%s", t.noHash);
        result = 1;
    } else if (fill(array, index, record) != 0) {
        plog_error("%s", t.noFields);
        result = 1;
    } else {
        plog_debug(0, "%s", t.sending);
        st = SipcAccessHasharrayProperty(g_btHandle, kBtService, t.property, array, &reply);
        if (st != sipcErrNone) {
            plog_error("%s", withNumber(t.failed, static_cast<int>(st)).c_str());
            result = 1;
        }
    }
    SipcHasharrayDestroy(array);
    if (reply) SipcHasharrayDestroy(reply);
    plog_info("%s", withNumber(t.done, result).c_str());
    return result;
}

int fillMetadata(SipcHasharrayHandleStruct* array, int index, const void* record) {
    return createHashArrayFromMetadata(array, index, static_cast<const ConBtMetaData*>(record));
}

int fillPlayback(SipcHasharrayHandleStruct* array, int index, const void* record) {
    return createHashArrayFromPlaybackdata(array, index,
                                           static_cast<const ConBtPlaybackData*>(record));
}

bool putBtText(SipcHasharrayHandleStruct* array, int index, const char* key, const char* value) {
    return !value || SipcHasharrayPutString(array, index, key, value) == sipcErrNone;
}

}  // namespace

bool conutils_detail::bindBt(SipcHandleStruct* handle) {
    g_btHandle = handle;
    if (!handle) return false;
    plog_debug(
        0, "btConnUtils:subscribeToBtfdBtEvents::Registering for BTstateChange and AvrcpCommand");
    if (SipcSubscribeExt(handle, kBtService, "BTavrcpCommand", btEvent, nullptr) != sipcErrNone)
        return false;
    if (SipcSubscribeExt(handle, kBtService, "BTstateChanged", btEvent, nullptr) != sipcErrNone) {
        if (SipcUnsubscribeExt(handle, kBtService, "BTavrcpCommand", nullptr) != sipcErrNone)
            plog_error("btConnUtils:subscribeToBtfdBtEvents::Unsubscribing to AvrcpCommand failed");
        return false;
    }
    return SipcSubscribeExt(handle, kBtService, "BTEnsureconnectResult", btEvent, nullptr) ==
           sipcErrNone;
}

void conutils_detail::releaseBt(SipcHandleStruct* handle) {
    for (const char* event : {"BTavrcpCommand", "BTstateChanged", "BTEnsureconnectResult"})
        SipcUnsubscribeExt(handle, kBtService, event, nullptr);
    if (g_btHandle == handle) g_btHandle = nullptr;
}

extern "C" {

int lockBt(void) {
    plog_debug(0, "conutils:lockBt::Locking shared lock for bt connections");
    int rc = flock(conutils_detail::btLockFd(), LOCK_EX);
    if (rc != 0) plog_error("conutils:lockBt::Unable to lock the file - %d", errno);
    return rc;
}

int unlockBt(void) {
    plog_debug(0, "conutils:unlockBt::Unlocking shared lock for bt connections");
    int rc = flock(conutils_detail::btLockFd(), LOCK_UN);
    if (rc != 0) plog_error("conutils:unlockBt::Unable to unlock the file - %d", errno);
    return rc;
}

int ConInitBtUtils(SipcHandleStruct* handle) {
    plog_debug(0, "btConnUtils:ConInitBtUtils::Initializing btConUtils");
    g_btCallbacks = nullptr;
    g_btAnswer = -1;
    g_btWaiting = false;
    if (!g_btCondReady) {
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&g_btAnswerCond, &attr);
        pthread_condattr_destroy(&attr);
        g_btCondReady = true;
    }
    return conutils_detail::bindBt(handle) ? 1 : 0;
}

int ConGetBtState(void) {
    int state = 0;
    SipcStatus st = sipcErrNone;
    if (!readBtInt("BTstate", &state, &st)) {
        plog_error(
            "btConnUtils:ConGetBtEnabled:errorCode=%d:Could not get Btstate property. Will return "
            "off state.",
            static_cast<int>(st));
        state = 0;
    }
    plog_info("btConnUtils:ConGetBtEnabled::Current BT state = %d", state);
    return state;
}

int ConGetBtEnabled(void) {
    return ConGetBtState() != 0 ? 1 : 0;
}

int ConSetBtEnabled(int on) {
    plog_info("btConnUtils:ConSetBtEnabled::turnOn param = %d", on);
    char text[16];
    snprintf(text, sizeof text, "%d:2", on);
    SipcStatus st = SipcSetStringProperty(g_btHandle, kBtService, "BTenable", text);
    if (st != sipcErrNone) {
        plog_error("btConnUtils:ConSetBtEnabled:errorCode=%d:Could not set BTenable property",
                   static_cast<int>(st));
        return 1;
    }
    return 0;
}

int ConIsHarloAvailable(void) {
    int value = 0;
    SipcStatus st = sipcErrNone;
    if (!readBtInt("isHarloAvailable", &value, &st)) {
        plog_error("btConnUtils:ConIsHarloAvailable:errorCode=%d:Could not get %s .",
                   static_cast<int>(st), "isHarloAvailable");
        value = 0;
    }
    plog_info("btConnUtils:ConIsHarloAvailable::Current audio source mode = %d", value);
    return value == 1 ? 1 : 0;
}

int ConGetBTmode(void) {
    int value = 0;
    SipcStatus st = sipcErrNone;
    if (!readBtInt("currentBTOperatingMode", &value, &st)) {
        plog_error(
            "btConnUtils:ConGetBTmode:errorCode=%d:Could not get %s . Will return an error code "
            "of -1",
            static_cast<int>(st), "currentBTOperatingMode");
        value = -1;
    }
    plog_info("btConnUtils:ConGetBTmode::Current audio source mode = %d", value);
    return value;
}

int ConGetHasNeverPaired(void) {
    int value = 0;
    SipcStatus st = sipcErrNone;
    if (!readBtInt("hasNeverPaired", &value, &st)) {
        plog_error(
            "btConnUtils:ConGetHasNeverPaired:SIPC errorCode=%d:Could not get hasNeverPaired "
            "property. Will return false.",
            static_cast<int>(st));
        return 0;
    }
    return value != 0 ? 1 : 0;
}

ConBtConnectionInfo* ConGetCurrentBtConnectionInfo(void) {
    char* name = nullptr;
    SipcStatus st = SipcGetStringProperty(g_btHandle, kBtService, "BTconnectedDevName", &name);
    if (st != sipcErrNone) {
        plog_error("btConnUtils:ConGetCurrentBtDeviceName:error retrieving %s, code %d:",
                   "BTconnectedDevName", static_cast<int>(st));
        name = nullptr;
    }
    if (!name || !*name) {
        SipcFreeString(name);
        plog_info(
            "btConnUtils:ConGetCurrentBtConnectionInfo:Connected-device's name is NULL i.e. No BT "
            "Connection:");
        return nullptr;
    }
    auto* info = static_cast<ConBtConnectionInfo*>(malloc(sizeof(ConBtConnectionInfo)));
    char* copy = strdup(name);
    SipcFreeString(name);
    if (!info || !copy) {
        plog_error(
            "btConnUtils:ConGetCurrentBtConnectionInfo:error allocating memory for "
            "ConBtConnectionInfo:");
        free(info);
        free(copy);
        return nullptr;
    }
    info->name = copy;
    return info;
}

int createHashArrayFromMetadata(SipcHasharrayHandleStruct* array, int index,
                                const ConBtMetaData* data) {
    plog_info(
        "btConnUtils:create_hashArray_from_metadata::About to create a hash array from given "
        "metaData");
    if (!array || !data) return 4;
    bool ok = putBtText(array, index, "trackTitle", data->trackTitle) &&
              putBtText(array, index, "artistOfTrack", data->artistOfTrack) &&
              putBtText(array, index, "albumName", data->albumName) &&
              SipcHasharrayPutInt(array, index, "numberOfTracks", data->numberOfTracks) == 0 &&
              SipcHasharrayPutInt(array, index, "trackNumber", data->trackNumber) == 0 &&
              putBtText(array, index, "genre", data->genre) &&
              SipcHasharrayPutInt(array, index, "playingTime", data->playingTime) == 0;
    return ok ? 0 : 1;
}

int createHashArrayFromPlaybackdata(SipcHasharrayHandleStruct* array, int index,
                                    const ConBtPlaybackData* data) {
    plog_info(
        "btConnUtils:create_hashArray_from_playbackadata::About to create a hash array from given "
        "playbackData");
    if (!array || !data) return 4;
    bool ok = SipcHasharrayPutInt(array, index, "playbackState", data->playbackState) == 0 &&
              SipcHasharrayPutInt(array, index, "currentPosition", data->currentPosition) == 0;
    return ok ? 0 : 1;
}

void printMetaData(const ConBtMetaData* data) {
    if (!data) return;
    auto text = [](const char* s) { return s ? s : "(null)"; };
    plog_info("btConnUtils:printMetaData::Printing the meta-data struct...");
    plog_info("btConnUtils::trackTitle: %s", text(data->trackTitle));
    plog_info("btConnUtils::artistOfTrack: %s", text(data->artistOfTrack));
    plog_info("btConnUtils::albumName: %s", text(data->albumName));
    plog_info("btConnUtils::numberOfTracks: %d", data->numberOfTracks);
    plog_info("btConnUtils::trackNumber: %d", data->trackNumber);
    plog_info("btConnUtils::genre: %s", text(data->genre));
    plog_info("btConnUtils::playingTime: %d", data->playingTime);
    plog_info("btConnUtils:printMetaData::Done with printing the meta-data struct.");
}

void printPlaybackData(const ConBtPlaybackData* data) {
    if (!data) return;
    plog_info("btConnUtils:printPlaybackData::Printing the playback-data struct...");
    plog_info("btConnUtils::playbackState: %d", data->playbackState);
    plog_info("btConnUtils::currentPosition: %d", data->currentPosition);
    plog_info("btConnUtils:printPlaybackData::Done with printing the playback-data struct.");
}

int ConUpdateBtMetaData(const ConBtMetaData* data) {
    static const UpdateTexts kTexts = {
        "btConnUtils:ConUpdateBtMetaData::About to update the meta-data",
        "btConnUtils:ConUpdateBtMetaData:Metadata is NULL:Nothing to update",
        "btConnUtils:ConUpdateBtMetaData:No BTsink device is connected:Nothing to update",
        "btConnUtils:ConUpdateBtMetaData:Failed to create hash array:Can't complete the update",
        "btConnUtils:ConUpdateBtMetaData:Failed to add hash:Can't complete the update",
        "btConnUtils:ConUpdateBtMetaData:Error while adding meta-data fields to hash:Can't "
        "complete the update",
        "btConnUtils:ConUpdateBtMetaData::Hash-array is created. About to set sipc-property of "
        "BTFD",
        "btConnUtils:ConUpdateBtMetaData:Error in hash-array property access:Update failed. "
        "StatusCode=%d",
        "btConnUtils:ConUpdateBtMetaData::Done. Error-code = %d",
        "BTmetadata"};
    return sendBtUpdate(kTexts, data, fillMetadata);
}

int ConUpdateBtPlaybackData(const ConBtPlaybackData* data) {
    static const UpdateTexts kTexts = {
        "btConnUtils:ConUpdateBtPlaybackData::About to update the playback-data",
        "btConnUtils:ConUpdateBtPlaybackData:Playbackdata is NULL:Nothing to update",
        "btConnUtils:ConUpdateBtPlaybackData:No BTsink device is connected:Nothing to update",
        "btConnUtils:ConUpdateBtPlaybackData:Failed to create hash array:Can't complete the "
        "update",
        "btConnUtils:ConUpdateBtPlaybackData:Failed to add hash:Can't complete the update",
        "btConnUtils:ConUpdateBtPlaybackData:Error while adding playback-data fields to "
        "hash:Can't complete the update",
        "btConnUtils:ConUpdateBtPlaybackData::Hash-array is created. About to set sipc-property "
        "of BTFD",
        "btConnUtils:ConUpdateBtPlaybackData:Error in hash-array property access:Update "
        "failed",
        "btConnUtils:ConUpdateBtPlaybackData::Done. Error-code = %d",
        "BTplaybackData"};
    return sendBtUpdate(kTexts, data, fillPlayback);
}

int ConRegisterBtCallback(ConBtCallbacks* callbacks) {
    if (g_btCallbacks) {
        plog_error("btConnUtils:ConRegisterBtCallback::Already registered. Not overwriting.");
        return 5;
    }
    g_btCallbacks = callbacks;
    return 0;
}

int ConDeregisterBtCallback(void) {
    g_btCallbacks = nullptr;
    return 0;
}

int ConEnsureBtConnection(int prompt) {
    plog_info("btConnUtils:ConEnsureBtConnection::prompt=%d", prompt);
    pthread_mutex_lock(&g_btEnsureMutex);
    if (!ConGetBtEnabled() &&
        conutils_detail::policyRestricts(conutils_detail::kPolicyToggleWireless)) {
        plog_error(
            "btConnUtils:ConEnsureBtConnectionInternal::Prompt required but restricted by device "
            "policy. Not enabling BT");
        pthread_mutex_unlock(&g_btEnsureMutex);
        return 12;
    }
    lockBt();
    plog_info("btConnUtils:conEnsureBtConnectionInternal::setting BTFD property");
    pthread_mutex_lock(&g_btAnswerMutex);
    char text[16];
    snprintf(text, sizeof text, "%d:2", prompt);
    int result;
    SipcStatus st = SipcSetStringProperty(g_btHandle, kBtService, "ensureBTconnection", text);
    if (st != sipcErrNone) {
        plog_error(
            "btConnUtils:ConEnsureBtConnectionInternal:SIPC error-code = %d:Could not post "
            "ensureBtConnection to BTFD. ",
            static_cast<int>(st));
        result = 8;
    } else {
        plog_debug(0, "btConnUtils:conEnsureBtConnectionInternal::Will wait for BTFD's reply");
        g_btAnswer = -1;
        g_btWaiting = true;
        timedWait(&g_btAnswerCond, &g_btAnswerMutex, kBtAnswerSeconds);
        plog_info("btConnUtils:conEnsureBtConnectionInternal::Wait is over");
        g_btWaiting = false;
        result = g_btAnswer;
        if (result == -1) {
            plog_error(
                "btConnUtils:ENSURE_BT_CON_UNSET_VALUE::ensureBtConnection response was not set");
            result = 8;
        }
    }
    pthread_mutex_unlock(&g_btAnswerMutex);
    unlockBt();
    plog_info("btConnUtils:ConEnsureBtConnectionInternal::response=%d", result);
    pthread_mutex_unlock(&g_btEnsureMutex);
    return result;
}

}  // extern "C"

// The user-store, memory, dynamic-configuration and registration listeners.
#include "webappipc/SystemEventListeners.h"

#include <cstring>

#include "webappipc/SipcHandlerFactory.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::sipc {

namespace {

bool same(const char* a, const char* b) {
    return a != nullptr && std::strcmp(a, b) == 0;
}
const char* orNullText(const char* text) {
    return text != nullptr ? text : "NULL";
}

}  // namespace

const char* const TirroUserStoreEventListener::USER_STORE_SOURCE = "com.vexo33.volumd";
const char* const TirroUserStoreEventListener::EVENT_UNMOUNT_REQUEST_CANCELED =
    "userstoreNotUnMountingNevermind";
const char* const TirroUserStoreEventListener::EVENT_LIKELY_TO_UNMOUNT =
    "userstoreIsLikelyToUnMount";
const char* const TirroUserStoreEventListener::EVENT_DRIVEMODE_STATE = "driveModeStateChanged";

const char* const TirroMemoryEventListener::MEMORY_EVENT_SOURCE = "com.vexo33.pmond";
const char* const TirroMemoryEventListener::EVENT_SYSTEM_MEMORY_LOW = "systemMemoryLow";
const char* const TirroMemoryEventListener::EVENT_SYSTEM_MEMORY_VERY_LOW = "systemMemoryVeryLow";
const char* const TirroMemoryEventListener::EVENT_SYSTEM_MEMORY_CRITICAL = "systemMemoryCritical";
const char* const TirroMemoryEventListener::EVENT_PROCESS_TOO_LARGE = "processTooLarge";

const char* const TirroDynamicConfigUpdateEventListener::DC_UPDATE_EVENT_SOURCE =
    "com.vexo33.dynconfig";
const char* const TirroDynamicConfigUpdateEventListener::EVENT_DYNAMIC_CONFIG_UPDATED =
    "dynamicConfigUpdated";

const char* const TirroDeviceRegistrationEventListener::DEVICE_REGISTRATION_EVENT_SOURCE =
    "com.vexo33.quorinRegistrationService";
const char* const TirroDeviceRegistrationEventListener::DEVICE_REGISTRATION_CHANGED_EVENT =
    "registrationChanged";

void TirroUserStoreEventListener::onEvent(const char* source, const char* event,
                                          const SystemEventDataList& data) {
    if (!same(source, USER_STORE_SOURCE) || !same(event, EVENT_DRIVEMODE_STATE)) return;
    if (data.empty()) return;  // a drive-mode event without its state says nothing
    onDriveModeStateChanged(data.front().getIntValue());
}

void TirroMemoryEventListener::onEvent(const char* source, const char* event,
                                       const SystemEventDataList&) {
    constexpr const char* kTag = "TirroMemoryEventListener::onEvent";
    if (!same(source, MEMORY_EVENT_SOURCE)) {
        QWA_LOG_W(kTag, "Invalid event source [%s]", orNullText(source));
        return;
    }
    const std::pair<const char*, int> levels[] = {
        {EVENT_SYSTEM_MEMORY_LOW, SYSTEM_MEMORY_LOW},
        {EVENT_SYSTEM_MEMORY_VERY_LOW, SYSTEM_MEMORY_VERY_LOW},
        {EVENT_SYSTEM_MEMORY_CRITICAL, SYSTEM_MEMORY_CRITICAL},
        {EVENT_PROCESS_TOO_LARGE, PROCESS_TOO_LARGE},
    };
    for (const auto& [name, level] : levels) {
        if (!same(event, name)) continue;
        onMemoryEvent(level);
        return;
    }
    QWA_LOG_W(kTag, "Unknown event [%s]", orNullText(event));
}

void TirroDynamicConfigUpdateEventListener::onEvent(const char* source, const char* event,
                                                    const SystemEventDataList& data) {
    constexpr const char* kTag = "TirroDynamicConfigUpdateEventListener::onEvent";
    if (!same(source, DC_UPDATE_EVENT_SOURCE) || !same(event, EVENT_DYNAMIC_CONFIG_UPDATED)) {
        QWA_LOG_W(kTag, "Invalid event source [%s] or event [%s]", orNullText(source),
                  orNullText(event));
        return;
    }
    if (data.empty()) {
        QWA_LOG_E(kTag, "Update is sent but there are no entries");
        return;
    }
    std::list<std::string> keys;
    for (const SystemEventData& item : data) {
        if (item.type == SystemEventData::INTEGER) {
            QWA_LOG_D(kTag, " [%d] values got updated in dynamic config", item.intValue);
        } else if (item.type == SystemEventData::STRING) {
            keys.push_back(item.stringValue);
            QWA_LOG_D(kTag, " key [%s] got updated in dynamic config", item.stringValue.c_str());
        } else {
            QWA_LOG_E(kTag,
                      "Error parsing dynamic config update change event: data type is not an "
                      "integer or a string");
            return;
        }
    }
    onDynamicConfigUpdated(keys);
}

void TirroDeviceRegistrationEventListener::onEvent(const char* source, const char* event,
                                                   const SystemEventDataList& data) {
    constexpr const char* kTag = "TirroDeviceRegistrationEventListener::onEvent";
    std::shared_ptr<SipcEventUtils> utils = SipcHandlerFactory::getSipcEventUtils();
    if (!same(source, DEVICE_REGISTRATION_EVENT_SOURCE)) {
        QWA_LOG_W(kTag, "Invalid event source [%s]", orNullText(source));
        return;
    }
    if (!same(event, DEVICE_REGISTRATION_CHANGED_EVENT)) {
        QWA_LOG_W(kTag, "Unknown event [%s]", orNullText(event));
        return;
    }
    int status = utils->parseRegistrationChangedEvent(source, event, data, true);
    if (status == device::DEVICE_REGISTRATION_CHANGING) return;
    onDeviceRegistrationStatusChanged(static_cast<device::DeviceRegistrationStatus>(status));
}

}  // namespace quorin::qwa::sipc

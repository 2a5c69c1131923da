// Ready-made listeners that turn the events of four system services into one typed call each.
#pragma once

#include <list>
#include <string>

#include "webappipc/SipcEventUtils.h"
#include "webappipc/SystemEventListener.h"

namespace quorin::qwa::sipc {

// Adapts the generic onEvent call to typed callbacks: each class overrides onEvent for one service
// and leaves a single pure virtual method to the subscriber. The string constants name the sources
// and events to pass to subscribe. The classes keep no state and declare no constructor, so
// subscribing to each wanted pair is up to the subscriber. No destructor here is virtual, so a
// listener has to be destroyed through its concrete type.
class TirroUserStoreEventListener : public SystemEventListener {
  public:
    static const char* const USER_STORE_SOURCE;
    static const char* const EVENT_UNMOUNT_REQUEST_CANCELED;
    static const char* const EVENT_LIKELY_TO_UNMOUNT;
    static const char* const EVENT_DRIVEMODE_STATE;

    void onEvent(const char* source, const char* event, const SystemEventDataList& data) override;
    virtual void onDriveModeStateChanged(int state) = 0;
};

class TirroMemoryEventListener : public SystemEventListener {
  public:
    // The three system levels rise with severity and can be compared with each other.
    // PROCESS_TOO_LARGE is 0x101, or 257, so a test such as level >= SYSTEM_MEMORY_CRITICAL
    // matches it as well.
    enum MemoryEvent {
        SYSTEM_MEMORY_LOW = 1,
        SYSTEM_MEMORY_VERY_LOW = 2,
        SYSTEM_MEMORY_CRITICAL = 3,
        PROCESS_TOO_LARGE = 0x101
    };
    static const char* const MEMORY_EVENT_SOURCE;
    static const char* const EVENT_SYSTEM_MEMORY_LOW;
    static const char* const EVENT_SYSTEM_MEMORY_VERY_LOW;
    static const char* const EVENT_SYSTEM_MEMORY_CRITICAL;
    static const char* const EVENT_PROCESS_TOO_LARGE;

    void onEvent(const char* source, const char* event, const SystemEventDataList& data) override;
    virtual void onMemoryEvent(int level) = 0;
};

class TirroDynamicConfigUpdateEventListener : public SystemEventListener {
  public:
    static const char* const DC_UPDATE_EVENT_SOURCE;
    static const char* const EVENT_DYNAMIC_CONFIG_UPDATED;

    void onEvent(const char* source, const char* event, const SystemEventDataList& data) override;
    virtual void onDynamicConfigUpdated(const std::list<std::string>& keys) = 0;
};

class TirroDeviceRegistrationEventListener : public SystemEventListener {
  public:
    static const char* const DEVICE_REGISTRATION_EVENT_SOURCE;
    static const char* const DEVICE_REGISTRATION_CHANGED_EVENT;

    void onEvent(const char* source, const char* event, const SystemEventDataList& data) override;
    virtual void onDeviceRegistrationStatusChanged(device::DeviceRegistrationStatus status) = 0;
};

}  // namespace quorin::qwa::sipc

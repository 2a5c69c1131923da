// Barring an application from the network for a time, or while roaming on one country's
// network; expiry follows changes of the system clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "webappdevice/DeviceProperties.h"
#include "webappipc/SipcEventUtils.h"
#include "webappipc/SipcHandler.h"
#include "webapputil/NotCopyable.h"

namespace quorin::qwa::connectivity {

// Describes why and until when an application is barred from the network. The manager holds at
// most one entry at a time and offers the reason query and the adding of a bar through an
// interface. A nested listener for system events points back to the manager, whose
// adjustExpirationDate takes a time difference, as does the entry's own adjustExpiration. Manager
// and entry each have a mutex of their own.
enum ConnectivityRequestBlacklistReason : int32_t {
    BLACKLIST_NONE = 0,
    BLACKLIST_REASON_1 = 1,
    BLACKLIST_DEVICE_ROAMING = 2,
    BLACKLIST_REASON_3 = 3,
    BLACKLIST_REASON_4 = 4,
    BLACKLIST_REASON_5 = 5,
};

class BlacklistedApplicationEntry {
  public:
    // Times are 64-bit throughout: a long bar never wraps.
    BlacklistedApplicationEntry(ConnectivityRequestBlacklistReason reason,
                                long secondsUntilExpiration, int countryCode);
    // Copying is written by hand because a std::mutex can be neither copied nor assigned; each
    // entry needs its own.
    BlacklistedApplicationEntry(const BlacklistedApplicationEntry& other);
    BlacklistedApplicationEntry& operator=(const BlacklistedApplicationEntry& other);
    virtual ~BlacklistedApplicationEntry() = default;

    // Not const, because the mutex is not mutable and a const method could not lock it.
    time_t getExpiration();
    void adjustExpiration(int delta);
    int getCountryCode() const { return countryCode; }
    ConnectivityRequestBlacklistReason getNetworkDisabledReason() const {
        return networkDisabledReason;
    }

  private:
    ConnectivityRequestBlacklistReason networkDisabledReason;
    int countryCode;
    // A point in time, whereas the constructor takes a duration in seconds.
    time_t expiration;
    std::mutex mutex;
};

class BlacklistEntryManagerInterface {
  public:
    virtual ConnectivityRequestBlacklistReason getApplicationBlacklistReason() = 0;
    virtual void addBlacklistEntry(ConnectivityRequestBlacklistReason reason, long seconds,
                                   int countryCode) = 0;
    virtual ~BlacklistEntryManagerInterface() = default;
};

// Not copyable, since the listener inside a copy would still point at the first manager.
class BlacklistEntryManager : public BlacklistEntryManagerInterface, tamarelo::util::NotCopyable {
  public:
    BlacklistEntryManager(const std::string& applicationId,
                          std::shared_ptr<sipc::SipcHandler> sipcHandler,
                          device::DevicePropertiesInterface& deviceProperties,
                          std::shared_ptr<sipc::SipcEventUtils> eventUtils);
    ~BlacklistEntryManager() override;

    ConnectivityRequestBlacklistReason getApplicationBlacklistReason() override;
    void addBlacklistEntry(ConnectivityRequestBlacklistReason reason, long seconds,
                           int countryCode) override;
    void adjustExpirationDate(int timeDelta);

    class TimeChangedCallbackReciever : public sipc::SystemEventListener {
      public:
        explicit TimeChangedCallbackReciever(BlacklistEntryManager* manager) : manager_(manager) {}
        void onEvent(const char* source, const char* event,
                     const sipc::SystemEventDataList& data) override;
        virtual ~TimeChangedCallbackReciever() = default;

      private:
        // Not owned. The pointer stays valid because the listener is itself a member of the
        // manager.
        BlacklistEntryManager* manager_;
    };

  private:
    std::string m_applicationId;
    std::shared_ptr<sipc::SipcHandler> sipcHandler;
    // Held by reference, so the device properties must outlive the manager.
    device::DevicePropertiesInterface& deviceProperties;
    std::shared_ptr<sipc::SipcEventUtils> eventUtils;
    // The listener gets this before entry and mutex are constructed, and it is destroyed after
    // them. Events must therefore not arrive before the constructor is done with the members or
    // after the destructor has begun to release them.
    TimeChangedCallbackReciever timeChangedReceiver{this};
    // Null until a bar is stored, so it needs a check before use.
    std::unique_ptr<BlacklistedApplicationEntry> entry;
    std::mutex mutex;
};

}  // namespace quorin::qwa::connectivity

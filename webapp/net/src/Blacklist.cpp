// The application blacklist: one bar per application, dropped when expired or when the
// device leaves the country it was imposed in.
#include "webappnet/Blacklist.h"

#include <stdexcept>

#include "webapputil/Exceptions.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::connectivity {

namespace {

// Signature texts passed as the log tag of the debug messages; they have no effect on behaviour.
const char* const kReasonSig =
    "virtual quorin::qwa::connectivity::ConnectivityRequestBlacklistReason "
    "quorin::qwa::connectivity::BlacklistEntryManager::getApplicationBlacklistReason()";
const char* const kAdjustSig =
    "void quorin::qwa::connectivity::BlacklistEntryManager::adjustExpirationDate(int)";

// Both ends are included: 0 and 1000 pass, -1 and 1001 do not. The check applies only to roaming
// bars, since other reasons never compare the country.
bool validRoamingCode(int code) {
    return code >= 0 && code <= 1000;
}

}  // namespace

// Turns a duration into an absolute clock time: 600 seconds requested at clock 1000 gives an
// expiration of 1600. The fields are filled before the arguments are checked, but a throw from the
// body means no entry comes into being.
BlacklistedApplicationEntry::BlacklistedApplicationEntry(ConnectivityRequestBlacklistReason reason,
                                                         long secondsUntilExpiration,
                                                         int countryCode)
    : networkDisabledReason(reason),
      countryCode(countryCode),
      expiration(time(nullptr) + static_cast<time_t>(secondsUntilExpiration)) {
    // Zero is accepted and gives an entry that counts as expired at the first lookup.
    if (secondsUntilExpiration < 0)
        throw std::invalid_argument("can't have negative secondsUntilExpiration");
    if (reason == BLACKLIST_NONE)
        throw std::invalid_argument("can't create a blacklist entry with BLACKLIST_NONE reason");
    if (reason == BLACKLIST_DEVICE_ROAMING && !validRoamingCode(countryCode))
        throw std::invalid_argument(
            "When blacklisting for roaming, country code must be >= 0 and <=1000 but found: " +
            std::to_string(countryCode));
}

// The mutex cannot be copied, so the new entry gets its own. The expiration is read through the
// locking getter, and the const_cast is needed because that getter is not const.
BlacklistedApplicationEntry::BlacklistedApplicationEntry(const BlacklistedApplicationEntry& other)
    : networkDisabledReason(other.networkDisabledReason),
      countryCode(other.countryCode),
      expiration(const_cast<BlacklistedApplicationEntry&>(other).getExpiration()) {}

BlacklistedApplicationEntry& BlacklistedApplicationEntry::operator=(
    const BlacklistedApplicationEntry& other) {
    if (this == &other) return *this;
    // The other entry's lock is taken and released inside the getter before this one's lock is
    // acquired. Holding both at once could deadlock two threads that assign two entries to each
    // other.
    time_t otherExpiration = const_cast<BlacklistedApplicationEntry&>(other).getExpiration();
    std::lock_guard<std::mutex> lock(mutex);
    networkDisabledReason = other.networkDisabledReason;
    countryCode = other.countryCode;
    expiration = otherExpiration;
    return *this;
}

time_t BlacklistedApplicationEntry::getExpiration() {
    std::lock_guard<std::mutex> lock(mutex);
    return expiration;
}

// A negative delta brings the expiration forward. The result is not checked here; the manager
// decides afterwards whether the entry has run out.
void BlacklistedApplicationEntry::adjustExpiration(int delta) {
    std::lock_guard<std::mutex> lock(mutex);
    expiration += delta;
}

BlacklistEntryManager::BlacklistEntryManager(const std::string& applicationId,
                                             std::shared_ptr<sipc::SipcHandler> handler,
                                             device::DevicePropertiesInterface& properties,
                                             std::shared_ptr<sipc::SipcEventUtils> utils)
    : m_applicationId(applicationId),
      sipcHandler(std::move(handler)),
      deviceProperties(properties),
      eventUtils(std::move(utils)) {
    // A failed subscription is logged and not passed on. The manager still enforces bars then, but
    // their expiration no longer follows changes of the system clock.
    try {
        sipcHandler->subscribe(eventUtils->getTimeChangedSource(),
                               eventUtils->getTimeChangedEventName(), &timeChangedReceiver);
    } catch (const sipc::SipcException& e) {
        QWA_LOG_E("qwa_error_blacklistEntryManager_constructor_timeChangeSubscribe_sipcError",
                  "exception=%s BlacklistEntryManager could not subscribe to time change events.",
                  e.what());
    }
}

// The receiver is a member registered by address, so it has to be unsubscribed before the manager
// goes away. Source and event name must be the same as in the constructor for the subscription to
// be found.
BlacklistEntryManager::~BlacklistEntryManager() {
    if (!sipcHandler->unsubscribe(eventUtils->getTimeChangedSource(),
                                  eventUtils->getTimeChangedEventName(), &timeChangedReceiver))
        QWA_LOG_E("qwa_error_blacklistEntryManager_destructor_timeChangeUnubscribe_sipcError",
                  "BlacklistEntryManager could not unsubscribe from time change events.");
}

void BlacklistEntryManager::TimeChangedCallbackReciever::onEvent(
    const char* source, const char* event, const sipc::SystemEventDataList& data) {
    // The parsed event yields the clock shift in seconds, which is passed on as it is; the
    // manager's method does its own locking.
    manager_->adjustExpirationDate(
        manager_->eventUtils->parseTimeChangedEvent(source, event, data));
}

// A lookup that also cleans up: an entry that no longer applies is deleted on the way, so a
// roaming bar dropped after a country change does not come back when the device returns.
ConnectivityRequestBlacklistReason BlacklistEntryManager::getApplicationBlacklistReason() {
    // Asked before the lock is taken, so the device query does not hold up other users of the
    // entry.
    int currentCode = deviceProperties.getMCCCountryCode();
    std::lock_guard<std::mutex> lock(mutex);
    if (!entry) return BLACKLIST_NONE;
    time_t expiration = entry->getExpiration();
    ConnectivityRequestBlacklistReason reason = entry->getNetworkDisabledReason();
    // The expiration second itself is already outside the bar: with an expiration of 1600 the bar
    // holds at 1599 and is gone at 1600. adjustExpirationDate draws the line at the same place.
    if (time(nullptr) < expiration) {
        // The country matters only for roaming. Any other reason holds until it expires, wherever
        // the device is; a roaming bar set with code 262 ends as soon as the device reports a
        // different code.
        if (reason != BLACKLIST_DEVICE_ROAMING || currentCode == entry->getCountryCode()) {
            QWA_LOG_D(kReasonSig,
                      "Application id: %s is blacklisted with disabled reason: %d until "
                      "timestamp: %ld",
                      m_applicationId.c_str(), reason, static_cast<long>(expiration));
            return reason;
        }
        QWA_LOG_I(
            "qwa.info.blacklistEntryManager.getApplicationBlacklistReason."
            "entryRemovedCountryChanged",
            "applicationId=%s, reason=%d, expiration=%ld, m_blacklistEntryCountryCode=%d, "
            "newCountryCode=%d Blacklist entry removed because the customer changed "
            "country code.",
            m_applicationId.c_str(), reason, static_cast<long>(expiration), entry->getCountryCode(),
            currentCode);
    } else {
        QWA_LOG_I("qwa.info.blacklistEntryManager.getApplicationBlacklistReason.entryExpired",
                  "applicationId=%s, reason=%d, expiration=%ld Blacklist entry removed because "
                  "it was expired.",
                  m_applicationId.c_str(), reason, static_cast<long>(expiration));
    }
    // Reached by both the expired and the changed-country path, still under the lock, so no other
    // thread sees the entry between the decision and its removal.
    entry.reset();
    return BLACKLIST_NONE;
}

// Bad arguments are logged and ignored, leaving an existing entry as it was. Valid ones replace
// that entry even if the new bar is shorter; durations are not added up or compared.
void BlacklistEntryManager::addBlacklistEntry(ConnectivityRequestBlacklistReason reason,
                                              long seconds, int countryCode) {
    const char* id = m_applicationId.c_str();
    if (seconds < 0) {
        QWA_LOG_W("qwa.warn.blacklistEntryManager.addBlacklistEntry.duration.negative",
                  "m_applicationId=%s,duration=%ld Duration cannot be negative, blacklist entry "
                  "was not added.",
                  id, seconds);
        return;
    }
    if (reason == BLACKLIST_NONE) {
        QWA_LOG_W("qwa.warn.blacklistEntryManager.addBlacklistEntry.blacklistReason.none",
                  "m_applicationId=%s Cannot add BLACKLIST_NONE as a blacklist reason, blacklist "
                  "entry was not added.",
                  id);
        return;
    }
    // Tests the same range as the entry's constructor, so that a bad code is turned away before
    // the current entry is touched.
    if (reason == BLACKLIST_DEVICE_ROAMING && !validRoamingCode(countryCode)) {
        QWA_LOG_W("qwa.warn.blacklistEntryManager.addBlacklistEntry.mobileCountryCode.invalid",
                  "m_applicationId=%s,mobileCountryCode=%d addBlacklistEntry was passed a country "
                  "code less than 0 or greater than 1000 despite the reason for the blocking "
                  "being BLACKLIST_DEVICE_ROAMING, blacklist entry was not added.",
                  id, countryCode);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    // The old entry goes first, so if construction throws below, the application ends up with no
    // bar rather than the previous one.
    entry.reset();
    try {
        entry = std::make_unique<BlacklistedApplicationEntry>(reason, seconds, countryCode);
    } catch (const std::invalid_argument& e) {
        QWA_LOG_E("qwa_error_blacklistEntryManager_addBlacklistEntry_exceptionWhenAdding",
                  "exception=%s Unexpected exception when creating new "
                  "BlacklistedApplicationEntry.",
                  e.what());
        return;
    }
    // Still under the lock, because the entry is read once more for its expiration.
    QWA_LOG_I("qwa.warn.blacklistEntryManager.addBlacklistEntry.logEntry",
              "applicationId=%s, reason=%d, countryMCC=%d, duration=%ld, expiration=%ld Adding "
              "blacklist entry.",
              id, reason, countryCode, seconds, static_cast<long>(entry->getExpiration()));
}

// Keeps the remaining time of a bar constant when the clock is changed. With an expiration of 1600
// and the clock set from 1100 to 4700, the delta of 3600 moves the expiration to 5200, and 500
// seconds remain as before.
void BlacklistEntryManager::adjustExpirationDate(int timeDelta) {
    QWA_LOG_D(kAdjustSig,
              "BlacklistEntryManager::adjustExpirationDates received time change event for "
              "application id: %s with a time_delta of: %d",
              m_applicationId.c_str(), timeDelta);
    std::lock_guard<std::mutex> lock(mutex);
    // Without a bar there is nothing to move; a later entry is computed from the new clock anyway.
    if (!entry) return;
    // Kept only for the log line at the end.
    time_t previous = entry->getExpiration();
    entry->adjustExpiration(timeDelta);
    time_t now = time(nullptr);
    // The clock is read after the shift, so both sides of the comparison are in the new time. An
    // entry whose time is up is removed now instead of at the next lookup.
    if (now >= entry->getExpiration()) {
        QWA_LOG_I("qwa.warn.blacklistEntryManager.adjustExpirationDate.entryExpiredDueToTimeChange",
                  "applicationId=%sremoved application from blacklist due to system time change",
                  m_applicationId.c_str());
        entry.reset();
        return;
    }
    QWA_LOG_D(kAdjustSig,
              "Application blacklist entry date adjusted due to system time change: "
              "applicationId=%s, previousExpiration=%ld, newExpiration=%ld",
              m_applicationId.c_str(), static_cast<long>(previous),
              static_cast<long>(entry->getExpiration()));
}

}  // namespace quorin::qwa::connectivity

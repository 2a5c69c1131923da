// The system events the framework reacts to: their sources and names, and the parsing of their
// parameters (SipcEventUtils, TirroSipcEventUtils).
#pragma once

#include "webappipc/SystemEventListener.h"
#include "webapputil/NotCopyable.h"

namespace quorin::qwa::device {

enum DeviceRegistrationStatus {
    DEVICE_REGISTRATION_UNKNOWN = 0,
    DEVICE_NOT_REGISTERED = 1,
    DEVICE_REGISTERED = 2,
    DEVICE_REGISTRATION_CHANGING = 3
};

}  // namespace quorin::qwa::device

namespace quorin::qwa::sipc {

class SipcEventUtils {
  public:
    virtual const char* getTimeChangedSource() const = 0;
    virtual const char* getTimeChangedEventName() const = 0;
    // The clock shift in seconds; 0 on failure.
    virtual int parseTimeChangedEvent(const char* source, const char* event,
                                      const SystemEventDataList& data) const = 0;
    virtual const char* getMCCChangedSource() const = 0;
    virtual const char* getMCCChangedEventName() const = 0;
    // The new MCC; -1 on failure.
    virtual int parseMCCChangedEvent(const char* source, const char* event,
                                     const SystemEventDataList& data) const = 0;
    virtual const char* getRegistrationChangedSource() const = 0;
    virtual const char* getRegistrationChangedEventName() const = 0;
    virtual const char* getPowerdSource() const = 0;
    virtual const char* getResumingEventName() const = 0;
    virtual const char* getOutOfShutdownEventName() const = 0;
    virtual const char* getNotReadyToSuspendEventName() const = 0;
    // A DeviceRegistrationStatus; 0 on failure.
    virtual int parseRegistrationChangedEvent(const char* source, const char* event,
                                              const SystemEventDataList& data,
                                              bool reportTransitions) const = 0;
    virtual ~SipcEventUtils() = default;
};

class TirroSipcEventUtils : public SipcEventUtils, public tamarelo::util::NotCopyable {
  public:
    const char* getTimeChangedSource() const override { return "com.vexo33.time"; }
    const char* getTimeChangedEventName() const override { return "timeChanged"; }
    int parseTimeChangedEvent(const char* source, const char* event,
                              const SystemEventDataList& data) const override;
    const char* getMCCChangedSource() const override { return "com.vexo33.wan.event"; }
    const char* getMCCChangedEventName() const override { return "mccChanged"; }
    int parseMCCChangedEvent(const char* source, const char* event,
                             const SystemEventDataList& data) const override;
    const char* getRegistrationChangedSource() const override {
        return "com.vexo33.quorinRegistrationService";
    }
    const char* getRegistrationChangedEventName() const override { return "registrationChanged"; }
    const char* getPowerdSource() const override { return "com.vexo33.powerd"; }
    const char* getResumingEventName() const override { return "resuming"; }
    const char* getOutOfShutdownEventName() const override { return "outOfShutdown"; }
    const char* getNotReadyToSuspendEventName() const override { return "notReadyToSuspend"; }
    int parseRegistrationChangedEvent(const char* source, const char* event,
                                      const SystemEventDataList& data,
                                      bool reportTransitions) const override;
};

}  // namespace quorin::qwa::sipc

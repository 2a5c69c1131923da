// TirroSipcEventUtils: parsing of the time, MCC and registration change events.
#include "webappipc/SipcEventUtils.h"

#include <cstring>
#include <string>

#include "webapputil/QwaLog.h"

namespace quorin::qwa::sipc {

namespace {

// Checks system events and reduces each to one integer result. Every parser passes its log words
// and its expected source and event to singleInteger, which verifies the pair, the parameter count
// and the parameter type, in that order, before it reads the value. An event that fails a check is
// logged and becomes the parser's own fallback value, not an exception. The null replacement
// serves those log lines, since a null pointer must not be formatted with %s.
const char* orNull(const char* text) {
    return text != nullptr ? text : "NULL";
}

// Holds plain pointers without copying; the callers below pass string literals, which live as long
// as the process.
struct ParseWords {
    const char* operation;  // e.g. "parseTimeChangedEvent"
    const char* words;      // e.g. "time change"
};

// The one integer parameter of the expected event, or false after the error line.
bool singleInteger(const ParseWords& p, const char* source, const char* event,
                   const char* wantedSource, const char* wantedEvent,
                   const SystemEventDataList& data, int& value) {
    // Each failed check adds its own suffix, for example
    // qwa_error_tirroSipcEventUtils_parseTimeChangedEvent_wrongDataSize.
    std::string prefix = std::string("qwa_error_tirroSipcEventUtils_") + p.operation;
    // The null tests stand before each strcmp, which must not receive a null pointer.
    if (source == nullptr || std::strcmp(source, wantedSource) != 0 || event == nullptr ||
        std::strcmp(event, wantedEvent) != 0) {
        QWA_LOG_E((prefix + "_wrongSourceOrEvent").c_str(),
                  "source=%s,event=%s Error parsing %s event: source or event was NULL or did not "
                  "match expected values.",
                  orNull(source), orNull(event), p.words);
        return false;
    }
    // This has to precede the type check, because front() on an empty list is undefined.
    if (data.size() != 1) {
        QWA_LOG_E((prefix + "_wrongDataSize").c_str(),
                  "data.size()=%d Error parsing %s event: data size does not equal 1",
                  static_cast<int>(data.size()), p.words);
        return false;
    }
    // A text parameter made by ofString has intValue 0, so without this check it would pass for a
    // real zero.
    if (data.front().type != SystemEventListener::SystemEventData::INTEGER) {
        QWA_LOG_E((prefix + "_wrongDataType").c_str(),
                  "Error parsing %s event: data type is not an integer", p.words);
        return false;
    }
    value = data.front().intValue;
    return true;
}

}  // namespace

// Returns 0 for an event that fails the checks, which is also the result for an event that carries
// 0.
int TirroSipcEventUtils::parseTimeChangedEvent(const char* source, const char* event,
                                               const SystemEventDataList& data) const {
    int value = 0;
    if (!singleInteger({"parseTimeChangedEvent", "time change"}, source, event,
                       getTimeChangedSource(), getTimeChangedEventName(), data, value))
        return 0;
    return value;
}

// The fallback is -1 here, so an event carrying 0 can be told apart from a rejected one.
int TirroSipcEventUtils::parseMCCChangedEvent(const char* source, const char* event,
                                              const SystemEventDataList& data) const {
    int value = 0;
    if (!singleInteger({"parseMCCChangedEvent", "MCC change"}, source, event, getMCCChangedSource(),
                       getMCCChangedEventName(), data, value))
        return -1;
    return value;
}

int TirroSipcEventUtils::parseRegistrationChangedEvent(const char* source, const char* event,
                                                       const SystemEventDataList& data,
                                                       bool reportTransitions) const {
    using namespace quorin::qwa::device;
    int value = 0;
    if (!singleInteger({"parseRegistrationChangedEvent", "registration change"}, source, event,
                       getRegistrationChangedSource(), getRegistrationChangedEventName(), data,
                       value))
        return DEVICE_REGISTRATION_UNKNOWN;
    // Values 3 and 4 are transitions. With reportTransitions both give
    // DEVICE_REGISTRATION_CHANGING; without it the caller sees only settled states, so 3 gives
    // DEVICE_REGISTERED and 4 gives DEVICE_NOT_REGISTERED.
    switch (value) {
        case 1:
            return DEVICE_REGISTERED;
        case 2:
            return DEVICE_NOT_REGISTERED;
        case 3:
            return reportTransitions ? DEVICE_REGISTRATION_CHANGING : DEVICE_REGISTERED;
        case 4:
            return reportTransitions ? DEVICE_REGISTRATION_CHANGING : DEVICE_NOT_REGISTERED;
        default:
            break;
    }
    // The event was well formed but its number, say 5, has no mapping, so this is a warning where
    // singleInteger logs errors.
    QWA_LOG_W("qwa_error_tirroSipcEventUtils_parseRegistrationChangedEvent_unexpectedValue",
              "data.front().getIntValue()=%d Error parsing registration change event: value was "
              "not an expected number.",
              value);
    return DEVICE_REGISTRATION_UNKNOWN;
}

}  // namespace quorin::qwa::sipc

// SystemEventListener: what subscribers of system events implement, and the parameters an event
// carries to them.
#pragma once

#include <stdint.h>

#include <list>
#include <stdexcept>
#include <string>

namespace quorin::qwa::sipc {

class SystemEventListener {
  public:
    // One parameter of an event.
    struct SystemEventData {
        enum DataType : int32_t { INTEGER = 0, STRING = 1 };

        DataType type = INTEGER;
        int32_t intValue = 0;
        std::string stringValue;

        static SystemEventData ofInt(int32_t value) { return {INTEGER, value, {}}; }
        static SystemEventData ofString(const std::string& value) { return {STRING, 0, value}; }

        int32_t getIntValue() const {
            if (type != INTEGER)
                throw std::runtime_error("getIntValue() called when data type is not integer");
            return intValue;
        }
    };

    // Called on the GTK main loop for every event of a pair the listener subscribed to.
    virtual void onEvent(const char* source, const char* event,
                         const std::list<SystemEventData>& data) = 0;

  protected:
    // Listeners are never deleted through this interface.
    ~SystemEventListener() = default;
};

// An event's parameters in the order read: integers first, then texts.
typedef std::list<SystemEventListener::SystemEventData> SystemEventDataList;

}  // namespace quorin::qwa::sipc

// A stub of the X server's input-driver interface for the input module tests: it records drivers,
// options, messages, posted keys and properties, and answers the device requests of stub files.
#pragma once

#include <xinput_server.h>

#include <map>
#include <set>
#include <string>
#include <vector>

struct XF86OptionRec {
    std::map<std::string, std::string> values;
};

namespace stubserver {

struct Property {
    std::vector<unsigned char> bytes;
    bool deletable = true;
};

struct State {
    std::vector<InputDriverPtr> drivers;
    std::map<std::string, std::string> nextOptions;  // options of the next device allocated
    std::vector<std::pair<unsigned, int>> keys;      // keycode, down
    std::vector<std::string> messages;
    std::map<Atom, Property> properties;
    std::map<std::string, Atom> atoms;
    XISetPropertyHandler setHandler = nullptr;
    XkbRMLVOSet lastNames{};
    std::string lastRules, lastModel;
    bool keyboardFails = false;
    unsigned char capabilityBits[8] = {};  // answered for the event-bits requests
    unsigned char keypadSettings[6] = {5, 0, 1, 2, 3, 4};
    int keypadLock = 0;
    std::vector<int> lockWrites;
};
State& state();
void reset();
// Calls the registered set handler as a client's property change would.
int setProperty(DeviceIntPtr dev, const std::string& name, int format, long count,
                const void* data);

}  // namespace stubserver

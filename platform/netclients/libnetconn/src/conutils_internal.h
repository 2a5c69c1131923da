// State shared by the files of the connection utilities.
#pragma once

#include <sipc.h>

#include <string>

namespace conutils_detail {

inline constexpr const char* kCmdService = "com.vexo33.cmd";
inline constexpr const char* kWifiService = "com.vexo33.wifid";
inline constexpr const char* kChromeService = "com.vexo33.fluvan";
inline constexpr const char* kBarService = "com.vexo33.chromebar";
inline constexpr const char* kAppManagerService = "com.vexo33.appmgrd";
inline constexpr int kPolicyToggleWireless = 22;
inline constexpr int kPolicyChooseWifi = 11;

// The handle given to ConInit (and to the part initialisers); null once it was let go.
SipcHandleStruct* handle();
void setHandle(SipcHandleStruct* handle);

// The Bluetooth part's handle and its subscriptions to the daemon's events, its callbacks and
// answer left as they are; false when the handle is null or a subscription failed.
bool bindBt(SipcHandleStruct* handle);
// Takes back what bindBt and ConInitUIUtils made on a handle that is about to close.
void releaseBt(SipcHandleStruct* handle);
void releaseUi(SipcHandleStruct* handle);
// The radio state is read again at its next use.
void forgetWireless();

// Reply properties and events are taken only from the service that owns them, where the bus
// names callers.
bool callerIs(SipcHandleStruct* handle, const char* service);

// True when the policy restricts the device action.
bool policyRestricts(int action);

// Mode of the lock files and the shared record: group members share them, others cannot write.
inline constexpr unsigned kSharedMode = 0660;

}  // namespace conutils_detail

namespace conutils_detail {

// The cached interface, under the interface mutex.
void lockInterface();
void unlockInterface();
int* activeInterfaceCell();
// Reads "activeInterface" of the connection manager into the cache (interface mutex held).
void refreshActiveInterface();
// Reads the interface text (and for interfaceChange the profile) of an event into the caches;
// text receives the interface text, hadText whether the event carried one.
void parseInterfaceData(SipcEventHandleStruct* event, bool interfaceChange, std::string* text,
                        bool* hadText);
void setLastError(const char* reason);
// Asks the Wi-Fi daemon for the SSID into the cache (interface mutex held).
void fetchSsid();
void wirelessChanged(SipcEventHandleStruct* event);
void callEventListener(int kind, void* data);
void callConnectionListener(int kind, int flag);
// The descriptor of the Bluetooth lock file (-1 before ConInit opened it).
int btLockFd();

}  // namespace conutils_detail

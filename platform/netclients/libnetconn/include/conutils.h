/* Connection utilities: connection state, ensure-connection with prompting, dialogs and the
 * activity indicator. Strings handed out are freed by the caller with free unless said. */
#ifndef CONUTILS_H
#define CONUTILS_H

#include <glib.h>
#include <pthread.h>
#include <sipc.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of ensure-connection. */
enum {
    CON_CONNECTED = 0,
    CON_FAILED = 1,
    CON_RADIO_DECLINED = 2,
    CON_WIFI_CANCELLED = 3,
    CON_CAPTIVE_CANCELLED = 4, /* internal: never returned to callers */
    CON_PROMPT_DISALLOWED = 5,
    CON_NEEDS_LOGIN = 6,
    CON_POLICY_FORBIDS = 7
};

/* Prompt levels. */
enum { CON_PROMPT_NEVER = 0, CON_PROMPT_ALL = 1, CON_PROMPT_NO_CAPTIVE = 2 };

/* Actions of ConIsActionRestricted. */
enum { CON_ACTION_TOGGLE_WIRELESS = 0, CON_ACTION_CHOOSE_WIFI = 1 };

/* The record that processes share: results and monotonic seconds of the last requests. */
typedef struct ConSharedData {
    int32_t anyResult;
    int32_t anyTime;
    int32_t wifiResult;
    int32_t wifiTime;
} ConSharedData;

typedef void (*ConEnsureCallback)(int result, void* user);
typedef void (*ConEventListener)(int kind, void* data, void* user);
typedef void (*ConConnectionListener)(int kind, void* data, int* flag);

typedef struct ConEnsureRequest {
    int32_t promptLevel;
    int32_t wifiOnly;
    int32_t cached;
    ConEnsureCallback callback;
    void* user;
} ConEnsureRequest;

extern const char* const PRG_NAME;
extern const char* const KEY_BROWSER_OPEN_CONTEXT;
extern const char* const BROWSER_LAUNCHED_CAPTIVE_PORTAL;
extern const char* const BROWSER_OPEN_SCHEMA_NAME;
extern const int BROWSER_OPEN_SCHEMA_VERSION;
extern const char* const CAPTIVE_PORTAL_USER_CANCELLED;
extern const char* const CAPTIVE_PORTAL_BROWSER_FAILED;
extern ConSharedData* sharedData;

/* Set-up and state. */
/* While the library holds a handle, a later call changes nothing; after ConReleaseHandle, it
 * makes the library's subscriptions and reply properties on the handle given and uses it. */
int ConInit(SipcHandleStruct* handle);
/* Called before closing the handle the library holds: it takes back what it made on it and holds
 * no handle until the next ConInit (whose handle may be a new one at the old address). */
void ConReleaseHandle(SipcHandleStruct* handle);
int ConActiveInterface(void);
const char* ConActiveInterfaceName(void);
int ConWirelessEnabled(void);
int ConSetWirelessEnabled(int on);
char* ConGetCurrentWifiSSID(void);
void ConSetEventListener(ConEventListener callback, void* user);
void ConSetConnectionEventListener(ConConnectionListener callback, int* flag);
const char* ConLastErrorString(void);
int ConLastErrorCode(void);
int GetErrorCodeFromString(const char* text);
void ConCancelUIPrompts(void);

/* Ensure-connection. */
int ConEnsureConnection(int promptLevel);
int ConEnsureWifiConnection(int promptLevel);
int ConEnsureConnectionAsync(int promptLevel, ConEnsureCallback callback, void* user);
int ConEnsureWifiConnectionAsync(int promptLevel, ConEnsureCallback callback, void* user);

/* Prompting helpers. */
int ConShowTurnOnDialog(void);
int ConTurnOnWifi(void);
int ConShowWifiNetworks(void);
int ConShowWifiPopup(void);
int ConIsActionRestricted(int action);

/* Building blocks. */
int lockUI(void);
int unlockUI(void);
int timedWait(pthread_cond_t* cond, pthread_mutex_t* mutex, int seconds);
int record_metric(const char* name, int count);
int handleCaptiveDialog(int deleteProfileOnCancel);
int handleWifiResponse(int promptLevel, int answer);
int getSSID(char** out);
int deleteWifiProfile(const char* ssid);
int ConInitWifiUtils(SipcHandleStruct* handle);
int ConInitWanUtils(SipcHandleStruct* handle);
int ConInitUIUtils(SipcHandleStruct* handle);
int ConInitBtUtils(SipcHandleStruct* handle);

/* Interface properties, proxies and radio parameters. */
typedef struct ConNetworkProxy {
    char* host;
    char* port;
    char* excludedHosts;
} ConNetworkProxy;

enum { CON_PROXY_HTTP = 0, CON_PROXY_HTTPS = 1, CON_PROXY_SYSTEM = 2, CON_PROXY_RELAY = 3 };

GHashTable* ConGetInterfaceProperties(char** interfaceName);
int ConSetInterfaceProperties(GHashTable* properties, const char* interfaceName);
int ConUseQuorinNetworkProxy(GHashTable** out);
ConNetworkProxy* ConGetNetworkProxy(int kind);
void isProxyValueSet(gpointer key, gpointer value, gpointer flag);
void iterator(gpointer key, gpointer value, gpointer hasharray);
char* ConGetWifiMacAddress(void);
char* ConGetWifiCertParam1(void);
char* ConGetWifiCertParam2(void);
char* ConGetWifiDiagnosticData(void);
char* ConGetWanCertParam1(void);
char* ConGetWanCertParam2(void);

/* Bluetooth. */
typedef struct ConBtCallbacks {
    void (*avrcpCommand)(int command);
    void (*stateChanged)(int state);
} ConBtCallbacks;

typedef struct ConBtConnectionInfo {
    char* name;
} ConBtConnectionInfo;

typedef struct ConBtMetaData {
    char* trackTitle;
    char* artistOfTrack;
    char* albumName;
    int32_t numberOfTracks;
    int32_t trackNumber;
    char* genre;
    int32_t playingTime;
} ConBtMetaData;

typedef struct ConBtPlaybackData {
    int32_t playbackState;
    int32_t currentPosition;
} ConBtPlaybackData;

int ConGetBtState(void);
int ConGetBtEnabled(void);
int ConSetBtEnabled(int on);
int ConIsHarloAvailable(void);
int ConGetBTmode(void);
int ConGetHasNeverPaired(void);
ConBtConnectionInfo* ConGetCurrentBtConnectionInfo(void);
int ConUpdateBtMetaData(const ConBtMetaData* data);
int ConUpdateBtPlaybackData(const ConBtPlaybackData* data);
int createHashArrayFromMetadata(SipcHasharrayHandleStruct* array, int index,
                                const ConBtMetaData* data);
int createHashArrayFromPlaybackdata(SipcHasharrayHandleStruct* array, int index,
                                    const ConBtPlaybackData* data);
void printMetaData(const ConBtMetaData* data);
void printPlaybackData(const ConBtPlaybackData* data);
int ConRegisterBtCallback(ConBtCallbacks* callbacks);
int ConDeregisterBtCallback(void);
int ConEnsureBtConnection(int prompt);
int lockBt(void);
int unlockBt(void);

/* Dialogs and the activity indicator. */
int showTurnOnDialog(void);
int showWifiDialog(int wait, int modal);
int showDemoModeDialog(void);
int showBrowserLoginDialog(const char* ssid);
void setActivitySpinner(int start, const char* textId, unsigned timeout, unsigned delayedStart);
void escapeQuotes(const char* in, char* out);
SipcStatus turnOnDiagCallback(SipcHandleStruct* handle, const char* name, const char* value,
                              void* data);
SipcStatus captivePortalCallback(SipcHandleStruct* handle, const char* name, const char* value,
                                 void* data);
SipcStatus wifiPopupCallback(SipcHandleStruct* handle, const char* name, const char* value,
                             void* data);
SipcStatus demoModeCallback(SipcHandleStruct* handle, const char* name, const char* value,
                            void* data);

#ifdef __cplusplus
}
#endif

#endif /* CONUTILS_H */

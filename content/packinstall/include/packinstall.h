/* The content package daemon: a prioritised queue of package requests run on one worker
 * thread, the font, keyboard and voice package handlers, the font folder checksum, the font
 * update screen and the restart alert. */
#ifndef PACKINSTALL_H
#define PACKINSTALL_H

#include <sipc.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct CpdRequestType;

typedef struct CpdRequest {
    char* bundlePath;
    char* language;
    const struct CpdRequestType* type;
} CpdRequest;

/* Pre-process decisions. */
enum { CPD_RUN = 1, CPD_SKIP = 2, CPD_STOP = 3 };

typedef int (*CpdPreProcess)(CpdRequest* request);
typedef int (*CpdProcess)(CpdRequest* request);
typedef int (*CpdPostProcess)(CpdRequest* request, int status);

typedef struct CpdRequestType {
    int id;
    int priority;
    int waitForAvailability;
    CpdPreProcess preProcess;
    CpdProcess process;
    CpdPostProcess postProcess;
} CpdRequestType;

enum {
    CPD_STARTUP = 0,
    CPD_USERSTORE_AVAILABLE = 1,
    CPD_FULL_SCAN = 2,
    CPD_REMOUNT = 3,
    CPD_SKIP_CHECKSUM = 4,
    CPD_RESCAN = 5,
    CPD_SCAN_FONT = 6,
    CPD_UPDATE_PRESTEP = 7,
    CPD_UPDATE_FONT = 8,
    CPD_INSTALL_KEYBOARD = 9,
    CPD_INSTALL_TTS = 10,
};

/* Host calls. */
int sipc_init(void);
int cpd_main(void);
void clean_up_cpd_request_processor(void);
void sipc_cleanup(void);

/* Requests and their queue. */
CpdRequest* createRequest(const char* bundlePath, const char* language, int typeId);
void freeRequest(CpdRequest* request);
int pushCpdRequest(CpdRequest* request);
int requestPriorityComparator(const CpdRequest* a, const CpdRequest* b);
const CpdRequestType* getCpdRequestTypeById(int id);
void processCpdRequest(CpdRequest* request);
void* handle_cp_requests(void* unused);
int ensureUserStoreAvailability(CpdRequest* request);
int wait_for_userstore(void);
void signalUserStoreAvailability(void);
int execSystemCmd(const char* const* argv);
int isFileExists(const char* path);
void slow_exit(int status);
void fast_exit(int status);

/* Messaging wrappers: one call of the bus library on the daemon's handle each, its status
 * returned and a failure logged. SipcHelperOpenConnection opens the daemon's handle: 0, or 2
 * when the service cannot be opened. */
int SipcHelperOpenConnection(const char* service);
int initLogProperties(uint32_t* mask);
SipcStatus SipcHelperRegisterStringProperty(const char* name, SipcStringGetter getter,
                                            SipcStringSetter setter, void* data);
SipcStatus SipcHelperRegisterIntProperty(const char* name, SipcIntGetter getter,
                                         SipcIntSetter setter, void* data);
SipcStatus SipcHelperSubscribeExt(const char* source, const char* event, SipcEventCallback callback,
                                  void* data);
SipcStatus SipcHelperUnsubscribeExt(const char* source, const char* event,
                                    SipcEventCallback callback);
SipcStatus SipcHelperSetStringProperty(const char* service, const char* property,
                                       const char* value);
SipcStatus SipcHelperSetIntProperty(const char* service, const char* property, int value);
SipcStatus SipcHelperGetIntProperty(const char* service, const char* property, int* value);
/* The text is freed by the caller (SipcFreeString). */
SipcStatus SipcHelperGetStringProperty(const char* service, const char* property, char** value);
SipcStatus SipcHelperCreateAndSendEventWithVAListParameters(const char* event, const char* format,
                                                            ...);

/* Messaging callbacks. */
SipcStatus prvFontsMountedStateCallback(SipcHandleStruct* handle, const char* name, int* value,
                                        void* data);
SipcStatus prvInstallCpCallback(SipcHandleStruct* handle, const char* name, const char* value,
                                void* data);
void prvUserStoreAvailableCallback(SipcHandleStruct* handle, const char* eventName,
                                   SipcEventHandleStruct* event, void* data);
SipcStatus prvRebootDevice(SipcHandleStruct* handle, const char* name, const char* value,
                           void* data);
SipcStatus prvFluvanCallback(SipcHandleStruct* handle, const char* name, const char* value,
                             void* data);
void readyToSuspendCallback(SipcHandleStruct* handle, const char* eventName,
                            SipcEventHandleStruct* event, void* data);

/* Package commands (exit statuses as the commands give them). */
int csp_RemountFonts(void);
int csp_SkipChecksum(void);
int csp_installAll(int force);
int csp_update_props(void);
int csp_instFont(const char* language, int force);
int csp_unbundleAll(int force);
int csp_unbundle(const char* path, int force);
int csp_unbundle_vox(const char* path);

/* Font folder checksum and state. */
int generateDirectoryListingChecksum(char* buffer);
int persistDirectoryListingChecksum(void);
int initializeDirectoryListingChecksum(void);
int compareDirectoryListingChecksum(const char* checksum);
int compareChecksum(void);
int isFirstTimeBoot(void);
int readBinCount(void);
int broadcastInstallStatus(int failed, const char* event, const char* language);
int broadcastRestartStatus(void);
int getVoxInstallState(void);
void setVoxInstallState(int state);
int processRescanRequestHandle(void);

/* Font update screen, alerts and restart. */
int SetFontUpdateScreenVisibility(int visible);
int showFontUpdateScreen(void);
int hideFontUpdateScreen(void);
int isActiveApp(const char* appId);
int displayFluvanAlert(void);
int set_fluvan_property(const char* alertId, const char* name, const char* language);
int set_title_message(const char* messageId);
void updatePendingRestartState(int state);
int getPendingRestartState(void);

#ifdef __cplusplus
}
#endif

#endif /* PACKINSTALL_H */

/* The system chrome library: its messaging interface, its cases, the script bridge helpers and
 * the conversions between bus hash arrays and script values. */
#ifndef FLUVAN_H
#define FLUVAN_H

#include <JavaScriptCore/JavaScript.h>
#include <cjson/cJSON.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <sipc.h>
#include <stdint.h>
#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Messaging interface ---- */

/* One parameter of sipc_sendEvent: an integer, or a pointer to a text, and its kind. */
enum { SIPC_EVENT_PARAM_INT = 0, SIPC_EVENT_PARAM_STRING = 1 };
typedef struct SipcEventParam {
    union {
        int32_t intValue;
        const char* stringValue;
    } value;
    int32_t kind;
} SipcEventParam;

void initSipcInterface(const char* sipcName);
void deInitSipcInterface(void);
void cleanupSipcInterface(void);
const char* getSipcName(void);
SipcHandleStruct* getSipcHandle(void);

void sipc_subscribeToEvent(const char* source, const char* event);
void sipc_unsubscribeFromEvent(const char* source, const char* event);
int sipc_getIntProperty(const char* service, const char* property, int* value);
int sipc_allocAndGetStringProperty(const char* service, const char* property, char** value);
void sipc_setStringProperty(const char* service, const char* property, const char* value);
SipcStatus sipc_setIntProperty(const char* service, const char* property, int value);
int sipc_accessHasharray(const char* service, const char* property,
                         SipcHasharrayHandleStruct* request, SipcHasharrayHandleStruct** reply);
void sipc_sendEvent(const char* source, const char* eventName, SipcEventParam** params, int count);
cJSON* sipc_convertEventToJson(const char* eventName, SipcEventHandleStruct* event);
void sipccb_handleSipcEvent(SipcHandleStruct* handle, const char* eventName,
                            SipcEventHandleStruct* event, void* data);
SipcStatus sipccb_strPropCallback(SipcHandleStruct* handle, const char* property, const char* value,
                                  void* action);
SipcStatus sipccb_strJsonPropCallback(SipcHandleStruct* handle, const char* property,
                                      const char* value, void* action);
SipcStatus sipccb_hashArrayPropCallback(SipcHandleStruct* handle, const char* property,
                                        SipcHasharrayHandleStruct* request,
                                        SipcHasharrayHandleStruct* reply, void* action);

/* Turns a request hash array into a JSON array of objects; texts holding a JSON object come
 * back parsed. NULL when it cannot convert. */
cJSON* convert_hash_into_cJSON(SipcHasharrayHandleStruct* hashArray);

/* ---- Chrome state ---- */

/* Enable states: full chrome, limited, disabled. */
enum { FLUVAN_ENABLE_FULL = 1, FLUVAN_ENABLE_LIMITED = 2, FLUVAN_ENABLE_DISABLED = 4 };
int getEnableState(void);
void setEnableState(int state);
/* The id of the application in front, or NULL. */
const char* getAppId(void);
void setAppId(const char* appId);
extern volatile int32_t g_isWidgetizationDone;

/* ---- Cases ---- */

typedef struct FluvanPendingClientParams {
    char* clientParams;
    char* appId;
    int32_t timestamp;
} FluvanPendingClientParams;

typedef struct FluvanCase {
    GtkWidget* window;
    GQueue* pendingClientParams; /* newest at the head */
    uint32_t role;
    int32_t inScope;
    JSGlobalContextRef jsContext;
    JSValueRef clientParamsCallback;
    JSValueRef eventsWatchCallback;
    char* name;
    int32_t pendingDismissal;
    volatile int32_t isInterrogateFilesLoaded;
} FluvanCase;

void fluvanCaseInit(void);
void fluvanCaseCleanup(void);
FluvanCase* fluvanCaseGetOrCreate(const char* name, uint32_t role);
FluvanCase* fluvanCaseGetByName(const char* name);
int fluvanCaseGetCount(void);
void fluvanCaseRemove(const char* name);
void fluvanCaseUpdateClientParams(FluvanCase* fluvanCase, const char* clientParams,
                                  const char* appId);
void fluvanCaseFlushPendingClientParams(FluvanCase* fluvanCase, int drop);
void fluvanCaseFlushAllPendingClientParams(void);
void fluvanCaseMarkOutOfScope(uint32_t role);
void fluvanCaseCleanOutOfScope(void);
void fluvanCaseSendEventToCases(const char* eventJson);
void fluvanCaseSendLogMask(const char* name, FluvanCase* fluvanCase, uint32_t mask);
void fluvanCaseSendLogMaskToAll(uint32_t mask);
void fluvanCaseReloadAll(void);
void fluvanCaseLogAll(void);
void fluvanCaseFree(FluvanCase* fluvanCase);
/* Calls fn(name, case, data) for every case. */
void fluvanCaseForEach(GHFunc fn, gpointer data);
/* The case's page is busy no more (its web process answered, or its document went), or the web
 * process its page waited to load in is busy no more: the texts that waited for it are ordinary
 * stashed texts from now, and go to it if it can take them. */
void fluvanCaseBusyEnded(FluvanCase* fluvanCase);

/* ---- Page interrogation ---- */

void fluvanCaseLoadInterrogateFiles(const char* name, FluvanCase* fluvanCase, int mode);
void fluvanCaseLoadInterrogateFilesAll(void);

/* ---- Property and event actions, run on the GTK main loop; each owns its data ---- */

gboolean gtimercb_showAlert(gpointer json);
gboolean gtimercb_showCustomDialog(gpointer json);
gboolean gtimercb_showApplicationWindow(gpointer json);
gboolean gtimercb_interrogateFluvan(gpointer json);
gboolean gtimercb_interrogateFluvanHash(gpointer json);
gboolean gtimercb_activityIndicator(gpointer text);
gboolean gtimercb_disableEnableFluvan(gpointer text);
gboolean gtimercb_logDebugInfo(gpointer text);
gboolean gtimercb_handleSipcEvent(gpointer json);
gboolean gtimercb_handleLocaleChangeEvent(gpointer locale);
gboolean gtimercb_dismissFluvanCase(gpointer caseName);
gboolean gtimercb_handleSearchResults(gpointer text);
gboolean gtimercb_handlePrimarySearchResults(gpointer text);
gboolean gtimercb_handleSecondarySearchResults(gpointer text);
/* Set "chromeState" of the window manager to 1 / 0; the bus status. */
SipcStatus utilsDisplayChrome(void);
SipcStatus utilsDismissChrome(void);

/* ---- Window and page signal handlers ---- */

void geventcb_windowObjectCleared(GtkWidget* view, JSGlobalContextRef context, void* caseName);
void geventcb_documentLoadFinished(GtkWidget* view, void* frame, const char* caseName);
void geventcb_webProcessEnded(GtkWidget* view, void* caseName);
void geventcb_pageAnswered(GtkWidget* view, void* caseName);
gboolean geventcb_visibilityChanged(GtkWidget* widget, GdkEventVisibility* event,
                                    gpointer caseName);
void geventcb_windowDestroyed(GtkWidget* view, gpointer caseName);
gboolean geventcb_clientEvent(GtkWidget* window, GdkEventClient* event, FluvanCase* fluvanCase);
gboolean geventcb_windowDeleteEvent(GtkWidget* window, GdkEvent* event, FluvanCase* fluvanCase);
gboolean geventcb_buttonPressEvent(GtkWidget* view, GdkEventButton* event, gpointer caseName);
gboolean geventcb_buttonReleaseEvent(GtkWidget* view, GdkEventButton* event, gpointer caseName);
gboolean geventcb_scrollEvent(GtkWidget* view, GdkEventScroll* event, gpointer caseName);
void geventcb_windowRealize(GtkWidget* window, gpointer ignored);

/* ---- Start-up, windows and bars ---- */

void initFluvan(const char* sipcName, int defaultBars);
void cleanupFluvan(void);
void setFluvanSipcName(const char* name);
void setFluvanDisabledProperty(int state);
int getFluvanDisabledProperty(void);
const char* getOrientation(void);
void setOrientation(const char* orientation);
int getDisplayMode(void);
void setDisplayMode(int mode);
int isDisplayModeLarge(void);
const char* getPrevAppId(void);
int isTruncationDetectionEnabled(void);
int isProdDevice(void);
int utilsDoesFileExist(const char* path);
void fluvanCreateWindow(FluvanCase* fluvanCase, const char* title);
char* fluvanGetWindowName(int kind, const char* name, const char* custom, int modal);
int fluvanConfigureBar(const char* name, const char* clientParams, const char* title, uint32_t role,
                       const char* appId);
void fluvanAlertDialog(const char* caseName, void* ignored, const char* clientParams,
                       const char* kind);
gulong fluvanConnectToVisibiltySignal(GtkWidget* widget, const char* caseName);
void emitFluvanReady(const char* source);
gboolean gtimercb_restartFluvan(gpointer ignored);
gboolean gtimercb_setFluvanBars(gpointer ignored);
void initializeOrientation(void);
void initializeDisplayMode(void);
/* 1 when the calling thread owns the default GLib main context. */
int utilsIsThisGEventMainLoop(void);

/* ---- Script helpers ---- */

void jsutilsInit(void);
void jsutilsCleanup(void);
JSObjectRef jsutilsMakeErrorValueRef(JSContextRef context, const char* errorText, int errorCode);
int jsutils_sendToJS(JSContextRef context, JSValueRef callback, const char* text);
void jsutilsFormatAndLogException(JSContextRef context, JSValueRef exception);
/* A wall-clock mark when the performance bit is on, else NULL; the end logs the delay and
 * frees the mark. */
struct timeval* jsutilsPerfMarkStart(void);
void jsutilsPerfMarkEnd(struct timeval* mark, const char* label);

/* ---- Debug commands ---- */

void debugCmdsInit(void);
void debugCmdsFree(void);
/* 1 when the command is allowed and was started, 0 otherwise. */
int dbgCmdExec(const char* command, const char* argument);

/* ---- Hash arrays and script values ---- */

int hashUtils_getHasharrayFromJsrefs(JSContextRef context, const JSValueRef* values, size_t count,
                                     SipcHasharrayHandleStruct** out);
int hashUtils_getJsrefFromHasharray(JSContextRef context, JSValueRef* out,
                                    SipcHasharrayHandleStruct* hashArray);
int hashUtils_accessHasharray(const char* service, const char* property, JSContextRef context,
                              const JSValueRef* values, size_t count, JSValueRef* out);

#ifdef __cplusplus
}
#endif

#endif /* FLUVAN_H */

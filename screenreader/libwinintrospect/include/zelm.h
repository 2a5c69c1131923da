/* Window and widget introspection client: window lists from the window manager, window records
 * and their title hints, and widget requests to the owner of a window. */
#ifndef ZELM_H
#define ZELM_H

#include <stdint.h>

#include <cjson/cJSON.h>
#include <sipc.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ZelmBackendKind {
    ZELM_BACKEND_FLUVAN = 0,
    ZELM_BACKEND_BRIDGE = 1,
    ZELM_BACKEND_KEYBOARD = 2,
    ZELM_BACKEND_NONE = 3,
    ZELM_BACKEND_QUERY_APP = 4,
    ZELM_BACKEND_BROWSER = 5,
    ZELM_BACKEND_SHALTOR = 6,
    ZELM_BACKEND_TOVU = 7,
    ZELM_BACKEND_QZFF = 8,
    ZELM_BACKEND_SYSTEM_APP = 9,
    ZELM_BACKEND_INVALID = 10
} ZelmBackendKind;

/* One window as the window manager reported it; every text is owned by the record. */
typedef struct ZELMWindow {
    char* title;
    char* niceName;
    char* layer;
    char* appId;
    int32_t backend;
    uint32_t windowId;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    char* backendService;
} ZELMWindow;

typedef struct ZELMWindowList {
    ZELMWindow** windows;
    int count;
} ZELMWindowList;

/* A decoded widget answer; the receiver deletes *widgets, frees widgets, mode and the record. */
typedef struct ZelmReply {
    cJSON** widgets;
    uint32_t windowId;
    uint32_t requestId;
    char* mode;
} ZelmReply;

typedef int (*ZelmReplyCallback)(ZelmReply* reply);

/* Client start and end. */
int zelmInit(SipcHandleStruct* handle, ZelmReplyCallback callback);
void zelmDeinit(void);
const char* getZELMSipcName(void);
SipcHandleStruct* getZELMSipcHandle(void);

/* Window lists. */
void getAllVisibleWindowInfo(ZELMWindowList* list);
void getAllWindowsInfo(ZELMWindowList* list);
void setVisibleWindows(const char* text);
void deleteZELMWindow(ZELMWindow* window);
void deleteZELMWindows(ZELMWindowList* list);
ZELMWindow* getZelmWindow(const char* name, ZELMWindowList* list);
int convertTowindows(cJSON* windowInfo, ZELMWindowList* list);

/* Title hints and helpers. */
int strCompare(const char* a, const char* b);
char* getRequestId(void);
cJSON* parseWindowTitle(const char* title);
char* getNiceName(const char* title);
char* getZELMValue(const char* title);
char* getShaltorModule(const char* title);
int getZELMBackendLayer(const char* title, const char* layer, const char* appId, char** service);
cJSON* duplicateJSON(const cJSON* json);
char* unescapeStr(char* text);
char* removeQuotes(char* text);

/* Response setters of the window-list properties (messaging listener thread). */
SipcStatus handleVisibleWindowResponse(SipcHandleStruct* handle, const char* property,
                                       const char* value, void* data);
SipcStatus handleGetAllWindowsResponse(SipcHandleStruct* handle, const char* property,
                                       const char* value, void* data);

/* Widget requests; each answers the request id, 0 when nothing was sent. */
uint32_t listWidgets(const ZELMWindow* window);
uint32_t queryWidgets(const ZELMWindow* window, const char* widget, unsigned char accessible);
uint32_t listAndQueryWidgets(const ZELMWindow* window, unsigned char accessible);
uint32_t constructAndSendQueryRequest(const ZELMWindow* window, const char* widget,
                                      const char* mode, unsigned char accessible);
uint32_t getWidgetsForWindowName(const char* name, unsigned char accessible);
uint32_t queryWidgetsForWindowName(const char* name, const char* widget, unsigned char accessible);
uint32_t listWidgetsForWindowName(const char* name);

/* Answers. */
SipcStatus handleSetPropResponse(SipcHandleStruct* handle, const char* property, const char* text,
                                 void* data);
SipcStatus handleQueryResponse(SipcHandleStruct* handle, const char* property,
                               SipcHasharrayHandleStruct* reply, SipcHasharrayHandleStruct* out,
                               void* data);
int updateAbsolutePositions(cJSON* answer, const char* mode, const char* absolute, int windowX,
                            int windowY);

/* Forgets every outstanding widget request (the proxy does this between its calls). */
void zelmForgetPendingRequests(void);

#ifdef __cplusplus
}
#endif

#endif /* ZELM_H */

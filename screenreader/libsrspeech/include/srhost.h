/* What the screen-reader program supplies to the screen-reader libraries, taken by name when
 * they are loaded. */
#ifndef SRHOST_H
#define SRHOST_H

#include <stdint.h>

#include <sipc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One event parameter: kind 1 a text (value points to it), kind 0 an integer. */
typedef struct SipcEventParam {
    uintptr_t value;
    int kind;
} SipcEventParam;

enum { SIPC_EVENT_PARAM_INT = 0, SIPC_EVENT_PARAM_STRING = 1 };

SipcHandleStruct* getSipcHandle(void);
int sipc_sendEvent(const char* eventName, SipcEventParam* params, int count);
int sipc_setStringProperty(const char* service, const char* property, const char* value);
int sipc_setIntegerProperty(const char* service, const char* property, int value);
int sipc_getIntegerProperty(const char* service, const char* property, int* value);
/* The host's integer configuration options; 0 on success. */
int getIntConfigOption(const char* name, int* value);
int setIntConfigOption(const char* name, int value);
/* The host's reading status, reset by the call. */
int getAndResetVocaroReadingStatus(void);
/* Takes a screen-reader event and delivers it on the main loop to handleScreenUpdate. */
void mainEventloop(void* event);

#ifdef __cplusplus
}
#endif

#endif /* SRHOST_H */

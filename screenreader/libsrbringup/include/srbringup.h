/* Bring-up of the Vocaro screen-reader feature: start and stop requests, the hardware layer's
 * reports, and the system scripts they run. */
#ifndef SRBRINGUP_H
#define SRBRINGUP_H

#include <glib.h>

#include <sipc.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { VOCARO_START = 1, VOCARO_STOP = 2, VOCARO_STARTED = 3, VOCARO_STOPPED = 4 };

typedef struct VocaroCmdData {
    int cmd;
    char* data;
} VocaroCmdData;

/* The hosting bring-up program's main loop, ended when the requested state is reached. */
extern GMainLoop* main_loop;

int initializeVocaroHelper(void);
SipcStatus vocaroPropCallback(SipcHandleStruct* handle, const char* property, const char* value,
                              void* data);
void vocaroHalEventCallback(SipcHandleStruct* handle, const char* eventName,
                            SipcEventHandleStruct* event, void* data);
void handleVocaroCmd(int cmd, const char* data);
VocaroCmdData* createVocaroCmdData(int cmd, const char* data);
void destroyVocaroCmdData(VocaroCmdData* record);
int processVocaroCmd(void* record);
SipcStatus sipcSetStringProperty(const char* service, const char* property, const char* value);

#ifdef __cplusplus
}
#endif

#endif /* SRBRINGUP_H */

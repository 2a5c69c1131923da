/* Device facts and small daemon helpers: singleton pid files, versions, device type and code,
 * board id, identity area, locale, time spans, widgetization mode and the session token.
 * Texts handed out are freed by the caller. */
#ifndef DEVICEUTIL_H
#define DEVICEUTIL_H

#include <sipc.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DEVUTIL_OK = 0,
    DEVUTIL_CANNOT_OPEN = -1,
    DEVUTIL_NO_MEMORY = -2,
    DEVUTIL_SHORT_READ = -3,
    DEVUTIL_OTHER_KIND = -4,
    DEVUTIL_BAD_CODE = -5,
    DEVUTIL_NULL_PARAM = -6,
    DEVUTIL_NO_CONTENT = -7
};

extern uint32_t libdeviceutil_g_plog_mask;

int vexo33_daemon_checksingleton(const char* pidPath);
int vexo33_daemon_cleansingleton(const char* pidPath, int fd);
int in_demo_mode(void);

int getSoftwareVersion(int64_t* version);
int getSoftwareVersionFromFile(const char* path, int64_t* version);
int getSoftwarePackageName(char** name);
int getReleaseVersion(char** version);
int getPrettyVersion(char** version);

int getDeviceType(char** type);
int setDeviceType(const char* type);
int getDeviceCode(int* code);
int getDeviceCodeFromFile(const char* path, int* code);
/* kind 1: two hexadecimal characters; kind 2: three base-32 characters; -1 otherwise. */
int getDeviceCodeAsStringFromFile(const char* path, char** code, int* kind);
int getBoardID(char** boardId);
int cacheBoardID(void);
char* returnBoardID(void);
char* getDeviceLocale(void);
int getDeviceTypeIdFromIdme(char** typeId);
int getDsnFromIdme(char** serial);

int compareTimeSpec(struct timespec first, struct timespec second);
int64_t computeTimeInMillis(struct timespec time);
int32_t computeTimeDifferenceInMillis(struct timespec later, struct timespec earlier);

void vexo33_version_print(void);
int vexo33_version_getmajor(void);
int vexo33_version_getminor(void);
const char* vexo33_version_getversion(void);

typedef void (*WidgetizationModeChangeCallback)(int mode);
void WidgetizationModeChangeRegister(SipcHandleStruct* handle,
                                     WidgetizationModeChangeCallback callback);
void WidgetizationModeChangeDeregister(void);
int getWidgetizationMode(void);

/* The session token shared by local services, or null; only a root-owned regular file that
 * no one else may read or write is trusted. */
char* get_vexo33_session_token(void);
/* 0 when token and candidate are equal, compared in constant time; 1 otherwise. */
int verify_token(const char* token, const char* candidate, size_t length);

#ifdef __cplusplus
}
#endif

#endif /* DEVICEUTIL_H */

/* Screen-reader device utilities: rectangle tests, chrome alerts, home, screen saver, power and
 * audio state. */
#ifndef SRUTIL_H
#define SRUTIL_H

#include <sipc.h>

#ifdef __cplusplus
extern "C" {
#endif

int hasOverlappingRect(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2);
int isPointinsideRectangle(int px, int py, int x, int y, int w, int h);

SipcStatus showFluvanAlertWithCallback(const char* alertId, const char* replyService);
SipcStatus showFluvanAlert(const char* alertId);
SipcStatus dismissFluvanAlert(const char* alertId);
SipcStatus showASRNotSupportedAlert(void);
SipcStatus showUSBAudioUnpluggedAlert(void);
SipcStatus showChargeCoverDisconnectedAlert(void);
SipcStatus showBatteryLevelCriticalAlert(void);

SipcStatus goToHomeApplication(void);
SipcStatus showChrome(void);
int disableScreenSaver(void);
int enableScreenSaver(void);
void dumpKeyboardWidget(int value);

int isScreensaverMode(void);
int isAudioOutputConnected(void);
int isDeviceCharging(void);
/* 0 not available, 1 docked and charging, 2 docked and not charging, 3 not docked. */
int getChargeCoverState(void);
int isBatteryLevelCritical(void);

#ifdef __cplusplus
}
#endif

#endif /* SRUTIL_H */

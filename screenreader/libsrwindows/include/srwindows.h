/* Screen-reader window classification, screen geometry, layouts and page content. */
#ifndef SRWINDOWS_H
#define SRWINDOWS_H

#include <stdint.h>

#include "srwidgets.h"
#include "zelm.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WindowLayout {
    char* name;
    int32_t kind; /* 1 none, 2 reading, 3 application, 4 dialog, 5 alert, 6 chrome */
} WindowLayout;

int isTapAwayDialog(const ZELMWindow* window);
int isTapAwayLayout(const ZELMWindowList* list);
int isModalLayout(const ZELMWindowList* list);
int isPointWithInWindow(int x, int y, const ZELMWindowList* list);
ZELMWindow* getKeyboardWindow(const ZELMWindowList* list);
ZELMWindow* getDialogWindow(const ZELMWindowList* list);
ZELMWindow* getApplicationWindow(const ZELMWindowList* list);
ZELMWindow* getChromeWindow(const ZELMWindowList* list);
ZELMWindow* getAlertWindow(const ZELMWindowList* list);
ZELMWindow* getWindowById(const ZELMWindowList* list, uint32_t windowId);
int isTitleBarWindow(const ZELMWindow* window);
int isTitleBarWindowId(uint32_t windowId);
int isKeyboardWindow(uint32_t windowId);
int isPersistentChromeNone(void);
int isMenuDialogWindow(const ZELMWindow* window);

int getScreenWidth(void);
int getScreenHeight(void);
int getOrientation(void);
int isInsideScreen(int x, int y);
void validateRectangle(int* x, int* y, int* width, int* height);
int isSameRectangle(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2);

/* event: a screen-reader event record (its first word is the kind). */
WindowLayout* updateWindowLayout(const void* event);
WindowLayout* getWindowLayout(void);
void freeWindowLayout(WindowLayout* layout);
int getWindowLayoutSize(void);
int isReaderLayout(void);

int isEbookWidget(const AccessibleWidget* widget);
char* getPageContent(int first, int last);
char* getPageContentFromIndex(int first);
char* getReaderContent(void);

#ifdef __cplusplus
}
#endif

#endif /* SRWINDOWS_H */

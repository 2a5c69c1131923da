/* The screen reader's screen widget controller: visible windows, widget lists in reading order,
 * focus, outstanding widget queries, and the flow-to ordering. */
#ifndef SRFOCUS_H
#define SRFOCUS_H

#include <glib.h>
#include <stdint.h>

#include "srevents.h"
#include "srwidgets.h"
#include "zelm.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SR_WIDGET_CAPACITY 1000
#define SR_MAX_WIDGETS 999
#define SR_REQUEST_SLOTS 10

/* Set-up and queries (getScreenReaderInfo, getScreenReaderStatus, getVisibleWindowList,
 * getWidgetByName and getWidgetByNameInLists are declared with the widget records). */
int initScreenWidgetController(void);
int isScreenWidgetsAvailable(void);
AccessibleWidget* getCurrentWidget(void);
int isRectangleOverlapsFocusedWidget(int x, int y, int width, int height);

/* Focus. */
AccessibleWidget* getNextWidget(void);
AccessibleWidget* getPrevWidget(void);
AccessibleWidget* getWidget(int x, int y);
void setCurrentFocusedWidgetByIndex(int index);
void setFocusOnApplicationWidget(int skipIgnored);
void setCurrentFocusedWidget(const char* name, uint32_t windowId, int skipIgnored);
void saveFocusedWidgetContext(void);
void clearFocusedWidgetContext(void);
void resetCurrentFocusedWidget(void);
void setFocusedWidgetContext(int useDefault);
void setDefaultFocusOnTheScreen(void);

/* Lists. */
AccessibleWidget* addWidgetToScreen(AccessibleWidget* widget);
void sortWidgets(AccessibleWidgetList* list);
void mergeWidgets(AccessibleWidgetList* list);
/* Moves the source's widgets to the end of destination, whose array has SR_WIDGET_CAPACITY
 * slots; widgets beyond that are freed. The source is left empty. */
void moveWidgets(AccessibleWidgetList* destination, AccessibleWidgetList* source);
void removeEmptySlots(AccessibleWidgetList* list);
void deleteAllWidgets(uint32_t windowId);
void clearAllScreenWidgets(void);
int printDebugInfo(void);

/* Events, on the main loop. */
int handleScreenUpdate(ScreenReaderEvent* event);
int handleScreenResumeEvent(ScreenReaderEvent* event);
int handleScreenPausedEvent(void);
int handleDamageEvent(ScreenReaderEvent* event);
int handleQueryResponseEvent(ScreenReaderEvent* event);

/* Flow-to ordering. */
void orderByFlowTo(AccessibleWidgetList* list);
int findFlowTo(const AccessibleWidget* candidate, const AccessibleWidget* widget);
void moveListNodes(GList* first, GList* last, GList* anchor);

#ifdef __cplusplus
}
#endif

#endif /* SRFOCUS_H */

/* Accessible widget records of the screen reader: lifetime, synthetic widgets, lookups and
 * labels. */
#ifndef SRWIDGETS_H
#define SRWIDGETS_H

#include <stdint.h>

#include <cjson/cJSON.h>
#include <glib.h>

#include "zelm.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AccessibleWidget {
    uint32_t windowId; /* all bits set for the fallback and exit widgets */
    char* name;
    char* value;
    uint8_t isVisible;
    uint8_t isEnabled;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t centerX;
    int32_t centerY;
    cJSON* customData;
    cJSON* a11yData;
} AccessibleWidget;

typedef struct AccessibleWidgetList {
    AccessibleWidget** widgets;
    int count;
} AccessibleWidgetList;

/* The screen as the focus controller holds it. */
typedef struct ScreenReaderInfo {
    AccessibleWidget** accessibleWidgets;
    int accessibleCount;
    AccessibleWidget** containerWidgets;
    int containerCount;
    AccessibleWidget** ignoreDamageWidgets;
    int ignoreDamageCount;
    int32_t focusIndex;
    int32_t status; /* 0 paused, 1 resuming, 2 active */
} ScreenReaderInfo;

/* Readout lists are GLib lists of owned texts (free one with g_list_free_full(list, free)). */
void appendText(GList** list, char* text); /* takes the text */

/* Lifetime. */
AccessibleWidget* cloneAccessibleWidget(const AccessibleWidget* widget);
AccessibleWidget* freeAccessibleWidget(AccessibleWidget* widget);
int resizeAccessibleWidget(AccessibleWidget*** array, int newCount, int oldCount);
void markWidget(AccessibleWidget** slot, const AccessibleWidget* widget);
void clearMarkedWidget(AccessibleWidget** slot);

/* Synthetic widgets. */
AccessibleWidget* createFallbackWidget(void);
AccessibleWidget* createExitWidget(const ZELMWindowList* windowList);

/* Predicates and lookups. */
int isRoleMatchingWith(const AccessibleWidget* widget, const char* role);
int isFocusableWidget(const AccessibleWidget* widget);
int shouldHighlightWidget(const AccessibleWidget* widget);
int isWidgetWithinParentViewPort(const AccessibleWidget* widget, const AccessibleWidget* parent);
AccessibleWidget* getParentWidget(const AccessibleWidget* widget);
int isIgnoreInitialFocusWidget(const AccessibleWidget* widget);
int isNextPageAvailable(const AccessibleWidget* widget);
int isPreviousPageAvailable(const AccessibleWidget* widget);
AccessibleWidget* getPaginatedWidget(AccessibleWidget* widget);
int isPaginatedWidget(AccessibleWidget* widget);
AccessibleWidget* getScrollParent(AccessibleWidget* widget);
int isScrollableWidget(AccessibleWidget* widget);
AccessibleWidget* getScrollParentInLists(AccessibleWidget* widget, AccessibleWidget** list1,
                                         int count1, AccessibleWidget** list2, int count2);
AccessibleWidget* getTextBoxWidgetWithFocus(void);
AccessibleWidget* getDialogTitleWidget(void);
AccessibleWidget* getViewMetadataWidget(void);

/* Labels (borrowed texts). */
const char* getWidgetLabel(const AccessibleWidget* widget);
const char* parseLabelledBy(const AccessibleWidget* widget);
const char* getLabelFromWidget(const AccessibleWidget* widget);
void parseDescribedBy(const AccessibleWidget* widget, GList** textList);

/* Default actions by role, merged into a widget's "actionMap". */
void populateDefaultActionMap(void);
void destroyDefaultActionMap(void);
void addActionMap(AccessibleWidget* widget);
void removeAction(AccessibleWidget* widget, const char* actionName);

/* The screen widget controller's lists, provided by the focus controller library. */
ScreenReaderInfo* getScreenReaderInfo(void);
int getScreenReaderStatus(void);
ZELMWindowList* getVisibleWindowList(void);
AccessibleWidget* getWidgetByName(const char* name);
void resetCurrentFocusedWidget(void);
AccessibleWidget* getWidgetByNameInLists(const char* name, AccessibleWidget** list1, int count1,
                                         AccessibleWidget** list2, int count2);

#ifdef __cplusplus
}
#endif

#endif /* SRWIDGETS_H */

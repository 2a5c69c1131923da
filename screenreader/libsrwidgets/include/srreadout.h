/* Widget parsing of introspection replies, readouts by role, and what happens when focus lands
 * on a widget. */
#ifndef SRREADOUT_H
#define SRREADOUT_H

#include "srwidgets.h"
#include "zelm.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Widget parsing. */
unsigned int handleWidgetQueryResponse(ZelmReply* reply);
int parseQueryWidgetResponse(void* reply);
int parseAccessibleWidgets(cJSON** json, uint32_t windowId, const char* mode,
                           AccessibleWidgetList** accessibleOut,
                           AccessibleWidgetList** containersOut,
                           AccessibleWidgetList** ignoreDamageOut);
int validateAndUpdate_a11yParams(AccessibleWidget* widget);
int isWidgetAccessible(AccessibleWidget* widget, AccessibleWidget* scrollParent);
void removeUnaccessibleWidgets(AccessibleWidget*** array, int* count, AccessibleWidget** list1,
                               int count1, AccessibleWidget** list2, int count2);

/* Readouts by role. */
typedef void (*WidgetParser)(AccessibleWidget* widget, AccessibleWidget* contextChild,
                             TextList* list);
typedef struct WidgetInfo {
    int32_t kind; /* 1 stand-alone, 0 container */
    WidgetParser parser;
    int32_t leadsChildText;
} WidgetInfo;

void registerWidgetParsers(void);
void deregisterWidgetParser(void);
WidgetInfo* getWidgetInfo(const AccessibleWidget* widget);
int isContainerWidget(const AccessibleWidget* widget);
int isStandAloneWidget(const AccessibleWidget* widget);
/* A new list (free it with freeTextList and free) or null. */
TextList* getReadoutText(AccessibleWidget* widget);
void readOutWidgetInformation(char* text);
void defaultParser(AccessibleWidget* widget, TextList* list);
void parseParentWidget(AccessibleWidget* widget, TextList* list);
void saveParentContext(const AccessibleWidget* widget);
int isASRSupported(const AccessibleWidget* widget);

/* Focus and actions. */
int isActionSupportedOnWidget(const AccessibleWidget* widget, int actionNumber);
void HanldeWidgetXORSelection(const AccessibleWidget* widget);
void widgetPropertyHandler(AccessibleWidget* widget);
void widgetDamageHandler(AccessibleWidget* newWidget, AccessibleWidget* oldWidget);
int allowActionIfASRUnsupported(const AccessibleWidget* widget);
void performGesture(int actionNumber, AccessibleWidget* widget);
const char* getNodeAfterPreprocessing(const TextList* list, const AccessibleWidget* widget);

#ifdef __cplusplus
}
#endif

#endif /* SRREADOUT_H */

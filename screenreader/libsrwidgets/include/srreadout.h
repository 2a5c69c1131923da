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
                             GList** list);
typedef struct WidgetInfo {
    int32_t kind; /* 1 stand-alone, 0 container */
    WidgetParser parser;
    int32_t leadsChildText;
} WidgetInfo;

/* The reading context: the last container or widget noted (name owned), empty at start. */
typedef struct WidgetContext {
    char* name;
    uint32_t windowId;
} WidgetContext;
extern WidgetContext wContext;

void registerWidgetParsers(void);
void deregisterWidgetParser(void);
WidgetInfo* allocateWidgetInfo(int32_t kind, int32_t leadsChildText, WidgetParser parser);
/* Frees one entry of the parser table. */
void destroyParserTable(void* widgetInfo);
/* Each inserts one application's rows into the parser table. */
void registerCommonParser(void);
void registerSystemWidgetsParser(void);
void registerHomeApplicationParser(void);
void registerSettingsApplicationParser(void);
void registerReaderApplicationParser(void);
void registerKeyboardParser(void);

WidgetInfo* getWidgetInfo(const AccessibleWidget* widget);
WidgetParser getParserForWidget(const AccessibleWidget* widget);
int isContainerWidget(const AccessibleWidget* widget);
int isStandAloneWidget(const AccessibleWidget* widget);
/* A new list (free it with g_list_free_full(list, free)); null when empty. */
GList* getReadoutText(AccessibleWidget* widget);
void readOutWidgetInformation(char* text);
/* Takes text. */
void readOutTextWithContext(const AccessibleWidget* contextWidget, char* text, GList** list);
void defaultParser(AccessibleWidget* widget, GList** list);
void emptyParser(AccessibleWidget* widget, AccessibleWidget* other, GList** list);
void parseParentWidget(AccessibleWidget* widget, GList** list);
int shouldParseParentWidget(const AccessibleWidget* parent);
void saveParentContext(const AccessibleWidget* widget);
int isASRSupported(const AccessibleWidget* widget);

/* Steps the parsers share. */
int parseWidgetIfSupported(const AccessibleWidget* widget, GList** list);
int parseASRSupportedProperty(const AccessibleWidget* widget, GList** list);
void parseWidgetActionListIfEnabled(const AccessibleWidget* widget, const char* domain,
                                    const char* keyPattern, GList** list);
void parseWidgetActionList(const AccessibleWidget* widget, const char* domain,
                           const char* keyPattern, GList** list);
void readOutWidgetAction(const char* text, GList** list);

/* Damage readouts: a damage parser is called as parser(oldWidget, newWidget, &list). */
typedef void (*WidgetDamageParser)(AccessibleWidget* oldWidget, AccessibleWidget* newWidget,
                                   GList** list);
void registerCommonDamageParser(void);
void registerKeyboardDamageParser(void);
void registerSystemWidgetDamageParser(void);
void textBoxDamageParser(AccessibleWidget* oldWidget, AccessibleWidget* newWidget, GList** list);
void keyboardDamageParser(AccessibleWidget* oldWidget, AccessibleWidget* newWidget, GList** list);
/* New texts (free them) or null for a null text. */
char* typedCharacterPhrase(const char* text);
char* deletedCharacterPhrase(const char* text);

/* Focus and actions. */
int isActionSupportedOnWidget(const AccessibleWidget* widget, int actionNumber);
void HanldeWidgetXORSelection(const AccessibleWidget* widget);
void widgetPropertyHandler(AccessibleWidget* widget);
void widgetDamageHandler(AccessibleWidget* newWidget, AccessibleWidget* oldWidget);
int allowActionIfASRUnsupported(const AccessibleWidget* widget);
void performGesture(int actionNumber, AccessibleWidget* widget);
const char* getNodeAfterPreprocessing(const GList* list, const AccessibleWidget* widget);

#ifdef __cplusplus
}
#endif

#endif /* SRREADOUT_H */

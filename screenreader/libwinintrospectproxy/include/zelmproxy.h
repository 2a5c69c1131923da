/* Blocking window and widget introspection for programs outside the screen reader. */
#ifndef ZELMPROXY_H
#define ZELMPROXY_H

#ifdef __cplusplus
extern "C" {
#endif

/* Each returns the answer as JSON text (owned by the library until cleanup) or null. */
char* getAllWidgets(const char* windowName, unsigned char accessible);
char* getWidgetInfo(const char* windowName, const char* widgetName, unsigned char accessible);
char* getWidgetsNames(const char* windowName);
char* getAllVisibleWinInfo(void);
void cleanup(void);

#ifdef __cplusplus
}
#endif

#endif /* ZELMPROXY_H */

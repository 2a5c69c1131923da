/* The script host test library: one application window with a page, the page's bridge object
 * and a "request" property through which any service pushes a text into the page. */
#ifndef JSHOST_H
#define JSHOST_H

#include <fluvan.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The test window: the top-level window, the page's global context and the page's request
 * callback (protected while stored). */
typedef struct JshostWindow {
    GtkWidget* window;
    JSGlobalContextRef context;
    JSValueRef requestCallback;
} JshostWindow;

/* The page view of the test window, and the page counter advanced by button releases. */
extern GtkWidget* pWebView;
extern int curPage;

void jshostInit(const char* sipcName);
void jshostCleanup(void);
JshostWindow* jshostGetWindow(void);
void createMainWindow(void);
/* Main-loop action of the "request" property: hands the text to the page and frees it. */
gboolean geventcb_handleRequest(gpointer text);
/* Installs "nativeBridge" into a page; 1 on success. */
int jsutilsInitNativeBridge(JSContextRef context);
int utilsIsThisGEventMainLoop(void);
int utilsDoesFileExist(const char* path);

#ifdef __cplusplus
}
#endif

#endif /* JSHOST_H */

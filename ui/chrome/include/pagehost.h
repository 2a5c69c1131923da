/* The page host: the chrome's web views. Pages are shown by a page-host process of ours
 * (WebKit) whose views are embedded in the chrome's GTK windows (a GtkSocket here, a GtkPlug
 * there). A page's scripts run in WebKit's web process; its "nativeBridge" calls come back over
 * the page channel and run in this process against the page's bridge context: a script context
 * of this process that holds the bridge object and stands for the page (the page's functions
 * handed to the bridge are callable from it). */
#ifndef PAGEHOST_H
#define PAGEHOST_H

#include <JavaScriptCore/JavaScript.h>
#include <gtk/gtk.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called with the page's fresh bridge context when the page's window object is cleared; the
 * bridge installed there ("nativeBridge") and the context's other plain globals are given to
 * the page. */
typedef void (*PagehostContextCleared)(GtkWidget* view, JSGlobalContextRef context, void* data);

/* The context group of all bridge contexts: one script machine for the process. */
JSContextGroupRef pagehost_context_group(void);
/* Called when the page finished loading (not after a failed load). */
typedef void (*PagehostLoadFinished)(GtkWidget* view, void* data);

/* Where the page host started next keeps its pages' website data (local storage, databases,
 * cookies): a web application gives its own data folder. Without one (NULL, the default) the
 * data lasts only as long as the page host: the system's pages keep none. */
void pagehost_set_data_folder(const char* folder);

/* A page view. The page loaded with pagehost_load_uri and the other files of its folder (by
 * their real paths) get the bridge of the context; the view never leaves that folder: the page
 * host refuses a navigation of the page or of its frames to any other address before it loads,
 * and never opens a window. */
GtkWidget* pagehost_new(PagehostContextCleared cleared, void* data);
/* A system view (the default) fetches nothing from outside its folder: its pages' scripts,
 * styles, images, fonts, media, frames, workers, fetch, XHR and WebSocket reach only the files of
 * the folder (by their real paths) and data:, blob: and about: documents the page made. With
 * on, the view is a web application's: its pages reach the network as the engine lets them, in
 * a web process of its own (never the one of the system views and their bridge connection), and
 * the view's web settings are its own. Given before the view loads a page (a page it showed
 * loads again, without its history). */
void pagehost_set_network(GtkWidget* view, int on);
void pagehost_set_load_finished(GtkWidget* view, PagehostLoadFinished finished, void* data);
/* Called as soon as the web process that showed the view's page ended (a crash, the
 * out-of-memory killer): the page's functions handed over so far reach nothing any more. The
 * page host shows the page again in a new web process (its window object is cleared then), or
 * gives the view up when its processes keep ending. Not called when the page's window object
 * was cleared again before the end reached this process's main loop: the functions of the
 * page shown then are not the ended process's. */
typedef void (*PagehostProcessEnded)(GtkWidget* view, void* data);
void pagehost_set_process_ended(GtkWidget* view, PagehostProcessEnded ended, void* data);
int pagehost_is_page_view(GtkWidget* widget);
/* From now on the view's buttons and scrolling come to this process as events of the view's
 * widget ("button-press-event", "button-release-event", "scroll-event"; scroll directions up,
 * down, left, right); only the buttons of the mask (bit 1 << button) and, with pageScroll,
 * scrolling reach the page as well. */
void pagehost_set_input_rules(GtkWidget* view, unsigned pageButtons, int pageScroll);
/* With on, each repaint of the page comes to this process as an expose event of the view's
 * widget ("expose-event", with the repainted area). */
void pagehost_set_expose_events(GtkWidget* view, int on);
/* Gives the view web settings, a JSON object of setting names ("enable-scripts",
 * "enable-page-cache", "enable-html5-database", "enable-html5-local-storage",
 * "javascript-can-open-windows-automatically", "enable-developer-extras",
 * "enable-default-context-menu", ...) and values, applied in their order; settings the engine
 * no longer has are left out. */
void pagehost_set_settings(GtkWidget* view, const char* settings);
/* The view's settings that the engine has, as JSON text of names and values; NULL when
 * unreachable. Freed with g_free. */
char* pagehost_get_settings(GtkWidget* view);
/* Starts loading a page file (by its real path), whose folder the view keeps to from now on; 1
 * when the page host took the request. */
int pagehost_load_uri(GtkWidget* view, const char* path);
/* Loads the page again (its window object is cleared again). */
void pagehost_reload(GtkWidget* view);
/* 1 once the current page finished loading. */
int pagehost_is_loaded(GtkWidget* view);
JSGlobalContextRef pagehost_get_context(GtkWidget* view);
/* The view's input-method context (the web view's "im-context"); owned by the view. */
GtkIMContext* pagehost_get_im_context(GtkWidget* view);
/* The device's grayscale image decoding and input-method window calls have no counterpart in
 * this WebKit: both are no-ops. */
void pagehost_set_image_decoder_grayscale_mode(int on);
void pagehost_im_set_client_window(GtkWidget* view, const char* keyboardType,
                                   gboolean enablePrediction);

/* Calls the page function at a dotted path of the page's global object (e.g. "Test.handleQuery")
 * with one text argument, in the page whose bridge context is given. On success returns 1 and,
 * when value is not NULL, sets *value to the result as JSON text (with stringify, the text of
 * JSON.stringify of the result); on an exception, or when the page cannot be reached or is busy
 * (see pagehost_call_function), returns 0 and sets *message. Both are freed with g_free. */
int pagehost_call_page(JSContextRef context, const char* path, const char* text, int stringify,
                       char** value, char** message);
/* How a call of pagehost_call_function went. */
enum {
    /* The page never began the call: it is gone, its window object was cleared since (a reload,
     * a navigation), its web process or the page host ended before it began it, or the view went
     * on in another web process first. *exception says why. */
    PAGEHOST_CALL_NOT_REACHED = 0,
    /* The page ran the function (or it is no function of a page, and ran here), whether or not
     * it threw (*exception); or it began running it and its document went (its web process or
     * the page host ended, the view went on in another web process) before it answered. */
    PAGEHOST_CALL_ANSWERED = 1,
    /* The call reached the page's live web process, which did not answer within the channel's
     * bound: the page may still run it, so it is not to be sent again. The process is busy
     * until it answers. */
    PAGEHOST_CALL_UNANSWERED = 2,
    /* The call is over the channel's limit: never sent, and it never fits. */
    PAGEHOST_CALL_TOO_LARGE = 3,
    /* The page's web process is busy: the call went without waiting, and runs once the process
     * answered the calls before it. */
    PAGEHOST_CALL_QUEUED = 4,
    /* The page's web process is busy and the caller asked to hold its call
     * (PAGEHOST_CALL_HOLD_WHILE_BUSY): nothing was sent. */
    PAGEHOST_CALL_PAGE_BUSY = 5
};
/* A flag of pagehost_call_function: a call for a busy page is not sent (PAGEHOST_CALL_PAGE_BUSY);
 * the caller sends it again once the page is busy no more (pagehost_set_page_answered). */
enum { PAGEHOST_CALL_HOLD_WHILE_BUSY = 1 };
/* Told once, from the main loop, how a call left unanswered (PAGEHOST_CALL_UNANSWERED) ended:
 * PAGEHOST_CALL_ANSWERED when the page ran it late, or had begun it when its document went;
 * PAGEHOST_CALL_NOT_REACHED when its document went before it began it (it was loaded again
 * first, its web process or the page host ended, the view went on in another web process: a
 * late answer of the document the view left is not the view's). */
typedef void (*PagehostCallSettled)(int outcome, void* data);
/* Calls the function with the arguments and no this object, for its effect, as
 * JSObjectCallAsFunction does; returns a PAGEHOST_CALL_ outcome. A web process is busy, and so
 * is every page it shows, from the moment a call of this process waits on it (for the calls made
 * during that wait) and, once it left a call unanswered within the bound, until it answered
 * them all or ended: calls into its pages do not wait for it, but go without waiting, in order
 * (or are held, with the flag), unless it waits for this process itself (its page called the
 * bridge). A call it leaves unanswered ends as settled is told (when not NULL). */
int pagehost_call_function(JSContextRef context, JSObjectRef function, size_t count,
                           const JSValueRef arguments[], int flags, PagehostCallSettled settled,
                           void* settledData, JSValueRef* exception);
/* Called once a page that met its busy web process (see pagehost_call_function: a call into it
 * was held, queued, failed at once or left unanswered; or its view was made, or asked about with
 * pagehost_is_page_busy, meanwhile) is busy no more: no call of this process waits on the
 * process and it answered every call it had been sent, or it ended (or the page host did), or
 * the page went on in another web process. Called too once a load of the page (see
 * pagehost_is_page_busy) finished or failed, or its web process ended. From the main loop. */
typedef void (*PagehostPageAnswered)(GtkWidget* view, void* data);
void pagehost_set_page_answered(GtkWidget* view, PagehostPageAnswered answered, void* data);
/* 1 while the view's page is in a busy web process (see pagehost_call_function), or waits to
 * load in one (a view made while the process the system views share was busy), and until the
 * view was told it is busy no more (pagehost_set_page_answered); the view is told then. 1 too
 * while the page has not loaded yet (a load asked has neither finished nor failed, and its web
 * process has not ended), busy in fact or not: its process may be running another page's
 * script, its own, or never answer; the view is told when that ends. */
int pagehost_is_page_busy(GtkWidget* view);
/* Sets a global of the page (and of its bridge context) to a plain value; a page of a busy web
 * process (see pagehost_call_function) gets it without a wait. */
void pagehost_set_page_global(JSContextRef context, const char* name, JSValueRef value);
/* The same with the property's attributes (kJSPropertyAttributeReadOnly ...), which a global
 * the page declared itself keeps only where the engine lets it be redefined. */
void pagehost_define_page_global(JSContextRef context, const char* name, JSValueRef value,
                                 JSPropertyAttributes attributes);
/* A global of the page as a value of the bridge context; undefined when unreachable or busy. */
JSValueRef pagehost_get_page_global(JSContextRef context, const char* name);

/* Makes a DOM event of the interface (document.createEvent), initialises it with the type and
 * flags and dispatches it on the page's window; 1 when it was dispatched (0 for a busy page). */
int pagehost_dispatch_event(GtkWidget* view, const char* eventInterface, const char* type,
                            int canBubble, int cancelable);
/* The view's back/forward list as JSON text: {"current": item, "back": [items], "forward":
 * [items]}, nearest items first, each {"number", "document", "uri", "title"}: items of one
 * document (those a page pushed) share the document number. The current item carries "state",
 * the page's history state as JSON text, when the page is reachable, or "stateError", the
 * message of the exception, when the state cannot be serialised. Numbers are never given twice
 * in a process, across page hosts too. NULL when unreachable. Freed with g_free. */
char* pagehost_history(GtkWidget* view);

/* Runs a script in the page and returns its result as text (NULL on failure); for tests. */
char* pagehost_eval(GtkWidget* view, const char* script);
/* The page-host process (0 when none is running). */
pid_t pagehost_process_id(void);
/* The web process whose connection serves the view's page (0 when none does). */
pid_t pagehost_web_process_id(GtkWidget* view);
/* Ends the page-host process and its web processes. */
void pagehost_shutdown(void);

#ifdef __cplusplus
}
#endif

#endif /* PAGEHOST_H */

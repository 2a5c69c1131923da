/* The page host: stands where the chrome's web view stands. A page view is a GTK widget that
 * runs its page's scripts in a standalone JavaScriptCore global context (there is no DOM). */
#ifndef PAGEHOST_H
#define PAGEHOST_H

#include <JavaScriptCore/JavaScript.h>
#include <gtk/gtk.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called with the page's fresh global context before its script runs (the window object of a
 * web view being cleared). */
typedef void (*PagehostContextCleared)(GtkWidget* view, JSGlobalContextRef context, void* data);

/* The context group of all pages: one script machine for the process. */
JSContextGroupRef pagehost_context_group(void);
/* Called after the page's script ran (the web view's load finished). */
typedef void (*PagehostLoadFinished)(GtkWidget* view, void* data);

GtkWidget* pagehost_new(PagehostContextCleared cleared, void* data);
void pagehost_set_load_finished(GtkWidget* view, PagehostLoadFinished finished, void* data);
int pagehost_is_page_view(GtkWidget* widget);
/* Loads a script file as the page; 1 when it ran without an exception. */
int pagehost_load_uri(GtkWidget* view, const char* path);
/* Runs the page again in a new global context. */
void pagehost_reload(GtkWidget* view);
JSGlobalContextRef pagehost_get_context(GtkWidget* view);
/* The view's input-method context (the web view's "im-context"); owned by the view. */
GtkIMContext* pagehost_get_im_context(GtkWidget* view);
/* The device's grayscale image decoding and input-method window calls have no counterpart
 * here: pages draw nothing, so both are no-ops. */
void pagehost_set_image_decoder_grayscale_mode(int on);
void pagehost_im_set_client_window(GtkWidget* view, const char* keyboardType,
                                   gboolean enablePrediction);

#ifdef __cplusplus
}
#endif

#endif /* PAGEHOST_H */

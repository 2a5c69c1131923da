// The page host: a GTK widget that runs its page's script in a JavaScriptCore global context.
#include "pagehost.h"

#include <glib.h>

namespace {

constexpr const char* kPageKey = "pagehost-page";

struct Page {
    JSGlobalContextRef context = nullptr;
    char* path = nullptr;
    PagehostContextCleared cleared = nullptr;
    void* data = nullptr;
    PagehostLoadFinished finished = nullptr;
    void* finishedData = nullptr;
    GtkIMContext* im = nullptr;
};

void freePage(gpointer p) {
    auto* page = static_cast<Page*>(p);
    if (page->context) JSGlobalContextRelease(page->context);
    g_free(page->path);
    if (page->im) g_object_unref(page->im);
    delete page;
}

Page* pageOf(GtkWidget* view) {
    return view ? static_cast<Page*>(g_object_get_data(G_OBJECT(view), kPageKey)) : nullptr;
}

int runPage(GtkWidget* view, Page* page) {
    if (page->context) JSGlobalContextRelease(page->context);
    page->context = JSGlobalContextCreateInGroup(pagehost_context_group(), nullptr);
    if (page->cleared) page->cleared(view, page->context, page->data);
    gchar* text = nullptr;
    gsize length = 0;
    if (!page->path || !g_file_get_contents(page->path, &text, &length, nullptr)) return 0;
    JSStringRef script = JSStringCreateWithUTF8CString(text);
    JSValueRef exception = nullptr;
    JSEvaluateScript(page->context, script, nullptr, nullptr, 1, &exception);
    JSStringRelease(script);
    g_free(text);
    if (page->finished) page->finished(view, page->finishedData);
    return exception == nullptr;
}

}  // namespace

extern "C" {

JSContextGroupRef pagehost_context_group(void) {
    // One virtual machine for every page of the process, kept for its whole life.
    static JSContextGroupRef group = JSContextGroupCreate();
    return group;
}

GtkWidget* pagehost_new(PagehostContextCleared cleared, void* data) {
    GtkWidget* view = gtk_event_box_new();
    auto* page = new Page;
    page->cleared = cleared;
    page->data = data;
    g_object_set_data_full(G_OBJECT(view), kPageKey, page, freePage);
    return view;
}

void pagehost_set_load_finished(GtkWidget* view, PagehostLoadFinished finished, void* data) {
    Page* page = pageOf(view);
    if (!page) return;
    page->finished = finished;
    page->finishedData = data;
}

int pagehost_is_page_view(GtkWidget* widget) {
    return pageOf(widget) != nullptr;
}

int pagehost_load_uri(GtkWidget* view, const char* path) {
    Page* page = pageOf(view);
    if (!page || !path) return 0;
    g_free(page->path);
    page->path = g_strdup(path);
    return runPage(view, page);
}

void pagehost_reload(GtkWidget* view) {
    Page* page = pageOf(view);
    if (page && page->path) runPage(view, page);
}

JSGlobalContextRef pagehost_get_context(GtkWidget* view) {
    Page* page = pageOf(view);
    return page ? page->context : nullptr;
}

GtkIMContext* pagehost_get_im_context(GtkWidget* view) {
    Page* page = pageOf(view);
    if (!page) return nullptr;
    if (!page->im) page->im = gtk_im_multicontext_new();
    return page->im;
}

void pagehost_set_image_decoder_grayscale_mode(int) {}
void pagehost_im_set_client_window(GtkWidget*, const char*, gboolean) {}

}  // extern "C"

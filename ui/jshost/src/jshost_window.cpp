// The script host's start-up and its one test window around a page view.
#include <locale.h>
#include <plog.h>
#include <sys/time.h>
#include <syslog.h>
#include <testroot.h>

#include <string>

#include "fluvan_internal.h"
#include "jshost.h"
#include "jshost_log.h"
#include "pagehost.h"

extern "C" {
GtkWidget* pWebView = nullptr;
int curPage = 0;
}

namespace {

constexpr const char* kPage = "/usr/share/webkit-1.0/jshost/jshost.html";
constexpr const char* kAltPage = "/usr/local/tests/jshost/jshost.html";
constexpr const char* kWindowName = "L:A_N:application_ID:com.vexo33.jshost_PC:N_S:-2_WIDE:true";
constexpr int kPageCount = 5;

JshostWindow s_window = {};

void onContextCleared(GtkWidget*, JSGlobalContextRef context, void*) {
    // A new page: the old page's callback goes with it, and the page counter starts again (a
    // new page host or web process loads the page afresh).
    if (context && s_window.requestCallback && JSValueIsObject(context, s_window.requestCallback))
        JSValueUnprotect(context, s_window.requestCallback);
    s_window.requestCallback = nullptr;
    curPage = 0;
    s_window.context = context;
    if (!context) {
        JSH_WARN_TEXT("no context on web kit top bar frame available");
        return;
    }
    if (!jsutilsInitNativeBridge(context)) JSH_WARN_TEXT("unable to build native bridge class");
}

void onRealize(GtkWidget* widget, gpointer) {
    if (widget->window) gdk_window_set_back_pixmap(widget->window, nullptr, FALSE);
}

gboolean onExpose(GtkWidget*, GdkEvent*, gpointer) {
    JSH_DEBUG("+++++expose here");
    return FALSE;
}

// "<label> -- time=<s>.<us> delay=<ms>" at the message level, from a mark taken on entry.
void timeLine(const char* label, const struct timeval& mark) {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    int delay =
        static_cast<int>((now.tv_sec - mark.tv_sec) * 1000 + (now.tv_usec - mark.tv_usec) / 1000);
    JSH_MESSAGE("%s -- time=%d.%06d delay=%d", label, static_cast<int>(mark.tv_sec),
                static_cast<int>(mark.tv_usec), delay);
}

gboolean onButtonPress(GtkWidget*, GdkEventButton*, gpointer) {
    struct timeval mark {};
    gettimeofday(&mark, nullptr);
    timeLine("press", mark);
    return TRUE;
}

gboolean onButtonRelease(GtkWidget*, GdkEventButton*, gpointer) {
    struct timeval mark {};
    gettimeofday(&mark, nullptr);
    curPage = (curPage + 1) % kPageCount;
    sipc_setIntProperty("com.vexo33.winmgr", "appPosition", curPage);
    timeLine("SET SIPC", mark);
    return TRUE;
}

gboolean onScroll(GtkWidget*, GdkEventScroll* event, gpointer) {
    JSH_DEBUG("scroll dir=%d", event ? static_cast<int>(event->direction) : -1);
    return TRUE;
}

void onDestroy(GtkWidget*, gpointer) {
    s_window.window = nullptr;
    s_window.context = nullptr;
    s_window.requestCallback = nullptr;
    pWebView = nullptr;
}

// The page path, from the main folder or the tests' folder; empty when neither has it.
std::string findPage() {
    std::string path = qzDevicePath(kPage);
    if (utilsDoesFileExist(path.c_str())) return path;
    JSH_WARN("missing-file", "file missing. Looking in alt folder...", "file=%s", path.c_str());
    path = qzDevicePath(kAltPage);
    if (utilsDoesFileExist(path.c_str())) return path;
    JSH_WARN("missing-file", "file missing", "file=%s", path.c_str());
    return std::string();
}

}  // namespace

extern "C" {

JshostWindow* jshostGetWindow(void) {
    return &s_window;
}

void createMainWindow(void) {
    JSH_DEBUG("+++++createWindow");
    std::string path = findPage();
    if (path.empty()) return;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), kWindowName);
    GtkWidget* view = pagehost_new(onContextCleared, nullptr);
    gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK);
    g_signal_connect(window, "realize", G_CALLBACK(onRealize), nullptr);
    g_signal_connect(view, "expose-event", G_CALLBACK(onExpose), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(onButtonPress), nullptr);
    g_signal_connect(view, "button-release-event", G_CALLBACK(onButtonRelease), nullptr);
    g_signal_connect(view, "scroll-event", G_CALLBACK(onScroll), nullptr);
    g_signal_connect(view, "destroy", G_CALLBACK(onDestroy), nullptr);
    g_object_set_data(G_OBJECT(view), "SIPC_NAME", const_cast<char*>(getSipcName()));
    g_object_set_data(G_OBJECT(view), "SIPC_HANDLE", getSipcHandle());
    s_window.window = window;
    pWebView = view;
    curPage = 0;
    gtk_container_add(GTK_CONTAINER(window), view);
    // Buttons and scrolling are the window's alone: none reaches the page.
    pagehost_set_input_rules(view, 0, 0);
    pagehost_set_expose_events(view, 1);
    pagehost_set_settings(view, fluvan::pageSettings(false).c_str());
    pagehost_load_uri(view, path.c_str());
    gtk_widget_show_all(window);
}

void jshostInit(const char* sipcName) {
    JSH_DEBUG("+++++jshost init");
    setlocale(LC_ALL, "");
    gtk_rc_parse_string("gtk-enable-tooltips = 0");
    initSipcInterface(sipcName);
    g_vexo33_log_mask = 0x0FFF0000u;
    fluvan::registerObfuscatingConversions();
    openlog("jshost", LOG_PID | LOG_CONS, LOG_LOCAL0);
    createMainWindow();
    JSH_DEBUG("-----jshost init");
}

void jshostCleanup(void) {
    cleanupSipcInterface();
    pagehost_shutdown();
}

gboolean geventcb_handleRequest(gpointer data) {
    auto* text = static_cast<char*>(data);
    if (!text) {
        JSH_WARN_TEXT("invalid NULL userData");
        return FALSE;
    }
    jsutils_sendToJS(s_window.context, s_window.requestCallback, text);
    g_free(text);
    return FALSE;
}

}  // extern "C"

// Chrome start-up and clean-up, case windows around page views, bar and dialog cases, and the
// exit of an idle chrome.
#include <configvalues.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>
#include <testroot.h>
#include <unistd.h>
#include <winhints.h>

#include <string>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsutils.h"
#include "pagehost.h"

namespace {

constexpr const char* kPagesDir = "/usr/share/webkit-1.0/fluvan/";
constexpr const char* kAltPagesDir = "/usr/local/tests/fluvan/";
constexpr size_t kMaxCaseNameLength = 64;

const char* s_savedSipcName = nullptr;
int s_truncationDetection = 0;

// Case names become file names: only letters, digits, "_" and "-" keep a page in its folder.
bool isSafeCaseName(const char* name) {
    size_t n = strlen(name);
    if (n == 0 || n > kMaxCaseNameLength) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        if (!g_ascii_isalnum(c) && c != '_' && c != '-') return false;
    }
    return true;
}

std::string pagePath(const char* dir, const char* name) {
    return qzDevicePath(std::string(dir) + name + ".html");
}

void onLoadFinished(GtkWidget* view, void* data) {
    geventcb_documentLoadFinished(view, nullptr, static_cast<const char*>(data));
}

}  // namespace

extern "C" {

void setFluvanSipcName(const char* name) {
    s_savedSipcName = name;
}
void setFluvanDisabledProperty(int state) {
    setEnableState(state);
}
int getFluvanDisabledProperty(void) {
    return getEnableState();
}
int isTruncationDetectionEnabled(void) {
    return s_truncationDetection;
}
int isProdDevice(void) {
    return 1;
}

int utilsDoesFileExist(const char* path) {
    struct stat st {};
    return path && stat(path, &st) == 0;
}

void fluvanCreateWindow(FluvanCase* c, const char* title) {
    if (!c) {
        plog_info("def:newwin-invalid-fluvancase:name=%s:bad params, pFluvanCase is null",
                  title ? title : "(null)");
        return;
    }
    if (!c->name || !isSafeCaseName(c->name)) {
        g_free(c->name);
        c->name = nullptr;
        c->window = nullptr;
        return;
    }
    std::string path = pagePath(kPagesDir, c->name);
    if (!utilsDoesFileExist(path.c_str())) {
        plog_warn("def:missing-file:file=%s:file missing. Looking in alt folder...", path.c_str());
        path = pagePath(kAltPagesDir, c->name);
        if (!utilsDoesFileExist(path.c_str())) {
            plog_warn("def:missing-file:file=%s:file missing", path.c_str());
            g_free(c->name);
            c->name = nullptr;
            c->window = nullptr;
            return;
        }
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (title) gtk_window_set_title(GTK_WINDOW(window), title);
    GtkWidget* view = pagehost_new(geventcb_windowObjectCleared, c->name);
    pagehost_set_load_finished(view, onLoadFinished, c->name);
    pagehost_set_process_ended(view, geventcb_webProcessEnded, c->name);
    pagehost_set_page_answered(view, geventcb_pageAnswered, c->name);
    gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK);
    g_signal_connect(window, "realize", G_CALLBACK(geventcb_windowRealize), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(geventcb_buttonPressEvent), c->name);
    g_signal_connect(view, "button-release-event", G_CALLBACK(geventcb_buttonReleaseEvent),
                     c->name);
    g_signal_connect(view, "scroll-event", G_CALLBACK(geventcb_scrollEvent), c->name);
    g_signal_connect(window, "delete-event", G_CALLBACK(geventcb_windowDeleteEvent), c);
    g_signal_connect(window, "client-event", G_CALLBACK(geventcb_clientEvent), c);
    g_signal_connect(view, "destroy", G_CALLBACK(geventcb_windowDestroyed), c->name);
    g_object_set_data(G_OBJECT(view), "SIPC_NAME", const_cast<char*>(getSipcName()));
    g_object_set_data(G_OBJECT(view), "SIPC_HANDLE", getSipcHandle());
    gtk_container_add(GTK_CONTAINER(window), view);
    c->window = window;
    // Only the first button reaches the page; the others and scrolling are the chrome's.
    pagehost_set_input_rules(view, 1u << 1, 0);
    pagehost_set_settings(view, fluvan::pageSettings(true).c_str());
    pagehost_load_uri(view, path.c_str());
}

char* fluvanGetWindowName(int kind, const char* name, const char* custom, int modal) {
    WinMgrName* builder = name ? win_mgr_utils_new_name(kind, name) : nullptr;
    if (!builder) {
        plog_warn("def:fluvan::unable to generate a win name for searchResults");
        return nullptr;
    }
    if (custom) win_mgr_utils_add_custom_prop(builder, "FLUVAN", custom);
    win_mgr_utils_add_id(builder, "system");
    if (modal) win_mgr_utils_add_is_modal(builder, 1);
    char* text = win_mgr_utils_to_string(builder);
    win_mgr_utils_free_name(builder);
    return text;
}

int fluvanConfigureBar(const char* name, const char* clientParams, const char* title, uint32_t role,
                       const char* appId) {
    fluvanCaseMarkOutOfScope(role);
    FluvanCase* c = fluvanCaseGetOrCreate(name, role);
    if (!c) {
        plog_warn("def:fluvan::unable to get or create a struct to hold window");
        return 0;
    }
    if (clientParams) fluvanCaseUpdateClientParams(c, clientParams, appId);
    if (!c->window) {
        c->name = g_strdup(name);
        fluvanCreateWindow(c, title);
        if (!c->window) {
            plog_warn("def:fluvan::unable to create a new window");
            return 0;
        }
        if (role != 2) gtk_window_set_accept_focus(GTK_WINDOW(c->window), FALSE);
    }
    return 1;
}

void fluvanAlertDialog(const char* caseName, void*, const char* clientParams, const char* kind) {
    FluvanCase* c = fluvanCaseGetOrCreate(caseName, 6);
    if (!c) return;
    if (clientParams) fluvanCaseUpdateClientParams(c, clientParams, nullptr);
    if (c->window) return;
    const char* custom = g_strcmp0(kind, "fluvanAlert") == 0 ? nullptr : caseName;
    char* windowName = fluvanGetWindowName(3, kind, custom, 1);
    c->name = g_strdup(caseName);
    fluvanCreateWindow(c, windowName);
    free(windowName);
    if (!c->window) plog_warn("def:fluvan::unable to create window for search results");
}

gulong fluvanConnectToVisibiltySignal(GtkWidget* widget, const char* caseName) {
    return g_signal_connect(widget, "visibility-notify-event",
                            G_CALLBACK(geventcb_visibilityChanged), const_cast<char*>(caseName));
}

void emitFluvanReady(const char* source) {
    SipcEventParam one{};
    one.value.intValue = 1;
    one.kind = SIPC_EVENT_PARAM_INT;
    SipcEventParam* params[] = {&one};
    sipc_sendEvent(source, "fluvanReady", params, 1);
}

gboolean gtimercb_restartFluvan(gpointer) {
    if (fluvanCaseGetCount() != 0) return FALSE;
    SipcHandleStruct* handle = getSipcHandle();
    if (!handle) return FALSE;
    SipcStopListener(handle);
    SipcStopCbThread(handle);
    if (!g_main_context_pending(nullptr)) {
        plog_info("def:fluvan::Restarting fluvan as there are no active fluvan cases");
        exit(0);
    }
    SipcRequestAlias(handle, getSipcName());
    SipcStartCbThread(handle);
    SipcStartListener(handle);
    plog_info("def:fluvan::I am not dying. Not yet!");
    emitFluvanReady(getSipcName());
    return FALSE;
}

// The default-bars step: the bars belong to the window manager, so it only leaves a debug line.
static void prvSetFluvanBars() {
    plog_debug(0, "def:fluvan_windows::set fluvan bars");
}

gboolean gtimercb_setFluvanBars(gpointer) {
    prvSetFluvanBars();
    return FALSE;
}

void initializeOrientation(void) {
    char* orientation = nullptr;
    if (sipc_allocAndGetStringProperty("com.vexo33.winmgr", "orientation", &orientation)) {
        setOrientation(orientation);
        plog_info("def:device-orientation-change:initialized orientation value to = %s:",
                  orientation);
        g_free(orientation);
    } else {
        plog_warn("def:fluvan::unable to initialize orientation");
    }
}

void initializeDisplayMode(void) {
    RegStringList value = nullptr;
    if (getDynamicConfigValue("current.display.mode", &value) != 0 || !value) {
        plog_warn("def:fluvan::Unable to initialize display mode");
        free(value);
        return;
    }
    setDisplayMode(atoi(value));
    free(value);
}

int utilsIsThisGEventMainLoop(void) {
    return g_main_context_is_owner(g_main_context_default()) ? 1 : 0;
}

void initFluvan(const char* sipcName, int defaultBars) {
    setlocale(LC_ALL, "");
    gtk_rc_parse_string("gtk-enable-tooltips = 0");
    pagehost_set_image_decoder_grayscale_mode(1);
    debugCmdsInit();
    jsutilsInit();
    fluvanCaseInit();
    if (!s_savedSipcName) s_savedSipcName = sipcName;
    initSipcInterface(sipcName);
    g_vexo33_log_mask = 0x0FFF0000u;
    fluvan::registerObfuscatingConversions();
    openlog("fluvan", LOG_PID | LOG_CONS, LOG_LOCAL0);
    PlogSetMaskedChangedCallback(fluvanCaseSendLogMaskToAll);
    plog_info("def:fluvan::+++++initFluvan");
    s_truncationDetection =
        access(qzDevicePath("/var/local/system/DETECT_TRUNCATION").c_str(), F_OK) == 0;
    if (defaultBars) prvSetFluvanBars();
    initializeOrientation();
    initializeDisplayMode();
}

void cleanupFluvan(void) {
    cleanupSipcInterface();
    fluvanCaseCleanup();
    pagehost_shutdown();
    jsutilsCleanup();
    debugCmdsFree();
}

}  // extern "C"

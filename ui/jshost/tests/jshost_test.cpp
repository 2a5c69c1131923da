// The script host test library under a private X server: requests into the page, button
// releases advancing the page counter, and the reduced bridge.
#include <gtest/gtest.h>

// X11 after the test framework: its macros (None, Bool) would clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <glib/gstdio.h>
#include <jshost.h>
#include <pagehost.h>
#include <signal.h>
#include <syslogcap.h>
#include <xvfb_server.h>

#include "FontLibraryLeaks.h"
#include "TestWaitGlib.h"
#include "pagehost_env.h"

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
uint32_t g_vexo33_log_mask = 0xffffffffu;
}

namespace {

constexpr const char* kHostService = "com.vexo33.jshosttest";

std::mutex g_logMutex;
std::vector<std::string> g_glibLines;

void recordGlibLine(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    std::lock_guard lock(g_logMutex);
    g_glibLines.emplace_back(message ? message : "");
}

bool glibLogged(const std::string& piece) {
    std::lock_guard lock(g_logMutex);
    for (const auto& l : g_glibLines)
        if (l.find(piece) != std::string::npos) return true;
    return false;
}

bool syslogged(const std::string& piece) {
    for (const auto& t : syslogcap::texts())
        if (t.find(piece) != std::string::npos) return true;
    return false;
}

// Evaluates a script in the host's page, once it has loaded and has its bridge.
std::string hostEval(const char* script) {
    if (!testwait::pumping(
            [] { return pWebView && jshostGetWindow()->context && pagehost_is_loaded(pWebView); }))
        return "<no page>";
    char* value = pagehost_eval(pWebView, script);
    std::string out = value ? value : "<no answer>";
    g_free(value);
    return out;
}

class HostEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        char tmpl[] = "/tmp/jshost_test_XXXXXX";
        root_ = mkdtemp(tmpl);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        pagehosttest::useBuildPageHost();
        std::string dir = root_ + "/usr/local/tests/jshost";
        g_mkdir_with_parents(dir.c_str(), 0755);
        std::ofstream(dir + "/jshost.html")
            << "<!DOCTYPE html><html><head><style>html, body { margin: 0; height: 100%; "
               "background: rgb(0, 0, 255); }</style><script>\nvar got = [], mouse = [];\n"
               "function listen() {\n"
               "  nativeBridge.registerClientParamsCallback(function (p) { got.push(p); });\n}\n"
               "['mousedown', 'mouseup', 'click', 'wheel'].forEach(function (t) {\n"
               "  window.addEventListener(t, function () { mouse.push(t); }); });\n"
               "</script></head><body></body></html>\n";
        g_log_set_handler(nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), recordGlibLine,
                          nullptr);
        xvfb_ = new devmodels::XvfbServer("600x800x24", "150");
        ASSERT_TRUE(xvfb_->ok());
        gtk_init(nullptr, nullptr);
        jshostInit(kHostService);
        g_vexo33_log_mask = 0xffffffffu;
        ASSERT_NE(jshostGetWindow()->window, nullptr);
    }
    void TearDown() override {
        jshostCleanup();
        if (jshostGetWindow()->window) gtk_widget_destroy(jshostGetWindow()->window);
        delete xvfb_;
        (void)system(("rm -rf '" + root_ + "'").c_str());
    }

  private:
    std::string root_;
    devmodels::XvfbServer* xvfb_ = nullptr;
};

const auto* g_hostEnv = ::testing::AddGlobalTestEnvironment(new HostEnvironment);

// A service of its own on the bus.
class Service {
  public:
    explicit Service(const char* name) : handle_(SipcOpen(name)) {
        SipcRegisterIntProperty(handle_, "appPosition", nullptr, &Service::setPosition, this);
        SipcStartListener(handle_);
    }
    ~Service() { SipcClose(handle_); }
    SipcHandleStruct* handle() { return handle_; }
    std::vector<int> positions() {
        std::lock_guard lock(mutex_);
        return positions_;
    }

  private:
    static SipcStatus setPosition(SipcHandleStruct*, const char*, int value, void* data) {
        auto* self = static_cast<Service*>(data);
        std::lock_guard lock(self->mutex_);
        self->positions_.push_back(value);
        return 0;
    }
    SipcHandleStruct* handle_;
    std::mutex mutex_;
    std::vector<int> positions_;
};

TEST(ScriptHost, RequestsReachThePageOnceItListens) {
    // A page keeps its callback for its window's life: a fresh window's page has not listened,
    // whichever tests ran before.
    gtk_widget_destroy(jshostGetWindow()->window);
    createMainWindow();
    ASSERT_NE(jshostGetWindow()->window, nullptr);
    Service sender("com.vexo33.jshostsender");
    syslogcap::clear();
    ASSERT_EQ(SipcSetStringProperty(sender.handle(), kHostService, "request", "early"), 0u);
    ASSERT_TRUE(testwait::pumping([] { return syslogged("jsutils_sendToJS can not send"); }));
    EXPECT_EQ(hostEval("typeof fluvanId"), "undefined");
    hostEval("listen()");
    ASSERT_EQ(SipcSetStringProperty(sender.handle(), kHostService, "request", "{\"a\":1}"), 0u);
    ASSERT_TRUE(testwait::pumping([] { return hostEval("got.join('|')") == "{\"a\":1}"; }));
    EXPECT_FALSE(geventcb_handleRequest(nullptr));
    EXPECT_TRUE(glibLogged("invalid NULL userData"));
}

// The page host ends (a crash): a new one loads the page again. The old page's callback went
// with it, so a request sent before the new page listens is dropped with a warning, and the page
// counter starts again at 0.
TEST(ScriptHost, APageLoadedAgainByANewPageHostStartsAfresh) {
    ASSERT_EQ(hostEval("listen(); 'listening'"), "listening");
    ASSERT_NE(jshostGetWindow()->requestCallback, nullptr);
    curPage = 3;
    pid_t host = pagehost_process_id();
    ASSERT_GT(host, 0);
    kill(host, SIGKILL);
    ASSERT_TRUE(testwait::pumping([host] {
        pid_t now = pagehost_process_id();
        return now > 0 && now != host && pagehost_is_loaded(pWebView) && jshostGetWindow()->context;
    }));
    EXPECT_EQ(jshostGetWindow()->requestCallback, nullptr);
    EXPECT_EQ(curPage, 0);
    Service sender("com.vexo33.jshostsender");
    syslogcap::clear();
    ASSERT_EQ(SipcSetStringProperty(sender.handle(), kHostService, "request", "early"), 0u);
    ASSERT_TRUE(testwait::pumping([] { return syslogged("jsutils_sendToJS can not send"); }));
    EXPECT_FALSE(syslogged("send-json-exception"));
    ASSERT_EQ(hostEval("listen(); got.length"), "0");
    ASSERT_EQ(SipcSetStringProperty(sender.handle(), kHostService, "request", "{\"b\":2}"), 0u);
    EXPECT_TRUE(testwait::pumping([] { return hostEval("got.join('|')") == "{\"b\":2}"; }))
        << hostEval("got.join('|')");
}

// The colour of a pixel of the host's window as the X server has it, as 0xRRGGBB (or -1).
long hostPixel(int x, int y) {
    GtkWidget* window = jshostGetWindow()->window;
    if (!window || !window->window) return -1;
    Display* display = GDK_WINDOW_XDISPLAY(window->window);
    // A window not yet viewable has no image.
    gdk_error_trap_push();
    XImage* image =
        XGetImage(display, GDK_WINDOW_XID(window->window), x, y, 1, 1, AllPlanes, ZPixmap);
    gdk_error_trap_pop();
    if (!image) return -1;
    long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return pixel;
}

TEST(ScriptHost, RealClicksAdvanceTheAppPositionAndNeverReachThePage) {
    Service winmgr("com.vexo33.winmgr");
    ASSERT_EQ(hostEval("mouse.length"), "0");
    // The size the window manager would give it.
    gtk_window_resize(GTK_WINDOW(jshostGetWindow()->window), 300, 200);
    ASSERT_TRUE(testwait::pumping([] { return hostPixel(20, 20) == 0x0000ff; }))
        << jshostGetWindow()->window->allocation.width << "x"
        << jshostGetWindow()->window->allocation.height;
    GdkWindow* window = jshostGetWindow()->window->window;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    XTestFakeMotionEvent(display, -1, x + 20, y + 20, 0);
    curPage = 0;
    {
        std::lock_guard lock(g_logMutex);
        g_glibLines.clear();
    }
    // The buttons a person would use, and a scroll each way.
    for (unsigned button : {1u, 3u, 2u, 1u, 1u, 1u, 4u, 5u, 6u, 7u, 1u}) {
        XTestFakeButtonEvent(display, button, True, 0);
        XTestFakeButtonEvent(display, button, False, 0);
    }
    XFlush(display);
    ASSERT_TRUE(testwait::pumping([&] { return winmgr.positions().size() == 7; }));
    EXPECT_EQ(winmgr.positions(), (std::vector<int>{1, 2, 3, 4, 0, 1, 2}));
    EXPECT_EQ(curPage, 2);
    for (const char* line : {"scroll dir=0", "scroll dir=1", "scroll dir=2", "scroll dir=3"})
        EXPECT_TRUE(glibLogged(line)) << line;
    EXPECT_TRUE(glibLogged("press -- time="));
    EXPECT_TRUE(glibLogged("SET SIPC -- time="));
    // Every button had been decided on before its release reached the window; a script run in
    // the page after that finds none of them there.
    EXPECT_EQ(hostEval("mouse.join(',')"), "");
}

TEST(ScriptHost, ARepaintOfThePageExposesTheView) {
    gtk_window_resize(GTK_WINDOW(jshostGetWindow()->window), 300, 200);
    ASSERT_TRUE(testwait::pumping([] { return hostPixel(20, 20) == 0x0000ff; }));
    {
        std::lock_guard lock(g_logMutex);
        g_glibLines.clear();
    }
    hostEval("document.body.style.background = 'rgb(255, 0, 0)'; 1");
    EXPECT_TRUE(testwait::pumping([] { return glibLogged("+++++expose here"); }));
    EXPECT_TRUE(testwait::pumping([] { return hostPixel(20, 20) == 0xff0000; }));
    hostEval("document.body.style.background = ''; 1");
    EXPECT_TRUE(testwait::pumping([] { return hostPixel(20, 20) == 0x0000ff; }));
}

TEST(ScriptHost, ThePageGetsTheChromesWebSettings) {
    EXPECT_EQ(hostEval("String(window.localStorage) + '|' + String(window.open('about:blank'))"),
              "null|null");
    char* settings = pagehost_get_settings(pWebView);
    EXPECT_STREQ(settings,
                 "{\"enable-scripts\":true,\"enable-page-cache\":false,"
                 "\"enable-html5-database\":false,\"enable-html5-local-storage\":false,"
                 "\"javascript-can-open-windows-automatically\":false,"
                 "\"enable-developer-extras\":false,\"enable-default-context-menu\":false}");
    g_free(settings);
}

TEST(ScriptHost, TheReducedBridgeLogsThroughGlib) {
    struct Row {
        const char* script;
        const char* result;
        const char* logged;
    } rows[] = {
        {"typeof nativeBridge.setWinParams", "function", nullptr},
        {"typeof nativeBridge.setWinParams(1)", "undefined",
         "+++++jsbindingsMethod_setDialogParams"},
        {"typeof nativeBridge.setIntSipcProperty('a', 'b', '1')", "undefined",
         "Bad Params - expect src, name and value"},
        {"typeof nativeBridge.setIntSipcProperty('com.vexo33.none', 'b', 1)", "undefined", nullptr},
        {"nativeBridge.logInfo('ev', 'p=1', 'text')", "undefined", "ev : text : p=1"},
        {"nativeBridge.logWarn('x')", "undefined", "js-log-invalid :  : nparams=1,level=warn"},
        {"nativeBridge.logDbgNum(12, 'numbered')", "undefined", "numbered"},
        {"nativeBridge.logDbg('a', 1, true)", "undefined", "a1.000000true"},
        {"typeof nativeBridge.dismissMe", "undefined", nullptr},
        {"JSON.stringify(nativeBridge.getScreenSize())", "{\"width\":600,\"height\":800}", nullptr},
        {"nativeBridge.flash(1, 2)", "undefined", "bad-params : expect 5 params : "},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(hostEval(r.script), r.result) << r.script;
        if (r.logged) {
            EXPECT_TRUE(glibLogged(r.logged)) << r.script;
        }
    }
}

TEST(ScriptHost, ThePagesBridgeCallsReachTheBusWithTheirArguments) {
    Service winmgr("com.vexo33.winmgr");
    EXPECT_EQ(hostEval("typeof nativeBridge.setIntSipcProperty('com.vexo33.winmgr', "
                       "'appPosition', 3)"),
              "undefined");
    EXPECT_EQ(winmgr.positions(), std::vector<int>{3});
}

TEST(ScriptHost, FlashTriggersCarryNoFlags) {
    Display* observer = XOpenDisplay(nullptr);
    ASSERT_NE(observer, nullptr);
    XSelectInput(observer, DefaultRootWindow(observer), SubstructureNotifyMask);
    XSync(observer, False);
    ASSERT_TRUE(testwait::pumping([] { return jshostGetWindow()->window->window != nullptr; }));
    hostEval("nativeBridge.createFlashTrigger(1, 2, 3, 4, 5, 6, 7, 8, 9)");
    hostEval("nativeBridge.createFlashTrigger(1, 2, 3)");
    XSync(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), False);
    XSync(observer, False);
    std::vector<std::vector<unsigned char>> triggers;
    while (XPending(observer)) {
        XEvent event;
        XNextEvent(observer, &event);
        if (event.type != ClientMessage) continue;
        char* name = XGetAtomName(observer, event.xclient.message_type);
        const auto* b = reinterpret_cast<const unsigned char*>(event.xclient.data.b);
        if (std::string(name) == "vexo33_create_trigger") triggers.emplace_back(b, b + 20);
        XFree(name);
    }
    XCloseDisplay(observer);
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0][6], 5);   // x
    EXPECT_EQ(triggers[0][12], 8);  // h
    EXPECT_EQ(triggers[0][14], 0);  // no flags
    EXPECT_EQ(triggers[1][2], 3);   // wait time-out
    EXPECT_EQ(triggers[1][4], 0);   // after-damage time-out not read with 3 arguments
}

TEST(ScriptHost, LocaleChangesAreReceivedAndDropped) {
    Service locale("com.vexo33.locale");
    std::string before = hostEval("got.length");
    SipcCreateAndSendEventWithParameters(locale.handle(), "localeChange", "%s", "de_DE");
    EXPECT_TRUE(testwait::pumping([] { return glibLogged("event localeChange received"); }));
    EXPECT_EQ(hostEval("got.length"), before);
}

}  // namespace

// The engine's own allocations are told apart by their callers, so allocation stacks are walked
// in full: the engine is built without frame pointers, and the quick walk stops inside it.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

// Kept by the engine for the process's life where the leak checker does not look: each global
// object's start-up strings, the names it interns and the code its compiler thread links; and
// what the font libraries keep. Anything else, GTK's and the engine's allocations on our behalf
// included, is reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:JSC::JSGlobalObject::init\nleak:WTF::AtomStringImpl::add\n"
           "leak:JSC::LinkBuffer::linkCode\n" QZ_FONT_LIBRARY_LEAKS;
}

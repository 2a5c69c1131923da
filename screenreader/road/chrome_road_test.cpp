// The screen reader and the system chrome, two processes on one private bus: the chrome shows a
// case window whose page answers the reader's widget queries; the reader lists, queries and reads
// its widgets and a speech service speaks them through the speech engine.
// GoogleTest before Xlib, whose None macro would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <private_bus.h>

#include "TestSkip.h"
#include "TestWaitGlib.h"
#include "pagehost_env.h"
#include "road_util.h"
#include "scripted_wm.h"
#include "speech_service.h"
#include "sr_test_host.h"
#include "srfocus.h"
#include "srhost.h"
#include "srreadout.h"
#include "srspeech.h"
#include "xvfb_server.h"
#include "zelm.h"

namespace {

// The chrome's case, and its window's nice name: the window-hint library writes the case name
// with "-" for "_".
constexpr const char* kCase = "wifi_wizard_dialog";
constexpr const char* kCaseHint = "FLUVAN:wifi-wizard-dialog";
constexpr const char* kMessage = "Wireless is off";
constexpr const char* kButton = "Turn on wireless";

// The case's page: it shows itself once loaded and loads its interrogate scripts when the chrome
// asks (the device's pages do the same).
constexpr const char* kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>
var Fluvan = { loadInterrogateFiles: function (name) {
  var pending = 2;
  ['interrogate.js', 'interrogate_' + name + '.js'].forEach(function (file) {
    var script = document.createElement('script');
    script.async = false;  // in order: the case's script fills in what the common one defines
    script.src = 'javascripts/' + file;
    script.onload = function () { if (--pending === 0) nativeBridge.setInterrogateFilesLoaded(); };
    document.head.appendChild(script);
  });
} };
window.addEventListener('load', function () { nativeBridge.showMe(); });
</script></head>
<body style="margin:0">
<p id="message" style="position:absolute;left:20px;top:40px;width:400px;height:30px">Wireless is off</p>
<button id="turnOn" style="position:absolute;left:20px;top:200px;width:300px;height:60px">Turn on wireless</button>
</body></html>
)";

// The common interrogate script: the widgets of the case's list, described from the page, by the
// query's mode.
constexpr const char* kInterrogate = R"(
var Test = {
  widgetIds: [],
  describe: function (element) {
    var box = element.getBoundingClientRect();
    var button = element.tagName === 'BUTTON';
    return { name: element.id, value: '', is_enabled: !element.disabled, is_visible: true,
             position: { left: Math.round(box.left), top: Math.round(box.top) },
             size: { width: Math.round(box.width), height: Math.round(box.height) },
             accessibility_data: { accessible: true, 'aria-role': button ? 'button' : 'label',
                                   'aria-label': element.textContent } };
  },
  handleQuery: function (text) {
    var query = JSON.parse(text);
    var widgets = Test.widgetIds.map(function (id) {
      return Test.describe(document.getElementById(id)); });
    if (query.mode === 'list_widgets')
      return { widgets: widgets.map(function (w) { return w.name; }) };
    if (query.mode === 'query_widgets')
      return { properties: widgets.filter(function (w) { return w.name === query.widget; }) };
    return { all_widget_properties: widgets };
  }
};
)";

// The case's own interrogate script: which elements are its widgets.
constexpr const char* kCaseInterrogate = "Test.widgetIds = ['message', 'turnOn'];\n";

void writeCasePages() {
    std::string pages = "/usr/share/webkit-1.0/fluvan/";
    srtest::writeDeviceFile(pages + kCase + ".html", kPage);
    srtest::writeDeviceFile(pages + "javascripts/interrogate.js", kInterrogate);
    srtest::writeDeviceFile(pages + "javascripts/interrogate_" + kCase + ".js", kCaseInterrogate);
}

// A top-level window whose title holds the piece and which is mapped; 0 when there is none.
Window mappedWindowWith(Display* display, const std::string& piece) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        XWindowAttributes a{};
        if (XFetchName(display, children[i], &title) && title &&
            std::string(title).find(piece) != std::string::npos &&
            XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
        if (title) XFree(title);
    }
    if (children) XFree(children);
    return found;
}

// Waits, on the X server's events, until such a window is mapped (a hang guard only bounds the
// wait); 0 when none was.
Window waitForWindow(Display* display, const std::string& piece) {
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    Window found = 0;
    testwait::untilStepping([&] { return (found = mappedWindowWith(display, piece)) != 0; },
                            [display] {
                                // The next change below the root (or a short while) before the
                                // next look.
                                pollfd p{ConnectionNumber(display), POLLIN, 0};
                                if (!XPending(display)) poll(&p, 1, 100);
                                while (XPending(display)) {
                                    XEvent ev;
                                    XNextEvent(display, &ev);
                                }
                            });
    return found;
}

// The peers, started once for the program: a private bus (every handle opened after it is on
// it), a private X server, the window manager's list (scripted: the platform has none), the speech
// service and the chrome's process with its case window.
struct Peers {
    sipc_testing::PrivateBus bus;
    devmodels::XvfbServer xvfb{"600x800x24", "150"};
    Display* display = nullptr;
    std::unique_ptr<srroad::ScriptedWindowManager> wm;
    std::unique_ptr<srroad::SpeechService> speech;
    pid_t chrome = -1;
    Window caseWindow = 0;

    Peers() {
        if (!xvfb.ok()) return;
        display = XOpenDisplay(nullptr);
        if (!display) return;
        writeCasePages();
        pagehosttest::useBuildPageHost();
        wm = std::make_unique<srroad::ScriptedWindowManager>();  // on the private bus
        speech = std::make_unique<srroad::SpeechService>(srtest::kHostService);
        chrome = sipc_testing::spawn(SRROAD_CHROME_HOST, {kCase});
        caseWindow = waitForWindow(display, kCaseHint);
    }

    // Asks the chrome to stop; its exit status (0 when it ended cleanly).
    int stopChrome() {
        if (chrome <= 0) return -1;
        kill(chrome, SIGTERM);
        int status = sipc_testing::waitExit(
            chrome, static_cast<int>(std::chrono::milliseconds(testwait::kHangGuard).count()));
        chrome = -1;
        return status;
    }
};

Peers* g_peers = nullptr;

Peers& peers() {
    if (!g_peers) g_peers = new Peers();  // lives to the program's end, like the bus handles
    return *g_peers;
}

// Stops the chrome after the last test: it must end cleanly (no crash, no sanitizer report).
class ChromeProcess : public ::testing::Environment {
  public:
    void TearDown() override {
        if (g_peers) {
            if (g_peers->wm) g_peers->wm->joinAnswers();
            EXPECT_EQ(g_peers->stopChrome(), 0) << "the chrome's process did not end cleanly";
        }
    }
};
const auto* g_chromeProcess = ::testing::AddGlobalTestEnvironment(new ChromeProcess);

// Whether the case's page has loaded and answers: the window shows before its page does, and
// a query that reaches the page before it loaded finds none of its widgets.
bool pageAnswers() {
    ZELMWindowList list{};
    getAllVisibleWindowInfo(&list);
    uint32_t request = list.count == 1 ? queryWidgets(list.windows[0], "turnOn", 1) : 0;
    deleteZELMWindows(&list);
    return request != 0 && testwait::pumping([&] { return srroad::answered(request); }) &&
           srroad::queriedNames(srroad::answerTo(request)) == "turnOn";
}

class ScreenReaderWithChrome : public ::testing::Test {
  protected:
    void SetUp() override {
        Peers& p = peers();
        if (!srtest::useCatalogues()) QZ_SKIP_UNLESS_INSTALLED("no en_US.UTF-8 locale");
        ASSERT_TRUE(p.xvfb.ok());
        ASSERT_NE(p.display, nullptr);
        ASSERT_TRUE(p.speech->ready());
        ASSERT_NE(p.caseWindow, 0u) << "the chrome's case window was not shown";
        srroad::startReader();
        p.wm->list("[" + srroad::windowRecord(p.display, p.caseWindow) + "]");
        static bool loaded = false;
        if (!loaded) {
            loaded = testwait::untilStepping([] { return pageAnswers(); }, [] {});
        }
        ASSERT_TRUE(loaded) << "the case's page never answered a query";
    }
    void TearDown() override {
        peers().wm->joinAnswers();
        srroad::stopReader();
    }
};

TEST_F(ScreenReaderWithChrome, CaseWindowIsListedAndItsPageAnswersAWidgetQuery) {
    Peers& p = peers();
    // The window list: the chrome's case window, owned by the chrome, named by its case.
    ZELMWindowList list{};
    getAllVisibleWindowInfo(&list);
    ASSERT_EQ(list.count, 1);
    const ZELMWindow* window = list.windows[0];
    EXPECT_EQ(window->backend, ZELM_BACKEND_FLUVAN) << window->title;
    EXPECT_STREQ(window->backendService, "com.vexo33.fluvan");
    EXPECT_STREQ(window->niceName, "wifi-wizard-dialog") << window->title;
    EXPECT_EQ(window->windowId, static_cast<uint32_t>(p.caseWindow));

    // A query of the button goes to the chrome, which runs it in the case's page; the answer
    // comes back matched to its request, with the button alone.
    uint32_t request = queryWidgets(window, "turnOn", 1);
    deleteZELMWindows(&list);
    ASSERT_NE(request, 0u);
    ASSERT_TRUE(testwait::pumping([&] { return srroad::answered(request); }));
    std::string answer = srroad::answerTo(request);
    EXPECT_EQ(srroad::queriedNames(answer), "turnOn");
    EXPECT_NE(answer.find(kButton), std::string::npos) << answer;
}

TEST_F(ScreenReaderWithChrome, FocusMoveInTheCaseWindowIsReadOutAndSpoken) {
    Peers& p = peers();
    // The reader resumes: it lists the windows and asks the chrome for the case's widgets.
    srroad::postReaderEvent(SR_EVENT_RESUMED);
    ASSERT_TRUE(testwait::pumping([] { return isScreenWidgetsAvailable() == 1; }))
        << "status " << getScreenReaderStatus();
    ScreenReaderInfo* info = getScreenReaderInfo();
    std::string names;
    for (int i = 0; i < info->accessibleCount; ++i)
        names += std::string(i ? "," : "") + info->accessibleWidgets[i]->name;
    ASSERT_EQ(names, "message,turnOn");
    for (int i = 0; i < info->accessibleCount; ++i)
        EXPECT_EQ(info->accessibleWidgets[i]->windowId, static_cast<uint32_t>(p.caseWindow));

    // Focus starts on the message and moves on to the button, which is read out: the request's
    // SSML is spoken by the engine, and the words spoken are the button's.
    setFocusOnApplicationWidget(0);
    AccessibleWidget* first = getCurrentWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "message");
    EXPECT_NE(srtest::readoutOf(first).find(kMessage), std::string::npos);
    AccessibleWidget* moved = getNextWidget();
    ASSERT_NE(moved, nullptr);
    ASSERT_STREQ(moved->name, "turnOn");
    std::string readout = srtest::readoutOf(moved);
    EXPECT_EQ(readout.rfind(kButton, 0), 0u) << readout;
    srroad::Utterance last = srroad::readOutAndHear(*p.speech, readout);
    ASSERT_TRUE(last.wellFormed);
    EXPECT_EQ(last.playbackText, readout);
    EXPECT_GT(last.samples, 0u) << last.document;
    EXPECT_EQ(last.words, srroad::wordsOf(readout)) << last.document;
}

}  // namespace

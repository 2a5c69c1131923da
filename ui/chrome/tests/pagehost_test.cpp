// Pages shown by the page host: a page's CSS drawn into the case window (read back from the X
// server), bridge calls from a page's script, pages the view navigates to, the bridge socket's
// checks, and the ends of web processes and of the page host.
#include <fluvan.h>
#include <gtest/gtest.h>
#include <pagehost.h>

// X11 after the test framework: its macros (None, Bool) would clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestWait.h"
#include "chrome_env.h"
#include "jsutils.h"
#include "loopback_server.h"
#include "pagehost_process.h"

namespace {

using chrometest::pumpUntil;
using chrometest::webProcesses;
using chrometest::webProcessesSettled;
using chrometest::webProcessOf;

constexpr const char* kBarPage = R"(<!DOCTYPE html>
<html><head><style>
html, body { margin: 0; padding: 0; background: #ffffff; }
#bar { height: 60px; width: 100%; background: rgb(200, 30, 40); }
</style></head><body><div id="bar"></div></body></html>
)";

// The colour of a pixel of a window as the X server has it, as 0xRRGGBB (or -1).
long pixelOf(GtkWidget* window, int x, int y) {
    if (!window || !window->window) return -1;
    Display* display = GDK_WINDOW_XDISPLAY(window->window);
    XImage* image =
        XGetImage(display, GDK_WINDOW_XID(window->window), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return -1;
    long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return pixel;
}

// A bar of the page, loaded and shown at 200x100; nullptr when it did not load.
FluvanCase* shownBar(const char* name, const char* html) {
    chrometest::writeHtmlPage(name, html);
    if (fluvanConfigureBar(name, nullptr, nullptr, 2, nullptr) != 1) return nullptr;
    FluvanCase* c = fluvanCaseGetByName(name);
    if (!c || !chrometest::waitForPage(name)) return nullptr;
    gtk_window_resize(GTK_WINDOW(c->window), 200, 100);
    gtk_widget_show_all(c->window);
    return c;
}

TEST(PageHost, APageWithCssDrawsItsBarIntoTheCaseWindow) {
    FluvanCase* c = shownBar("painted_bar", kBarPage);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return pixelOf(c->window, 20, 20) == 0xc81e28; }))
        << std::hex << pixelOf(c->window, 20, 20);
    EXPECT_TRUE(pumpUntil([&] { return pixelOf(c->window, 20, 80) == 0xffffff; }))
        << std::hex << pixelOf(c->window, 20, 80);
    fluvanCaseRemove("painted_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

constexpr const char* kButtonPage = R"(<!DOCTYPE html>
<html><head><style>
html, body { margin: 0; padding: 0; background: #ffffff; }
#b { position: absolute; left: 0; top: 0; width: 120px; height: 60px; border: 0;
     background: rgb(0, 0, 255); }
</style></head><body>
<button id="b" onclick="var v = nativeBridge.getIntSipcProperty('com.vexo33.counter', 'count');
  nativeBridge.setWindowTitle('got ' + (v + 1));">count</button>
</body></html>
)";

// A service whose integer property "count" is 41 and remembers who asked for what.
class Counter {
  public:
    Counter() : handle_(SipcOpen("com.vexo33.counter")) {
        SipcRegisterIntProperty(handle_, "count", &Counter::get, nullptr, this);
        SipcStartListener(handle_);
    }
    ~Counter() { SipcClose(handle_); }
    int asked() const { return asked_; }

  private:
    static SipcStatus get(SipcHandleStruct*, const char* name, int* value, void* data) {
        if (g_strcmp0(name, "count") == 0) ++static_cast<Counter*>(data)->asked_;
        *value = 41;
        return 0;
    }
    SipcHandleStruct* handle_;
    std::atomic<int> asked_{0};
};

void clickAt(GtkWidget* window, int x, int y) {
    int ox = 0, oy = 0;
    gdk_window_get_origin(window->window, &ox, &oy);
    Display* display = GDK_WINDOW_XDISPLAY(window->window);
    XTestFakeMotionEvent(display, -1, ox + x, oy + y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
}

TEST(PageHost, AButtonsScriptCallsTheBridgeAndGetsItsValue) {
    Counter counter;
    FluvanCase* c = shownBar("button_bar", kButtonPage);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return pixelOf(c->window, 30, 30) == 0x0000ff; }));
    clickAt(c->window, 30, 30);
    EXPECT_TRUE(pumpUntil([&] {
        return g_strcmp0(gtk_window_get_title(GTK_WINDOW(c->window)), "got 42") == 0;
    })) << gtk_window_get_title(GTK_WINDOW(c->window));
    EXPECT_EQ(counter.asked(), 1);
    fluvanCaseRemove("button_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// A page that tries the bridge, then names itself.
constexpr const char* kForeignPage = R"(<!DOCTYPE html><html><head><script>
try { nativeBridge.setWindowTitle('taken over'); } catch (e) {}
document.title = 'elsewhere';
</script></head><body></body></html>
)";

std::string pagesFolder() {
    return chrometest::testRoot() + "/usr/share/webkit-1.0/fluvan/";
}

std::string fileUri(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}

// Navigations the page host refused (each is logged by this process).
size_t refusals() {
    return chrometest::logLinesWith("def:pagehost-refused:").size();
}

// The case's page is still the one it loaded, with its bridge.
void expectStayed(const char* name, const std::string& uri, const std::string& row) {
    EXPECT_EQ(chrometest::pageEval(name, "location.href"), uri) << row;
    EXPECT_EQ(chrometest::pageEval(name, "typeof nativeBridge"), "object") << row;
    EXPECT_EQ(chrometest::pageEval(name, "nativeBridge.setWindowTitle('still'); 'ok'"), "ok")
        << row;
}

// A case page whose script goes elsewhere: the page host refuses it before it loads, so the
// page stays with its bridge and nothing elsewhere is read. Only pages of its own folder (by
// their real paths, query and fragment as they like) are shown.
TEST(PageHost, ACasePageNeverLeavesItsFolder) {
    pagehosttest::LoopbackServer server(kForeignPage);
    std::string outside = chrometest::testRoot() + "/outside/";
    chrometest::writeRootFile("/outside/foreign.html", kForeignPage);
    chrometest::writeRootFile("/outside/roaming_bar.html", kForeignPage);
    chrometest::writeHtmlPage("neighbour", "<!DOCTYPE html><title>neighbour</title>");
    std::string outLink = pagesFolder() + "out_link.html";
    std::string inLink = outside + "in_link.html";
    unlink(outLink.c_str());
    unlink(inLink.c_str());
    ASSERT_EQ(symlink((outside + "foreign.html").c_str(), outLink.c_str()), 0);
    ASSERT_EQ(symlink((pagesFolder() + "neighbour.html").c_str(), inLink.c_str()), 0);
    auto go = [](const std::string& target) { return "location.href = '" + target + "'"; };
    const struct {
        const char* name;
        std::string script;
    } rows[] = {
        {"loopback HTTP", go(server.url())},
        {"another folder", go(fileUri(outside + "foreign.html"))},
        {"a page of that name elsewhere, with a query and fragment",
         go(fileUri(outside + "roaming_bar.html") + "?from=bar#top")},
        {"escaped slashes that climb out",
         go("file://" + pagesFolder() + "..%2F..%2F..%2F..%2Foutside%2Fforeign.html")},
        {"a link out of the folder", go(fileUri(outLink))},
        {"a link into the folder", go(fileUri(inLink))},
        {"a file of another host", go("file://elsewhere" + pagesFolder() + "neighbour.html")},
        {"about:blank", go("about:blank")},
        {"about:srcdoc", go("about:srcdoc")},
        {"a data: document", go("data:text/html,<title>elsewhere</title>")},
        {"a blob: document",
         "location.href = URL.createObjectURL(new Blob(['<title>elsewhere</title>'], "
         "{type: 'text/html'}))"},
    };
    for (const auto& row : rows) {
        chrometest::writePage("roaming_bar", "");
        ASSERT_EQ(fluvanConfigureBar("roaming_bar", nullptr, "roaming", 2, nullptr), 1);
        ASSERT_TRUE(chrometest::waitForPage("roaming_bar"));
        std::string uri = chrometest::pageEval("roaming_bar", "location.href");
        size_t before = refusals();
        std::string script = row.script + "; 'going'";
        ASSERT_EQ(chrometest::pageEval("roaming_bar", script.c_str()), "going") << row.name;
        // The page stays, or (a frame's own markup asked for by the page) comes back at once.
        EXPECT_TRUE(pumpUntil([&] {
            return refusals() > before &&
                   chrometest::pageEval("roaming_bar", "location.href") == uri &&
                   chrometest::pageEval("roaming_bar", "typeof nativeBridge") == "object";
        })) << row.name;
        expectStayed("roaming_bar", uri, row.name);
        std::string open = "String(window.open('" + server.url() + "'))";
        EXPECT_EQ(chrometest::pageEval("roaming_bar", open.c_str()), "null") << row.name;
        fluvanCaseRemove("roaming_bar");
        chrometest::keepChromeAlive();
        chrometest::pumpIdle();
    }
    EXPECT_EQ(server.requests(), 0);

    // A page of the folder, with a query and a fragment: shown, with its bridge.
    chrometest::writePage("roaming_bar", "");
    ASSERT_EQ(fluvanConfigureBar("roaming_bar", nullptr, "roaming", 2, nullptr), 1);
    ASSERT_TRUE(chrometest::waitForPage("roaming_bar"));
    std::string neighbour = fileUri(pagesFolder() + "neighbour.html") + "?from=bar#top";
    ASSERT_EQ(chrometest::pageEval("roaming_bar", (go(neighbour) + "; 'going'").c_str()), "going");
    EXPECT_TRUE(pumpUntil([&] {
        return chrometest::pageEval("roaming_bar", "document.title") == "neighbour" &&
               chrometest::pageEval("roaming_bar", "typeof nativeBridge") == "object";
    }));
    EXPECT_EQ(chrometest::pageEval("roaming_bar", "location.href"), neighbour);
    fluvanCaseRemove("roaming_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// Links clicked on a case page (real clicks): one to loopback HTTP and one to a new window
// are refused before anything loads; the server never hears of them.
TEST(PageHost, ALinkClickedOnACasePageLeavesItWhereItIs) {
    pagehosttest::LoopbackServer server(kForeignPage);
    for (const char* target : {"", "_blank"}) {
        std::string html =
            "<!DOCTYPE html><html><head><style>html, body { margin: 0; padding: 0; }\n"
            "#l { position: absolute; left: 0; top: 0; width: 120px; height: 60px;\n"
            "     display: block; background: rgb(0, 0, 255); }</style></head><body>\n"
            "<a id=\"l\" href=\"" +
            server.url() + "\" target=\"" + target + "\">go</a></body></html>\n";
        FluvanCase* c = shownBar("link_bar", html.c_str());
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return pixelOf(c->window, 30, 30) == 0x0000ff; }));
        std::string uri = chrometest::pageEval("link_bar", "location.href");
        size_t before = refusals();
        clickAt(c->window, 30, 30);
        EXPECT_TRUE(pumpUntil([&] { return refusals() > before; })) << target;
        expectStayed("link_bar", uri, target);
        EXPECT_EQ(server.requests(), 0) << target;
        fluvanCaseRemove("link_bar");
        chrometest::keepChromeAlive();
        chrometest::pumpIdle();
    }
}

// What a remote script would do if it ran in a case page.
constexpr const char* kRemoteScript =
    "window.remoteRan = true; try { nativeBridge.setWindowTitle('remote'); } catch (e) {}";

// Frames of a case page: one of loopback HTTP is refused like any page elsewhere. One of the
// page's own markup (srcdoc) runs as the page's own code, in the page's origin: it has no
// bridge of its own but reaches the page's through its parent; a script it includes from
// elsewhere is refused like the page's.
TEST(PageHost, OnlyTheMainFrameOfACasePageHasTheBridge) {
    pagehosttest::LoopbackServer server(kRemoteScript);
    std::string frame = "<script src='" + server.url() +
                        "'></script><script>parent.frameSaw = [typeof "
                        "nativeBridge, typeof window.fluvanId, typeof parent.nativeBridge, typeof "
                        "window.remoteRan].join();</script>";
    std::string html = "<!DOCTYPE html><html><body><iframe src=\"" + server.url() +
                       "\"></iframe>\n<iframe srcdoc=\"" + frame + "\"></iframe></body></html>\n";
    chrometest::clearLog();
    chrometest::writeHtmlPage("framed_bar", html);
    ASSERT_EQ(fluvanConfigureBar("framed_bar", nullptr, nullptr, 2, nullptr), 1);
    ASSERT_TRUE(chrometest::waitForPage("framed_bar"));
    EXPECT_TRUE(pumpUntil([&] {
        return chrometest::pageEval("framed_bar", "String(window.frameSaw)") != "undefined";
    }));
    EXPECT_EQ(chrometest::pageEval("framed_bar", "String(window.frameSaw)"),
              "undefined,undefined,object,undefined");
    EXPECT_TRUE(pumpUntil([&] { return refusals() > 0; }));
    EXPECT_EQ(chrometest::pageEval("framed_bar", "typeof nativeBridge"), "object");
    EXPECT_EQ(server.requests(), 0);
    fluvanCaseRemove("framed_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// A case page that includes a script, a style, an image, a font and a sound from a server
// ("{http}" in the markup) and asks it by fetch, XHR, WebSocket ("{ws}") and a worker's fetch;
// it notes how each one ended.
// Scripts outside its folder, by a link in it and by escaped slashes, are refused too; its own
// files below its folder (a script and an image) load beside them.
constexpr const char* kFetchingPage = R"html(<!DOCTYPE html><html><head><script>
window.settled = {};
function saw(kind, loaded) { settled[kind] = loaded ? 'loaded' : 'refused'; }
</script>
<script src="{http}script.js" onload="saw('script', 1)" onerror="saw('script')"></script>
<link rel="stylesheet" href="{http}style.css" onload="saw('style', 1)" onerror="saw('style')">
<style>@font-face { font-family: remote; src: url({http}font.woff); }</style>
<script src="own_script.js"></script>
<script src="linked_script.js" onload="saw('link', 1)" onerror="saw('link')"></script>
<script src="..%2F..%2F..%2F..%2Foutside%2Fforeign.js" onload="saw('climb', 1)"
        onerror="saw('climb')"></script>
</head><body>
<img src="{http}image.png" onload="saw('image', 1)" onerror="saw('image')">
<img src="own_image.svg" onload="saw('own image', 1)" onerror="saw('own image')">
<audio src="{http}audio.wav" preload="auto" oncanplay="saw('media', 1)"
       onerror="saw('media')"></audio>
<script>
const worker = new Worker(URL.createObjectURL(new Blob([
  "fetch('{http}worker').then(() => postMessage(1), () => postMessage(0));"])));
worker.onmessage = e => saw('worker', e.data);
[...document.fonts][0].load().then(() => saw('font', 1), () => saw('font'));
fetch('{http}fetch').then(() => saw('fetch', 1), () => saw('fetch'));
try {
  const x = new XMLHttpRequest();
  x.open('GET', '{http}xhr');
  x.onload = () => saw('xhr', 1);
  x.onerror = () => saw('xhr');
  x.send();
} catch (e) { saw('xhr'); }
try {
  const s = new WebSocket('{ws}socket');
  s.onopen = () => saw('websocket', 1);
  s.onerror = () => saw('websocket');
} catch (e) { saw('websocket'); }
</script></body></html>
)html";

// The page asking the server of the address (http://host:port/).
std::string fetchingPage(const std::string& url) {
    std::string html = kFetchingPage;
    for (const auto& [token, text] :
         {std::pair<std::string, std::string>{"{http}", url}, {"{ws}", "ws" + url.substr(4)}})
        for (size_t at = html.find(token); at != std::string::npos; at = html.find(token, at))
            html.replace(at, token.size(), text);
    return html;
}

void killWebProcesses();

// Nothing from elsewhere reaches a case page's web process, nor the one it has after its first
// ended: every kind of request to a loopback server is refused before it leaves, so the server
// hears nothing and its script never runs; the page's own script and image load.
TEST(PageHost, ACasePageFetchesNothingFromOutsideItsFolder) {
    pagehosttest::LoopbackServer server(kRemoteScript);
    chrometest::writeRootFile("/usr/share/webkit-1.0/fluvan/own_script.js",
                              "window.ownRan = true; nativeBridge.setWindowTitle('up');");
    chrometest::writeRootFile("/usr/share/webkit-1.0/fluvan/own_image.svg",
                              "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
                              "<rect width='4' height='4'/></svg>");
    chrometest::writeRootFile("/outside/foreign.js", kRemoteScript);
    std::string link = pagesFolder() + "linked_script.js";
    unlink(link.c_str());
    ASSERT_EQ(symlink((chrometest::testRoot() + "/outside/foreign.js").c_str(), link.c_str()), 0);
    chrometest::writeHtmlPage("fetching_bar", fetchingPage(server.url()));
    ASSERT_EQ(fluvanConfigureBar("fetching_bar", nullptr, nullptr, 2, nullptr), 1);
    FluvanCase* c = fluvanCaseGetByName("fetching_bar");
    ASSERT_NE(c, nullptr);
    const char* kinds =
        "['script', 'style', 'font', 'image', 'own image', 'fetch', 'xhr', "
        "'websocket', 'media', 'worker', 'link', 'climb'].map(k => k + ':' + settled[k]).join()";
    for (const char* when : {"first", "after its web process ended"}) {
        if (when[0] != 'f') {
            gtk_window_set_title(GTK_WINDOW(c->window), "down");
            killWebProcesses();
        }
        EXPECT_TRUE(pumpUntil([&] {
            return g_strcmp0(gtk_window_get_title(GTK_WINDOW(c->window)), "up") == 0 &&
                   chrometest::pageEval("fetching_bar", kinds).find("undefined") ==
                       std::string::npos;
        })) << when
            << ": " << chrometest::pageEval("fetching_bar", kinds);
        EXPECT_EQ(chrometest::pageEval("fetching_bar", kinds),
                  "script:refused,style:refused,font:refused,image:refused,own image:loaded,"
                  "fetch:refused,xhr:refused,websocket:refused,media:refused,worker:refused,"
                  "link:refused,climb:refused")
            << when;
        EXPECT_EQ(server.requests(), 0) << when;
        EXPECT_EQ(chrometest::pageEval("fetching_bar", "String(window.remoteRan)"), "undefined")
            << when;
        EXPECT_EQ(chrometest::pageEval("fetching_bar", "String(window.ownRan)"), "true") << when;
    }
    fluvanCaseRemove("fetching_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// A bridge call whose argument is over the channel's limit fails alone: the page's bridge and
// every other page's keep working.
TEST(PageHost, AnOversizedBridgeCallFailsAloneAndTheBridgeStays) {
    chrometest::writePage("big_bar", "");
    chrometest::writePage("bystander_bar", "");
    ASSERT_EQ(fluvanConfigureBar("big_bar", nullptr, nullptr, 2, nullptr), 1);
    ASSERT_EQ(fluvanConfigureBar("bystander_bar", nullptr, nullptr, 3, nullptr), 1);
    ASSERT_TRUE(chrometest::waitForPage("bystander_bar"));
    chrometest::clearLog();
    std::string outcome = chrometest::pageEval(
        "big_bar",
        "try { nativeBridge.logInfo('big', 'call', 'x'.repeat(17 * 1024 * 1024)); 'sent' }"
        " catch (e) { String(e) }");
    EXPECT_NE(outcome.find("too large"), std::string::npos) << outcome;
    for (const char* name : {"big_bar", "bystander_bar"}) {
        std::string line =
            std::string("nativeBridge.logInfo('after', 'big', '") + name + "'); 'ok'";
        EXPECT_EQ(chrometest::pageEval(name, line.c_str()), "ok");
        EXPECT_EQ(chrometest::logLinesWith(std::string("def:after:big:") + name).size(), 1u);
    }
    fluvanCaseRemove("big_bar");
    fluvanCaseRemove("bystander_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// Runs fn with about `bytes` more of this thread's stack in use.
void withStackUsed(size_t bytes, const std::function<void()>& fn) {
    volatile char pad[16 * 1024];
    pad[0] = 1;
    if (bytes > sizeof pad)
        withStackUsed(bytes - sizeof pad, fn);
    else
        fn();
    pad[sizeof pad - 1] = pad[0];
}

// A bridge call served when this process's stack is nearly used up (as deep in calls nested in
// calls) is refused by the script engine: the chrome logs it with the engine's reason, and the
// same call a moment later runs.
TEST(PageHost, ABridgeCallTheScriptEngineRefusesIsLoggedWithItsReason) {
    struct rlimit stack {};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
    if (stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur > (64u << 20))
        GTEST_SKIP() << "the stack has no bound the script engine could take as its own";
    chrometest::writePage("deep_bar", "nativeBridge.setWindowTitle('up');");
    ASSERT_EQ(fluvanConfigureBar("deep_bar", nullptr, nullptr, 2, nullptr), 1);
    ASSERT_TRUE(chrometest::waitForPage("deep_bar"));
    GtkWidget* view = prvGetWebView(fluvanCaseGetByName("deep_bar")->window);
    constexpr const char* kCall =
        "(function () { try { nativeBridge.getScreenSize(); return 'ran'; }"
        " catch (e) { return 'threw ' + String(e); } })()";
    chrometest::clearLog();
    std::string outcome = "ran";
    size_t used = 0;
    // Deeper by 16 KB a round, until the engine refuses the call.
    for (; outcome == "ran" && used < stack.rlim_cur; used += 16 * 1024)
        withStackUsed(used, [&] {
            char* value = pagehost_eval(view, kCall);
            outcome = value ? value : "<no answer>";
            g_free(value);
        });
    EXPECT_EQ(outcome.rfind("threw", 0), 0u) << outcome << " at " << used;
    std::vector<std::string> lines = chrometest::logLinesWith("def:pagehost-bridge-refused:view=");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(",method=getScreenSize:the script engine did not run the call: "),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].find("it gave no reason"), std::string::npos) << lines[0];
    EXPECT_EQ(chrometest::pageEval("deep_bar", kCall), "ran");
    fluvanCaseRemove("deep_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

std::string framed(const char* json) {
    size_t n = strlen(json);
    std::string out{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                    static_cast<char>(n >> 8), static_cast<char>(n)};
    return out + json;
}

bool hasField(const pagechan::Json& reply, const char* key) {
    return reply && cJSON_GetObjectItemCaseSensitive(reply.get(), key);
}

// A connection to the bridge socket that is not a greeted web process is closed unanswered;
// one greeted with the token is answered (the socket is the live page host's: one of a page
// host that ended closes every connection).
TEST(PageHost, TheBridgeSocketClosesConnectionsThatDoNotGreetWithTheToken) {
    chrometest::writePage("socket_bar", "");
    ASSERT_EQ(fluvanConfigureBar("socket_bar", nullptr, nullptr, 2, nullptr), 1);
    ASSERT_TRUE(chrometest::waitForPage("socket_bar"));
    std::string path = pagehost::webSocketPath();
    ASSERT_FALSE(path.empty());
    FluvanCase* c = fluvanCaseGetByName("socket_bar");
    const char* call =
        R"({"op":"call","id":1,"page":1,"method":"setWindowTitle","args":["taken"]})";
    std::string hello = R"({"op":"hello","token":")" + pagehost::webToken() + "\"}";
    const struct {
        const char* name;
        std::string bytes;
        bool greeted;
    } rows[] = {
        {"no token", framed(R"({"op":"hello"})"), false},
        {"a wrong token", framed(R"({"op":"hello","token":"0123456789abcdef0123456789abcdef"})"),
         false},
        {"a request before the greeting", framed(call), false},
        {"an over-long length", std::string("\xff\xff\xff\xff{}", 6), false},
        {"the token", framed(hello.c_str()) + framed(call), true},
    };
    for (const auto& r : rows) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(send(fd, r.bytes.data(), r.bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(r.bytes.size()));
        std::string answer;
        bool closed = false;
        pagechan::Framer framer;
        pagechan::Json reply;
        // Closed, or (with the token) answered: the call names no page of the connection.
        EXPECT_TRUE(pumpUntil([&] {
            char buffer[256];
            ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) answer.append(buffer, static_cast<size_t>(n));
            if (n > 0) framer.append(buffer, static_cast<size_t>(n));
            closed = n == 0;
            if (!reply) reply = framer.next();
            return closed || (r.greeted && reply);
        })) << r.name;
        EXPECT_EQ(closed, !r.greeted) << r.name;
        EXPECT_EQ(answer.empty(), !r.greeted) << r.name;
        EXPECT_EQ(hasField(reply, "exception"), r.greeted) << r.name;
        close(fd);
    }
    EXPECT_STRNE(gtk_window_get_title(GTK_WINDOW(c->window)), "taken");
    EXPECT_EQ(chrometest::pageEval("socket_bar", "typeof nativeBridge"), "object");
    fluvanCaseRemove("socket_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

int connectTo(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A hand-made web process's end of the bridge socket: requests go out from the test, the
// hosting process's own requests (into the page) get empty answers from a thread of its own,
// since the hosting process waits for them inside its answer to the test's request.
class HandMadeWeb {
  public:
    explicit HandMadeWeb(int fd) : fd_(fd), thread_([this] { serve(); }) {}
    ~HandMadeWeb() {
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    bool send(const std::string& json) {
        std::string bytes = framed(json.c_str());
        std::lock_guard<std::mutex> lock(writing_);
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // The replies come so far.
    std::deque<pagechan::Json> takeReplies() {
        std::lock_guard<std::mutex> lock(receiving_);
        return std::exchange(replies_, {});
    }
    // Sends a request and waits for its reply (this process serves it meanwhile).
    pagechan::Json ask(const std::string& json) {
        if (!send(json)) return nullptr;
        pagechan::Json reply;
        pumpUntil([&] {
            std::lock_guard<std::mutex> lock(receiving_);
            if (!replies_.empty()) {
                reply = std::move(replies_.front());
                replies_.pop_front();
            }
            return reply || ended_;
        });
        return reply;
    }

  private:
    void serve() {
        pagechan::Framer framer;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = recv(fd_, buffer, sizeof buffer, 0)) > 0) {
            framer.append(buffer, static_cast<size_t>(n));
            while (pagechan::Json message = framer.next()) {
                if (cJSON_GetObjectItemCaseSensitive(message.get(), "re")) {
                    std::lock_guard<std::mutex> lock(receiving_);
                    replies_.push_back(std::move(message));
                } else if (cJSON_GetObjectItemCaseSensitive(message.get(), "id")) {
                    send("{\"re\":" + std::to_string(pagechan::intField(message.get(), "id")) +
                         "}");
                }
            }
        }
        std::lock_guard<std::mutex> lock(receiving_);
        ended_ = true;
    }
    int fd_;
    std::mutex writing_;
    std::mutex receiving_;
    std::deque<pagechan::Json> replies_;
    bool ended_ = false;
    std::thread thread_;
};

// A connection greeted with the token, as a web process's: it gets a page only when the page
// host confirms that it shows the page (here with the number the page's own process sent,
// caught on its way), and then only that page and the methods its bridge lists.
TEST(PageHost, AConnectionReachesOnlyItsOwnPageAndTheListedMethods) {
    chrometest::writePage("own_bar", "");
    chrometest::writePage("other_bar", "");
    ASSERT_EQ(fluvanConfigureBar("own_bar", nullptr, "own", 2, nullptr), 1);
    ASSERT_EQ(fluvanConfigureBar("other_bar", nullptr, "other", 3, nullptr), 1);
    ASSERT_TRUE(chrometest::waitForPage("own_bar"));
    ASSERT_TRUE(chrometest::waitForPage("other_bar"));
    FluvanCase* own = fluvanCaseGetByName("own_bar");
    FluvanCase* other = fluvanCaseGetByName("other_bar");
    pagechan::Peer::RequestHandler serve = pagehost::webRequestHandler();
    ASSERT_TRUE(serve);
    // The cleared window objects' requests: each forwarded, the page id of the last noted; or,
    // once a page is named, its request caught on its way.
    double lastPage = -1, catchPage = -1;
    std::string number;
    pagehost::setWebRequestHandler([&](pagechan::Peer& peer, const cJSON* r) -> pagechan::Json {
        if (g_strcmp0(pagechan::textField(r, "op"), "cleared") != 0) return serve(peer, r);
        double page = cJSON_GetNumberValue(cJSON_GetObjectItemCaseSensitive(r, "page"));
        if (page != catchPage) {
            lastPage = page;
            return serve(peer, r);
        }
        const char* n = pagechan::textField(r, "number");
        number = n ? n : "";
        return pagechan::Json(cJSON_CreateObject());
    });
    // A case's page id: the page cleared last when the case got a fresh context.
    auto reloadedPage = [&](const char* name, FluvanCase* c) {
        JSGlobalContextRef before = c->jsContext;
        chrometest::pageEval(name, "location.reload(); 'ok'");
        EXPECT_TRUE(pumpUntil([&] { return c->jsContext != before; })) << name;
        EXPECT_TRUE(chrometest::waitForPage(name)) << name;
        return lastPage;
    };
    double otherPage = reloadedPage("other_bar", other);
    double ownPage = reloadedPage("own_bar", own);
    ASSERT_GE(otherPage, 0);
    ASSERT_GE(ownPage, 0);
    catchPage = ownPage;
    chrometest::pageEval("own_bar", "location.reload(); 'ok'");
    EXPECT_TRUE(pumpUntil([&] { return !number.empty(); }));
    pagehost::setWebRequestHandler(serve);
    ASSERT_FALSE(number.empty());

    int fd = connectTo(pagehost::webSocketPath());
    ASSERT_GE(fd, 0);
    HandMadeWeb web(fd);
    ASSERT_TRUE(web.send("{\"op\":\"hello\",\"token\":\"" + pagehost::webToken() + "\"}"));
    auto cleared = [](double page, const std::string& n) {
        return "{\"op\":\"cleared\",\"id\":1,\"page\":" + std::to_string(page) + ",\"number\":\"" +
               n + "\"}";
    };
    // Another view's page, with a number its page never sent: refused.
    EXPECT_FALSE(hasField(web.ask(cleared(otherPage, std::string(32, '0'))), "bridge"));
    // The caught number names this view's page: the connection has it now.
    EXPECT_TRUE(hasField(web.ask(cleared(ownPage, number)), "bridge"));
    auto call = [](double page, const char* method, const char* args) {
        return "{\"op\":\"call\",\"id\":2,\"page\":" + std::to_string(page) + ",\"method\":\"" +
               method + "\",\"args\":" + args + "}";
    };
    const struct {
        const char* name;
        std::string request;
        bool served;
    } rows[] = {
        {"a listed method", call(ownPage, "logInfo", "[\"hand\",\"made\",\"call\"]"), true},
        {"an inherited method", call(ownPage, "__defineGetter__", "[\"x\",1]"), false},
        {"the constructor", call(ownPage, "constructor", "[]"), false},
        {"an own method of the prototype", call(ownPage, "hasOwnProperty", "[\"x\"]"), false},
        {"another view's page", call(otherPage, "setWindowTitle", "[\"taken\"]"), false},
        {"another view's live object",
         "{\"op\":\"liveGet\",\"id\":3,\"page\":" + std::to_string(otherPage) +
             ",\"object\":0,\"name\":\"x\"}",
         false},
    };
    chrometest::clearLog();
    for (const auto& row : rows) {
        pagechan::Json reply = web.ask(row.request);
        EXPECT_TRUE(reply) << row.name;
        EXPECT_EQ(hasField(reply, "value"), row.served) << row.name;
        EXPECT_EQ(hasField(reply, "exception"), !row.served) << row.name;
    }
    EXPECT_EQ(chrometest::logLinesWith("def:hand:made:call").size(), 1u);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(other->window)), "other");
    EXPECT_EQ(chrometest::pageEval("other_bar", "nativeBridge.setWindowTitle('fine'); 'ok'"), "ok");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(other->window)), "fine");
    fluvanCaseRemove("own_bar");
    fluvanCaseRemove("other_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// The page id of a view the page host shows, as the page host gives it.
double aShownPage() {
    pagechan::Json request(cJSON_CreateObject());
    cJSON_AddStringToObject(request.get(), "op", "pages");
    pagechan::Peer* control = pagehost::control();
    pagechan::Json reply = control ? control->call(std::move(request)) : nullptr;
    const cJSON* pages = cJSON_GetObjectItemCaseSensitive(reply.get(), "pages");
    const cJSON* page = cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(pages, 0), "page");
    return cJSON_IsNumber(page) ? page->valuedouble : -1;
}

// The answers a connection got to its cleared window objects (numbered from 1), in the order
// they came. One that came while a request sent before it had none yet was refused while that
// one waited; one that came when every request before it had its answer ended a wait of its own.
class ClearedAnswers {
  public:
    explicit ClearedAnswers(int requests) : answered_(static_cast<size_t>(requests) + 1) {}
    void take(const std::deque<pagechan::Json>& replies) {
        for (const auto& reply : replies) {
            int id = pagechan::intField(reply.get(), "re");
            bool expected = id >= 1 && id <= requests() && !answered_[static_cast<size_t>(id)];
            EXPECT_TRUE(expected) << "an answer to request " << id;
            EXPECT_TRUE(hasField(reply, "exception")) << id;
            EXPECT_FALSE(hasField(reply, "bridge")) << id;
            if (!expected) continue;
            if (id == firstUnanswered_) ++waits_;
            answered_[static_cast<size_t>(id)] = true;
            ++count_;
            while (firstUnanswered_ <= requests() &&
                   answered_[static_cast<size_t>(firstUnanswered_)])
                ++firstUnanswered_;
        }
    }
    int requests() const { return static_cast<int>(answered_.size()) - 1; }
    int count() const { return count_; }
    int waits() const { return waits_; }

  private:
    std::vector<bool> answered_;
    int firstUnanswered_ = 1;
    int count_ = 0;
    int waits_ = 0;
};

// A connection holding the token sends cleared window objects whose numbers no page sent, each
// once the one before the last has its answer: one at a time waits for the page host's answer
// while the main loop runs on, those that come meanwhile are refused at once, every one gets an
// answer and none a bridge, and a page opened while one waits gets its bridge from the same
// page host.
TEST(PageHost, ClearedWindowObjectsWhoseNumbersNeverComeLeaveTheMainLoopRunning) {
    // The page host's wait for a number that has not come: each wait here lasts at least that.
    constexpr auto kHostNumberWait = std::chrono::seconds(5);
    // A main loop that waited with it would stall that long; what else runs here meanwhile takes
    // far less, however loaded the machine.
    constexpr auto kLongestStall = std::chrono::seconds(3);
    constexpr int kRequests = 500;
    chrometest::writePage("asked_bar", "");
    ASSERT_EQ(fluvanConfigureBar("asked_bar", nullptr, nullptr, 2, nullptr), 1);
    ASSERT_TRUE(chrometest::waitForPage("asked_bar"));
    double page = aShownPage();
    ASSERT_GE(page, 0);
    pid_t host = pagehost::processId();
    int fd = connectTo(pagehost::webSocketPath());
    ASSERT_GE(fd, 0);
    HandMadeWeb web(fd);
    ASSERT_TRUE(web.send("{\"op\":\"hello\",\"token\":\"" + pagehost::webToken() + "\"}"));
    // The longest gap between two firings of a 100 ms timer of the main loop.
    chrometest::StallWatch ticks(std::chrono::milliseconds(100));
    const auto started = std::chrono::steady_clock::now();
    // Sent from a thread of their own, as a web process could, each once the one before the
    // last has its answer, so the main loop meets them one by one rather than in a single read.
    std::atomic<bool> sent{false};
    std::mutex answeredLock;
    std::condition_variable answersCame;
    int answered = 0;
    std::thread sender([&] {
        for (int i = 1; i <= kRequests; ++i) {
            std::unique_lock lock(answeredLock);
            if (!testwait::on(answersCame, lock, [&] { return answered + 2 >= i; })) break;
            lock.unlock();
            std::string number = std::to_string(i);
            number.insert(0, 32 - number.size(), 'f');
            web.send("{\"op\":\"cleared\",\"id\":" + std::to_string(i) +
                     ",\"page\":" + std::to_string(page) + ",\"number\":\"" + number + "\"}");
        }
        sent = true;
    });
    ClearedAnswers answers(kRequests);
    auto takeAnswers = [&] {
        answers.take(web.takeReplies());
        {
            std::lock_guard lock(answeredLock);
            answered = answers.count();
        }
        answersCame.notify_all();
    };
    // At least a second of the timer, and the answers of all but one that may wait still.
    bool allSent = pumpUntil([&] {
        takeAnswers();
        return sent && ticks.ticks() >= 10 && answers.count() >= kRequests - 1;
    });
    EXPECT_TRUE(allSent);
    if (!allSent) {
        shutdown(fd, SHUT_RDWR);
        std::lock_guard lock(answeredLock);
        answered = kRequests;  // the rest go nowhere at once
    }
    answersCame.notify_all();
    sender.join();
    EXPECT_LT(ticks.longest(), kLongestStall);
    // A page opened while one waits gets its bridge.
    chrometest::writePage("meanwhile_bar", "");
    ASSERT_EQ(fluvanConfigureBar("meanwhile_bar", nullptr, nullptr, 3, nullptr), 1);
    EXPECT_TRUE(chrometest::waitForPage("meanwhile_bar"));
    EXPECT_EQ(chrometest::pageEval("meanwhile_bar", "typeof nativeBridge.setWindowTitle"),
              "function");
    // The last wait ends too: no request goes unanswered.
    if (allSent) {
        EXPECT_TRUE(pumpUntil([&] {
            takeAnswers();
            return answers.count() == kRequests;
        }));
    }
    auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(answers.count(), kRequests);
    // The waits came one after another, each as long as the page host's wait at least.
    EXPECT_LE(answers.waits(), 1 + elapsed / kHostNumberWait) << answers.waits() << " waits";
    EXPECT_EQ(pagehost::processId(), host);
    fluvanCaseRemove("asked_bar");
    fluvanCaseRemove("meanwhile_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef context);

// A page that hands the bridge fresh functions again and again: those this process let go of
// are let go of by the page too, so the newest callback is always kept and called.
TEST(PageHost, APageHandingFreshCallbacksOverAndOverKeepsGettingCalled) {
    chrometest::writePage("fickle_bar", R"(var got = null, made = 0;
function register(n) {
  for (var i = 0; i < n; i++) {
    var k = made++;
    nativeBridge.registerClientParamsCallback(function (p) { got = k + ':' + p; });
  }
  return 'registered';
})");
    ASSERT_EQ(fluvanConfigureBar("fickle_bar", nullptr, nullptr, 2, nullptr), 1);
    FluvanCase* c = fluvanCaseGetByName("fickle_bar");
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(chrometest::pageEval("fickle_bar", "register(1500)"), "registered");
        // The callbacks replaced here are collected, and the page told.
        JSSynchronousGarbageCollectForDebugging(c->jsContext);
        chrometest::pumpIdle();
    }
    fluvanCaseUpdateClientParams(c, "{\"round\":3}", nullptr);
    EXPECT_TRUE(pumpUntil([] {
        return chrometest::pageEval("fickle_bar", "String(got)") == "4499:{\"round\":3}";
    })) << chrometest::pageEval("fickle_bar", "String(got)");
    fluvanCaseRemove("fickle_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// A view whose owner lets it go from the window-object callback itself: the page is not
// touched afterwards, and gets no bridge.
TEST(PageHost, AViewLetGoOfInItsWindowObjectCallbackIsNotTouchedAfterwards) {
    struct Owner {
        GtkWidget* view = nullptr;
        bool cleared = false;
    } owner;
    auto letGo = [](GtkWidget* view, JSGlobalContextRef, void* data) {
        auto* o = static_cast<Owner*>(data);
        o->cleared = true;
        o->view = nullptr;
        gtk_widget_destroy(view);
        g_object_unref(view);
    };
    owner.view = GTK_WIDGET(g_object_ref_sink(pagehost_new(letGo, &owner)));
    chrometest::writePage("let_go", "");
    std::string path = chrometest::testRoot() + "/usr/share/webkit-1.0/fluvan/let_go.html";
    ASSERT_EQ(pagehost_load_uri(owner.view, path.c_str()), 1);
    EXPECT_TRUE(pumpUntil([&] { return owner.cleared; }));
    EXPECT_EQ(owner.view, nullptr);
    chrometest::pumpIdle();
}

// The page host's command line, which every user can read, holds neither the bridge socket nor
// its token: they travel over the control connection.
TEST(PageHost, TheBridgeTokenStaysOffThePageHostsCommandLine) {
    chrometest::writePage("quiet_bar", "");
    ASSERT_EQ(fluvanConfigureBar("quiet_bar", nullptr, nullptr, 2, nullptr), 1);
    ASSERT_TRUE(chrometest::waitForPage("quiet_bar"));
    pid_t host = pagehost_process_id();
    ASSERT_GT(host, 0);
    std::ifstream in("/proc/" + std::to_string(host) + "/cmdline");
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(line.find("--control-fd"), std::string::npos);
    EXPECT_EQ(line.find("token"), std::string::npos) << line;
    EXPECT_EQ(line.find(pagehost::webSocketPath()), std::string::npos) << line;
    fluvanCaseRemove("quiet_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// Ends the page host's web processes, as a crash would, once they are settled.
void killWebProcesses() {
    ASSERT_TRUE(pumpUntil(webProcessesSettled));
    for (pid_t pid : webProcesses()) kill(pid, SIGKILL);
}

// A page whose script names its window through the bridge at every load.
constexpr const char* kTitledPage = "nativeBridge.setWindowTitle('up');";

// The web processes end (a crash, the out-of-memory killer), and then the page host itself:
// each time the existing window's page loads again, with its bridge.
TEST(PageHost, PagesComeBackWithTheirBridgesAfterTheirProcessesEnd) {
    FluvanCase* c = chrometest::titledBar("phoenix_bar", kTitledPage);
    ASSERT_NE(c, nullptr);
    gtk_window_set_title(GTK_WINDOW(c->window), "down");
    killWebProcesses();
    EXPECT_TRUE(pumpUntil(
        [c] { return g_strcmp0(gtk_window_get_title(GTK_WINDOW(c->window)), "up") == 0; }));
    EXPECT_EQ(chrometest::pageEval("phoenix_bar", "typeof nativeBridge"), "object");
    // The ended processes' connections are let go of.
    EXPECT_TRUE(pumpUntil([] { return pagehost::closedWebConnections() == 0; }));

    // The new page host's view has the chrome's web settings too.
    auto settings = [c] {
        char* text = pagehost_get_settings(prvGetWebView(c->window));
        std::string out = text ? text : "";
        g_free(text);
        return out;
    };
    std::string before = settings();
    ASSERT_NE(before.find("\"enable-html5-local-storage\":false"), std::string::npos) << before;
    pid_t host = pagehost_process_id();
    ASSERT_GT(host, 0);
    gtk_window_set_title(GTK_WINDOW(c->window), "down");
    kill(host, SIGKILL);
    EXPECT_TRUE(pumpUntil(
        [c] { return g_strcmp0(gtk_window_get_title(GTK_WINDOW(c->window)), "up") == 0; }));
    EXPECT_NE(pagehost_process_id(), host);
    EXPECT_EQ(chrometest::pageEval("phoenix_bar", "typeof nativeBridge"), "object");
    EXPECT_EQ(settings(), before);
    fluvanCaseRemove("phoenix_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// The page registers its callbacks when asked; it names its window at every load.
constexpr const char* kListeningPage = R"(var got = [], events = [];
function listen() { nativeBridge.registerClientParamsCallback(function (p) { got.push(p); }); }
function watch() { nativeBridge.registerEventsWatchCallback(function (p) { events.push(p); }); }
nativeBridge.setWindowTitle('up');)";

// The callbacks of a page whose web process ended belong to that page: texts sent before the
// page loaded again registers its own wait for it, and a function of the old page kept here
// reaches nothing in the new one (whose web process numbers its functions afresh).
TEST(PageHost, CallbacksOfAPageGoWithItsWindowObject) {
    FluvanCase* c = chrometest::titledBar("relisten_bar", kListeningPage);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(chrometest::pageEval("relisten_bar", "listen(); watch(); 'listening'"), "listening");
    JSGlobalContextRef oldContext = c->jsContext;
    JSValueRef kept = c->clientParamsCallback;
    ASSERT_NE(kept, nullptr);
    JSValueProtect(oldContext, kept);
    gtk_window_set_title(GTK_WINDOW(c->window), "down");
    killWebProcesses();
    ASSERT_TRUE(pumpUntil(
        [c] { return g_strcmp0(gtk_window_get_title(GTK_WINDOW(c->window)), "up") == 0; }));
    EXPECT_EQ(c->clientParamsCallback, nullptr);
    EXPECT_EQ(c->eventsWatchCallback, nullptr);
    ASSERT_EQ(chrometest::pageEval("relisten_bar", "watch(); 'watching'"), "watching");
    chrometest::clearLog();
    fluvanCaseUpdateClientParams(c, "{\"early\":1}", nullptr);
    JSValueRef argument = jsutilsGetStringValueRef(c->jsContext, "{\"stale\":1}");
    JSValueRef exception = nullptr;
    JSObjectCallAsFunction(c->jsContext, JSValueToObject(c->jsContext, kept, nullptr), nullptr, 1,
                           &argument, &exception);
    EXPECT_NE(exception, nullptr);
    JSValueUnprotect(c->jsContext, kept);
    EXPECT_TRUE(chrometest::logLinesWith("send-json-exception").empty());
    ASSERT_EQ(chrometest::pageEval("relisten_bar", "listen(); 'listening'"), "listening");
    EXPECT_TRUE(pumpUntil([] {
        return chrometest::pageEval("relisten_bar", "got.join(',')") == "{\"early\":1}";
    })) << chrometest::pageEval("relisten_bar", "got.join(',')");
    EXPECT_EQ(chrometest::pageEval("relisten_bar", "events.join(',')"), "");
    fluvanCaseRemove("relisten_bar");
    chrometest::keepChromeAlive();
    EXPECT_TRUE(pumpUntil(webProcessesSettled));
    chrometest::pumpIdle();
}

// A page that hears its texts from its first moment and then names its window.
constexpr const char* kAttentivePage = R"(var got = [];
nativeBridge.registerClientParamsCallback(function (p) { got.push(p); });
nativeBridge.setWindowTitle('up');)";

// Texts sent to a case as soon as the end of its web process is reported, before the page is
// shown again, wait for the new page and reach it once each.
TEST(PageHost, TextsSentWhenTheWebProcessEndedReachTheNewPageOnce) {
    FluvanCase* c = chrometest::titledBar("attentive_bar", kAttentivePage);
    ASSERT_NE(c, nullptr);
    chrometest::clearLog();
    gtk_window_set_title(GTK_WINDOW(c->window), "down");
    killWebProcesses();
    ASSERT_TRUE(pumpUntil([] { return !chrometest::logLinesWith("pagehost-web-ended").empty(); }));
    fluvanCaseUpdateClientParams(c, "{\"late\":1}", nullptr);
    fluvanCaseUpdateClientParams(c, "{\"late\":2}", nullptr);
    ASSERT_TRUE(pumpUntil(
        [c] { return g_strcmp0(gtk_window_get_title(GTK_WINDOW(c->window)), "up") == 0; }));
    EXPECT_EQ(chrometest::pageEval("attentive_bar", "got.join('|')"), "{\"late\":1}|{\"late\":2}");
    EXPECT_TRUE(chrometest::logLinesWith("send-json-exception").empty());
    fluvanCaseRemove("attentive_bar");
    chrometest::keepChromeAlive();
    EXPECT_TRUE(pumpUntil(webProcessesSettled));
    chrometest::pumpIdle();
}

// A page that hears its texts and events from its first moment and then names its window.
constexpr const char* kWatchfulPage = R"(var got = [], events = [];
nativeBridge.registerClientParamsCallback(function (p) { got.push(p); });
nativeBridge.registerEventsWatchCallback(function (p) { events.push(p); });
nativeBridge.setWindowTitle('up');)";

// Keeps the main loop busy at default priority, as a stream of input or bus events does (a source
// ready at every turn, which gives the processor up between turns), until `done` holds: what
// waits at idle priority meanwhile waits.
class BusyMainLoop {
  public:
    explicit BusyMainLoop(std::function<bool()> done) : done_(std::move(done)) {
        source_ = g_idle_add_full(G_PRIORITY_DEFAULT, turn, this, nullptr);
    }
    ~BusyMainLoop() {
        if (source_) g_source_remove(source_);
    }
    BusyMainLoop(const BusyMainLoop&) = delete;
    BusyMainLoop& operator=(const BusyMainLoop&) = delete;

  private:
    static gboolean turn(gpointer data) {
        auto* self = static_cast<BusyMainLoop*>(data);
        if (self->done_()) {
            self->source_ = 0;
            return G_SOURCE_REMOVE;
        }
        g_thread_yield();
        return G_SOURCE_CONTINUE;
    }
    std::function<bool()> done_;
    guint source_ = 0;
};

// How texts meet the end of a page's web process: the main loop kept busy until the new page
// registered (the end then reaches the case after the new page's callbacks), and texts sent as
// soon as the process is gone (before the end reached the case).
struct EndedProcessRound {
    const char* caseName;
    bool busy;
    bool textsAtOnce;
};

void textsAroundAnEndedProcess(const EndedProcessRound& round) {
    SCOPED_TRACE(round.caseName);
    const char* name = round.caseName;
    FluvanCase* c = chrometest::titledBar(name, kWatchfulPage);
    ASSERT_NE(c, nullptr);
    // A text the old page got is not sent again.
    fluvanCaseUpdateClientParams(c, "{\"before\":1}", nullptr);
    ASSERT_EQ(chrometest::pageEval(name, "got.join('|')"), "{\"before\":1}");
    chrometest::clearLog();
    gtk_window_set_title(GTK_WINDOW(c->window), "down");
    auto shown = [c] { return g_strcmp0(gtk_window_get_title(GTK_WINDOW(c->window)), "up") == 0; };
    ASSERT_TRUE(pumpUntil(webProcessesSettled));
    std::vector<pid_t> webs = webProcesses();
    for (pid_t pid : webs) kill(pid, SIGKILL);
    std::unique_ptr<BusyMainLoop> busy;
    if (round.busy) busy = std::make_unique<BusyMainLoop>(shown);
    std::string expected;
    if (round.textsAtOnce) {
        // Without running the main loop, so the end has not reached the case yet.
        ASSERT_TRUE(testwait::until([&] {
            std::vector<pid_t> now = webProcesses();
            return std::none_of(webs.begin(), webs.end(), [&](pid_t pid) {
                return std::find(now.begin(), now.end(), pid) != now.end();
            });
        }));
        fluvanCaseUpdateClientParams(c, "{\"atOnce\":1}", nullptr);
        fluvanCaseUpdateClientParams(c, "{\"atOnce\":2}", nullptr);
        expected = "{\"atOnce\":1}|{\"atOnce\":2}|";
    }
    auto reported = [] { return !chrometest::logLinesWith("pagehost-web-ended").empty(); };
    bool reportedBeforeShown = false;
    ASSERT_TRUE(pumpUntil([&] {
        reportedBeforeShown = reportedBeforeShown || (reported() && !shown());
        return reported() && shown();
    }));
    // Kept busy, the main loop handles the end only after the new page registered.
    if (round.busy) {
        EXPECT_FALSE(reportedBeforeShown);
    }
    ASSERT_NE(c->clientParamsCallback, nullptr);
    ASSERT_NE(c->eventsWatchCallback, nullptr);
    // A text sent now goes after the ones that waited for the page, and after any left over.
    fluvanCaseUpdateClientParams(c, "{\"after\":1}", nullptr);
    fluvanCaseSendEventToCases("{\"event\":1}");
    EXPECT_EQ(chrometest::pageEval(name, "got.join('|')"), expected + "{\"after\":1}");
    EXPECT_EQ(chrometest::pageEval(name, "events.join('|')"), "{\"event\":1}");
    EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 0u);
}

// Texts for a case page are never lost around the end of its web process, whether that end
// reaches the case before or after the new page registered its callbacks: each reaches the new
// page once, and so do the events sent after it registered.
TEST(PageHost, TextsAroundAnEndedWebProcessReachTheNewPageOnce) {
    const EndedProcessRound rounds[] = {
        {"ended_idle_bar", false, false},
        {"ended_idle_at_once_bar", false, true},
        {"ended_busy_bar", true, false},
        {"ended_busy_at_once_bar", true, true},
    };
    for (const EndedProcessRound& round : rounds) {
        textsAroundAnEndedProcess(round);
        fluvanCaseRemove(round.caseName);
        chrometest::keepChromeAlive();
        ASSERT_TRUE(pumpUntil(webProcessesSettled));
        chrometest::pumpIdle();
    }
}

// Stops the page host's web processes while a page is asked for (ask gives the view), and then
// kills them: the process ends before the page came.
void endWebProcessesWhileAskingFor(const std::function<GtkWidget*()>& ask) {
    ASSERT_TRUE(pumpUntil(webProcessesSettled));
    std::vector<pid_t> webs = webProcesses();
    for (pid_t pid : webs) kill(pid, SIGSTOP);
    GtkWidget* view = ask();
    // A call the page host answers once it took what was asked.
    char* settings = view ? pagehost_get_settings(view) : nullptr;
    EXPECT_NE(settings, nullptr);
    g_free(settings);
    for (pid_t pid : webs) kill(pid, SIGKILL);
}

// A view whose web process ends before the page asked for came loads that page in the new one:
// its first page, and another one after it.
TEST(PageHost, APageWhoseWebProcessEndsBeforeItCameIsAskedForAgain) {
    chrometest::writePage("late_page_bar", kTitledPage);
    endWebProcessesWhileAskingFor([] {
        EXPECT_EQ(fluvanConfigureBar("late_page_bar", nullptr, nullptr, 2, nullptr), 1);
        FluvanCase* c = fluvanCaseGetByName("late_page_bar");
        return c ? prvGetWebView(c->window) : nullptr;
    });
    FluvanCase* c = fluvanCaseGetByName("late_page_bar");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(pumpUntil(
        [c] { return g_strcmp0(gtk_window_get_title(GTK_WINDOW(c->window)), "up") == 0; }));
    chrometest::writePage("late_page_next", "nativeBridge.setWindowTitle('next');");
    std::string next = chrometest::testRoot() + "/usr/share/webkit-1.0/fluvan/late_page_next.html";
    endWebProcessesWhileAskingFor([&] {
        GtkWidget* view = prvGetWebView(c->window);
        EXPECT_EQ(pagehost_load_uri(view, next.c_str()), 1);
        return view;
    });
    EXPECT_TRUE(pumpUntil([c] {
        return g_strcmp0(gtk_window_get_title(GTK_WINDOW(c->window)), "next") == 0;
    })) << gtk_window_get_title(GTK_WINDOW(c->window));
    fluvanCaseRemove("late_page_bar");
    chrometest::keepChromeAlive();
    EXPECT_TRUE(pumpUntil(webProcessesSettled));
    chrometest::pumpIdle();
}

// A page whose web processes keep ending is loaded again a few times, then no more.
TEST(PageHost, APageWhoseProcessesKeepEndingIsGivenUpOn) {
    FluvanCase* c = chrometest::titledBar("doomed_bar", kTitledPage);
    ASSERT_NE(c, nullptr);
    chrometest::clearLog();
    bool givenUp = false;
    for (int round = 0; round < 6 && !givenUp; ++round) {
        gtk_window_set_title(GTK_WINDOW(c->window), "down");
        killWebProcesses();
        ASSERT_TRUE(pumpUntil([&] {
            givenUp = !chrometest::logLinesWith("pagehost-web-abandoned").empty();
            return givenUp || g_strcmp0(gtk_window_get_title(GTK_WINDOW(c->window)), "up") == 0;
        }));
    }
    EXPECT_TRUE(givenUp);
    EXPECT_EQ(chrometest::logLinesWith("pagehost-web-ended").size(), 4u);
    fluvanCaseRemove("doomed_bar");
    chrometest::keepChromeAlive();
    // The other views' new web process is under way: the next test starts once it is up.
    EXPECT_TRUE(pumpUntil(webProcessesSettled));
    chrometest::pumpIdle();
}

// A bar that answers clicks and a bar that names its window at every load, sharing one web
// process. Views made while the process they would share is being replaced get processes of
// their own: the two are made again until they share one.
bool sharingBars(FluvanCase** steady, FluvanCase** doomed) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        *steady = shownBar("steady_bar", kButtonPage);
        *doomed = chrometest::titledBar("doomed_page_bar", kTitledPage);
        if (!*steady || !*doomed) return false;
        if (webProcessOf(*steady) == webProcessOf(*doomed)) return true;
        fluvanCaseRemove("steady_bar");
        fluvanCaseRemove("doomed_page_bar");
        if (!pumpUntil(webProcessesSettled)) return false;
    }
    return false;
}

// The page of one of two views that share a web process brings each of its processes down as
// soon as it is shown. The other view loses only the shared process: a view whose process ended
// goes on in a new one of its own. So only the first view is given up, and the other one keeps
// its page and answers clicks.
TEST(PageHost, OnlyTheViewWhosePageKeepsEndingItsProcessesIsGivenUp) {
    Counter counter;
    FluvanCase* steady = nullptr;
    FluvanCase* doomed = nullptr;
    ASSERT_TRUE(sharingBars(&steady, &doomed));
    chrometest::clearLog();
    auto givenUp = [] { return chrometest::logLinesWith("pagehost-web-abandoned").size(); };
    for (int round = 0; round < 6 && givenUp() == 0; ++round) {
        ASSERT_TRUE(pumpUntil(webProcessesSettled));
        pid_t web = webProcessOf(doomed);
        ASSERT_GT(web, 0);
        if (round > 0) {
            EXPECT_NE(webProcessOf(steady), web);
        }
        gtk_window_set_title(GTK_WINDOW(doomed->window), "down");
        kill(web, SIGKILL);
        ASSERT_TRUE(pumpUntil([&] {
            return givenUp() > 0 ||
                   g_strcmp0(gtk_window_get_title(GTK_WINDOW(doomed->window)), "up") == 0;
        }));
    }
    EXPECT_EQ(givenUp(), 1u);
    // The doomed view's four ends, and the steady one's end of the shared process.
    EXPECT_EQ(chrometest::logLinesWith("pagehost-web-ended").size(), 5u);
    EXPECT_TRUE(pumpUntil([&] { return pixelOf(steady->window, 30, 30) == 0x0000ff; }));
    clickAt(steady->window, 30, 30);
    EXPECT_TRUE(pumpUntil([&] {
        return g_strcmp0(gtk_window_get_title(GTK_WINDOW(steady->window)), "got 42") == 0;
    })) << gtk_window_get_title(GTK_WINDOW(steady->window));
    fluvanCaseRemove("doomed_page_bar");
    fluvanCaseRemove("steady_bar");
    chrometest::keepChromeAlive();
    EXPECT_TRUE(pumpUntil(webProcessesSettled));
    chrometest::pumpIdle();
}

// A web application's page: it includes a script of a loopback server and names its window
// once that ran.
std::string onlinePage(const std::string& server) {
    return "<!DOCTYPE html><html><head><script src=\"" + server +
           "remote.js\"></script></head><body></body></html>\n";
}

// The text of a view's settings as the page host has them.
std::string settingsText(GtkWidget* view) {
    char* text = pagehost_get_settings(view);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// A case view and a web application's view (with the network) in one hosting process, at first
// and once a new page host took them: the application's remote content runs in a web process
// of its own, never in the one that holds the case page's bridge connection, and the settings
// given to it stay its own. The case page's bridge keeps answering, and the application's page
// loads its script from a loopback server.
TEST(PageHost, AWebApplicationsViewHasAWebProcessOfItsOwn) {
    Counter counter;
    pagehosttest::LoopbackServer server("window.remoteRan = true;");
    ASSERT_TRUE(pumpUntil(webProcessesSettled));
    FluvanCase* c = shownBar("system_bar", kButtonPage);
    ASSERT_NE(c, nullptr);
    GtkWidget* system = prvGetWebView(c->window);
    std::string before = settingsText(system);
    chrometest::writeRootFile("/usr/share/webkit-1.0/fluvan/online_app.html",
                              onlinePage(server.url()));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* app = pagehost_new(nullptr, nullptr);
    pagehost_set_network(app, 1);
    gtk_container_add(GTK_CONTAINER(window), app);
    gtk_widget_show_all(window);
    ASSERT_EQ(pagehost_load_uri(app, (pagesFolder() + "online_app.html").c_str()), 1);
    pagehost_set_settings(app, "{\"enable-developer-extras\":true}");
    auto appEval = [app](const char* script) {
        char* value = pagehost_eval(app, script);
        std::string out = value ? value : "<no answer>";
        g_free(value);
        return out;
    };
    for (int round = 0; round < 2; ++round) {
        pid_t host = pagehost_process_id();
        if (round > 0) kill(host, SIGKILL);
        ASSERT_TRUE(pumpUntil([&] {
            pid_t now = pagehost_process_id();
            return now > 0 && (round == 0 || now != host) && pagehost_is_loaded(app) == 1;
        })) << round;
        EXPECT_EQ(appEval("String(window.remoteRan)"), "true") << round;
        EXPECT_EQ(server.requests(), round + 1);
        pid_t own = 0;
        EXPECT_TRUE(pumpUntil([&] { return (own = pagehost_web_process_id(app)) > 0; }));
        EXPECT_NE(own, webProcessOf(c)) << round;
        EXPECT_NE(settingsText(app).find("\"enable-developer-extras\":true"), std::string::npos)
            << round;
        EXPECT_EQ(settingsText(system), before) << round;
        EXPECT_EQ(chrometest::pageEval("system_bar",
                                       "nativeBridge.getIntSipcProperty("
                                       "'com.vexo33.counter', 'count')"),
                  "41")
            << round;
        EXPECT_EQ(counter.asked(), round + 1);
    }
    gtk_widget_destroy(window);
    fluvanCaseRemove("system_bar");
    chrometest::keepChromeAlive();
    EXPECT_TRUE(pumpUntil(webProcessesSettled));
    chrometest::pumpIdle();
}

#ifdef QZ_JSHOST_LIBRARY
// The chrome and the script host share the page host's code in one library: a process loading
// both has one page host, one list of pages and one set of connections, not two copies mixed.
TEST(PageHostLibrary, TheChromeAndTheScriptHostUseItsOneCopy) {
    Dl_info chrome = {};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&initFluvan), &chrome), 0);
    for (const char* library : {chrome.dli_fname, QZ_JSHOST_LIBRARY}) {
        void* handle = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        for (const char* name :
             {"pagehost_new", "pagehost_process_id", "_ZN8pagechan9pumpPeersEi"}) {
            Dl_info where = {};
            void* symbol = dlsym(handle, name);
            ASSERT_NE(symbol, nullptr) << name;
            ASSERT_NE(dladdr(symbol, &where), 0);
            EXPECT_NE(std::string(where.dli_fname).find("libchromepage"), std::string::npos)
                << name << " of " << library << " is in " << where.dli_fname;
        }
        dlclose(handle);
    }
}
#endif

}  // namespace

namespace {

constexpr const char* kInputPage = R"(<!DOCTYPE html>
<html><head><style>
html, body { margin: 0; padding: 0; background: rgb(0, 0, 255); height: 100%; }
</style><script>
var got = [], mouse = [], wheels = 0, menus = 0;
nativeBridge.registerClientParamsCallback(function (p) { got.push(p); });
window.addEventListener('mousedown', function (e) { mouse.push('down' + e.button); });
window.addEventListener('mouseup', function (e) { mouse.push('up' + e.button); });
window.addEventListener('wheel', function () { wheels++; });
window.addEventListener('contextmenu', function () { menus++; });
</script></head><body></body></html>
)";

void pressButton(GtkWidget* window, unsigned button) {
    Display* display = GDK_WINDOW_XDISPLAY(window->window);
    XTestFakeButtonEvent(display, button, True, 0);
    XTestFakeButtonEvent(display, button, False, 0);
    XFlush(display);
}

TEST(PageHostInput, OnlyTheFirstButtonReachesAPageAndScrollsBecomeGestures) {
    FluvanCase* c = shownBar("input_bar", kInputPage);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return pixelOf(c->window, 30, 30) == 0x0000ff; }));
    chrometest::clearLog();
    // Away from where the test before clicked, so that no double click is made of the two.
    clickAt(c->window, 60, 40);
    // The other buttons come first: once the first button's release reached the page, they
    // had been decided on.
    for (unsigned button : {3u, 2u}) pressButton(c->window, button);
    clickAt(c->window, 60, 40);
    ASSERT_TRUE(pumpUntil([] { return chrometest::pageEval("input_bar", "mouse.length") == "4"; }));
    EXPECT_EQ(chrometest::pageEval("input_bar", "mouse.join(',') + ':' + menus"),
              "down0,up0,down0,up0:0");
    const struct {
        const char* line;
        size_t count;
    } lines[] = {
        {"I def:button-press:target=input_bar,button=1:", 2},
        {"I def:button-release:target=input_bar,button=1:", 2},
        {"I def:button-press:target=input_bar,button=3:", 1},
        {"I def:button-release:target=input_bar,button=3:", 1},
        {"I def:button-press:target=input_bar,button=2:", 1},
        {"I def:button-release:target=input_bar,button=2:", 1},
    };
    for (const auto& l : lines)
        EXPECT_TRUE(pumpUntil([&] { return chrometest::logLinesWith(l.line).size() == l.count; }))
            << l.line << " " << chrometest::logLinesWith(l.line).size() << " "
            << ::testing::PrintToString(chrometest::logLinesWith("def:button"));

    // Up, down, left and right.
    for (unsigned button : {4u, 5u, 6u, 7u}) pressButton(c->window, button);
    ASSERT_TRUE(pumpUntil([] { return chrometest::pageEval("input_bar", "got.length") == "4"; }));
    EXPECT_EQ(chrometest::pageEval("input_bar", "got.join(',')"),
              "{\"gesture\":\"swipeDown\"},{\"gesture\":\"swipeUp\"},"
              "{\"gesture\":\"swipeRight\"},{\"gesture\":\"swipeLeft\"}");
    for (const char* line :
         {"I def:scroll:target=input_bar,dir=0:", "I def:scroll:target=input_bar,dir=1:",
          "I def:scroll:target=input_bar,dir=2:", "I def:scroll:target=input_bar,dir=3:"})
        EXPECT_EQ(chrometest::logLinesWith(line).size(), 1u) << line;
    // A click after the scrolls marks that they went by.
    clickAt(c->window, 60, 40);
    ASSERT_TRUE(pumpUntil([] { return chrometest::pageEval("input_bar", "mouse.length") == "6"; }));
    EXPECT_EQ(chrometest::pageEval("input_bar", "wheels"), "0");
    // A button of a view whose case is unknown, or not named, goes on to the view.
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(c->window));
    GdkEventButton button{};
    button.button = 3;
    EXPECT_FALSE(geventcb_buttonPressEvent(view, &button, const_cast<char*>("nobody")));
    EXPECT_FALSE(geventcb_buttonReleaseEvent(view, &button, nullptr));
    fluvanCaseRemove("input_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// A scroll before the page registered its callback is kept for it: the gesture reaches the
// page once it listens.
TEST(PageHostInput, AScrollGestureWaitsForThePagesCallback) {
    FluvanCase* c = shownBar("late_bar", R"(<!DOCTYPE html>
<html><head><style>
html, body { margin: 0; padding: 0; background: rgb(0, 0, 255); height: 100%; }
</style><script>
var got = [];
function listen() { nativeBridge.registerClientParamsCallback(function (p) { got.push(p); }); }
</script></head><body></body></html>
)");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return pixelOf(c->window, 30, 30) == 0x0000ff; }));
    chrometest::clearLog();
    int ox = 0, oy = 0;
    gdk_window_get_origin(c->window->window, &ox, &oy);
    XTestFakeMotionEvent(GDK_WINDOW_XDISPLAY(c->window->window), -1, ox + 60, oy + 40, 0);
    pressButton(c->window, 4);
    ASSERT_TRUE(pumpUntil(
        [] { return !chrometest::logLinesWith("I def:scroll:target=late_bar,dir=0:").empty(); }));
    EXPECT_EQ(chrometest::pageEval("late_bar", "got.length"), "0");
    chrometest::pageEval("late_bar", "listen()");
    EXPECT_TRUE(pumpUntil([] {
        return chrometest::pageEval("late_bar", "got.join(',')") == "{\"gesture\":\"swipeDown\"}";
    })) << chrometest::pageEval("late_bar", "got.join(',')");
    // A scroll of a view whose case is not named is taken, and goes nowhere.
    GdkEventScroll scroll{};
    scroll.direction = GDK_SCROLL_UP;
    EXPECT_TRUE(geventcb_scrollEvent(gtk_bin_get_child(GTK_BIN(c->window)), &scroll, nullptr));
    fluvanCaseRemove("late_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

TEST(PageHostSettings, ACasePageGetsTheChromesWebSettings) {
    chrometest::writePage("settings_page", "");
    fluvanAlertDialog("settings_page", nullptr, nullptr, "dialog");
    ASSERT_TRUE(chrometest::waitForPage("settings_page"));
    EXPECT_EQ(chrometest::pageEval("settings_page", "String(window.localStorage)"), "null");
    EXPECT_EQ(chrometest::pageEval("settings_page", "String(window.open('about:blank'))"), "null");
    FluvanCase* c = fluvanCaseGetByName("settings_page");
    char* settings = pagehost_get_settings(prvGetWebView(c->window));
    EXPECT_STREQ(settings,
                 "{\"enable-scripts\":true,\"enable-page-cache\":false,"
                 "\"enable-html5-database\":false,\"enable-html5-local-storage\":false,"
                 "\"javascript-can-open-windows-automatically\":false,"
                 "\"enable-developer-extras\":false,\"enable-default-context-menu\":false}");
    g_free(settings);
    fluvanCaseRemove("settings_page");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

}  // namespace

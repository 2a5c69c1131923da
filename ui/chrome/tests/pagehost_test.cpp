// Pages shown by the page host: a page's CSS drawn into the case window (read back from the X
// server), bridge calls from a page's script, and the page host's end.
#include <fluvan.h>
#include <gtest/gtest.h>
#include <pagehost.h>

// X11 after the test framework: its macros (None, Bool) would clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <atomic>
#include <string>

#include "chrome_env.h"
#include "jsutils.h"

namespace {

using chrometest::pumpUntil;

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
    EXPECT_TRUE(
        pumpUntil([&] { return pixelOf(c->window, 20, 20) == 0xc81e28; }, chrometest::kPageWaitMs))
        << std::hex << pixelOf(c->window, 20, 20);
    EXPECT_TRUE(
        pumpUntil([&] { return pixelOf(c->window, 20, 80) == 0xffffff; }, chrometest::kPageWaitMs))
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
    ASSERT_TRUE(
        pumpUntil([&] { return pixelOf(c->window, 30, 30) == 0x0000ff; }, chrometest::kPageWaitMs));
    clickAt(c->window, 30, 30);
    EXPECT_TRUE(pumpUntil(
        [&] { return g_strcmp0(gtk_window_get_title(GTK_WINDOW(c->window)), "got 42") == 0; },
        chrometest::kPageWaitMs))
        << gtk_window_get_title(GTK_WINDOW(c->window));
    EXPECT_EQ(counter.asked(), 1);
    fluvanCaseRemove("button_bar");
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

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
    ASSERT_TRUE(
        pumpUntil([&] { return pixelOf(c->window, 30, 30) == 0x0000ff; }, chrometest::kPageWaitMs));
    chrometest::clearLog();
    // Away from where the test before clicked, so that no double click is made of the two.
    clickAt(c->window, 60, 40);
    // The other buttons come first: once the first button's release reached the page, they
    // had been decided on.
    for (unsigned button : {3u, 2u}) pressButton(c->window, button);
    clickAt(c->window, 60, 40);
    ASSERT_TRUE(pumpUntil([] { return chrometest::pageEval("input_bar", "mouse.length") == "4"; },
                          chrometest::kPageWaitMs));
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
    ASSERT_TRUE(pumpUntil([] { return chrometest::pageEval("input_bar", "got.length") == "4"; },
                          chrometest::kPageWaitMs));
    EXPECT_EQ(chrometest::pageEval("input_bar", "got.join(',')"),
              "{\"gesture\":\"swipeDown\"},{\"gesture\":\"swipeUp\"},"
              "{\"gesture\":\"swipeRight\"},{\"gesture\":\"swipeLeft\"}");
    for (const char* line :
         {"I def:scroll:target=input_bar,dir=0:", "I def:scroll:target=input_bar,dir=1:",
          "I def:scroll:target=input_bar,dir=2:", "I def:scroll:target=input_bar,dir=3:"})
        EXPECT_EQ(chrometest::logLinesWith(line).size(), 1u) << line;
    // A click after the scrolls marks that they went by.
    clickAt(c->window, 60, 40);
    ASSERT_TRUE(pumpUntil([] { return chrometest::pageEval("input_bar", "mouse.length") == "6"; },
                          chrometest::kPageWaitMs));
    EXPECT_EQ(chrometest::pageEval("input_bar", "wheels"), "0");
    fluvanCaseRemove("input_bar");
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

// Pages shown by the page host: a page's CSS drawn into the case window (read back from the X
// server), bridge calls from a page's script, and the page host's end.
#include <fluvan.h>
#include <gtest/gtest.h>
#include <pagehost.h>

// X11 after the test framework: its macros (None, Bool) would clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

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

TEST(PageHost, APageWithCssDrawsItsBarIntoTheCaseWindow) {
    chrometest::writeHtmlPage("painted_bar", kBarPage);
    ASSERT_EQ(fluvanConfigureBar("painted_bar", nullptr, nullptr, 2, nullptr), 1);
    FluvanCase* c = fluvanCaseGetByName("painted_bar");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(chrometest::waitForPage("painted_bar"));
    gtk_window_resize(GTK_WINDOW(c->window), 200, 100);
    gtk_widget_show_all(c->window);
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

}  // namespace

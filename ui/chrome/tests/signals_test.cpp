// Window and page signals reaching the page: client messages and close requests sent through
// the X server, search results, and the start-up helpers of the chrome (buttons and scrolling:
// pagehost_test.cpp).
#include <configvalues.h>
#include <fluvan.h>
#include <gtest/gtest.h>
#include <pagehost.h>
#include <plog.h>
#include <stdio.h>
#include <string.h>

#include <dlfcn.h>

// X11 after the test framework: its macros (None, Bool) would clash with it.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "chrome_env.h"

// Every release of a protected script value in this program, seen on its way to the engine.
std::vector<JSValueRef> g_unprotected;

// Being defined in the test program, this function is found by the dynamic linker ahead of the
// engine's own of the same name. It notes the value and passes the call on, so protection counts
// stay right.
extern "C" void JSValueUnprotect(JSContextRef context, JSValueRef value) {
    using Real = void (*)(JSContextRef, JSValueRef);
    // RTLD_NEXT looks past this program for the next definition; calling the function by its name
    // here would recurse without end. The lookup is done once and kept.
    static auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "JSValueUnprotect"));
    g_unprotected.push_back(value);
    real(context, value);
}

namespace {

using chrometest::pageEval;
using chrometest::pumpUntil;

constexpr const char* kSignalPage = R"(
var got = [];
nativeBridge.registerClientParamsCallback(function (p) { got.push(p); });
)";

class Signals : public ::testing::Test {
  protected:
    void SetUp() override {
        chrometest::verboseLog();
        chrometest::clearLog();
        // Both pages are written before each test, but only "signal_page" is opened here; the
        // search test opens the other itself.
        for (const char* name : {"signal_page", "search_results"})
            chrometest::writePage(name, kSignalPage);
        fluvanAlertDialog("signal_page", nullptr, nullptr, "dialog");
        page_ = fluvanCaseGetByName("signal_page");
        ASSERT_NE(page_, nullptr);
        ASSERT_NE(page_->window, nullptr);
    }
    void TearDown() override {
        for (const char* name : {"signal_page", "search_results"}) fluvanCaseRemove(name);
        chrometest::keepChromeAlive();
        chrometest::pumpIdle();
    }
    // Gives an empty text while nothing has arrived, so a polling test can compare the answer from
    // the start.
    static std::string last(const char* name = "signal_page") {
        return pageEval(name, "got.length ? got[got.length - 1] : ''");
    }
    GtkWidget* view() const { return gtk_bin_get_child(GTK_BIN(page_->window)); }
    // Sends the page's window a client message through the X server, as another client would:
    // 20 bytes of data for a format of 8, the first five longs for 32.
    void sendClientMessage(const char* type, int format, const void* data) {
        // A widget has no X window until it is realized, and the window's id is read from it
        // below.
        gtk_widget_realize(page_->window);
        // The window exists in the server before another client names it.
        gdk_flush();
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = GDK_WINDOW_XID(page_->window->window);
        event.xclient.message_type = XInternAtom(display, type, False);
        event.xclient.format = format;
        // A format of 8 copies 20 bytes, so the caller's data must be at least that long. The
        // other branch copies two longs, the size of the array that askToClose() passes.
        if (format == 8)
            memcpy(event.xclient.data.b, data, sizeof event.xclient.data.b);
        else
            memcpy(event.xclient.data.l, data, 2 * sizeof(long));
        // With an empty event mask the X server delivers the event to the client that created the
        // window, here the chrome.
        XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
        // Closing the connection also flushes it, so the message has left before the next call
        // opens a connection of its own; this keeps successive messages in order.
        XCloseDisplay(display);
    }
    // What a window manager sends when the window's close button is used.
    void askToClose() {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // Atoms belong to the server, not to a connection: the number got here still holds once
        // this connection is closed and sendClientMessage() opens another.
        long data[2] = {static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False)),
                        CurrentTime};
        XCloseDisplay(display);
        sendClientMessage("WM_PROTOCOLS", 32, data);
    }
    FluvanCase* page_ = nullptr;
};

// Compares addresses only, so it can be asked about a value after its page is gone. Clear
// g_unprotected before the step under test, or an earlier release may match.
bool released(JSValueRef value) {
    return std::find(g_unprotected.begin(), g_unprotected.end(), value) != g_unprotected.end();
}

TEST(WindowDestruction, AWindowDestroyedFromOutsideReleasesItsPageCallbacks) {
    chrometest::writePage("outside_destroyed", "");
    fluvanAlertDialog("outside_destroyed", nullptr, nullptr, "dialog");
    ASSERT_TRUE(chrometest::waitForPage("outside_destroyed"));
    FluvanCase* c = fluvanCaseGetByName("outside_destroyed");
    // Plain objects serve in place of script functions, because the test only follows their
    // release and never calls them.
    JSObjectRef params = JSObjectMake(c->jsContext, nullptr, nullptr);
    JSObjectRef events = JSObjectMake(c->jsContext, nullptr, nullptr);
    // Each object is protected once here, to match the one release expected when its case goes.
    JSValueProtect(c->jsContext, params);
    JSValueProtect(c->jsContext, events);
    c->clientParamsCallback = params;
    c->eventsWatchCallback = events;
    // Drops releases from the set-up and earlier tests, so that what is found below was released
    // by the destruction.
    g_unprotected.clear();
    // The widget is destroyed directly, not through fluvanCaseRemove(), and the case must still
    // leave the table. From here on c is not read: the checks use the name and the two kept
    // values.
    gtk_widget_destroy(c->window);
    EXPECT_EQ(fluvanCaseGetByName("outside_destroyed"), nullptr);
    EXPECT_TRUE(released(params));
    EXPECT_TRUE(released(events));
    chrometest::keepChromeAlive();
}

// The first data byte is the visible flag and the rest the button name: "\x01ok" gives true and
// "ok". A quote in the name must come out escaped, or it would end the JSON string early. A null
// `expected` marks a message that must give the page no text.
TEST_F(Signals, ClientMessagesBecomePageTexts) {
    struct Row {
        const char* atom;
        const char data[20];
        const char* expected;
    } rows[] = {
        {"vexo33_tap_away_child", "\x01ok",
         "{\"tapAwayChild\":{\"visible\":true,\"button\":\"ok\"}}"},
        {"vexo33_tap_away_child", "\x00q\"}x",
         "{\"tapAwayChild\":{\"visible\":false,\"button\":\"q\\\"}x\"}}"},
        {"vexo33_screen_saver", "\x01", "{\"screenSaverUp\":true}"},
        {"vexo33_screen_saver", "\x00", "{\"screenSaverUp\":false}"},
        {"vexo33_chrome_reset", "", "{\"chromeReset\":true}"},
        {"vexo33_other", "\x01", nullptr},
    };
    ASSERT_TRUE(chrometest::waitForPage("signal_page"));
    const char reset[20] = {};
    for (const auto& r : rows) {
        // Empties the page's list for each row, so the counts below start from zero.
        pageEval("signal_page", "got = []");
        sendClientMessage(r.atom, 8, r.data);
        // A message that always reaches the page marks that the one before went by.
        sendClientMessage("vexo33_chrome_reset", 8, reset);
        // A known message gives its own text plus the marker's, 2 in all; an unknown one leaves
        // the marker alone, 1. Waiting for the marker proves that nothing came without relying on
        // a delay.
        std::string count = r.expected ? "2" : "1";
        ASSERT_TRUE(pumpUntil([&] { return pageEval("signal_page", "got.length") == count; }))
            << r.atom;
        std::string expected = r.expected ? std::string(r.expected) + "," : std::string();
        EXPECT_EQ(pageEval("signal_page", "got.join(',')"), expected + "{\"chromeReset\":true}")
            << r.atom;
    }
    // A full 20-byte button name without a terminating zero stays within the message.
    char full[20];
    // The first 'b' is read as the flag, and being nonzero it means visible; the other 19 bytes
    // are the name, hence the 19 letters expected.
    memset(full, 'b', sizeof full);
    sendClientMessage("vexo33_tap_away_child", 8, full);
    std::string longName =
        "{\"tapAwayChild\":{\"visible\":true,\"button\":\"" + std::string(19, 'b') + "\"}}";
    EXPECT_TRUE(pumpUntil([&] { return last() == longName; })) << last();
    // An event without a message type must still be reported as handled.
    GdkEventClient event{};
    event.type = GDK_CLIENT_EVENT;
    EXPECT_TRUE(geventcb_clientEvent(nullptr, &event, nullptr));
}

// The window manager's close request closes a case window, unless its page asked for the
// request itself (the option "sendDeleteEvents" true): then the page gets it and the window
// stays.
TEST_F(Signals, DeleteRequestsGoToPagesThatAskForThem) {
    // The string 'yes' is truthy but must not count as true. The value true comes last: its window
    // stays open, while the two before it close theirs and the loop has to open the dialog again.
    const char* const options[] = {nullptr, "'yes'", "true"};
    for (const char* option : options) {
        if (!fluvanCaseGetByName("signal_page")) {
            fluvanAlertDialog("signal_page", nullptr, nullptr, "dialog");
            page_ = fluvanCaseGetByName("signal_page");
            ASSERT_NE(page_, nullptr);
        }
        if (option) {
            // The closing 'set' gives the script a value to return, since a var statement has
            // none; the check then shows that the option was stored before the close request goes
            // out.
            std::string script =
                std::string("var fluvanCaseOptions = {sendDeleteEvents: ") + option + "}; 'set'";
            ASSERT_EQ(pageEval("signal_page", script.c_str()), "set");
        } else {
            ASSERT_TRUE(chrometest::waitForPage("signal_page"));
        }
        GtkWidget* window = page_->window;
        // Keeps the widget's memory valid after its case is closed, because window->window is read
        // afterwards to see whether the X window is gone.
        g_object_ref(window);
        askToClose();
        // g_strcmp0 accepts the null option of the first round, where strcmp would not.
        if (g_strcmp0(option, "true") == 0) {
            EXPECT_TRUE(pumpUntil([] { return last() == "{\"windowDeleteEvent\":true}"; }))
                << last();
            EXPECT_EQ(fluvanCaseGetByName("signal_page"), page_);
            EXPECT_NE(window->window, nullptr);
        } else {
            EXPECT_TRUE(pumpUntil([] { return fluvanCaseGetByName("signal_page") == nullptr; }))
                << (option ? option : "no options");
            EXPECT_EQ(window->window, nullptr) << (option ? option : "no options");
        }
        g_object_unref(window);
    }
    // FALSE is what GTK takes as leave to destroy the window, and the handler gives it even
    // without a case name.
    EXPECT_FALSE(geventcb_windowDeleteEvent(nullptr, nullptr, nullptr));
}

TEST_F(Signals, SearchResultsAreWrappedForTheResultsPage) {
    gtimercb_handlePrimarySearchResults(g_strdup("[1,2]"));  // no results page yet: dropped
    fluvanAlertDialog("search_results", nullptr, nullptr, "dialog");
    gtimercb_handlePrimarySearchResults(g_strdup("[1,2]"));
    // The count of 1 shows that the results sent before this page existed were dropped, not kept
    // for it. The userData arrives as a parsed array, not as a string.
    EXPECT_EQ(pageEval("search_results",
                       "var o = JSON.parse(got[got.length - 1]); o.primaryResults + ':' + "
                       "JSON.stringify(o.userData) + ':' + got.length"),
              "true:[1,2]:1");
    gtimercb_handleSecondarySearchResults(g_strdup("{\"q\":\"a\"}"));
    EXPECT_EQ(
        pageEval(
            "search_results",
            "var o = JSON.parse(got[got.length - 1]); o.secondaryResults + ':' + o.userData.q"),
        "true:a");
    // Text that is not JSON cannot be wrapped and adds nothing, while the plain handler passes its
    // text on as it is. Primary, secondary and plain make the 3 counted below.
    gtimercb_handleSecondarySearchResults(g_strdup("not json"));
    gtimercb_handleSearchResults(g_strdup("plain"));
    EXPECT_EQ(last("search_results"), "plain");
    EXPECT_EQ(pageEval("search_results", "got.length"), "3");
}

TEST_F(Signals, MissingNamesAndCasesOnlyWarn) {
    geventcb_windowObjectCleared(nullptr, nullptr, nullptr);
    geventcb_windowObjectCleared(nullptr, nullptr, const_cast<char*>("nobody"));
    geventcb_documentLoadFinished(nullptr, nullptr, nullptr);
    // One line for each call above, in order: no key, a key that names no case, and no key for a
    // finished load.
    for (const char* piece : {"geventcb_windowObjectCleared:: expect hash key",
                              "windowObjectCleared but hash key is bad",
                              "geventcb_documentLoadFinished:: expect hash key"})
        EXPECT_FALSE(chrometest::logLinesWith(piece).empty()) << piece;
}

TEST_F(Signals, StartUpHelpers) {
    // No display mode stored yet, whichever tests ran before.
    setDynamicConfigValue("current.display.mode", nullptr);
    // Starts from mode 0, so that the 1 read further down can only come from the stored value.
    setDisplayMode(0);
    chrometest::clearLog();
    initializeDisplayMode();
    EXPECT_FALSE(chrometest::logLinesWith("Unable to initialize display mode").empty());
    // The page stores the mode as the text '1' through its bridge, and initializeDisplayMode()
    // must turn it into the number 1.
    ASSERT_EQ(pageEval("signal_page",
                       "nativeBridge.setDynamicConfigValue('current.display.mode', '1'); "
                       "nativeBridge.getDynamicConfigValue('current.display.mode')"),
              "1");
    initializeDisplayMode();
    EXPECT_EQ(getDisplayMode(), 1);
    // Removes the stored mode again, so it does not carry over to whatever runs next in this
    // process.
    setDisplayMode(0);
    EXPECT_EQ(setDynamicConfigValue("current.display.mode", nullptr), DYNCONFIG_OK);

    EXPECT_EQ(utilsIsThisGEventMainLoop(), 0);  // between iterations nobody owns it
    // -1 means that the callback has not run yet; 0 and 1 are both real answers.
    std::atomic<int> inLoop{-1};
    g_idle_add(
        [](gpointer data) -> gboolean {
            static_cast<std::atomic<int>*>(data)->store(utilsIsThisGEventMainLoop());
            return FALSE;
        },
        &inLoop);
    EXPECT_TRUE(pumpUntil([&] { return inLoop.load() != -1; }));
    EXPECT_EQ(inLoop.load(), 1);
    int otherThread = -1;
    // join() ends the thread before the plain int is read, so it needs no atomic.
    std::thread([&] { otherThread = utilsIsThisGEventMainLoop(); }).join();
    EXPECT_EQ(otherThread, 0);

    // The chrome registered the logging library's private-text conversions.
    char line[64];
    // The format is held in a variable because compilers check literal formats and would warn
    // about the unknown conversion %O.
    const char* format = "[%O]";
    g_vexo33_log_mask = 0x0FFF0000u;
    snprintf(line, sizeof line, format, "secret");
    chrometest::verboseLog();
    EXPECT_EQ(std::string(line).find("secret"), std::string::npos) << line;
}

}  // namespace

// Flash requests of a page: the client messages the window manager receives for its window.
#include <gtest/gtest.h>

// X11 after the test framework: its macros (None, Bool) would clash with it.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <fluvan.h>

#include <string>
#include <vector>

#include "chrome_env.h"

namespace {

using chrometest::pageEval;

// Each test evaluates bridge calls in a loaded dialog page, then reads the X client messages they
// caused over a second display connection that listens on the root window. SetUp waits for the
// dialog's X window and drains earlier messages, so a later take() returns what the test's own
// scripts sent. Payloads are decoded from raw bytes, low byte first, while refused requests are
// checked by an empty take() and a log line.
constexpr const char* kFlashPage = "flash_page";

// Watches the root window as a window manager does and keeps the client messages it sees.
class WmObserver {
  public:
    // X keeps event masks per client, so selecting on a separate connection leaves GDK's own
    // selection alone. The XSync makes the selection take effect before any later request from
    // GDK's connection.
    WmObserver() : display_(XOpenDisplay(nullptr)) {
        if (display_) XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        if (display_) XSync(display_, False);
    }
    ~WmObserver() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }
    struct Message {
        std::string type;
        Window window;
        std::vector<unsigned char> data;
    };
    // The client messages that arrived since the last call.
    std::vector<Message> take() {
        // The order matters: the first sync gets GDK's buffered requests processed by the server,
        // the second brings the resulting events into this connection's queue. Call it only when
        // ok() holds.
        XSync(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), False);
        XSync(display_, False);
        std::vector<Message> out;
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            // The same mask also reports windows being created, mapped or moved, which are dropped
            // here.
            if (event.type != ClientMessage) continue;
            char* name = XGetAtomName(display_, event.xclient.message_type);
            const auto* b = reinterpret_cast<const unsigned char*>(event.xclient.data.b);
            // An X client message carries 20 data bytes; all are copied, so unused trailing ones
            // are in data too.
            out.push_back({name ? name : "", event.xclient.window, {b, b + 20}});
            if (name) XFree(name);
        }
        return out;
    }

  private:
    Display* display_;
};

// The cast restores the sign: -20 arrives as 0xEC 0xFF, which combines to 65516 and becomes -20.
// The caller must keep at + 1 inside the vector.
int le16(const std::vector<unsigned char>& d, size_t at) {
    return static_cast<int16_t>(d[at] | (d[at + 1] << 8));
}

class Flash : public ::testing::Test {
  protected:
    void SetUp() override {
        chrometest::verboseLog();
        chrometest::clearLog();
        chrometest::writePage(kFlashPage, "nativeBridge.showMe();");
        fluvanAlertDialog(kFlashPage, nullptr, nullptr, "dialog");
        FluvanCase* c = fluvanCaseGetByName(kFlashPage);
        ASSERT_NE(c, nullptr);
        // The GdkWindow exists only once GTK has realised the widget, so the X id cannot be read
        // earlier.
        ASSERT_TRUE(chrometest::pumpUntil([c] { return c->window->window != nullptr; }));
        xid_ = GDK_WINDOW_XID(c->window->window);
        ASSERT_TRUE(observer_.ok());
        observer_.take();
    }
    // Pumping after the removal lets work that is already due run here and not in the next test.
    void TearDown() override {
        fluvanCaseRemove(kFlashPage);
        chrometest::keepChromeAlive();
        chrometest::pumpIdle();
    }
    WmObserver observer_;
    Window xid_ = 0;
};

TEST_F(Flash, CreateFlashTriggerReadsArgumentsByCount) {
    struct Row {
        const char* script;
        int type, fidelity, wait, afterDamage, x, y, w, h;
        uint32_t flags;
    } rows[] = {
        {"nativeBridge.createFlashTrigger(1, 2, 100, 5, 10, 20, 30)", 1, 2, 100, 5, 0, 0, 0, 0, 0},
        {"nativeBridge.createFlashTrigger(1, 2)", 1, 2, 600, 0, 0, 0, 0, 0, 0},
        {"nativeBridge.createFlashTrigger(3, 4, 'a', 7)", 3, 4, 600, 7, 0, 0, 0, 0, 0},
        {"nativeBridge.createFlashTrigger(1, 2, 3, 4, 5, 6, 7, 8.9)", 1, 2, 3, 4, 5, 6, 7, 8, 0},
        {"nativeBridge.createFlashTrigger(1, 2, 3, 4, 5, 6, 7, 8, 258, 99)", 1, 2, 3, 4, 5, 6, 7, 8,
         258},
        {"nativeBridge.createFlashTrigger(-1.5, 2, -20)", -1, 2, -20, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        pageEval(kFlashPage, r.script);
        auto messages = observer_.take();
        ASSERT_EQ(messages.size(), 1u) << r.script;
        const auto& m = messages[0];
        EXPECT_EQ(m.type, "vexo33_create_trigger");
        EXPECT_EQ(m.window, xid_);
        // Type and fidelity take one signed byte each, so -1 travels as 255. Six 16-bit fields
        // follow from byte 2 and the flags from byte 14.
        EXPECT_EQ(static_cast<int8_t>(m.data[0]), r.type) << r.script;
        EXPECT_EQ(static_cast<int8_t>(m.data[1]), r.fidelity) << r.script;
        int got[] = {le16(m.data, 2), le16(m.data, 4),  le16(m.data, 6),
                     le16(m.data, 8), le16(m.data, 10), le16(m.data, 12)};
        int want[] = {r.wait, r.afterDamage, r.x, r.y, r.w, r.h};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << r.script << " field " << i;
        // 258 arrives as 2, 1, 0, 0, and 2 + (1 << 8) gives it back. The top byte is widened to
        // unsigned first, as shifting a large one by 24 would overflow int.
        uint32_t flags = m.data[14] | (m.data[15] << 8) | (m.data[16] << 16) |
                         (static_cast<uint32_t>(m.data[17]) << 24);
        EXPECT_EQ(flags, r.flags) << r.script;
    }
}

// All rows share one page, so scripts that delete or change fluvanId put it back at their end.
TEST_F(Flash, BadRequestsSendNothing) {
    struct Row {
        const char* script;
        const char* warning;
    } rows[] = {
        {"nativeBridge.createFlashTrigger(1, 'a')", "W def:bad-params::fidelity not set"},
        {"nativeBridge.createFlashTrigger(1)", "W def:bad-params::expect at least 2 params"},
        {"nativeBridge.createFlashTrigger('a', 1)", "W def:bad-params::triggerType not set"},
        {"nativeBridge.flash(1, 2, 3, 4)", "W def:bad-params::expect 5 params"},
        {"nativeBridge.flash(1, 2, 'y', 4, 5)", "W def:bad-params::y not set"},
        {"delete fluvanId; nativeBridge.flash(1, 2, 3, 4, 5); fluvanId = 'flash_page'",
         "W def:missing-fluvan:id=:"},
        {"fluvanId = 'gone'; nativeBridge.clearFlashTrigger(1); fluvanId = 'flash_page'",
         "W def:bad-fluvan-id:id=gone:"},
        {"delete fluvanId; nativeBridge.createFlashTrigger(1, 2); fluvanId = 'flash_page'",
         "W def:missing-fluvan-id::"},
    };
    for (const auto& r : rows) {
        // Without this, a warning left by an earlier row could satisfy a later one.
        chrometest::clearLog();
        pageEval(kFlashPage, r.script);
        EXPECT_TRUE(observer_.take().empty()) << r.script;
        EXPECT_FALSE(chrometest::logLinesWith(r.warning).empty()) << r.script;
    }
    // One refused call logs its reason under two marks, exactly once under each.
    chrometest::clearLog();
    pageEval(kFlashPage, "nativeBridge.createFlashTrigger(1, 'a')");
    EXPECT_EQ(chrometest::logLinesWith("W def:fluvan::fidelity not set").size(), 1u);
    EXPECT_EQ(chrometest::logLinesWith("W def:bad-params::fidelity not set").size(), 1u);
}

// The three calls are collected by one take(), so their order is checked too. Clearing without an
// argument sends 0, and flash puts its first argument, 7, in byte 8, behind the four 16-bit region
// values.
TEST_F(Flash, ClearAndFlashRegion) {
    pageEval(kFlashPage, "nativeBridge.clearFlashTrigger()");
    pageEval(kFlashPage, "nativeBridge.clearFlashTrigger(5)");
    pageEval(kFlashPage, "nativeBridge.flash(7, 1, 2, 3, 4)");
    auto messages = observer_.take();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].type, "vexo33_clear_trigger");
    EXPECT_EQ(messages[0].data[0], 0);
    EXPECT_EQ(messages[1].data[0], 5);
    EXPECT_EQ(messages[2].type, "vexo33_flash");
    EXPECT_EQ(messages[2].window, xid_);
    EXPECT_EQ(le16(messages[2].data, 0), 1);
    EXPECT_EQ(le16(messages[2].data, 2), 2);
    EXPECT_EQ(le16(messages[2].data, 4), 3);
    EXPECT_EQ(le16(messages[2].data, 6), 4);
    EXPECT_EQ(messages[2].data[8], 7);
}

// This page never calls showMe, so it loads and runs scripts without its window being realised;
// the request then ends in a log line and no message.
TEST_F(Flash, AnUnrealisedWindowIsNotFlashed) {
    chrometest::writePage("flash_hidden", "");
    fluvanAlertDialog("flash_hidden", nullptr, nullptr, "dialog");
    FluvanCase* hidden = fluvanCaseGetByName("flash_hidden");
    ASSERT_NE(hidden, nullptr);
    chrometest::pageEval("flash_hidden", "nativeBridge.createFlashTrigger(1, 2)");
    EXPECT_TRUE(observer_.take().empty());
    EXPECT_FALSE(chrometest::logLinesWith("I def:fluvan::fluvan window is not a window").empty());
    fluvanCaseRemove("flash_hidden");
}

}  // namespace

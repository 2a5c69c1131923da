// The viewer on a private X server, driven by taps, drags and keys sent through XTest.

// GoogleTest before Xlib, whose None macro would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "paperview.h"
#include "xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Update {
    PAPERVIEW_UPDATE_INFO info;
    Clock::time_point when;
};

std::mutex g_lock;
std::vector<Update> g_updates;
std::atomic<bool> g_closed{false};

void recordUpdate(ViewerState* st) {
    PAPERVIEW_UPDATE_INFO info{};
    paperviewGetUpdateInfo(st, &info);
    EXPECT_NE(info.surface, nullptr);
    std::lock_guard<std::mutex> hold(g_lock);
    g_updates.push_back({info, Clock::now()});
}

size_t updateCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_updates.size();
}

std::vector<Update> updates() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_updates;
}

bool fullDrawSince(Clock::time_point t) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (const Update& u : g_updates)
        if (u.when > t && u.info.fast == 0) return true;
    return false;
}

// The pauses between input events are part of the gestures tested: the viewer tells taps,
// double taps, drags and pinch steps apart by their timing.
void pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Input through XTest on a connection of its own.
class Fingers {
  public:
    Fingers() : d_(XOpenDisplay(nullptr)) {}
    ~Fingers() {
        if (d_) XCloseDisplay(d_);
    }
    void move(int x, int y) {
        XTestFakeMotionEvent(d_, 0, x, y, 0);
        XFlush(d_);
    }
    void button(unsigned b, bool down) {
        XTestFakeButtonEvent(d_, b, down, 0);
        XFlush(d_);
    }
    void tap(int x, int y) {
        move(x, y);
        button(1, true);
        pause(30);
        button(1, false);
    }
    void key(KeySym sym) {
        KeyCode code = XKeysymToKeycode(d_, sym);
        XTestFakeKeyEvent(d_, code, True, 0);
        XTestFakeKeyEvent(d_, code, False, 0);
        XFlush(d_);
    }

  private:
    Display* d_;
};

// The X server lives as long as the program: the toolkit keeps its first connection to the end.
devmodels::XvfbServer* g_server = nullptr;
class XServerEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { g_server = new devmodels::XvfbServer(); }
    void TearDown() override {
        delete g_server;
        g_server = nullptr;
    }
};
const auto* const g_xserver = ::testing::AddGlobalTestEnvironment(new XServerEnvironment);

class Viewer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(g_server->ok());
        std::lock_guard<std::mutex> hold(g_lock);
        g_updates.clear();
        g_closed = false;
    }
    // Runs the viewer with the actions played on another thread once it has drawn; closes it
    // with Page Down when the actions did not (and says so).
    bool run(const std::function<void(Fingers&, const PAPERVIEW_UPDATE_INFO&)>& actions,
             int grayFlag = 0) {
        bool closedByActions = false;
        g_closed = false;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_updates.clear();
        }
        std::thread player([&] {
            testwait::until([] { return updateCount() > 0; });
            // The first draw ends a while after the callback, and taps right after a draw are
            // not taken; nothing the viewer shows marks its end, so the taps wait long enough.
            pause(800);
            Fingers fingers;
            if (updateCount() > 0) actions(fingers, updates()[0].info);
            // Nothing marks input the viewer has taken without closing: it is given a while.
            testwait::until([] { return g_closed.load(); }, std::chrono::seconds(2));
            closedByActions = g_closed;
            if (!g_closed) fingers.key(XK_Next);
        });
        paperviewOpen(recordUpdate, grayFlag, this);
        g_closed = true;
        player.join();
        return closedByActions;
    }
};

TEST_F(Viewer, DoubleTapClosesAfterAFullQualityFirstDraw) {
    for (int gray : {0, 1}) {
        // The two taps must reach the viewer within its double-tap window; a machine busy
        // enough to hold the X server back between them gets another try.
        bool closed = false;
        for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
            closed = run(
                [](Fingers& f, const PAPERVIEW_UPDATE_INFO&) {
                    pause(100);
                    f.tap(500, 700);
                    pause(60);
                    f.tap(505, 703);
                },
                gray);
        }
        EXPECT_TRUE(closed);
        auto u = updates();
        ASSERT_FALSE(u.empty());
        EXPECT_EQ(u[0].info.fast, 0);
        EXPECT_EQ(u[0].info.gestureMode, 0);
    }
}

TEST_F(Viewer, CloseButtonTapClosesAndOtherKeysDoNot) {
    EXPECT_TRUE(run([](Fingers& f, const PAPERVIEW_UPDATE_INFO& info) {
        int p = static_cast<int>(info.ppi);
        pause(100);
        f.tap(1072 - p / 2, p / 2);
    }));
    EXPECT_FALSE(run([](Fingers& f, const PAPERVIEW_UPDATE_INFO&) { f.key(XK_End); }));
    EXPECT_TRUE(run([](Fingers& f, const PAPERVIEW_UPDATE_INFO&) { f.key(XK_Prior); }));
}

TEST_F(Viewer, PanDrawsFastThenFlashesInFullQuality) {
    Clock::time_point released, keyAt;
    run([&](Fingers& f, const PAPERVIEW_UPDATE_INFO&) {
        pause(100);
        f.move(600, 700);
        f.button(1, true);
        for (int i = 1; i <= 6; ++i) {
            pause(60);
            f.move(600 - 40 * i, 700);
        }
        pause(60);
        f.button(1, false);
        released = Clock::now();
        // The full redraw comes by itself once the countdown ends; wait for it (a busy machine
        // only makes it later), then close.
        testwait::until([&] { return fullDrawSince(released); });
        keyAt = Clock::now();
        f.key(XK_Next);
    });
    auto u = updates();
    ASSERT_GE(u.size(), 3u);
    size_t fast = 0;
    while (fast < u.size() && u[fast].info.fast != 1) ++fast;
    ASSERT_LT(fast, u.size()) << "no fast draw";
    EXPECT_EQ(u[fast].info.gestureMode, 1);
    EXPECT_GT(u[fast].info.offsetX, 0);  // dragged to the left: positive delta
    size_t flash = fast;
    while (flash < u.size() && u[flash].info.fast != 0) ++flash;
    ASSERT_LT(flash, u.size()) << "no full redraw after the pan";
    auto after = std::chrono::duration_cast<std::chrono::milliseconds>(u[flash].when - released);
    EXPECT_GT(after.count(), 800);
    EXPECT_LT(u[flash].when, keyAt);  // not drawn because of the closing key
}

TEST_F(Viewer, PinchStepsChangeTheZoom) {
    run([](Fingers& f, const PAPERVIEW_UPDATE_INFO&) {
        f.move(500, 700);
        f.button(1, true);
        pause(30);
        f.button(2, true);  // a second contact
        pause(30);
        for (int i = 0; i < 3; ++i) {  // zoom in three steps
            f.button(8, true);
            pause(20);
            f.button(8, false);
            pause(150);
        }
        f.button(2, false);
        pause(30);
        f.button(1, false);
        pause(400);
        f.key(XK_Next);
    });
    double zoom = 1.0;
    bool pinched = false;
    for (const Update& u : updates()) {
        zoom = std::max(zoom, u.info.zoom);
        pinched = pinched || u.info.gestureMode == 2;
    }
    EXPECT_TRUE(pinched);
    EXPECT_GT(zoom, 1.05);
}

TEST(ViewerDither, OrderedAndDiffusedLevels) {
    std::vector<unsigned char> img(32 * 16, 128);
    ditherBayer(img.data(), 32, 16, 32, 1);
    int white = 0;
    for (unsigned char v : img) {
        ASSERT_TRUE(v == 0 || v == 255);
        white += v == 255;
    }
    EXPECT_EQ(white, 2 * 129);  // the matrix has 129 values at or below 128
    std::vector<unsigned char> ramp(40 * 3);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<unsigned char>(i * 2);
    auto four = ramp;
    ditherSierraLite4bit(four.data(), 40, 3);
    for (unsigned char v : four) ASSERT_EQ(v % 17, 0);
    ditherSierraLite(ramp.data(), 40, 3);
    for (unsigned char v : ramp) ASSERT_TRUE(v == 0 || v == 255);
    unsigned char quarter[4 * 4];
    std::fill(quarter, quarter + 16, 0x25);  // low nibble 5: above 5 of the 16 thresholds
    ditherBayer4bit(quarter, 4, 4, 4, 1);
    int raised = 0;
    for (unsigned char v : quarter) raised += v == 0x33;  // tail pixels: level 0x30 repeated
    EXPECT_EQ(raised, 5);
    std::vector<unsigned char> big(4096), copy(4096);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7);
    EXPECT_EQ(memcpyPrefetch(copy.data() + 1, big.data() + 1, 3000), copy.data() + 1);
    EXPECT_TRUE(std::equal(big.begin() + 1, big.begin() + 3001, copy.begin() + 1));
}

}  // namespace

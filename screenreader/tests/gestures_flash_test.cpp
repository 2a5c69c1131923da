// Gestures, key events and highlight flashes as the window manager receives them.
#include <gtest/gtest.h>

#include <chrono>

#include "TestWaitGlib.h"
#include "sr_test_host.h"
#include "srevents.h"
#include "srflash.h"
#include "srgestures.h"

namespace {

using Records = std::vector<std::string>;

TEST(SrGestures, StrokesAsTouchRecords) {
    struct Case {
        std::function<void()> send;
        Records records;
    } cases[] = {
        {[] { constructAndSendGesture(2, 100, 200, 0); }, {"1:100:200:1", "1:100:200:0"}},
        {[] { ExecuteCompositeGesture(6, 0, 50, 101, 50, 0); },
         {"1:0:50:1", "6:50:50:1", "6:50:50:0", "1:101:50:0"}},
        {[] { ExecuteGestureOnWidget(12, 10, 20, 30, 41); },
         {"1:25:61:1", "3:25:40:1", "3:25:40:0", "1:25:20:0"}},
        {[] { ExecuteGestureOnWidget(9, 10, 20, 30, 41); },
         {"1:10:40:1", "6:25:40:1", "6:25:40:0", "1:40:40:0"}},
        {[] { ExecuteGesture(10, 5, 5); }, {}},
        {[] { constructAndSendGesture(10, 5, 5, 1); }, {}},
    };
    for (const Case& c : cases) {
        srtest::Peer wm("com.vexo33.winmgr");
        wm.recordString("fakeTap");
        c.send();
        EXPECT_EQ(wm.sets("fakeTap"), c.records);
    }
}

TEST(SrGestures, KeyEvents) {
    srtest::Peer wm("com.vexo33.winmgr");
    wm.recordString("fakeKeyEvent");
    sendKeyEvent(1, -2, 3, 4);
    EXPECT_EQ(wm.sets("fakeKeyEvent"), Records{"1:-2:3:4"});
    EXPECT_EQ(mapGestureType(19), 4);
    EXPECT_EQ(mapGestureType(7), 7);
}

class SrFlash : public ::testing::Test {
  protected:
    void SetUp() override {
        wm.recordString("viglFlash");
        resetFlashRectangle();
    }
    srtest::Peer wm{"com.vexo33.winmgr"};
};

TEST_F(SrFlash, FlashRequestText) {
    flashRectangle(10, 20, 30, 40, 8);
    flashFullScreen();
    EXPECT_EQ(wm.sets("viglFlash"), (Records{"10:20:30:40:8:0", "0:0:600:800:13:0"}));
}

// A selection is highlighted once it has stood for the settle time (600 ms); a new one started
// before starts the time again.
TEST_F(SrFlash, OnlyTheSettledRectangleIsHighlighted) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kSettle = std::chrono::milliseconds(600);
    selectRectangle(1, 2, 3, 4);
    // Half the first selection's settle time runs out: the time is what is tested.
    const auto half = Clock::now() + kSettle / 2;
    testwait::pumping([&] { return Clock::now() >= half; });
    EXPECT_TRUE(wm.sets("viglFlash").empty());
    const auto second = Clock::now();
    selectRectangle(5, 6, 7, 8);
    ASSERT_TRUE(testwait::pumping([&] { return wm.sets("viglFlash").size() >= 2; }));
    EXPECT_GE(Clock::now() - second, kSettle);
    // The screen's flash and the settled selection's, the first selection's never.
    EXPECT_EQ(wm.sets("viglFlash"), (Records{"0:0:600:800:3:0", "5:6:7:8:8:0"}));
    // The same rectangle again: highlighted after its settle time, without the screen's flash.
    const auto again = Clock::now();
    selectRectangle(5, 6, 7, 8);
    ASSERT_TRUE(testwait::pumping([&] { return wm.sets("viglFlash").size() >= 3; }));
    EXPECT_GE(Clock::now() - again, kSettle);
    EXPECT_EQ(wm.sets("viglFlash").back(), "5:6:7:8:8:0");
    EXPECT_EQ(wm.sets("viglFlash").size(), 3u);
}

TEST_F(SrFlash, RefreshAfterResetFlashesAnEmptyRectangle) {
    refreshScreen();
    EXPECT_EQ(wm.sets("viglFlash"), (Records{"0:0:600:800:3:0", "0:0:0:0:8:0"}));
}

TEST(SrEvents, CloneCopiesThePayloadOfItsKind) {
    ScreenReaderEvent damage{};
    damage.kind = SR_EVENT_DAMAGE;
    damage.damage = {0xfffffffeu, 1, -2, 3, 4};
    ScreenReaderEvent* copy = cloneEvent(&damage);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->damage.windowId, 0xfffffffeu);
    EXPECT_EQ(
        (std::vector<int>{copy->damage.x, copy->damage.y, copy->damage.width, copy->damage.height}),
        (std::vector<int>{1, -2, 3, 4}));
    free(copy);
    ScreenReaderEvent resume{};
    resume.kind = SR_EVENT_RESUMED;
    resume.damage.windowId = 9;
    copy = cloneEvent(&resume);
    EXPECT_EQ(copy->kind, SR_EVENT_RESUMED);
    EXPECT_EQ(copy->damage.windowId, 0u);
    free(copy);
    EXPECT_EQ(cloneEvent(nullptr), nullptr);
}

}  // namespace

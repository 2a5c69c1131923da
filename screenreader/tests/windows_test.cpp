// Window classification, screen geometry and layouts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sr_test_host.h"
#include "srevents.h"
#include "srwindows.h"

namespace {

using srtest::makeWindow;

struct WindowCase {
    const char* title;
    const char* layer;
    int tapAway;
    int modal;
};

TEST(SrWindowKinds, TapAwayAndModalByLayerAndHints) {
    const WindowCase cases[] = {
        {"L:D_N:d_M:false_RKB:true", "D", 0, 0}, {"L:D_N:d_M:false", "D", 1, 0},
        {"L:D_N:d_M:dismissible", "D", 1, 0},    {"L:C_N:c_M:dismissible", "C", 1, 0},
        {"L:A_N:a_M:dismissible", "A", 0, 0},    {"L:D_N:d_M:true", "D", 0, 1},
        {"L:C_N:c_M:true", "C", 0, 0},           {"L:KB_N:kb", "KB", 0, 0},
    };
    for (const WindowCase& c : cases) {
        ZELMWindowList list{};
        list.windows = static_cast<ZELMWindow**>(calloc(1, sizeof(ZELMWindow*)));
        list.windows[0] = makeWindow(c.title, c.layer, 1, 0, 0, 10, 10);
        list.count = 1;
        EXPECT_EQ(isTapAwayDialog(list.windows[0]), c.tapAway) << c.title;
        EXPECT_EQ(isTapAwayLayout(&list), c.tapAway) << c.title;
        EXPECT_EQ(isModalLayout(&list), c.modal) << c.title;
        deleteZELMWindows(&list);
    }
    EXPECT_EQ(isTapAwayDialog(nullptr), 0);
    EXPECT_EQ(isModalLayout(nullptr), 0);
}

class SrScreen : public ::testing::Test {
  protected:
    void TearDown() override { srtest::resetController(); }
    static void show(std::initializer_list<ZELMWindow*> windows) {
        ZELMWindowList& list = srtest::windows();
        deleteZELMWindows(&list);
        list.windows = static_cast<ZELMWindow**>(calloc(windows.size(), sizeof(ZELMWindow*)));
        for (ZELMWindow* w : windows) list.windows[list.count++] = w;
    }
    static int layoutKind() {
        ScreenReaderEvent resume{};
        resume.kind = SR_EVENT_RESUMED;
        WindowLayout* layout = updateWindowLayout(&resume);
        return layout ? layout->kind : -1;
    }
};

TEST_F(SrScreen, LayoutKindsFromTheVisibleWindows) {
    show({makeWindow("L:A_N:r_ID:com.vexo33.booklet.reader", "A", 1, 0, 0, 600, 800)});
    EXPECT_EQ(layoutKind(), 2);
    EXPECT_STREQ(getWindowLayout()->name, "com.vexo33.booklet.reader");
    EXPECT_EQ(isReaderLayout(), 1);
    show({makeWindow("L:A_N:s_ID:com.vexo33.settings", "A", 1, 0, 0, 600, 800)});
    EXPECT_EQ(layoutKind(), 3);
    show({makeWindow("L:D_N:alert_CD:1_fluvanAlert:1", "D", 2, 0, 0, 100, 100),
          makeWindow("L:C_N:titleBar", "C", 3, 0, 0, 600, 50)});
    EXPECT_EQ(layoutKind(), 4);  // an alert is a dialog first
    show({makeWindow("L:C_N:titleBar", "C", 3, 0, 0, 600, 50)});
    EXPECT_EQ(layoutKind(), 6);
    EXPECT_EQ(isTitleBarWindowId(3), 1);
    show({});
    EXPECT_EQ(layoutKind(), 1);
    EXPECT_EQ(getWindowLayoutSize(), 9);
}

TEST_F(SrScreen, KeyboardAndChromeHints) {
    show({makeWindow("L:A_N:a_ID:com.vexo33.x_PC:N", "A", 1, 0, 0, 600, 800),
          makeWindow("L:KB_N:keyboard", "KB", 9, 0, 500, 600, 300)});
    EXPECT_EQ(isKeyboardWindow(9), 1);
    EXPECT_EQ(isKeyboardWindow(1), 0);
    EXPECT_EQ(isPersistentChromeNone(), 1);
    EXPECT_EQ(getWindowById(&srtest::windows(), 9)->y, 500);
    EXPECT_EQ(isPointWithInWindow(600, 800, &srtest::windows()), 1);
}

TEST_F(SrScreen, ScreenSizeOrientationAndClipping) {
    EXPECT_EQ(getScreenWidth(), 600);
    EXPECT_EQ(getScreenHeight(), 800);
    int x = -10, y = 20, w = 100, h = 50;
    validateRectangle(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 20, 100, 50}));
    x = 550, y = 790;
    validateRectangle(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{550, 790, 50, 10}));
    {
        srtest::Peer wm("com.vexo33.winmgr");
        wm.answerString("orientation", "L");
        EXPECT_EQ(getOrientation(), 2);
        EXPECT_EQ(isInsideScreen(700, 500), 1);
        EXPECT_EQ(isInsideScreen(500, 700), 0);
    }
    srtest::Peer wm("com.vexo33.winmgr");
    wm.answerString("orientation", "X");
    EXPECT_EQ(getOrientation(), 0);
    EXPECT_EQ(isInsideScreen(500, 700), 1);
    EXPECT_EQ(isSameRectangle(1, 2, 3, 4, 1, 2, 3, 4), 1);
}

TEST_F(SrScreen, PageContentJoinsEbookWords) {
    srtest::addAccessible(srtest::makeWidget("img", R"({"aria-role":"ebook-image"})"));
    srtest::addAccessible(
        srtest::makeWidget("w1", R"({"aria-role":"ebook-word","aria-label":"Call"})"));
    EXPECT_EQ(getPageContent(3, 2), nullptr);
    EXPECT_EQ(getPageContent(0, 0), nullptr);
    EXPECT_EQ(getPageContent(0, 2), nullptr);
    char* text = getReaderContent();
    EXPECT_STREQ(text, "Call");
    free(text);
}

}  // namespace

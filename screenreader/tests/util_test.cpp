// Device utilities: rectangles, alerts, power and audio state from their services.
#include <gtest/gtest.h>

#include <climits>

#include "sr_test_host.h"
#include "srutil.h"

namespace {

TEST(SrRectangles, OverlapIncludesTouchingEdges) {
    struct Case {
        int a[4], b[4], overlap;
    } cases[] = {
        {{0, 0, 10, 10}, {10, 10, 5, 5}, 1},
        {{0, 0, 10, 10}, {11, 0, 5, 5}, 0},
        {{0, 0, 10, 10}, {2, 2, 2, 2}, 1},
        {{5, 5, 1, 1}, {0, 0, 4, 4}, 0},
        // Far edges past INT_MAX are compared as they are, not wrapped round.
        {{120, 0, INT_MAX, 10}, {0, 0, 200, 10}, 1},
        {{0, 0, 10, 10}, {INT_MAX - 5, 0, INT_MAX, 10}, 0},
        {{0, 120, 10, INT_MAX}, {0, INT_MAX, 10, 10}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            hasOverlappingRect(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]),
            c.overlap);
    EXPECT_EQ(isPointinsideRectangle(10, 10, 0, 0, 10, 10), 1);
    EXPECT_EQ(isPointinsideRectangle(11, 10, 0, 0, 10, 10), 0);
    EXPECT_EQ(isPointinsideRectangle(INT_MAX, 5, 10, 0, INT_MAX, 10), 1);
}

TEST(SrAlerts, AlertTextsOnTheChrome) {
    srtest::Peer chrome("com.vexo33.fluvan");
    chrome.recordString("fluvanAlert");
    EXPECT_EQ(showASRNotSupportedAlert(), 0u);
    EXPECT_EQ(dismissFluvanAlert("x\"y"), 0u);
    auto sets = chrome.sets("fluvanAlert");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0],
              "{\"clientParams\":{\"alertId\":\"asrNotSupportedAlert\", "
              "\"show\":true,\"replySrc\" : \"com.vexo33.asr\"}}");
    EXPECT_EQ(sets[1], "{\"clientParams\":{\"alertId\":\"x\\\"y\", \"hide\":true}}");
}

TEST(SrAlerts, HomeChromeAndScreenSaver) {
    srtest::Peer appmgr("com.vexo33.appmgrd");
    appmgr.recordString("start");
    srtest::Peer powerd("com.vexo33.powerd");
    powerd.recordInt("preventScreenSaver");
    EXPECT_EQ(goToHomeApplication(), 0u);
    EXPECT_NE(showChrome(), 0u);  // no reader running
    EXPECT_EQ(disableScreenSaver(), 0);
    EXPECT_EQ(enableScreenSaver(), 0);
    EXPECT_EQ(appmgr.sets("start"), std::vector<std::string>{"app://com.vexo33.booklet.home"});
    EXPECT_EQ(powerd.intSets("preventScreenSaver"), (std::vector<int>{2, 0}));
}

TEST(SrPowerState, ChargeCoverAndCriticalBattery) {
    struct Case {
        const char* info;
        int cover;
        int critical;
    } cases[] = {
        {R"({"battInfo":[{"type":"SECONDARY","cap":5,"docked":true}]})", 2, 1},
        {R"({"battInfo":[{"type":"PRIMARY","cap":3,"charging":true},{"type":"SECONDARY","cap":50,"docked":true}]})",
         1, 0},
        {R"({"battInfo":[{"type":"PRIMARY","cap":80},{"type":"SECONDARY","cap":4,"docked":false}]})",
         3, 1},
        {R"({"battInfo":[{"type":"SECONDARY","cap":40}]})", 0, 0},
        {R"({"battInfo":[{"type":"PRIMARY","cap":5}]})", 0, 1},
        {R"({"battery":[]})", 0, 0},
        {"not json", 0, 0},
    };
    for (const Case& c : cases) {
        srtest::Peer powerd("com.vexo33.powerd");
        powerd.answerString("battStateInfo", c.info);
        EXPECT_EQ(getChargeCoverState(), c.cover) << c.info;
        EXPECT_EQ(isBatteryLevelCritical(), c.critical) << c.info;
    }
    EXPECT_EQ(getChargeCoverState(), 0);  // no power daemon
}

TEST(SrPowerState, ScreenSaverChargingAndAudio) {
    EXPECT_EQ(isScreensaverMode(), 0);
    EXPECT_EQ(isDeviceCharging(), 0);
    srtest::Peer powerd("com.vexo33.powerd");
    powerd.answerString("state", "screenSaver");
    powerd.answerInt("isCharging", 3);
    srtest::Peer audio("com.vexo33.audiomgrd");
    audio.answerInt("audioOutputConnected", 1);
    EXPECT_EQ(isScreensaverMode(), 1);
    EXPECT_EQ(isDeviceCharging(), 1);
    EXPECT_EQ(isAudioOutputConnected(), 1);
}

}  // namespace

// Front light over the device model: maps, levels, fades with callbacks, colour lights.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

#include "device_models.h"
#include "lightctl.h"

// Drives the front-light library against a device model and checks the register writes, return
// codes and callbacks that result. Each test gets a new temporary root with a capabilities file
// and its own model, opens a handle, acts on it and compares the recorded writes by request
// number. The night setting and the callback record are globals, so SetUp resets them. Unless a
// test changes it, the light is a vimble_led by day without colour, so the expected raw values
// come from map B in fl_maps.cpp.
typedef char* RegStringList;

namespace {
// Empty makes the lookup below fail, which the library takes as day.
std::string g_nightValue;
// Atomic because a fade may call back from its own thread; -100 is a value that no fade here
// reports.
std::atomic<int> g_callbackValue{-100};
std::atomic<int> g_callbackCount{0};
void recordCallback(int value) {
    g_callbackValue = value;
    ++g_callbackCount;
}
}  // namespace

// The host's configuration store, as the power daemon's process would answer it.
extern "C" __attribute__((visibility("default"))) int getDynamicConfigValue(const char* key,
                                                                            RegStringList* value) {
    if (!key || !value || g_nightValue.empty() || strcmp(key, "winmgr.colorinverse.pref") != 0)
        return -2;
    *value = strdup(g_nightValue.c_str());
    return 0;
}

namespace {

class FrontLight : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the template in place, so it must be a writable array.
        char dir[] = "/tmp/lightctl_XXXXXX";
        root = mkdtemp(dir);
        setenv("QZ_TEST_ROOT", root.c_str(), 1);
        // mkdir creates no parents, so each level is made in turn. Without the directory the
        // stream in capabilities() would fail silently.
        mkdir((root + "/var").c_str(), 0755);
        mkdir((root + "/var/local").c_str(), 0755);
        capabilities("vimble_led", false);
        g_nightValue.clear();
        model.lightMax = 4095;
        devmodels::install(&model);
        g_callbackValue = -100;
        g_callbackCount = 0;
    }
    void TearDown() override {
        devmodels::install(nullptr);
        std::string cmd = "rm -rf " + root;
        (void)system(cmd.c_str());
    }
    // Rewrites the whole file, so a test can replace the default set by SetUp, provided it does so
    // before opening the handle.
    void capabilities(const char* led, bool cafl) {
        std::ofstream(root + "/var/local/devcaps.conf")
            << "[frontlight]\nled_type=" << led << "\nhas_double_ramp_algo=true\n"
            << "[features]\ncafl=" << (cafl ? "true" : "false") << "\n";
    }
    // Keeps the write order but drops writes made through other requests, so the order between two
    // registers is not checked.
    std::vector<int> writes(unsigned long request) {
        std::vector<int> out;
        for (auto& w : model.lightWrites())
            if (w.first == request) out.push_back(w.second);
        return out;
    }

    std::string root;
    devmodels::DeviceModel model;
};

TEST_F(FrontLight, InverseMapsPickTheNearerLevel) {
    const int* b = flmap_init();
    g_nightValue = "Y8INV";
    // The map is chosen anew on each call, so this one returns the night map A while b still
    // points to map B.
    const int* a = flmap_init();
    struct Row {
        // Raw 47 is 6 away from both 41 and 53 and takes the lower level; 9999 lies above the top
        // entry.
        const int* map;
        int raw, level;
    } rows[] = {{b, 50, 11}, {b, 47, 10}, {b, 0, 0}, {b, 4095, 25}, {b, 9999, 25}, {a, 1, 1}};
    for (const Row& r : rows) EXPECT_EQ(flmap_inv(r.map, 25, r.raw), r.level) << r.raw;
}

TEST_F(FrontLight, OpenChecksItsLimits) {
    FlHandle* h = nullptr;
    // Levels end at 25, and the last argument may not exceed the maximum.
    EXPECT_EQ(FL_Open(&h, 26, 0), -3);
    EXPECT_EQ(FL_Open(&h, 10, 11), -3);
    model.lightPresent = false;
    EXPECT_EQ(FL_Open(&h, 24, 4), -1);
    model.lightPresent = true;
    ASSERT_EQ(FL_Open(&h, 24, 4), 0);
    int v = 0;
    EXPECT_EQ(FL_GetNormalSmoothIntensity(h, &v), 0);
    // The maximum less the last argument of FL_Open: 24 - 4.
    EXPECT_EQ(v, 20);
    EXPECT_EQ(FL_GetMaxIntensity(h, &v), 0);
    EXPECT_EQ(v, 24);
    EXPECT_EQ(FL_Close(h), 0);
    // Covers the refused opens above as well: none of them may leave a descriptor behind.
    EXPECT_EQ(model.openDescriptors(), 0u);
}

TEST_F(FrontLight, LevelsAreClampedToTheMapAndTheDriver) {
    model.lightMax = 5000;  // above map B's top: the map's 4095 is the limit
    FlHandle* h = nullptr;
    ASSERT_EQ(FL_Open(&h, 25, 0), 0);
    EXPECT_EQ(FL_SetRawIntensity(h, 6000, 0), 0);
    EXPECT_EQ(FL_SetSmoothIntensity(h, 11), 0);
    // The last argument, 1, sends the value through another request, so it is missing from the
    // first list. 41 is entry 10 of map B, hence the level read back below.
    EXPECT_EQ(FL_SetRawIntensity(h, 41, 1), 0);
    EXPECT_EQ(writes(0x40044C01ul), (std::vector<int>{4095, 53}));
    EXPECT_EQ(writes(0x40044C04ul), (std::vector<int>{41}));
    int level = -1;
    EXPECT_EQ(FL_GetSmoothIntensity(h, &level), 0);
    EXPECT_EQ(level, 10);
    // Conversion refuses a value above the top, where setting one clamps it.
    EXPECT_EQ(FL_ConvertRawToSmooth(h, 5000, &level), -3);
    EXPECT_EQ(FL_ConvertSmoothToRaw(h, 9, &level), 0);
    EXPECT_EQ(level, 29);
    EXPECT_EQ(FL_SetSmoothIntensity(h, -1), -3);
    FL_Close(h);
}

TEST_F(FrontLight, FadesStepToTheTargetAndCallBack) {
    FlHandle* h = nullptr;
    ASSERT_EQ(FL_Open(&h, 25, 0), 0);
    // Upward with the double ramp: 50 a step below entry 15 (145), then 10.
    ASSERT_EQ(FL_Fade(h, 170, 7, 1, recordCallback, 1, 0), 0);
    EXPECT_EQ(writes(0x40044C01ul), (std::vector<int>{50, 100, 150, 160, 170}));
    EXPECT_EQ(g_callbackValue, 170);
    // Downward the given step of 30 applies, and the last step is cut to 10 to land on 100. The 1
    // after the callback makes the call wait, so writes and callbacks can be checked straight
    // away.
    ASSERT_EQ(FL_Fade(h, 100, 30, 1, recordCallback, 1, 0), 0);
    EXPECT_EQ(writes(0x40044C01ul), (std::vector<int>{50, 100, 150, 160, 170, 140, 110, 100}));
    EXPECT_EQ(g_callbackCount, 2);
    FL_Close(h);
}

TEST_F(FrontLight, FadingOutKeepsReportingTheOldLevelAndRefusesSets) {
    FlHandle* h = nullptr;
    ASSERT_EQ(FL_Open(&h, 25, 0), 0);
    ASSERT_EQ(FL_SetSmoothIntensity(h, 12), 0);  // raw 68
    // At 200 ms a step and without waiting, the fade from 68 is still under way during the checks
    // below.
    ASSERT_EQ(FL_Fade(h, 0, 1, 200, recordCallback, 0, 0), 0);
    int level = -1, raw = -1;
    EXPECT_EQ(FL_GetSmoothIntensity(h, &level), 0);
    EXPECT_EQ(level, 12);
    EXPECT_EQ(FL_GetRawIntensity(h, &raw), 0);
    EXPECT_EQ(raw, 68);
    EXPECT_EQ(FL_SetRawIntensity(h, 10, 0), -3);
    EXPECT_EQ(FL_Close(h), 0);  // stops the fade
    // A fade stopped by closing the handle does not call back.
    EXPECT_EQ(g_callbackCount, 0);
}

TEST_F(FrontLight, DescriptorZeroIsAnOpenDevice) {
    // Opening a file takes the lowest free descriptor, so closing 0 gives that number to the
    // device. The result is asserted only after standard input is restored, so a failure cannot
    // leave later tests without it.
    int saved = dup(0);
    close(0);
    FlHandle* h = nullptr;
    int opened = FL_Open(&h, 25, 0);
    dup2(saved, 0);  // the model's descriptor 0 stays open: dup2 replaced it
    close(saved);
    ASSERT_EQ(opened, 0);
    EXPECT_EQ(FL_SetRawIntensity(h, 20, 0), 0);
    EXPECT_EQ(writes(0x40044C01ul), (std::vector<int>{20}));
    FL_Close(h);
}

TEST_F(FrontLight, ColourLightWritesItsThreeRegistersAndFades) {
    capabilities("vimble_led", true);
    FlHandle* h = nullptr;
    ASSERT_EQ(FL_Open(&h, 24, 0), 0);
    // On this light level n uses row n + 1: level 1 reads row 2 and level 24 reads row 25.
    int raw = 0;
    EXPECT_EQ(FL_ConvertSmoothToRaw(h, 1, &raw), 0);
    EXPECT_EQ(raw, 3);  // row 2, amber 0
    EXPECT_EQ(FL_ConvertRawToSmooth(h, 3, &raw), -3);
    ASSERT_EQ(FL_SetSmoothIntensity2(h, 24, 0), 0);
    EXPECT_EQ(writes(0x40044C01ul), (std::vector<int>{1404}));
    EXPECT_EQ(writes(0x40044C05ul), (std::vector<int>{0}));
    // Moves one amber column per step: 1136 and 1297 are columns 1 and 2 of the amber top row.
    ASSERT_EQ(CAFL_FadeAmber(h, 2, 1, recordCallback, 1), 0);
    EXPECT_EQ(g_callbackValue, 2);
    EXPECT_EQ(writes(0x40044C05ul), (std::vector<int>{0, 1136, 1297}));
    int pair[2] = {};
    EXPECT_EQ(CAFL_GetRawAmberIntensity(h, pair), 0);
    EXPECT_EQ(pair[0], 1297);
    EXPECT_EQ(CAFL_GetSmoothAmberIntensity(h, nullptr), -3);
    EXPECT_EQ(CAFL_FadeBrightness(h, 22, 0, 1, nullptr, 1, 0), -3);  // step 0 refused
    ASSERT_EQ(CAFL_FadeBrightness(h, 22, 50, 1, recordCallback, 1, 0), 0);
    // The callback reports the row, 22 + 1, while the getter below reports the level.
    EXPECT_EQ(g_callbackValue, 23);
    int level = 0;
    EXPECT_EQ(FL_GetSmoothIntensity(h, &level), 0);
    EXPECT_EQ(level, 22);
    FL_Close(h);
}

// cafl_init has no tables for this type, so the open must fail and still release its descriptor.
TEST_F(FrontLight, ColourLightOfAnUnknownTypeDoesNotOpen) {
    capabilities("other_led", true);
    FlHandle* h = nullptr;
    EXPECT_EQ(FL_Open(&h, 24, 0), -3);
    EXPECT_EQ(model.openDescriptors(), 0u);
}

}  // namespace

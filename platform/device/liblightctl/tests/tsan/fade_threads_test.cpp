// Fades stopped from other calls while their threads run: no race, no lost wake-up.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "device_models.h"
#include "lightctl.h"

namespace {

// Starts, replaces and stops fades in quick succession so that the library's fade threads overlap
// with its callers. The tests assert return codes and the settled end state, since how far an
// interrupted fade gets depends on timing. Each test must call caps() before FL_Open, because
// SetUp makes the directories but writes no capabilities file.
std::atomic<int> g_fadeCallbacks{0};
void countCallback(int) {
    ++g_fadeCallbacks;
}

class FadeThreads : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/lightctl_tsan_XXXXXX";
        root = mkdtemp(dir);
        setenv("QZ_TEST_ROOT", root.c_str(), 1);
        mkdir((root + "/var").c_str(), 0755);
        mkdir((root + "/var/local").c_str(), 0755);
        devmodels::install(&model);
    }
    void TearDown() override {
        devmodels::install(nullptr);
        (void)system(("rm -rf " + root).c_str());
    }
    void caps(bool cafl) {
        std::ofstream(root + "/var/local/devcaps.conf")
            << "[frontlight]\nled_type=vimble_led\n[features]\ncafl=" << (cafl ? "true" : "false")
            << "\n";
    }
    std::string root;
    devmodels::DeviceModel model;
};

TEST_F(FadeThreads, NewFadesAndSetsStopRunningFades) {
    caps(false);
    FlHandle* h = nullptr;
    ASSERT_EQ(FL_Open(&h, 25, 0), 0);
    for (int i = 0; i < 20; ++i) {
        // Does not wait, so the next call usually meets a fade still on its way to 4000 and has to
        // stop it.
        ASSERT_EQ(FL_Fade(h, 4000, 1, 1, countCallback, 0, i & 1), 0);
        int level = 0;
        FL_GetSmoothIntensity(h, &level);
        if (i % 3 == 0) {
            ASSERT_EQ(FL_SetRawIntensity(h, 100, 0), 0);
        }
    }
    // This fade waits for its end, so the intensity has settled at 0 and the callback has run
    // before the checks below.
    ASSERT_EQ(FL_Fade(h, 0, 1000, 1, countCallback, 1, 0), 0);
    EXPECT_EQ(model.lightIntensity, 0);
    // Only a lower bound holds, because the count from the interrupted fades depends on timing.
    EXPECT_GE(g_fadeCallbacks, 1);
    FL_Close(h);
}

TEST_F(FadeThreads, ColourFadesStopEachOther) {
    caps(true);
    FlHandle* h = nullptr;
    ASSERT_EQ(FL_Open(&h, 24, 0), 0);
    for (int i = 0; i < 10; ++i) {
        // Levels 24 to 15 and ambers 0 to 18 are in range, so each call has to succeed even while
        // the other kind of fade runs.
        ASSERT_EQ(CAFL_FadeBrightness(h, 24 - i, 5, 1, nullptr, 0, 0), 0);
        ASSERT_EQ(CAFL_FadeAmber(h, i * 2, 1, nullptr, 0), 0);
        std::this_thread::yield();
        ASSERT_EQ(FL_SetAmberIntensity(h, i), 0);
    }
    EXPECT_EQ(FL_Close(h), 0);
}

}  // namespace

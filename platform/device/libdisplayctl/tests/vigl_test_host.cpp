// The display layer's test host: the X server for the program, the host's configuration
// value and the e-paper fixture.
#include "vigl_test_host.h"

#include <stdlib.h>
#include <string.h>

#include "TestWait.h"
#include "syslogcap.h"
#include "xvfb_server.h"

// Provides the surroundings the display tests run in: an X server for the whole program, an answer
// for one configuration key, and a fixture that joins a panel model to a started back end. The
// model is installed before the back end starts and removed after it ends. The wait helpers poll
// the model and the captured log until a condition holds.
typedef char* RegStringList;

// An empty preference, a null argument or another key gives -2 and leaves *value alone. On success
// the caller gets its own heap copy to free.
extern "C" __attribute__((visibility("default"))) int getDynamicConfigValue(const char* key,
                                                                            RegStringList* value) {
    if (!key || !value || strcmp(key, "winmgr.colorinverse.pref") != 0 ||
        vigltest::colourPreference.empty())
        return -2;
    *value = strdup(vigltest::colourPreference.c_str());
    return 0;
}

namespace vigltest {

std::string colourPreference;

namespace {
class XServerEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { server_ = new devmodels::XvfbServer(); }
    void TearDown() override { delete server_; }

  private:
    devmodels::XvfbServer* server_ = nullptr;
};
// Registered before main runs; googletest owns the object and deletes it.
const auto* g_xserver = ::testing::AddGlobalTestEnvironment(new XServerEnvironment);
}  // namespace

std::vector<std::string> linesWith(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& line : syslogcap::texts())
        if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
}

UPDATE_AREA area(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    UPDATE_AREA a{};
    a.left = left, a.top = top, a.width = width, a.height = height;
    return a;
}

void EpaperTest::SetUp() {
    start();
}

void EpaperTest::start(devmodels::PanelSettings settings) {
    // Lets a test call start again with other panel settings after SetUp.
    if (config) TearDown();
    syslogcap::clear();
    g_vigl_log_mask = 0xfff0000u | 0x8000u | 0x20u;
    model = new devmodels::DeviceModel(settings);
    devmodels::install(model);
    vigl_implementations impl{0, 0, 1};
    config = vigl_init_nondefault(&impl, "com.vexo33.winmgr.vigl.test");
    ASSERT_NE(config, nullptr);
    // Automatic refresh outlives a restart in the process; every test starts with it off.
    vigl_display_pause(config);
    // Drops the requests made by starting and pausing.
    model->clearRequests();
}

void EpaperTest::TearDown() {
    // The back end ends while its model still exists. The nulls then tell start that nothing is
    // running.
    vigl_deinit(config);
    config = nullptr;
    devmodels::install(nullptr);
    delete model;
    model = nullptr;
}

bool EpaperTest::waitForUpdates(size_t n) {
    return testwait::until([&] { return model->updates().size() >= n; });
}

bool EpaperTest::waitForLine(const std::string& text) {
    return testwait::until([&] { return !linesWith(text).empty(); });
}

}  // namespace vigltest

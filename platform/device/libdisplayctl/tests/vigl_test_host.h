// What the display layer's tests share: the private X server, the panel model and a started
// e-paper back end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_models.h"
#include "vigl.h"
#include "ziza_state.h"

namespace vigltest {

// The value the host's configuration store answers for "winmgr.colorinverse.pref".
extern std::string colourPreference;

// Log lines of the layer captured so far that contain the text.
std::vector<std::string> linesWith(const std::string& text);

// The e-paper back end over the panel model, with debug and perf lines on.
class EpaperTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the back end (done by SetUp with the default panel).
    void start(devmodels::PanelSettings settings = {});
    // Waits until the model has received at least n update requests; false on a hang.
    bool waitForUpdates(size_t n);
    // Waits until a captured log line holds the text; false on a hang.
    bool waitForLine(const std::string& text);

    devmodels::DeviceModel* model = nullptr;
    vigl_config* config = nullptr;
};

// A record with only its area set.
UPDATE_AREA area(uint32_t left, uint32_t top, uint32_t width, uint32_t height);

}  // namespace vigltest

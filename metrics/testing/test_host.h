// What the reading application defines for the metrics library, played by the test programs.
#pragma once

#include <atomic>

namespace quickmetrics_testing {

// The answer of FrameworkEventsHandler::isDeviceSettingsOn(); true at start.
extern std::atomic<bool> deviceSettingsOn;

}  // namespace quickmetrics_testing

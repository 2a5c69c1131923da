// The reading application's symbols for the metrics library: the device-settings test and the
// log timer.
#include "test_host.h"

#include "DozoRodedirHttpSDKInterface.h"
#include "dozorodedir_message.h"

namespace quickmetrics_testing {
std::atomic<bool> deviceSettingsOn{true};
}  // namespace quickmetrics_testing

bool FrameworkEventsHandler::isDeviceSettingsOn() {
    return quickmetrics_testing::deviceSettingsOn.load();
}

GTimer* timer = nullptr;

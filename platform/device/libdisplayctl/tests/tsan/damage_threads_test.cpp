// Damage reported from several threads while refreshes, repairs and the refresh threads run.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "device_models.h"
#include "vigl.h"
#include "xvfb_server.h"

namespace {

TEST(DamageThreads, ReportsRefreshesAndRepairsShareTheBackEnd) {
    devmodels::XvfbServer server;
    ASSERT_TRUE(server.ok());
    devmodels::DeviceModel model;
    devmodels::install(&model);
    vigl_implementations impl{0, 0, 1};
    vigl_config* config = vigl_init_nondefault(&impl, "com.vexo33.winmgr.vigl.tsan");
    ASSERT_NE(config, nullptr);
    vigl_display_resume(config);
    std::vector<std::thread> reporters;
    for (int t = 0; t < 3; ++t)
        reporters.emplace_back([config, t] {
            for (int i = 0; i < 100; ++i) {
                vigl_display_damage_notify(config, 10 * t + i, 20 * t, 30, 30);
                // Spreads the reports out, so that the refresh threads run between them.
                if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    for (int i = 0; i < 10; ++i) {
        vigl_display_flash_rect(config, 0, 0, 300, 300, i % 2 ? 13 : 5, 0);
        vigl_display_set_sensitivity(config, 0, 0, 1072, 1448, i % 2 ? -2 : 0);
    }
    for (auto& r : reporters) r.join();
    // The refresh threads have sent the damage on before the display pauses.
    EXPECT_TRUE(testwait::until([&] { return !model.updates().empty(); }));
    vigl_display_pause(config);
    vigl_display_flash_rect(config, 0, 0, 300, 300, 5, 0);  // a repair left pending
    EXPECT_EQ(vigl_deinit(config), 0);
    devmodels::install(nullptr);
    EXPECT_FALSE(model.updates().empty());
}

}  // namespace

// The core's checked dispatch, the emulation back ends and the log mask property.
#include <gtest/gtest.h>

#include <sipc.h>

#include "vigl.h"
#include "vigl_test_host.h"

namespace {

// Checks the vigl_* functions in three situations: with a null configuration, with the printing
// emulation back end that the fixture starts, and with configurations the tests start themselves.
// A back end's work is seen through captured standard output, so an empty capture means the call
// did not get as far as printing. The started configurations are ended with vigl_deinit before the
// next test begins. The globals hSipc and g_vigl_log_mask are shared by the whole process, which
// is why the last test puts the mask back.
TEST(ViglCore, NullConfigurationAnswersEveryOperationWithItsFailureValue) {
    vigl_config* none = nullptr;
    struct Row {
        const char* name;
        int32_t got;
        int32_t want;
    } rows[] = {
        {"pause", vigl_display_pause(none), 22},
        {"resume", vigl_display_resume(none), 22},
        {"unpaused", vigl_display_unpaused_rect(none, 0, 0, 1, 1), 22},
        {"flash", vigl_display_flash_rect(none, 0, 0, 1, 1, 13, 0), 22},
        {"fastmode", vigl_display_enable_fastmode_rect(none, 0, 0, 1, 1, 0), 22},
        {"disable fast", vigl_display_disable_fastmode(none), 22},
        {"sensitivity", vigl_display_set_sensitivity(none, 0, 0, 1, 1, 0), 22},
        {"reboot", vigl_display_enable_reboot_mode(none), 22},
        {"damage", vigl_display_damage_notify(none, 0, 0, 1, 1), 22},
        {"debug", vigl_display_debug_params(none, "wipeSpeed", 1), 22},
        {"direction", vigl_display_sensitivity_direction(none, 8), 22},
        {"curve", vigl_display_define_wipe_curve(none, 0, 0), 22},
        {"user action", vigl_display_signal_user_action(none), 22},
        {"grayscale", vigl_set_epdc_grayscale_mode(none, "Y8INV"), 0},
        {"policy", vigl_rotation_get_policy(none), -1},
        {"orientation", vigl_rotation_get_orientation(none), -1},
        {"set orientation", vigl_rotation_set_orientation(none, 1), 11},
    };
    // The calls already ran, in row order, while the array was being filled; this loop just
    // compares. EXPECT lets it go on after a mismatch, and the name tells which operation failed.
    for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.name;
    EXPECT_EQ(vigl_display_get_reader_reagl_config(none), nullptr);
    // Takes no configuration and accepts the same 1x1 rectangle used above, so the 22s come from
    // the null configuration and not from the rectangle.
    EXPECT_EQ(vigl_check_display_rect(0, 0, 1, 1), 0);
    EXPECT_EQ(vigl_deinit(nullptr), 22);
}

class ViglEmulation : public ::testing::Test {
  protected:
    void SetUp() override {
        // The first number selects the back end (1 prints its calls, the e-paper fixture uses 0)
        // and the third the rotation; 5 in the third place is refused below.
        vigl_implementations impl{1, 0, 1};
        config = vigl_init_nondefault(&impl, "com.vexo33.winmgr.vigl.emu");
        ASSERT_NE(config, nullptr);
        // Automatic refresh outlives a restart in the process; every test starts with it off.
        testing::internal::CaptureStdout();
        // Pausing prints a line in this back end. The capture around it swallows that line, so a
        // test's own capture starts empty.
        vigl_display_pause(config);
        testing::internal::GetCapturedStdout();
    }
    // Runs even when the assertion in SetUp fails; config is then null and vigl_deinit answers 22.
    void TearDown() override { vigl_deinit(config); }
    vigl_config* config = nullptr;
};

TEST_F(ViglEmulation, RectanglesAreCheckedBeforeTheBackEndSeesThem) {
    struct Row {
        int32_t x, y, w, h;
        int32_t want;
        const char* printed;
    } rows[] = {
        {-1, 0, 10, 10, 22, ""},
        {0, 0, 0, 10, 22, ""},
        {0, -3, 10, 10, 22, ""},
        {1, 2, 30, 40, 0, "emu, refresh_rect 30x40+1+2 @ fidelity = 13\n"},
    };
    for (const Row& r : rows) {
        // One capture per row, so a refused rectangle must print nothing at all. The accepted one
        // prints size before position: x 1, y 2, 30 by 40 becomes 30x40+1+2.
        testing::internal::CaptureStdout();
        EXPECT_EQ(vigl_display_flash_rect(config, r.x, r.y, r.w, r.h, 13, 0), r.want);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.printed);
    }
    // Damage is passed through unchecked.
    EXPECT_EQ(vigl_display_damage_notify(config, -1, 0, 0, 10), 0);
}

TEST_F(ViglEmulation, EmulationPrintsItsLinesAndRefusesToRotate) {
    struct Row {
        int32_t mode;
        const char* printed;
    } rows[] = {{101, "emu, bad argument passed to vigl_display_emu_set_sensitivity\n"},
                {-1, "emu, disabling full screen flash threshold\n"},
                {50, "emu, setting full screen flash threshold @ 50%\n"}};
    // The mode acts as a percentage: 101 is refused, -1 switches the threshold off and 50 sets it.
    // Just the printed line is compared, not the result.
    for (const Row& r : rows) {
        testing::internal::CaptureStdout();
        vigl_display_set_sensitivity(config, 0, 0, 1, 1, r.mode);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.printed);
    }
    testing::internal::CaptureStdout();
    // Traces the flag: the pause reads 0 and changes nothing, the first resume reads 0 and sets 1,
    // the second reads 1 and returns it. That makes four lines, and the refused rotation adds
    // none.
    EXPECT_EQ(vigl_display_pause(config), 0);  // already off: no change
    EXPECT_NE(vigl_display_resume(config), 0);
    EXPECT_EQ(vigl_display_resume(config), 1);  // on already: the back end's flag
    EXPECT_EQ(vigl_rotation_set_orientation(config, 2), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "emu, get_autorefresh is 0\nemu, get_autorefresh is 0\nemu, set_autorefresh to 1\n"
              "emu, get_autorefresh is 1\n");
    EXPECT_EQ(vigl_set_epdc_grayscale_mode(config, "x"), 0);
    EXPECT_EQ(vigl_display_get_reader_reagl_config(config), nullptr);
}

TEST(ViglCoreInit, UnknownRotationNumberLeavesAConfigurationThatFailsItsCheck) {
    vigl_implementations impl{1, 0, 5};
    testing::internal::CaptureStdout();
    // Initialisation hands back a configuration even though the rotation was not found, so a
    // non-null pointer alone does not show that it can be used; vigl_check_config does.
    vigl_config* config = vigl_init_nondefault(&impl, "com.vexo33.winmgr.vigl.bad");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("No rotation HAL selected. ERROR!!!!"),
              std::string::npos);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(vigl_check_config(config), 22);
    EXPECT_EQ(vigl_display_flash_rect(config, 0, 0, 1, 1, 13, 0), 22);
    // The failed configuration is still the current one and still has to be ended; vigl_deinit
    // accepts it and leaves hSipc null.
    EXPECT_EQ(vigl_get_config(), config);
    EXPECT_EQ(vigl_deinit(config), 0);
    EXPECT_EQ(hSipc, nullptr);
}

TEST(ViglCoreInit, LogMaskPropertyTakesHexadecimalText) {
    vigl_implementations impl{1, 0, 1};
    vigl_config* config = vigl_init_nondefault(&impl, "com.vexo33.winmgr.vigl.mask");
    ASSERT_NE(hSipc, nullptr);
    SipcHandleStruct* client = SipcOpenNoName();
    // Nine digits do not fit 32 bits and give 0xfff0000 rather than the 0x8000 left by the row
    // before; text without a hexadecimal digit gives 0; a leading space and 0x are accepted.
    struct Row {
        const char* text;
        uint32_t mask;
    } rows[] = {{"8000", 0x8000u}, {"123456789", 0xfff0000u}, {"zz", 0u}, {" 0x20", 0x20u}};
    for (const Row& r : rows) {
        EXPECT_EQ(SipcSetStringProperty(client, "com.vexo33.winmgr.vigl.mask", "logMask", r.text),
                  0u);
        EXPECT_EQ(g_vigl_log_mask, r.mask) << r.text;
    }
    EXPECT_EQ(SipcSetStringProperty(client, "com.vexo33.winmgr.vigl.mask", "dispMask", "x"), 0u);
    SipcClose(client);
    vigl_deinit(config);
    // The mask outlives the configuration, and the last row left 0x20 in it.
    g_vigl_log_mask = 0xfff0000u;
}

}  // namespace

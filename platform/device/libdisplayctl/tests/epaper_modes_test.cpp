// Wipes, fast mode, the sensitivity policy and the Lua module over the e-paper back end.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
// Declared by hand with C linkage so that the test can open the module without Lua's package
// search.
int luaopen_libdisplayctl(lua_State* L);
}

#include "vigl_test_host.h"

namespace {

using vigltest::area;
using vigltest::EpaperTest;
using vigltest::linesWith;

// Element 2 of a sent area is its width, so this lists the pieces in the order they reached the
// panel.
std::vector<uint32_t> pieceWidths(devmodels::DeviceModel* model) {
    std::vector<uint32_t> widths;
    for (const auto& u : model->updates()) widths.push_back(u.area[2]);
    return widths;
}

TEST_F(EpaperTest, WipesSendTheirPiecesInOrder) {
    struct Row {
        const char* name;
        int32_t flags;
        std::vector<uint32_t> widths;
    } rows[] = {
        {"linear smooth east", 0x44, {84, 84, 84, 84, 83, 83, 83, 83, 83, 83, 83, 83}},
        {"curve east", 0x54, {110, 110, 110, 110, 110, 70, 70, 70, 70, 70, 30, 30, 20, 20}},
        {"fast west", 0x28, {167, 167, 167, 167, 166, 166}},
    };
    // The widths in each row add up to the full 1000. The linear wipe has 12 pieces: 1000 / 12 is
    // 83 with 4 left over, so the first four get 84. The fast wipe splits 1000 by 6 in the same
    // way, giving four pieces of 167 and two of 166.
    for (const Row& r : rows) {
        model->clearRequests();
        vigl_display_flash_rect(config, 0, 0, 1000, 100, 1, r.flags);
        EXPECT_EQ(pieceWidths(model), r.widths) << r.name;
    }
    // The loop clears before a wipe and not after it, so the model still holds the pieces of the
    // last row.
    auto sent = model->updates();  // the west wipe starts at the right edge
    EXPECT_EQ(sent[0].area[1], 1000u - 167u);
    EXPECT_EQ(sent[0].area[4], 5u);
    EXPECT_EQ(sent[0].area[5], 1u);
    // A 0 at index 3 ends the curve there, which leaves three pieces.
    vigl_display_define_wipe_curve(config, 3, 0);
    model->clearRequests();
    vigl_display_flash_rect(config, 0, 0, 1000, 100, 1, 0x54);
    EXPECT_EQ(pieceWidths(model), (std::vector<uint32_t>{111, 111, 111}));
    // The last valid index is 14, so this write must change nothing: entry 14 is still 0 and entry
    // 3 keeps the 0 set above.
    vigl_display_define_wipe_curve(config, 20, 5);
    EXPECT_EQ(einkx.wipeCurve[14], 0);
    EXPECT_EQ(einkx.wipeCurve[3], 0);
    // A 0 in the first entry would leave an empty curve; it restores the defaults instead, so
    // entry 3 reads 110 again.
    vigl_display_define_wipe_curve(config, 0, 0);
    EXPECT_EQ(einkx.wipeCurve[3], 110);
    // A curve without an ending 0 still stops at 14 pieces, and bad section counts and
    // indexes touch nothing outside the tables.
    for (int i = 0; i < 15; ++i) vigl_display_define_wipe_curve(config, i, 50);
    vigl_display_define_wipe_curve(config, -3, 7);
    vigl_display_debug_params(config, "wipeSections", -4);
    model->clearRequests();
    vigl_display_flash_rect(config, 0, 0, 1000, 100, 1, 0x54);
    EXPECT_EQ(pieceWidths(model).size(), 14u);
    // Section count and curve live in the global state, so both are put back after the odd values.
    vigl_display_debug_params(config, "wipeSections", 0);
    vigl_display_define_wipe_curve(config, 0, 0);
}

TEST_F(EpaperTest, FastModesChooseTheirWaveformsAndRepairDelays) {
    UPDATE_AREA r = area(10, 10, 50, 50);
    r.flash_mode = 5;
    // The result is the repair delay in nanoseconds, here 0.3 s for flash mode 5.
    EXPECT_EQ(prv_display_ziza_v2_update_prepare_to_send(&r, 0), 300000000);
    vigl_display_enable_fastmode_rect(config, 0, 0, 500, 500, 1);
    EXPECT_EQ(einkx.fast_area.area_flags, 0x11u);
    // A fresh record drops flash mode 5, so the longer 0.825 s delay comes from lying inside the
    // 500 x 500 fast area.
    r = area(10, 10, 50, 50);
    EXPECT_EQ(prv_display_ziza_v2_update_prepare_to_send(&r, 0), 825000000);
    EXPECT_EQ(r.waveform, 1u);
    EXPECT_EQ(r.prefgray, 2u);
    EXPECT_EQ(r.flags, 2u);
    model->clearRequests();
    vigl_display_disable_fastmode(config);
    // The second call is deliberate: it only finds fast mode already disabled, yet it still sends
    // its request with value 0, hence the count of 2 below.
    vigl_display_disable_fastmode(config);
    EXPECT_EQ(linesWith("D vigl:dbug::already disabled").size(), 1u);
    int delaysOff = 0;
    for (const auto& q : model->requests())
        if (q.code == 0x40044630ul && q.value == 0) ++delaysOff;
    EXPECT_EQ(delaysOff, 2);
}

TEST_F(EpaperTest, SensitivityModesStoreTheirSettingsAndThresholds) {
    // 1552256 pixels, the base of the thresholds below. The 536 x 724 row covers a quarter of the
    // screen, and half of that is 12.5 %, expected as a whole 12 %; the cast then cuts 186270.72
    // to 186270.
    const uint32_t pc = 1072u * 1448u;
    struct Row {
        int32_t w, h, mode;
        int32_t stored, waveform, factor;
        uint32_t threshold;
    } rows[] = {
        {100, 100, -6, -4, 3, 6, 0},
        {536, 724, 50, -255, 3, 6, static_cast<uint32_t>(12.0 * pc / 100)},
        {1072, 1448, -2, -2, 3, 14, static_cast<uint32_t>(1385.0 * pc / 100)},
        {1072, 1448, -1, -1, 257, 6, 0},
        {100, 100, 0, 0, 2, 1, 0},
        {100, 100, -7, -7, 6, 6, static_cast<uint32_t>(585.0 * pc / 100)},
    };
    for (const Row& r : rows) {
        vigl_display_set_sensitivity(config, 0, 0, r.w, r.h, r.mode);
        EXPECT_EQ(einkx.sensMode, r.stored) << r.mode;
        EXPECT_EQ(einkx.sensWaveform, r.waveform) << r.mode;
        EXPECT_EQ(einkx.sensFactor, r.factor) << r.mode;
        EXPECT_EQ(einkx.sensitivity_pixels_threshold, r.threshold) << r.mode;
    }
    char* text = vigl_display_get_reader_reagl_config(config);
    ASSERT_NE(text, nullptr);
    // The tab after the colon is part of the JSON text, so the search string has to contain it.
    EXPECT_NE(std::string(text).find("\"readerCount\":\t14"), std::string::npos) << text;
    // The caller owns the returned string and must free it.
    free(text);
    // Must be set before the next call, which works out the threshold: the same area and mode gave
    // 1385 % of the screen in the loop and now give 0.
    model->settings().temperature = 38;  // at the upper limit nothing is held back
    vigl_display_set_sensitivity(config, 0, 0, 1072, 1448, -2);
    EXPECT_EQ(einkx.sensitivity_pixels_threshold, 0u);
    vigl_display_set_sensitivity(config, 0, 0, 0, 0, -1);
}

TEST_F(EpaperTest, FlashNextFlashesTheSensitivityAreaOrTheWholeScreen) {
    vigl_display_signal_user_action(config);  // no flash since: no debounce
    vigl_display_set_sensitivity(config, 0, 0, 600, 800, 0);
    struct Row {
        int32_t w, h;
        uint32_t sentWidth, sentHeight, waveform, update;
    } rows[] = {
        {600, 800, 600, 800, 2, 1},
        {601, 800, 1072, 1448, 2, 1},
        {1072, 241, 1072, 241, 257, 0},  // not above a sixth of the screen
    };
    // 600 x 800 fits the sensitivity area and is flashed as it is, while one more column makes the
    // flash cover the whole screen. A sixth of the screen is 258709 pixels; 1072 x 241 is 258352,
    // just below it, so that request goes out unflashed.
    for (const Row& r : rows) {
        model->clearRequests();
        vigl_display_flash_rect(config, 0, 0, r.w, r.h, 0, 0);
        auto sent = model->updates();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].area[2], r.sentWidth) << r.w;
        EXPECT_EQ(sent[0].area[3], r.sentHeight) << r.w;
        EXPECT_EQ(sent[0].area[4], r.waveform) << r.w;
        EXPECT_EQ(sent[0].area[5], r.update) << r.w;
    }
    vigl_display_set_sensitivity(config, 0, 0, 0, 0, -1);
}

TEST_F(EpaperTest, ReaderModeChoosesWaveformsWhenTriggeredAndWhileAccruing) {
    vigl_display_signal_user_action(config);
    // This mode has a threshold above 0, so an accrual of 0 stays clearly below it in the rows
    // that must not trigger.
    vigl_display_set_sensitivity(config, 0, 0, 1072, 1448, -2);
    struct Row {
        int32_t readerMode;
        bool triggered;
        uint32_t waveform, update;
    } rows[] = {
        {2, false, 8, 1}, {4, false, 6, 1}, {7, false, 8, 0}, {9, false, 257, 0},
        {1, true, 9, 1},  {6, true, 9, 0},  {7, true, 8, 0},  {9, true, 3, 1},
    };
    // Mode 9 shows the difference best: waveform 257 with update mode 0 while accruing, 3 with
    // update mode 1 on a trigger. Mode 7 gives 8 and 0 either way.
    for (const Row& r : rows) {
        vigl_display_debug_params(config, "readerSensitivityMode", r.readerMode);
        // The call under test can leave a flash time and a debounce behind, which would affect the
        // next row, so they are reset each time.
        einkx.sensitivity_debounce_on = 0;
        einkx.lastFlash = timespec{};
        einkx.sensTimer = 0;
        // One pixel above the threshold is enough to trigger.
        einkx.accrued_pixel = r.triggered ? einkx.sensitivity_pixels_threshold + 1 : 0;
        UPDATE_AREA u = area(0, 0, 1072, 1448);
        // Called directly, without a refresh request, so the checks see the record just as the
        // policy left it.
        prv_display_ziza_v2_handle_sensitivity(&u);
        EXPECT_EQ(u.waveform, r.waveform) << r.readerMode << " " << r.triggered;
        EXPECT_EQ(u.update_mode, r.update) << r.readerMode << " " << r.triggered;
        if (r.triggered) {
            EXPECT_EQ(einkx.accrued_pixel, 0u) << "a trigger restarts the accrual";
        }
    }
    vigl_display_set_sensitivity(config, 0, 0, 0, 0, -1);
}

TEST_F(EpaperTest, LuaScriptsDriveTheLayerThroughCheckedHandles) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, luaopen_libdisplayctl);
    // Opening the module sets the global table vigl that the script uses without a require. The
    // call is unprotected, so an error here ends the test program.
    lua_call(L, 0, 0);
    // Scripts hold the handle as a plain number; a double keeps integers up to 2^53 exact, enough
    // for usual user-space addresses.
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(config)));
    lua_setglobal(L, "h");
    model->clearRequests();
    // Leaving out the flash mode or passing a string both fall back to waveform 3 with update mode
    // 1. The number 4096 is no live handle, so calls with it are refused with 11 or nil, and a
    // width that is not a number raises a Lua error that pcall catches.
    const char* script = R"(
        vigl.display_flash_rect(h, 0, 0, 100, 100)
        vigl.display_flash_rect(h, 0, 0, 100, 100, "x")
        assert(vigl.bitwiseOr(0x40, 0x8) == 72)
        assert(vigl.bitwiseAnd(nil, 5) == 0)
        assert(vigl.FLASH_MODE.FULL == 13 and vigl.SENSITIVITY_MODE.image_heavy == -7)
        assert(vigl.ROTATION.LEFT == 3 and vigl.FAST_MODE.AB == 3)
        vigl.define_wipe_curve(h, {120, 120, 80, 0})
        local text = vigl.get_reader_reagl_config(h)
        assert(text:find("readerSensitivityMode"))
        vigl.display_flash_rect(4096, 0, 0, 10, 10)
        assert(vigl.orientation_set(4096, 1) == 11)
        assert(vigl.get_reader_reagl_config(4096) == nil)
        assert(not pcall(vigl.display_flash_rect, h, 0, 0, "wide", 10))
    )";
    // A failed assert inside the script ends up here, with its message on top of the Lua stack.
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    lua_close(L);
    auto sent = model->updates();
    // Only the first two flashes count: the one with the bad handle and the one with the bad width
    // must send nothing.
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& u : sent) {
        EXPECT_EQ(u.area[4], 3u);
        EXPECT_EQ(u.area[5], 1u);
    }
    // Lua tables start at 1 and the curve at 0, so the first element of the table lands in entry
    // 0.
    EXPECT_EQ(einkx.wipeCurve[0], 120);
    EXPECT_EQ(einkx.wipeCurve[2], 80);
    EXPECT_EQ(einkx.wipeCurve[3], 0);
}

}  // namespace

// The display layer's core: initialisation, the checked dispatch to the back-end tables, its
// messaging properties and the display and accelerometer emulations.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include <sipc.h>

#include "vigl.h"
#include "vigl_log.h"

// Builds and tears down the vigl_config on which the other display calls depend.
// vigl_init_nondefault picks an operations table for display, accelerometer and rotation by
// number, starts the display and adds the result to a mutex-guarded list of live configurations,
// which vigl_config_is_live later searches. The messaging handle, log mask and last configuration
// are globals shared by the whole process. A configuration must pass vigl_check_config before its
// tables are used, and vigl_deinit takes it off the list before freeing it.
extern "C" SipcStatus vigl_sipc_disp_cb(SipcHandleStruct*, const char*, const char*, void*);

extern "C" {
SipcHandleStruct* hSipc = nullptr;
// Info, warning and error lines pass this starting mask, while the debug bit 0x8000 and the
// performance bit 0x20 lie below it and stay quiet.
uint32_t g_vigl_log_mask = 0xfff0000u;
}

namespace {

constexpr const char* kDefaultService = "com.vexo33.winmgr.vigl";
constexpr int32_t kBadConfig = 22;

vigl_config* g_lastConfig = nullptr;
std::mutex g_liveLock;
std::vector<const vigl_config*> g_liveConfigs;

SipcStatus viglLogMaskSetter(SipcHandleStruct*, const char*, const char* value, void*) {
    // strtoul leaves errno alone on success, so it must be cleared first for the ERANGE test to
    // mean anything.
    errno = 0;
    unsigned long mask = strtoul(value ? value : "", nullptr, 16);
    // A number too large for 32 bits restores the starting mask. Text is read as hex, so "fff8000"
    // adds debug lines to the default set, while text without hex digits gives 0 and mutes them
    // all.
    if (errno == ERANGE || mask > 0xffffffffUL) mask = 0xfff0000u;
    g_vigl_log_mask = static_cast<uint32_t>(mask);
    return sipcErrNone;
}

// Display emulation.
int32_t g_emuAutorefresh = 0;
int32_t emuInit() {
    return 1;
}
int32_t emuDeinit() {
    return 1;
}
int32_t emuSetAutorefresh(int32_t on) {
    // The result is printf's character count, not a status: 26 for a one-digit value.
    // vigl_display_pause and vigl_display_resume hand it on to their caller.
    int n = printf("emu, set_autorefresh to %d\n", on);
    g_emuAutorefresh = on;
    return n;
}
int32_t emuGetAutorefresh() {
    printf("emu, get_autorefresh is %d\n", g_emuAutorefresh);
    return g_emuAutorefresh;
}
int32_t emuUnpausedRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Size is printed before position, in X geometry style: x 10, y 20, w 300, h 400 comes out as
    // 300x400+10+20.
    printf("emu, setting unpause_rect to %dx%d+%d+%d\n", w, h, x, y);
    return 0;
}
int32_t emuRefreshRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mode, int32_t) {
    printf("emu, refresh_rect %dx%d+%d+%d @ fidelity = %d\n", w, h, x, y, mode);
    return 0;
}
int32_t emuFastmodeRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mode) {
    printf("emu, enabling fastmode on rect %dx%d+%d+%d @ fidelity = %d\n", w, h, x, y, mode);
    return 0;
}
int32_t emuDisableFastmode() {
    puts("emu, disabling fastmode");
    return 0;
}
int32_t emuSetSensitivity(int32_t, int32_t, int32_t, int32_t, int32_t mode) {
    // Negative modes, which include the named sensitivity constants from -1 to -7, take the
    // disabling branch; 0 to 100 is a percentage. The result is 0 even for a rejected value.
    if (mode < 0)
        puts("emu, disabling full screen flash threshold");
    else if (mode <= 100)
        printf("emu, setting full screen flash threshold @ %d%%\n", mode);
    else
        puts("emu, bad argument passed to vigl_display_emu_set_sensitivity");
    return 0;
}
int32_t emuRebootMode() {
    puts("emu, enable_reboot_mode");
    return 0;
}
int32_t emuRotationEvent(int32_t) {
    puts("emu, handle_rotation_event");
    return 0;
}
int32_t emuRect(int32_t, int32_t, int32_t, int32_t) {
    return 0;
}
int32_t emuDebugParams(const char*, int32_t) {
    return 0;
}
int32_t emuOneInt(int32_t) {
    return 0;
}
int32_t emuTwoInts(int32_t, int32_t) {
    return 0;
}
int32_t emuNothing() {
    return 0;
}

// The entries are positional, so their order must follow the fields of vigl_display_ops. A null
// slot is allowed because callers test a slot before calling it.
const vigl_display_ops kEmuDisplayOps = {emuInit,
                                         emuDeinit,
                                         emuSetAutorefresh,
                                         emuGetAutorefresh,
                                         emuUnpausedRect,
                                         emuRefreshRect,
                                         emuFastmodeRect,
                                         emuDisableFastmode,
                                         emuSetSensitivity,
                                         emuRebootMode,
                                         emuRotationEvent,
                                         emuRect,
                                         emuDebugParams,
                                         nullptr,
                                         emuOneInt,
                                         emuTwoInts,
                                         emuNothing,
                                         nullptr,
                                         nullptr};

int32_t accelShutdown() {
    puts("accel_emu, shutting down to save power");
    return 0;
}
int32_t accelStartup() {
    puts("accel_emu, starting up ");
    return 0;
}
const vigl_accel_ops kEmuAccelOps = {accelShutdown, accelStartup};

// Removing a pointer that is not in the list changes nothing.
void forgetConfig(const vigl_config* config) {
    std::lock_guard<std::mutex> hold(g_liveLock);
    g_liveConfigs.erase(std::remove(g_liveConfigs.begin(), g_liveConfigs.end(), config),
                        g_liveConfigs.end());
}

}  // namespace

extern "C" {

const vigl_display_ops* vigl_display_get_emu_ops(void) {
    return &kEmuDisplayOps;
}
const vigl_accel_ops* vigl_accel_get_emu_ops(void) {
    return &kEmuAccelOps;
}

// An unknown number yields null, which vigl_check_config later turns into 22 for the dispatch
// calls.
const vigl_display_ops* vigl_display_get_ops(int32_t number) {
    if (number == 0) return vigl_display_get_ziza_v2_ops();
    if (number == 1) return vigl_display_get_emu_ops();
    puts("No display HAL selected. ERROR!!!!");
    return nullptr;
}

const vigl_accel_ops* vigl_accel_get_ops(int32_t number) {
    if (number == 0) return vigl_accel_get_emu_ops();
    puts("No display HAL selected. ERROR!!!!");
    return nullptr;
}

vigl_implementations* vigl_get_implementations(void) {
    // The zeroed record selects display 0 and accelerometer 0, the latter being the emulation.
    // Rotation becomes 2 on an inverted screen and 0 otherwise. The caller must free the record.
    auto* impl = static_cast<vigl_implementations*>(calloc(1, sizeof(vigl_implementations)));
    if (!impl) return nullptr;
    impl->rotation = VIGLRotation_is_screen_inverted(nullptr) ? 2 : 0;
    return impl;
}

vigl_config* vigl_init_nondefault(vigl_implementations* implementations, const char* service) {
    vigl_implementations* own = nullptr;
    // Only a record made here is remembered in own and freed below; one passed in stays with the
    // caller.
    if (!implementations) implementations = own = vigl_get_implementations();
    if (!implementations) {
        g_lastConfig = nullptr;
        return nullptr;
    }
    hSipc = SipcOpen(service ? service : kDefaultService);
    // Messaging is optional: without a handle the two mask properties are missing, but the display
    // still comes up.
    if (hSipc) {
        SipcRegisterStringProperty(hSipc, "logMask", nullptr, viglLogMaskSetter, nullptr);
        SipcRegisterStringProperty(hSipc, "dispMask", nullptr, vigl_sipc_disp_cb, nullptr);
    }
    auto* config = static_cast<vigl_config*>(calloc(1, sizeof(vigl_config)));
    if (!config) {
        free(own);
        g_lastConfig = nullptr;
        return nullptr;
    }
    config->display = vigl_display_get_ops(implementations->display);
    g_lastConfig = config;
    // The accelerometer and rotation tables are still null while init runs, so a dispatch call
    // made from inside it would fail the configuration check with 22.
    if (config->display && config->display->init) config->display->init();
    config->accel = vigl_accel_get_ops(implementations->accelerometer);
    config->rotation = vigl_rotation_get_ops(implementations->rotation);
    free(own);
    std::lock_guard<std::mutex> hold(g_liveLock);
    g_liveConfigs.push_back(config);
    return config;
}

vigl_config* vigl_init(void) {
    return vigl_init_nondefault(nullptr, nullptr);
}

int32_t vigl_deinit(vigl_config* config) {
    int32_t result = kBadConfig;
    if (config) {
        // This comes before the free, so a Lua handle to this configuration stops being accepted
        // before its memory goes away.
        forgetConfig(config);
        if (config->display && config->display->deinit) config->display->deinit();
        free(config);
        result = 0;
    }
    // The messaging handle is closed even when config is null and the result is 22.
    if (hSipc) SipcClose(hSipc);
    hSipc = nullptr;
    return result;
}

vigl_config* vigl_get_config(void) {
    return g_lastConfig;
}

int32_t vigl_config_is_live(const vigl_config* config) {
    std::lock_guard<std::mutex> hold(g_liveLock);
    // Only addresses are compared and the pointer is never followed, so any number received from
    // Lua can be tested here.
    return std::find(g_liveConfigs.begin(), g_liveConfigs.end(), config) != g_liveConfigs.end();
}

int32_t vigl_check_config(const vigl_config* config) {
    return config && config->display && config->accel && config->rotation ? 0 : kBadConfig;
}

int32_t vigl_check_display_rect(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Position 0 is accepted but a zero width or height is not. There is no upper bound, so a
    // rectangle reaching past the screen passes.
    return x < 0 || y < 0 || width <= 0 || height <= 0 ? kBadConfig : 0;
}

}  // extern "C"

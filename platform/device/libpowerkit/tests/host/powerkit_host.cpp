// The daemon's definitions for the test programs.
#include <cstdint>

#include "powerkit_host.h"

uint32_t g_vexo33_log_mask = 0xfff0000;
int g_has_accelerometer, g_has_fiveway, g_has_frontlight, g_frontlight_max_smooth_intensity,
    g_frontlight_default_intensity, g_has_als, g_no_of_als_sensor, g_has_cafl, g_has_hall,
    g_has_accessory, g_has_turbo_brightness, g_supports_hibernate,
    g_has_high_impedence_low_temp_state, g_suspend_at_abnormal_temperature,
    g_power_button_quick_press_vocaro, g_frontlight_turbo_intensity_levels, g_no_of_supported_batt,
    g_has_battery;
KrKeySet* myKrConfig = nullptr;
int g_test_ota_property = 0;
int g_test_ota_status = 0;

extern "C" int ipc_get_int_property(const char*, const char*, int* value) {
    *value = g_test_ota_property;
    return g_test_ota_status;
}

// Device facts read once from the device-capability library, and their getters.
#include <devcaps.h>

#include "powerkit.h"
#include "powerkit_log.h"

namespace {

// An integer capability; the lookup's status when it fails (the value is then untouched).
int capsInt(const char* group, const char* key, int* value) {
    int status = 0;
    int v = devcap_get_int(group, key, &status);
    if (status == 0) *value = v;
    return status;
}

}  // namespace

extern "C" {

int util_cache_device_caps(void) {
    if (devcap_initialize() != 0) {
        plog_error("def:initFailed::Initialization of devcap failed");
        return 1;
    }
    int rc;
    g_has_accelerometer = devcap_is_available("accelerometer");
    g_has_fiveway = devcap_is_available("button.fiveway");
    g_has_frontlight = devcap_is_available("frontlight");
    if (g_has_frontlight) {
        if ((rc =
                 capsInt("frontlight", "max_smooth_intensity", &g_frontlight_max_smooth_intensity)))
            plog_error("def:powerd:Caching globals:failed to get max smooth intensity, error = %d",
                       rc);
        if ((rc = capsInt("frontlight", "fl_default_intensity", &g_frontlight_default_intensity)))
            plog_error("def:powerd:Caching globals:failed to get default fl intensity, error = %d",
                       rc);
    }
    g_has_als = devcap_is_available("als");
    if (g_has_als && (rc = capsInt("als", "no_of_als_sensor", &g_no_of_als_sensor))) {
        plog_error(
            "def:powerd:Caching globals:failed to get the Dev-cap for no_of_als_sensor, error = %d",
            rc);
        g_no_of_als_sensor = 1;
    }
    g_has_cafl = devcap_is_available("cafl");
    g_has_hall = devcap_is_available("hall");
    g_has_accessory = devcap_is_available("accessory");
    g_has_turbo_brightness = devcap_is_available("frontlight.turbobrightness");
    g_supports_hibernate = devcap_is_available("hibernate");
    g_has_high_impedence_low_temp_state =
        devcap_is_available("battery.high_impedance_below_10degc");
    g_suspend_at_abnormal_temperature = devcap_is_available("suspendAtAbnormalTemperature");
    g_power_button_quick_press_vocaro = devcap_is_available("powerButtonQuickPressVocaro");
    if (g_has_turbo_brightness)
        capsInt("frontlight.turbobrightness", "intensity_levels",
                &g_frontlight_turbo_intensity_levels);
    if (capsInt("battery", "no_of_supported_batt", &g_no_of_supported_batt) != 0 ||
        g_no_of_supported_batt < 1)
        g_no_of_supported_batt = 1;
    return 0;
}

int device_has_accelerometer(void) {
    return g_has_accelerometer;
}
int device_has_fiveway(void) {
    return g_has_fiveway;
}
int device_has_frontlight(void) {
    return g_has_frontlight;
}
int get_frontlight_max_smooth_intensity(void) {
    return g_frontlight_max_smooth_intensity;
}
int get_frontlight_default_intensity(void) {
    return g_frontlight_default_intensity;
}
int device_has_als(void) {
    return g_has_als;
}
int get_no_of_als_sensor(void) {
    return g_no_of_als_sensor;
}
int device_has_cafl(void) {
    return g_has_cafl;
}
int device_has_hall(void) {
    return g_has_hall;
}
int device_has_accessory(void) {
    return g_has_accessory;
}
int device_has_frontlight_turbo_brightness(void) {
    return g_has_turbo_brightness;
}
int device_supports_hibernate(void) {
    return g_supports_hibernate;
}
int device_supports_high_impedence_low_temp_state(void) {
    return g_has_high_impedence_low_temp_state;
}
int get_suspend_at_abnormal_temperature(void) {
    return g_suspend_at_abnormal_temperature;
}
int get_power_button_quick_press_vocaro(void) {
    return g_power_button_quick_press_vocaro;
}
int get_frontlight_turbo_intensity_levels(void) {
    return g_frontlight_turbo_intensity_levels;
}
int get_no_of_supported_batt(void) {
    return g_no_of_supported_batt;
}
int device_has_battery(void) {
    return g_has_battery;
}
int device_can_suspend(void) {
    return g_has_battery;
}

}  // extern "C"

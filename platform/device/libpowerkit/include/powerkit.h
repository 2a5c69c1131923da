/* Support library of the power daemon: a select loop with descriptor callbacks and one-shot
 * monotonic timers, a signal pipe, cached device facts, file, proc and sysfs helpers for power
 * decisions, time arithmetic and a temperature conversion. The daemon provides the configuration
 * key set, the device-capability calls, an integer property reader, the log mask and the
 * device-fact variables. */
#ifndef POWERKIT_H
#define POWERKIT_H

#include <pthread.h>
#include <stdint.h>
#include <sys/time.h>

#include <keyset.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Signal pipe. */
typedef struct SpipHandle {
    int readFd;
    int writeFd;
} SpipHandle;

SpipHandle* SpipInit(void);
void SpipClose(SpipHandle* handle);
int SpipSignal(SpipHandle* handle);
int SpipClearSignal(SpipHandle* handle);
int SpipGetWaitFd(SpipHandle* handle);

/* Event loop. */
typedef void (*loop_fd_callback)(int fd, void* data);
typedef void (*loop_timer_callback)(void* data);

extern int g_stop_loop;
extern pthread_mutex_t* g_timer_mutex;
extern pthread_t g_loop_thread_id;
extern SpipHandle* g_hSigPipe;

int loop_init(void);
void set_timer_mutex(pthread_mutex_t* mutex);
int timer_lock(void);
int timer_unlock(void);
int loop_add_read_fd(int fd, loop_fd_callback callback, void* data);
int loop_add_write_fd(int fd, loop_fd_callback callback, void* data);
int loop_remove_read_fd(int fd);
int loop_remove_write_fd(int fd);
int loop_add_timer(long seconds, long microseconds, loop_timer_callback callback, void* data);
loop_timer_callback loop_remove_timer(loop_timer_callback callback);
int loop_get_remaining_time(loop_timer_callback callback, struct timeval* out);
void loop_run(void);
int loop_stop(void);
void loop_cleanup(void);
void loop_dump_timers(void);

/* Time. */
int util_get_monotonic_time(struct timeval* out);
int comp_times(const struct timeval* a, const struct timeval* b);
int64_t diff_micro(const struct timeval* a, const struct timeval* b);
int elapsed_time_mirco(const struct timeval* start);

/* Device facts: variables the daemon defines, filled once by util_cache_device_caps. */
extern int g_has_accelerometer, g_has_fiveway, g_has_frontlight, g_frontlight_max_smooth_intensity,
    g_frontlight_default_intensity, g_has_als, g_no_of_als_sensor, g_has_cafl, g_has_hall,
    g_has_accessory, g_has_turbo_brightness, g_supports_hibernate,
    g_has_high_impedence_low_temp_state, g_suspend_at_abnormal_temperature,
    g_power_button_quick_press_vocaro, g_frontlight_turbo_intensity_levels, g_no_of_supported_batt,
    g_has_battery;

int util_cache_device_caps(void);
int device_has_accelerometer(void);
int device_has_fiveway(void);
int device_has_frontlight(void);
int get_frontlight_max_smooth_intensity(void);
int get_frontlight_default_intensity(void);
int device_has_als(void);
int get_no_of_als_sensor(void);
int device_has_cafl(void);
int device_has_hall(void);
int device_has_accessory(void);
int device_has_frontlight_turbo_brightness(void);
int device_supports_hibernate(void);
int device_supports_high_impedence_low_temp_state(void);
int get_suspend_at_abnormal_temperature(void);
int get_power_button_quick_press_vocaro(void);
int get_frontlight_turbo_intensity_levels(void);
int get_no_of_supported_batt(void);
int device_has_battery(void);
int device_can_suspend(void);

/* Configuration: the key set the daemon loads, and the database handle defined here for it. */
extern KrKeySet* myKrConfig;
extern KrDB* myKrDBHandle;

/* The daemon's integer property reader: 0 on success. */
int ipc_get_int_property(const char* service, const char* property, int* value);

/* Files. */
int util_read_proc_entry(const char* path, char* buffer, int length);
int util_read_text_from_file(const char* path, char** buffer);
int util_read_int_from_file(const char* path, int* value);
int util_write_int_to_file(const char* path, int value);
int util_write_file(const char* path, const char* text);

/* Power state. */
int util_is_charging(int secondary);
int util_is_docked(void);
int hall_get_state(void);
int util_has_home_wake(void);
int is_boot_after_silent_ota(void);
int util_is_usb_configured(void);

/* Real-time clock. */
int util_get_rtc_epoch_time(long long* seconds);
int util_set_rtc_wakeup(int seconds);
int util_set_wakealarm(long long when);

/* Processor, logs, input lock, temperature. */
int util_set_cpufreq_gov(const char* governor);
void util_sync_logs(void);
int input_lock(void);
int input_unlock(void);
int util_convert_temp_C_to_F(int celsius);

#ifdef __cplusplus
}
#endif

#endif /* POWERKIT_H */

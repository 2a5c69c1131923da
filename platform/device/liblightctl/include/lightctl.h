/* Front light control over "/dev/frontlight": raw intensities and smooth levels, fades in a
 * background thread, and the brightness and amber levels of colour-adjustable lights.
 * Functions return 0 on success and -3 on failure unless said otherwise. */
#ifndef LIGHTCTL_H
#define LIGHTCTL_H

#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FlHandle FlHandle;
/* Receives the final raw intensity (or level, or brightness row, or amber level). */
typedef void (*FL_FadeCallback)(int value);

/* -1 when the device cannot be opened. */
int FL_Open(FlHandle** handle, int maxSmoothIntensity, int turboLevels);
int FL_Close(FlHandle* handle);

int FL_SetRawIntensity(FlHandle* handle, int raw, int forced);
int FL_SetSmoothIntensity(FlHandle* handle, int level);
int FL_SetSmoothIntensity2(FlHandle* handle, int level, int forced);
int FL_SetAmberIntensity(FlHandle* handle, int amber);
int FL_GetRawIntensity(FlHandle* handle, int* raw);
int FL_GetSmoothIntensity(FlHandle* handle, int* level);
int CAFL_GetSmoothAmberIntensity(FlHandle* handle, int* amber);
int CAFL_GetRawAmberIntensity(FlHandle* handle, int* pair);
int FL_GetMaxIntensity(FlHandle* handle, int* level);
int FL_GetTurboIntensityLevels(FlHandle* handle, int* levels);
int FL_GetNormalSmoothIntensity(FlHandle* handle, int* level);
int FL_ConvertRawToSmooth(FlHandle* handle, int raw, int* level);
int FL_ConvertSmoothToRaw(FlHandle* handle, int level, int* raw);

int FL_Fade(FlHandle* handle, int target, int step, int delayMs, FL_FadeCallback callback,
            int blocking, int reportLive);
int FL_FadeSmoothWithCallback(FlHandle* handle, int level, int step, int delayMs,
                              FL_FadeCallback callback, int blocking, int reportLive);
int FL_FadeSmooth(FlHandle* handle, int level, int step, int delayMs, int blocking, int reportLive);
int CAFL_FadeBrightness(FlHandle* handle, int level, int step, int delayMs,
                        FL_FadeCallback callback, int blocking, int reportLive);
int CAFL_FadeAmber(FlHandle* handle, int amber, int delayMs, FL_FadeCallback callback,
                   int blocking);

/* Helpers. */
const int* flmap_init(void);
int flmap_inv(const int* map, int maxSmoothIntensity, int raw);
int cafl_init(void);
int is_cafl_available(void);
/* White, amber 1 and amber 2 (-1 without a second amber channel). */
void cafl_get_register_values(int* out, int amber, int row);
int set_cafl_intensities(FlHandle* handle, int forced);
int _fl_set_intensity(FlHandle* handle, int raw, int forced);
int _fl_set_amber1_intensity(FlHandle* handle, int value);
int _fl_set_amber2_intensity(FlHandle* handle, int value);
int _fl_get_intensity(FlHandle* handle, int* value);
int _fl_get_max_intensity(FlHandle* handle, int* value);
int _fl_init(FlHandle* handle);
int _fl_deinit(FlHandle* handle);
void _fl_do_fade_cleanup(FlHandle* handle);
void _cafl_do_unlock_cleanup(FlHandle* handle);

int getBaseTime(struct timespec* out);
double getTimeMs(const struct timespec* base);
void ms_to_nano(struct timespec* out, int ms);
int ms_to_abs_mono(struct timespec* out, int ms);
int do_ms_to_nanosleep(int ms);
int do_nanosleep(const struct timespec* interval);

#ifdef __cplusplus
}
#endif

#endif /* LIGHTCTL_H */

/* Display update timing: follows the frame-buffer driver's update lines in the system log and
 * reports how long the updates after a user action took. */
#ifndef PAINTTIMER_H
#define PAINTTIMER_H

#include <pthread.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct painttimer_results {
    int32_t first_update_ms;
    int32_t finish_update_ms;
    int32_t total_updates;
} painttimer_results;

typedef struct painttimer_record painttimer_record;
typedef void (*painttimer_done_fn)(painttimer_record* timer, int result,
                                   painttimer_results* results);

struct painttimer_record {
    int32_t stop;
    painttimer_done_fn callback;
    int32_t timeout;      /* ms; 0 watches until stopped */
    int32_t timeout_mode; /* always 0 */
    pthread_t watcher;
    int32_t running;
    int64_t start_time; /* wall clock, ms */
    uint32_t first_marker;
    uint32_t start_marker;
    painttimer_results results;
    int32_t spare;
};

painttimer_record* painttimer_start_timer(int32_t timeout_ms, painttimer_done_fn callback);
/* -22 for a null timer, else the watcher's result (0, or -1 after a read error). */
int painttimer_get_end_time(painttimer_record* timer, painttimer_results* results);
void painttimer_free(painttimer_record* timer);
int painttimer_log_perf_data(void* unused, const char* name, const painttimer_results* results);
int gettimeofday_in_ms(int64_t* out);

#ifdef __cplusplus
}
#endif

#endif /* PAINTTIMER_H */

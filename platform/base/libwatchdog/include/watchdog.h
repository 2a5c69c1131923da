/* The daemon activity monitor: a daemon counts its activities, and a monitor thread ends the
 * process with SIGTERM after it has been idle for the configured time. */
#ifndef WATCHDOG_H
#define WATCHDOG_H

#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif

extern pthread_mutex_t activity_process_mutex;
extern pthread_cond_t activity_process_condition_var;

/* 0 on success, -1 for a null name or a second start, else an error number. */
int initialize(const char* processName, int idleSeconds);
void incrementProcessActivity(void);
void decrementProcessActivity(void);
void clean_up_monitorThread(void);
void* monitorCallbackThread(void* unused);

#ifdef __cplusplus
}
#endif

#endif /* WATCHDOG_H */

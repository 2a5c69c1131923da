// The activity monitor thread and its process-wide counter.
#include "watchdog.h"

#include <errno.h>
#include <plog.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

pthread_mutex_t activity_process_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t activity_process_condition_var;

namespace {

pthread_condattr_t g_condAttr;
int g_counter = 0;
char* g_name = nullptr;
int g_idleSeconds = 0;
bool g_initialized = false;

// Undoes a start whose thread attributes could not be prepared.
int failAttr(pthread_attr_t* attr, int rc) {
    pthread_attr_destroy(attr);
    pthread_mutex_lock(&activity_process_mutex);
    free(g_name);
    g_name = nullptr;
    g_initialized = false;
    pthread_mutex_unlock(&activity_process_mutex);
    return rc;
}

}  // namespace

extern "C" int initialize(const char* processName, int idleSeconds) {
    if (!processName) {
        plog_error(
            "daemonMonitor:init:reason=couldNotInitPthreadMonitoring:daemonName cannot be "
            "NULL");
        return -1;
    }
    pthread_mutex_lock(&activity_process_mutex);
    if (g_initialized) {
        plog_error("daemonMonitor::process=%s:process already initialized", g_name);
        pthread_mutex_unlock(&activity_process_mutex);
        return -1;
    }
    g_name = strdup(processName);
    if (!g_name) {
        plog_error(
            "daemonMonitor:init:process=%s,reason=couldNotInitPthreadMonitoring:Could not "
            "allocate daemonName",
            processName);
        pthread_mutex_unlock(&activity_process_mutex);
        return -1;
    }
    g_idleSeconds = idleSeconds;
    g_initialized = true;
    pthread_mutex_unlock(&activity_process_mutex);

    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) {
        plog_error("daemonMonitor:sipc_init:process=%s,reason=couldNotInitPthreadAttr:",
                   processName);
        return failAttr(&attr, rc);
    }
    if ((rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED)) != 0) {
        plog_error("daemonMonitor:sipc_init:process=%s,reason=couldNotDetachPthread:", processName);
        return failAttr(&attr, rc);
    }
    if ((rc = pthread_attr_setstacksize(&attr, 0x40000)) != 0) {
        plog_error("daemonMonitor:sipc_init:process=%s,reason=couldNotLowerPthreadStacksize:",
                   processName);
        return failAttr(&attr, rc);
    }
    pthread_condattr_init(&g_condAttr);
    pthread_condattr_setclock(&g_condAttr, CLOCK_MONOTONIC);
    pthread_cond_init(&activity_process_condition_var, &g_condAttr);
    pthread_mutex_lock(&activity_process_mutex);
    g_counter = 1;  // the daemon starts busy
    pthread_mutex_unlock(&activity_process_mutex);
    pthread_t thread;
    rc = pthread_create(&thread, &attr, monitorCallbackThread, nullptr);
    pthread_attr_destroy(&attr);
    return rc;
}

extern "C" void incrementProcessActivity(void) {
    pthread_mutex_lock(&activity_process_mutex);
    ++g_counter;
    plog_debug(0, "daemonMonitor:incrementProcessActivity:process=%s,counterInProgress=%d:",
               g_name ? g_name : "", g_counter);
    pthread_mutex_unlock(&activity_process_mutex);
}

extern "C" void decrementProcessActivity(void) {
    pthread_mutex_lock(&activity_process_mutex);
    plog_debug(0, "daemonMonitor:decrementProcessActivity:process=%s,counterInProgress=%d:",
               g_name ? g_name : "", g_counter);
    if (g_counter > 0) --g_counter;
    pthread_cond_signal(&activity_process_condition_var);
    pthread_mutex_unlock(&activity_process_mutex);
}

extern "C" void clean_up_monitorThread(void) {
    pthread_mutex_destroy(&activity_process_mutex);
    pthread_cond_destroy(&activity_process_condition_var);
    pthread_condattr_destroy(&g_condAttr);
    free(g_name);
    g_name = nullptr;
}

extern "C" void* monitorCallbackThread(void*) {
    pthread_mutex_lock(&activity_process_mutex);
    for (;;) {
        if (g_counter > 0) {
            plog_info(
                "def:daemonMonitor:process:%s:Waiting indefinitely for process activity to "
                "change",
                g_name);
            pthread_cond_wait(&activity_process_condition_var, &activity_process_mutex);
            continue;
        }
        struct timespec now;
        if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
            plog_error("def:daemonMonitor:process:%s:clock_gettime failure", g_name);
            break;
        }
        plog_info(
            "def:daemonMonitor:process:%s,MaxWaitTime:%dseconds:Waiting for process "
            "activity_process availability",
            g_name, g_idleSeconds);
        struct timespec deadline = {now.tv_sec + g_idleSeconds, 0};
        int rc = pthread_cond_timedwait(&activity_process_condition_var, &activity_process_mutex,
                                        &deadline);
        if (rc == ETIMEDOUT && g_counter == 0) {
            plog_info(
                "def:daemonMonitor:process:%s,WaitTime:%dseconds:Process Activity available "
                "signal not received even after wait.",
                g_name, g_idleSeconds);
            kill(getpid(), SIGTERM);
        }
    }
    pthread_mutex_unlock(&activity_process_mutex);
    return nullptr;
}

// The front-light handle and what the library's files share.
#pragma once

#include <pthread.h>

#include "lightctl.h"

struct FlAmberFade {
    pthread_t thread{};
    bool joinable = false;
    pthread_cond_t ended;
    pthread_cond_t wake;  // on the monotonic clock
    int terminate = 0;
    int start = 0, target = 0;
    int delayMs = 0;
    int running = 0;  // 0 idle, 1 up, 2 down
    FL_FadeCallback callback = nullptr;
    int result = 0;
};

struct FlHandle {
    int fd = -1;
    int maxIntensity = 0;
    int fadeState = 0;  // 0 idle, 1 up, 2 down or requested
    int fadeStart = 0, fadeTarget = 0;
    int brightnessRow = 0;
    int amber = 0;
    int lightOn = 0;
    int maxSmoothIntensity = 0;
    int turboLevels = 0;
    int fadeStep = 0, fadeDelayMs = 0, reportLive = 0;
    FL_FadeCallback callback = nullptr;
    const int* smoothMap = nullptr;  // null on colour lights
    bool cafl = false;
    pthread_mutex_t mutex;
    pthread_cond_t fadeEnded;
    pthread_cond_t wake;  // ends a fade's sleep early when it is cancelled
    bool cancel = false;
    pthread_t fadeThread{};
    bool fadeJoinable = false;
    int fadeResult = 0;
    FlAmberFade amberFade;
};

namespace lightctl {

constexpr int kSmoothEntries = 26;
constexpr int kRows = 26, kColumns = 25;

bool isOpen(const FlHandle* h);
// Stops a running brightness fade and waits for its clean-up; called with the mutex held.
void stopFadeLocked(FlHandle* h);
// Stops a running amber fade and waits for it; called without the mutex.
void stopAmberFade(FlHandle* h);
// Sleeps the interval unless the fade is cancelled meanwhile (false then).
bool fadeSleep(FlHandle* h, int ms);
// Entry 25 of the map in use (the top of map J is entry 24).
int mapTop(const int* map);
// The white register value at a row and amber column.
int caflWhite(int row, int amber);

}  // namespace lightctl

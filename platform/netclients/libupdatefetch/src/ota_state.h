// State shared by the messaging side and the processing side of the update download.
#pragma once

#include <condition_variable>
#include <mutex>

#include "ota_fetch.h"

namespace ota {

constexpr const char* kService = "com.vexo33.otav1";

extern SipcHandleStruct* gHandle;
// The running download: its transfer id (-1 none) and what woke the waiting loop, under the mutex.
extern std::mutex gDownloadMutex;
extern std::condition_variable gDownloadCond;
extern int gCurrentId;
extern bool gCompleted;
extern bool gRestart;
extern bool gWoken;
// The update keys and target revisions queued or in work.
extern std::mutex gKeysMutex;

// Posts "dequeue" or "obliterate" for a transfer id; -18 when the request cannot be made.
int releaseTransfer(const char* property, int id);
// Starts a detached thread of the library's size.
bool startOtaThread(void* (*fn)(void*), void* arg);

}  // namespace ota

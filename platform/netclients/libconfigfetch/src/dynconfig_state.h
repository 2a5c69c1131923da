// State shared by the messaging side and the processing side of the configuration download.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <mutex>

#include "dynconfig_fetch.h"

namespace dynconfig {

constexpr const char* kService = "com.vexo33.dynconfig";

extern SipcHandleStruct* gHandle;
// Completion of the running download: the transfer id waited for (0 none), its flag and
// semaphore, guarded by the mutex.
extern std::mutex gDownloadMutex;
extern int gWaitingTransferId;
extern bool gDownloadCompleted;
extern sem_t gDownloadSem;
// The to-do service's answer to an availability check.
extern std::atomic<int> gTodoAnswer;
extern sem_t gAnswerSem;

// Posts "dequeue" or "obliterate" for a transfer id.
void releaseTransfer(const char* property, int id);

}  // namespace dynconfig

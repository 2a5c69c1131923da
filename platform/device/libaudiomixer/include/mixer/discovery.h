// Stream discovery: clients announce streams as stream-info files in the mixer directory and
// ping the mixer with a "Ping" file; a thread watching the directory hands them to the program.
#pragma once

#include <pthread.h>

#include <atomic>
#include <string>

#include "mixer/mixer_core.h"

namespace mixer {

class Discovery {
  public:
    Discovery();
    ~Discovery();
    Discovery(const Discovery&) = delete;
    Discovery& operator=(const Discovery&) = delete;

    bool Init(Connect* connect);
    bool DeInit();
    void AddStream(const std::string& name);

    int inotifyFd = -1;
    int watchFd = -1;
    std::atomic<int> running{0};
    pthread_t thread{};
    Connect* connection = nullptr;

  private:
    bool started_ = false;
};

void* DiscoveryrunLoop(void* discovery);

// The mixer directory ("/var/run/mixer") and the path of a file in it.
std::string UtilMixerDir();
bool UtilCheckDir();
int UtilReadFile(const std::string& name, sStreamInfo& info);
int UtilWriteFile(const sStreamInfo& info);
void UtilRemoveFile(const std::string& name);
void UtilPing();

}  // namespace mixer

// The window manager of the screen reader's roads, scripted (the platform has none): it tells the
// programs the screen reader is on and answers window-list requests with the list the test gives.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sr_test_host.h"

namespace srroad {

class ScriptedWindowManager {
  public:
    // Opens "com.vexo33.winmgr" on the bus of the process (the private one when it is set up).
    ScriptedWindowManager();
    ~ScriptedWindowManager();
    ScriptedWindowManager(const ScriptedWindowManager&) = delete;
    ScriptedWindowManager& operator=(const ScriptedWindowManager&) = delete;

    srtest::Peer& peer() { return peer_; }
    // The list (JSON array of window records) that later requests are answered with.
    void list(const std::string& json);
    // Waits for the answers sent so far.
    void joinAnswers();

  private:
    srtest::Peer peer_{"com.vexo33.winmgr"};
    std::mutex lock_;
    std::string json_ = "[]";
    std::vector<std::thread> answers_;
};

// The screen reader's libraries made ready for a test over empty lists (replies to one-widget
// queries kept for the test, see keepQueryAnswers), and put back after it.
void startReader();
void stopReader();
// Hands the reader's main loop an event of that kind.
void postReaderEvent(int kind);

}  // namespace srroad

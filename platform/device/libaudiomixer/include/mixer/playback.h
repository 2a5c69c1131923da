// The playback side: a real-time thread that every 20 ms mixes all playback streams into the
// current output, with stream volumes, speaker volume, focus and ducking, and an inactivity pause.
#pragma once

#include <pthread.h>

#include <atomic>
#include <list>
#include <map>
#include <string>

#include "mixer/stream.h"

namespace mixer {

class Playback {
  public:
    static constexpr int kInactivityMs = 20000;

    Playback();
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    int Init(Connect* connect);
    void DeInit();
    MsgQPtr GetMsgQ() const { return msgQ; }
    static uint64_t GetTimeUS();

    // One cycle of the run loop; the thread runs them while the run flag is set.
    void Cycle();
    void SetupDefaultOutput();
    void handleMsg(const MsgPtr& msg);
    void CheckForCmd(const StreamPtr& stream);
    void WriteInfo(const std::string& path);

    std::atomic<int> runFlag{0};
    MsgQPtr msgQ;
    std::list<StreamPtr> inputList;
    StreamOutPtr outStream;
    OutputPtr output;
    unsigned sumRate = 48000;
    unsigned sumChannels = 2;
    tSampleSize sumSampleSize = SS_16;
    std::map<std::string, unsigned> streamVolumes;
    unsigned speakerVolume = 40;
    pthread_t thread{};
    int countdown = kInactivityMs;
    std::string focusType;
    Connect* connection = nullptr;

  private:
    void addNewInput(const std::shared_ptr<MsgNewInput>& msg);
    void changeOutput(const std::shared_ptr<MsgNewOutput>& msg);
    void setStreamVol(const MsgSetStreamVol& msg);
    void setSpeakerVol(int volume);
    void setFocus(const std::string& type);
    void applyCurrentFocus(const std::string& type);
    void enableDucking();
    void disableDucking();
    void resetStreamVolumes();
    void latencyTestStart();
    bool mixStreams(const FramePtr& sum);
    void paceAndTick(bool mixed);

    bool started_ = false;
    bool focusActive_ = false;
    uint64_t lastPacingUs_ = 0;
};

void* PlaybackrunLoop(void* playback);

}  // namespace mixer

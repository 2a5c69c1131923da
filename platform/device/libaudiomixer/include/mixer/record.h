// The record side: a real-time thread that copies the capture input to every record stream
// through its algorithms while the microphone is enabled.
#pragma once

#include <pthread.h>

#include <atomic>
#include <list>
#include <string>

#include "mixer/stream.h"

namespace mixer {

class Record {
  public:
    Record();
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    int Init(Connect* connect);
    void DeInit();
    MsgQPtr GetMsgQ() const { return msgQ; }
    static uint64_t GetTimeUS();

    // Start of the run loop (the default input) and one of its cycles.
    void Start();
    void Cycle();
    void handleMsg(const MsgPtr& msg);
    void WriteInfo(const std::string& path);

    std::atomic<unsigned> runFlag{0};
    MsgQPtr msgQ;
    std::list<StreamOutPtr> streams;
    InputPtr input;
    pthread_t thread{};
    unsigned micEnable = 0;
    Connect* connection = nullptr;

  private:
    bool idle() const { return streams.empty() || micEnable == 0; }
    void feedStreams(const FramePtr& frame);

    bool started_ = false;
    uint64_t lastPacingUs_ = 0;
};

void* RecordrunLoop(void* record);

}  // namespace mixer

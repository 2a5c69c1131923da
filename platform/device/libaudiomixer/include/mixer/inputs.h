// Mixer inputs reading client audio from shared memory: the stream queue, the byte queue and the
// message buffer, each giving 20 ms frames.
#pragma once

#include <audioshm.h>

#include <memory>
#include <string>

#include "mixer/datatrans.h"
#include "mixer/mixer_core.h"

namespace mixer {

class InputDataTrans : public Input {
  public:
    InputDataTrans(std::shared_ptr<DataTrans> queue, unsigned rate, unsigned channels,
                   unsigned sampleSize, const std::string& meta);
    // A pause is a delayed pause with a delay of 0 ms, so PauseDelay is the one place to change.
    void Pause() override { PauseDelay(0); }
    void Resume() override;
    FramePtr Process() override;
    tInOutCmd GetCmd() override;
    int HandleCmd(tInOutCmd cmd) override;
    void PauseDelay(unsigned ms) override;
    void Drain() override;
    void Flush() override;
    void Stop();

    // Shared ownership keeps the queue alive for as long as this input holds it, even if the code
    // that created it lets go.
    std::shared_ptr<DataTrans> queue;
    char* readPos = nullptr;
    // The same size as BlockTail::bufId, so a block's id fits whole. Unlike the members around it,
    // it has no initial value here.
    char curBufId[kBufIdSize];
    uint32_t bytesLeft = 0;
    uint32_t underflow = 0;
    uint32_t pauseDelay = 0;

  private:
    bool fetchBlock(AudioFrame& frame, bool& stop);
};

// Copying is deleted because the handle is a raw pointer, and two copies would hold the same one.
class InputShmQ : public Input {
  public:
    InputShmQ(const std::string& name, unsigned rate, unsigned channels, unsigned sampleSize,
              const std::string& meta);
    ~InputShmQ() override;
    InputShmQ(const InputShmQ&) = delete;
    InputShmQ& operator=(const InputShmQ&) = delete;
    void Pause() override;
    void Resume() override;
    FramePtr Process() override;

    // Null until assigned; a raw pointer releases nothing by itself, so cleanup has to be
    // explicit.
    CircQueue* handle = nullptr;
    uint32_t underflow = 0;
};

// Not copyable for the same reason as InputShmQ: it holds a raw handle.
class InputShmB : public Input {
  public:
    InputShmB(const std::string& name, unsigned rate, unsigned channels, unsigned sampleSize,
              const std::string& meta);
    ~InputShmB() override;
    InputShmB(const InputShmB&) = delete;
    InputShmB& operator=(const InputShmB&) = delete;
    void Pause() override;
    void Resume() override;
    FramePtr Process() override;

    ShmbufHandle* handle = nullptr;
    uint32_t underflow = 0;
    uint32_t msgSize = 0;
};

// True when every byte of the frame's samples is 0.
bool FrameIsSilent(const AudioFrame& frame);

}  // namespace mixer

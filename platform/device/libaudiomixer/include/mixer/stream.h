// Streams and their algorithm chains: the saturating sum, the ramped gain and the resampler.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "mixer/mixer_core.h"

struct SpeexResamplerState_;

namespace mixer {

class Algo {
  public:
    explicit Algo(uint32_t algoId) : id(algoId) {}
    virtual ~Algo() = default;
    virtual FramePtr Process(FramePtr frame) = 0;
    virtual int GetLatencyUs() { return 0; }

    static short saturate16(int value);
    static short sumSat16(short a, short b);
    static short sumSat16(short a, int b);
    // Adds frame into sum: 0, or -1 when their shapes differ.
    static int AddFrames(const FramePtr& sum, const FramePtr& frame);

    bool bypass = false;
    uint32_t id;
};
using AlgoPtr = std::shared_ptr<Algo>;

class AlgoRampGain : public Algo {
  public:
    static constexpr unsigned kNoReference = 0xfffff;
    static constexpr unsigned kUnityIndex = 127;

    AlgoRampGain();
    FramePtr Process(FramePtr frame) override;
    void SetRamp(unsigned volume, unsigned rampSamples, unsigned startSamples, unsigned reference);
    void SetRampMs(unsigned volume, unsigned rampMs, unsigned startMs, unsigned reference);
    void SetVolume(unsigned volume, unsigned reference) { SetRamp(volume, 0, 0, reference); }
    static void ApplyGain(short* samples, int index, int count);
    static void ApplyGain(int* samples, int index, int count);
    static unsigned VolumeToIndex(unsigned volume);
    static int32_t Factor(int index);

    uint32_t gainIndex = kUnityIndex;
    bool ramping = false;
    uint32_t stepsLeft = 0;
    float step = 0;
    float gain = kUnityIndex;
    uint32_t startDelay = 0;  // samples per channel before the ramp starts
    uint32_t rate = 48000;

  private:
    void applyIndex(AudioFrame& frame, uint32_t offset, uint32_t count) const;
    uint32_t target_ = kUnityIndex;
};

class AlgoResample : public Algo {
  public:
    AlgoResample(unsigned channels, unsigned inRate, unsigned outRate);
    ~AlgoResample() override;
    AlgoResample(const AlgoResample&) = delete;
    AlgoResample& operator=(const AlgoResample&) = delete;
    FramePtr Process(FramePtr frame) override;
    int GetLatencyUs() override;

    SpeexResamplerState_* state = nullptr;
    uint32_t channels;
    uint32_t inRate;
    uint32_t outRate;
};

class Stream {
  public:
    static constexpr int kMaxAlgoId = 5;

    Stream();
    virtual ~Stream() = default;
    virtual int SetVolume(int) { return 0; }

    int AddAlgo(AlgoPtr algo);
    void ClearAlgos();
    AlgoPtr GetAlgoByPos(int pos) const;
    AlgoPtr GetAlgoById(uint32_t id) const;
    FramePtr Process(FramePtr frame);
    FramePtr Process();
    int GetLatencyUs() const;
    tInOutState GetState() const;
    std::string GetName() const;
    std::string GetMeta() const;
    unsigned GetPriority() const;
    void SetPriority(unsigned priority);
    void SetInput(InputPtr in) { input = std::move(in); }
    InputPtr GetInput() const { return input; }

    std::string name;
    std::vector<AlgoPtr> chain;
    InputPtr input;
    std::array<int, kMaxAlgoId + 1> positions;
};
using StreamPtr = std::shared_ptr<Stream>;

class StreamOut : public Stream {
  public:
    int SetVolume(int percent) override;
    int ProcessOut(FramePtr frame);
    void SetOutput(OutputPtr out) { output = std::move(out); }
    OutputPtr GetOutput() const { return output; }

    OutputPtr output;
};
using StreamOutPtr = std::shared_ptr<StreamOut>;

}  // namespace mixer

namespace mixer {

// The silence algorithm of the mixer program, armed by the playback side for a latency test.
class AlgoSilence : public Algo {
  public:
    AlgoSilence() : Algo(ALGO_SILENCE) {}
    int64_t testStartMs = 0;  // monotonic milliseconds
    bool testStart = false;
};

}  // namespace mixer

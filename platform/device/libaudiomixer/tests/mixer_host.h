// A stand-in for the mixer program in the tests: its outputs keep what they are given, its
// connection counts the calls and appends a ramped gain to every stream.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "mixer/playback.h"
#include "mixer/record.h"

// Lets tests run the playback and record sides with known data: ConstInput makes frames of one
// value, TestConnect hands out the inputs and outputs and adds the gains, and TestOutput keeps the
// frames that arrive. The mixer may call these objects on its own threads while a test reads them,
// so the frames and the lists of added streams are filled under a mutex and the call counters are
// atomic. The flags and volumes are plain fields, to be changed only while no other thread uses
// them.
class TestOutput : public mixer::Output {
  public:
    explicit TestOutput(const std::string& n = "ALSA") {
        name = n;
        state = mixer::IO_ACTIVE;
    }
    void Pause() override {
        state = mixer::IO_PAUSED;
        ++pauses;
    }
    void Resume() override { state = mixer::IO_ACTIVE; }
    // The frame is kept even when failWrites makes the call return -1, so frames also counts the
    // writes reported as failed.
    int Process(mixer::FramePtr frame) override {
        std::lock_guard<std::mutex> lock(mutex);
        frames.push_back(std::move(frame));
        return failWrites ? -1 : 0;
    }
    int SetVolume(int percent) override {
        volume = percent;
        return 0;
    }
    size_t frameCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
    std::mutex mutex;
    std::vector<mixer::FramePtr> frames;
    std::atomic<int> pauses{0};
    int volume = -1;
    bool failWrites = false;
};

class TestConnect : public mixer::Connect {
  public:
    // The name and the info are recorded before the answer is chosen, so a refused stream shows up
    // in both lists as well.
    int AddNewStream(const std::string& name, mixer::sStreamInfo& info) override {
        std::lock_guard<std::mutex> lock(mutex);
        added.push_back(name);
        infos.push_back(info);
        return refuse ? -1 : 0;
    }
    void Ping() override { ++pings; }
    void GetSumParams(unsigned& rate, unsigned& channels, mixer::tSampleSize& ss) override {
        rate = 48000;
        channels = 1;
        ss = mixer::SS_16;
    }
    mixer::OutputPtr GetPlaybackDefaultOutput() override { return defaultOutput; }
    // The gain is added before the result is returned, so a refusal (1) leaves the given stream
    // with the extra algorithm.
    int AddPlaybackOutputAlgos(mixer::OutputPtr, std::shared_ptr<mixer::Stream> stream,
                               mixer::tPlaybackModes) override {
        stream->AddAlgo(std::make_shared<mixer::AlgoRampGain>());
        return refuseOutput ? 1 : 0;
    }
    void AddPlaybackInputAlgos(std::shared_ptr<mixer::Stream> stream,
                               std::shared_ptr<mixer::MsgNewInput>) override {
        if (withGain) stream->AddAlgo(std::make_shared<mixer::AlgoRampGain>());
    }
    void getAudioVolume(int* percent) override { *percent = storedVolume; }
    // Takes the place of the link from playback to record; the message is dropped while record is
    // null.
    void ChainMsgRecord(mixer::MsgPtr msg) override {
        if (record) record->GetMsgQ()->sendMsg(msg);
    }
    mixer::InputPtr GetRecordDefaultInput() override {
        ++recordInputs;
        return captureInput;
    }
    void AddRecordAlgos(std::shared_ptr<mixer::StreamOut> stream,
                        std::shared_ptr<mixer::MsgNewOutput>) override {
        if (withGain) stream->AddAlgo(std::make_shared<mixer::AlgoRampGain>());
    }

    std::mutex mutex;
    std::vector<std::string> added;
    std::vector<mixer::sStreamInfo> infos;
    std::atomic<int> pings{0};
    std::atomic<int> recordInputs{0};
    bool refuse = false;
    bool refuseOutput = false;
    bool withGain = true;
    int storedVolume = 52;
    std::shared_ptr<TestOutput> defaultOutput = std::make_shared<TestOutput>();
    mixer::InputPtr captureInput;
    mixer::Record* record = nullptr;
};

// An input that gives a frame of constant value every time until told otherwise.
class ConstInput : public mixer::Input {
  public:
    ConstInput(int16_t v, const std::string& meta, unsigned rate = 48000)
        : mixer::Input(rate, 1, 2, meta), value(v) {
        name = "const-" + meta;
        state = mixer::IO_ACTIVE;
    }
    void Pause() override { state = mixer::IO_PAUSED; }
    void Resume() override { state = mixer::IO_ACTIVE; }
    // Frames also come in IO_PAUSING, so a fade-out still has sound to work on. The test for 0
    // stands before the decrement: remaining = 2 gives two frames and then nullptr, while -1 is
    // never changed and so has no end.
    mixer::FramePtr Process() override {
        if (state != mixer::IO_ACTIVE && state != mixer::IO_PAUSING) return nullptr;
        if (remaining == 0) return nullptr;
        if (remaining > 0) --remaining;
        auto f = std::make_shared<mixer::AudioFrame>(2, rate, 1, 20);
        auto* s = reinterpret_cast<int16_t*>(f->data);
        // The frame has one channel, so samplesPerCh covers all of it: 20 ms at 48000 Hz are 960
        // samples.
        for (uint32_t i = 0; i < f->samplesPerCh; ++i) s[i] = value;
        return f;
    }
    mixer::tInOutCmd GetCmd() override { return pending; }
    // Clearing pending makes GetCmd report a command only until it has been handled; otherwise the
    // next cycle would find it again.
    int HandleCmd(mixer::tInOutCmd cmd) override {
        handled.push_back(cmd);
        pending = mixer::CMD_NONE;
        return 0;
    }
    void PauseDelay(unsigned ms) override {
        pauseDelayMs = ms;
        state = mixer::IO_PAUSING;
    }
    int16_t value;
    int remaining = -1;  // frames left; -1 without end
    mixer::tInOutCmd pending = mixer::CMD_NONE;
    std::vector<mixer::tInOutCmd> handled;
    unsigned pauseDelayMs = 0;
};

// What every part of the audio mixer shares: the audio frame, input and output states and
// commands, the input and output bases, algorithm ids, messages and their queue, buffer ids,
// string events, stream-info records and the mixer program's interface.
#pragma once

#include <sipc.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mixer {

constexpr unsigned kBufIdSize = 150;
constexpr unsigned kFrameLenMs = 20;

class AudioFrame {
  public:
    AudioFrame(unsigned sampleSize, unsigned rate, unsigned channels, unsigned frameLenMs);
    ~AudioFrame();
    AudioFrame(const AudioFrame&) = delete;
    AudioFrame& operator=(const AudioFrame&) = delete;

    uint32_t sampleSize;
    uint32_t rate;
    uint32_t numCh;
    uint32_t frameLenMs;
    uint32_t samplesPerCh;
    uint32_t length;  // bytes of sample data
    char* data;       // owned
    char bufId[kBufIdSize];
    uint32_t capacity;
};
using FramePtr = std::shared_ptr<AudioFrame>;

enum tInOutState : uint32_t {
    IO_ACTIVE = 0,
    IO_DRAINING = 1,
    IO_PAUSING = 2,
    IO_PAUSED = 3,
    IO_HANGUP = 4,
    IO_FAULT = 5,
    IO_STOPPED = 6,
};

enum tInOutCmd : uint32_t {
    CMD_NONE = 0,
    CMD_PAUSE = 1,
    CMD_DRAIN = 2,
    CMD_FLUSH = 4,
    CMD_RESUME = 8,
    CMD_STOP = 16,
};

enum tAlgoID : uint32_t {
    ALGO_RAMP_GAIN = 1,
    ALGO_RESAMPLE = 2,
    ALGO_SILENCE = 3,
};

enum tSampleSize : uint32_t { SS_8 = 1, SS_16 = 2, SS_24 = 3, SS_32 = 4 };
enum tPlaybackModes : uint32_t { PLAYBACK_MODE_DEFAULT = 0 };

class MixerIO {
  public:
    virtual ~MixerIO() = default;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    static const std::string& GetStateStr(tInOutState state);

    std::string name;
    tInOutState state = IO_PAUSED;
};

class Input : public MixerIO {
  public:
    Input(unsigned rate, unsigned channels, unsigned sampleSize, const std::string& meta);
    void Resume() override {}
    virtual FramePtr Process() { return nullptr; }
    virtual tInOutCmd GetCmd() { return CMD_NONE; }
    virtual int HandleCmd(tInOutCmd) { return 0; }
    virtual void PauseDelay(unsigned) { Pause(); }
    virtual void Drain() {}
    virtual void Flush() {}

    bool blockingRead = false;
    uint32_t rate;
    uint32_t numCh;
    uint32_t sampleSize;
    std::string meta;   // the stream type: key of stream volumes and focus
    uint32_t priority;  // 0 normal, else a focus stream
};
using InputPtr = std::shared_ptr<Input>;

// An output of the mixer program.
class Output : public MixerIO {
  public:
    virtual int Process(FramePtr frame) = 0;  // -1 when the write failed
    virtual void IdleTick() {}
    virtual void WriteTick() {}
    virtual int SetVolume(int percent) = 0;
};
using OutputPtr = std::shared_ptr<Output>;

enum tMsgType : uint32_t {
    MSG_NEW_INPUT = 0,
    MSG_NEW_OUTPUT = 1,
    MSG_SET_STREAM_VOL = 2,
    MSG_SET_SPEAKER_VOL = 3,
    MSG_ENABLE_MIC = 4,
    MSG_LATENCY_TEST = 5,
    MSG_PING = 6,
    MSG_WRITE_INFO = 7,
    MSG_SET_FOCUS = 8,
};

struct MsgHead {
    explicit MsgHead(uint32_t t) : type(t) {}
    virtual ~MsgHead() = default;
    uint32_t type;
};
using MsgPtr = std::shared_ptr<MsgHead>;

struct MsgNewInput : MsgHead {
    explicit MsgNewInput(InputPtr in) : MsgHead(MSG_NEW_INPUT), input(std::move(in)) {}
    InputPtr input;
};
struct MsgNewOutput : MsgHead {
    MsgNewOutput(OutputPtr out, tPlaybackModes m)
        : MsgHead(MSG_NEW_OUTPUT), output(std::move(out)), mode(m) {}
    OutputPtr output;
    tPlaybackModes mode;
};
struct MsgSetStreamVol : MsgHead {
    MsgSetStreamVol(std::string type, unsigned vol, unsigned speaker)
        : MsgHead(MSG_SET_STREAM_VOL),
          streamType(std::move(type)),
          volume(vol),
          speakerVol(speaker) {}
    std::string streamType;
    uint32_t volume;
    uint32_t speakerVol;
};
struct MsgSetSpeakerVol : MsgHead {
    explicit MsgSetSpeakerVol(int vol) : MsgHead(MSG_SET_SPEAKER_VOL), volume(vol) {}
    int volume;
};
struct MsgEnableMic : MsgHead {
    explicit MsgEnableMic(int on) : MsgHead(MSG_ENABLE_MIC), enable(on) {}
    int enable;
};
struct MsgPing : MsgHead {
    MsgPing() : MsgHead(MSG_PING) {}
};
struct MsgWriteInfo : MsgHead {
    explicit MsgWriteInfo(std::string p) : MsgHead(MSG_WRITE_INFO), path(std::move(p)) {}
    std::string path;
};
struct MsgSetFocus : MsgHead {
    explicit MsgSetFocus(std::string type) : MsgHead(MSG_SET_FOCUS), streamType(std::move(type)) {}
    std::string streamType;
};

class MsgQ {
  public:
    virtual ~MsgQ() = default;
    void sendMsg(MsgPtr msg);
    MsgPtr getMsg(bool wait);

  private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<MsgPtr> queue_;
};
using MsgQPtr = std::shared_ptr<MsgQ>;

// The monotonic clock in microseconds, computed in 64 bits.
uint64_t MonotonicUs();

// Appends src to a frame's 150-byte buffer id with the separator; never runs past the field.
void UtilConcatBufId(char* dst, const char* src, char separator);

namespace sipc {
// Sends event with one string parameter: 0, or 1 when sending failed.
int SipcSendStringEvent(SipcHandleStruct* handle, const char* event, const char* value);
}  // namespace sipc

extern const std::string StreamKindDefault;
extern const std::vector<std::string> StreamKindNames;

// A stream announced in the mixer directory.
struct sStreamInfo {
    int number = 0;
    std::string text;
    std::string name;  // the file's own name in the mixer directory
    unsigned first = 0;
    unsigned second = 0;
    unsigned third = 0;
    std::string meta;
};

class Stream;
class StreamOut;

// The mixer program's side, called by the discovery, playback and record threads.
class Connect {
  public:
    virtual ~Connect() = default;
    virtual int AddNewStream(const std::string& name, sStreamInfo& info) = 0;
    virtual void Ping() = 0;
    virtual void GetSumParams(unsigned& rate, unsigned& channels, tSampleSize& sampleSize) = 0;
    virtual OutputPtr GetPlaybackDefaultOutput() = 0;
    virtual int AddPlaybackOutputAlgos(OutputPtr output, std::shared_ptr<Stream> stream,
                                       tPlaybackModes mode) = 0;
    virtual void AddPlaybackInputAlgos(std::shared_ptr<Stream> stream,
                                       std::shared_ptr<MsgNewInput> msg) = 0;
    virtual void getAudioVolume(int* percent) = 0;
    virtual void ChainMsgRecord(MsgPtr msg) = 0;
    virtual InputPtr GetRecordDefaultInput() = 0;
    virtual void AddRecordAlgos(std::shared_ptr<StreamOut> stream,
                                std::shared_ptr<MsgNewOutput> msg) = 0;
};

}  // namespace mixer

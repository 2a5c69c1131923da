// The playback thread: messages, the mixing cycle, pacing and the state report.
#include <plog.h>
#include <sched.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "mixer/playback.h"

namespace mixer {

namespace {

constexpr int kRealtimePriority = 70;
constexpr uint64_t kIdlePacingUs = 20000;
constexpr uint64_t kWritePacingUs = 40000;

void playbackPerf(const char* format) {
    if (!(g_vexo33_log_mask & PLOG_PERF)) return;
    struct timeval now;
    gettimeofday(&now, nullptr);
    syslog(LOG_DEBUG, format, static_cast<int>(now.tv_sec), static_cast<int>(now.tv_usec));
}

void playbackSleepUntil(uint64_t lastUs, uint64_t periodUs) {
    uint64_t elapsed = Playback::GetTimeUS() - lastUs;
    if (lastUs != 0 && elapsed < periodUs) usleep(static_cast<useconds_t>(periodUs - elapsed));
}

// First-in-first-out real time; without the right to it the thread runs as it is.
void playbackSetRealtime() {
    struct sched_param param;
    std::memset(&param, 0, sizeof param);
    param.sched_priority = kRealtimePriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace

Playback::Playback() : msgQ(std::make_shared<MsgQ>()) {}

Playback::~Playback() {
    DeInit();
}

uint64_t Playback::GetTimeUS() {
    return MonotonicUs();
}

int Playback::Init(Connect* connect) {
    if (!connect) return -1;
    connection = connect;
    int volume = static_cast<int>(speakerVolume);
    connect->getAudioVolume(&volume);
    speakerVolume = volume < 0 ? 0u : static_cast<unsigned>(volume);
    plog_info("Mixer_Playback:PlaybackrunLoop thread creation..!::");
    runFlag = 1;
    if (pthread_create(&thread, nullptr, PlaybackrunLoop, this) != 0) {
        runFlag = 0;
        return -1;
    }
    started_ = true;
    return 0;
}

void Playback::DeInit() {
    runFlag = 0;
    if (started_) {
        msgQ->sendMsg(std::make_shared<MsgPing>());
        pthread_join(thread, nullptr);
        started_ = false;
    }
    output.reset();
}

void* PlaybackrunLoop(void* arg) {
    auto& p = *static_cast<Playback*>(arg);
    plog_error("Mixer_Playback:In PlaybackrunLoop:...:");
    plog_info("Mixer_Playback:runLoop:Ready:");
    playbackSetRealtime();
    if (!p.output) p.SetupDefaultOutput();
    p.countdown = Playback::kInactivityMs;
    while (p.runFlag) p.Cycle();
    plog_warn("Mixer_Playback:runLoop:Exiting!!!:");
    return nullptr;
}

void Playback::Cycle() {
    playbackPerf("P Mixer_Playback:PlaybackThread::runLoop:Timestamp-%d.%06d:Entering...:");
    bool wait = false;
    if (inputList.empty() || countdown <= 0 || !output) {
        if (output && output->state == IO_ACTIVE) {
            output->Pause();
            plog_info("Mixer_Playback:Process:Pause:%d", countdown);
        }
        wait = true;
    }
    while (runFlag) {
        MsgPtr msg = msgQ->getMsg(wait);
        if (wait) countdown = kInactivityMs;
        wait = false;
        if (!msg) break;
        plog_info("Mixer_Playback:Processing the command...::");
        handleMsg(msg);
    }
    if (!runFlag) {
        plog_error("Mixer_Playback:!ok2run so breaking...::");
        return;
    }
    if (!output) SetupDefaultOutput();
    if (inputList.empty() || !output) {
        plog_error("Mixer_Playback:inputList size is 0..::");
        return;
    }
    auto sum = std::make_shared<AudioFrame>(sumSampleSize, sumRate, sumChannels, kFrameLenMs);
    std::memset(sum->data, 0, sum->length);
    bool mixed = mixStreams(sum);
    if (mixed) {
        countdown = kInactivityMs;
        FramePtr out = outStream ? outStream->Process(sum) : sum;
        if (output->state == IO_PAUSED) {
            plog_info("Mixer_Playback:Process:Resume:");
            output->Resume();
        }
        int written = output->Process(out);
        if (output->name != "ALSA" && written != -1) {
            playbackSleepUntil(lastPacingUs_, kWritePacingUs);
            output->WriteTick();
            lastPacingUs_ = GetTimeUS();
        }
        if (output->state != IO_ACTIVE) {
            plog_error("Mixer_Playback:Process:Error or Output closed - revert to default out:");
            SetupDefaultOutput();
        }
    } else {
        playbackSleepUntil(lastPacingUs_, kIdlePacingUs);
        output->IdleTick();
        lastPacingUs_ = GetTimeUS();
        if (countdown > 0) countdown -= static_cast<int>(kFrameLenMs);
    }
    playbackPerf(
        "P Mixer_Playback:PlaybackThread::runLoop:Timestamp-%d.%06d:Output Processing Done ...:");
    playbackPerf("P Mixer_Playback:PlaybackThread::runLoop:Timestamp-%d.%06d:Exiting...:");
}

bool Playback::mixStreams(const FramePtr& sum) {
    bool mixed = false, prioritySeen = false;
    for (auto it = inputList.begin(); it != inputList.end();) {
        StreamPtr stream = *it;
        CheckForCmd(stream);
        FramePtr frame = stream->Process();
        if (!frame) {
            tInOutState state = stream->GetState();
            if (state == IO_HANGUP || state == IO_FAULT) {
                plog_warn("Mixer_Playback:runLoop:Erasing Input %s:", stream->GetName().c_str());
                it = inputList.erase(it);
                continue;
            }
            plog_debug(0, "Mixer_Playback:runLoop:Input Silent:");
            ++it;
            continue;
        }
        if (stream->GetPriority() != 0) {
            if (!focusActive_) {
                if (g_vexo33_log_mask & PLOG_PERF) {
                    struct timeval now;
                    gettimeofday(&now, nullptr);
                    syslog(LOG_DEBUG,
                           "P Mixer_Playback:setFocus:Timestamp-%d.%06d:Frame to be focused %s:",
                           static_cast<int>(now.tv_sec), static_cast<int>(now.tv_usec),
                           stream->GetMeta().c_str());
                }
                enableDucking();
                playbackPerf("P Mixer_Playback:setFocus:Timestamp-%d.%06d:Frame has been focused:");
                focusActive_ = true;
            }
            prioritySeen = true;
        } else if (!prioritySeen && focusActive_) {
            playbackPerf(
                "P Mixer_Playback:setFocus:Timestamp-%d.%06d:No priority frames available. "
                "Stopping focus:");
            disableDucking();
            focusActive_ = false;
        }
        if (Algo::AddFrames(sum, frame) == 0) mixed = true;
        ++it;
    }
    return mixed;
}

void Playback::handleMsg(const MsgPtr& msg) {
    switch (msg->type) {
        case MSG_NEW_INPUT:
            if (auto m = std::dynamic_pointer_cast<MsgNewInput>(msg)) return addNewInput(m);
            break;
        case MSG_NEW_OUTPUT:
            if (auto m = std::dynamic_pointer_cast<MsgNewOutput>(msg)) return changeOutput(m);
            break;
        case MSG_SET_STREAM_VOL:
            if (auto m = std::dynamic_pointer_cast<MsgSetStreamVol>(msg)) return setStreamVol(*m);
            break;
        case MSG_SET_SPEAKER_VOL:
            if (auto m = std::dynamic_pointer_cast<MsgSetSpeakerVol>(msg))
                return setSpeakerVol(m->volume);
            break;
        case MSG_LATENCY_TEST:
            return latencyTestStart();
        case MSG_PING:
            return;
        case MSG_WRITE_INFO:
            if (auto m = std::dynamic_pointer_cast<MsgWriteInfo>(msg)) {
                WriteInfo(m->path);
                if (connection) connection->ChainMsgRecord(msg);
                return;
            }
            break;
        case MSG_SET_FOCUS:
            if (auto m = std::dynamic_pointer_cast<MsgSetFocus>(msg))
                return setFocus(m->streamType);
            break;
        default:
            break;
    }
    plog_error("Mixer_Playback:handleMsg:Unsupported type %u:", msg->type);
}

void Playback::WriteInfo(const std::string& path) {
    std::ofstream out(path, std::ios::trunc);
    if (!out) {
        plog_warn("Mixer_Playback:WriteInfo:Could not open %s:", path.c_str());
        return;
    }
    const std::string rule(49, '=');
    out << rule << "\n"
        << "State info "
        << "Mixer_Playback"
        << ":\n"
        << "Output:" << (output ? output->name : "") << "\t"
        << MixerIO::GetStateStr(output ? output->state : IO_FAULT) << "\n"
        << "Inactivity count down: " << countdown << "\n"
        << "Sum rate: " << sumRate << " numCh: " << sumChannels << " ss: " << sumSampleSize << "\n"
        << "Frame len: " << kFrameLenMs << "\n"
        << "Number of input streams: " << inputList.size() << "\n";
    int index = 0;
    for (const auto& s : inputList)
        out << index++ << "\t" << s->GetMeta() << "\t" << MixerIO::GetStateStr(s->GetState())
            << "\t" << s->GetName() << "\n";
    out << rule << "\n";
}

}  // namespace mixer

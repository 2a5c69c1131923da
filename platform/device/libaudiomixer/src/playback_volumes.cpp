// The playback side's stream handling: new inputs, outputs, volumes, focus, ducking and the
// commands clients post to their inputs.
#include <plog.h>
#include <time.h>

#include <algorithm>

#include "mixer/playback.h"

namespace mixer {

namespace {

constexpr unsigned kFadeMs = 250;
constexpr unsigned kSpeakerChangeMs = 50;

std::shared_ptr<AlgoRampGain> playbackGainOf(const StreamPtr& stream) {
    return std::dynamic_pointer_cast<AlgoRampGain>(stream->GetAlgoById(ALGO_RAMP_GAIN));
}

}  // namespace

void Playback::CheckForCmd(const StreamPtr& stream) {
    InputPtr in = stream->GetInput();
    if (!in) return;
    tInOutCmd cmd = in->GetCmd();
    if (cmd == CMD_NONE) return;
    auto gain = playbackGainOf(stream);
    if (cmd == CMD_PAUSE) {
        if (gain) gain->SetRampMs(0, kFadeMs, 0, speakerVolume);
        in->PauseDelay(kFadeMs);
    } else if (cmd == CMD_RESUME && gain) {
        unsigned volume = 0;
        auto it = streamVolumes.find(stream->GetMeta());
        if (it == streamVolumes.end())
            plog_warn("Mixer_Playback:CheckForCmd:Resume NO volume for %s:",
                      stream->GetMeta().c_str());
        else
            volume = it->second;
        gain->SetRampMs(volume, kFadeMs, 0, speakerVolume);
    }
    in->HandleCmd(cmd);
}

void Playback::addNewInput(const std::shared_ptr<MsgNewInput>& msg) {
    auto stream = std::make_shared<Stream>();
    stream->SetInput(msg->input);
    if (connection) connection->AddPlaybackInputAlgos(stream, msg);
    std::string meta = stream->GetMeta();
    if (auto gain = playbackGainOf(stream)) {
        auto it = streamVolumes.find(meta);
        unsigned volume =
            it != streamVolumes.end() ? it->second : (streamVolumes[meta] = speakerVolume);
        gain->SetVolume(volume, speakerVolume);
    }
    inputList.push_back(stream);
    applyCurrentFocus(meta);
    countdown = kInactivityMs;
    plog_info("Mixer_Playback:AddNewInput:Added the stream to the input list:Stream Type %s",
              meta.c_str());
}

void Playback::changeOutput(const std::shared_ptr<MsgNewOutput>& msg) {
    plog_info("Mixer_Playback:ChangeOutput:Mode %d:", static_cast<int>(msg->mode));
    auto stream = std::make_shared<StreamOut>();
    int rc = connection ? connection->AddPlaybackOutputAlgos(msg->output, stream, msg->mode) : -1;
    stream->SetOutput(msg->output);
    if (rc != 0 || !msg->output) return;
    stream->SetVolume(static_cast<int>(speakerVolume));
    output = msg->output;
    outStream = stream;
    plog_info("Mixer_Playback:ChangeOutput:Changed Output:");
}

void Playback::SetupDefaultOutput() {
    if (!connection) return;
    connection->GetSumParams(sumRate, sumChannels, sumSampleSize);
    output = connection->GetPlaybackDefaultOutput();
    if (!output) {
        plog_error("Mixer_Playback:GetPlaybackDefaultOutput returned NULL!::");
        return;
    }
    outStream = std::make_shared<StreamOut>();
    connection->AddPlaybackOutputAlgos(output, outStream, PLAYBACK_MODE_DEFAULT);
    outStream->SetOutput(output);
    outStream->SetVolume(static_cast<int>(speakerVolume));
    plog_info("Mixer_Playback:SetupDefaultOutput:Done: speaker volume percent = %d",
              static_cast<int>(speakerVolume));
}

void Playback::setStreamVol(const MsgSetStreamVol& msg) {
    streamVolumes[msg.streamType] = msg.volume;
    unsigned rampMs = msg.speakerVol == speakerVolume ? kFadeMs : kSpeakerChangeMs;
    speakerVolume = msg.speakerVol;
    for (const auto& stream : inputList) {
        std::string meta = stream->GetMeta();
        plog_debug(0, "Mixer_Playback:MsgSetStreamVol:%s %s:", msg.streamType.c_str(),
                   meta.c_str());
        auto gain = playbackGainOf(stream);
        if (meta != msg.streamType || !gain) continue;
        gain->SetRampMs(msg.volume, stream->GetState() == IO_PAUSED ? 0 : rampMs, 0,
                        msg.speakerVol);
        plog_debug(0, "Mixer_Playback:MsgSetStreamVol:%s %u:", msg.streamType.c_str(), msg.volume);
    }
}

void Playback::setSpeakerVol(int volume) {
    speakerVolume = volume < 0 ? 0u : static_cast<unsigned>(volume);
    if (outStream) outStream->SetVolume(volume);
    resetStreamVolumes();
    plog_info("def:Mixer_Playback:SetSpeakerVol:volume percent changed to %d", volume);
}

void Playback::enableDucking() {
    plog_info("Mixer_Playback:AudioDucking:Enabling audio ducking:");
    std::vector<StreamPtr> streams(inputList.begin(), inputList.end());
    for (const auto& stream : streams) {
        unsigned volume = stream->GetPriority() != 0 ? speakerVolume : speakerVolume / 2;
        setStreamVol(MsgSetStreamVol(stream->GetMeta(), volume, speakerVolume));
    }
}

void Playback::resetStreamVolumes() {
    std::vector<StreamPtr> streams(inputList.begin(), inputList.end());
    for (const auto& stream : streams)
        setStreamVol(MsgSetStreamVol(stream->GetMeta(), speakerVolume, speakerVolume));
}

void Playback::disableDucking() {
    plog_info("Mixer_Playback:AudioDucking:Disabling audio ducking:");
    resetStreamVolumes();
}

void Playback::setFocus(const std::string& type) {
    bool matched = false;
    for (const auto& stream : inputList) {
        if (stream->GetMeta() != type) continue;
        stream->SetPriority(1);
        matched = true;
    }
    if (matched) focusType = type;
    inputList.sort(
        [](const StreamPtr& a, const StreamPtr& b) { return a->GetPriority() > b->GetPriority(); });
    for (const auto& stream : inputList)
        plog_info("Mixer_Playback:setFocus:Input Stream type %s with %d priority:",
                  stream->GetMeta().c_str(), static_cast<int>(stream->GetPriority()));
    plog_info("Mixer_Playback:setFocus:Size of the input list %d:",
              static_cast<int>(inputList.size()));
}

void Playback::applyCurrentFocus(const std::string& type) {
    if (!focusType.empty() && type == focusType) {
        plog_info(
            "Mixer_Playback:ApplyCurrentFocus:New stream needs to be focussed based on the cache:");
        setFocus(focusType);
    } else {
        plog_info(
            "Mixer_Playback:ApplyCurrentFocus:New input stream is not a Focus Stream, the focus "
            "stream cache value %s:",
            focusType.c_str());
    }
}

void Playback::latencyTestStart() {
    auto silence =
        outStream ? std::dynamic_pointer_cast<AlgoSilence>(outStream->GetAlgoById(ALGO_SILENCE))
                  : nullptr;
    if (!silence) {
        plog_warn("Mixer_Playback:LatencyTestStart:Could not find AlgoSilence:");
        return;
    }
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    silence->bypass = false;
    silence->testStartMs = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    silence->testStart = true;
}

}  // namespace mixer

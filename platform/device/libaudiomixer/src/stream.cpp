// Streams: the algorithm chain and its id table, input access, output streams.
#include <plog.h>

#include "mixer/stream.h"

namespace mixer {

Stream::Stream() {
    positions.fill(-1);
}

int Stream::AddAlgo(AlgoPtr algo) {
    if (!algo) {
        plog_warn("Mixer_Stream:AddAlgo:Cannot add empty Algo:");
        return -1;
    }
    int pos = static_cast<int>(chain.size());
    uint32_t id = algo->id;
    chain.push_back(std::move(algo));
    if (id <= static_cast<uint32_t>(kMaxAlgoId))
        positions[id] = pos;
    else
        plog_warn("Mixer_Stream:AddAlgo:Invalid ID %d:", static_cast<int>(id));
    return pos;
}

void Stream::ClearAlgos() {
    positions.fill(-1);
    chain.clear();
}

AlgoPtr Stream::GetAlgoByPos(int pos) const {
    if (pos < 0 || pos >= static_cast<int>(chain.size())) {
        plog_debug(0, "Mixer_Stream:GetAlgoByPos:Invalid pos %d:", pos);
        return nullptr;
    }
    return chain[static_cast<size_t>(pos)];
}

AlgoPtr Stream::GetAlgoById(uint32_t id) const {
    if (id > static_cast<uint32_t>(kMaxAlgoId)) {
        plog_warn("Mixer_Stream:GetAlgoById:Invalid ID %d:", static_cast<int>(id));
        return nullptr;
    }
    int pos = positions[id];
    return pos < 0 || pos >= static_cast<int>(chain.size()) ? nullptr
                                                            : chain[static_cast<size_t>(pos)];
}

FramePtr Stream::Process(FramePtr frame) {
    if (!frame) return frame;
    for (const auto& algo : chain) {
        if (!frame) break;
        frame = algo->Process(std::move(frame));
    }
    return frame;
}

FramePtr Stream::Process() {
    if (!input) {
        plog_warn("Mixer_Stream:Process:No Input:");
        return nullptr;
    }
    return Process(input->Process());
}

int Stream::GetLatencyUs() const {
    int total = 0;
    for (const auto& algo : chain) total += algo->GetLatencyUs();
    return total;
}

tInOutState Stream::GetState() const {
    return input ? input->state : IO_ACTIVE;
}
std::string Stream::GetName() const {
    return input ? input->name : name;
}
std::string Stream::GetMeta() const {
    return input ? input->meta : name;
}

unsigned Stream::GetPriority() const {
    if (!input) {
        plog_warn("Mixer_Stream:GetPriority:Cannot get the input stream priority:");
        return 0;
    }
    return input->priority;
}

void Stream::SetPriority(unsigned priority) {
    if (!input) {
        plog_warn("Mixer_Stream:SetPriority:Cannot set the input stream priority:");
        return;
    }
    input->priority = priority;
}

int StreamOut::SetVolume(int percent) {
    if (auto gain = std::dynamic_pointer_cast<AlgoRampGain>(GetAlgoById(ALGO_RAMP_GAIN))) {
        unsigned v = percent < 0 ? 0u : static_cast<unsigned>(percent);
        tInOutState current = output ? output->state : GetState();
        gain->SetRampMs(v, current == IO_PAUSED ? 0 : 50, 0, AlgoRampGain::kNoReference);
        plog_debug(0, "Mixer_Stream:MsgSetSpeakerVol:%u:", v);
    }
    return output ? output->SetVolume(percent) : -1;
}

int StreamOut::ProcessOut(FramePtr frame) {
    if (!output) return IO_FAULT;
    output->Process(std::move(frame));
    return output->state;
}

}  // namespace mixer

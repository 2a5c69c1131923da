// The ramped gain: gain indexes in 0.5 dB steps, volumes to indexes, ramps and start delays.
#include <plog.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "mixer/stream.h"

namespace mixer {

namespace {

constexpr int kGainTableSize = 202;
constexpr uint32_t kRampChunk = 32;  // samples per channel between two steps

const std::array<int32_t, kGainTableSize>& gainFactors() {
    static const std::array<int32_t, kGainTableSize> table = [] {
        std::array<int32_t, kGainTableSize> t{};
        for (int g = 1; g <= 200; ++g)
            t[g] = static_cast<int32_t>(std::floor(32768.0 * std::pow(10.0, (g - 127) / 40.0)));
        return t;
    }();
    return table;
}

}  // namespace

int32_t AlgoRampGain::Factor(int index) {
    return index < 0 || index >= kGainTableSize ? 0 : gainFactors()[index];
}

unsigned AlgoRampGain::VolumeToIndex(unsigned v) {
    if (v == 0) return 0;
    if (v <= 17) return 38 + 2 * v;
    if (v <= 34) return 39 + 2 * v;
    return 75 + std::min(v, 100u);
}

AlgoRampGain::AlgoRampGain() : Algo(ALGO_RAMP_GAIN) {}

void AlgoRampGain::ApplyGain(short* samples, int index, int count) {
    int64_t f = Factor(index);
    for (int i = 0; i < count; ++i)
        samples[i] = saturate16(
            static_cast<int>(std::clamp<int64_t>((samples[i] * f + 16384) >> 15, -32768, 32767)));
}

void AlgoRampGain::ApplyGain(int* samples, int index, int count) {
    int64_t f = Factor(index);
    for (int i = 0; i < count; ++i)
        samples[i] =
            static_cast<int>(static_cast<uint32_t>((int64_t{samples[i]} * f + 16384) >> 15));
}

void AlgoRampGain::SetRamp(unsigned v, unsigned rampSamples, unsigned startSamples, unsigned r) {
    if (r < v) {
        plog_warn("Mixer_AlgoRampGain:SetRamp:Gain above ref %u > %u !!:", v, r);
        v = r;
    }
    if (v > 100) {
        plog_warn("Mixer_AlgoRampGain:SetRamp:Gain too high %u:Using %u", v, 100u);
        v = 100;
    }
    unsigned t = VolumeToIndex(v);
    if (r <= 100 && t != 0) {
        unsigned ref = VolumeToIndex(r);
        t = ref < t + kUnityIndex ? t - ref + kUnityIndex : 0;
    }
    unsigned c = gainIndex;
    unsigned steps = rampSamples / kRampChunk;
    if (t == c || (steps == 0 && startSamples == 0)) {
        gainIndex = t;
        gain = static_cast<float>(t);
        ramping = false;
        stepsLeft = 0;
        startDelay = 0;
        if (r == kNoReference)
            plog_info("Mixer_AlgoRampGain:SetRamp:gain %u %udB:", v, t);
        else
            plog_debug(0, "Mixer_AlgoRampGain:SetRamp:gain %u ref %u %udB:", v, r, t);
        return;
    }
    stepsLeft = steps + 1;
    startDelay = startSamples;
    gain = static_cast<float>(c);
    float distance = static_cast<float>(static_cast<int>(t) - static_cast<int>(c));
    step = steps > 0 ? distance / static_cast<float>(steps + 1) : distance;
    ramping = true;
    target_ = t;
    if (r == kNoReference)
        plog_info("Mixer_AlgoRampGain:SetRamp:gain %u Ramp %u -> %u dB steps %u start %u dB %f:", v,
                  c, t, stepsLeft, startDelay, step);
    else
        plog_info(
            "Mixer_AlgoRampGain:SetRamp:gain %u ref %u Ramp %u -> %u dB steps %u start %u dB "
            "%f:",
            v, r, c, t, stepsLeft, startDelay, step);
}

void AlgoRampGain::SetRampMs(unsigned v, unsigned rampMs, unsigned startMs, unsigned r) {
    SetRamp(v, static_cast<unsigned>(uint64_t{rampMs} * rate / 1000),
            static_cast<unsigned>(uint64_t{startMs} * rate / 1000), r);
}

void AlgoRampGain::applyIndex(AudioFrame& frame, uint32_t offset, uint32_t count) const {
    if (frame.sampleSize == 4)
        ApplyGain(reinterpret_cast<int*>(frame.data) + offset, static_cast<int>(gainIndex),
                  static_cast<int>(count));
    else
        ApplyGain(reinterpret_cast<short*>(frame.data) + offset, static_cast<int>(gainIndex),
                  static_cast<int>(count));
}

FramePtr AlgoRampGain::Process(FramePtr frame) {
    if (!frame) return frame;
    if (bypass) {
        plog_warn("Mixer_AlgoRampGain:Process:Bypassed:");
        return frame;
    }
    rate = frame->rate;
    uint32_t width = frame->sampleSize == 4 ? 4 : 2;
    uint32_t total = frame->samplesPerCh * frame->numCh;
    if (uint64_t{total} * width > frame->length) total = frame->length / width;
    uint32_t n = 0;
    if (!ramping || startDelay > 0) {
        n = total;
        if (startDelay > 0) {
            if (startDelay >= frame->samplesPerCh) {
                startDelay -= frame->samplesPerCh;
            } else {
                n = std::min(total, startDelay * frame->numCh);
                startDelay = 0;
            }
        }
        if (gainIndex == 0) {
            plog_debug(1, "Mixer_AlgoRampGain:Process:Gain 0 %d:", static_cast<int>(n));
            std::fill(frame->data, frame->data + size_t{n} * width, 0);
        } else if (gainIndex == kUnityIndex) {
            plog_debug(1, "Mixer_AlgoRampGain:Process:Gain 100 %d:", static_cast<int>(n));
        } else {
            plog_debug(1, "Mixer_AlgoRampGain:Process:Gain %u dB:ns %d", gainIndex,
                       static_cast<int>(n));
            applyIndex(*frame, 0, n);
        }
    }
    if (ramping && startDelay == 0) {
        plog_debug(1, "Mixer_AlgoRampGain:Process:Ramp -- ns %d nsr %d:", static_cast<int>(n),
                   static_cast<int>(total - n));
        for (uint32_t offset = n; offset < total;) {
            if (stepsLeft > 0) {
                --stepsLeft;
                // The last step lands on the target, whatever the float steps added up to.
                gain = stepsLeft == 0 ? static_cast<float>(target_) : gain + step;
                gainIndex = static_cast<uint32_t>(std::max(0, static_cast<int>(gain)));
                plog_debug(1, "Mixer_AlgoRampGain:Process:Ramp %u %u:", stepsLeft, gainIndex);
            }
            plog_debug(1, "Mixer_AlgoRampGain:Process:Ramp ns %d nsr %d:", static_cast<int>(offset),
                       static_cast<int>(total - offset));
            uint32_t chunk = std::min(total - offset, kRampChunk * frame->numCh);
            applyIndex(*frame, offset, chunk);
            offset += chunk;
            if (stepsLeft == 0 && ramping) {
                ramping = false;
                plog_debug(1, "Mixer_AlgoRampGain:Process:Ramp done %u:", gainIndex);
            }
        }
    }
    return frame;
}

}  // namespace mixer

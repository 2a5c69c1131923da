// The resampler over speex: 16-bit interleaved frames to the output rate.
#include <plog.h>
#include <speex/speex_resampler.h>

#include <cstring>

#include "mixer/stream.h"

namespace mixer {

namespace {
constexpr uint32_t kMaxLatencySamples = 131072;
constexpr int kResampleQuality = 7;
}  // namespace

AlgoResample::AlgoResample(unsigned ch, unsigned in, unsigned out)
    : Algo(ALGO_RESAMPLE), channels(ch), inRate(in), outRate(out) {
    if (ch == 0 || in == 0 || out == 0) {
        plog_error("Mixer_AlgoResample:Constructor:Bad param in %u out %u c %u:", in, out, ch);
        return;
    }
    int error = 0;
    state = speex_resampler_init(ch, in, out, kResampleQuality, &error);
    if (state)
        plog_info("Mixer_AlgoResample:Constructor:ResamplerReady:%u to %u", in, out);
    else
        plog_error("Mixer_AlgoResample:Constructor:CouldNotInitResampler:%s",
                   speex_resampler_strerror(error));
}

AlgoResample::~AlgoResample() {
    if (state) speex_resampler_destroy(state);
}

FramePtr AlgoResample::Process(FramePtr frame) {
    if (!frame || bypass) return frame;
    if (!state) {
        plog_error("Mixer_AlgoResample:Process:No Resampler!:");
        return frame;
    }
    if (frame->sampleSize != 2) {
        plog_error("Mixer_AlgoResample:Process:Supports only 16bits samples:");
        return frame;
    }
    // The resampler reads as many channels as it was made for.
    if (frame->numCh != channels) {
        plog_error("Mixer_AlgoResample:Process:numCh %u != %u:", frame->numCh, channels);
        return frame;
    }
    auto out = std::make_shared<AudioFrame>(2, outRate, channels, frame->frameLenMs);
    spx_uint32_t inLen = frame->samplesPerCh, outLen = out->samplesPerCh;
    int rc = speex_resampler_process_interleaved_int(
        state, reinterpret_cast<const spx_int16_t*>(frame->data), &inLen,
        reinterpret_cast<spx_int16_t*>(out->data), &outLen);
    if (rc != RESAMPLER_ERR_SUCCESS) {
        plog_error("Mixer_AlgoResample:Process:Resampling Error %s:", speex_resampler_strerror(rc));
        return frame;
    }
    size_t filled = size_t{outLen} * channels * 2;
    if (filled < out->length) std::memset(out->data + filled, 0, out->length - filled);
    std::memcpy(out->bufId, frame->bufId, kBufIdSize);
    plog_debug(0, "Mixer_AlgoResample:Process:In %u %u Out %u %u:", frame->samplesPerCh, inLen,
               out->samplesPerCh, outLen);
    return out;
}

int AlgoResample::GetLatencyUs() {
    if (!state || bypass) return 0;
    uint32_t samples = static_cast<uint32_t>(speex_resampler_get_output_latency(state));
    if (samples > kMaxLatencySamples) {
        plog_warn("Mixer_AlgoResample:GetLatencyUs:Num Samples %u > %u:", samples,
                  kMaxLatencySamples);
        return 0;
    }
    int us = static_cast<int>((uint64_t{samples} * 1000000u + inRate / 2) / inRate);
    plog_info("Mixer_AlgoResample:GetLatencyUs:%u:", static_cast<unsigned>(us));
    return us;
}

}  // namespace mixer

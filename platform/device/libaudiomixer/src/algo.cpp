// The algorithm base: saturation and the sum of frames.
#include <plog.h>

#include <cstring>

#include "mixer/stream.h"

namespace mixer {

short Algo::saturate16(int value) {
    return static_cast<short>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

short Algo::sumSat16(short a, short b) {
    return sumSat16(a, static_cast<int>(b));
}

short Algo::sumSat16(short a, int b) {
    if (a == 32767 || a == -32768) return a;
    int64_t s = int64_t{a} + b;
    return static_cast<short>(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
}

namespace {

// A sum sample that already sits at a limit stays there; every other one saturates. Written
// with plain selects so the compiler can vectorise it.
void addSat16(int16_t* __restrict sum, const int16_t* __restrict in, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        int a = sum[i];
        int s = a + in[i];
        s = s > 32767 ? 32767 : s;
        s = s < -32768 ? -32768 : s;
        sum[i] = static_cast<int16_t>(((a == 32767) | (a == -32768)) ? a : s);
    }
}

void addSat16(int16_t* __restrict sum, const int32_t* __restrict in, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) sum[i] = Algo::sumSat16(sum[i], in[i]);
}

template <typename FrameSample>
void addWide32(int32_t* sum, const FrameSample* in, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        sum[i] = static_cast<int32_t>(static_cast<uint32_t>(sum[i]) +
                                      static_cast<uint32_t>(int32_t{in[i]}));
}

}  // namespace

int Algo::AddFrames(const FramePtr& sum, const FramePtr& frame) {
    if (!sum || !frame) return -1;
    if (sum->samplesPerCh != frame->samplesPerCh) {
        plog_warn("Mixer_Algo:AddFrames:Frame len mismatch %u != %u:", sum->samplesPerCh,
                  frame->samplesPerCh);
        return -1;
    }
    if (sum->numCh != frame->numCh) {
        plog_warn("Mixer_Algo:AddFrames:numCh mismatch %u != %u:", sum->numCh, frame->numCh);
        return -1;
    }
    uint32_t n = sum->samplesPerCh * sum->numCh;
    uint32_t frameBytes = frame->sampleSize == 4 ? 4 : 2;
    uint32_t sumBytes = sum->sampleSize == 4 ? 4 : 2;
    // Both frames must hold n samples of the width they are read with.
    if (uint64_t{n} * frameBytes > frame->length || uint64_t{n} * sumBytes > sum->length) return -1;
    if (sum->sampleSize == 4) {
        auto* s = reinterpret_cast<int32_t*>(sum->data);
        if (frame->sampleSize == 4)
            addWide32(s, reinterpret_cast<const int32_t*>(frame->data), n);
        else
            addWide32(s, reinterpret_cast<const int16_t*>(frame->data), n);
    } else {
        auto* s = reinterpret_cast<int16_t*>(sum->data);
        if (frame->sampleSize == 4)
            addSat16(s, reinterpret_cast<const int32_t*>(frame->data), n);
        else
            addSat16(s, reinterpret_cast<const int16_t*>(frame->data), n);
    }
    UtilConcatBufId(sum->bufId, frame->bufId, ' ');
    return 0;
}

}  // namespace mixer

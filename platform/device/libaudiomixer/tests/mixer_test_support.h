// Helpers of the mixer tests: log checks, frames from sample lists, unique shared-memory names.
#pragma once

#include <gtest/gtest.h>
#include <syslogcap.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mixer/mixer_core.h"

// Gives the mixer tests their view of the captured log and of the sample data. MixerLogFixture
// sets the log mask and empties the capture before each test, and mixerLogged and mixerLogCount
// then search what has been logged since, matching any part of a text.
extern uint32_t g_vexo33_log_mask;

inline bool mixerLogged(const std::string& part) {
    for (const auto& t : syslogcap::texts())
        if (t.find(part) != std::string::npos) return true;
    return false;
}

inline int mixerLogCount(const std::string& part) {
    int n = 0;
    for (const auto& t : syslogcap::texts())
        if (t.find(part) != std::string::npos) ++n;
    return n;
}

// The process id keeps parallel runs apart and the counter keeps calls within a run apart: the
// first call with tag "tq" in process 812 gives /qz_mixtest_tq_812_1.
inline std::string mixerShmName(const std::string& tag) {
    static int counter = 0;
    return "/qz_mixtest_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

// A 16-bit frame of 20 ms whose every sample is value.
inline mixer::FramePtr mixerFrame16(int16_t value, unsigned rate = 48000, unsigned channels = 1) {
    auto f = std::make_shared<mixer::AudioFrame>(2, rate, channels, 20);
    auto* s = reinterpret_cast<int16_t*>(f->data);
    for (uint32_t i = 0; i < f->samplesPerCh * f->numCh; ++i) s[i] = value;
    return f;
}

// i counts samples over all channels and must lie inside the frame; i = 10 reads bytes 20 and 21.
inline int16_t mixerSample(const mixer::FramePtr& f, uint32_t i) {
    int16_t v;
    std::memcpy(&v, f->data + 2 * i, 2);
    return v;
}

class MixerLogFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        g_vexo33_log_mask = 0xfff0000;
        syslogcap::clear();
    }
};

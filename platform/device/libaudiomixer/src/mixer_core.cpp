// Frames, state names, the input base, the message queue, buffer ids and string events.
#include "mixer/mixer_core.h"

#include <plog.h>

#include <time.h>

#include <cstring>

namespace mixer {

const std::string StreamKindDefault = "default";
const std::vector<std::string> StreamKindNames = {"shmQ",   "shmB",   "file",   "micAsr",
                                                  "micHfp", "micRaw", "playOut"};

AudioFrame::AudioFrame(unsigned ss, unsigned r, unsigned ch, unsigned lenMs) {
    if (r < 1 || r > 96000) {
        plog_warn("AudioFrame:AudioFrame:rate %u -> %u:", r, 48000u);
        r = 48000;
    }
    if (ch < 1 || ch > 10) {
        plog_warn("AudioFrame:AudioFrame:numCh %u -> %u:", ch, 1u);
        ch = 1;
    }
    if (lenMs < 1 || lenMs > 100) {
        plog_warn("AudioFrame:AudioFrame:Frame len in ms %u -> %u:", lenMs, 20u);
        lenMs = 20;
    }
    if (ss < 1 || ss > 4) ss = 2;
    sampleSize = ss;
    rate = r;
    numCh = ch;
    frameLenMs = lenMs;
    samplesPerCh = r * lenMs / 1000;
    length = static_cast<uint32_t>(uint64_t{ss} * ch * r * lenMs / 1000);
    data = new char[length ? length : 1];
    std::memset(bufId, 0, sizeof bufId);
    capacity = length;
}

AudioFrame::~AudioFrame() {
    delete[] data;
}

const std::string& MixerIO::GetStateStr(tInOutState state) {
    static const std::string names[] = {"Active", "Draining", "Pausing",
                                        "Paused", "Hangup",   "Fault"};
    static const std::string unknown = "Unknown";
    return state <= IO_FAULT ? names[state] : unknown;
}

Input::Input(unsigned r, unsigned ch, unsigned ss, const std::string& m)
    : rate(r), numCh(ch), sampleSize(ss), meta(m), priority(0) {
    state = IO_PAUSED;
    plog_info("Input:Const:r %u n %u %s:", r, ch, m.c_str());
    if (r < 1 || r > 96000) {
        plog_warn("Input:Input:rate %u -> %u:", r, 48000u);
        rate = 48000;
    }
    if (ch < 1 || ch > 10) {
        plog_warn("Input:Input:numCh %u -> %u:", ch, 1u);
        numCh = 1;
    }
}

void MsgQ::sendMsg(MsgPtr msg) {
    if (!msg) {
        plog_info("MsgQ:sendMsg:NULL:");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(msg));
    }
    cond_.notify_all();
}

MsgPtr MsgQ::getMsg(bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (queue_.empty() && wait) cond_.wait(lock);
    if (queue_.empty()) return nullptr;
    MsgPtr msg = std::move(queue_.front());
    queue_.pop_front();
    return msg;
}

uint64_t MonotonicUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void UtilConcatBufId(char* dst, const char* src, char separator) {
    if (!src || !src[0]) return;
    size_t have = strnlen(dst, kBufIdSize - 1);
    dst[have] = '\0';
    if (have == 0) {
        snprintf(dst, kBufIdSize, "%s", src);
        return;
    }
    size_t add = strlen(src);
    // The whole id when the result fits in 149 characters, else cut to 148.
    size_t total = have + 1 + add <= kBufIdSize - 1 ? have + 1 + add : kBufIdSize - 2;
    if (total <= have) return;
    dst[have] = separator;
    size_t take = total - have - 1;
    std::memcpy(dst + have + 1, src, take);
    dst[total] = '\0';
}

namespace sipc {
int SipcSendStringEvent(SipcHandleStruct* handle, const char* event, const char* value) {
    if (SipcCreateAndSendEventWithParameters(handle, event, "%s", value) != 0) {
        plog_error("def:MixerSipc:Failed to send string event:event = %s, param = %s", event,
                   value);
        return 1;
    }
    return 0;
}
}  // namespace sipc

}  // namespace mixer

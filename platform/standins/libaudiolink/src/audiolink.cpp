// Audio service stand-in: a stream "plays" a WAV file for its duration and writes one line per
// file to the sink file "/var/local/audiolink/played.log" ("<stream> <file> <id> done|cut").
#include "audiolink.h"
#include "audiolink_testhooks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "testroot.h"

struct AudioStream {
    std::string name;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
};

namespace {

std::mutex g_sinkMutex;

// While held, a stream that has finished a file does not return to its caller.
std::mutex g_holdMutex;
std::condition_variable g_holdWake;
bool g_held = false;

std::atomic<int> g_filesStarted{0};
std::atomic<int> g_filesFinished{0};

void waitWhileHeld() {
    std::unique_lock lock(g_holdMutex);
    g_holdWake.wait(lock, [] { return !g_held; });
}

uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The playing time of a RIFF/WAVE file in milliseconds, or -1 when it is not one.
long waveMillis(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12)) return -1;
    if (memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0) return -1;
    uint32_t byteRate = 0;
    unsigned char chunk[8];
    while (in.read(reinterpret_cast<char*>(chunk), 8)) {
        uint32_t size = le32(chunk + 4);
        if (memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[16];
            if (!in.read(reinterpret_cast<char*>(fmt), 16)) return -1;
            byteRate = le32(fmt + 8);
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (memcmp(chunk, "data", 4) == 0) {
            return byteRate ? static_cast<long>(uint64_t{size} * 1000 / byteRate) : -1;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return -1;
}

void logPlayed(const AudioStream* s, const char* path, unsigned long id, const char* how) {
    std::lock_guard lock(g_sinkMutex);
    std::ofstream out(qzDevicePath("/var/local/audiolink/played.log"), std::ios::app);
    out << s->name << ' ' << path << ' ' << id << ' ' << how << '\n';
}

}  // namespace

extern "C" {

int audio_initializeStream(AudioStream** stream, const AudioStreamParams* params) {
    if (!stream || !params || params->channels <= 0 || params->sampleRate <= 0) return 1;
    *stream = new AudioStream;
    (*stream)->name = params->name ? params->name : "stream";
    return 0;
}

int audio_playWaveFile(AudioStream* stream, const char* path, unsigned long requestId) {
    if (!stream || !path) return 1;
    long ms = waveMillis(qzDevicePath(path));
    if (ms < 0) return 2;
    std::unique_lock lock(stream->mutex);
    if (stream->stopped) return 3;
    ++g_filesStarted;
    bool cut = stream->wake.wait_for(lock, std::chrono::milliseconds(ms),
                                     [stream] { return stream->stopped; });
    lock.unlock();
    logPlayed(stream, path, requestId, cut ? "cut" : "done");
    ++g_filesFinished;
    waitWhileHeld();
    return 0;
}

int audio_filesStarted(void) {
    return g_filesStarted.load();
}

int audio_filesFinished(void) {
    return g_filesFinished.load();
}

void audio_holdAfterPlay(int hold) {
    {
        std::lock_guard lock(g_holdMutex);
        g_held = hold != 0;
    }
    g_holdWake.notify_all();
}

int audio_stopStream(AudioStream* stream) {
    if (!stream) return 1;
    std::lock_guard lock(stream->mutex);
    stream->stopped = true;
    stream->wake.notify_all();
    return 0;
}

int audio_resumeStream(AudioStream* stream) {
    if (!stream) return 1;
    std::lock_guard lock(stream->mutex);
    stream->stopped = false;
    return 0;
}

int audio_destroyStream(AudioStream* stream) {
    delete stream;
    return 0;
}

}  // extern "C"

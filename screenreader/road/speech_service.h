// A small speech service for the road: it takes the screen reader's "playSnippet" requests from
// the bus and speaks each one's SSML with the platform's speech engine and the test voice.
#pragma once

#include <gtest/gtest.h>
#include <sipc.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "speech_host.h"

namespace srroad {

// One request as the service spoke it.
struct Utterance {
    std::string playbackText;        // as the request carried it
    std::string document;            // the SSML document given to the engine
    size_t samples = 0;              // samples the engine made
    std::vector<std::string> words;  // the words the engine spoke, from its word marks
    bool wellFormed = false;         // the request was JSON with a text
};

class SpeechService {
  public:
    // Subscribes to the requests of the screen-reader program's service.
    explicit SpeechService(const char* readerService);
    ~SpeechService();
    SpeechService(const SpeechService&) = delete;
    SpeechService& operator=(const SpeechService&) = delete;

    bool ready() const { return host_.voice != nullptr; }
    // Waits (generously) until at least n requests were spoken; answers all spoken so far.
    std::vector<Utterance> waitFor(size_t n);
    size_t count();

  private:
    static void onEvent(SipcHandleStruct*, const char*, SipcEventHandleStruct* event, void* data);
    Utterance speak(const std::string& request);

    SipcHandleStruct* handle_ = nullptr;
    std::string readerService_;
    speechtest::Host host_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Utterance> spoken_;
};

}  // namespace srroad

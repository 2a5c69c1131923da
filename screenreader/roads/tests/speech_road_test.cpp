// A widget's readout spoken through the screen reader's speech requests and synthesised by the
// speech engine behind a small speech service: samples come out, and the text spoken is the
// widget's, with its SSML.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "TestWait.h"
#include "speech_host.h"
#include "sr_test_host.h"
#include "srspeech.h"

namespace {

// The speech service: every "playSnippet" of the screen reader is spoken with the test voice.
class SpeechService {
  public:
    SpeechService() : handle_(SipcOpen("com.vexo33.speechroad")) {
        SipcSubscribeExt(handle_, srtest::kHostService, "playSnippet", onSnippet, this);
    }
    ~SpeechService() {
        SipcUnsubscribeExt(handle_, srtest::kHostService, "playSnippet", this);
        SipcClose(handle_);
    }
    struct Spoken {
        std::string text;
        size_t samples = 0;
        int words = 0;
    };
    // The next request spoken, waited for with a generous bound.
    bool next(Spoken* out) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!testwait::on(changed_, lock, [&] { return !texts_.empty(); })) return false;
        out->text = texts_.front();
        texts_.erase(texts_.begin());
        lock.unlock();
        const speechtest::Spoken spoken = speechtest::speak(host_.voice, out->text.c_str());
        out->samples = spoken.samples.size();
        for (const tts_mark& mark : spoken.marks) out->words += mark.kind == TTS_MARK_WORD;
        return true;
    }

  private:
    static void onSnippet(SipcHandleStruct*, const char*, SipcEventHandleStruct* event,
                          void* data) {
        auto* self = static_cast<SpeechService*>(data);
        const char* payload = nullptr;
        if (SipcGetStringParam(event, &payload) != sipcErrNone || !payload) return;
        cJSON* json = cJSON_Parse(payload);
        const cJSON* text = cJSON_GetObjectItemCaseSensitive(json, "playbackText");
        if (cJSON_IsString(text)) {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->texts_.emplace_back(text->valuestring);
            self->changed_.notify_all();
        }
        cJSON_Delete(json);
    }
    speechtest::Host host_;
    SipcHandleStruct* handle_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
};

class SpeechRoadTest : public srtest::ParsersReady {};

TEST_F(SpeechRoadTest, AWidgetsReadoutIsSynthesised) {
    SpeechService service;
    AccessibleWidget* widget = srtest::makeWidget(
        "ok", R"({"aria-role":"button","aria-label":"Save","actionMap":{"tap":"tap"}})");
    widget->isEnabled = true;
    widget->customData = cJSON_CreateObject();
    // The readout's phrases, one after the other, and the letters of a label read one by one.
    std::string readout = srtest::readoutOf(widget);
    freeAccessibleWidget(widget);
    ASSERT_EQ(readout.rfind("Save, button|", 0), 0u) << readout;
    for (char& c : readout)
        if (c == '|') c = ' ';
    int error = -1;
    char* letters = getSsmlMsg(SSML_TAG_SAY_AS, &error, "OK");
    ASSERT_EQ(error, SSML_OK);
    const std::string text = readout + " " + letters;
    free(letters);
    readText(text.c_str());
    SpeechService::Spoken spoken;
    ASSERT_TRUE(service.next(&spoken));
    EXPECT_EQ(spoken.text, text);
    EXPECT_GT(spoken.samples, 0u);
    EXPECT_GE(spoken.words, 3);
}

}  // namespace

// Speech requests and SSML fragments.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cjson/cJSON.h>

#include "sr_test_host.h"
#include "srspeech.h"

namespace {

// The tags are registered around every test. The parsers and catalogues are left out because
// fragments do not depend on a language.
class SsmlFragments : public ::testing::Test {
  protected:
    void SetUp() override { registerSsmlTagsParser(); }
    void TearDown() override { deregisterSsmlTagsParser(); }
    // getSsmlMsg hands over allocated text, which is freed here after copying. Null becomes
    // "(null)", so a missing fragment differs from an empty one.
    static std::string fragment(const char* tag, int* code, const char* arg = nullptr) {
        char* text = getSsmlMsg(tag, code, arg);
        std::string out = text ? text : "(null)";
        free(text);
        return out;
    }
};

// Disabling is counted: after two calls the tag needs two enabling calls before it works again.
TEST_F(SsmlFragments, SayAsWrapsTheTextUntilDisabled) {
    int code = -1;
    EXPECT_EQ(fragment(SSML_TAG_SAY_AS, &code, "abc"),
              "<say-as interpret-as=\"characters\">abc</say-as>");
    EXPECT_EQ(code, SSML_OK);
    disableSsmlProcessing(SSML_TAG_SAY_AS);
    disableSsmlProcessing(SSML_TAG_SAY_AS);
    EXPECT_EQ(fragment(SSML_TAG_SAY_AS, &code, "abc"), "(null)");
    EXPECT_EQ(code, SSML_DISABLED);
    enableSsmlProcessing(SSML_TAG_SAY_AS);
    // One of the two disabling calls is still in force here.
    EXPECT_EQ(fragment(SSML_TAG_SAY_AS, &code, "abc"), "(null)");
    enableSsmlProcessing(SSML_TAG_SAY_AS);
    EXPECT_EQ(fragment(SSML_TAG_SAY_AS, &code, "abc"),
              "<say-as interpret-as=\"characters\">abc</say-as>");
}

// The inserted text tries to close the element and open another. Escaping its brackets, quotes and
// ampersand leaves one say-as element around plain text.
TEST_F(SsmlFragments, InsertedTextCannotAddMarkup) {
    int code = -1;
    EXPECT_EQ(fragment(SSML_TAG_SAY_AS, &code, "a</say-as><audio src=\"x\"/>&"),
              "<say-as interpret-as=\"characters\">a&lt;/say-as&gt;&lt;audio "
              "src=&quot;x&quot;/&gt;&amp;</say-as>");
}

TEST_F(SsmlFragments, PauseAndUnknownTags) {
    int code = -1;
    EXPECT_EQ(fragment(SSML_TAG_PAUSE, &code), "<break time=\"1s\"/>");
    EXPECT_EQ(fragment("emphasis", &code), "(null)");
    EXPECT_EQ(code, SSML_NOT_REGISTERED);
    // The place for the code is required: without it even a registered tag gives no text.
    EXPECT_EQ(getSsmlMsg(SSML_TAG_PAUSE, nullptr), nullptr);
}

TEST(SpeechRequests, TextGoesToTheSpeechServiceAsPlaySnippet) {
    // Opens the host's connection before the recorder subscribes to its events.
    srtest::hostHandle();
    srtest::EventRecorder snippets(srtest::kHostService, "playSnippet");
    readText("Hello \"world\"");
    uint32_t id = readTextWithCallback("Second");
    readText(nullptr);
    // Two requests are expected from three calls, since null must not send one.
    snippets.waitFor(2);
    auto events = snippets.settled();  // and nothing for the missing text
    ASSERT_EQ(events.size(), 2u);
    // Element 0 of a recorded event is its name, and element 1 the JSON of the request.
    cJSON* first = cJSON_Parse(events[0].at(1).c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(cJSON_GetObjectItem(first, "playbackText")->valuestring, "Hello \"world\"");
    EXPECT_EQ(cJSON_GetObjectItem(first, "is_callback_required"), nullptr);
    EXPECT_EQ(cJSON_GetArrayItem(first, 0)->string, std::string("playbackId"));
    cJSON* second = cJSON_Parse(events[1].at(1).c_str());
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(second, "is_callback_required")));
    // JSON numbers are read as double, which holds every 32-bit id exactly.
    EXPECT_EQ(static_cast<uint32_t>(cJSON_GetObjectItem(second, "playbackId")->valuedouble), id);
    cJSON_Delete(first);
    cJSON_Delete(second);
}

TEST(SpeechRequests, StopReadingSendsOne) {
    srtest::hostHandle();
    srtest::EventRecorder stops(srtest::kHostService, "stopReading");
    stopReading();
    stops.waitFor(1);
    auto events = stops.settled();
    ASSERT_EQ(events.size(), 1u);
    // The event's integer parameter is recorded as text, hence "1".
    EXPECT_EQ(events[0], (std::vector<std::string>{"stopReading", "1"}));
}

}  // namespace

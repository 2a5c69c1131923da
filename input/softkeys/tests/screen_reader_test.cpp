// The screen reader's widget query and the reading-statistics event cache.

#include <gtest/gtest.h>
#include <cstring>

#include "kb_test_env.h"
#include "sipc.h"
#include "syslogcap.h"

using namespace kbtest;

namespace {

struct Reply {
    bool hash = false;
    std::string value, absolute, request;
    bool hasValue = false;
};

Reply query(const char* mode, const char* widget = nullptr, const char* request = "r1") {
    SipcHandleStruct* h = SipcOpenNoName();
    SipcHasharrayHandleStruct* in = SipcHasharrayNew(h);
    int index = 0;
    SipcHasharrayAddHash(in, &index);
    SipcHasharrayPutString(in, index, "mode", mode);
    if (widget) SipcHasharrayPutString(in, index, "widget", widget);
    if (request) SipcHasharrayPutString(in, index, "requestString", request);
    SipcHasharrayHandleStruct* out = nullptr;
    SipcAccessHasharrayProperty(h, KB_SERVICE_NAME, "uiQueryHash", in, &out);
    Reply reply;
    if (out && SipcHasharrayGetHashCount(out) > 0) {
        reply.hash = true;
        const char* text = nullptr;
        if (SipcHasharrayGetString(out, 0, "value", &text) == sipcErrNone) {
            reply.hasValue = true;
            reply.value = text;
        }
        if (SipcHasharrayGetString(out, 0, "absolute", &text) == sipcErrNone) reply.absolute = text;
        if (SipcHasharrayGetString(out, 0, "requestString", &text) == sipcErrNone)
            reply.request = text;
    }
    if (out) SipcHasharrayDestroy(out);
    SipcHasharrayDestroy(in);
    SipcClose(h);
    return reply;
}

class ScreenReader : public ::testing::Test {
  protected:
    void SetUp() override { resetKeyboard(); }
    void TearDown() override {
        unsetenv("SOFTKEYS_TEST_CANDIDATES");
        resetKeyboard();
    }
};

}  // namespace

TEST_F(ScreenReader, NoScreenReaderNoAnswerHiddenNoValue) {
    Reply off = query("list_widgets");
    EXPECT_FALSE(off.hash);
    clientSetInt("dumpWidget", 1);
    settle();
    Reply hidden = query("list_widgets");
    EXPECT_TRUE(hidden.hash);
    EXPECT_FALSE(hidden.hasValue);
    EXPECT_EQ(hidden.absolute, "false");
    EXPECT_EQ(hidden.request, "r1");
}

TEST_F(ScreenReader, ListsCandidatesFirstThenKeys) {
    setenv("SOFTKEYS_TEST_CANDIDATES", "40", 1);
    clientSetInt("dumpWidget", 1);
    openKeyboard("abc", 1);
    candidate_draw_candidate_list(globals.drawing_area, globals.pixmap);
    Reply r = query("list_widgets");
    ASSERT_TRUE(r.hasValue);
    cJSON* root = cJSON_Parse(r.value.c_str());
    cJSON* names = cJSON_GetObjectItem(root, "widgets");
    ASSERT_TRUE(cJSON_IsArray(names));
    std::vector<std::string> got;
    for (cJSON* n = names->child; n; n = n->next) got.push_back(n->valuestring);
    cJSON_Delete(root);
    ASSERT_GT(got.size(), 4u);
    EXPECT_EQ(got[0], "!!page_left");
    EXPECT_EQ(got[1], "!!page_right");
    EXPECT_EQ(got[2], "c_0");
    EXPECT_EQ(got[3], "c_1");
    EXPECT_NE(std::find(got.begin(), got.end(), "k_a"), got.end());
    EXPECT_GT(std::find(got.begin(), got.end(), "k_a"), std::find(got.begin(), got.end(), "c_1"));
}

TEST_F(ScreenReader, QueriesOneWidgetWithItsSpokenLabelAndState) {
    clientSetInt("dumpWidget", 1);
    openKeyboard("abc", 0);
    Reply shift = query("query_widgets", "k_!!shift");
    ASSERT_TRUE(shift.hasValue);
    cJSON* root = cJSON_Parse(shift.value.c_str());
    cJSON* widget = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "properties"), 0);
    ASSERT_NE(widget, nullptr);
    cJSON* access = cJSON_GetObjectItem(widget, "accessibility_data");
    EXPECT_STREQ(cJSON_GetObjectItem(access, "aria-label")->valuestring, "shift.key.label.spoken");
    EXPECT_STREQ(cJSON_GetObjectItem(access, "state")->valuestring, "off");
    EXPECT_STREQ(cJSON_GetObjectItem(access, "aria-role")->valuestring, "key");
    EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetObjectItem(widget, "position"), "top")->valueint,
              kCandHeight + kKey + 2);
    cJSON_Delete(root);
    Reply none = query("query_widgets", "k_nothing");
    EXPECT_EQ(none.value, "{\"properties\":[]}");
    Reply other = query("unknown_mode");
    EXPECT_EQ(other.value, "{}");
    Reply all = query("list_and_query_widgets", nullptr, nullptr);
    EXPECT_NE(all.value.find("\"all_widget_properties\":[{"), std::string::npos);
    EXPECT_EQ(all.request, "");
}

TEST_F(ScreenReader, TheEventCacheEmptiesBeforeItsHundredAndFirstLanguage) {
    syslogcap::clear();
    for (int i = 0; i < 101; ++i)
        ipc_readingstreams_send_event(0, ("l" + std::to_string(i)).c_str());
    int grew = 0;
    for (auto& line : syslogcap::texts())
        grew +=
            line.find(
                "E def:kb:length=100:List of used readingstreams events grew unexpectedly long") !=
            std::string::npos;
    EXPECT_EQ(grew, 1);
    auto texts = readingTexts();
    ASSERT_EQ(texts.size(), 101u);
    EXPECT_EQ(texts[100],
              "{\"context\": \"Settings\", \"settingID\": \"DeviceKeyboard\", \"state\": \"l100\", "
              "\"isChanged\": false}");
    EXPECT_EQ(ipc_readingstreams_send_event(1, "a\"b, c: d"), 0);
    EXPECT_EQ(readingTexts().back(),
              "{\"context\": \"Settings\", \"settingID\": \"DeviceKeyboard\", \"state\": \"a\\\"b, "
              "c: d\", \"isChanged\": true}");
}

// The messaging service: the open and close protocol with display-only opens and the close
// grace, requests to the text client, events, getters and the reading-statistics reports.
#include <gtest/gtest.h>
#include <locale.h>
#include <sipc.h>

#include <cstring>

#include "TestSkip.h"
#include "kb_ipc.h"
#include "kb_test_clock.h"
#include "kb_test_env.h"

using namespace kbtest;

namespace {

class Messaging : public ::testing::Test {
  protected:
    void SetUp() override { resetKeyboard(); }
    void TearDown() override { resetKeyboard(); }
    static std::string hint() {
        std::string title = gtk_window_get_title(GTK_WINDOW(globals.window));
        size_t at = title.find("KBS:");
        return at == std::string::npos ? "" : title.substr(at + 4, 1);
    }
    static std::string app() { return globals.appID ? globals.appID : ""; }
};

}  // namespace

TEST_F(Messaging, OpenDrawsThePageAndCloseHidesAfterTheGrace) {
    openKeyboard("abc", 0);
    EXPECT_EQ(globals.show, 1);
    EXPECT_EQ(globals.id, 16);
    EXPECT_EQ(app(), kClient);
    EXPECT_EQ(hint(), "S");
    clientSet("close", kClient);
    EXPECT_EQ(hint(), "T");
    EXPECT_EQ(app(), "");
    EXPECT_EQ(globals.show, 1);
    EXPECT_TRUE(hidden());
    EXPECT_EQ(globals.id, 0);
    EXPECT_EQ(hint(), "H");
}

TEST_F(Messaging, AnOpenWithinTheGraceKeepsTheKeyboardShown) {
    TestClock clock;
    openKeyboard("abc", 0);
    clientSet("close", kClient);
    clock.advance(30);
    openKeyboard("123", 0);
    clock.advance(150);  // past the grace the close began
    EXPECT_EQ(globals.show, 1);
    EXPECT_EQ(globals.id, 128);
    EXPECT_EQ(hint(), "S");
}

TEST_F(Messaging, ClosesMustNameTheOpenClient) {
    TestClock clock;
    openKeyboard("abc", 0);
    clientSet("close", "com.test.other");
    clock.advance(150);  // past any grace
    EXPECT_EQ(globals.show, 1);
    EXPECT_EQ(app(), kClient);
    clientSet("close", kClient);
    clientSet("close", kClient);  // already closed, also while the timer runs
    clock.advance(150);
    EXPECT_TRUE(hidden());
}

TEST_F(Messaging, DisplayOnlyOpensFollowTheStateTable) {
    openKeyboard("abc", 0);
    openKeyboard("abc", 256);  // under an open client: only marked
    EXPECT_EQ(globals.display_only_state, 2);
    EXPECT_EQ(globals.disabled, 0);
    {
        TestClock clock;
        clientSet("close", kClient);  // back to display-only, still shown
        clock.advance(150);           // past any grace
    }
    EXPECT_EQ(globals.display_only_state, 1);
    EXPECT_EQ(globals.disabled, 1);
    EXPECT_EQ(globals.show, 1);
    EXPECT_EQ(app(), kClient);
    // Pen input is ignored while display-only.
    clearClientRequests();
    clientSet("close", (std::string(kClient) + ":256").c_str());
    EXPECT_TRUE(hidden());
    EXPECT_EQ(globals.display_only_state, 0);
    EXPECT_EQ(globals.disabled, 0);
    // From closed, a display-only open shows the keyboard disabled with flags 0.
    openKeyboard("abc", 257);
    EXPECT_EQ(globals.display_only_state, 1);
    EXPECT_EQ(globals.disabled, 1);
    EXPECT_EQ(globals.flags, 0);
    EXPECT_EQ(globals.show, 1);
    openKeyboard("abc", 0);  // a client opens over it
    EXPECT_EQ(globals.display_only_state, 2);
    EXPECT_EQ(globals.disabled, 0);
}

TEST_F(Messaging, MalformedOpensAndUnknownTypesChangeLittle) {
    clientSet("open", "com.test.client:abc");
    settle();
    EXPECT_EQ(globals.show, 0);
    EXPECT_EQ(app(), "");
    clientSet("open", "com.test.client:qwerty:1");
    settle();
    EXPECT_EQ(app(), kClient);  // appID and flags stay, nothing is drawn
    EXPECT_EQ(globals.flags, 1);
    EXPECT_EQ(globals.show, 0);
}

TEST_F(Messaging, PadOpensTheNumberPad) {
    openKeyboard("pad", 0);
    EXPECT_EQ(globals.id, 16384);
    EXPECT_EQ(globals.lang, 0);
    std::string clicks = readFile("/var/log/non_anonymous_clickstream_metrics");
    EXPECT_NE(clicks.find("en_US_num"), std::string::npos) << clicks;
}

TEST_F(Messaging, OnlyTheClientItselfMayOpenForItself) {
    EXPECT_NE(otherSet("open", "com.test.client:abc:0"), 0);
    settle();
    EXPECT_EQ(app(), "");
    EXPECT_EQ(otherSet("open", "com.test.other:abc:0"), 0);
    settle();
    EXPECT_EQ(app(), "com.test.other");
    otherSet("close", "com.test.other");
    hidden();
}

TEST_F(Messaging, AnOpenWhoseWriterTheBusCannotNameIsRefused) {
    // Outside a request the bus has the caller query but cannot answer it.
    EXPECT_EQ(kb::setStringProperty(kb::ipcHandle(), "open", "com.test.client:abc:0", nullptr),
              sipcErrAccessNotAllowed);
    // Other texts are not the writer's to prove.
    EXPECT_EQ(kb::setStringProperty(kb::ipcHandle(), "close", "com.test.client", nullptr),
              sipcErrNone);
}

TEST_F(Messaging, RequestsReachTheClientAndFollowTheBuffer) {
    EXPECT_EQ(ipc_commit("x"), -1);  // no client: nothing sent
    EXPECT_TRUE(clientRequests().empty());
    openKeyboard("abc", 0);
    clearClientRequests();
    ipc_commit("hello");
    ipc_set_preedit_string("ka", 2);
    ipc_delete(2, 0);
    ipc_replace(1, 0, "p");
    std::string longText(600, 'z');
    ipc_replace(3, 0, longText.c_str());
    auto r = clientRequests();
    std::vector<std::pair<std::string, std::string>> want = {
        {"keyboardCommit", "hello"}, {"keyboardSetPreeditString", "2:ka"},
        {"keyboardDelete", "2:0"},   {"keyboardReplace", "1:0:p"},
        {"keyboardDelete", "3:0"},   {"keyboardCommit", longText}};
    ASSERT_GE(r.size(), want.size());
    decltype(want) first(r.begin(), r.begin() + 6);
    EXPECT_EQ(first, want);
    char last[8] = {};
    get_last_char_from_input(last);
    EXPECT_STREQ(last, "z");
}

TEST_F(Messaging, SurroundReportsRefillTheBuffer) {
    openKeyboard("abc", 0);
    clientSet("setSurround", "5:Hello world");
    settle();
    EXPECT_EQ(input_get_buffer(nullptr, 0), 5);
    clientSet("setSurround", "nothing");
    settle();
    EXPECT_EQ(input_get_buffer(nullptr, 0), 5);
}

TEST_F(Messaging, GettersAnswerTheState) {
    openKeyboard("Abc", 0);
    EXPECT_EQ(clientGet("appID"), kClient);
    EXPECT_EQ(clientGet("bounds"), "0:500:600:300");
    EXPECT_EQ(clientGet("keyboard_language"), "en_US");
    EXPECT_EQ(clientGet("language"), "en_US");
    EXPECT_EQ(clientGet("largeFont"), "");
    int value = -1;
    SipcHandleStruct* h = SipcOpenNoName();
    SipcGetIntProperty(h, KB_SERVICE_NAME, "id", &value);
    EXPECT_EQ(value, 32);
    SipcGetIntProperty(h, KB_SERVICE_NAME, "height", &value);
    EXPECT_EQ(value, 300);
    SipcClose(h);
}

TEST_F(Messaging, LanguagePropertiesSwitchAndReport) {
    clientSet("languages", "en_US:de");
    settle();
    clientSet("language", "de");
    settle();
    EXPECT_STREQ(globals.language, "de");
    EXPECT_EQ(clientGet("languages"), "en_US:de");
    openKeyboard("abc", 0);
    auto texts = readingTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.back(),
              "{\"context\": \"Settings\", \"settingID\": \"DeviceKeyboard\", \"state\": \"de\", "
              "\"isChanged\": false}");
    clientSet("language", "../en_US");
    settle();
    EXPECT_STREQ(globals.language, "de");
}

TEST_F(Messaging, TheGlobeKeySwitchesAndAnnounces) {
    lang_set_languages("en_US:de:fr");
    lang_set_language("fr");
    openKeyboard("abc", 0);
    size_t before = globeEvents().size();
    tap(findKey("!!intl"));
    EXPECT_STREQ(globals.language, "en_US");
    EXPECT_TRUE(pumpUntil([&] { return globeEvents().size() > before; }));
    EXPECT_EQ(globeEvents().back(), "en_US");
}

TEST_F(Messaging, OtherApplicationsGoingToForegroundCloseTheClient) {
    {
        TestClock clock;
        openKeyboard("abc", 0);
        sendEvent("com.vexo33.appmgrd", "appStateChange", "%s%s%d", kClient, "go", 1);
        clock.advance(150);  // past any grace
        EXPECT_EQ(globals.show, 1);
    }
    sendEvent("com.vexo33.appmgrd", "appStateChange", "%s%s%d", "com.test.other", "go", 1);
    EXPECT_TRUE(hidden());
    openKeyboard("abc", 0);
    sendEvent("com.vexo33.appmgrd", "processExited", "%s", kClient);
    EXPECT_TRUE(hidden());
}

TEST_F(Messaging, ScreenReaderAvailabilityAcceptsOnlyZeroAndOne) {
    openKeyboard("abc", 0);
    clientSetInt("dumpWidget", 2);
    settle();
    EXPECT_EQ(globals.export_widget_info, 0);
    clientSetInt("dumpWidget", 1);
    settle();
    EXPECT_EQ(globals.export_widget_info, 1);
    EXPECT_NE(globals.keyboard_layout_widgets, nullptr);
    sendEvent("com.vexo33.asr", "ASRState", "%s", "stopped");
    settle();
    EXPECT_EQ(globals.export_widget_info, 0);
    EXPECT_EQ(globals.keyboard_layout_widgets, nullptr);
}

TEST_F(Messaging, LargeFontIsSetAndWrittenToTheSettings) {
    clientSet("largeFont", "1:2.0");
    settle();
    EXPECT_EQ(globals.large_font_enabled, 1);
    EXPECT_DOUBLE_EQ(globals.large_font_scale, 2.0);
    EXPECT_NE(readFile(KB_SETTINGS_FILE).find("\"large_font_enabled\":\ttrue"), std::string::npos);
    sendEvent("com.vexo33.paf", "displayModeChanged", "%d", 0);
    settle();
    EXPECT_EQ(globals.large_font_enabled, 0);
    EXPECT_DOUBLE_EQ(globals.large_font_scale, -1.0);
}

TEST_F(Messaging, TheContentStoreGetsALanguageForArabic) {
    installLanguage("ar");
    if (!setlocale(LC_ALL, "es_CO.utf8"))
        QZ_SKIP_UNLESS_INSTALLED("the es_CO.utf8 locale is not installed");
    lang_set_languages("ar:de");
    lang_set_language("ar");
    setAs("com.vexo33.csapp", "open", "com.vexo33.csapp:abc:0");
    settle();
    std::string languages = globals.languages, language = globals.language;
    setAs("com.vexo33.csapp", "close", "com.vexo33.csapp");
    hidden();
    setlocale(LC_ALL, "C");
    EXPECT_EQ(languages, "es_419:de");
    EXPECT_EQ(language, "es_419");
    EXPECT_STREQ(globals.languages, "ar:de");  // the close restores both
    EXPECT_STREQ(globals.language, "ar");
}

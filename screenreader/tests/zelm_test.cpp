// Introspection client: title hints, window lists from the window manager, widget requests and
// the matching of answers to requests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "sr_test_host.h"
#include "zelm.h"

namespace {

using srtest::Peer;

std::string niceNameOf(const char* title) {
    char* n = getNiceName(title);
    std::string out = n ? n : "(null)";
    free(n);
    return out;
}

TEST(ZelmTitles, NiceNamesFollowTheFirstMatchingRule) {
    struct Case {
        const char* title;
        const char* nice;
    } cases[] = {
        {"L:D_N:dialog_CD:1", "dialog"},        {"L:SS_N:screenSaver_ID:cover", "cover"},
        {"L:A_N:x_ID:com.a", "com.a"},          {"L:A_N:x_ID:org.a_QueryId:q1", "q1"},
        {"L:A_N:x_ID:org.a", "(null)"},         {"L:A_ID:com.vexo33.x", "(null)"},
        {"L:C_N:searchBar_A:app", "app"},       {"L:KB_N:keyboard", "keyboard"},
        {"L:D_N:d_ATFID:alertOne", "alertOne"}, {"L:A_N:x_FLUVAN:simple-alert", "simple-alert"},
    };
    for (const Case& c : cases) EXPECT_EQ(niceNameOf(c.title), c.nice) << c.title;
}

TEST(ZelmTitles, CompareSkipsSeparatorsAndCase) {
    EXPECT_EQ(strCompare("simple-alert", "SimpleAlert"), 0);
    EXPECT_EQ(strCompare("ab", "ab_"), 1);
    EXPECT_EQ(strCompare("a_b", "AB"), 0);
    EXPECT_EQ(strCompare("abc", "abd"), 1);
    EXPECT_EQ(strCompare("a_", "a-"), 0);
}

TEST(ZelmTitles, HelpersEditTextInPlace) {
    char quoted[] = "\"{\\\"a\\\":\\\\1}\"";
    EXPECT_STREQ(unescapeStr(removeQuotes(quoted)), "{\"a\":\\1}");
    char shortText[] = "\"";
    EXPECT_EQ(removeQuotes(shortText), nullptr);
    char trailing[] = "ab\\";
    EXPECT_STREQ(unescapeStr(trailing), "ab");
    char* module = getShaltorModule("L:A_N:saver_module:screensaver");
    EXPECT_STREQ(module, "screensaver");
    free(module);
}

TEST(ZelmTitles, BackendKindsByLayerAndApplication) {
    struct Case {
        const char* title;
        const char* layer;
        const char* appId;
        int kind;
        const char* service;
    } cases[] = {
        {"L:KB_N:kb", "KB", nullptr, ZELM_BACKEND_KEYBOARD, "com.vexo33.keyboard"},
        {"L:A_N:x", "A", nullptr, ZELM_BACKEND_INVALID, nullptr},
        {"L:D_N:x_ZELM:CVM", "D", "system", ZELM_BACKEND_BRIDGE, "com.vexo33.ZELMBridge"},
        {"L:D_N:x_ZELM:com.vexo33.settings", "D", "system", ZELM_BACKEND_SYSTEM_APP,
         "com.vexo33.settings"},
        {"L:D_N:x_ZELM:foo", "D", "system", ZELM_BACKEND_FLUVAN, "com.vexo33.fluvan"},
        {"L:A_N:x", "A", "com.vexo33.browser", ZELM_BACKEND_BROWSER, "com.vexo33.browser"},
        {"L:A_N:x", "A", "persistant.app", ZELM_BACKEND_BRIDGE, "com.vexo33.ZELMBridge"},
        {"L:SS_N:x", "SS", "com.vexo33.shaltor.saver", ZELM_BACKEND_SHALTOR, "com.vexo33.shaltor"},
        {"L:A_N:x", "A", "com.nobody.there", ZELM_BACKEND_INVALID, nullptr},
    };
    for (const Case& c : cases) {
        char* service = nullptr;
        EXPECT_EQ(getZELMBackendLayer(c.title, c.layer, c.appId, &service), c.kind) << c.title;
        EXPECT_STREQ(service, c.service) << c.title;
        free(service);
    }
}

// Answers collected by the reply callback.
std::mutex g_repliesMutex;
std::vector<std::pair<uint32_t, std::string>> g_replies;

int collectReply(ZelmReply* reply) {
    char* text = *reply->widgets ? cJSON_PrintUnformatted(*reply->widgets) : nullptr;
    {
        std::lock_guard lock(g_repliesMutex);
        g_replies.emplace_back(reply->requestId, text ? text : "(none)");
    }
    cJSON_free(text);
    cJSON_Delete(*reply->widgets);
    free(reply->widgets);
    free(reply->mode);
    free(reply);
    return 0;
}

std::vector<std::pair<uint32_t, std::string>> takeReplies() {
    std::lock_guard lock(g_repliesMutex);
    return std::exchange(g_replies, {});
}

// The window manager answers a window-list request from its own thread, as over the bus.
class ZelmClient : public ::testing::Test {
  protected:
    void SetUp() override {
        zelmInit(srtest::hostHandle(), collectReply);
        takeReplies();
    }
    void TearDown() override {
        for (auto& t : threads_) t.join();
        zelmForgetPendingRequests();
        zelmDeinit();
    }
    void serveWindows(Peer& wm, const char* property, std::string windowsJson) {
        wm.recordString(property, [this, &wm, windowsJson](const std::string& target) {
            threads_.emplace_back([&wm, target, windowsJson] {
                auto colon = target.find(':');
                SipcSetStringProperty(wm.handle(), target.substr(0, colon).c_str(),
                                      target.substr(colon + 1).c_str(), windowsJson.c_str());
            });
        });
    }
    std::vector<std::thread> threads_;
};

const char* kWindowsJson =
    R"([{"name":"L:A_N:home_ID:com.vexo33.booklet.home","layer":"A","id":"persistant.app",)"
    R"("windowId":4194305,"x":0,"y":0,"width":600,"height":800},)"
    R"({"name":"L:A_N:bg","layer":"A","id":"blankBackground","windowId":7},)"
    R"({"name":"L:KB_N:keyboard","layer":"KB","id":"kb","windowId":4294967295,"x":0,"y":500,)"
    R"("width":600,"height":300}])";

TEST_F(ZelmClient, VisibleWindowsComeFromTheWindowManagerWithoutTheBackground) {
    Peer wm("com.vexo33.winmgr");
    serveWindows(wm, "visibleWindows", kWindowsJson);
    ZELMWindowList list{};
    getAllVisibleWindowInfo(&list);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(wm.sets("visibleWindows"),
              std::vector<std::string>{"com.vexo33.asr:visibleWindowsResponse"});
    EXPECT_STREQ(list.windows[0]->niceName, "com.vexo33.booklet.home");
    EXPECT_EQ(list.windows[0]->backend, ZELM_BACKEND_BRIDGE);
    EXPECT_EQ(list.windows[1]->windowId, 4294967295u);
    EXPECT_EQ(list.windows[1]->backend, ZELM_BACKEND_KEYBOARD);
    EXPECT_EQ(list.windows[1]->y, 500);
    deleteZELMWindows(&list);
    EXPECT_EQ(list.count, 0);
}

TEST_F(ZelmClient, StoredVisibleWindowsAreUsedWithoutAsking) {
    Peer wm("com.vexo33.winmgr");
    wm.recordString("visibleWindows");
    setVisibleWindows(kWindowsJson);
    ZELMWindowList list{};
    getAllVisibleWindowInfo(&list);
    EXPECT_EQ(list.count, 2);
    EXPECT_TRUE(wm.sets("visibleWindows").empty());
    deleteZELMWindows(&list);
}

TEST_F(ZelmClient, WindowListFromAnotherSenderIsRefused) {
    Peer intruder("com.intruder");
    EXPECT_NE(SipcSetStringProperty(intruder.handle(), srtest::kHostService,
                                    "getAllWindowsResponse", "[]"),
              0u);
}

TEST_F(ZelmClient, FindsWindowByNiceNameAmongAllWindows) {
    Peer wm("com.vexo33.winmgr");
    serveWindows(wm, "getAllWindows", kWindowsJson);
    ZELMWindowList list{};
    ZELMWindow* w = getZelmWindow("Com.Vexo33.Booklet.Home", &list);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowId, 4194305u);
    deleteZELMWindows(&list);
}

ZELMWindow bridgeWindow(const char* service) {
    ZELMWindow w{};
    w.title = const_cast<char*>("L:A_N:settings");
    w.niceName = const_cast<char*>("settings");
    w.backend = ZELM_BACKEND_BRIDGE;
    w.windowId = 77;
    w.x = 100;
    w.y = 200;
    w.backendService = const_cast<char*>(service);
    return w;
}

// An owner that answers "uiQueryHash" at once, with positions relative to its window.
SipcStatus answerRelative(SipcHasharrayHandleStruct* in, SipcHasharrayHandleStruct* out) {
    const char* rs = nullptr;
    SipcHasharrayGetString(in, 0, "requestString", &rs);
    int idx = 0;
    SipcHasharrayAddHash(out, &idx);
    SipcHasharrayPutString(out, 0, "requestString", rs);
    SipcHasharrayPutString(
        out, 0, "value",
        R"("{\"all_widget_properties\":[{\"name\":\"ok\",\"position\":{\"left\":5,\"top\":6}}]}")");
    SipcHasharrayPutString(out, 0, "absolute", "false");
    return sipcErrNone;
}

TEST_F(ZelmClient, HashAnswerIsDecodedWithAbsolutePositions) {
    Peer owner("com.vexo33.ZELMBridge");
    std::string request;
    owner.answerHash("uiQueryHash",
                     [&](SipcHasharrayHandleStruct* in, SipcHasharrayHandleStruct* out) {
                         const char* mode = nullptr;
                         int accessible = -1;
                         SipcHasharrayGetString(in, 0, "mode", &mode);
                         SipcHasharrayGetInt(in, 0, "accessible", &accessible);
                         request = std::string(mode) + "/" + std::to_string(accessible);
                         return answerRelative(in, out);
                     });
    ZELMWindow w = bridgeWindow("com.vexo33.ZELMBridge");
    uint32_t id = listAndQueryWidgets(&w, 1);
    EXPECT_EQ(request, "list_and_query_widgets/1");
    auto replies = takeReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, id);
    EXPECT_EQ(replies[0].second,
              R"({"all_widget_properties":[{"name":"ok","position":{"left":105,"top":206}}]})");
}

// The owner answers later by setting the client's "reply" property; the request string it echoes
// is what it received.
class LaterOwner {
  public:
    explicit LaterOwner(const char* service) : peer(service) {
        peer.answerHash("uiQueryHash",
                        [this](SipcHasharrayHandleStruct* in, SipcHasharrayHandleStruct*) {
                            const char* rs = nullptr;
                            SipcHasharrayGetString(in, 0, "requestString", &rs);
                            requestString = rs;
                            return sipcErrNone;
                        });
    }
    SipcStatus answerFrom(SipcHandleStruct* sender) {
        SipcHasharrayHandleStruct* a = SipcHasharrayNew(sender);
        int idx = 0;
        SipcHasharrayAddHash(a, &idx);
        SipcHasharrayPutString(a, 0, "requestString", requestString.c_str());
        SipcHasharrayPutString(a, 0, "value",
                               R"({"properties":[{"name":"w","position":{"left":1,"top":2}}]})");
        SipcHasharrayHandleStruct* out = nullptr;
        SipcStatus st = SipcAccessHasharrayProperty(sender, srtest::kHostService, "reply", a, &out);
        SipcHasharrayDestroy(a);
        if (out) SipcHasharrayDestroy(out);
        return st;
    }
    Peer peer;
    std::string requestString;
};

TEST_F(ZelmClient, AnswerFromAWindowThatWasNotAskedIsIgnored) {
    LaterOwner owner("com.vexo33.ZELMBridge");
    Peer other("com.vexo33.other");
    ZELMWindow w = bridgeWindow("com.vexo33.ZELMBridge");
    uint32_t id = queryWidgets(&w, "ok", 1);
    ASSERT_NE(id, 0u);
    takeReplies();  // the empty synchronous reply delivers nothing
    owner.answerFrom(other.handle());
    EXPECT_TRUE(takeReplies().empty());
    owner.answerFrom(owner.peer.handle());
    auto replies = takeReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, id);
    owner.answerFrom(owner.peer.handle());  // answered already
    EXPECT_TRUE(takeReplies().empty());
}

TEST_F(ZelmClient, BrowserAnswerArrivesOnSetPropReply) {
    Peer browser("com.vexo33.browser");
    std::string sent;
    browser.recordString("getWebViewWidgets", [&](const std::string& v) { sent = v; });
    ZELMWindow w = bridgeWindow("com.vexo33.browser");
    w.backend = ZELM_BACKEND_BROWSER;
    uint32_t id = listWidgets(&w);
    cJSON* request = cJSON_Parse(sent.c_str());
    ASSERT_NE(request, nullptr);
    EXPECT_STREQ(cJSON_GetObjectItem(request, "callback_property")->valuestring, "setPropReply");
    EXPECT_EQ(cJSON_GetObjectItem(request, "accessible")->valueint, 0);
    EXPECT_EQ(cJSON_GetObjectItem(request, "widget"), nullptr);
    cJSON* answer = cJSON_CreateObject();
    cJSON_AddItemToObject(answer, "requestString",
                          cJSON_Duplicate(cJSON_GetObjectItem(request, "requestString"), 1));
    cJSON_AddStringToObject(answer, "value", R"({"widgets":["a","b"]})");
    char* text = cJSON_PrintUnformatted(answer);
    SipcSetStringProperty(browser.handle(), srtest::kHostService, "setPropReply", text);
    cJSON_free(text);
    cJSON_Delete(answer);
    cJSON_Delete(request);
    auto replies = takeReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, id);
    EXPECT_EQ(replies[0].second, R"({"widgets":["a","b"]})");
}

TEST_F(ZelmClient, ChromeRequestCarriesTheEscapedFunction) {
    Peer chrome("com.vexo33.fluvan");
    std::string fluvanRequest;
    chrome.answerHash("interrogateFluvanHash",
                      [&](SipcHasharrayHandleStruct* in, SipcHasharrayHandleStruct*) {
                          const char* v = nullptr;
                          SipcHasharrayGetString(in, 0, "fluvanRequest", &v);
                          fluvanRequest = v;
                          return sipcErrNone;
                      });
    ZELMWindow w = bridgeWindow("com.vexo33.fluvan");
    w.backend = ZELM_BACKEND_FLUVAN;
    w.niceName = const_cast<char*>("simple-alert");
    EXPECT_NE(queryWidgets(&w, "okButton", 1), 0u);
    EXPECT_EQ(
        fluvanRequest,
        R"({"fluvanId":"simple_alert","replySrc":"com.vexo33.asr","function":)"
        R"("{\\\"window\\\":\\\"77\\\",\\\"mode\\\":\\\"query_widgets\\\",\\\"windowX\\\":100,)"
        R"(\\\"windowY\\\":200,\\\"accessible\\\":1,\\\"widget\\\":\\\"okButton\\\"}"})");
    w.niceName = const_cast<char*>("unknown-dialog");
    EXPECT_NE(queryWidgets(&w, "okButton", 1), 0u);
    EXPECT_EQ(fluvanRequest, "{}");
}

TEST_F(ZelmClient, NoBackendSendsNothing) {
    ZELMWindow w = bridgeWindow("com.vexo33.ZELMBridge");
    w.backend = ZELM_BACKEND_NONE;
    EXPECT_EQ(listWidgets(&w), 0u);
    w.backend = 42;
    EXPECT_EQ(listWidgets(&w), 0u);
    EXPECT_EQ(listWidgets(nullptr), 0u);
}

TEST(ZelmPositions, OnlyFalseAbsoluteMovesWidgets) {
    const char* answer = R"({"properties":[{"position":{"left":1,"top":2}}]})";
    for (const char* absolute : {"true", "", static_cast<const char*>(nullptr)}) {
        cJSON* a = cJSON_Parse(answer);
        updateAbsolutePositions(a, "query_widgets", absolute, 10, 20);
        char* t = cJSON_PrintUnformatted(a);
        EXPECT_STREQ(t, answer);
        cJSON_free(t);
        cJSON_Delete(a);
    }
}

}  // namespace

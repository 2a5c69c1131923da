// The introspection proxy's blocking calls and their bounded wait.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "TestWait.h"
#include "shifted_wall_clock.h"
#include "zelm.h"
#include "zelmproxy.h"

namespace {

// A bus service whose string setters and hash-array properties the test scripts.
class Peer {
  public:
    // Runs the proxy's exported calls against scripted bus services in the same process. One peer
    // plays the window manager and sends the window list from a thread, one answers widget queries
    // at once, and the browser peer holds its answer until release() is called. Tests can
    // therefore choose between a prompt answer and a wait that runs out. The fixture collects the
    // answering threads and joins them in TearDown, after releasing the ones still held.
    explicit Peer(const char* service) : handle_(SipcOpen(service)) {}
    ~Peer() { SipcClose(handle_); }
    SipcHandleStruct* handle() const { return handle_; }
    void recordString(const char* property, std::function<void(const std::string&)> onSet = {}) {
        // The bus gets the address of the stored function as its callback data. A list keeps that
        // address valid when more handlers are added, where a vector could move its elements.
        setters_.push_back(std::move(onSet));
        SipcRegisterStringProperty(handle_, property, nullptr, &Peer::set, &setters_.back());
    }
    using Hash = std::function<SipcStatus(SipcHasharrayHandleStruct*, SipcHasharrayHandleStruct*)>;
    void answerHash(const char* property, Hash handler) {
        hashes_.push_back(std::move(handler));
        SipcRegisterHasharrayProperty(handle_, property, &Peer::hash, &hashes_.back());
    }

  private:
    // An empty function means the property accepts values and does nothing; a null value reaches
    // the handler as an empty string.
    static SipcStatus set(SipcHandleStruct*, const char*, const char* value, void* data) {
        auto* f = static_cast<std::function<void(const std::string&)>*>(data);
        if (*f) (*f)(value ? value : "");
        return sipcErrNone;
    }
    static SipcStatus hash(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct* in,
                           SipcHasharrayHandleStruct* out, void* data) {
        return (*static_cast<Hash*>(data))(in, out);
    }
    SipcHandleStruct* handle_;
    std::list<std::function<void(const std::string&)>> setters_;
    std::list<Hash> hashes_;
};

class SrProxy : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* prop : {"getAllWindows", "visibleWindows"}) {
            // The value set names where the list goes: "svc:prop" is split at the first colon into
            // service "svc" and property "prop". Sending from a thread lets this setter return
            // without waiting for that delivery.
            wm_.recordString(prop, [this](const std::string& target) {
                threads_.emplace_back([this, target] {
                    auto colon = target.find(':');
                    SipcSetStringProperty(wm_.handle(), target.substr(0, colon).c_str(),
                                          target.substr(colon + 1).c_str(), kWindows);
                });
            });
        }
        owner_.answerHash("uiQueryHash",
                          [](SipcHasharrayHandleStruct* in, SipcHasharrayHandleStruct* out) {
                              const char* rs = nullptr;
                              SipcHasharrayGetString(in, 0, "requestString", &rs);
                              int idx = 0;
                              SipcHasharrayAddHash(out, &idx);
                              // The request string is echoed back unchanged so that the answer can
                              // be matched to its query.
                              SipcHasharrayPutString(out, 0, "requestString", rs);
                              SipcHasharrayPutString(out, 0, "value", R"({"widgets":["ok"]})");
                              return sipcErrNone;
                          });
        // The browser answers only once the test lets it: after the waits the tests set have
        // run out.
        browser_.recordString("getWebViewWidgets", [this](const std::string& request) {
            // answerLate blocks until release(), so it runs on its own thread and the setter
            // returns at once.
            threads_.emplace_back([this, request] { answerLate(request); });
        });
    }
    void TearDown() override {
        // Releasing comes before joining, or a thread still held in answerLate would never end and
        // the join would hang.
        release();
        for (auto& t : threads_) t.join();
        cleanup();
        // This does not bring back the default timeout: the proxy keeps the last value it
        // accepted, so a test that depends on a certain wait has to set it.
        unsetenv("ZELM_RESPONSE_TIMEOUT");
    }
    // The second window's "id" differs from the ID part of its name; the tests find it by the
    // latter, "com.vexo33.web".
    static constexpr const char* kWindows =
        R"([{"name":"L:A_N:s_ID:com.vexo33.settings","layer":"A","id":"persistant.app","windowId":3},)"
        R"({"name":"L:A_N:web_ID:com.vexo33.web","layer":"A","id":"com.vexo33.browser","windowId":4}])";
    void answerLate(const std::string& request) {
        {
            std::unique_lock lock(releaseLock_);
            testwait::on(releaseCv_, lock, [this] { return released_; });
        }
        cJSON* asked = cJSON_Parse(request.c_str());
        cJSON* answer = cJSON_CreateObject();
        // The item is duplicated because both trees are deleted below and each must own its own
        // copy.
        cJSON_AddItemToObject(answer, "requestString",
                              cJSON_Duplicate(cJSON_GetObjectItem(asked, "requestString"), 1));
        cJSON_AddStringToObject(answer, "value", R"({"widgets":["late"]})");
        char* text = cJSON_PrintUnformatted(answer);
        SipcSetStringProperty(browser_.handle(), "com.vexo33.zelmproxy", "setPropReply", text);
        cJSON_free(text);
        cJSON_Delete(answer);
        cJSON_Delete(asked);
    }
    void release() {
        std::lock_guard lock(releaseLock_);
        // The flag stays set, so a thread that starts waiting later passes straight through and a
        // repeated release does no harm.
        released_ = true;
        releaseCv_.notify_all();
    }
    std::mutex releaseLock_;
    std::condition_variable releaseCv_;
    bool released_ = false;
    Peer wm_{"com.vexo33.winmgr"};
    Peer owner_{"com.vexo33.ZELMBridge"};
    Peer browser_{"com.vexo33.browser"};
    std::vector<std::thread> threads_;
};

TEST_F(SrProxy, WidgetNamesOfAWindowByNiceName) {
    char* names = getWidgetsNames("com.vexo33.settings");
    ASSERT_NE(names, nullptr);
    EXPECT_NE(std::string(names).find("\"ok\""), std::string::npos);
    // This frees the text behind names, which must not be read afterwards.
    cleanup();
    EXPECT_EQ(getWidgetsNames("no-such-window"), nullptr);
}

TEST_F(SrProxy, VisibleWindowsAsNiceNamesAndTitles) {
    char* text = getAllVisibleWinInfo();
    ASSERT_NE(text, nullptr);
    cJSON* json = cJSON_Parse(text);
    ASSERT_EQ(cJSON_GetArraySize(json), 2);
    EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetArrayItem(json, 1), "niceName")->valuestring,
                 "com.vexo33.web");
    cJSON_Delete(json);
}

TEST_F(SrProxy, AnOwnerThatDoesNotAnswerInTimeEndsTheWaitAtTheTimeout) {
    // Each call ends empty before the browser's answer is let through (the proxy's own time-out
    // is what is tested).
    setenv("ZELM_RESPONSE_TIMEOUT", "150", 1);
    EXPECT_EQ(getAllWidgets("com.vexo33.web", 1), nullptr);
    setenv("ZELM_RESPONSE_TIMEOUT", "20000", 1);  // out of range: the 150 stays
    // The value left from the call before still bounds this one, so it also ends after about 150
    // ms.
    EXPECT_EQ(getWidgetInfo("com.vexo33.web", "x", 1), nullptr);
    release();
}

TEST_F(SrProxy, AWallClockSetDuringTheWaitNeitherStretchesNorCutsIt) {
    constexpr int kWaitMs = 300;
    setenv("ZELM_RESPONSE_TIMEOUT", std::to_string(kWaitMs).c_str(), 1);
    for (const auto& setting : monoclock_testing::hourSettings()) {
        // The call's null answer is mapped to 0, so a result of 1 would mean that an answer
        // arrived although the browser was held.
        const auto run = monoclock_testing::runWithClockSet(
            setting, [] { return getAllWidgets("com.vexo33.web", 1) == nullptr ? 0 : 1; },
            [this] { release(); }, testwait::kHangGuard);
        // A wait stretched by the clock change would show up as hung, and one cut short as less
        // than the 300 ms checked below.
        EXPECT_FALSE(run.hung) << setting.name;
        EXPECT_EQ(run.result, 0) << setting.name;
        EXPECT_GE(run.took.count(), kWaitMs) << setting.name;
    }
    release();
}

}  // namespace

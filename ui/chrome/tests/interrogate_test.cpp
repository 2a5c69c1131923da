// Other services question a page: queries run in the page as data and answers go back.
#include <fluvan.h>
#include <gtest/gtest.h>

#include <pagehost.h>
#include <signal.h>

#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "TestWait.h"
#include "chrome_env.h"

// Absent from a device's bus library, over which these tests also run.
extern "C" SipcStatus SipcGetCaller(SipcHandleStruct* handle, uid_t* uid, const char** service)
    __attribute__((weak));

namespace {

using chrometest::kService;
using chrometest::pumpUntil;

// handleQuery wraps whatever it is given under "echo", so an answer shows exactly what text
// reached the page. The hacked flag turns true only if a query's text is run as script.
// loadInterrogateFiles reports the load straight away, which is what the fixture waits for.
constexpr const char* kAskedPage = R"(
var Test = { handleQuery: function (q) { return { echo: q }; } };
var Fluvan = { loadInterrogateFiles: function (name) {
  loadedFor = name; nativeBridge.setInterrogateFilesLoaded(); } };
var loadedFor = null;
var hacked = false;
nativeBridge.registerClientParamsCallback(function (p) {});
)";

// An asking service with a "reply" string property.
class Asker {
  public:
    explicit Asker(const char* name = "com.vexo33.asker") : handle_(SipcOpen(name)) {
        // The property is registered before the listener starts, so it exists by the time a
        // message can arrive. The callback gets this object's address, so an Asker has to stay
        // where it was made until its handle is closed.
        SipcRegisterStringProperty(handle_, "reply", nullptr, &Asker::set, this);
        SipcStartListener(handle_);
    }
    ~Asker() { SipcClose(handle_); }
    SipcHandleStruct* handle() { return handle_; }
    // Gives a copy made under the lock that set also takes, so the caller can compare it while a
    // new answer is being stored.
    std::string reply() {
        std::lock_guard lock(mutex_);
        return reply_;
    }

  private:
    static SipcStatus set(SipcHandleStruct*, const char*, const char* value, void* data) {
        auto* self = static_cast<Asker*>(data);
        std::lock_guard lock(self->mutex_);
        // A null value is stored as "", which the waits below cannot tell from no answer at all.
        self->reply_ = value ? value : "";
        return 0;
    }
    SipcHandleStruct* handle_;
    std::mutex mutex_;
    std::string reply_;
};

// Each test starts with asked_bar configured and its interrogate files reported as loaded. The
// page and scripts are written before the bar is configured, since loading reads them. TearDown
// removes only asked_bar; a test that opens other bars removes them itself.
class Interrogation : public ::testing::Test {
  protected:
    void SetUp() override {
        chrometest::verboseLog();
        chrometest::writePage("asked_bar", kAskedPage);
        std::string scripts = chrometest::testRoot() + "/usr/share/webkit-1.0/fluvan/javascripts/";
        // Both scripts can be empty, because the page itself defines the Test and Fluvan objects
        // that the queries need.
        std::ofstream(scripts + "interrogate.js") << "";
        std::ofstream(scripts + "interrogate_asked_bar.js") << "";
        __atomic_store_n(&g_isWidgetizationDone, 1, __ATOMIC_SEQ_CST);
        ASSERT_EQ(fluvanConfigureBar("asked_bar", nullptr, nullptr, 2, nullptr), 1);
        FluvanCase* c = fluvanCaseGetByName("asked_bar");
        // Runs the main loop until the page has called back. A missing case makes the wait fail
        // instead of dereferencing null.
        ASSERT_TRUE(pumpUntil([c] { return c && c->isInterrogateFilesLoaded == 1; }));
    }
    void TearDown() override {
        fluvanCaseRemove("asked_bar");
        chrometest::keepChromeAlive();
        chrometest::pumpIdle();
    }
};

TEST_F(Interrogation, QueriesAreAnsweredAndHostileQueriesStayData) {
    FluvanCase* c = fluvanCaseGetByName("asked_bar");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->isInterrogateFilesLoaded, 1);
    Asker asker;
    SipcHandleStruct* peer = asker.handle();
    // The second row has no "__id__", so its answer has none, and its requestString object comes
    // back after the value. In the third, parsing the request's JSON leaves {\"mode\":\"list\"},
    // resolving the escapes gives {"mode":"list"}, and writing the echo as JSON escapes the quotes
    // once more.
    struct Row {
        const char* request;
        const char* expected;
    } rows[] = {
        {R"({"__id__":7,"fluvanId":"asked_bar","replySrc":"com.vexo33.asker","function":"list"})",
         R"({"__id__": 7, "value": {"echo":"list"}})"},
        {R"({"fluvanId":"asked_bar","replySrc":"com.vexo33.asker","function":"x');hacked=true;('","requestString":{"k":1}})",
         R"({"value": {"echo":"x');hacked=true;('"}, "requestString": {"k":1}})"},
        // An escaped query, as the introspection service sends its request: the page gets it
        // with the escapes resolved, as a script literal of it would give it.
        {R"({"__id__":8,"fluvanId":"asked_bar","replySrc":"com.vexo33.asker","function":"{\\\"mode\\\":\\\"list\\\"}"})",
         R"({"__id__": 8, "value": {"echo":"{\"mode\":\"list\"}"}})"},
    };
    // All rows share one asker, whose reply stays until the next one replaces it. Each expected
    // text differs from the one before, so a leftover answer cannot end the wait early.
    for (const auto& r : rows) {
        ASSERT_EQ(SipcSetStringProperty(peer, kService, "interrogateFluvan", r.request), 0u);
        EXPECT_TRUE(pumpUntil([&] { return asker.reply() == r.expected; })) << asker.reply();
    }
    // The second row's text would close a single-quoted string and run an assignment if it were
    // pasted into a script. The flag still being false shows that it arrived as plain text.
    EXPECT_EQ(chrometest::pageEval("asked_bar", "String(hacked)"), "false");
    // An escape no literal could hold: the query is not run.
    ASSERT_EQ(SipcSetStringProperty(
                  peer, kService, "interrogateFluvan",
                  R"({"fluvanId":"asked_bar","replySrc":"com.vexo33.asker","function":"\\x4"})"),
              0u);
    // The request's JSON turns \\x4 into \x4, and a script's \x escape needs two hex digits. The
    // third row's answer may still be in place here, so the wait looks for the new error's name.
    EXPECT_TRUE(pumpUntil([&] {
        return asker.reply().find("exceptionMakeFunc") != std::string::npos;
    })) << asker.reply();
    ASSERT_EQ(SipcSetStringProperty(
                  peer, kService, "interrogateFluvan",
                  R"({"fluvanId":"nobody","replySrc":"com.vexo33.asker","function":"f"})"),
              0u);
    EXPECT_TRUE(
        pumpUntil([&] { return asker.reply().find("unknownFluvanCase") != std::string::npos; }));
}

// The asker sends the request but names the bystander in "replySrc", so whichever of the two
// receives the answer shows which rule chose the receiver.
TEST_F(Interrogation, AnswersGoToTheCallerNotToAServiceTheRequestNames) {
    Asker asker;
    Asker bystander("com.vexo33.bystander");
    ASSERT_EQ(
        SipcSetStringProperty(
            asker.handle(), kService, "interrogateFluvan",
            R"({"__id__":3,"fluvanId":"asked_bar","replySrc":"com.vexo33.bystander","function":"q"})"),
        0u);
    const char* answer = R"({"__id__": 3, "value": {"echo":"q"}})";
    // A weak symbol that no loaded library defines has a null address, so this comparison picks
    // the expectation at run time.
    if (SipcGetCaller == nullptr) {
        // A device's bus cannot name the caller: its policy is trusted with "replySrc".
        EXPECT_TRUE(pumpUntil([&] { return !bystander.reply().empty(); }));
        EXPECT_EQ(bystander.reply(), answer);
        EXPECT_TRUE(asker.reply().empty());
        return;
    }
    EXPECT_TRUE(pumpUntil([&] { return !asker.reply().empty(); }));
    EXPECT_EQ(asker.reply(), answer);
    // Checked only after the asker has its answer, when the query is known to have been served.
    EXPECT_TRUE(bystander.reply().empty());
}

// An asking service with a hash-array "reply" property: the texts of the last answer's hash.
class HashAsker {
  public:
    HashAsker() : handle_(SipcOpen("com.vexo33.hashasker")) {
        // As with Asker, the property comes before the listener, and the object's address is
        // handed to the callback.
        SipcRegisterHasharrayProperty(handle_, "reply", &HashAsker::set, this);
        SipcStartListener(handle_);
    }
    ~HashAsker() { SipcClose(handle_); }
    // Sends a query whose first hash holds the request and the request string.
    bool ask(const char* request, const char* requestString) {
        SipcHasharrayHandleStruct* query = SipcHasharrayNew(handle_);
        int index = 0;
        SipcHasharrayAddHash(query, &index);
        SipcHasharrayPutString(query, index, "fluvanRequest", request);
        SipcHasharrayPutString(query, index, "requestString", requestString);
        SipcHasharrayHandleStruct* out = nullptr;
        // Anything returned in out is destroyed unread: the answer the test checks arrives
        // separately, through the "reply" property. Both arrays are destroyed whatever the status,
        // and the result only says whether the bus accepted the query.
        SipcStatus st =
            SipcAccessHasharrayProperty(handle_, kService, "interrogateFluvanHash", query, &out);
        if (out) SipcHasharrayDestroy(out);
        SipcHasharrayDestroy(query);
        return st == 0;
    }
    std::map<std::string, std::string> answer() {
        std::lock_guard lock(mutex_);
        return answer_;
    }

  private:
    static SipcStatus set(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct* in,
                          SipcHasharrayHandleStruct*, void* data) {
        auto* self = static_cast<HashAsker*>(data);
        std::map<std::string, std::string> got;
        const char* keys[16];
        // Goes in as the room in keys. The loop below checks both the returned count and 16, so it
        // stays within the array even if more keys are reported.
        int count = 16;
        if (in && SipcHasharrayGetHashCount(in) > 0 && SipcHasharrayKeys(in, 0, keys, &count) == 0)
            for (int k = 0; k < count && k < 16; ++k) {
                const char* v = nullptr;
                // Copied into strings of our own, so the map does not depend on the incoming array
                // after the callback returns. Keys whose value cannot be read as a string are left
                // out.
                if (SipcHasharrayGetString(in, 0, keys[k], &v) == 0 && v) got[keys[k]] = v;
            }
        std::lock_guard lock(self->mutex_);
        // Replaces the whole map, so no key of an earlier answer survives into a later one; an
        // empty or null array leaves it empty. The lock is taken only now, after the bus calls are
        // done.
        self->answer_ = got;
        return 0;
    }
    SipcHandleStruct* handle_;
    std::mutex mutex_;
    std::map<std::string, std::string> answer_;
};

// Every answer of a hash query carries its request string, errors too: the asker matches its
// answers by it.
TEST_F(Interrogation, HashAnswersCarryTheirRequestStringErrorsToo) {
    HashAsker asker;
    struct Row {
        const char* request;
        const char* requestString;
        const char* error;  // nullptr: a value
    } rows[] = {
        {R"({"fluvanId":"asked_bar","replySrc":"com.vexo33.hashasker","function":"q"})",
         R"({"n":1})", nullptr},
        {R"({"fluvanId":"nobody","replySrc":"com.vexo33.hashasker","function":"q"})", R"({"n":2})",
         "\"unknownFluvanCase\""},
        {R"({"fluvanId":"asked_bar","replySrc":"com.vexo33.hashasker","function":"\\x4"})",
         R"({"n":3})", "\"exceptionMakeFunc\""},
    };
    // Each row has its own request string, from {"n":1} to {"n":3}, so the wait ends on this row's
    // answer and not on the previous one's.
    for (const auto& r : rows) {
        ASSERT_TRUE(asker.ask(r.request, r.requestString));
        // The lookup works on a returned copy: a key not there yet reads as "" and adds nothing to
        // the asker's own map.
        EXPECT_TRUE(pumpUntil([&] { return asker.answer()["requestString"] == r.requestString; }))
            << r.requestString;
        auto answer = asker.answer();
        // Values and errors are both JSON text in a hash answer, so an expected error name carries
        // its quotes.
        if (r.error)
            EXPECT_EQ(answer["error"], r.error) << r.requestString;
        else
            EXPECT_EQ(answer["value"], R"({"echo":"q"})");
    }
}

// The last line throws only after the handlers are defined and the callback registered, so the
// page can still be queried although its script failed.
constexpr const char* kThrowingPage = R"(
var Test = { handleQuery: function (q) { throw new Error('no answer for ' + q); } };
var Fluvan = { loadInterrogateFiles: function (name) { nativeBridge.setInterrogateFilesLoaded(); } };
nativeBridge.registerClientParamsCallback(function (p) {});
throw new Error('the page script failed');
)";

// The log line is written before the endless loop and tells the test that the query is now running
// inside the page.
constexpr const char* kStuckPage = R"(
var Test = { handleQuery: function (q) { nativeBridge.logInfo('stuck', 'in', q); for (;;) {} } };
var Fluvan = { loadInterrogateFiles: function (name) { nativeBridge.setInterrogateFilesLoaded(); } };
nativeBridge.registerClientParamsCallback(function (p) {});
)";

// A bar of its own page, shown once its interrogate files are loaded.
FluvanCase* askedBar(const char* name, const char* page) {
    chrometest::writePage(name, page);
    std::string scripts = chrometest::testRoot() + "/usr/share/webkit-1.0/fluvan/javascripts/";
    std::ofstream(scripts + "interrogate_" + name + ".js") << "";
    if (fluvanConfigureBar(name, nullptr, nullptr, 2, nullptr) != 1) return nullptr;
    FluvanCase* c = fluvanCaseGetByName(name);
    // The bar stays configured when this wait fails, and the caller gets nullptr. On success, too,
    // removing the bar is left to the caller.
    if (!pumpUntil([c] { return c && c->isInterrogateFilesLoaded == 1; })) return nullptr;
    return c;
}

// Sends the query and waits for its answer ("" when none came).
std::string ask(Asker& asker, const char* request) {
    if (SipcSetStringProperty(asker.handle(), kService, "interrogateFluvan", request) != 0)
        return std::string();
    // Any non-empty reply ends the wait, so this suits only an Asker's first query: a second one
    // would return the first answer again.
    pumpUntil([&] { return !asker.reply().empty(); });
    return asker.reply();
}

TEST_F(Interrogation, APageThatThrowsStillLoadsAndItsFailedAnswerIsAnError) {
    ASSERT_NE(askedBar("throwing_bar", kThrowingPage), nullptr);
    Asker asker;
    std::string text = ask(
        asker,
        R"({"__id__":5,"fluvanId":"throwing_bar","replySrc":"com.vexo33.asker","function":"list"})");
    // With no answer the text is empty and the parse gives null. cJSON's lookups accept that and
    // return null, so the checks fail without crashing.
    cJSON* reply = cJSON_Parse(text.c_str());
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(reply, "error")), "exceptionCallFunc");
    const char* message = cJSON_GetStringValue(cJSON_GetObjectItem(reply, "message"));
    EXPECT_NE(std::string(message ? message : "").find("no answer for list"), std::string::npos);
    cJSON_Delete(reply);
    fluvanCaseRemove("throwing_bar");
}

// The page host dies while the chrome waits for a page's answer: the query gets an error, and
// the next page starts a new page host.
TEST_F(Interrogation, APageHostKilledMidQueryGivesAnErrorAndANewHostServesTheNextPage) {
    ASSERT_NE(askedBar("stuck_bar", kStuckPage), nullptr);
    pid_t host = pagehost_process_id();
    ASSERT_GT(host, 0);
    // The kill has to come from a second thread, because this one is held in ask while the page
    // loops. It waits for the page's log line first, so that the host dies during the query and
    // not before it.
    std::thread killer([host] {
        testwait::until([] { return !chrometest::logLinesWith("def:stuck:in:list").empty(); });
        kill(host, SIGKILL);
    });
    Asker asker;
    std::string reply = ask(
        asker,
        R"({"__id__":6,"fluvanId":"stuck_bar","replySrc":"com.vexo33.asker","function":"list"})");
    // Nothing between the thread's start and this join may leave the test early: destroying a
    // thread not yet joined ends the program.
    killer.join();
    EXPECT_NE(reply.find("exceptionCallFunc"), std::string::npos) << reply;
    EXPECT_FALSE(chrometest::logLinesWith("the page host ended").empty());
    fluvanCaseRemove("stuck_bar");
    EXPECT_NE(askedBar("after_bar", kAskedPage), nullptr);
    // The old process id was noted before the kill; a different one shows that after_bar was
    // served by a new host.
    EXPECT_NE(pagehost_process_id(), host);
    fluvanCaseRemove("after_bar");
}

}  // namespace

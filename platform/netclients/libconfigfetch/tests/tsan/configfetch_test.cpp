// Configuration items: values set from an item or downloaded, the update event, the status
// reports, and the rollback when a document is bad or its address is refused.
#include <cjson/cJSON.h>
#include <configvalues.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <urlmaker.h>

#include <mutex>
#include <string>
#include <vector>

#include "dynconfig_fetch.h"
#include "nc_fake_peers.h"

namespace {

// Drives the configuration library with hand-built to-do items and checks what it then stored,
// published and reported. The fixture makes a throwaway device root, seeds registry values, starts
// the library and subscribes a listener, while fake to-do and transfer services take the place of
// real peers. Update events reach the tests through a callback that appends to a shared,
// mutex-guarded list, so a test has to wait for them instead of reading the list right after a
// call. Refused items are judged by their return code and by the old values being back in place.
std::string currentValue(const char* key) {
    RegStringList value = nullptr;
    std::string out = getOverrideDynamicConfigValue(key, &value) == 0 && value ? value : "<none>";
    free(value);
    return out;
}

// The payload is JSON carried inside a JSON string. cJSON escapes its quotes, so tests can pass
// the inner document as plain text.
std::string configItem(const std::string& payload) {
    cJSON* root = cJSON_CreateObject();
    cJSON* item = cJSON_AddObjectToObject(root, "todoItem");
    cJSON_AddStringToObject(item, "id", "item-1");
    cJSON_AddStringToObject(item, "topic", "legacy.SET.SCFG");
    cJSON_AddStringToObject(item, "payload", payload.c_str());
    char* text = cJSON_PrintUnformatted(root);
    // The printed text is a separate heap block that must be freed, so it is copied first.
    std::string out = text;
    free(text);
    cJSON_Delete(root);
    return out;
}

std::mutex gEventsMutex;
std::vector<std::vector<std::string>> gEvents;

// Reads the count and then strings until a read fails, so the event needs no fixed number of keys.
// An update of url.store alone is recorded as {"1", "url.store"}.
void recordUpdate(SipcHandleStruct*, const char*, SipcEventHandleStruct* event, void*) {
    int count = 0;
    std::vector<std::string> keys;
    SipcGetIntParam(event, &count);
    const char* key = nullptr;
    while (SipcGetStringParam(event, &key) == sipcErrNone) keys.emplace_back(key);
    // Parsing works on locals, so the lock is held just for the append.
    std::lock_guard<std::mutex> lock(gEventsMutex);
    keys.insert(keys.begin(), std::to_string(count));
    gEvents.push_back(keys);
}

class ConfigFetchTest : public ::testing::Test {
  protected:
    // The order matters: the folders and QZ_TEST_ROOT come before the registry is first opened,
    // and the seeds before the library starts.
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/cfgroot.XXXXXX";
        root_ = mkdtemp(tmpl);
        for (const char* d : {"/var", "/var/local", "/var/tmp"}) mkdir((root_ + d).c_str(), 0700);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        RegHandle* reg = nullptr;
        ASSERT_EQ(RegOpenRegistry(&reg), REG_OK);  // made on first open
        RegCloseRegistry(reg);
        // This is the value a rollback has to bring back. The domain below decides which download
        // hosts are accepted, and the locale ends up in the download address.
        ASSERT_EQ(setDynamicConfigValue("url.store", "https://old.example/"), 0);
        ASSERT_EQ(setDynamicConfigValue("url.service.domains", "config.example"), 0);
        ASSERT_EQ(setDynamicConfigValue("cmd.default.global.params", "locale"), 0);
        ASSERT_EQ(updateGlobalParam("locale", "en-GB"), 0);
        ASSERT_EQ(initializeDynamicConfig(), 0);
        listener_ = SipcOpen("com.test.configlistener");
        SipcSubscribeExt(listener_, "com.vexo33.dynconfig", "dynamicConfigUpdated", recordUpdate,
                         nullptr);
        gEvents.clear();
    }
    void TearDown() override {
        SipcClose(listener_);
        cleanupDynamicConfig();
        unsetenv("QZ_TEST_ROOT");
        EXPECT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0);
    }
    std::string root_;
    SipcHandleStruct* listener_ = nullptr;
    // Being a member, the fake exists before SetUp runs and outlives TearDown, so it covers the
    // library's start and its clean-up.
    nc_testing::FakeTodo todo_;
};

TEST_F(ConfigFetchTest, SetItemStoresKnownKeysWithoutVerification) {
    EXPECT_EQ(
        processDynamicConfigToDo(
            configItem(R"({"action":"SET","#text":"url.store=https://new.example/\n"})").c_str()),
        0);
    EXPECT_EQ(currentValue("url.store"), "https://new.example/");
    EXPECT_EQ(todo_.availabilityChecks(), 0);
    ASSERT_TRUE(nc_testing::eventually([] {
        std::lock_guard<std::mutex> lock(gEventsMutex);
        return !gEvents.empty();
    }));
    EXPECT_EQ(gEvents[0], (std::vector<std::string>{"1", "url.store"}));
    auto reports = todo_.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(
        reports[0],
        R"({"reportStatus":{"id":"item-1","status":1,"description":"","topic":"legacy.SET.SCFG"}})");
}

// The first line is valid, the second has no "=". The whole item fails with -8, the first line's
// value is undone and no update event goes out.
TEST_F(ConfigFetchTest, BadLineRestoresTheValuesStoredBeforeIt) {
    EXPECT_EQ(
        processDynamicConfigToDo(
            configItem(
                R"({"action":"SET","#text":"url.store=https://new.example/\nbroken line\nurl.tvr=x\n"})")
                .c_str()),
        -8);
    EXPECT_EQ(currentValue("url.store"), "https://old.example/");
    EXPECT_EQ(currentValue("url.tvr"), "<none>");
    auto reports = todo_.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("\"status\":200"), std::string::npos);
    std::lock_guard<std::mutex> lock(gEventsMutex);
    EXPECT_TRUE(gEvents.empty());
}

// One unknown key sends the whole change to verification. With the service unavailable it is asked
// three times, then both keys are undone, even url.store, which needs no check on its own.
TEST_F(ConfigFetchTest, UnverifiedChangeOfUnknownKeysIsRolledBack) {
    todo_.setAvailable(0);
    EXPECT_EQ(processDynamicConfigToDo(
                  configItem(R"({"action":"SET","#text":"other.key=1\nurl.store=z\n"})").c_str()),
              -12);
    EXPECT_EQ(todo_.availabilityChecks(), 3);
    EXPECT_EQ(currentValue("other.key"), "<none>");
    EXPECT_EQ(currentValue("url.store"), "https://old.example/");
}

TEST_F(ConfigFetchTest, DownloadedDocumentIsStoredOnceItsTransferCompletes) {
    nc_testing::FakeTransfer transfer;
    transfer.setDownloadBody("url.store=https://downloaded.example/\n");
    transfer.setDuplicateOf(17);
    EXPECT_EQ(
        processDynamicConfigToDo(
            configItem(R"({"action":"DOWNLOAD","url":"https://cdn.config.example/doc"})").c_str()),
        0);
    EXPECT_EQ(currentValue("url.store"), "https://downloaded.example/");
    // The result holds the requests of both kinds in order: the download request first, the
    // dequeue after it.
    auto requests = transfer.waitFor("dequeue", 1);
    ASSERT_GE(requests.size(), 2u);
    const auto& keys = requests[0].keys;
    EXPECT_EQ(requests[0].property, "request_download");
    EXPECT_EQ(keys.at("priority").number, 1200);
    EXPECT_EQ(keys.at("notify_pub").text, "com.vexo33.dynconfig");
    EXPECT_EQ(keys.at("dest").text.rfind(root_ + "/var/tmp/tmp-scfg-down-", 0),
              0u);  // never the working folder
    // The query part comes from the global parameter named in SetUp and its value there.
    EXPECT_EQ(keys.at("url").text, "https://cdn.config.example/doc?locale=en-GB");
    EXPECT_EQ(requests[1].keys.at("id").number, 17);

    // Addresses outside the service domains, or not https, are not fetched.
    for (const char* url : {"http://cdn.config.example/doc", "https://evil.example/doc",
                            "https://config.example.evil/x"}) {
        SCOPED_TRACE(url);
        std::string payload = std::string(R"({"action":"DOWNLOAD","url":")") + url + "\"}";
        EXPECT_EQ(processDynamicConfigToDo(configItem(payload).c_str()), -10);
    }
    // An unchanged count shows that the addresses were refused before the transfer service was
    // asked.
    EXPECT_EQ(transfer.requests().size(), requests.size());
}

TEST_F(ConfigFetchTest, CompletionOfAnotherTransferIsNotTaken) {
    nc_testing::FakeTransfer transfer;
    nc_testing::Hash note{{"id", {true, 8, {}}}, {"status", {true, 8, {}}}};
    EXPECT_EQ(transfer.notify("com.vexo33.dynconfig", "transferProgressNotification", note), 0u);
    EXPECT_TRUE(transfer.requests().empty());  // nothing dequeued for an id nobody waits for
}

}  // namespace

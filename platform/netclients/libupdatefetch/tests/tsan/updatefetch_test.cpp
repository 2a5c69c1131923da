// Update items: de-duplication in the queue, versions compared as numbers, a download through
// the transfer service with its report, and the transfer outcomes that end a wait.
#include <cjson/cJSON.h>
#include <configvalues.h>
#include <deviceutil.h>
#include <gtest/gtest.h>
#include <registry.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <urlmaker.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "TestWait.h"
#include "nc_fake_peers.h"
#include "ota_fetch.h"

namespace {

std::string updateItem(const std::string& id, const std::string& payload) {
    cJSON* root = cJSON_CreateObject();
    cJSON* item = cJSON_AddObjectToObject(root, "todoItem");
    cJSON_AddStringToObject(item, "id", id.c_str());
    cJSON_AddStringToObject(item, "topic", "legacy.DOWNLOAD.OTA");
    cJSON_AddStringToObject(item, "payload", payload.c_str());
    char* text = cJSON_PrintUnformatted(root);
    std::string out = text;
    free(text);
    cJSON_Delete(root);
    return out;
}

// The update service: takes the scan request and tells the version already downloaded.
class FakeUpdateService {
  public:
    FakeUpdateService() : handle_(SipcOpen("com.vexo33.ota")) {
        SipcRegisterIntProperty(handle_, "scanUserstoreForUpdates", nullptr, onScan, this);
        SipcRegisterStringProperty(handle_, "getUpdateVersion", onVersion, nullptr, this);
    }
    ~FakeUpdateService() { SipcClose(handle_); }
    std::string downloaded;
    std::atomic<int> scans{0};

  private:
    static SipcStatus onScan(SipcHandleStruct*, const char*, int, void* data) {
        ++static_cast<FakeUpdateService*>(data)->scans;
        return sipcErrNone;
    }
    static SipcStatus onVersion(SipcHandleStruct*, const char*, char* buffer, size_t* size,
                                void* data) {
        const std::string& v = static_cast<FakeUpdateService*>(data)->downloaded;
        if (*size < v.size() + 1) {
            *size = v.size() + 1;
            return sipcErrBufferTooSmall;
        }
        memcpy(buffer, v.c_str(), v.size() + 1);
        return sipcErrNone;
    }
    SipcHandleStruct* handle_;
};

class UpdateFetchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/otaroot.XXXXXX";
        root_ = mkdtemp(tmpl);
        for (const char* d : {"/var", "/var/local", "/etc"}) mkdir((root_ + d).c_str(), 0700);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        std::ofstream(root_ + "/etc/version.txt") << "System Software 0-build-2\n";
        int64_t version = 0;
        ASSERT_EQ(getSoftwareVersion(&version), 0);
        ASSERT_EQ(version, 20000);
        std::ofstream(root_ + "/var/local/keydb.conf")
            << "[system/daemon/updatefetch]\nDOWNLOAD_PATH_TEMP=" << root_
            << "/update.bin\nTRANSFER_TIMEOUT_SEC=10\n";
        RegHandle* reg = nullptr;
        ASSERT_EQ(RegOpenRegistry(&reg), REG_OK);
        RegCloseRegistry(reg);
        ASSERT_EQ(setDynamicConfigValue("url.service.domains", "updates.example"), 0);
        ASSERT_EQ(setDynamicConfigValue("cmd.default.global.params", "locale"), 0);
        ASSERT_EQ(updateGlobalParam("locale", "en-GB"), 0);
        ASSERT_EQ(initializeOTA(), 0);
    }
    void TearDown() override {
        cleanupOTA();
        unsetenv("QZ_TEST_ROOT");
        EXPECT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0);
    }
    std::string root_;
    nc_testing::FakeTodo todo_;
    FakeUpdateService ota_;
};

TEST_F(UpdateFetchTest, QueueSkipsItemsWhoseKeyOrRevisionIsInWork) {
    struct Case {
        const char* payload;
        int queued;
    };
    const Case cases[] = {{R"({"key":"k1","targetRevision":"r1"})", 1},
                          {R"({"key":"k1"})", 1},
                          {R"({"key":"k2","targetRevision":"r1"})", 1},
                          {R"({"key":"k3","targetRevision":"r3"})", 2},
                          {R"({"nokey":1})", 2},
                          {"not json", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        addOTAUpdateToQueue(strdup(updateItem("id", c.payload).c_str()));
        EXPECT_EQ(g_async_queue_length(updateQueue), c.queued);
    }
    EXPECT_EQ(g_hash_table_size(todoItemKeys), 4u);
}

TEST_F(UpdateFetchTest, VersionsAreComparedAsNumbers) {
    nc_testing::FakeTransfer transfer;
    transfer.setDownloadBody("image");
    struct Case {
        const char* id;
        const char* downloaded;
        int code;
    };
    const Case cases[] = {
        {"update-19999.bin", "", -3},       // older than the device
        {"update-9000.bin", "", -3},        // older, though its text is shorter
        {"update-20000.bin", "30000", -3},  // a later one is already downloaded
        {"update-100000.bin", "99999",
         0},  // newer than both, though a shorter text compares greater
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ota_.downloaded = c.downloaded;
        EXPECT_EQ(
            processOTAUpdateToDo(
                updateItem(
                    c.id,
                    R"({"key":"k","type":"FW","priority":"5","url":"https://cdn.updates.example/u"})")
                    .c_str()),
            c.code);
    }
    auto requests = transfer.requests();
    ASSERT_EQ(requests.size(), 2u);  // the download and its dequeue
    const auto& keys = requests[0].keys;
    EXPECT_EQ(keys.at("url").text, "https://cdn.updates.example/u?locale=en-GB");
    EXPECT_EQ(keys.at("dest").text, root_ + "/update.bin");
    EXPECT_EQ(keys.at("priority").number, 5);
    EXPECT_EQ(keys.at("transport_any").number, 1);
    EXPECT_EQ(keys.at("notify_pub").text, "com.vexo33.otav1");
    EXPECT_EQ(requests[1].property, "dequeue");
    EXPECT_EQ(ota_.scans, 1);
    auto reports = todo_.waitForReports(4);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_NE(reports[0].find("\"status\":200"), std::string::npos);
    EXPECT_EQ(
        reports[3],
        R"({"reportStatus":{"id":"update-100000.bin","status":1,"description":"","topic":"legacy.DOWNLOAD.OTA","cookie":null}})");
}

TEST_F(UpdateFetchTest, ItemsAreCheckedBeforeAnyDownload) {
    nc_testing::FakeTransfer transfer;
    struct Case {
        const char* payload;
        int code;
    };
    const Case cases[] = {
        {R"({"type":"FW","priority":"5"})", -13},
        {R"({"key":"k","priority":"5"})", -10},
        {R"({"key":"k","type":"FW"})", -15},
        {R"({"key":"k","type":"FW","priority":"0"})", -16},
        {"{", -12},
        {R"({"key":"k","type":"FW","priority":"5","url":"http://cdn.updates.example/u"})", -3},
        {R"({"key":"k","type":"FW","priority":"5","url":"https://elsewhere.example/u"})", -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(processOTAUpdateToDo(updateItem("update-30000.bin", c.payload).c_str()), c.code);
    }
    EXPECT_EQ(processOTAUpdateToDo("{}"), -1);
    EXPECT_TRUE(transfer.requests().empty());
}

TEST_F(UpdateFetchTest, FailureWithCodeTenEndsTheWaitWithoutObliterating) {
    nc_testing::FakeTransfer transfer;
    transfer.setPerform(false);
    std::thread outcome([&] {
        // Sent once the download is asked for: the fetcher holds its lock from the request
        // until it waits for the outcome, so the notices are looked at against its transfer.
        transfer.waitFor("request_download", 1);
        nc_testing::Hash other{{"id", {true, 99, {}}}, {"status", {true, 8, {}}}};
        transfer.notify("com.vexo33.otav1", "transferProgressNotification", other);
        nc_testing::Hash failed{
            {"id", {true, 1, {}}}, {"status", {true, 9, {}}}, {"error_code", {true, 10, {}}}};
        transfer.notify("com.vexo33.otav1", "transferProgressNotification", failed);
    });
    EXPECT_EQ(
        processOTAUpdateToDo(
            updateItem(
                "update-30000.bin",
                R"({"key":"k","type":"FW","priority":"5","url":"https://cdn.updates.example/u"})")
                .c_str()),
        -3);
    outcome.join();
    auto requests = transfer.waitFor("obliterate", 1);
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& r : requests)
        if (r.property != "request_download") seen.emplace_back(r.property, r.keys.at("id").number);
    // Only the unknown transfer is obliterated.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"obliterate", 99}}));
}

TEST_F(UpdateFetchTest, TransferServiceRestartsRepostTheDownloadAtMostFiveTimes) {
    nc_testing::FakeTransfer transfer;
    transfer.setPerform(false);
    std::atomic<bool> done{false};
    auto downloadPosts = [&] {
        size_t posts = 0;
        for (const auto& r : transfer.requests()) posts += r.property == "request_download";
        return posts;
    };
    std::thread restarts([&] {
        for (size_t posts = 1; posts <= 6; ++posts) {
            // As above: the restart notice is looked at once the fetcher waits for this post. A
            // sixth post, which must not come, is looked for until the fetcher has given up.
            testwait::until([&] { return done || downloadPosts() >= posts; });
            if (done) break;
            SipcCreateAndSendEvent(transfer.handle(), "tmdReady");
        }
    });
    EXPECT_EQ(
        processOTAUpdateToDo(
            updateItem(
                "update-30000.bin",
                R"({"key":"k","type":"FW","priority":"5","url":"https://cdn.updates.example/u"})")
                .c_str()),
        -3);
    done = true;
    restarts.join();
    EXPECT_EQ(downloadPosts(), 5u);
}

TEST_F(UpdateFetchTest, NewerItemCancelsTheRunningDownload) {
    nc_testing::FakeTransfer transfer;
    transfer.setPerform(false);
    std::thread newer([&] {
        transfer.waitFor("request_download", 1);
        addOTAUpdateToQueue(strdup(
            updateItem("update-40000.bin", R"({"key":"k2","type":"FW","priority":"5"})").c_str()));
    });
    addOTAUpdateToQueue(strdup(
        updateItem(
            "update-30000.bin",
            R"({"key":"k1","type":"FW","priority":"5","url":"https://cdn.updates.example/u"})")
            .c_str()));
    char* first = static_cast<char*>(g_async_queue_pop(updateQueue));
    EXPECT_EQ(processOTAUpdateToDo(first), -3);
    g_free(first);
    newer.join();
    EXPECT_EQ(g_async_queue_length(updateQueue), 1);
    auto requests = transfer.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].property, "obliterate");
    EXPECT_EQ(requests[1].keys.at("id").number, 1);
}

}  // namespace

// Batching by session, upload bodies, status outcomes, and uploads handed to the transfer
// service through the scriptable peer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "DozoRodedirUpload.h"
#include "cache_test_support.h"
#include "loopback_http.h"
#include "transfer_peer_support.h"
#include "wait_support.h"

namespace {

using namespace pruvet::dozorodedir;
using pruvet::network::TmdClient;
using pruvet::tarvo::SendEventsRequestImpl;
using pruvet::tarvo::TarvoClientImpl;
using quickmetrics_testing::ScratchDir;
using quickmetrics_testing::sizedRecord;
using quickmetrics_testing::waitUntil;

Record recordOf(std::shared_ptr<AppSession> app, std::shared_ptr<ReadingSession> reading,
                int64_t sequence) {
    return Record(app, reading, *Payload::Builder("s", 1).build(), sequence);
}

TEST(SessionBatching, OneBatchPerPairOfSessionObjects) {
    auto app1 = std::make_shared<AppSession>(AppSession::Builder().build());
    auto app2 = std::make_shared<AppSession>(*app1);  // equal contents, another object
    auto reading = std::make_shared<ReadingSession>(ReadingSession::Builder().build());
    auto records = std::make_shared<std::vector<Record>>(
        std::vector<Record>{recordOf(app1, reading, 3), recordOf(app1, nullptr, 4),
                            recordOf(app2, reading, 5), recordOf(app1, reading, 6)});
    auto batches = SessionBatcher().batchAndConvertToJson(records);
    ASSERT_EQ(batches.size(), 3u);
    std::map<std::string, std::vector<int64_t>> seen;  // sequence numbers per batch
    for (const Json::Value& b : batches) {
        std::vector<int64_t> numbers;
        for (const Json::Value& r : b["records"]) numbers.push_back(r["sequence_number"].asInt64());
        std::string key = b["reading_session"].isNull() ? "no reading" : "reading";
        seen[key + std::to_string(numbers.size())] = numbers;
        EXPECT_TRUE(b["app_session"].isObject());
    }
    EXPECT_EQ(seen["reading2"], (std::vector<int64_t>{3, 6}));
    EXPECT_EQ(seen["no reading1"], (std::vector<int64_t>{4}));
    EXPECT_EQ(seen["reading1"], (std::vector<int64_t>{5}));
}

TEST(EventRequests, BodiesAndSourceGroup) {
    EXPECT_EQ(SendEventsRequestImpl("g", {}).SerializePayload(), "{\"events\":null}");
    Json::Value a(Json::objectValue), b(Json::objectValue), c(Json::objectValue);
    a["n"] = 1;
    SendEventsRequestImpl request("stream", {a, b, c});
    EXPECT_EQ(request.GetSourceGroup(), "stream");
    Json::Value root;
    Json::Reader().parse(request.SerializePayload(), root);
    ASSERT_EQ(root["events"].size(), 3u);
    for (const Json::Value& e : root["events"])
        EXPECT_EQ(e.getMemberNames(), std::vector<std::string>{"data"});
    EXPECT_EQ(root["events"][0]["data"]["n"].asInt(), 1);
}

TEST(EventRequests, StatusOutcomes) {
    const std::pair<int, int> table[] = {{200, 0}, {404, 1}, {429, 1}, {500, 1}, {503, 1},
                                         {599, 1}, {1, 1},   {93, 1},  {94, 2},  {0, 2},
                                         {400, 2}, {600, 2}, {-1, 2},  {201, 2}};
    for (auto [status, outcome] : table)
        EXPECT_EQ(TarvoClientImpl::outcomeOfStatus(status), outcome) << status;
}

// Records what it was asked to post and answers a fixed status.
class RecordingHttp : public pruvet::network::HttpClient {
  public:
    explicit RecordingHttp(int status) : status_(status) {}
    int post(std::string url, std::string header, const char* body) const override {
        url_ = url;
        header_ = header;
        body_ = body;
        return status_;
    }
    int status_;
    mutable std::string url_, header_, body_;
};

TEST(EventRequests, PostsToTheEndpointFollowedByTheStream) {
    auto http = std::make_shared<RecordingHttp>(429);
    TarvoClientImpl client(http, "https://events.example/1/events/");
    EXPECT_EQ(client.SendEvents(SendEventsRequestImpl("com.stream.fm", {})), 1);
    EXPECT_EQ(http->url_, "https://events.example/1/events/com.stream.fm");
    EXPECT_EQ(http->header_, "Content-Type: application/json; charset=utf-8");
    EXPECT_EQ(http->body_, "{\"events\":null}");
}

class TmdClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("SIPC_BUS_ADDRESS");
        setenv("QZ_TEST_ROOT", root_.path().c_str(), 1);
        std::filesystem::create_directories(root_.file("tmp"));
        peer_ = std::make_unique<tmd_testing::FakeTransferService>();
        peer_->setPerform(false);
    }
    void TearDown() override {
        peer_.reset();
        unsetenv("QZ_TEST_ROOT");
    }
    std::vector<std::string> bodyFiles() {
        std::vector<std::string> files;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(root_.file("tmp/dozorodedir"), ec))
            files.push_back(e.path().string());
        return files;
    }
    ScratchDir root_;
    std::unique_ptr<tmd_testing::FakeTransferService> peer_;
};

TEST_F(TmdClientTest, UploadGoesThroughThePeerAndEndsCleanly) {
    tmd_testing::LoopbackHttp server("accepted");
    // A folder an earlier run left private is opened for the transfer service.
    mkdir(root_.file("tmp/dozorodedir").c_str(), 0700);
    auto client = std::make_unique<TmdClient>();
    ASSERT_EQ(client->post(server.url("/1/events/s"), "ignored", "{\"events\":[1]}"), 200);
    ASSERT_EQ(client->post(server.url("/1/events/s"), "ignored", ""), 200);
    auto requests = peer_->requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto& r = requests[0];
    EXPECT_EQ(r.property, "request_upload");
    EXPECT_EQ(quickmetrics_testing::keyText(r, "method"), "POST");
    EXPECT_EQ(r.keys.at("priority").number, 1600);
    EXPECT_EQ(r.keys.at("transport_wan").number, 0);
    EXPECT_EQ(r.keys.at("transport_wifi").number, 1);
    EXPECT_EQ(quickmetrics_testing::keyText(r, "notify_pub"), "com.vexo33.dozoRodedirTmd");
    std::string path = quickmetrics_testing::keyText(r, "source");
    EXPECT_EQ(quickmetrics_testing::keyText(r, "unique_id"), path);
    EXPECT_NE(path, quickmetrics_testing::keyText(requests[1], "source"));
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("fm-out-", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The transfer service, another program, opens the body by its name: it may read the file
    // and pass through the folder, but not list the folder or write in it.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(stat(std::filesystem::path(path).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0711u);
    EXPECT_EQ(quickmetrics_testing::fileText(quickmetrics_testing::keyText(requests[1], "source")),
              "");

    EXPECT_EQ(quickmetrics_testing::performUpload(r), 200);
    EXPECT_EQ(server.lastRequestBody(), "{\"events\":[1]}");
    // An intermediate status leaves the file; the final one removes it and obliterates.
    quickmetrics_testing::reportStatus(*peer_, "com.vexo33.dozoRodedirTmd", 1, 5);
    quickmetrics_testing::reportStatus(*peer_, "com.vexo33.dozoRodedirTmd", 1, 8);
    EXPECT_TRUE(waitUntil([&] {
        auto all = peer_->requests();
        return all.size() == 3 && all[2].property == "obliterate";
    }));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(bodyFiles().size(), 1u);
    // The second is still outstanding: the client's end reports it failed and cleans it up.
    client.reset();
    EXPECT_TRUE(bodyFiles().empty());
    EXPECT_EQ(peer_->requests().back().property, "obliterate");
}

TEST_F(TmdClientTest, RefusedOrUnwritableUploadsLeaveNothingBehind) {
    TmdClient client;
    peer_->setReplyError(3);
    EXPECT_EQ(client.post("http://127.0.0.1:9/1/events/s", "", "{}"), 503);
    EXPECT_EQ(peer_->requests().size(), 1u);
    EXPECT_TRUE(bodyFiles().empty());
    peer_->setReplyError(0);
    EXPECT_EQ(client.post("http://127.0.0.1:9/1/events/s", "", nullptr), 503);
    // A body folder that another could write in is not used.
    for (mode_t mode : {0777, 0731, 0713}) {
        chmod(root_.file("tmp/dozorodedir").c_str(), mode);
        EXPECT_EQ(client.post("http://127.0.0.1:9/1/events/s", "", "{}"), 503) << std::oct << mode;
    }
    std::filesystem::remove_all(root_.file("tmp"));
    EXPECT_EQ(client.post("http://127.0.0.1:9/1/events/s", "", "{}"), 503);
    EXPECT_EQ(peer_->requests().size(), 1u);
}

}  // namespace

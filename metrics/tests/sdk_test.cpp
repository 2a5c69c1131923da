// The request interface: text conversions, attribute tables, JSON replies, device metrics, the
// log, and one upload end to end through the transfer service's test peer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "DozoRodedirHttpSDKInterface.h"
#include "TextNumbers.h"
#include "cache_test_support.h"
#include "dozorodedir_message.h"
#include "loopback_http.h"
#include "publisher_support.h"
#include "syslogcap.h"
#include "test_host.h"
#include "transfer_peer_support.h"

namespace {

using quickmetrics_testing::drainExecutor;
using quickmetrics_testing::ScratchDir;
using quickmetrics_testing::waitUntil;

TEST(TextNumbers, ThirtyTwoBitRangeOnASixtyFourBitMachine) {
    struct Case {
        const char* text;
        int error;
        int32_t value;
    };
    const Case cases[] = {{"12", 0, 12},
                          {"-1", 0, -1},
                          {"4294967295", 0, -1},
                          {"0x10", 0, 16},
                          {"010", 0, 8},
                          {"  7", 0, 7},
                          {"-4294967295", 0, 1},
                          {"4294967296", ERANGE, 0},
                          {"-4294967296", ERANGE, 0},
                          {"99999999999", ERANGE, 0},
                          {"99999999999999999999999", ERANGE, 0},
                          {"abc", 0, 0}};
    for (const Case& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(dozorodedir_sdk::parseInt32(c.text, &value), c.error) << c.text;
        if (c.error == 0) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// The request handler of the process, with its test root, transfer peer and events server.
class RequestHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("SIPC_BUS_ADDRESS");
        setenv("QZ_TEST_ROOT", root_.path().c_str(), 1);
        setenv("DOZORODEDIR_EVENTS_HOST", server_.url("").c_str(), 1);
        std::filesystem::create_directories(root_.file("mnt/us/system/fmcache"));
        std::filesystem::create_directories(root_.file("tmp"));
        std::filesystem::create_directories(root_.file("var/log"));
        quickmetrics_testing::deviceSettingsOn = true;
        peer_ = std::make_unique<tmd_testing::FakeTransferService>();
        peer_->setPerform(false);
    }
    void TearDown() override {
        handler_.deleteReferences();
        pruvet::dozorodedir::DozoRodedirPublisher::deleteInstance();
        ASSERT_TRUE(drainExecutor());
        peer_.reset();
        unsetenv("QZ_TEST_ROOT");
        unsetenv("DOZORODEDIR_EVENTS_HOST");
    }

    // A request table of texts the test owns.
    struct Table {
        Table() : table(g_hash_table_new(g_str_hash, g_str_equal)) {}
        ~Table() { g_hash_table_destroy(table); }
        Table& add(const char* key, const char* value) {
            g_hash_table_insert(table, const_cast<char*>(key), const_cast<char*>(value));
            return *this;
        }
        GHashTable* table;
    };

    // The error code of a JSON reply, which is freed.
    static int replyCode(char* reply) {
        Json::Value v;
        Json::Reader().parse(reply, v);
        free(reply);
        return v["ErrorCode"].asInt();
    }

    std::string metricsLog() {
        return quickmetrics_testing::fileText(root_.file("var/log/metrics_generic"));
    }

    // The body the publisher hands out: all pending records.
    Json::Value pending() {
        EXPECT_TRUE(drainExecutor());
        char* text = handler_.getRecord();
        Json::Value v;
        Json::Reader().parse(text ? text : "", v);
        free(text);
        return v;
    }

    ScratchDir root_;
    tmd_testing::LoopbackHttp server_{"accepted"};
    std::unique_ptr<tmd_testing::FakeTransferService> peer_;
    DozoRodedirHttpRequestHandler handler_;
};

TEST_F(RequestHandlerTest, BeforeInitEveryRequestFails) {
    EXPECT_EQ(handler_.startAppSession({}), -1);
    EXPECT_EQ(replyCode(handler_.emitPayload(
                  "", Table().add("schemaName", "s").add("schemaVersion", "1").table)),
              -1);
    EXPECT_EQ(replyCode(handler_.endReadingSession("", nullptr)), -1);
    EXPECT_EQ(handler_.endAppSession(), -1);
    EXPECT_EQ(handler_.ClearCache(), -1);
    EXPECT_EQ(handler_.flush(ON_WIFI), -1);
    EXPECT_EQ(handler_.SetNetworkState(true), -1);
    EXPECT_EQ(handler_.getRecord(), nullptr);
    EXPECT_NE(metricsLog().find("dozorodedir,flush,ON_WIFI,-1"), std::string::npos);
}

TEST_F(RequestHandlerTest, PayloadFieldsFromTypedKeys) {
    handler_.init();
    ASSERT_EQ(handler_.startAppSession({{"deviceFamily", "anything"}, {"appVersion", "5"}}), 0);
    Table t;
    t.add("schemaName", "page_turn").add("schemaVersion", "2");
    t.add("INT_page", "12").add("STRING_book_title", "Moby").add("BOOL_on", "1");
    t.add("BOOL_off", "true").add("LONG_wrapped", "4294967295").add("DOUBLE_ratio", "2.5");
    t.add("OTHER_x", "ignored");
    EXPECT_EQ(replyCode(handler_.emitPayload("", t.table)), 0);
    Json::Value body = pending();
    ASSERT_EQ(body["events"].size(), 1u);
    const Json::Value& data = body["events"][0]["data"];
    EXPECT_EQ(data["app_session"]["payload"]["device_family"].asString(), "Slate");
    const Json::Value& record = data["records"][0];
    EXPECT_EQ(record["schema_name"].asString(), "page_turn");
    EXPECT_EQ(record["schema_version"].asUInt(), 2u);
    const Json::Value& p = record["payload"];
    EXPECT_EQ(p["page"].asInt(), 12);
    EXPECT_EQ(p["book_title"].asString(), "Moby");
    EXPECT_TRUE(p["on"].asBool());
    EXPECT_FALSE(p["off"].asBool());
    EXPECT_EQ(p["wrapped"].asInt64(), -1);
    EXPECT_DOUBLE_EQ(p["ratio"].asDouble(), 2.5);
    EXPECT_FALSE(p.isMember("x"));
    EXPECT_NE(metricsLog().find("dozorodedir,emitPayload,recordEmitStatus,0"), std::string::npos);
}

TEST_F(RequestHandlerTest, RefusedPayloads) {
    handler_.init();
    struct Case {
        const char* key;
        const char* value;
        int reply;
        int error;  // errorCode afterwards, -1 when not looked at
    };
    const Case cases[] = {
        {"STRING", "x", -1, -1},       {"STRING_", "x", -1, -1}, {"LONG_n", "4294967296", -1, 34},
        {"DOUBLE_d", "1e999", -1, 34}, {"INT_n", "-1", 0, 0},
    };
    for (const Case& c : cases) {
        Table t;
        t.add("schemaName", "s").add("schemaVersion", "1").add(c.key, c.value);
        EXPECT_EQ(replyCode(handler_.emitPayload("", t.table)), c.reply) << c.key << "=" << c.value;
        if (c.error >= 0) {
            EXPECT_EQ(errorCode, c.error) << c.key;
        }
    }
    EXPECT_EQ(replyCode(handler_.emitPayload(
                  "", Table().add("schemaName", "s").add("schemaVersion", "99999999999").table)),
              34);
    EXPECT_EQ(replyCode(handler_.emitPayload("", Table().add("schemaVersion", "1").table)), -1);
    quickmetrics_testing::deviceSettingsOn = false;
    EXPECT_EQ(replyCode(handler_.emitPayload(
                  "", Table().add("schemaName", "s").add("schemaVersion", "1").table)),
              -1);
    EXPECT_EQ(replyCode(handler_.createReadingSession("", Table().table)), -1);
    EXPECT_EQ(handler_.startAppSession({}), 0);
}

TEST_F(RequestHandlerTest, ReadingSessionAttributes) {
    handler_.init();
    handler_.startAppSession({});
    Table t;
    t.add("vodi", "B00X")
        .add("srl", "0x10")
        .add("setEndReadingLocation", "99")
        .add("maxPosition", "-1");
    EXPECT_EQ(replyCode(handler_.createReadingSession("", t.table)), 0);
    EXPECT_EQ(replyCode(handler_.createReadingSession("", Table().add("erl", "4294967296").table)),
              -1);
    EXPECT_EQ(errorCode, ERANGE);
    EXPECT_EQ(replyCode(handler_.emitPayload(
                  "", Table().add("schemaName", "s").add("schemaVersion", "1").table)),
              0);
    Json::Value body = pending();
    const Json::Value& reading = body["events"][0]["data"]["reading_session"]["payload"];
    EXPECT_EQ(reading["vodi"].asString(), "B00X");
    EXPECT_EQ(reading["start_reading_location"].asInt64(), 16);
    EXPECT_EQ(reading["end_reading_location"].asInt64(), 0);
    EXPECT_EQ(reading["max_position"].asInt64(), -1);
    EXPECT_EQ(handler_.endReadingSession(), 0);
    EXPECT_NE(metricsLog().find("startReadingSession,readingSessionStartStatus,-1"),
              std::string::npos);
}

TEST_F(RequestHandlerTest, ConcurrentFlushesAndTheLog) {
    handler_.init();
    dozorodedir_message_set_level(4);
    std::atomic<int> zero{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 50; ++k) zero += handler_.flush(ON_SYNC) == 0;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(zero.load(), 200);
    dozorodedir_message_set_level(3);

    testing::internal::CaptureStdout();
    dozorodedir_message(4, "t", "hidden");
    dozorodedir_message_set_level(9);
    dozorodedir_message(7, "t", "debug %d", 1);
    dozorodedir_message_set_level(-2);
    dozorodedir_message(2, "t", "warning");
    dozorodedir_message(-1, "t", "top");
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "t: debug 1\033[0m\nt: \033[41mtop\033[0m\n");
    dozorodedir_message_set_level(3);
    syslogcap::clear();
    dozorodedir_message_2_log(1);
    dozorodedir_message(1, "e", "bad");
    dozorodedir_message(0, "e", "note");
    dozorodedir_message_2_log(0);
    auto lines = syslogcap::texts();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(lines[0], "E dozorodedir:e:[0.000000]: bad\n:");
    EXPECT_EQ(lines[2], "I dozorodedir:e:[0.000000]: ***** note *****\n:");
}

TEST_F(RequestHandlerTest, AnUploadEndToEndThroughTheTransferPeer) {
    handler_.init();
    ASSERT_EQ(handler_.startAppSession({{"customerId", "C1"}, {"dsn", "SERIAL"}}), 0);
    ASSERT_EQ(replyCode(handler_.createReadingSession("", Table().add("vodi", "B1").table)), 0);
    ASSERT_EQ(
        replyCode(handler_.emitPayload(
            "", Table().add("schemaName", "s").add("schemaVersion", "1").add("INT_n", "5").table)),
        0);
    ASSERT_TRUE(drainExecutor());
    // The flush thread waits its period; a flush wakes it (again, if a wake-up came too early).
    ASSERT_TRUE(waitUntil([&] {
        handler_.flush(ON_WIFI);
        return !peer_->requests().empty();
    }));
    auto request = peer_->requests().front();
    EXPECT_EQ(request.property, "request_upload");
    EXPECT_EQ(quickmetrics_testing::keyText(request, "url"),
              server_.url("/1/events/com.quorin.ferl.PruvetDozoRodedir.Prod.SLate.fm"));
    EXPECT_EQ(quickmetrics_testing::performUpload(request), 200);
    Json::Value body;
    Json::Reader().parse(server_.lastRequestBody(), body);
    const Json::Value& data = body["events"][0]["data"];
    EXPECT_EQ(data["app_session"]["payload"]["customer_id"].asString(), "C1");
    EXPECT_EQ(data["reading_session"]["payload"]["vodi"].asString(), "B1");
    EXPECT_EQ(data["records"][0]["payload"]["n"].asInt(), 5);
    quickmetrics_testing::reportStatus(*peer_, "com.vexo33.dozoRodedirTmd", 1, 8);  // first id
    EXPECT_TRUE(waitUntil([&] { return peer_->requests().back().property == "obliterate"; }));
    EXPECT_FALSE(std::filesystem::exists(quickmetrics_testing::keyText(request, "source")));
    // Accepted by the transfer service: the records left the cache.
    quickmetrics_testing::SqlFile sql(root_.file("mnt/us/system/fmcache/fmcache.db"));
    EXPECT_TRUE(waitUntil([&] { return sql.count("SELECT COUNT(*) FROM records") == 0; }));
}

}  // namespace

// The publisher: sessions and sequence numbers, uploads and their outcomes, the full cache,
// the flush thread, stream names and the builder.
#include <gtest/gtest.h>

#include <future>

#include "cache_test_support.h"
#include "publisher_support.h"

namespace {

using namespace pruvet::dozorodedir;
using quickmetrics_testing::drainExecutor;
using quickmetrics_testing::ScratchDir;
using quickmetrics_testing::ScriptedTarvo;
using quickmetrics_testing::SqlFile;
using quickmetrics_testing::waitUntil;

std::shared_ptr<const Payload> payloadOf(const char* schema) {
    Payload::Builder b(schema, 1);
    b.addInteger("page", 3);
    return b.build();
}

Json::Value parseBody(const std::string& text) {
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

class PublisherTest : public ::testing::Test {
  protected:
    std::unique_ptr<PruvetDozoRodedirPublisher> make(std::shared_ptr<DozoRodedirCache> cache,
                                                     uint32_t flushPeriod = 0,
                                                     DeviceFamily family = Slate) {
        cache_ = cache;
        return std::make_unique<PruvetDozoRodedirPublisher>(
            family, cache, std::make_shared<SessionBatcher>(), tarvo_,
            pndk::concurrent::getNoStarveTaskExecutor(), true, flushPeriod, 921600);
    }
    void TearDown() override {
        ASSERT_TRUE(drainExecutor());
        currentAppSessionId = 0;
        currentReadingSessionId = 0;
    }
    std::shared_ptr<ScriptedTarvo> tarvo_ = std::make_shared<ScriptedTarvo>();
    std::shared_ptr<DozoRodedirCache> cache_;
    ScratchDir dir_;
};

TEST_F(PublisherTest, SequenceNumbersAcrossSessions) {
    auto publisher = make(std::make_shared<MemoryCache>(1000000));
    publisher->StartAppSession(AppSession::Builder().setAppVersion("1.0").build());
    publisher->StartReadingSession(ReadingSession::Builder().setVodi("book").build());
    publisher->EmitRecord(payloadOf("a"));
    publisher->EmitRecord(payloadOf("b"));
    publisher->StartAppSession(AppSession::Builder().setAppVersion("2.0").build());
    publisher->StartReadingSession(ReadingSession::Builder().setVodi("next").build());
    publisher->EmitRecord(payloadOf("c"));
    ASSERT_TRUE(drainExecutor());
    Json::Value body = parseBody(publisher->GetPayload());
    ASSERT_EQ(body["events"].size(), 2u);
    std::map<std::string, std::vector<int64_t>> numbers;  // by app version
    for (const Json::Value& e : body["events"]) {
        const Json::Value& d = e["data"];
        std::string version = d["app_session"]["payload"]["app_version"].asString();
        numbers[version].push_back(d["reading_session"]["sequence_number"].asInt64());
        for (const Json::Value& r : d["records"])
            numbers[version].push_back(r["sequence_number"].asInt64());
        EXPECT_EQ(d["app_session"]["sequence_number"].asInt64(), 1);
    }
    EXPECT_EQ(numbers["1.0"], (std::vector<int64_t>{2, 3, 4}));
    EXPECT_EQ(numbers["2.0"], (std::vector<int64_t>{2, 3}));
    // The first app session was completed when the second started; the reading session too.
    for (const Json::Value& e : body["events"]) {
        bool first = e["data"]["app_session"]["payload"]["app_version"].asString() == "1.0";
        EXPECT_EQ(e["data"]["app_session"]["payload"]["is_complete"].asBool(), first);
    }
}

TEST_F(PublisherTest, TheHostsFirstSessionTakesTheDefaultSessionsPlace) {
    auto publisher = make(std::make_shared<SQLiteCache>(dir_.file("c.db"), 1000000));
    publisher->EmitRecord(payloadOf("early"));
    ASSERT_TRUE(drainExecutor());
    int64_t defaultId = currentAppSessionId;
    EXPECT_GT(defaultId, 0);
    EXPECT_EQ(publisher->GetPayload(), "");  // nothing is handed out for the default session
    publisher->StartAppSession(AppSession::Builder().setOsVersion("7").build());
    ASSERT_TRUE(drainExecutor());
    EXPECT_EQ(currentAppSessionId, defaultId);
    publisher->StartAppSession(AppSession::Builder().setOsVersion("8").build());
    publisher->StartReadingSession(ReadingSession::Builder().build());
    publisher->EndReadingSession();
    publisher->EndReadingSession();
    ASSERT_TRUE(drainExecutor());
    EXPECT_NE(currentAppSessionId, defaultId);
    EXPECT_EQ(currentReadingSessionId, 0);
    SqlFile sql(dir_.file("c.db"));
    EXPECT_EQ(
        sql.count("SELECT COUNT(*) FROM app_sessions WHERE session LIKE '%\"is_complete\":true%'"),
        1);
    EXPECT_EQ(
        sql.count(
            "SELECT COUNT(*) FROM reading_sessions WHERE session LIKE '%\"is_complete\":true%'"),
        1);
    Json::Value body = parseBody(publisher->GetPayload());
    ASSERT_EQ(body["events"].size(), 1u);
    EXPECT_EQ(body["events"][0]["data"]["app_session"]["payload"]["os_version"].asString(), "7");
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM records"), 0);  // handed out, so gone
}

TEST_F(PublisherTest, UploadOutcomesDecideWhatStaysInTheSQLiteCache) {
    const std::pair<int, int64_t> table[] = {{0, 0}, {1, 1}, {2, 0}};
    for (auto [outcome, left] : table) {
        ScratchDir dir;
        auto publisher = make(std::make_shared<SQLiteCache>(dir.file("c.db"), 1000000));
        tarvo_->outcome = outcome;
        publisher->EmitRecord(payloadOf("r"));
        ASSERT_TRUE(drainExecutor());
        publisher->Sync();
        EXPECT_EQ(SqlFile(dir.file("c.db")).count("SELECT COUNT(*) FROM records"), left) << outcome;
    }
    EXPECT_EQ(tarvo_->groups().back(), "com.quorin.ferl.PruvetDozoRodedir.Gamma.SLate.fm");
}

TEST_F(PublisherTest, NothingIsSentWhileTheNetworkIsDown) {
    auto publisher = make(std::make_shared<MemoryCache>(1000000));
    publisher->StartFlushThread();
    publisher->SetNetworkState(false);
    publisher->EmitRecord(payloadOf("r"));
    ASSERT_TRUE(drainExecutor());
    publisher->Flush();
    publisher->Sync();
    EXPECT_TRUE(tarvo_->bodies().empty());
    EXPECT_GT(cache_->getSize(), 0);
    publisher->SetNetworkState(true);
    // A wake-up while the thread is not waiting is lost, so wake it until it has uploaded.
    EXPECT_TRUE(waitUntil([&] {
        publisher->Flush();
        return !tarvo_->bodies().empty();
    }));
    EXPECT_EQ(cache_->getSize(), 0);
}

TEST_F(PublisherTest, AFullCacheUploadsFirstAndDropsWhatStillDoesNotFit) {
    auto probe = std::make_shared<MemoryCache>(1000000);
    {
        auto sizing = make(probe);
        sizing->EmitRecord(payloadOf("r"));
        ASSERT_TRUE(drainExecutor());
    }
    auto one = static_cast<uint32_t>(probe->getSize());
    ASSERT_GT(one, 0u);

    auto publisher = make(std::make_shared<MemoryCache>(one + one / 2));
    publisher->EmitRecord(payloadOf("r"));
    publisher->EmitRecord(payloadOf("r"));  // the first is uploaded to make room
    ASSERT_TRUE(drainExecutor());
    EXPECT_EQ(tarvo_->bodies().size(), 1u);
    EXPECT_EQ(cache_->getSize(), static_cast<int32_t>(one));
    publisher->SetNetworkState(false);
    publisher->EmitRecord(payloadOf("r"));  // no upload possible: pruned and dropped
    ASSERT_TRUE(drainExecutor());
    EXPECT_EQ(cache_->getSize(), 0);
}

TEST_F(PublisherTest, QueuedTasksOutliveTheirPublisher) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    pndk::concurrent::getNoStarveTaskExecutor()->submitTask(
        [released] {
            released.wait();
            return pndk::concurrent::Executable::Result::SUCCESS;
        },
        pndk::concurrent::TaskPriority::HIGHEST, nullptr, nullptr);
    auto cache = std::make_shared<MemoryCache>(1000000);
    {
        auto publisher = make(cache);
        for (int i = 0; i < 5; ++i) publisher->EmitRecord(payloadOf("r"));
        publisher->EndAppSession();
    }
    release.set_value();
    ASSERT_TRUE(drainExecutor());
    EXPECT_EQ(cache->getRecords(1000000)->size(), 5u);
}

TEST_F(PublisherTest, StreamNamesByFamilyAndStage) {
    const std::tuple<DeviceFamily, bool, const char*> table[] = {
        {Vantor, true, "com.quorin.ferl.PruvetDozoRodedir.Gamma.Vantor.fm"},
        {Slate, false, "com.quorin.ferl.PruvetDozoRodedir.Prod.SLate.fm"},
        {Ferrow, true, "com.quorin.ferl.PruvetDozoRodedir.Gamma.Corvo.fm"},
        {Lumen, false, "com.quorin.ferl.PruvetDozoRodedir.Prod.Lumn.fm"},
        {Tavish, true, "com.quorin.ferl.PruvetDozoRodedir.Gamma.TAVISH.fm"},
        {Quiddle, false, "com.quorin.ferl.PruvetDozoRodedir.Prod.Quidd.fm"},
        {Pellum, true, "com.quorin.ferl.PruvetDozoRodedir.Gamma.Pellum.fm"},
        {Tessel, true, "com.quorin.ferl.PruvetDozoRodedir.Beta.fm"},
        {Tessel, false, "com.quorin.ferl.PruvetDozoRodedir.Beta.fm"},
        {Beta, false, "com.quorin.ferl.PruvetDozoRodedir.Beta.fm"},
    };
    for (auto [family, debug, name] : table)
        EXPECT_EQ(make(std::make_shared<MemoryCache>(10), 0, family)->GetTarvoEndpoint(debug),
                  name);
}

TEST(PublisherBuilder, ClampsAndDefaults) {
    DozoRodedirPublisher::Builder builder(Slate);
    EXPECT_EQ(builder.diskCacheSize, 2097152u);
    EXPECT_EQ(builder.maximumFlushSize, 921600u);
    EXPECT_EQ(builder.setMaximumFlushSize(1000).maximumFlushSize, 102400u);
    EXPECT_EQ(builder.setMaximumFlushSize(2000000).maximumFlushSize, 921600u);
    EXPECT_EQ(builder.setDiskCacheLocations("a", "b").diskCacheLocation, "a");
    EXPECT_TRUE(builder.isSQLiteCache);
    EXPECT_TRUE(builder.isDebug);
}

}  // namespace

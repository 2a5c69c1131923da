// Host threads emit records and start sessions while the flush thread uploads and another
// thread takes the pending body: every record leaves exactly once, numbered once.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>

#include "publisher_support.h"

namespace {

using namespace pruvet::dozorodedir;
using quickmetrics_testing::drainExecutor;
using quickmetrics_testing::ScriptedTarvo;
using quickmetrics_testing::waitUntil;

// Sequence numbers of the records of an upload body, by app version.
void collect(const std::string& text, std::multiset<std::string>* seen) {
    Json::Value body;
    Json::Reader().parse(text, body);
    for (const Json::Value& e : body["events"]) {
        std::string app = e["data"]["app_session"]["payload"]["app_version"].asString();
        for (const Json::Value& r : e["data"]["records"])
            seen->insert(app + "/" + std::to_string(r["sequence_number"].asInt64()));
    }
}

TEST(PublisherThreads, RecordsLeaveOnceWhileHostsAndTheFlushThreadRun) {
    auto tarvo = std::make_shared<ScriptedTarvo>();
    auto cache = std::make_shared<MemoryCache>(100000000);
    auto owned = std::make_unique<PruvetDozoRodedirPublisher>(
        Slate, cache, std::make_shared<SessionBatcher>(), tarvo,
        pndk::concurrent::getNoStarveTaskExecutor(), true, 0, 921600);
    PruvetDozoRodedirPublisher& publisher = *owned;
    publisher.StartFlushThread();
    publisher.StartAppSession(AppSession::Builder().setAppVersion("v").build());
    constexpr int kThreads = 3;
    constexpr int kRecords = 40;
    std::vector<std::string> handedOut;
    std::mutex handedMutex;
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t) {
        hosts.emplace_back([&, t] {
            for (int i = 0; i < kRecords; ++i) {
                Payload::Builder b("s", 1);
                b.addInteger("i", i);
                publisher.EmitRecord(b.build());
                if (i % 10 == 0) publisher.StartReadingSession(ReadingSession::Builder().build());
                if (i % 7 == 0) publisher.Flush();
                if (t == 0 && i % 5 == 0) {
                    std::string body = publisher.GetPayload();
                    std::lock_guard lock(handedMutex);
                    handedOut.push_back(body);
                }
            }
        });
    }
    for (auto& h : hosts) h.join();
    ASSERT_TRUE(drainExecutor());
    // The flush thread may be inside an upload, holding the upload lock, so a last body may come
    // empty: take bodies until the cache holds nothing.
    ASSERT_TRUE(waitUntil([&] {
        handedOut.push_back(publisher.GetPayload());
        return cache->getSize() == 0;
    }));
    // The cache hands a batch out before its upload: an empty cache can still mean a batch on its
    // way to the client. Stopping the publisher joins the flush thread, so that upload has ended.
    owned.reset();
    ASSERT_EQ(cache->getSize(), 0);
    std::multiset<std::string> seen;
    for (const auto& b : tarvo->bodies()) collect(b, &seen);
    for (const auto& b : handedOut) collect(b, &seen);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kRecords));
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), seen.size());
}

}  // namespace

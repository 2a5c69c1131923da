// Uploads finishing on the transfer library's status thread while their clean-up threads run,
// and the client going away with uploads still outstanding.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "DozoRodedirUpload.h"
#include "cache_test_support.h"
#include "transfer_peer_support.h"
#include "wait_support.h"

namespace {

TEST(UploadThreads, FinalStatusesRaceCleanUpAndShutdown) {
    unsetenv("SIPC_BUS_ADDRESS");
    quickmetrics_testing::ScratchDir root;
    setenv("QZ_TEST_ROOT", root.path().c_str(), 1);
    std::filesystem::create_directories(root.file("tmp"));
    tmd_testing::FakeTransferService peer;
    peer.setPerform(false);
    auto client = std::make_unique<pruvet::network::TmdClient>();
    constexpr int kUploads = 8;
    for (int i = 0; i < kUploads; ++i)
        ASSERT_EQ(client->post("http://127.0.0.1:9/1/events/s", "", "{}"), 200);
    // Half end now, from two threads at once (ids 1 ... kUploads); the rest at shutdown.
    std::vector<std::thread> reporters;
    for (int t = 0; t < 2; ++t)
        reporters.emplace_back([&peer, t] {
            for (int id = 1 + t; id <= kUploads / 2; id += 2)
                quickmetrics_testing::reportStatus(peer, "com.vexo33.dozoRodedirTmd", id, 8);
        });
    for (auto& r : reporters) r.join();
    EXPECT_TRUE(quickmetrics_testing::waitUntil([&] {
        int obliterated = 0;
        for (const auto& r : peer.requests()) obliterated += r.property == "obliterate";
        return obliterated == kUploads / 2;
    }));
    client.reset();
    int obliterated = 0;
    for (const auto& r : peer.requests()) obliterated += r.property == "obliterate";
    EXPECT_EQ(obliterated, kUploads);
    EXPECT_TRUE(std::filesystem::is_empty(root.file("tmp/dozorodedir")));
    unsetenv("QZ_TEST_ROOT");
}

}  // namespace

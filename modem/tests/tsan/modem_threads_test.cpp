// Threads of the modem layer together: requests from several callers while events and log
// records flow to the dispatch thread, writers while the device goes away, and a queue between
// a producer and a consumer.
#include <gtest/gtest.h>

#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "modem_fixture.h"
#include "wanmodem/pktio.h"
#include "wanmodem/vepkt.h"
#include "wanmodem/vqueue.h"
#include "wanmodem/wabs.h"

namespace {

std::atomic<int> gDispatched{0};

void countDispatch(uint16_t, uint16_t, void*) {
    ++gDispatched;
}

class ModemThreads : public modemtest::ModemTest {};

TEST_F(ModemThreads, ConcurrentRequestsWithEventsAndLogs) {
    gDispatched = 0;
    vepkt_set_default_event_callback(countDispatch);
    vepkt_set_default_log_callback(countDispatch);
    sim().answerCommand(31, {0x05, 0x00});
    std::atomic<int> ok{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                uint16_t out = 0;
                if (vepkt_request_vesk_0_16(31, &out) == VEPKT_OK && out == 5) ++ok;
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        sim().sendEvents({0x20, 0x8C, 0, 0});
        sim().sendLog(0x050, {1, 2, 3, 4});
        // Spreads the events over the callers' requests, so the two meet.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(ok.load(), 40);
    EXPECT_TRUE(testwait::until([] { return gDispatched >= 40; }));
}

// The logging thread and the dispatch thread together, from open to close.
TEST(WabsThreads, EventsWhileTheLoggingThreadRuns) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("wanmodem_tsan_" + std::to_string(getpid()));
    fs::create_directories(root / "var/local/wan/debug");
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    modemsim::ModemSim sim;
    modemtest::putDefaultAnswers(sim);
    for (uint16_t c : {3, 5}) sim.answerCommand(c, {});
    sim.answerCommand(4, {0});
    sim.answerCommand(29, modemsim::Bytes(640, 0));
    sim.answerCommand(7, {0});
    modemsim::Bytes common(252, 0);
    common[41] = 1;
    sim.answerCommand(8, common);
    sim.answerCommand(9, modemsim::Bytes(396, 0));
    sim.answerCommand(16, modemsim::Bytes(8, 0));
    setenv(WABS_DIAG_PORT_SETTING, sim.path().c_str(), 1);
    wabs_set_log_mask(0xFFFFFFFF);
    ASSERT_EQ(wabs_open(), WABS_OK);
    for (int i = 0; i < 5; ++i) {
        sim.sendEvents({0x01, 0xAC, 0, 0, static_cast<uint8_t>(i % 2 ? 0x11 : 0x01)});
        sim.sendEvents({0x05, 0x8C, 0, 0});
        // Spreads the events over the logging thread's run, so the two meet.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    wabs_close();
    wabs_set_log_mask(0);
    unsetenv(WABS_DIAG_PORT_SETTING);
    unsetenv("QZ_TEST_ROOT");
    fs::remove_all(root);
}

void ignorePacket(uint8_t*, int32_t, void*) {}

// Callers keep writing while the device hangs up and the reader closes the port: no write may
// go to the descriptor while it is being closed.
TEST(PktioThreads, WritesWhileTheDeviceGoesAway) {
    termios tio{};
    cfmakeraw(&tio);
    int master = -1;
    int slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, &tio, nullptr), 0);
    ASSERT_EQ(pktio_init(name, ignorePacket, nullptr), 0);
    close(slave);
    // Each writer writes once while the device is there, then, once it has hung up, writes
    // until a write fails: those writes meet the reader closing the port.
    constexpr int kWriters = 4;
    std::atomic<int> writing{0};
    std::atomic<bool> hungUp{false};
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t) {
        writers.emplace_back([&writing, &hungUp, &failed] {
            const uint8_t byte = 0x42;
            if (pktio_send_raw_packet(&byte, 1) == 0) ++writing;
            while (!hungUp.load()) std::this_thread::yield();
            if (testwait::untilStepping([&byte] { return pktio_send_raw_packet(&byte, 1) != 0; },
                                        [] { std::this_thread::yield(); }))
                ++failed;
        });
    }
    testwait::until([&] { return writing.load() == kWriters; }, testwait::kHangGuard,
                    std::chrono::milliseconds(1));
    EXPECT_EQ(writing.load(), kWriters);
    close(master);
    hungUp = true;
    for (std::thread& t : writers) t.join();
    pktio_shutdown();
    const uint8_t byte = 1;
    EXPECT_EQ(pktio_send_raw_packet(&byte, 1), 1);
    EXPECT_EQ(failed.load(), kWriters);
}

TEST(QueueThreads, ProducerAndConsumer) {
    vqueue* q = q_create(sizeof(int), 4);
    std::thread consumer([q] {
        int expected = 0;
        int v = 0;
        while (q_get(q, &v, 0, -1) == Q_OK && v >= 0) {
            EXPECT_EQ(v, expected);
            ++expected;
        }
        EXPECT_EQ(expected, 1000);
        EXPECT_EQ(q_get(q, &v, 0, -1), Q_CANCELLED);
    });
    for (int i = 0; i <= 1000;) {
        const int v = i == 1000 ? -1 : i;
        if (q_add(q, &v, sizeof v) == Q_OK) {
            ++i;
        } else {
            std::this_thread::yield();
        }
    }
    q_cancel(q);
    consumer.join();
    q_destroy(q);
}

}  // namespace

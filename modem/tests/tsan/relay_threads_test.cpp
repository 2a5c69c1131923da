// The diagnostic relay's port closing on its own thread while another thread copies modem bytes
// to it: no write may use the descriptor the relay thread closes.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestWait.h"
#include "modem_fixture.h"
#include "wanmodem/relay.h"

namespace {

class RelayThreads : public modemtest::ModemTest {
  protected:
    // Waits for a log line holding one of the needles.
    bool waitForLog(std::initializer_list<const char*> needles) {
        return testwait::until(
            [&] {
                for (const char* n : needles)
                    if (logged(n)) return true;
                return false;
            },
            testwait::kHangGuard, std::chrono::milliseconds(10));
    }
};

TEST_F(RelayThreads, WritesWhileThePortGoesAway) {
    // The close and a copy meet only sometimes: a few rounds make a race plain.
    for (int round = 0; round < 4; ++round) {
        syslogcap::clear();
        int master = -1, slave = -1;
        char name[256];
        termios tio{};
        cfmakeraw(&tio);
        ASSERT_EQ(openpty(&master, &slave, name, &tio, nullptr), 0);
        ASSERT_EQ(relay_start(name), 0);
        close(slave);  // only the relay holds the tool's side now
        std::atomic<bool> stop{false}, toolGone{false};
        std::atomic<int> sent{0};
        std::thread tool([&] {  // the tool reads what the relay copies until it goes away
            char buffer[4096];
            while (!toolGone) {
                pollfd p{master, POLLIN, 0};
                if (poll(&p, 1, 10) > 0 && read(master, buffer, sizeof buffer) < 0) break;
            }
        });
        std::thread writer([&] {
            const uint8_t bytes[4] = {1, 2, 3, 0x7E};
            while (!stop) {
                diag_send_to_relay(bytes, sizeof bytes);
                ++sent;
            }
        });
        EXPECT_TRUE(testwait::untilStepping([&] { return sent >= 100; },
                                            [] { std::this_thread::yield(); }));
        toolGone = true;
        tool.join();
        close(master);  // the tool goes away: the relay thread closes its port
        EXPECT_TRUE(waitForLog({"relay_read_err", "relay_eof"}));
        stop = true;
        writer.join();
        EXPECT_EQ(relay_stop(), 0);
    }
    EXPECT_EQ(diag_send_to_relay(reinterpret_cast<const uint8_t*>("x"), 1), 0);  // no port
}

}  // namespace

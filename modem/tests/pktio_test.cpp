// Serial packet I/O on a bare pseudo-terminal: frames in pieces, several frames in one read,
// overlong frames, the extra flag after whole 64-byte frames, and the device going away.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "modem_sim.h"
#include "syslogcap.h"
#include "vesk_internal.h"
#include "wanmodem/pktio.h"

namespace {

// Runs the packet layer on the slave end of a pseudo-terminal while the test plays the device on
// the master end. Received packets arrive through a callback that stores them in a shared vector,
// and the end of the reader is counted through a second callback; the tests poll both with a time
// limit. Sent frames are read back from the master and compared byte for byte. The last test needs
// no terminal and drives writeAll over a pipe.
std::mutex gPacketsMutex;
std::vector<modemsim::Bytes> gPackets;
std::atomic<int> gShutdowns{0};

void collect(uint8_t* packet, int32_t length, void*) {
    // The bytes are copied, so the tests do not rely on the packet buffer after the callback
    // returns.
    std::lock_guard lock(gPacketsMutex);
    gPackets.emplace_back(packet, packet + length);
}

void countShutdown(void*) {
    ++gShutdowns;
}

class PktioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        termios tio{};
        // Raw mode keeps the terminal from echoing or translating bytes, which would change binary
        // frames.
        cfmakeraw(&tio);
        char name[256];
        ASSERT_EQ(openpty(&master_, &slave_, name, &tio, nullptr), 0);
        {
            // The globals outlive each test. They are reset, and the shutdown callback is set,
            // before pktio_init, because packets or a hang-up may be reported as soon as the port
            // is open.
            std::lock_guard lock(gPacketsMutex);
            gPackets.clear();
        }
        gShutdowns = 0;
        pktio_set_shutdown_callback(countShutdown, nullptr);
        ASSERT_EQ(pktio_init(name, collect, nullptr), 0);
    }
    void TearDown() override {
        // The library is shut down before the terminal is closed, so the reader does not see a
        // device going away during clean-up.
        pktio_shutdown();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    void put(const modemsim::Bytes& bytes) {
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its
        // own checks.
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::vector<modemsim::Bytes> waitPackets(size_t n) {
        // Each check takes and releases the mutex itself, so the lock below does not collide with
        // it. After a time-out the packets that did arrive are returned, and callers must check
        // the size first.
        testwait::until([n] {
            std::lock_guard lock(gPacketsMutex);
            return gPackets.size() >= n;
        });
        std::lock_guard lock(gPacketsMutex);
        return gPackets;
    }
    // What the device side got from the writes before this call, at least `length` bytes: a
    // marker byte written after them comes last, so nothing they wrote is still on its way.
    modemsim::Bytes readWritten(size_t length) {
        const uint8_t marker = 0x55;
        modemsim::Bytes got;
        if (pktio_send_raw_packet(&marker, 1) != 0) return got;
        // Both conditions are needed: a marker value inside the first `length` bytes must not end
        // the wait, and surplus bytes before the marker are still collected, so an unexpected
        // extra flag shows up in the comparison.
        testwait::untilStepping([&] { return got.size() > length && got.back() == marker; },
                                [&] {
                                    pollfd p{master_, POLLIN, 0};
                                    // The short poll keeps the read from blocking, so the time
                                    // limit of the wait can take effect.
                                    if (poll(&p, 1, 20) <= 0) return;
                                    uint8_t buf[512];
                                    const ssize_t n = read(master_, buf, sizeof buf);
                                    if (n > 0) got.insert(got.end(), buf, buf + n);
                                });
        if (!got.empty() && got.back() == marker) got.pop_back();
        return got;
    }
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(PktioTest, SplitAndJoinedFramesAreDeliveredWhole) {
    // The payload includes the flag value 0x7E, so it also checks that an escaped flag does not
    // end the frame early.
    const modemsim::Bytes a = modemsim::frame({1, 2, 3, 0x7E});
    const modemsim::Bytes b = modemsim::frame({4, 5});
    put(modemsim::Bytes(a.begin(), a.begin() + 3));
    ASSERT_TRUE(modemsim::waitTerminalRead(slave_));  // the split falls between two reads
    modemsim::Bytes rest(a.begin() + 3, a.end());
    rest.insert(rest.end(), b.begin(), b.end());
    put(rest);
    const auto got = waitPackets(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (modemsim::Bytes{1, 2, 3, 0x7E}));
    EXPECT_EQ(got[1], (modemsim::Bytes{4, 5}));
}

TEST_F(PktioTest, OverlongFrameIsDroppedAndTheNextDelivered) {
    syslogcap::clear();
    modemsim::Bytes big = modemsim::frame(modemsim::Bytes(2100, 0x11));
    big.insert(big.end(), {9, 9});
    const modemsim::Bytes next = modemsim::frame({9, 9});
    // The frame goes in ahead of the two loose 9s, which the resize then removes. What is sent is
    // the overlong frame followed directly by the short one, so the decoder has to find its place
    // again at the flag.
    big.insert(big.end() - 2, next.begin(), next.end());
    big.resize(big.size() - 2);
    put(big);
    const auto got = waitPackets(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (modemsim::Bytes{9, 9}));
    bool warned = false;
    for (const std::string& t : syslogcap::texts()) {
        warned |= t.find("W vlib:hdlcdec:status=2:bad HDLC decode") != std::string::npos;
    }
    EXPECT_TRUE(warned);
}

TEST_F(PktioTest, WholeUsbPacketFramesGetAnExtraFlag) {
    // 61 plain bytes frame to 64 bytes, 62 to 65, 125 to 128.
    for (const auto& [n, extra] :
         {std::pair{61, true}, std::pair{62, false}, std::pair{125, true}, std::pair{60, false}}) {
        // Two check bytes and the closing flag add 3 to the length, so 60 gives 63 and needs
        // nothing more. A USB bulk transfer ends with a short packet; a frame that fills its
        // 64-byte packets exactly gets one more flag, which a receiver reads as an empty frame.
        const modemsim::Bytes packet(static_cast<size_t>(n), 0x21);
        ASSERT_EQ(pktio_send_packet(packet.data(), n), 0);
        modemsim::Bytes want = modemsim::frame(packet);
        if (extra) want.push_back(0x7E);
        const modemsim::Bytes got = readWritten(want.size());
        EXPECT_EQ(got, want) << n;
    }
}

TEST_F(PktioTest, DeviceGoneEndsTheReaderOnce) {
    close(master_);
    // Keeps TearDown from closing the same descriptor number twice.
    master_ = -1;
    ASSERT_TRUE(testwait::until([] { return gShutdowns > 0; }));
    EXPECT_EQ(gShutdowns.load(), 1);
    const uint8_t byte = 1;
    EXPECT_EQ(pktio_send_raw_packet(&byte, 1), 1);  // the descriptor is closed
    // A shutdown after the reader has ended by itself must not report the end again, and TearDown
    // calls it once more.
    pktio_shutdown();
    EXPECT_EQ(gShutdowns.load(), 1);
}

// The handler does nothing but has to exist: by default SIGUSR1 ends the process, and an ignored
// signal would not interrupt the write.
void noteSignal(int) {}

TEST(PktioWrites, ShortWritesAreCompleted) {
    // A signal that arrives while a large write blocks cuts it short; the rest must follow.
    struct sigaction sa {};
    sa.sa_handler = noteSignal;  // no SA_RESTART
    struct sigaction old {};
    sigaction(SIGUSR1, &sa, &old);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Four MiB is far more than a pipe holds by default, so the writer blocks until the loop below
    // drains it.
    std::vector<uint8_t> data(4 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread writer([&] {
        ok = wanmodem::writeAll(fds[1], data.data(), static_cast<int32_t>(data.size()));
        done = true;
    });
    std::vector<uint8_t> got;
    uint8_t buf[4096];
    while (got.size() < data.size()) {
        // One signal goes out before each read of at most 4096 bytes, so the writer is interrupted
        // many times. The thread is joined only after the loop, which keeps its handle valid here.
        if (!done) pthread_kill(writer.native_handle(), SIGUSR1);
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    // The join also makes the plain bool `ok` readable without a lock.
    writer.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(got == data);
    close(fds[0]);
    close(fds[1]);
    sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace

// The byte queue: capacity, reads with a minimum, hang-up, producer corrections, poll
// descriptors, the stream device, header checks and a producer in another process.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "audioshm.h"
#include "shm_test_support.h"

namespace {

// Exercises the byte queue through one shared mapping, and in the last test through a second one
// opened by a child process. A read takes a minimum and a maximum and waits until the minimum is
// there or a hang-up ends the stream; a write larger than the free space goes in as the reader
// makes room. make() creates and opens the queue and leaves it in q_, which TearDown closes before
// deleting the name. make() overwrites q_, so a test replacing an open queue closes it first.
class ShmQFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        g_vexo33_log_mask = 0xfff0000;
        syslogcap::clear();
        name_ = shmTestName("q");
    }
    void TearDown() override {
        if (q_) ShmQClose(q_);
        ShmQDelete(name_.c_str());
    }
    CircQueue* make(unsigned capacity) {
        EXPECT_EQ(ShmQCreate(name_.c_str(), capacity), 0);
        q_ = ShmQOpen(name_.c_str());
        return q_;
    }
    std::string name_;
    CircQueue* q_ = nullptr;
};

TEST_F(ShmQFixture, CapacityMinimumReadsAndHangUp) {
    CircQueue* q = make(10);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(ShmQCreate(name_.c_str(), 10), -1);
    EXPECT_TRUE(shmLogged("reason=shmAlreadyExists"));
    EXPECT_EQ(ShmQCapacity(q), 10);
    EXPECT_EQ(ShmQWrite(q, "0123456789", 10), 10);
    EXPECT_EQ(ShmQSpaceAvail(q), 0);
    EXPECT_EQ(ShmQWaitForAvailWrite(q, 1, 0), 0);  // the 11th byte would wait
    char out[100];
    // With a minimum of 1 the read returns the 10 bytes at hand instead of waiting for 100.
    EXPECT_EQ(ShmQRead(q, out, 1, 100), 10);
    EXPECT_EQ(std::string(out, 10), "0123456789");
    std::string thirty(30, 'x');
    ShmQClose(q);
    ShmQDelete(name_.c_str());
    q = make(64);
    // Wraps the ring: positions start near its end.
    EXPECT_EQ(ShmQWrite(q, thirty.data(), 30), 30);
    EXPECT_EQ(ShmQRead(q, out, 30, 30), 30);
    // Bytes 30 to 69 of the stream run past the end of a queue made for 64, so the text matches
    // only if both the write and the read carry on correctly at the start.
    EXPECT_EQ(ShmQWrite(q, "abcdefghijklmnopqrstuvwxyz0123456789ABCD", 40), 40);
    EXPECT_EQ(ShmQRead(q, out, 1, 100), 40);
    EXPECT_EQ(std::string(out, 40), "abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    ShmQHangUp(q, 3);
    // The first hang-up type stays: the later 5 does not replace the 3.
    ShmQHangUp(q, 5);
    EXPECT_EQ(ShmQGetHangUpType(q), 3);
    EXPECT_EQ(ShmQIsHungUp(q), 1);
    // On an empty queue that is hung up, the read returns 0 although its minimum of 1 is not met.
    EXPECT_EQ(ShmQRead(q, out, 1, 100), 0);
    EXPECT_EQ(ShmQWrite(q, "a", 1), -1);
    EXPECT_EQ(ShmQWaitForAvailWrite(q, 1, 0), -1);
    EXPECT_EQ(ShmQIsHungUp(nullptr), -1);
    EXPECT_EQ(ShmQDataAvail(nullptr), -1);
}

TEST_F(ShmQFixture, ProducerCorrections) {
    CircQueue* q = make(100);
    std::string sixty(60, 'y');
    ASSERT_EQ(ShmQWrite(q, sixty.data(), 60), 60);
    // Asks for 50 bytes back but must leave 20 unread: of 60, only 40 can go.
    EXPECT_EQ(ShmQWriteRewind(q, 50, 20), 40u);
    EXPECT_EQ(ShmQDataAvail(q), 20);
    // The queue is already down to the 20 bytes to be kept, so nothing more is taken back.
    EXPECT_EQ(ShmQWriteRewind(q, 50, 20), 0u);
    EXPECT_EQ(ShmQDiscardData(q), 20);
    EXPECT_EQ(ShmQDataAvail(q), 0);
    // The return type is unsigned, so the error value is the largest unsigned number and a test
    // for less than zero would miss it.
    EXPECT_EQ(ShmQWriteRewind(nullptr, 1, 0), static_cast<unsigned>(-1));
}

TEST_F(ShmQFixture, WriterWaitsForSpaceAndPollFollowsThreshold) {
    CircQueue* q = make(8);
    ShmQPoll* poll = ShmQPollCreate(q, 1, 0);
    ASSERT_NE(poll, nullptr);
    ShmQPollSetThreshold(poll, 4);
    struct pollfd p = {ShmQPollGetFd(poll), POLLIN, 0};
    ASSERT_EQ(ShmQWrite(q, "ab", 2), 2);
    // Below the threshold. The poll thread shows nothing once it has looked and let it be, so it
    // is given a while to.
    EXPECT_EQ(::poll(&p, 1, 100), 0);
    // Two of 8 bytes are taken, so 10 more cannot fit at once. The write blocks until the read
    // below frees space and therefore needs a thread of its own.
    std::thread producer([q] { EXPECT_EQ(ShmQWrite(q, "cdefghijkl", 10), 10); });
    EXPECT_EQ(::poll(&p, 1, kShmGuardMs), 1);
    ShmQPollAckFd(poll);
    char out[12];
    // The minimum of 12 exceeds the capacity of 8, so the read has to take bytes in portions while
    // the producer refills the queue.
    EXPECT_EQ(ShmQRead(q, out, 12, 12), 12);
    producer.join();
    EXPECT_EQ(std::string(out, 12), "abcdefghijkl");
    ShmQPollDestroy(poll);
}

TEST_F(ShmQFixture, StreamDevice) {
    CircQueue* q = make(1000);
    Shm::ShmqIOStreamDevice device(Shm::ShmqIOStreamDevice::ParamsHack{q, 0});
    std::string block(600, 'z');
    EXPECT_EQ(device.write(block.data(), 600), 600);
    EXPECT_EQ(device.write(block.data(), 600), -1);  // no room and no waiting
    char out[1000];
    // The 600 bytes waiting exceed the device's minimum of 400, so the read returns them without
    // waiting for 1000.
    EXPECT_EQ(device.read(out, 1000), 600);
    ShmQHangUp(q, 1);
    // The queue is empty and hung up, so ShmQRead gives 0, which the device turns into -1.
    EXPECT_EQ(device.read(out, 1000), -1);
}

TEST_F(ShmQFixture, DamagedHeadersAreRefused) {
    const struct {
        const char* what;
        std::function<void(CircQueue*)> damage;
    } cases[] = {
        {"total size above the object", [](CircQueue* h) { h->total_size += 100; }},
        {"ring elsewhere", [](CircQueue* h) { h->ring_offset = 0; }},
        {"ring larger than the object", [](CircQueue* h) { h->ring_size = 1000; }},
        {"write position outside the ring", [](CircQueue* h) { h->write_pos = 17; }},
        {"read position outside the ring", [](CircQueue* h) { h->read_pos = 99; }},
    };
    for (const auto& c : cases) {
        ShmQDelete(name_.c_str());
        ASSERT_EQ(ShmQCreate(name_.c_str(), 16), 0);
        int fd = shm_open(name_.c_str(), O_RDWR, 0);
        auto* h = static_cast<CircQueue*>(
            mmap(nullptr, sizeof(CircQueue), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        c.damage(h);
        munmap(h, sizeof(CircQueue));
        close(fd);
        EXPECT_EQ(ShmQOpen(name_.c_str()), nullptr) << c.what;
    }
    // Positions damaged after opening are caught on use.
    ShmQDelete(name_.c_str());
    q_ = make(16);
    ASSERT_NE(q_, nullptr);
    // Removing the name leaves the existing mapping usable, so the checks below still work on q_.
    ShmQDelete(name_.c_str());
    q_->write_pos = 5000;
    char out[4];
    EXPECT_EQ(ShmQDataAvail(q_), -1);
    // The read reports the damaged position as 0, the same value as an ended stream, while the
    // other two calls return -1.
    EXPECT_EQ(ShmQRead(q_, out, 0, 4), 0);
    EXPECT_EQ(ShmQWrite(q_, "abcd", 4), -1);
    q_->write_pos = 0;
}

TEST_F(ShmQFixture, ProducerInAnotherProcess) {
    // Room for two frames of 960 two-byte samples. The 25 frames make 48000 bytes, so the child
    // has to wait for the reader along the way.
    CircQueue* q = make(1920 * 2);
    ASSERT_NE(q, nullptr);
    std::string name = name_;
    int status = -1;
    // shmRunPeer returns only when the child has ended, and the child cannot finish until this
    // thread reads, so running it here would deadlock.
    std::thread parent([&] {
        status = shmRunPeer([name] {
            CircQueue* pq = ShmQOpen(name.c_str());
            if (!pq) return 1;
            std::vector<int16_t> frame(960);
            for (uint32_t f = 0; f < 25; ++f) {
                for (uint32_t i = 0; i < 960; ++i) frame[i] = shmTestSample(f * 960 + i);
                if (ShmQWrite(pq, reinterpret_cast<char*>(frame.data()), 1920) != 1920) return 2;
            }
            // Ends the parent's loop: without it the read after the last byte would wait for more.
            ShmQHangUp(pq, 1);
            ShmQClose(pq);
            return 0;
        });
    });
    std::vector<int16_t> all(25 * 960 + 10);
    size_t got = 0;
    for (;;) {
        // A read may end inside a frame or even inside a sample, which is why the offset is
        // counted in bytes.
        int n = ShmQRead(q, reinterpret_cast<char*>(all.data()) + got, 1, 1920);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    parent.join();
    EXPECT_EQ(status, 0);
    ASSERT_EQ(got, 25u * 1920u);
    for (uint32_t i = 0; i < 25 * 960; ++i) ASSERT_EQ(all[i], shmTestSample(i)) << i;
}

}  // namespace

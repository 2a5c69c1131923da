// Waits that could never end: a peer that dies holding a shared lock, and a writer asking the
// queue for more room than it has. Each check runs in a child under an alarm, so a hang fails it.
#include <signal.h>

#include <string>

#include "audioshm.h"
#include "shm_test_support.h"

namespace {

// Runs body in a child that is killed when the hang guard runs out; its exit status, 100 when
// killed.
int shmRunGuarded(const std::function<int()>& body) {
    return shmRunPeer([&body] {
        alarm(static_cast<unsigned>(testwait::kHangGuard.count()));
        return body();
    });
}

// A peer process that takes the lock and dies without releasing it.
int dieHolding(pthread_mutex_t* mutex) {
    return shmRunPeer([mutex] {
        pthread_mutex_lock(mutex);
        return 0;
    });
}

class ShmDeadPeer : public ::testing::Test {
  protected:
    void SetUp() override {
        g_vexo33_log_mask = 0xfff0000;
        syslogcap::clear();
        name_ = shmTestName("dead");
    }
    void TearDown() override {
        ShmQDelete(name_.c_str());
        ShmbufDelete(name_.c_str());
    }
    std::string name_;
};

TEST_F(ShmDeadPeer, QueueLockOfADeadPeerIsTakenOver) {
    ASSERT_EQ(ShmQCreate(name_.c_str(), 64), 0);
    CircQueue* q = ShmQOpen(name_.c_str());
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(dieHolding(&q->mutex), 0);
    EXPECT_EQ(shmRunGuarded([q] {
                  if (ShmQWrite(q, "abcd", 4) != 4) return 1;
                  char out[4];
                  if (ShmQRead(q, out, 4, 4) != 4) return 2;
                  if (ShmQWaitForAvailWrite(q, 8, -1) != 64) return 3;
                  return 0;
              }),
              0);
    // A second death after the recovery is taken over the same way.
    ASSERT_EQ(dieHolding(&q->mutex), 0);
    EXPECT_EQ(shmRunGuarded(
                  [q] { return ShmQWrite(q, "xy", 2) == 2 && ShmQDiscardData(q) == 2 ? 0 : 1; }),
              0);
    ShmQClose(q);
}

TEST_F(ShmDeadPeer, BufferLockOfADeadPeerIsTakenOver) {
    ASSERT_EQ(ShmbufCreate(name_.c_str(), 4, 8), 0);
    ShmbufHandle* reader = ShmbufOpen(name_.c_str(), SHMBUF_READER);
    ShmbufHandle* writer = ShmbufOpen(name_.c_str(), SHMBUF_WRITER);
    ASSERT_TRUE(reader && writer);
    ShmbufReadStart(reader, 0);
    ASSERT_EQ(dieHolding(&reader->cb->mutex), 0);
    EXPECT_EQ(shmRunGuarded([reader, writer] {
                  if (ShmbufWrite(writer, "abcd", 1) != 1) return 1;
                  char out[4];
                  if (ShmbufReadWait(reader, out, 1, 500) != 1) return 2;
                  return ShmbufReadWait(reader, out, 1, 50) == 0 ? 0 : 3;
              }),
              0);
    ShmbufClose(reader);
    ShmbufClose(writer);
}

TEST_F(ShmDeadPeer, WaitingForMoreThanTheCapacityIsRefused) {
    ASSERT_EQ(ShmQCreate(name_.c_str(), 10), 0);
    CircQueue* q = ShmQOpen(name_.c_str());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(shmRunGuarded([q] {
                  if (ShmQWaitForAvailWrite(q, 11, -1) != -1) return 1;
                  return shmLogged("reason=lengthAboveCapacity") ? 0 : 2;
              }),
              0);
    // Up to the capacity the wait still works, and a bounded or no wait still answers the space.
    EXPECT_EQ(ShmQWaitForAvailWrite(q, 10, -1), 10);
    EXPECT_EQ(ShmQWaitForAvailWrite(q, 11, 0), 10);
    EXPECT_EQ(ShmQWaitForAvailWrite(q, 11, 20), 10);
    Shm::ShmqIOStreamDevice device(q);
    std::string block(11, 'z');
    EXPECT_EQ(
        shmRunGuarded([&device, &block] { return device.write(block.data(), 11) == -1 ? 0 : 1; }),
        0);
    ShmQClose(q);
}

}  // namespace

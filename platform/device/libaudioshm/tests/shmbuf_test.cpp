// The message buffer: geometry, falling behind, reader positions, waits, poll descriptors,
// header checks and a writer in another process.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <chrono>
#include <vector>

#include "audioshm.h"
#include "shm_test_support.h"

namespace {

// Exercises the message buffer through writer and reader handles opened on the same named object.
// A reader keeps its own position, counted in messages since creation, and does not hold the
// writer back: once it lags by more than the capacity, its calls return -2 until it is
// repositioned. The fixture gives each test a fresh name and deletes the object afterwards, even
// when an ASSERT has left the test early. Handles are closed by the test bodies.
class ShmbufFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        g_vexo33_log_mask = 0xfff0000;
        syslogcap::clear();
        name_ = shmTestName("buf");
    }
    void TearDown() override { ShmbufDelete(name_.c_str()); }
    std::string name_;
};

// Consecutive values, so that a single value read back tells which message it was.
std::vector<uint64_t> shmbufSeq(uint64_t from, int n) {
    std::vector<uint64_t> v;
    for (int i = 0; i < n; ++i) v.push_back(from + i);
    return v;
}

TEST_F(ShmbufFixture, GeometryAndFallingBehind) {
    ASSERT_EQ(ShmbufCreate(name_.c_str(), 8, 4), 0);
    EXPECT_EQ(ShmbufCreate(name_.c_str(), 8, 4), -10);
    struct stat st;
    int fd = shm_open(name_.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    // A buffer created for 4 messages of 8 bytes holds five slots, 8 * 5 = 40 bytes of data,
    // beside the header.
    EXPECT_EQ(st.st_size, static_cast<off_t>(8 * 5 + sizeof(_SharedBuf_t)));
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    ShmbufHandle* writer = ShmbufOpen(name_.c_str(), SHMBUF_WRITER);
    ShmbufHandle* reader = ShmbufOpen(name_.c_str(), SHMBUF_READER);
    ASSERT_TRUE(writer && reader);
    EXPECT_EQ(ShmbufWrite(reader, nullptr, 0), -10);  // not a writer
    EXPECT_EQ(ShmbufGetMsgSize(reader), 8);
    auto four = shmbufSeq(1, 4);
    ASSERT_EQ(ShmbufWrite(writer, four.data(), 4), 4);
    std::vector<uint64_t> out(8);
    EXPECT_EQ(ShmbufRead(reader, out.data(), 8), 4);
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[3], 4u);
    auto five = shmbufSeq(5, 5);
    ASSERT_EQ(ShmbufWrite(writer, five.data(), 5), 5);
    // The reader stands at 4 and the writer has moved to 9. A lag of 5 exceeds the capacity of 4,
    // so both calls report the loss instead of a count.
    EXPECT_EQ(ShmbufDataAvail(reader), -2);
    EXPECT_EQ(ShmbufRead(reader, out.data(), 8), -2);
    // 10 written so far minus 1: the reader recovers at 9 and gets the last message.
    EXPECT_EQ(ShmbufReadStart(reader, 1), 8u);
    EXPECT_EQ(ShmbufRead(reader, out.data(), 8), 1);
    // Nine messages were written, numbered 0 to 8 with values 1 to 9. One back from 9 is number 8,
    // which holds the value 9.
    EXPECT_EQ(out[0], 9u);
    uint64_t seq = 0;
    EXPECT_EQ(ShmbufGetReaderSeqNum(reader, &seq), 0);
    EXPECT_EQ(seq, 9u);
    // Position 2 lies 7 behind the writer's 9, further than the 4 messages a reader may lag.
    EXPECT_EQ(ShmbufSetReaderSeqNum(reader, 2), -2);
    EXPECT_TRUE(shmLogged("reason=NewSeqnumOutofRange"));
    EXPECT_EQ(ShmbufSetReaderSeqNum(writer, 2), -10);
    EXPECT_EQ(ShmbufGetWriterSeqNum(reader, &seq), 0);
    EXPECT_EQ(seq, 9u);
    EXPECT_EQ(ShmbufRead(reader, nullptr, 1), -1);
    ShmbufClose(writer);
    ShmbufClose(reader);
}

TEST_F(ShmbufFixture, ReadStartPlacesTheReaderBack) {
    ASSERT_EQ(ShmbufCreate(name_.c_str(), 8, 16), 0);
    ShmbufHandle* writer = ShmbufOpen(name_.c_str(), SHMBUF_WRITER);
    ShmbufHandle* reader = ShmbufOpen(name_.c_str(), SHMBUF_READER);
    auto ten = shmbufSeq(0, 10);
    ASSERT_EQ(ShmbufWrite(writer, ten.data(), 10), 10);
    EXPECT_EQ(ShmbufReadStart(reader, 2), 8u);
    std::vector<uint64_t> out(4);
    ASSERT_EQ(ShmbufRead(reader, out.data(), 4), 2);
    EXPECT_EQ(out[0], 8u);
    EXPECT_EQ(out[1], 9u);
    // Going back further than the history reaches stops at 0 instead of wrapping below it; all ten
    // messages still fit in the 16 slots.
    EXPECT_EQ(ShmbufReadStart(reader, 100), 0u);
    ShmbufClose(writer);
    ShmbufClose(reader);
}

TEST_F(ShmbufFixture, ReadWaitTimesOutAndPollSignals) {
    ASSERT_EQ(ShmbufCreate(name_.c_str(), 4, 8), 0);
    ShmbufHandle* reader = ShmbufOpen(name_.c_str(), SHMBUF_READER);
    ShmbufHandle* writer = ShmbufOpen(name_.c_str(), SHMBUF_WRITER);
    uint32_t out[4];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ShmbufReadWait(reader, out, 2, 50), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    // The read waited out its time; the upper bound only catches a hang.
    EXPECT_GE(ms, 45);
    EXPECT_LT(ms, 30000);
    // A negative timeout is an error here, while ShmQWaitForAvailWrite accepts -1.
    EXPECT_EQ(ShmbufReadWait(reader, out, 2, -1), -1);

    ShmbufPoll* poll = ShmbufPollCreate(reader, 0);
    ASSERT_NE(poll, nullptr);
    struct pollfd p = {ShmbufPollGetFd(poll), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    uint32_t msg[2] = {7, 8};
    ASSERT_EQ(ShmbufWrite(writer, msg, 2), 2);
    // This poll may wait, so the test does not depend on the descriptor being readable the moment
    // the write returns.
    EXPECT_EQ(::poll(&p, 1, kShmGuardMs), 1);
    ShmbufPollAckFd(poll);
    // Acknowledging clears the descriptor although both messages are still unread, so a quiet
    // descriptor does not mean an empty buffer. The read below still gets them without waiting.
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    EXPECT_EQ(ShmbufReadWait(reader, out, 2, 0), 2);
    EXPECT_EQ(out[1], 8u);
    ShmbufPollDestroy(poll);
    ShmbufClose(writer);
    ShmbufClose(reader);
}

TEST_F(ShmbufFixture, DamagedHeadersAreRefusedAtOpening) {
    ASSERT_EQ(ShmbufCreate(name_.c_str(), 8, 4), 0);
    // Each case spoils one property of a sound buffer of 4 messages of 8 bytes. Its slots run from
    // 0 to 4, so a write slot of 5 is the first one outside, and 1000 slots would need 8000 bytes
    // where 40 exist.
    const struct {
        const char* what;
        std::function<void(_SharedBuf_t*)> damage;
        off_t truncateTo;  // -1: keep
    } cases[] = {
        {"total size above the object", [](_SharedBuf_t* h) { h->total_size += 4096; }, -1},
        {"object shorter than its header says", [](_SharedBuf_t*) {}, 60},
        {"zero message size", [](_SharedBuf_t* h) { h->msg_size = 0; }, -1},
        {"slots beyond the object", [](_SharedBuf_t* h) { h->num_slots = 1000; }, -1},
        {"write slot outside the ring", [](_SharedBuf_t* h) { h->wr_slot = 5; }, -1},
        {"first slot elsewhere", [](_SharedBuf_t* h) { h->first_slot = 8; }, -1},
    };
    for (const auto& c : cases) {
        // Starting afresh keeps one case's damage out of the next; creating over an existing name
        // would fail with -10.
        ShmbufDelete(name_.c_str());
        ASSERT_EQ(ShmbufCreate(name_.c_str(), 8, 4), 0);
        int fd = shm_open(name_.c_str(), O_RDWR, 0);
        size_t size = sizeof(_SharedBuf_t) + 40;
        auto* h = static_cast<_SharedBuf_t*>(
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        c.damage(h);
        munmap(h, size);
        if (c.truncateTo >= 0) {
            ASSERT_EQ(ftruncate(fd, c.truncateTo), 0);
        }
        close(fd);
        ShmbufHandle* handle = ShmbufOpen(name_.c_str(), SHMBUF_READER);
        EXPECT_EQ(handle, nullptr) << c.what;
        ShmbufClose(handle);
    }
}

TEST_F(ShmbufFixture, WriterInAnotherProcess) {
    constexpr int kMsg = 160 * 2;  // 10 ms of 16 kHz mono
    // 64 slots hold all 50 messages, so the writer cannot lap the reader however slowly it runs.
    ASSERT_EQ(ShmbufCreate(name_.c_str(), kMsg, 64), 0);
    ShmbufHandle* reader = ShmbufOpen(name_.c_str(), SHMBUF_READER);
    ASSERT_NE(reader, nullptr);
    // Fixes the reader at position 0 before the fork, so that none of the child's messages is
    // missed.
    ShmbufReadStart(reader, 0);
    std::string name = name_;
    pid_t pid = fork();
    // The child reports through its exit status, because a failed assertion in it would not reach
    // the parent's results. _exit also skips the exit handlers inherited from the parent.
    if (pid == 0) {
        ShmbufHandle* w = ShmbufOpen(name.c_str(), SHMBUF_WRITER);
        if (!w) _exit(1);
        std::vector<int16_t> msg(kMsg / 2);
        for (uint32_t m = 0; m < 50; ++m) {
            // Sample numbers run on across messages, message 3 starting at 480, so a lost or
            // repeated message shows up in the final comparison.
            for (uint32_t i = 0; i < msg.size(); ++i) msg[i] = shmTestSample(m * 160 + i);
            if (ShmbufWrite(w, msg.data(), 1) != 1) _exit(2);
            // Pauses now and then, so that the reader waits for more several times.
            if (m % 8 == 7) usleep(2000);
        }
        ShmbufClose(w);
        _exit(0);
    }
    std::vector<int16_t> all(50 * 160);
    int got = ShmbufReadWait(reader, all.data(), 50, kShmGuardMs);
    int status = 0;
    waitpid(pid, &status, 0);
    // Checked ahead of the count, so a child that failed is reported even when the read came up
    // short.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(got, 50);
    for (uint32_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], shmTestSample(i)) << i;
    ShmbufClose(reader);
}

}  // namespace

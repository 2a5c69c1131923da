// The stream queue: geometry, waits, hang-up, damaged blocks and headers, commands, and a writer
// in another process.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <thread>

#include "TestWait.h"
#include "mixer/datatrans.h"
#include "mixer_test_support.h"
#include "shifted_wall_clock.h"

namespace {

using mixer::DataTrans;

// Exercises the shared-memory queue that carries audio blocks between a writer and a reader. One
// DataTrans creates the queue with a block count and size, another opens it by name alone. The
// writer claims a block, fills it and commits it; the reader gets it and releases it, after which
// it can be reused. Some tests map the same memory directly to damage the header or a tail and
// expect a refusal. Others cover time-outs, closing, commands and a second process.
class DataTransFixture : public MixerLogFixture {
  protected:
    void SetUp() override {
        MixerLogFixture::SetUp();
        name_ = mixerShmName("dt");
    }
    void TearDown() override { shm_unlink(name_.c_str()); }
    std::string name_;
};

TEST_F(DataTransFixture, GeometryFullQueueAndTimeouts) {
    DataTrans w;
    ASSERT_EQ(w.Init(name_.c_str(), 4, 100), 0);
    // 100 bytes are rounded up to 104, a multiple of 8. With the 168-byte tail a block takes 272
    // bytes, the figure in the size check below.
    EXPECT_EQ(w.GetUserBlkSize(), 104);
    struct stat st;
    int fd = shm_open(name_.c_str(), O_RDONLY, 0);
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    EXPECT_EQ(st.st_size, static_cast<off_t>(sizeof(mixer::StreamQueue) + 4 * 272));
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    DataTrans second;
    // Creating needs a name that is not in use, so a second creation fails instead of sharing the
    // queue.
    EXPECT_EQ(second.Init(name_.c_str(), 4, 100), EEXIST);
    EXPECT_EQ(second.Init(nullptr, 4, 100), 2);
    EXPECT_EQ(second.Init("/qz_never", 0, 100), 2);
    EXPECT_EQ(second.Init("/qz_never", 70000, 8), 2);
    int error = 0;
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(w.GetWriteBuff(error, 0), nullptr);
        ASSERT_TRUE(w.CommitWriteBuff(10, nullptr));
    }
    // Four committed, unread blocks fill the queue. A zero wait then reports EAGAIN, a wait of 20
    // ms ETIMEDOUT.
    EXPECT_EQ(w.GetWriteBuff(error, 0), nullptr);
    EXPECT_EQ(error, EAGAIN);
    EXPECT_EQ(w.GetWriteBuff(error, 20), nullptr);
    EXPECT_EQ(error, ETIMEDOUT);
    EXPECT_EQ(w.GetNumBlkReady(), 4);
    EXPECT_EQ(w.AddCount(40), 40);
    // The count stops at 0 instead of going negative: 40 - 50 gives 0.
    EXPECT_EQ(w.SubCount(50), 0);
    // Releasing a block that is not being read resets its tail.
    EXPECT_FALSE(w.ReleaseReadBuff());
    EXPECT_TRUE(mixerLogged("E Mixer_DataTrans:ReleaseReadBuff:check bababeef state 4:"));
}

// A wall clock set forward or back while a reader waits neither stretches nor cuts its wait.
TEST_F(DataTransFixture, ReadWaitKeepsItsLengthWhenTheWallClockIsSet) {
    constexpr unsigned kWaitMs = 300;
    for (const auto& setting : monoclock_testing::hourSettings()) {
        const std::string name = mixerShmName("clock");
        DataTrans w;
        ASSERT_EQ(w.Init(name.c_str(), 4, 64), 0);
        DataTrans r;
        ASSERT_EQ(r.Init(name.c_str()), 0);
        const auto run = monoclock_testing::runWithClockSet(
            setting,
            [&] {
                int error = 0;
                unsigned length = 0;
                return r.GetReadBuff(error, length, kWaitMs, nullptr) ? 0 : error;
            },
            [&] {
                int error = 0;
                // A block committed here would make the waiting reader return 0, so ETIMEDOUT
                // below shows that the wait ended by itself.
                if (w.GetWriteBuff(error, 0)) w.CommitWriteBuff(64, nullptr);
            });
        EXPECT_FALSE(run.hung) << setting.name;
        EXPECT_EQ(run.result, ETIMEDOUT) << setting.name;
        EXPECT_GE(run.took.count(), kWaitMs) << setting.name;
        r.DeInit();
        w.DeInit();
        shm_unlink(name.c_str());
    }
}

TEST_F(DataTransFixture, ReaderGetsCommittedBlocksAfterHangUpThenRemovesTheName) {
    auto w = std::make_unique<DataTrans>();
    ASSERT_EQ(w->Init(name_.c_str(), 4, 64), 0);
    DataTrans r;
    ASSERT_EQ(r.Init(name_.c_str()), 0);
    int error = 0;
    for (int i = 0; i < 2; ++i) {
        char* block = w->GetWriteBuff(error, 0);
        ASSERT_NE(block, nullptr);
        std::memset(block, 'a' + i, 64);
        char id[] = "blk";
        ASSERT_TRUE(w->CommitWriteBuff(64, id));
    }
    w.reset();  // the writer closes first
    unsigned length = 0;
    char* id = nullptr;
    for (int i = 0; i < 2; ++i) {
        char* block = r.GetReadBuff(error, length, 0, &id);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[63], 'a' + i);
        EXPECT_EQ(length, 64u);
        EXPECT_STREQ(id, "blk");
        // GetReadBuff hands over an allocated id, which the caller must free.
        std::free(id);
        EXPECT_TRUE(r.ReleaseReadBuff());
    }
    EXPECT_EQ(r.GetReadBuff(error, length, 0, nullptr), nullptr);
    EXPECT_EQ(error, EHOSTDOWN);
    EXPECT_TRUE(r.IsHungUp());
    // The writer has already closed, so the reader is the last user and its DeInit removes the
    // name; the shm_open below must fail.
    r.DeInit();
    EXPECT_TRUE(mixerLogged("I Mixer_DataTrans:DeInit:DataTrans Closed & unlinked:"));
    EXPECT_EQ(shm_open(name_.c_str(), O_RDONLY, 0), -1);
}

TEST_F(DataTransFixture, BlockLengthsAndIndexesAreChecked) {
    DataTrans w;
    ASSERT_EQ(w.Init(name_.c_str(), 2, 16), 0);
    DataTrans r;
    ASSERT_EQ(r.Init(name_.c_str()), 0);
    int error = 0;
    ASSERT_NE(w.GetWriteBuff(error, 0), nullptr);
    EXPECT_FALSE(w.CommitWriteBuff(17, nullptr));  // more than the block holds
    EXPECT_TRUE(mixerLogged("CommitWriteBuff:length 17 > 16:"));
    // The refused commit leaves the block claimed, so it can be committed with a valid length
    // without another GetWriteBuff.
    EXPECT_TRUE(w.CommitWriteBuff(16, nullptr));
    // A peer that writes a length beyond the block into the tail.
    int fd = shm_open(name_.c_str(), O_RDWR, 0);
    size_t size = sizeof(mixer::StreamQueue) + 2 * (16 + 168);
    auto* base = static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);
    auto* t0 = reinterpret_cast<mixer::BlockTail*>(base + sizeof(mixer::StreamQueue) + 16);
    t0->length = 5000;
    unsigned length = 0;
    EXPECT_EQ(r.GetReadBuff(error, length, 0, nullptr), nullptr);
    EXPECT_EQ(error, EFAULT);
    // Indexes beyond the blocks are never followed.
    auto* header = reinterpret_cast<mixer::StreamQueue*>(base);
    header->readIdx = 7;
    // One block is marked ready so that the reader does not stop at an empty queue and gets as far
    // as index 7, outside the two blocks.
    header->readyBlks = 1;
    EXPECT_EQ(r.GetReadBuff(error, length, 0, nullptr), nullptr);
    EXPECT_EQ(error, EFAULT);
    header->writeIdx = 9;
    EXPECT_EQ(w.GetWriteBuff(error, 0), nullptr);
    munmap(base, size);
}

TEST_F(DataTransFixture, DamagedHeadersAreRefusedAtOpening) {
    // With four blocks the valid indexes are 0 to 3, so 4 is the first one outside, and 5 free
    // blocks cannot exist. Index 1u << 31 would turn negative in a signed int.
    const struct {
        const char* what;
        std::function<void(mixer::StreamQueue*)> damage;
    } cases[] = {
        {"total size above the object", [](mixer::StreamQueue* h) { h->totalSize += 4096; }},
        {"total size below the header", [](mixer::StreamQueue* h) { h->totalSize = 100; }},
        {"block size not user size plus tail", [](mixer::StreamQueue* h) { h->blkSize += 8; }},
        {"more blocks than the object", [](mixer::StreamQueue* h) { h->numBlk = 40; }},
        {"no blocks", [](mixer::StreamQueue* h) { h->numBlk = 0; }},
        {"write index outside", [](mixer::StreamQueue* h) { h->writeIdx = 4; }},
        {"read index outside", [](mixer::StreamQueue* h) { h->readIdx = 1u << 31; }},
        {"free count above blocks", [](mixer::StreamQueue* h) { h->freeBlks = 5; }},
    };
    for (const auto& c : cases) {
        // Init refuses to create a name that exists, so a name left from the previous round goes
        // first.
        shm_unlink(name_.c_str());
        DataTrans w;
        ASSERT_EQ(w.Init(name_.c_str(), 4, 64), 0);
        int fd = shm_open(name_.c_str(), O_RDWR, 0);
        auto* h = static_cast<mixer::StreamQueue*>(
            mmap(nullptr, sizeof(mixer::StreamQueue), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        close(fd);
        // The sound header is put back after the check, before w closes the queue on leaving the
        // scope.
        mixer::StreamQueue saved = *h;
        c.damage(h);
        DataTrans r;
        EXPECT_EQ(r.Init(name_.c_str()), 14) << c.what;
        *h = saved;
        munmap(h, sizeof(mixer::StreamQueue));
    }
}

TEST_F(DataTransFixture, CommandWaitsForTheReaderOrTimesOut) {
    DataTrans w;
    ASSERT_EQ(w.Init(name_.c_str(), 2, 16), 0);
    DataTrans r;
    ASSERT_EQ(r.Init(name_.c_str()), 0);
    // SetCmd blocks until the reader reports the command executed, so the reader needs a thread of
    // its own.
    std::thread reader([&r] {
        testwait::until([&r] { return r.GetCmd() != mixer::CMD_NONE; });
        r.CmdExecuted(r.GetCmd());
    });
    // The writer returns when the reader has carried the command out, not at the time-out.
    w.SetCmd(mixer::CMD_DRAIN);
    reader.join();
    EXPECT_FALSE(mixerLogged("SetCmd:cond wait error"));
    EXPECT_EQ(w.GetCmd(), mixer::CMD_NONE);
    // With no reader it gives up, and the command stays for the reader.
    w.SetCmd(mixer::CMD_PAUSE);
    EXPECT_TRUE(mixerLogged("E def:Mixer_DataTrans:SetCmd:cond wait error, cmd = 1, status = 110"));
    EXPECT_EQ(r.GetCmd(), mixer::CMD_PAUSE);
    w.Stop();
    int error = 0;
    // Both blocks are free, yet a stopped queue gives the writer none.
    EXPECT_EQ(w.GetWriteBuff(error, 0), nullptr);
    EXPECT_EQ(error, EAGAIN);
    w.Resume();
    EXPECT_FALSE(w.IsStopped());
    w.SetRate(16000);
    EXPECT_EQ(r.GetRate(), 16000);
}

TEST_F(DataTransFixture, WriterInAnotherProcess) {
    DataTrans r;
    ASSERT_EQ(r.Init(name_.c_str(), 4, 640), 0);
    std::string name = name_;
    pid_t pid = fork();
    if (pid == 0) {
        DataTrans w;
        if (w.Init(name.c_str()) != 0) _exit(1);
        int error = 0;
        // Forty blocks pass through a queue of four, so the writer depends on the reader's
        // releases. The samples count up to 40 * 320 - 1 = 12799, which fits in 16 bits.
        for (uint32_t b = 0; b < 40; ++b) {
            char* block = w.GetWriteBuff(error, 5000);
            if (!block) _exit(2);
            for (uint32_t i = 0; i < 320; ++i) {
                int16_t v = static_cast<int16_t>(b * 320 + i);
                std::memcpy(block + 2 * i, &v, 2);
            }
            if (!w.CommitWriteBuff(640, nullptr)) _exit(3);
        }
        w.DeInit();
        // _exit skips the destructors and test handling that the child inherited from the parent.
        _exit(0);
    }
    std::vector<int16_t> all;
    int error = 0;
    unsigned length = 0;
    while (char* block = r.GetReadBuff(error, length, 5000, nullptr)) {
        const auto* s = reinterpret_cast<const int16_t*>(block);
        // Samples are copied out before the release, because the writer may then fill the block
        // again. The length is in bytes, two per sample.
        all.insert(all.end(), s, s + length / 2);
        r.ReleaseReadBuff();
    }
    int status = 0;
    // Waiting for the child before reading would leave it stuck on a full queue until its 5000 ms
    // ran out.
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(error, EHOSTDOWN);
    ASSERT_EQ(all.size(), 40u * 320u);
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<int16_t>(i));
}

}  // namespace

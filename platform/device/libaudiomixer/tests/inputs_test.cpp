// Shared-memory inputs: blocks, bytes and messages become 20 ms frames from clients in other
// processes, and the stream-queue input obeys its client's commands.
#include <sys/mman.h>
#include <sys/wait.h>

#include <thread>

#include "TestWait.h"
#include "mixer/inputs.h"
#include "mixer_host.h"
#include "mixer_test_support.h"

namespace {

using mixer::IO_ACTIVE;
using mixer::IO_HANGUP;
using mixer::IO_PAUSED;

// Feeds the three shared-memory inputs and checks the 20 ms frames they produce, 960 samples or
// 1920 bytes at 48000 Hz mono. A client side fills a transport, then the test calls Process, which
// returns a frame or null and updates the input's state and underflow count. The block input also
// takes commands such as drain and flush. The final test joins the inputs in one playback mix.
class InputsFixture : public MixerLogFixture {
  protected:
    void SetUp() override {
        MixerLogFixture::SetUp();
        name_ = mixerShmName("in");
    }
    void TearDown() override {
        shm_unlink(name_.c_str());
        ShmQDelete(name_.c_str());
    }
    std::string name_;
};

int16_t inputSample(uint32_t i) {
    // Values run from 1 to 16384 and are never 0, so written samples cannot be mistaken for
    // silence: i = 1999 gives 61969, masked to 12817, plus 1 = 12818.
    return static_cast<int16_t>((i * 31u) & 0x3fff) + 1;
}

TEST_F(InputsFixture, StreamQueueBlocksFeedFramesWithTheirIds) {
    auto queue = std::make_shared<mixer::DataTrans>();
    ASSERT_EQ(queue->Init(name_.c_str(), 8, 1000), 0);
    std::string name = name_;
    pid_t pid = fork();
    if (pid == 0) {
        mixer::DataTrans w;
        if (w.Init(name.c_str()) != 0) _exit(1);
        int error = 0;
        // Four blocks of 500 samples make 2000, or two full frames and 80 samples. The first frame
        // takes b0 and 460 samples of b1; the second takes the last 40 of b1, b2 and 420 of b3;
        // the third gets the remaining 80.
        for (uint32_t b = 0; b < 4; ++b) {
            char* block = w.GetWriteBuff(error, 5000);
            if (!block) _exit(2);
            for (uint32_t i = 0; i < 500; ++i) {
                int16_t v = inputSample(b * 500 + i);
                std::memcpy(block + 2 * i, &v, 2);
            }
            std::string id = "b" + std::to_string(b);
            // Counted before the commit, so the reader cannot subtract bytes that were not yet
            // added.
            w.AddCount(1000);
            if (!w.CommitWriteBuff(1000, id.data())) _exit(3);
        }
        _exit(0);  // the queue stays open: the reader sees no hang-up
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    mixer::InputDataTrans in(queue, 48000, 1, 2, "music");
    EXPECT_EQ(in.name, name_);
    auto f1 = in.Process();
    ASSERT_NE(f1, nullptr);
    EXPECT_STREQ(f1->bufId, "b0 b1");
    for (uint32_t i = 0; i < 960; ++i) ASSERT_EQ(mixerSample(f1, i), inputSample(i));
    auto f2 = in.Process();
    ASSERT_NE(f2, nullptr);
    EXPECT_STREQ(f2->bufId, "b1 b2 b3");
    for (uint32_t i = 0; i < 960; ++i) ASSERT_EQ(mixerSample(f2, i), inputSample(i + 960));
    auto f3 = in.Process();
    ASSERT_NE(f3, nullptr);
    EXPECT_STREQ(f3->bufId, "b3");
    EXPECT_EQ(mixerSample(f3, 79), inputSample(1999));
    EXPECT_EQ(mixerSample(f3, 80), 0);  // the rest of a partly filled frame is silence
    // Subtracting 0 reads the byte count: the 4000 bytes added have been used up.
    EXPECT_EQ(queue->SubCount(0), 0);
    EXPECT_EQ(in.Process(), nullptr);
    EXPECT_EQ(in.underflow, 2u);  // the partly filled frame and the empty one
}

TEST_F(InputsFixture, DrainPauseDelayAndFlush) {
    auto queue = std::make_shared<mixer::DataTrans>();
    ASSERT_EQ(queue->Init(name_.c_str(), 40, 1920), 0);
    mixer::DataTrans client;
    ASSERT_EQ(client.Init(name_.c_str()), 0);
    auto commit = [&client](int blocks) {
        int error = 0;
        for (int i = 0; i < blocks; ++i) {
            char* b = client.GetWriteBuff(error, 0);
            ASSERT_NE(b, nullptr);
            std::memset(b, 1, 1920);
            client.CommitWriteBuff(1920, nullptr);
        }
    };
    mixer::InputDataTrans in(queue, 48000, 1, 2, "speech");
    commit(2);
    // SetCmd waits until the command is carried out, so it runs in a second thread while this one
    // handles it.
    std::thread poster([&client] { client.SetCmd(mixer::CMD_DRAIN); });
    EXPECT_TRUE(testwait::until([&in] { return in.GetCmd() != mixer::CMD_NONE; }));
    EXPECT_EQ(in.HandleCmd(in.GetCmd()), 0);
    poster.join();
    EXPECT_EQ(in.state, mixer::IO_DRAINING);
    // Draining still delivers the two committed blocks; the first Process that finds the queue
    // empty turns the state to paused.
    EXPECT_NE(in.Process(), nullptr);
    EXPECT_NE(in.Process(), nullptr);
    EXPECT_EQ(in.Process(), nullptr);
    EXPECT_EQ(in.state, IO_PAUSED);

    in.Resume();
    commit(20);
    // 250 ms is 12.5 frames of 20 ms, so 13 are delivered before the pause, well within the 20
    // blocks committed.
    in.PauseDelay(250);
    int delivered = 0;
    while (in.state != IO_PAUSED && delivered < 30) delivered += in.Process() != nullptr;
    EXPECT_EQ(delivered, 13);
    in.Resume();
    // Seven of the 20 blocks are left, and Flush drops them unplayed.
    in.Flush();
    EXPECT_EQ(queue->GetNumBlkReady(), 0);
    EXPECT_EQ(in.state, IO_PAUSED);
    EXPECT_EQ(in.HandleCmd(static_cast<mixer::tInOutCmd>(3)), 1);
    in.Stop();
    int error = 0;
    EXPECT_EQ(client.GetWriteBuff(error, 0), nullptr);
    EXPECT_EQ(error, EAGAIN);
    client.DeInit();
    in.Resume();
    EXPECT_EQ(in.Process(), nullptr);
    EXPECT_EQ(in.state, IO_HANGUP);
}

TEST_F(InputsFixture, ByteQueueWholeFramesOnlyAndSilence) {
    ASSERT_EQ(ShmQCreate(name_.c_str(), 8000), 0);
    CircQueue* client = ShmQOpen(name_.c_str());
    mixer::InputShmQ in(name_, 48000, 1, 2, "alert");
    ASSERT_EQ(in.state, IO_ACTIVE);
    // One byte short of a frame: nothing is taken from the queue, and the single byte written
    // below completes the frame.
    std::string bytes(1919, '\x05');
    ShmQWrite(client, bytes.data(), 1919);
    EXPECT_EQ(in.Process(), nullptr);
    EXPECT_EQ(ShmQDataAvail(client), 1919);
    EXPECT_EQ(in.underflow, 1u);
    ShmQWrite(client, "\x05", 1);
    auto f = in.Process();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(mixerSample(f, 0), 0x0505);
    std::string zeros(1920, '\0');
    ShmQWrite(client, zeros.data(), 1920);
    // A frame of zeros is reported as null, yet it is no underflow, so the count reads 0
    // afterwards.
    EXPECT_EQ(in.Process(), nullptr);
    EXPECT_EQ(in.underflow, 0u);
    ShmQHangUp(client, 1);
    EXPECT_EQ(in.Process(), nullptr);
    EXPECT_EQ(in.state, IO_HANGUP);
    ShmQClose(client);
    // A queue that cannot be opened shows in the state, since a constructor has no return value.
    mixer::InputShmQ missing("/qz_no_such_queue", 48000, 1, 2, "alert");
    EXPECT_EQ(missing.state, mixer::IO_FAULT);
}

TEST_F(InputsFixture, BufferMessagesPartlyFillAFrame) {
    ASSERT_EQ(ShmbufCreate(name_.c_str(), 4, 1000), 0);
    ShmbufHandle* writer = ShmbufOpen(name_.c_str(), SHMBUF_WRITER);
    mixer::InputShmB in(name_, 48000, 1, 2, "voice");
    ASSERT_EQ(in.state, IO_ACTIVE);
    EXPECT_EQ(in.msgSize, 4u);
    // Each 4-byte message holds two samples of 7, so 100 messages fill samples 0 to 199 and the
    // rest of the frame is silence.
    std::vector<uint32_t> msgs(100, 0x00070007);
    ShmbufWrite(writer, msgs.data(), 100);
    auto f = in.Process();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(mixerSample(f, 199), 7);
    EXPECT_EQ(mixerSample(f, 200), 0);
    EXPECT_EQ(mixerSample(f, 959), 0);
    EXPECT_EQ(in.underflow, 1u);
    // Fallen behind: nothing of the overwritten ring is passed on.
    std::vector<uint32_t> flood(1200, 0x00010001);
    ShmbufWrite(writer, flood.data(), 1200);
    EXPECT_EQ(in.Process(), nullptr);
    // A blocking read that brings no data is taken as a hang-up, unlike the null returned just
    // before.
    in.blockingRead = true;
    EXPECT_EQ(in.Process(), nullptr);
    EXPECT_EQ(in.state, IO_HANGUP);
    ShmbufClose(writer);
    ShmbufDelete(name_.c_str());
}

}  // namespace

namespace {

// A client process writes five 20 ms frames into each transport; the playback side mixes the
// three inputs into 20 ms frames carrying all of them.
TEST_F(InputsFixture, PlaybackMixesAllThreeTransportsFromAnotherProcess) {
    std::string dtName = name_ + "_dt", qName = name_ + "_q", bName = name_ + "_b";
    auto dt = std::make_shared<mixer::DataTrans>();
    ASSERT_EQ(dt->Init(dtName.c_str(), 8, 1920), 0);
    // Room for eight frames, so the client can write its five and exit before the first Cycle.
    ASSERT_EQ(ShmQCreate(qName.c_str(), 1920 * 8), 0);
    ASSERT_EQ(ShmbufCreate(bName.c_str(), 4, 4096), 0);
    TestConnect host;
    mixer::Playback p;
    p.connection = &host;
    p.speakerVolume = 52;  // streams and output at 0 dB
    p.runFlag = 1;
    p.SetupDefaultOutput();
    p.handleMsg(std::make_shared<mixer::MsgNewInput>(
        std::make_shared<mixer::InputDataTrans>(dt, 48000, 1, 2, "music")));
    p.handleMsg(std::make_shared<mixer::MsgNewInput>(
        std::make_shared<mixer::InputShmQ>(qName, 48000, 1, 2, "speech")));
    p.handleMsg(std::make_shared<mixer::MsgNewInput>(
        std::make_shared<mixer::InputShmB>(bName, 48000, 1, 2, "alert")));
    pid_t pid = fork();
    if (pid == 0) {
        mixer::DataTrans w;
        CircQueue* q = ShmQOpen(qName.c_str());
        ShmbufHandle* b = ShmbufOpen(bName.c_str(), SHMBUF_WRITER);
        if (w.Init(dtName.c_str()) != 0 || !q || !b) _exit(1);
        std::vector<int16_t> frame(960);
        int error = 0;
        for (int f = 0; f < 5; ++f) {
            char* block = w.GetWriteBuff(error, 2000);
            if (!block) _exit(2);
            std::fill(frame.begin(), frame.end(), 100);
            std::memcpy(block, frame.data(), 1920);
            w.CommitWriteBuff(1920, nullptr);
            std::fill(frame.begin(), frame.end(), 20);
            ShmQWrite(q, reinterpret_cast<char*>(frame.data()), 1920);
            std::fill(frame.begin(), frame.end(), 3);
            // The buffer counts messages, not bytes: 480 messages of 4 bytes make 1920 bytes, one
            // frame.
            ShmbufWrite(b, frame.data(), 480);
        }
        ShmbufClose(b);
        ShmQClose(q);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    for (int i = 0; i < 5; ++i) p.Cycle();
    auto& frames = host.defaultOutput->frames;
    ASSERT_EQ(frames.size(), 5u);
    for (const auto& f : frames) {
        EXPECT_EQ(f->samplesPerCh, 960u);
        EXPECT_EQ(f->frameLenMs, 20u);
        // With unity gains the mix is the plain sum, 100 + 20 + 3.
        EXPECT_EQ(mixerSample(f, 0), 123);
        EXPECT_EQ(mixerSample(f, 959), 123);
    }
    // The stream-queue input shares ownership of dt, so the inputs are dropped before dt is reset
    // and the names are removed.
    p.inputList.clear();
    dt.reset();
    shm_unlink(dtName.c_str());
    ShmQDelete(qName.c_str());
    ShmbufDelete(bName.c_str());
}

}  // namespace

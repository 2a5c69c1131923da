// The playback, record and discovery threads running: 20 ms frames from stream-queue and
// byte-queue clients on other threads, messages from other threads, shutdown of waiting threads.
#include <sys/mman.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "TestWait.h"
#include "mixer/inputs.h"
#include "mixer_host.h"
#include "mixer_test_support.h"

namespace {

TEST(MixerThreads, PlaybackMixesClientsOfTwoTransports) {
    g_vexo33_log_mask = 0xfff0000;
    std::string dtName = mixerShmName("tdt"), qName = mixerShmName("tq");
    auto dt = std::make_shared<mixer::DataTrans>();
    ASSERT_EQ(dt->Init(dtName.c_str(), 8, 1920), 0);
    ASSERT_EQ(ShmQCreate(qName.c_str(), 1920 * 8), 0);
    TestConnect host;
    host.storedVolume = 52;
    // An output other than "ALSA": the thread paces its writes, 40 ms a frame.
    host.defaultOutput = std::make_shared<TestOutput>("paced");
    mixer::Playback p;
    ASSERT_EQ(p.Init(&host), 0);
    constexpr int kFrames = 6;
    std::thread blockClient([&] {
        mixer::DataTrans w;
        ASSERT_EQ(w.Init(dtName.c_str()), 0);
        int error = 0;
        for (int f = 0; f < kFrames; ++f) {
            char* block = w.GetWriteBuff(error, 2000);
            ASSERT_NE(block, nullptr);
            for (int i = 0; i < 960; ++i) reinterpret_cast<int16_t*>(block)[i] = 100;
            w.CommitWriteBuff(1920, nullptr);
        }
    });
    std::thread byteClient([&] {
        CircQueue* q = ShmQOpen(qName.c_str());
        ASSERT_NE(q, nullptr);
        std::vector<int16_t> frame(960, 20);
        for (int f = 0; f < kFrames; ++f)
            ShmQWrite(q, reinterpret_cast<const char*>(frame.data()), 1920);
        ShmQClose(q);
    });
    blockClient.join();
    byteClient.join();
    // The clients' streams reach the playback thread while it runs.
    p.GetMsgQ()->sendMsg(std::make_shared<mixer::MsgNewInput>(
        std::make_shared<mixer::InputDataTrans>(dt, 48000, 1, 2, "music")));
    p.GetMsgQ()->sendMsg(std::make_shared<mixer::MsgNewInput>(
        std::make_shared<mixer::InputShmQ>(qName, 48000, 1, 2, "speech")));
    p.GetMsgQ()->sendMsg(std::make_shared<mixer::MsgSetStreamVol>("music", 52, 52));
    ASSERT_TRUE(testwait::until([&] {
        std::lock_guard<std::mutex> lock(host.defaultOutput->mutex);
        for (const auto& f : host.defaultOutput->frames)
            if (mixerSample(f, 0) == 120) return true;
        return false;
    }));
    p.DeInit();
    bool sawBoth = false;
    for (const auto& f : host.defaultOutput->frames) {
        EXPECT_EQ(f->samplesPerCh, 960u);
        sawBoth = sawBoth || mixerSample(f, 500) == 120;  // both clients at 0 dB
    }
    EXPECT_TRUE(sawBoth);
    dt.reset();
    ShmQDelete(qName.c_str());
    shm_unlink(dtName.c_str());
}

TEST(MixerThreads, ThreadsStopWhileWaiting) {
    TestConnect host;
    host.captureInput = std::make_shared<ConstInput>(5, "mic");
    mixer::Record r;
    host.record = &r;
    mixer::Playback p;
    ASSERT_EQ(r.Init(&host), 0);
    ASSERT_EQ(p.Init(&host), 0);
    r.GetMsgQ()->sendMsg(std::make_shared<mixer::MsgNewOutput>(std::make_shared<TestOutput>(),
                                                               mixer::PLAYBACK_MODE_DEFAULT));
    p.GetMsgQ()->sendMsg(std::make_shared<mixer::MsgSetSpeakerVol>(30));
    // Both threads have started; recording, with the microphone off, and playback, with
    // nothing to play (its output paused), wait without a limit for their next message.
    ASSERT_TRUE(
        testwait::until([&] { return host.recordInputs > 0 && host.defaultOutput->pauses > 0; }));
    std::promise<void> stopped;
    std::future<void> done = stopped.get_future();
    std::thread stopper([&] {
        p.DeInit();
        r.DeInit();
        stopped.set_value();
    });
    if (done.wait_for(testwait::kHangGuard) != std::future_status::ready) {
        ADD_FAILURE() << "the threads did not stop";
        std::abort();  // the threads still use what this frame owns
    }
    stopper.join();
    EXPECT_EQ(p.speakerVolume, 30u);
}

}  // namespace

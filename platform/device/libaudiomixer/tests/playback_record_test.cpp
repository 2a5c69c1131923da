// The playback and record sides driven cycle by cycle: mixing, volumes, focus and ducking,
// client commands, output changes, inactivity, reports, and the record copies.
#include <fstream>
#include <sstream>
#include <thread>

#include "TestWait.h"
#include "mixer_host.h"
#include "mixer_test_support.h"

namespace {

using mixer::AlgoRampGain;

// Drives a Playback without starting its thread: messages go straight to handleMsg and each Cycle
// call runs on the test's own thread, so results can be checked right after the call. The
// connection and the volumes are set before SetupDefaultOutput, which needs the host to get its
// output.
class PlaybackFixture : public MixerLogFixture {
  protected:
    void SetUp() override {
        MixerLogFixture::SetUp();
        host_.storedVolume = 40;
        p_.connection = &host_;
        p_.speakerVolume = 40;
        p_.runFlag = 1;  // cycles run here, on the test's thread
        p_.SetupDefaultOutput();
    }
    // The returned input is the same object the playback stream uses, so a test can change its
    // state, its remaining frames or its pending command between cycles.
    std::shared_ptr<ConstInput> add(int16_t value, const std::string& meta) {
        auto in = std::make_shared<ConstInput>(value, meta);
        p_.handleMsg(std::make_shared<mixer::MsgNewInput>(in));
        return in;
    }
    mixer::StreamPtr stream(const std::string& meta) {
        for (const auto& s : p_.inputList)
            if (s->GetMeta() == meta) return s;
        return nullptr;
    }
    // The stream must exist, as its pointer is used unchecked. The result is null if the algorithm
    // with id 1 is not a ramp gain.
    std::shared_ptr<AlgoRampGain> gain(const std::string& meta) {
        return std::dynamic_pointer_cast<AlgoRampGain>(stream(meta)->GetAlgoById(1));
    }
    // Declared before p_ and so destroyed after it, which keeps the connection pointer in p_ valid
    // for as long as p_ lives.
    TestConnect host_;
    mixer::Playback p_;
};

TEST_F(PlaybackFixture, MixesEveryInputIntoOneFrame) {
    host_.storedVolume = 52;  // 0 dB for streams at the speaker volume and for the output
    p_.speakerVolume = 52;
    // SetUp has already set up the output at volume 40, so this runs again to take up the new
    // volumes.
    p_.SetupDefaultOutput();
    add(1000, "a");
    add(2000, "b");
    auto loud = add(32000, "c");
    p_.Cycle();
    ASSERT_EQ(host_.defaultOutput->frameCount(), 1u);
    auto out = host_.defaultOutput->frames[0];
    EXPECT_EQ(out->samplesPerCh, 960u);
    // 1000 + 2000 + 32000 = 35000 does not fit in 16 bits, so the sum is clamped to the largest
    // value instead of wrapping to a negative one.
    EXPECT_EQ(mixerSample(out, 0), 32767);  // saturated
    loud->remaining = 0;
    // A hung-up input is dropped within the same cycle: the sum falls to 1000 + 2000 = 3000 and
    // two streams stay in the list.
    loud->state = mixer::IO_HANGUP;
    p_.Cycle();
    EXPECT_EQ(mixerSample(host_.defaultOutput->frames[1], 959), 3000);
    EXPECT_EQ(p_.inputList.size(), 2u);
    EXPECT_TRUE(mixerLogged("W Mixer_Playback:runLoop:Erasing Input const-c:"));
}

TEST_F(PlaybackFixture, PriorityStreamDucksTheOthers) {
    add(100, "music");
    auto nav = add(100, "nav");
    p_.handleMsg(std::make_shared<mixer::MsgSetFocus>("nav"));
    EXPECT_EQ(p_.inputList.front()->GetMeta(), "nav");
    p_.Cycle();
    // Ducking halves the stream without focus, from 40 to 20, and leaves the focused one at 40.
    EXPECT_EQ(p_.streamVolumes["music"], 20u);
    EXPECT_EQ(p_.streamVolumes["nav"], 40u);
    EXPECT_TRUE(mixerLogged("I Mixer_Playback:AudioDucking:Enabling audio ducking:"));
    // The focused stream stays in the list but gives no more frames, which is enough to end the
    // ducking and bring the other back to 40.
    nav->remaining = 0;
    p_.Cycle();
    EXPECT_EQ(p_.streamVolumes["music"], 40u);
    EXPECT_TRUE(mixerLogged("I Mixer_Playback:AudioDucking:Disabling audio ducking:"));
    // A later stream of the focus type is focused at once.
    add(5, "nav");
    for (const auto& s : p_.inputList) EXPECT_EQ(s->GetPriority(), s->GetMeta() == "nav" ? 1u : 0u);
}

TEST_F(PlaybackFixture, FocusSortsAndKeepsOrder) {
    add(1, "x");
    add(1, "y");
    add(1, "z");
    p_.handleMsg(std::make_shared<mixer::MsgSetFocus>("y"));
    std::vector<std::string> order;
    for (const auto& s : p_.inputList) order.push_back(s->GetMeta());
    // Only the focused stream moves to the front; x and z keep the order in which they were added.
    EXPECT_EQ(order, (std::vector<std::string>{"y", "x", "z"}));
    // No stream here has the type "none", and the earlier focus stays in force.
    p_.handleMsg(std::make_shared<mixer::MsgSetFocus>("none"));
    EXPECT_EQ(p_.focusType, "y");
}

TEST_F(PlaybackFixture, VolumeMessagesRampOrSetAtOnce) {
    auto in = add(1, "music");
    // The last two arguments are the stream volume and the speaker volume. The first message
    // repeats the current speaker volume of 40 and gets the long ramp; the next one changes it to
    // 60 and gets the short one. Both step counts fit 1.5 steps a millisecond plus one: 375 + 1
    // and 75 + 1.
    p_.handleMsg(std::make_shared<mixer::MsgSetStreamVol>("music", 20, 40));
    EXPECT_TRUE(gain("music")->ramping);
    EXPECT_EQ(gain("music")->stepsLeft, 376u);  // 250 ms at the speaker volume
    p_.handleMsg(std::make_shared<mixer::MsgSetStreamVol>("music", 30, 60));
    EXPECT_EQ(gain("music")->stepsLeft, 76u);  // 50 ms for a new speaker volume
    // A paused stream has no sound to smooth, so its gain is set without a ramp.
    in->state = mixer::IO_PAUSED;
    p_.handleMsg(std::make_shared<mixer::MsgSetStreamVol>("music", 10, 60));
    EXPECT_FALSE(gain("music")->ramping);
    p_.handleMsg(std::make_shared<mixer::MsgSetSpeakerVol>(70));
    EXPECT_EQ(host_.defaultOutput->volume, 70);
    // The new speaker volume also replaces the stream's own volume, which was 10 until now.
    EXPECT_EQ(p_.streamVolumes["music"], 70u);
    p_.handleMsg(std::make_shared<mixer::MsgHead>(42));
    EXPECT_TRUE(mixerLogged("E Mixer_Playback:handleMsg:Unsupported type 42:"));
}

TEST_F(PlaybackFixture, ClientCommandsFadeOutAndIn) {
    auto in = add(1000, "music");
    // The cycle finds the pending command, starts the fade and lets the input run on for 250 ms
    // through PauseDelay, so that the ramp has frames to act on before the pause.
    in->pending = mixer::CMD_PAUSE;
    p_.Cycle();
    EXPECT_EQ(in->pauseDelayMs, 250u);
    EXPECT_EQ(in->handled, std::vector<mixer::tInOutCmd>{mixer::CMD_PAUSE});
    EXPECT_TRUE(gain("music")->ramping);
    auto fresh = add(1000, "other");
    // Without a stored volume there is no level to fade in to; the resume is then logged as a
    // warning but must still reach the client.
    p_.streamVolumes.erase("other");
    fresh->pending = mixer::CMD_RESUME;
    p_.CheckForCmd(stream("other"));
    EXPECT_TRUE(mixerLogged("W Mixer_Playback:CheckForCmd:Resume NO volume for other:"));
    EXPECT_EQ(fresh->handled, std::vector<mixer::tInOutCmd>{mixer::CMD_RESUME});
}

TEST_F(PlaybackFixture, OutputChangesAndInactivity) {
    auto second = std::make_shared<TestOutput>("ALSA");
    // When the host refuses the algorithms for a new output, the old output has to stay in use;
    // the same message succeeds once the flag is cleared.
    host_.refuseOutput = true;
    p_.handleMsg(std::make_shared<mixer::MsgNewOutput>(second, mixer::PLAYBACK_MODE_DEFAULT));
    EXPECT_EQ(p_.output, host_.defaultOutput);
    host_.refuseOutput = false;
    p_.handleMsg(std::make_shared<mixer::MsgNewOutput>(second, mixer::PLAYBACK_MODE_DEFAULT));
    EXPECT_EQ(p_.output, second);
    EXPECT_EQ(second->volume, 40);
    auto in = add(0, "quiet");
    in->remaining = 0;
    // One silent cycle takes off the 20 ms of a frame, so 20 reaches 0 in a single cycle.
    p_.countdown = 20;
    p_.Cycle();  // silent: the countdown runs out
    EXPECT_EQ(p_.countdown, 0);
    // With the countdown at 0 the next cycle pauses the output and waits on the queue without
    // limit. The message has to be there first, or the test's only thread would block in Cycle.
    // Once awake, the countdown starts afresh and the same silent cycle takes 20 from it.
    p_.GetMsgQ()->sendMsg(std::make_shared<mixer::MsgPing>());
    p_.Cycle();
    EXPECT_EQ(second->pauses.load(), 1);
    EXPECT_EQ(p_.countdown, mixer::Playback::kInactivityMs - 20);
    EXPECT_TRUE(mixerLogged("I Mixer_Playback:Process:Pause:0"));
}

// Passes frames through unchanged, as the test looks only at the fields that the latency message
// sets.
class TestSilence : public mixer::AlgoSilence {
  public:
    mixer::FramePtr Process(mixer::FramePtr frame) override { return frame; }
};

TEST_F(PlaybackFixture, LatencyTestArmsTheSilence) {
    p_.handleMsg(std::make_shared<mixer::MsgHead>(mixer::MSG_LATENCY_TEST));
    EXPECT_TRUE(mixerLogged("W Mixer_Playback:LatencyTestStart:Could not find AlgoSilence:"));
    auto silence = std::make_shared<TestSilence>();
    // Set to true first, so that the false seen after the message is known to come from it.
    silence->bypass = true;
    p_.outStream->AddAlgo(silence);
    p_.handleMsg(std::make_shared<mixer::MsgHead>(mixer::MSG_LATENCY_TEST));
    EXPECT_FALSE(silence->bypass);
    EXPECT_TRUE(silence->testStart);
    EXPECT_GT(silence->testStartMs, 0);
}

TEST_F(PlaybackFixture, ReportsOfBothSides) {
    mixer::Record r;
    r.connection = &host_;
    host_.record = &r;
    add(1, "music");
    std::string path = ::testing::TempDir() + "mixer_report_" + std::to_string(getpid());
    p_.handleMsg(std::make_shared<mixer::MsgWriteInfo>(path));
    // Playback writes its part and then hands the message on through ChainMsgRecord. The queue is
    // read without waiting, so a message that was not passed on fails the test instead of hanging
    // it.
    auto msg = r.GetMsgQ()->getMsg(false);
    ASSERT_NE(msg, nullptr);
    r.handleMsg(msg);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string rule(49, '=');
    // The record side was never started and has no input, hence the empty name and the Fault state
    // in its part.
    EXPECT_EQ(text.str(),
              rule +
                  "\nState info Mixer_Playback:\nOutput:ALSA\tActive\n"
                  "Inactivity count down: 20000\nSum rate: 48000 numCh: 1 ss: 2\n"
                  "Frame len: 20\nNumber of input streams: 1\n0\tmusic\tActive\tconst-music\n" +
                  rule +
                  "\nState info Mixer_Record:\nInput: \tFault\nMic Enable: 0\n"
                  "Number of streams: 0\n" +
                  rule + "\n");
    unlink(path.c_str());
}

// Runs the record cycles on the test's thread. The capture input is given to the host before
// Start, so that it is there when the record side asks for its input.
class RecordFixture : public MixerLogFixture {
  protected:
    void SetUp() override {
        MixerLogFixture::SetUp();
        capture_ = std::make_shared<ConstInput>(1000, "mic");
        host_.captureInput = capture_;
        r_.connection = &host_;
        r_.runFlag = 1;
        r_.Start();
    }
    TestConnect host_;
    std::shared_ptr<ConstInput> capture_;
    mixer::Record r_;
};

TEST_F(RecordFixture, StreamsGetSeparateCopiesWhileTheMicIsOn) {
    auto a = std::make_shared<TestOutput>("a"), b = std::make_shared<TestOutput>("b");
    r_.GetMsgQ()->sendMsg(std::make_shared<mixer::MsgNewOutput>(a, mixer::PLAYBACK_MODE_DEFAULT));
    r_.GetMsgQ()->sendMsg(std::make_shared<mixer::MsgNewOutput>(b, mixer::PLAYBACK_MODE_DEFAULT));
    // Microphone off: the input is paused and the thread sleeps on its queue until enabled,
    // which comes once the pause is logged.
    std::thread enabler([this] {
        testwait::until([] { return mixerLogged("I Mixer_Record:Process:Pause:"); });
        r_.GetMsgQ()->sendMsg(std::make_shared<mixer::MsgEnableMic>(1));
    });
    r_.Cycle();
    // Joined before the first ASSERT, which may leave the function: destroying a thread that is
    // still joinable would end the whole program.
    enabler.join();
    EXPECT_TRUE(mixerLogged("I Mixer_Record:Process:Pause:"));
    EXPECT_TRUE(mixerLogged("I Mixer_Record:Process:Resume:"));
    ASSERT_EQ(a->frameCount(), 1u);
    // Mutes the first stream alone. If both streams shared one frame, the mute would show in b as
    // well; a reading 0 while b does not proves that each works on its own copy.
    std::dynamic_pointer_cast<AlgoRampGain>(r_.streams.front()->GetAlgoById(1))
        ->SetVolume(0, 0xfffff);
    r_.Cycle();
    ASSERT_EQ(a->frameCount(), 2u);
    ASSERT_EQ(b->frameCount(), 2u);
    // Drops the frames of the first cycle, so that index 0 is the one made after the mute.
    a->frames.erase(a->frames.begin());
    b->frames.erase(b->frames.begin());
    EXPECT_NE(a->frames[0], b->frames[0]);
    EXPECT_EQ(mixerSample(a->frames[0], 10), 0);
    EXPECT_NE(mixerSample(b->frames[0], 10), 0);
    // A hang-up and a fault both remove the stream, and with no stream left the capture input is
    // paused although the microphone is still on.
    a->state = mixer::IO_HANGUP;
    b->state = mixer::IO_FAULT;
    r_.Cycle();
    EXPECT_TRUE(r_.streams.empty());
    EXPECT_EQ(capture_->state, mixer::IO_PAUSED);
    EXPECT_EQ(mixerLogCount("W Mixer_Record:runLoop:Erasing :"), 2);
}

TEST_F(RecordFixture, ABrokenInputIsReplaced) {
    r_.GetMsgQ()->sendMsg(std::make_shared<mixer::MsgNewOutput>(std::make_shared<TestOutput>(),
                                                                mixer::PLAYBACK_MODE_DEFAULT));
    // Sent before Cycle, so that the cycle finds the microphone on and does not wait for a
    // message.
    r_.GetMsgQ()->sendMsg(std::make_shared<mixer::MsgEnableMic>(1));
    // An active input that returns no frame counts as broken. The record side then asks the host
    // again, which makes two requests in all; here the host hands back the same object.
    capture_->remaining = 0;
    r_.Cycle();
    EXPECT_TRUE(mixerLogged("W Mixer_Record:runLoop:Input Error:"));
    EXPECT_EQ(host_.recordInputs.load(), 2);
}

}  // namespace

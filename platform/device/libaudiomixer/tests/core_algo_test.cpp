// Frames, buffer ids, the message queue, the saturating sum, the ramped gain and the resampler.
#include <thread>

#include "mixer/stream.h"
#include "mixer_test_support.h"

namespace {

using mixer::Algo;
using mixer::AlgoRampGain;

// Checks the building blocks that streams are made of: frame construction, id joining, message
// passing, mixing, gain ramps, algorithm chains and sample-rate conversion. Helper frames carry
// one constant value, so a single sample read back shows what was done to the block. Log lines are
// checked along with results, because bad arguments are often replaced or refused with a warning.
class CoreFixture : public MixerLogFixture {};

TEST_F(CoreFixture, FrameValuesOutOfRangeFallBack) {
    // Zero or too large arguments fall back to 2-byte samples, 48000 Hz, one channel and 20 ms.
    // That gives 48000 * 20 / 1000 = 960 samples and 960 * 2 = 1920 bytes.
    mixer::AudioFrame f(0, 0, 11, 0);
    EXPECT_EQ(f.sampleSize, 2u);
    EXPECT_EQ(f.rate, 48000u);
    EXPECT_EQ(f.numCh, 1u);
    EXPECT_EQ(f.frameLenMs, 20u);
    EXPECT_EQ(f.samplesPerCh, 960u);
    EXPECT_EQ(f.length, 1920u);
    EXPECT_EQ(f.capacity, 1920u);
    EXPECT_TRUE(mixerLogged("W AudioFrame:AudioFrame:rate 0 -> 48000:"));
    EXPECT_TRUE(mixerLogged("W AudioFrame:AudioFrame:numCh 11 -> 1:"));
    EXPECT_EQ(mixer::MixerIO::GetStateStr(mixer::IO_HANGUP), "Hangup");
    EXPECT_EQ(mixer::MixerIO::GetStateStr(mixer::IO_STOPPED), "Unknown");
}

TEST_F(CoreFixture, BufferIdsNeverPassTheField) {
    // An addition that fits whole may fill the id to 149 characters: 147, a separator and z. One
    // that has to be cut ends at 148, as with 100 characters plus 200. Nothing is added for an
    // empty string, and an empty id gets no separator.
    const struct {
        size_t have;
        std::string add;
        size_t expect;
    } cases[] = {{147, "xy", 148},
                 {147, "z", 149},
                 {0, "abc", 3},
                 {148, "q", 148},
                 {149, "q", 149},
                 {10, "", 10},
                 {100, std::string(200, 'k'), 148}};
    for (const auto& c : cases) {
        char id[mixer::kBufIdSize + 8];
        // The # bytes beyond the field stand guard: the one at kBufIdSize must survive, or the
        // join wrote past the end.
        std::memset(id, '#', sizeof id);
        std::memset(id, 'a', c.have);
        id[c.have] = '\0';
        mixer::UtilConcatBufId(id, c.add.c_str(), ' ');
        EXPECT_EQ(strlen(id), c.expect) << c.have << "+" << c.add.size();
        EXPECT_EQ(id[mixer::kBufIdSize], '#');
    }
    char id[mixer::kBufIdSize] = "a";
    mixer::UtilConcatBufId(id, "xyz", ' ');
    EXPECT_STREQ(id, "a xyz");
}

TEST_F(CoreFixture, MessageQueue) {
    mixer::MsgQ q;
    q.sendMsg(nullptr);
    EXPECT_TRUE(mixerLogged("I MsgQ:sendMsg:NULL:"));
    // A null message is logged and not queued, so the queue is still empty here.
    EXPECT_EQ(q.getMsg(false), nullptr);
    q.sendMsg(std::make_shared<mixer::MsgSetSpeakerVol>(30));
    q.sendMsg(std::make_shared<mixer::MsgPing>());
    EXPECT_EQ(q.getMsg(true)->type, mixer::MSG_SET_SPEAKER_VOL);
    EXPECT_EQ(q.getMsg(false)->type, mixer::MSG_PING);
    std::thread later([&q] { q.sendMsg(std::make_shared<mixer::MsgPing>()); });
    mixer::MsgPtr got;
    while (!(got = q.getMsg(true))) {
    }
    later.join();
    EXPECT_EQ(got->type, mixer::MSG_PING);
}

TEST_F(CoreFixture, StringEvents) {
    SipcHandleStruct* handle = SipcOpen("com.vexo33.mixertest");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(mixer::sipc::SipcSendStringEvent(handle, "mixerState", "playing"), 0);
    SipcClose(handle);
    EXPECT_EQ(mixer::sipc::SipcSendStringEvent(nullptr, "mixerState", "playing"), 1);
    EXPECT_TRUE(mixerLogged(
        "E def:MixerSipc:Failed to send string event:event = mixerState, param = playing"));
}

TEST_F(CoreFixture, SaturatingSums) {
    // A sample already at a limit counts as clipped and stays there: 32767 plus -5 remains 32767.
    // Otherwise the sum is clamped, so 30000 + 5000 gives 32767, while 100 - 300 gives a plain
    // -200.
    const struct {
        int16_t sum, frame;
        int16_t expect;
    } cases[] = {
        {32766, 1, 32767},    {32767, 1, 32767},       {32767, -5, 32767}, {-32768, 5, -32768},
        {30000, 5000, 32767}, {-30000, -5000, -32768}, {100, -300, -200},  {0, 0, 0}};
    for (const auto& c : cases) {
        auto sum = mixerFrame16(c.sum), frame = mixerFrame16(c.frame);
        ASSERT_EQ(Algo::AddFrames(sum, frame), 0);
        EXPECT_EQ(mixerSample(sum, 959), c.expect) << c.sum << "+" << c.frame;
        EXPECT_EQ(Algo::sumSat16(c.sum, c.frame), c.expect);
    }
    EXPECT_EQ(Algo::saturate16(70000), 32767);
    EXPECT_EQ(Algo::saturate16(-70000), -32768);
    // A 32-bit sum takes 16-bit frames without limit.
    auto wide = std::make_shared<mixer::AudioFrame>(4, 48000, 1, 20);
    std::memset(wide->data, 0, wide->length);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Algo::AddFrames(wide, mixerFrame16(30000)), 0);
    int32_t v;
    std::memcpy(&v, wide->data, 4);
    EXPECT_EQ(v, 90000);
    // At 24000 Hz a 20 ms frame has 480 samples, not 960, and is refused with -1, as is the
    // two-channel frame below.
    EXPECT_EQ(Algo::AddFrames(mixerFrame16(0), mixerFrame16(0, 24000)), -1);
    EXPECT_TRUE(mixerLogged("W Mixer_Algo:AddFrames:Frame len mismatch 960 != 480:"));
    EXPECT_EQ(Algo::AddFrames(mixerFrame16(0), mixerFrame16(0, 48000, 2)), -1);
    auto a = mixerFrame16(1), b = mixerFrame16(1);
    std::strcpy(a->bufId, "one");
    std::strcpy(b->bufId, "two");
    ASSERT_EQ(Algo::AddFrames(a, b), 0);
    EXPECT_STREQ(a->bufId, "one two");
}

TEST_F(CoreFixture, VolumesToGainIndexes) {
    // Index 127 is unity gain. With a reference, a volume equal to it gives 127, and a louder one
    // is held there, as 50 against 40. Without one, 52 is unity and larger volumes amplify, up to
    // 175 for volume 100, to which 120 is cut.
    const struct {
        unsigned volume, reference, index;
    } cases[] = {{52, AlgoRampGain::kNoReference, 127},
                 {40, 40, 127},
                 {20, 40, 91},
                 {120, AlgoRampGain::kNoReference, 175},
                 {1, AlgoRampGain::kNoReference, 40},
                 {34, AlgoRampGain::kNoReference, 107},
                 {35, AlgoRampGain::kNoReference, 110},
                 {0, 40, 0},
                 {50, 40, 127}};
    for (const auto& c : cases) {
        AlgoRampGain g;
        g.SetVolume(c.volume, c.reference);
        EXPECT_EQ(g.gainIndex, c.index) << c.volume << " ref " << c.reference;
        EXPECT_FALSE(g.ramping);
    }
    EXPECT_TRUE(mixerLogged("W Mixer_AlgoRampGain:SetRamp:Gain too high 120:Using 100"));
    EXPECT_TRUE(mixerLogged("W Mixer_AlgoRampGain:SetRamp:Gain above ref 50 > 40 !!:"));
    EXPECT_EQ(AlgoRampGain::Factor(127), 32768);
    EXPECT_EQ(AlgoRampGain::Factor(0), 0);
    EXPECT_EQ(AlgoRampGain::Factor(201), 0);
    short s[2] = {1000, -32768};
    // Index 175 multiplies by about 15.849, so 1000 becomes 15849, while -32768 would leave the
    // 16-bit range and is clamped.
    AlgoRampGain::ApplyGain(s, 175, 2);
    EXPECT_EQ(s[0], 15849);
    EXPECT_EQ(s[1], -32768);
}

TEST_F(CoreFixture, RampToSilenceOver250Ms) {
    AlgoRampGain g;
    g.SetRampMs(0, 250, 0, 40);
    EXPECT_TRUE(g.ramping);
    // 250 ms at 48000 Hz is 12000 samples, or 375 chunks of 32; the ramp takes one step more, 376.
    // Each step lowers the index by 127 / 376, about 0.34, from unity to 0.
    EXPECT_EQ(g.stepsLeft, 376u);
    EXPECT_FLOAT_EQ(g.step, -127.0f / 376.0f);
    int frames = 0;
    while (g.ramping && frames < 100) {
        g.Process(mixerFrame16(10000));
        ++frames;
    }
    EXPECT_EQ(frames, 13);  // 376 chunks of 32 samples: 12.5 frames
    EXPECT_EQ(g.gainIndex, 0u);
    auto after = g.Process(mixerFrame16(10000));
    EXPECT_EQ(mixerSample(after, 500), 0);
}

TEST_F(CoreFixture, StartDelayKeepsTheOldGainFirst) {
    AlgoRampGain g;
    g.SetRampMs(0, 20, 10, AlgoRampGain::kNoReference);
    auto f = g.Process(mixerFrame16(10000));
    EXPECT_EQ(mixerSample(f, 0), 10000);
    // The 10 ms delay is 480 samples, so index 479 is the last one at the old gain. The 20 ms ramp
    // then covers the second half and is still unfinished at the end of the frame.
    EXPECT_EQ(mixerSample(f, 479), 10000);
    EXPECT_LT(mixerSample(f, 959), 10000);
    EXPECT_EQ(g.startDelay, 0u);
}

TEST_F(CoreFixture, ChainsAndIds) {
    mixer::Stream s;
    EXPECT_EQ(s.AddAlgo(nullptr), -1);
    auto gain = std::make_shared<AlgoRampGain>();
    auto odd = std::make_shared<AlgoRampGain>();
    odd->id = 9;
    // An id out of range costs the lookup by id: the algorithm is still added and reachable by
    // position, and AddAlgo returns that position.
    EXPECT_EQ(s.AddAlgo(odd), 0);
    EXPECT_EQ(s.AddAlgo(gain), 1);
    EXPECT_TRUE(mixerLogged("W Mixer_Stream:AddAlgo:Invalid ID 9:"));
    EXPECT_EQ(s.GetAlgoById(1), gain);
    EXPECT_EQ(s.GetAlgoById(9), nullptr);
    EXPECT_EQ(s.GetAlgoByPos(0), odd);
    EXPECT_EQ(s.GetAlgoByPos(-1), nullptr);
    EXPECT_EQ(s.Process(), nullptr);
    EXPECT_TRUE(mixerLogged("W Mixer_Stream:Process:No Input:"));
    gain->SetVolume(0, AlgoRampGain::kNoReference);
    EXPECT_EQ(mixerSample(s.Process(mixerFrame16(1234)), 3), 0);
    EXPECT_EQ(s.GetState(), mixer::IO_ACTIVE);
    EXPECT_EQ(s.GetPriority(), 0u);
    s.ClearAlgos();
    EXPECT_EQ(s.GetAlgoById(1), nullptr);
}

TEST_F(CoreFixture, ResamplesToTheOutputRate) {
    mixer::AlgoResample up(1, 16000, 48000);
    ASSERT_NE(up.state, nullptr);
    auto in = mixerFrame16(1000, 16000);
    std::strcpy(in->bufId, "blk");
    auto out = up.Process(in);
    ASSERT_NE(out, in);
    EXPECT_EQ(out->rate, 48000u);
    EXPECT_EQ(out->samplesPerCh, 960u);
    EXPECT_STREQ(out->bufId, "blk");
    EXPECT_GT(up.GetLatencyUs(), 0);
    // A zero input rate yields no resampler, and Process then hands back the very frame it got.
    // Frames with another sample size or channel count pass through the same way.
    mixer::AlgoResample none(1, 0, 48000);
    EXPECT_EQ(none.Process(in), in);
    EXPECT_TRUE(mixerLogged("E Mixer_AlgoResample:Process:No Resampler!:"));
    auto wide = std::make_shared<mixer::AudioFrame>(4, 16000, 1, 20);
    EXPECT_EQ(up.Process(wide), wide);
    auto stereo = mixerFrame16(0, 16000, 2);  // not the resampler's channel count
    EXPECT_EQ(up.Process(stereo), stereo);
}

}  // namespace

// Sound cues: the newest cue wins, the loading cue waits and repeats.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include <glib.h>

#include "TestWaitGlib.h"
#include "audiolink_testhooks.h"
#include "sr_test_host.h"
#include "srearcons.h"

namespace {

// A silent 16-bit stereo WAV file of the given length at 48000 Hz.
std::string silentWave(int milliseconds) {
    uint32_t dataSize = 48000u * 4u * milliseconds / 1000u;
    std::string wav = "RIFF";
    auto put32 = [&wav](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto put16 = [&wav](uint16_t v) {
        wav += static_cast<char>(v & 0xff);
        wav += static_cast<char>(v >> 8);
    };
    put32(36 + dataSize);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(2);
    put32(48000);
    put32(48000 * 4);
    put16(4);
    put16(16);
    wav += "data";
    put32(dataSize);
    wav.append(dataSize, '\0');
    return wav;
}

const char* const kCueFiles[] = {
    "qrn_acc_item_select.wav",
    "qrn_acc_swipe_no_next_item.wav",
    "qrn_acc_empty_screen_area.wav",
    "qrn_acc_item_activate.wav",
    "qrn_acc_alert_warning_dialogue.wav",
    "qrn_acc_screen_reader_on.wav",
    "qrn_acc_loading_complete.wav",
    "qrn_acc_loading_loop.wav",
};

class SoundCues : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (const char* f : kCueFiles)
            srtest::writeDeviceFile(std::string("/usr/share/earcon/") + f, silentWave(150));
        earcon_init();
    }
    void SetUp() override {
        ASSERT_TRUE(idle()) << "a cue of an earlier test is still playing";
        srtest::writeDeviceFile("/var/local/audiolink/played.log", "");
    }
    // Runs the main loop (which puts repeating cues back) until `holds`, within a bound no
    // healthy run comes near.
    static bool eventually(const std::function<bool()>& holds) { return testwait::pumping(holds); }
    // Every cue handed to the stream has ended: each one begun is in the log.
    static bool idle() {
        return eventually([] { return audio_filesFinished() == audio_filesStarted(); });
    }
    // "<file> done|cut" per cue handed to the stream.
    static std::vector<std::string> played() {
        std::ifstream in(srtest::deviceFile("/var/local/audiolink/played.log"));
        std::vector<std::string> out;
        std::string stream, path, id, how;
        while (in >> stream >> path >> id >> how)
            out.push_back(path.substr(path.rfind('/') + 1) + " " + how);
        return out;
    }
};

TEST_F(SoundCues, NewCueCutsThePlayingOneAndSupersedesWaitingOnes) {
    const int started = audio_filesStarted();
    earcon_enqueue(EARCON_ITEM_SELECT, 0);
    // The first cue must be playing before the others come, however slowly its player starts.
    ASSERT_TRUE(eventually([&] { return audio_filesStarted() > started; }));
    audio_holdAfterPlay(1);  // the cut cue's player waits until all three are queued
    earcon_enqueue(EARCON_NO_NEXT_ITEM, 0);
    earcon_enqueue(EARCON_EMPTY_AREA, 0);
    earcon_enqueue(EARCON_ALERT, 0);
    audio_holdAfterPlay(0);
    ASSERT_TRUE(eventually([] { return played().size() >= 2; }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(played(), (std::vector<std::string>{"qrn_acc_item_select.wav cut",
                                                  "qrn_acc_alert_warning_dialogue.wav done"}));
}

// Codes without a file queue nothing and cut nothing that plays.
TEST_F(SoundCues, UnknownCodesQueueNothing) {
    const int started = audio_filesStarted();
    earcon_enqueue(EARCON_ITEM_SELECT, 0);
    ASSERT_TRUE(eventually([&] { return audio_filesStarted() > started; }));
    EXPECT_EQ(earcon_enqueue(-1, 0), 0);
    EXPECT_EQ(earcon_enqueue(8, 0), 0);
    EXPECT_EQ(earcon_enqueue(-7, 0), 0);
    ASSERT_TRUE(idle());
    EXPECT_EQ(played(), std::vector<std::string>{"qrn_acc_item_select.wav done"});
    EXPECT_EQ(audio_filesStarted(), started + 1);
}

TEST_F(SoundCues, LoadingCueCancelledBeforeItStarts) {
    const int started = audio_filesStarted();
    const int timer = processLoadingEarcon(0);
    EXPECT_NE(timer, 0);
    EXPECT_EQ(processLoadingEarcon(0), 0);  // already scheduled
    EXPECT_EQ(processLoadingEarcon(1), 0);
    // Its timer is gone before the main loop could run it.
    EXPECT_EQ(g_main_context_find_source_by_id(nullptr, static_cast<guint>(timer)), nullptr);
    testwait::drainMainContext();
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(audio_filesStarted(), started);
    EXPECT_EQ(processLoadingEarcon(5), 5);
}

TEST_F(SoundCues, LoadingLoopRepeatsUntilLoadingComplete) {
    processLoadingEarcon(0);
    // The loop starts after a delay and plays again each time it ends.
    ASSERT_TRUE(eventually([] { return played().size() >= 2; }));
    earcon_enqueue(EARCON_LOADING_COMPLETE, 0);
    ASSERT_TRUE(eventually([] {
        const std::vector<std::string> cues = played();
        return !cues.empty() && cues.back() == "qrn_acc_loading_complete.wav done";
    }));
    ASSERT_TRUE(idle());
    std::vector<std::string> cues = played();
    ASSERT_GE(cues.size(), 3u);
    EXPECT_EQ(cues.front(), "qrn_acc_loading_loop.wav done");
    EXPECT_EQ(cues.back(), "qrn_acc_loading_complete.wav done");
    for (size_t i = 0; i + 1 < cues.size(); ++i)
        EXPECT_EQ(cues[i].rfind("qrn_acc_loading_loop.wav", 0), 0u) << cues[i];
}

}  // namespace

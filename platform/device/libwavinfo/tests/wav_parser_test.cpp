// WAV parser: header checks, channel split, energies, sample offsets and the report.
#include <gtest/gtest.h>
#include <syslogcap.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "wav_parser.h"

// Checks the parser against WAV files built in memory, so the expected results can be worked out
// by hand. makeWav joins header fields written by putLe with the sample bytes, the fixture's write
// puts them in a temporary file, and the parser reads that file back. The tests then compare
// return codes, captured log texts, energies, offsets and the printed report.
extern uint32_t g_vexo33_log_mask;

namespace {

// The defaults describe a file the parser accepts, so a test changes just the field it is about.
// Both ids must stay four characters long, or every later header offset shifts.
struct WavSpec {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    std::string fmtId = "fmt ";
    std::string dataId = "data";
};

void putLe(std::string& out, uint32_t value, int bytes) {
    // Writes the low byte first, as the parser reads it: 8000 in four bytes becomes 40 1f 00 00.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A canonical header and the data bytes; dataSize overrides the size field when set.
std::string makeWav(const WavSpec& s, const std::string& data, int64_t dataSize = -1) {
    std::string out = "RIFF";
    putLe(out, 36 + data.size(), 4);
    out += "WAVE" + s.fmtId;
    putLe(out, 16, 4);
    putLe(out, s.format, 2);
    putLe(out, s.channels, 2);
    putLe(out, s.rate, 4);
    putLe(out, s.rate * s.channels * s.bits / 8, 4);
    putLe(out, s.channels * s.bits / 8, 2);
    putLe(out, s.bits, 2);
    out += s.dataId;
    // The parameter is a signed 64-bit number so that -1 can mean unset while any 32-bit size
    // remains usable.
    putLe(out, dataSize < 0 ? data.size() : static_cast<uint32_t>(dataSize), 4);
    return out + data;
}

std::string samples16(const std::vector<int16_t>& values) {
    // Copies the samples in host byte order, which is the file's order on a little-endian host.
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 2);
}

class WavFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        g_vexo33_log_mask = 0xfff0000;
        // Texts kept from an earlier test could otherwise satisfy logged().
        syslogcap::clear();
        // The process id keeps test processes that run side by side from sharing a file.
        path_ = ::testing::TempDir() + "wav_" + std::to_string(getpid()) + ".wav";
    }
    void TearDown() override { unlink(path_.c_str()); }
    const char* write(const std::string& bytes) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a parser opens it.
        std::ofstream(path_, std::ios::binary) << bytes;
        // The parser keeps this pointer, which stays valid because path_ does not change after
        // SetUp.
        return path_.c_str();
    }
    bool logged(const std::string& part) {
        for (const auto& t : syslogcap::texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    std::string path_;
};

TEST_F(WavFixture, HeaderChecksRefuseWithTheirReason) {
    std::string pcm = samples16({1, 2, 3, 4});
    WavSpec ok;
    WavSpec seven = ok, eight = ok, bits24 = ok, alaw = ok, noFmt = ok, list = ok, zero = ok;
    seven.channels = 7;
    eight.channels = 8;
    bits24.bits = 24;
    alaw.format = 6;
    noFmt.fmtId = "junk";
    list.dataId = "LIST";
    zero.channels = 0;
    // wave is copied from riff before either is damaged, so each of the two has only one wrong
    // letter.
    std::string riff = makeWav(ok, pcm), wave = riff;
    riff[0] = 'X';
    wave[8] = 'X';
    // Each refused file breaks one rule, so the expected reason does not hang on the order of the
    // checks. The cut to 43 bytes is one short of a header, and the size of 1 << 30 stands over
    // only 8 bytes of samples.
    const struct {
        std::string bytes;
        const char* reason;  // null: accepted
    } cases[] = {
        {makeWav(ok, pcm), nullptr},
        {makeWav(seven, std::string(14 * 2, '\0')), nullptr},
        {makeWav(eight, pcm), "reason=tooManyChannels"},
        {makeWav(bits24, pcm), "reason=unsupportedBitsPerSample"},
        {makeWav(alaw, pcm), "reason=invalidWavFormat"},
        {makeWav(noFmt, pcm), "reason=fmtHeaderMissing"},
        {makeWav(list, pcm), "reason=chunkHeaderMissing"},
        {riff, "reason=riffHeaderMissing"},
        {wave, "reason=waveHeaderMissing"},
        {makeWav(ok, pcm).substr(0, 43), "reason=readHeaderFailed"},
        {makeWav(zero, pcm), "reason=noChannels"},
        {makeWav(ok, pcm, 1u << 30), "reason=readDataFailed"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so a reason logged by the previous one cannot count.
        syslogcap::clear();
        Brasko::WavParser parser(write(c.bytes));
        // The data must be requested, because the size field is compared with the file only on
        // that path.
        int result = parser.loadInputFile(true);
        if (!c.reason) {
            EXPECT_EQ(result, 0) << c.bytes.size();
            continue;
        }
        EXPECT_EQ(result, -1) << c.reason;
        EXPECT_TRUE(logged(c.reason)) << c.reason;
    }
    Brasko::WavParser none(nullptr);
    EXPECT_EQ(none.loadInputFile(false), -1);
    EXPECT_TRUE(logged("fileName=(null),reason=invalidFile"));
    Brasko::WavParser missing("/nonexistent/x.wav");
    EXPECT_EQ(missing.loadInputFile(false), -1);
    EXPECT_TRUE(logged("reason=openFailed"));
}

TEST_F(WavFixture, ChannelsSplitAndEnergies) {
    WavSpec stereo;
    stereo.channels = 2;
    // Left at full scale, right silent.
    Brasko::WavParser parser(write(makeWav(stereo, samples16({32767, 0, -32767, 0, 32767, 0}))));
    ASSERT_EQ(parser.loadInputFile(true), 0);
    // The data is loaded but not yet split, so channel 1 has no buffer.
    EXPECT_EQ(parser.getChannelData(1), nullptr);
    double energy = 1;
    ASSERT_EQ(parser.getChannelEnergy(1, energy), 0);  // extracts first
    // The left sum is 3 * 32767 * 32767 over a count of 3, exactly full scale, hence 0 dB.
    EXPECT_NEAR(energy, 0.0, 1e-9);
    ASSERT_EQ(parser.getChannelEnergy(2, energy), 0);
    // The right sum is 0, and log10(0) is minus infinity.
    EXPECT_TRUE(std::isinf(energy) && energy < 0);
    EXPECT_EQ(parser.getChannelEnergy(3, energy), -1);
    const int16_t* left = reinterpret_cast<const int16_t*>(parser.getChannelData(1));
    ASSERT_NE(left, nullptr);
    // Index 1 is the left sample of the second frame, which shows that the right samples were
    // skipped.
    EXPECT_EQ(left[1], -32767);
    EXPECT_EQ(parser.getChannelData(3), nullptr);
    // A repeated call finds the work done and reports success.
    EXPECT_EQ(parser.extractChannelData(), 0);
    EXPECT_EQ(parser.getSingleChannelRIFFLength(), 12u + 36u);
    EXPECT_EQ(parser.getSingleChannelNumBlockAlign(), 4u);
    EXPECT_EQ(parser.getSingleChannelAvgBytesPerSec(), 16000u);
}

TEST_F(WavFixture, PartialLastFrameIsNotRead) {
    WavSpec stereo;
    stereo.channels = 2;
    // Two whole frames and half of a third.
    Brasko::WavParser parser(write(makeWav(stereo, samples16({100, 200, 100, 200, 100}))));
    ASSERT_EQ(parser.loadInputFile(true), 0);
    ASSERT_EQ(parser.extractChannelData(), 0);
    double left = 0, right = 0;
    parser.getChannelEnergy(1, left);
    parser.getChannelEnergy(2, right);
    EXPECT_TRUE(std::isfinite(left));
    // The 10 data bytes hold frames at 0 and 4; one at 8 would end at 12. Each channel counts 5 /
    // 2 = 2 samples, so the means are 100 and 200 squared and the right is about 6 dB louder.
    EXPECT_GT(right, left);
}

TEST_F(WavFixture, EightBitSamplesAreSigned) {
    WavSpec mono8;
    mono8.bits = 8;
    // The explicit length fixes the data at two bytes, -127 and 127 when read as signed.
    Brasko::WavParser parser(write(makeWav(mono8, std::string("\x81\x7f", 2))));
    ASSERT_EQ(parser.loadInputFile(true), 0);
    ASSERT_EQ(parser.extractChannelData(), 0);
    EXPECT_EQ(static_cast<signed char>(parser.getChannelData(1)[0]), -127);
    double energy = 0;
    parser.getChannelEnergy(1, energy);
    // Both squares are 127 * 127, so the mean is the same and the result is about -6.05 dB.
    EXPECT_NEAR(energy, 10 * std::log10(127.0 * 127 / (255.0 * 255)), 1e-9);
}

TEST_F(WavFixture, OffsetsAndIntervals) {
    // Mono, 16 bits, 8000 Hz, 16000 bytes: one second.
    std::vector<int16_t> pcm(8000, 0);
    // Sample 4000 is at 500 ms, so the first half second is silent and the second is at full
    // scale.
    for (size_t i = 4000; i < pcm.size(); ++i) pcm[i] = 32767;
    Brasko::WavParser parser(write(makeWav(WavSpec{}, samples16(pcm))));
    ASSERT_EQ(parser.loadInputFile(true), 0);
    EXPECT_EQ(parser.getSampleOffset(0), 0);
    // Half of 16000 bytes is 8000, and stepping back one two-byte sample gives 7998.
    EXPECT_EQ(parser.getSampleOffset(500), 7998);
    EXPECT_EQ(parser.getSampleOffset(1001), -1);
    double energy = 0;
    EXPECT_EQ(parser.getEnergyAtInterval(1, {500, 500}, energy), -1);
    EXPECT_EQ(parser.getEnergyAtInterval(1, {100, 200}, energy), -1);  // not extracted yet
    ASSERT_EQ(parser.extractChannelData(), 0);
    EXPECT_EQ(parser.getEnergyAtInterval(2, {100, 200}, energy), -1);
    // The start is valid, but an end of 2000 ms lies past the one second of data.
    EXPECT_EQ(parser.getEnergyAtInterval(1, {100, 2000}, energy), -1);
    // 600 ms maps to byte 9598, sample 4799, so the whole interval lies in the loud half.
    ASSERT_EQ(parser.getEnergyAtInterval(1, {600, 1000}, energy), 0);
    EXPECT_NEAR(energy, 0.0, 0.01);
    ASSERT_EQ(parser.getEnergyAtInterval(1, {1, 2}, energy), 0);
    // 1 and 2 ms map to bytes 14 and 30, where every sample is 0.
    EXPECT_TRUE(std::isinf(energy));
}

TEST_F(WavFixture, ReportListsHeaderAndEnergies) {
    // Two samples at full scale give 0 dB, which the report prints as a bare 0.
    Brasko::WavParser parser(write(makeWav(WavSpec{}, samples16({32767, -32767}))));
    ASSERT_EQ(parser.loadInputFile(true), 0);
    ASSERT_EQ(parser.extractChannelData(), 0);
    std::stringstream out;
    parser.printWavInfo(out);
    std::string text = out.str();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // report opens with the rule.
    EXPECT_EQ(text.rfind(std::string(53, '=') + "\n", 0), 0u);
    EXPECT_NE(text.find("RIFF header                           :RIFF\n"), std::string::npos);
    EXPECT_NE(text.find("Sampling Rate                         :8000\n"), std::string::npos);
    EXPECT_NE(text.find("        [1]                           :0\n"), std::string::npos);
    EXPECT_NE(text.find("Average Energy                        :0\n"), std::string::npos);
}

}  // namespace

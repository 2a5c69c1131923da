// Waves: RIFF/WAVE files byte for byte and through Python's wave module, loader edge cases,
// saturating rescale, and the rate converter checked against a sine's spectrum peak.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ufw_support.h"
#include "ufw_wave.h"

namespace {

std::string wave_temp_path(const char* name) {
    return testing::TempDir() + name;
}

// A file that cannot be opened gives an empty vector, which the callers' comparisons then report.
// The character is kept in an int so that a byte of 0xFF is not mistaken for EOF.
std::vector<unsigned char> read_wave_file(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    int c;
    while (f && (c = fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    if (f) fclose(f);
    return bytes;
}

// Writes the lowest byte first whatever the byte order of the machine: 16000, or 0x3E80, becomes
// 80 3E 00 00.
void le32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void le16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// A RIFF file with the given format chunk fields, extra chunks and data.
std::string riff(uint16_t format, uint16_t channels, uint32_t fmt_len,
                 const std::string& extra_chunks, const std::string& data,
                 uint32_t claimed_data = 0xFFFFFFFF) {
    std::string s = "RIFF";
    // The overall length is left at zero, and files built this way must still load, so the loader
    // cannot depend on it.
    le32(s, 0);
    s += "WAVEfmt ";
    le32(s, fmt_len);
    le16(s, format);
    le16(s, channels);
    le32(s, 16000);
    le32(s, 32000);
    le16(s, 2);
    le16(s, 16);
    // Pads the format chunk beyond its 16 standard bytes; a length of 18 adds two zeros. fmt_len
    // must be at least 16, or the unsigned subtraction wraps round to a huge size.
    s += std::string(fmt_len - 16, '\0');
    s += extra_chunks;
    s += "data";
    // The default 0xFFFFFFFF means that the true size is written. Another value lets a case claim
    // more data than follows.
    le32(s, claimed_data == 0xFFFFFFFF ? static_cast<uint32_t>(data.size()) : claimed_data);
    s += data;
    return s;
}

int load_bytes(const std::string& bytes, ufw_wave* w) {
    // The cast is needed because fmemopen takes a non-const buffer; the stream is opened for
    // reading, so the string is not changed.
    FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    int rc = ufw_wave_load_riff(w, f);
    fclose(f);
    return rc;
}

ufw_wave* ramp_wave(int n, int rate) {
    ufw_wave* w = ufw_wave_new();
    w->sample_rate = rate;
    ufw_wave_resize(w, n, 1);
    // Consecutive samples differ by 300, so a lost or shifted sample shows up. With 100 samples
    // the ramp runs from -15000 to 14700; beyond 160 samples it would leave the 16-bit range.
    for (int i = 0; i < n; ++i) w->samples[i] = static_cast<int16_t>(i * 300 - 15000);
    return w;
}

TEST(RiffFiles, WrittenByteExactAndReadBack) {
    ufw_wave* w = ramp_wave(100, 16000);
    std::string path = wave_temp_path("speech_ramp.wav");
    ASSERT_EQ(ufw_wave_save_riff_file(w, path.c_str()), 0);
    std::vector<unsigned char> bytes = read_wave_file(path);
    // A header of 44 bytes plus 100 samples of two bytes. The length field in the header is 236,
    // as it leaves out the first eight bytes of the file.
    ASSERT_EQ(bytes.size(), 244u);
    std::string header(bytes.begin(), bytes.begin() + 44);
    std::string expected = "RIFF";
    le32(expected, 236);
    expected += "WAVEfmt ";
    le32(expected, 16);
    le16(expected, 1);
    le16(expected, 1);
    le32(expected, 16000);
    le32(expected, 32000);
    le16(expected, 2);
    le16(expected, 16);
    expected += "data";
    le32(expected, 200);
    EXPECT_EQ(header, expected);
    EXPECT_EQ(memcmp(bytes.data() + 44, w->samples, 200), 0);

    ufw_wave* back = ufw_wave_new();
    ASSERT_EQ(ufw_wave_load_file(back, path.c_str()), 0);
    EXPECT_EQ(back->sample_rate, 16000);
    ASSERT_EQ(back->num_samples, 100);
    EXPECT_EQ(memcmp(back->samples, w->samples, 200), 0);
    std::string again = wave_temp_path("speech_ramp2.wav");
    ASSERT_EQ(ufw_wave_save_file(back, again.c_str(), "riff"), 0);
    // Saving the loaded wave must give the same file again, so neither direction loses or changes
    // anything.
    EXPECT_EQ(read_wave_file(again), bytes);
    EXPECT_EQ(ufw_wave_save_file(back, again.c_str(), "aiff"), -1);
    ufw_wave_free(back);
    ufw_wave_free(w);
}

TEST(RiffFiles, ReadByPythonsWaveModule) {
    ufw_wave* w = ramp_wave(100, 16000);
    std::string path = wave_temp_path("speech_python.wav");
    ASSERT_EQ(ufw_wave_save_riff_file(w, path.c_str()), 0);
    // An independent reader guards against a writer and loader that share the same mistake. The
    // first and last samples, -15000 and 14700, show that sign, byte order and data position are
    // right.
    std::string cmd =
        "python3 -c \"import wave,sys; f=wave.open(sys.argv[1]); "
        "d=f.readframes(f.getnframes()); "
        "print(f.getnchannels(), f.getsampwidth(), f.getframerate(), f.getnframes(), "
        "int.from_bytes(d[0:2],'little',signed=True), "
        "int.from_bytes(d[-2:],'little',signed=True))\" " +
        path;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    pclose(p);
    EXPECT_STREQ(line, "1 2 16000 100 -15000 14700\n");
    ufw_wave_free(w);
}

TEST(RiffFiles, LoaderCases) {
    // The length is passed because the data contains zero bytes; without it the string would end
    // after the first byte.
    std::string two_samples("\x01\x00\x02\x00", 4);
    std::string list_chunk = "LIST";
    le32(list_chunk, 4);
    list_chunk += "abcd";
    std::string odd_chunk = "wxyz";
    // The chunk is empty, so skipping it would be easy: the loader refuses it for its unknown
    // name, while the LIST chunk is passed over.
    le32(odd_chunk, 0);
    // A result of -2 means that the data does not begin with RIFF, and -1 that it does but cannot
    // be used. A data chunk that claims 4000000 bytes and holds four still loads, with the two
    // samples really present.
    struct Case {
        const char* what;
        std::string bytes;
        int rc;
        int samples;
    } cases[] = {
        {"plain", riff(1, 1, 16, "", two_samples), 0, 2},
        {"longer format chunk", riff(1, 1, 18, "", two_samples), 0, 2},
        {"LIST skipped", riff(1, 1, 16, list_chunk, two_samples), 0, 2},
        {"unknown chunk", riff(1, 1, 16, odd_chunk, two_samples), -1, 0},
        {"stereo", riff(1, 2, 16, "", two_samples), -1, 0},
        {"float samples", riff(3, 1, 16, "", two_samples), -1, 0},
        {"data claims more", riff(1, 1, 16, "", two_samples, 4000000), 0, 2},
        {"not riff", "RIFX and more bytes here", -2, 0},
        {"too short", "RI", -2, 0},
        {"truncated header", riff(1, 1, 16, "", "").substr(0, 30), -1, 0},
    };
    for (const Case& c : cases) {
        ufw_wave* w = ufw_wave_new();
        EXPECT_EQ(load_bytes(c.bytes, w), c.rc) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ(w->num_samples, c.samples) << c.what;
            EXPECT_EQ(w->samples[1], 2) << c.what;
        }
        ufw_wave_free(w);
    }
    ufw_wave* w = ufw_wave_new();
    EXPECT_EQ(ufw_wave_load_file(w, "/nonexistent/speech.wav"), -1);
    ufw_wave_free(w);
}

TEST(Waves, RescaleSaturatesAndCopiesAppend) {
    ufw_wave* w = ufw_wave_new();
    w->sample_rate = 8000;
    ufw_wave_resize(w, 4, 1);
    int16_t in[] = {20000, -20000, 100, -3};
    memcpy(w->samples, in, sizeof in);
    // Doubling 20000 gives 40000, which must stop at 32767; plain 16-bit wrapping would turn it
    // into -25536. The two small samples are doubled exactly.
    ufw_wave_rescale(w, 2.0f);
    EXPECT_EQ(w->samples[0], 32767);
    EXPECT_EQ(w->samples[1], -32768);
    EXPECT_EQ(w->samples[2], 200);
    EXPECT_EQ(w->samples[3], -6);
    ufw_wave* c = ufw_wave_copy(w);
    ufw_wave_append(c, w);
    EXPECT_EQ(c->num_samples, 8);
    // The copy has four samples and the append adds four more, so index 6 is the third sample of
    // w.
    EXPECT_EQ(c->samples[6], 200);
    // Shrinking keeps the leading samples, so index 1 still holds the clamped value.
    ufw_wave_resize(c, 2, 1);
    EXPECT_EQ(c->num_samples, 2);
    EXPECT_EQ(c->samples[1], -32768);
    // The value takes over the wave, so c is not freed separately after the release.
    ufw_value* v = ufw_value_new_wave(c);
    EXPECT_EQ(ufw_value_wave(v), c);
    ufw_value_release(v);  // frees the wave
    ufw_wave_free(w);
}

// Power of one frequency by the Goertzel recurrence.
double goertzel(const int16_t* x, int n, double freq, double rate) {
    // The factor depends only on frequency divided by rate, so the frequency need not fit a whole
    // number of periods into n samples. For a sine of amplitude A at that frequency the result is
    // about (A * n / 2) squared.
    double k = 2 * std::cos(2 * M_PI * freq / rate), s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        double s = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

ufw_wave* sine_wave(double freq, int rate, int n) {
    ufw_wave* w = ufw_wave_new();
    w->sample_rate = rate;
    ufw_wave_resize(w, n, 1);
    // The converter works in steps of 1000 Hz: a 22050 Hz wave is converted as 22000 Hz.
    double effective = rate / 1000 * 1000;
    for (int i = 0; i < n; ++i)
        w->samples[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * freq * i / effective));
    return w;
}

TEST(RateConversion, SinePeakStaysAtItsFrequency) {
    struct Case {
        int from, to;
        double freq;
    } cases[] = {
        {22050, 16000, 1000}, {8000, 16000, 440}, {16000, 11000, 2500}, {16000, 16000, 1200}};
    for (const Case& c : cases) {
        int n = 8000;
        ufw_wave* w = sine_wave(c.freq, c.from, n);
        ufw_wave_resample(w, c.to);
        int up = c.to / 1000, down = c.from / 1000;
        // The converted length is rounded down and followed by a tail of 2048 samples. From 22050
        // to 16000 that is 8000 * 16 / 22 = 5818, plus 2048, or 7866.
        EXPECT_EQ(w->num_samples, n * up / down + 2048);
        EXPECT_EQ(w->sample_rate, c.to);
        // Skip the filter's start-up, stop before the silent tail.
        int start = 400, len = n * up / down - 1200;
        const int16_t* x = w->samples + start;
        double peak = goertzel(x, len, c.freq, c.to);
        for (double other : {c.freq * 0.5, c.freq * 1.5, c.freq + 300}) {
            // A hundred times the power is ten times the amplitude. The check at 300 Hz above the
            // tone also catches a small shift in pitch.
            EXPECT_GT(peak, 100 * goertzel(x, len, other, c.to))
                << c.from << "->" << c.to << " at " << other;
        }
        // Inverts the power formula to get the sine's amplitude, which must lie within 400 of
        // 6400.
        double amplitude = 2 * std::sqrt(peak) / len;  // the filter's gain is about 0.8
        EXPECT_NEAR(amplitude, 8000 * 0.8, 8000 * 0.05) << c.from << "->" << c.to;
        ufw_wave_free(w);
    }
}

TEST(RateConversion, BlocksLimitsAndDcGain) {
    ufw_rateconv* c = ufw_rateconv_new(16, 22, 1);
    EXPECT_EQ(c->len, 222);
    // The cut-off scales with the ratio of the first two arguments. The constant is rounded to
    // float before it is widened, because the double 0.461 differs from it by more than
    // EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(c->fgk, 16.0 / 22 * static_cast<double>(0.461f));
    ufw_rateconv_free(c);

    c = ufw_rateconv_new(1, 1, 1);
    EXPECT_EQ(c->len, 162);
    std::vector<int16_t> dc(5000, 1000);
    // All 5000 samples are offered but only insize - lag are taken. The return value is the number
    // consumed, and the caller has to offer the rest again.
    EXPECT_EQ(ufw_rateconv_in(c, dc.data(), 5000), c->insize - c->lag);
    std::vector<int16_t> out;
    int16_t block[400];
    size_t fed = static_cast<size_t>(c->insize - c->lag);
    for (;;) {
        int n;
        // The output is drained until nothing more comes before new input is offered. The end of
        // the input is tested only after draining, so the blocks from the last portion are
        // collected too.
        while ((n = ufw_rateconv_out(c, block, 400)) > 0) {
            EXPECT_EQ(n, 162);
            out.insert(out.end(), block, block + n);
        }
        if (fed >= dc.size()) break;
        fed += static_cast<size_t>(
            ufw_rateconv_in(c, dc.data() + fed, static_cast<int>(dc.size() - fed)));
    }
    ASSERT_GT(out.size(), 1000u);
    // Sample 800 lies well past the filter's start-up, so a constant input of 1000 has settled at
    // about 800.
    EXPECT_NEAR(out[800], 800, 20);  // the filter's DC gain is about 0.8
    // Flushing makes another block available after the input has run out; the loop above had
    // already drained the converter.
    ufw_rateconv_flush(c);
    EXPECT_EQ(ufw_rateconv_out(c, block, 10), 10);  // a short read drops the rest of the block
    ufw_rateconv_free(c);
    EXPECT_EXIT(ufw_rateconv_new(1, 1, 3), testing::ExitedWithCode(255),
                "new_rateconv: channels must be 1 or 2");
}

}  // namespace

// Pitch-synchronous tracks: window, cross-fade, silence, stretching, pitch change, gain and
// pitch-period finding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "track.h"
#include "ufw_support.h"

namespace {

// A track of frames of the given lengths, each sample holding a value of its frame.
track* make_track(const std::vector<int>& lengths, int rate = 16000, int value = 1000) {
    track* t = track_new();
    t->sample_rate = rate;
    track_resize(t, static_cast<int>(lengths.size()));
    uint32_t end = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
        // ends holds running totals, not lengths: frames of 10, 20 and 30 samples give 10, 30 and
        // 60.
        end += static_cast<uint32_t>(lengths[i]);
        t->ends[i] = end;
        // One sample more than the length is allocated and stays zero after the last value; a
        // sample takes 2 bytes.
        t->frames[i] = static_cast<int16_t*>(ufw_calloc(static_cast<size_t>(lengths[i]) + 1, 2));
        for (int k = 0; k < lengths[i]; ++k) t->frames[i][k] = static_cast<int16_t>(value);
    }
    return t;
}

int total(const track* t) {
    // The last running total is the whole length. An empty track has no last entry, hence the
    // test.
    return t->num_frames ? static_cast<int>(t->ends[t->num_frames - 1]) : 0;
}

TEST(Track, WindowAndCrossfade) {
    EXPECT_FLOAT_EQ(crossfade_window(0, 32), 1.0f);
    EXPECT_FLOAT_EQ(crossfade_window(16, 32), 0.5f);
    EXPECT_FLOAT_EQ(crossfade_window(32, 32), 0.0f);
    for (int i = 1; i <= 40; ++i) EXPECT_LE(crossfade_window(i, 40), crossfade_window(i - 1, 40));

    int16_t dest[3] = {1000, 1000, 1000};
    const int16_t src[5] = {0, 0, 0, 0, 0};
    // The longer source is cut to the three samples of dest. As the source is silent, the result
    // is the window itself: about 1, 0.75 and 0.25 of 1000, where a straight line would give 667
    // and 333.
    EXPECT_EQ(crossfade(dest, 3, src, 5), 3);
    EXPECT_EQ(dest[0], 1000);
    EXPECT_NEAR(dest[1], 749, 1);
    EXPECT_NEAR(dest[2], 251, 1);
}

TEST(Track, FramePositionsSubAndPrint) {
    track* t = make_track({10, 20, 30});
    EXPECT_EQ(track_frame_at(t, 0), 0);
    // Frame ends are exclusive: position 10 already belongs to frame 1, and 60, one past the last
    // sample, belongs to none.
    EXPECT_EQ(track_frame_at(t, 10), 1);
    EXPECT_EQ(track_frame_at(t, 59), 2);
    EXPECT_EQ(track_frame_at(t, 60), -1);
    // Both frame numbers are inclusive, so the span is 20 + 30.
    EXPECT_EQ(track_span(t, 1, 2), 50);
    EXPECT_EQ(track_frame_start(t, 2), 30);
    track* s = track_sub(t, 1, 2);
    ASSERT_EQ(s->num_frames, 2);
    // The ends of the copy count from its own first sample, not from that of t.
    EXPECT_EQ(s->ends[0], 20u);
    EXPECT_EQ(s->ends[1], 50u);
    track_frame_resize(s, 0, 5);
    // Cutting frame 0 from 20 to 5 samples moves the later end back by 15, from 50 to 35.
    EXPECT_EQ(s->ends[1], 35u);
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    track_print(out, t);
    // Closing the stream brings text and size up to date; the buffer then belongs to the caller.
    // The printed ends also show that resizing s left t alone.
    fclose(out);
    EXPECT_STREQ(text, "num_frames = 3\nsample_rate = 16000\npms = { 10, 30, 60 }\n");
    free(text);
    track* empty = track_new();
    EXPECT_EQ(track_frame_at(empty, 0), -1);
    track_free(empty);
    track_free(s);
    track_free(t);
}

TEST(Track, InsertSilenceAddsWholeTenMillisecondFrames) {
    track* t = make_track({100, 100, 100});
    track_insert_silence(t, 1, 240);  // 15 ms at 16 kHz: one frame of 160 samples
    // The silence takes index 1, so the old frames 1 and 2 are now 2 and 3.
    ASSERT_EQ(t->num_frames, 4);
    EXPECT_EQ(track_frame_length(t, 1), 160);
    for (int k = 0; k < 160; ++k) EXPECT_EQ(t->frames[1][k], 0);
    EXPECT_EQ(t->frames[0][0], 1000);  // fade out of the frame before
    EXPECT_LT(t->frames[0][99], 30);
    EXPECT_LT(t->frames[2][0], 30);  // fade in of the frame after
    EXPECT_GE(t->frames[2][99], 990);
    track_free(t);
}

TEST(Track, StretchReachesTheFactorInPasses) {
    struct Case {
        float factor;
    } cases[] = {{3.0f}, {2.0f}, {1.5f}, {0.5f}, {0.3f}};
    for (const Case& c : cases) {
        // Forty frames of 128 hold 5120 samples; factor 1.5 asks for 7680, and a result within 768
        // of that passes.
        std::vector<int> lengths(40, 128);
        track* t = make_track(lengths);
        const float achieved = track_stretch(t, 0, t->num_frames - 1, c.factor);
        EXPECT_NEAR(achieved, c.factor, c.factor * 0.1f) << c.factor;
        EXPECT_NEAR(total(t), 40 * 128 * c.factor, 40 * 128 * c.factor * 0.1f) << c.factor;
        for (int i = 0; i < t->num_frames; ++i) EXPECT_GT(track_frame_length(t, i), 0);
        track_free(t);
    }
    // These frames hold 512 samples. The 896 expected below is seven frames of 128: the first
    // three doubled and the last one kept single.
    track* t = make_track({128, 128, 128, 128});
    EXPECT_EQ(track_stretch(t, 0, 3, 1.0f), 1.0f);
    // The range ends with the track's last frame, which takes no part in the decisions.
    EXPECT_EQ(track_stretch_to(t, 0, 3, 1024), 896);
    track_free(t);
    // Only the range changes; the frame after it is kept.
    track* r = make_track({64, 64, 64, 64, 300});
    track_stretch(r, 0, 3, 2.0f);
    EXPECT_EQ(track_frame_length(r, r->num_frames - 1), 300);
    track_free(r);
}

TEST(Track, PitchScaleChangesPeriodLengths) {
    track* t = make_track({100, 100, 100});
    // The factor scales the period length, so 0.5 halves each frame and raises the pitch.
    EXPECT_NEAR(track_pitch_scale(t, 0, 2, 0.5f), 0.5f, 0.02f);
    EXPECT_NEAR(track_frame_length(t, 0), 50, 1);
    track_free(t);
    t = make_track({100, 100, 100});
    const float r = track_pitch_scale(t, 1, 1, 1.5f);
    EXPECT_NEAR(track_frame_length(t, 1), 150, 1);
    EXPECT_EQ(track_frame_length(t, 0), 100);
    // The returned ratio covers the whole track, not just the range: (100 + 150 + 100) / 300 is
    // about 1.17, although the middle frame grew by 1.5.
    EXPECT_NEAR(r, 350.0f / 300.0f, 0.01f);
    track_free(t);
}

TEST(Track, AmplifyClipsAndCompressRaisesQuietParts) {
    track* t = make_track({4}, 16000, 20000);
    t->frames[0][1] = -20000;
    track_amplify(t, 0, 3, 2.0f);
    // 20000 doubled is 40000, beyond 16 bits, so it is clipped to 32766 instead of wrapping to a
    // negative value. The end of the range, 3, is exclusive.
    EXPECT_EQ(t->frames[0][0], 32766);
    EXPECT_EQ(t->frames[0][1], -32766);
    EXPECT_EQ(t->frames[0][3], 20000);  // outside the range
    track_free(t);

    track* q = make_track({800}, 16000, 500);
    track_compress(q, 0, 800, 2.0f);
    EXPECT_GT(q->frames[0][700], 500);
    track_free(q);
    track* loud = make_track({800}, 16000, 30000);
    track_compress(loud, 0, 800, 2.0f);
    EXPECT_LE(loud->frames[0][700], 32766);
    track_free(loud);
}

TEST(Track, PitchmarksCutTheMiddleFrameIntoPeriods) {
    const int rate = 16000, period = 160;  // 100 Hz
    track* t = make_track({80, 1600, 80}, rate, 0);
    // A tone with its second harmonic, at most 11000 in size and so within 16 bits. The 1600
    // samples hold ten periods.
    for (int k = 0; k < 1600; ++k)
        t->frames[1][k] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * k / period) +
                                               3000 * std::sin(4 * M_PI * k / period));
    t->needs_pitchmarks = 1;
    track_find_pitchmarks(t);
    EXPECT_EQ(t->needs_pitchmarks, 0);
    EXPECT_EQ(track_frame_length(t, 0), 80);
    EXPECT_EQ(track_frame_length(t, t->num_frames - 1), 80);
    // Cutting only moves boundaries: 80 + 1600 + 80 samples remain.
    EXPECT_EQ(total(t), 1760);
    ASSERT_GE(t->num_frames, 8);
    // The loop leaves out both outer frames and the last piece of the middle one, whose length is
    // not held to the period.
    for (int i = 1; i + 2 < t->num_frames; ++i)
        EXPECT_NEAR(track_frame_length(t, i), period, 4) << i;
    // Tracks that need nothing are returned unchanged.
    track* plain = make_track({10, 10, 10});
    EXPECT_EQ(track_find_pitchmarks(plain), plain);
    EXPECT_EQ(plain->num_frames, 3);
    track_free(plain);
    track_free(t);
}

}  // namespace

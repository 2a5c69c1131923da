// End to end: text of the test language through unit selection and waveform generation into
// samples, with audio tags, streaming in pieces, silences, blacklists and the Vorbis voice.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "blacklist.h"
#include "testlang.h"
#include "testvoice_glue.h"
#include "ufw_path.h"
#include "ufw_run.h"
#include "voxdb_writer.h"
#include "wavesynth.h"

namespace {

// Speaks short texts with a synthetic voice and judges the waves by what can be computed: length
// against segment end times, periodicity per phone, tags and chosen units. Several tests share one
// raw database, written on first use with the process id in its name so that parallel runs don't
// collide; a test that needs another rate, codec or unit layout writes its own file and unlinks
// it. Features that change the sound are put on the utterance before its first synthesis call,
// because that call builds the stream. Waves, tag lists and mark arrays come back owned by the
// test, which releases them.
const std::string& raw_voice_path() {
    static const std::string path = [] {
        const std::string p = ::testing::TempDir() + "e2e_raw_" + std::to_string(getpid());
        testvoice::write_file(p, testvoice::build(testvoice::make_test_voice()));
        return p;
    }();
    return path;
}

// Ties a voice to a scope. The voice is made by the member initialiser, before the constructor
// body attaches the database, and freed when the test ends, after the utterances made from it have
// been deleted. A failed attach is reported but does not stop the test.
struct WavesynthVoice {
    utt_voice_source* v = testlang::make_voice();
    explicit WavesynthVoice(const std::string& path) {
        EXPECT_TRUE(testvoice::attach(v, path.c_str()));
    }
    ~WavesynthVoice() { testlang::free_voice(v); }
};

// A copy of one audio tag, so that tests can index and compare tags without walking the list.
struct Tag {
    std::string name;
    int position;
    int flags;
};

// Copies the list in order and leaves it owned by the caller, who still has to release it. An
// empty (null) list gives an empty vector. A null name becomes "", since a std::string must not be
// built from null.
std::vector<Tag> tags_of(ufw_value* list) {
    std::vector<Tag> out;
    for (ufw_value* c = list; c; c = ufw_list_rest(c)) {
        const ufw_audiotag* t = ufw_value_audiotag(ufw_list_first(c));
        out.push_back({t->name ? t->name : "", t->position, t->flags});
    }
    return out;
}

// Normalised autocorrelation at one pitch period of the test voice (128 samples): near 1 for
// its periodic phones, near 0 for its noise.
double periodicity(const ufw_wave* w, int from, int to) {
    // The test voice makes its period as rate / 125, so 128 holds for 16000 Hz only.
    const int lag = 128;
    double xy = 0, xx = 0, yy = 0;
    // Both samples of a pair must lie inside the range, so a range of 128 samples or fewer yields
    // no pairs and the result is 0.
    for (int i = from; i + lag < to; ++i) {
        const double x = w->samples[i], y = w->samples[i + lag];
        xy += x * y, xx += x * x, yy += y * y;
    }
    // Dividing by both energies makes the result independent of loudness. Pure silence has no
    // energy and would give 0 / 0, so it counts as not periodic.
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// Takes the end time of the last segment as the length of the whole utterance, closing pause
// included.
float utterance_seconds(ufw_utterance* u) {
    return ufw_item_get_float(ufw_relation_last(ufw_utterance_relation(u, "Segment")), "end");
}

TEST(Wavesynth, TextBecomesSamplesWithTagsAndSignatures) {
    WavesynthVoice voice(raw_voice_path());
    ufw_utterance* u = ufw_utterance_from_text("moon sun", voice.v);
    ASSERT_NE(u, nullptr);
    ufw_value* tags = nullptr;
    // A limit of -1 asks for everything in one wave; a positive limit, as in the streaming test,
    // caps each piece.
    ufw_wave* w = ufw_synth_with_tags(u, -1, &tags);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->sample_rate, 16000);
    const float seconds = utterance_seconds(u);
    // The margin grows with the utterance: a quarter of the expected length either way.
    EXPECT_NEAR(w->num_samples, seconds * 16000, seconds * 16000 * 0.25) << seconds;

    const std::vector<Tag> t = tags_of(tags);
    // m u n | s u n, then the closing pause: 13 at "m", 16 and 5 at "s", 48 at the pause.
    std::vector<std::pair<std::string, int>> want = {{"m", 13}, {"u", 1}, {"n", 1}, {"n", 16},
                                                     {"s", 5},  {"u", 1}, {"n", 1}, {"n", 48}};
    // The sizes must agree before the loop, which indexes both vectors. The flags are bit sums: 13
    // = 8 + 4 + 1, 5 = 4 + 1 and 48 = 32 + 16.
    ASSERT_EQ(t.size(), want.size());
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].name, want[i].first) << i;
        EXPECT_EQ(t[i].flags, want[i].second) << i;
        if (i) {
            EXPECT_GE(t[i].position, t[i - 1].position) << i;
        }
    }
    // The tag that closes the first word and the one that opens the second mark the same sample,
    // so positions may repeat but not fall.
    EXPECT_EQ(t[3].position, t[4].position);
    // Each phone's middle half carries its signature: periodic or noise.
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        // Only tags with bit 1 start a phone here: 13, 5 and 1 pass, while 16 and 48 are skipped.
        // The phone runs to the position of the next tag, which is why the loop stops one short.
        if (!(t[i].flags & 1)) continue;
        const int from = t[i].position, to = t[i + 1].position;
        ASSERT_GT(to, from) << i;
        // Dropping a quarter at each side keeps neighbouring phones out of the measurement: a
        // phone from 1000 to 2000 is measured from 1250 to 1750.
        const double r = periodicity(w, from + (to - from) / 4, to - (to - from) / 4);
        if (testvoice::is_periodic(t[i].name)) {
            EXPECT_GT(r, 0.8) << t[i].name;
        } else {
            EXPECT_LT(r, 0.3) << t[i].name;
        }
    }
    // Every Unit item with a diphone got a unit of that diphone.
    const diphonedb* db = diphonedb_of(ufw_featset_lookup(u->features, "diphonedb"));
    int chosen = 0;
    for (ufw_item* it = ufw_relation_first(ufw_utterance_relation(u, "Unit")); it;
         it = ufw_item_following(it)) {
        if (!ufw_item_has_feature(it, "diphone")) continue;
        ++chosen;
        // Despite the names, "diphoneset_num" is the index into the diphone table and "diphone" is
        // the number of the chosen unit.
        const diphone_entry& d = db->diphones[ufw_item_get_int(it, "diphoneset_num")];
        const uint32_t unit = static_cast<uint32_t>(ufw_item_get_int(it, "diphone"));
        bool listed = false;
        // The candidates of a diphone are one run of the shared array, from first to first + count
        // - 1.
        for (uint32_t m = 0; m < d.count; ++m) listed |= db->candidates[d.first + m] == unit;
        EXPECT_TRUE(listed) << ufw_item_get_string(it, "name");
    }
    // Six phones with a pause at each end are eight segments, and so seven adjacent pairs.
    EXPECT_EQ(chosen, 7);  // pau-m ... n-pau
    // The utterance is spent: a further call gives no wave and leaves the tag list untouched.
    ufw_value* more = nullptr;
    EXPECT_EQ(ufw_synth_with_tags(u, -1, &more), nullptr);
    EXPECT_EQ(more, nullptr);
    ufw_value_release(tags);
    ufw_wave_free(w);
    ufw_utterance_delete(u);
}

TEST(Wavesynth, PiecesAddUpToTheWhole) {
    WavesynthVoice voice(raw_voice_path());
    const char* text = "hello moon talk sun test";
    ufw_wave* whole = ufw_text_to_wave(text, voice.v);
    ASSERT_NE(whole, nullptr);
    ufw_utterance* u = ufw_utterance_from_text(text, voice.v);
    std::vector<int16_t> joined;
    int pieces = 0;
    // Each call continues where the previous one stopped, and a null wave ends the stream.
    while (ufw_wave* w = ufw_synth_with_tags(u, 1000, nullptr)) {
        EXPECT_LE(w->num_samples, 1000);
        joined.insert(joined.end(), w->samples, w->samples + w->num_samples);
        ufw_wave_free(w);
        ++pieces;
    }
    // Makes sure that the text was long enough to be cut several times; otherwise the comparison
    // would prove little.
    EXPECT_GT(pieces, 5);
    // Has to stop the test on a mismatch, because std::equal reads as many samples from whole as
    // joined holds.
    ASSERT_EQ(static_cast<int>(joined.size()), whole->num_samples);
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), whole->samples));
    // Rewound, the stream renders its units again.
    ufw_streamer_rewind(u);
    ufw_wave* again = ufw_synth_with_tags(u, -1, nullptr);
    ASSERT_NE(again, nullptr);
    // Only the length is compared after a rewind, with a margin of 400 samples, or 25 ms at 16000
    // Hz.
    EXPECT_NEAR(again->num_samples, whole->num_samples, 400);
    ufw_wave_free(again);
    ufw_wave_free(whole);
    ufw_utterance_delete(u);
}

TEST(Wavesynth, BlacklistedUnitsAreNeverChosen) {
    WavesynthVoice voice(raw_voice_path());
    ufw_utterance* u = ufw_utterance_from_text("moon moon", voice.v);
    // This run only serves to fill the Unit relation, so its wave is dropped at once.
    ufw_wave_free(ufw_synth_with_tags(u, -1, nullptr));
    // The list is plain text: a header line, then one unit number per line. A unit chosen twice is
    // simply listed twice.
    std::string text = "TAVRI_Blacklist\n";
    std::vector<int> first;
    for (ufw_item* it = ufw_relation_first(ufw_utterance_relation(u, "Unit")); it;
         it = ufw_item_following(it))
        if (ufw_item_has_feature(it, "diphone")) {
            first.push_back(ufw_item_get_int(it, "diphone"));
            text += std::to_string(first.back()) + "\n";
        }
    ufw_utterance_delete(u);
    char message[64];
    uint32_t* list = blacklist_from_text(text.c_str(), message, sizeof message);
    // The list goes into the voice's features, so an utterance made from the voice afterwards is
    // the one to be checked.
    blacklist_attach(voice.v->features, list);
    u = ufw_utterance_from_text("moon moon", voice.v);
    ufw_wave* w = ufw_synth_with_tags(u, -1, nullptr);
    ASSERT_NE(w, nullptr);
    int chosen = 0;
    for (ufw_item* it = ufw_relation_first(ufw_utterance_relation(u, "Unit")); it;
         it = ufw_item_following(it))
        if (ufw_item_has_feature(it, "diphone")) {
            ++chosen;
            const int d = ufw_item_get_int(it, "diphone");
            // Stricter than position by position: no unit of the first run may turn up anywhere in
            // the second.
            for (int f : first) EXPECT_NE(d, f);
        }
    // Guards against passing with nothing chosen. The pair m-u occurs in just one recording of the
    // test voice, so its only candidate is now barred, but pau-m and n-pau have fourteen
    // candidates each and can still be served.
    EXPECT_GT(chosen, 0);
    ufw_wave_free(w);
    ufw_utterance_delete(u);
    // The test frees the list itself, so the feature that refers to it has to go first.
    ufw_featset_remove(voice.v->features, "blacklist");
    blacklist_free(list);
}

TEST(Wavesynth, SilenceTokenAndSingleFramePending) {
    testvoice::Voice v = testvoice::make_test_voice(22050);
    // Eight units are enough because no speech is selected here; the database is needed for its
    // rate of 22050 Hz.
    v.units.resize(8);
    // The starts must be cut together with the units: build() uses them as indexes into units, and
    // the old ones would run past the eighth. What stays is two recordings of four units.
    v.recording_starts = {0, 4};
    const std::string path = ::testing::TempDir() + "e2e_22k_" + std::to_string(getpid());
    testvoice::write_file(path, testvoice::build(v));
    WavesynthVoice voice(path);
    ufw_utterance* u = ufw_utterance_new();
    // An utterance built by hand has none of the voice's features, so it is given the database
    // directly.
    ufw_featset_put(u->features, "diphonedb", ufw_featset_lookup(voice.v->features, "diphonedb"));
    ufw_item* token = ufw_relation_add_item(ufw_utterance_add_relation(u, "Token"), nullptr);
    ufw_item_put_float(token, "silence", 0.25f);
    ufw_array* marks = nullptr;
    ufw_wave* w = wavesynth_synth(u, -1, &marks);
    ASSERT_NE(w, nullptr);
    // 0.25 s at 22050 Hz is 5512.5 samples, and the fraction is dropped.
    EXPECT_EQ(w->num_samples, 5512);
    for (int i = 0; i < w->num_samples; ++i) ASSERT_EQ(w->samples[i], 0);
    // The token's mark; the end mark sits at the last sample, which is never before the first
    // sample still held, so it stays with the stream.
    ASSERT_EQ(ufw_array_size(marks), 1);
    const synth_mark* m = static_cast<const synth_mark*>(ufw_array_at(marks, 0));
    EXPECT_EQ(m->flag, 1);
    EXPECT_EQ(m->first, 0);
    EXPECT_EQ(m->last, 5512);
    ufw_array_delete(marks);
    ufw_wave_free(w);

    // The first synthesis call left its stream in the utterance under "streamer"; the rest of the
    // test feeds that same stream.
    wavesynth* ws = wavesynth_of(ufw_featset_lookup(u->features, "streamer"));
    track* t = track_new();
    t->sample_rate = 22050;
    track_resize(t, 1);
    // One frame that ends at sample 100, so its buffer holds 100 samples of two bytes each.
    t->ends[0] = 100;
    t->frames[0] = static_cast<int16_t*>(ufw_calloc(100, 2));
    // A lone frame is held back: the call reports no new samples, ready stays 0 and the 100
    // samples are counted as pending.
    EXPECT_EQ(wavesynth_append_track(ws, t), 0);
    EXPECT_EQ(ws->ready, 0);
    EXPECT_EQ(ws->pending, 100);
    EXPECT_EQ(wavesynth_synth(u, 0, nullptr), nullptr);  // nothing ready
    track_free(t);
    ufw_utterance_delete(u);
    unlink(path.c_str());
}

TEST(Wavesynth, VorbisVoiceSpeaks) {
    const std::string path = ::testing::TempDir() + "e2e_vorbis_" + std::to_string(getpid());
    // The encoder is a program of its own, run through the shell with the default rate of 16000.
    // Without its file there is nothing to load, so a non-zero status ends the test.
    ASSERT_EQ(std::system((std::string(SPEECH_MAKE_TESTVOICE) + " " + path).c_str()), 0);
    WavesynthVoice voice(path);
    ufw_utterance* u = ufw_utterance_from_text("moon sun", voice.v);
    ufw_wave* w = ufw_synth_with_tags(u, -1, nullptr);
    ASSERT_NE(w, nullptr);
    const float seconds = utterance_seconds(u);
    EXPECT_NEAR(w->num_samples, seconds * 16000, seconds * 16000 * 0.25);
    double energy = 0;
    for (int i = 0; i < w->num_samples; ++i) energy += std::abs(w->samples[i]);
    // Vorbis is lossy, so samples can't be compared with the raw voice. A mean magnitude above 300
    // shows that decoding gave sound and not near silence.
    EXPECT_GT(energy / w->num_samples, 300);
    ufw_wave_free(w);
    ufw_utterance_delete(u);
    unlink(path.c_str());
}

}  // namespace

namespace {

TEST(Wavesynth, ExpletiveTokensBecomeATone) {
    WavesynthVoice voice(raw_voice_path());
    ufw_utterance* u = ufw_utterance_from_text("moon sun", voice.v);
    // Every token is marked before synthesis, so both words turn into the tone.
    for (ufw_item* t = ufw_relation_first(ufw_utterance_relation(u, "Token")); t;
         t = ufw_item_following(t))
        ufw_item_put_string(t, "interpret-as", "expletive");
    ufw_value* tags = nullptr;
    ufw_wave* w = ufw_synth_with_tags(u, -1, &tags);
    ASSERT_NE(w, nullptr);
    const std::vector<Tag> t = tags_of(tags);
    // The range below reads t[1] and t[5], so at least six tags are needed.
    ASSERT_GE(t.size(), 6u);
    // Inside the words: one period of 16000 / 352 = 45 samples, amplitude about 2187.
    const int from = t[1].position, to = t[5].position;
    // More than 200 samples cover at least four periods of 45, enough to estimate a frequency.
    ASSERT_GT(to - from, 200);
    int peak = 0, crossings = 0;
    for (int i = from + 1; i < to; ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(w->samples[i])));
        // Counts changes of sign, with zero taken as positive; one period of the tone has two of
        // them.
        crossings += (w->samples[i - 1] < 0) != (w->samples[i] < 0);
    }
    EXPECT_LE(peak, 2200);
    EXPECT_GE(peak, 2000);
    // Half the crossings divided by the time in seconds. A 45-sample period at 16000 Hz is about
    // 355.6 Hz.
    const double hz = crossings / 2.0 / ((to - from) / 16000.0);
    EXPECT_NEAR(hz, 355, 20);
    ufw_value_release(tags);
    ufw_wave_free(w);
    ufw_utterance_delete(u);
}

TEST(Wavesynth, PausesTakeTheirDurationAndTimeSlowsWithDurationStretch) {
    WavesynthVoice voice(raw_voice_path());
    ufw_utterance* u = ufw_utterance_from_text("moon", voice.v);
    ufw_wave* plain = ufw_synth_with_tags(u, -1, nullptr);
    ASSERT_NE(plain, nullptr);
    const float seconds = utterance_seconds(u);
    // The closing pause is rendered to its length: the wave ends near the last segment's end.
    EXPECT_NEAR(plain->num_samples / 16000.0, seconds, 0.06);
    ufw_utterance_delete(u);
    u = ufw_utterance_from_text("moon", voice.v);
    // The stretch is set before the first synthesis call, on a new utterance, because the earlier
    // one is spent.
    ufw_featset_put_float(u->features, "duration_stretch", 2.0f);
    ufw_wave* slow = ufw_synth_with_tags(u, -1, nullptr);
    ASSERT_NE(slow, nullptr);
    // 1500 samples are about 94 ms, well beyond rounding to whole frames.
    EXPECT_GT(slow->num_samples, plain->num_samples + 1500);
    ufw_utterance_delete(u);
    u = ufw_utterance_from_text("moon", voice.v);
    ufw_featset_put_float(u->features, "amplify", 0.5f);
    ufw_featset_put_float(u->features, "param_amplify_max", 4.0f);
    ufw_wave* quiet = ufw_synth_with_tags(u, -1, nullptr);
    ASSERT_NE(quiet, nullptr);
    auto energy = [](const ufw_wave* w) {
        double e = 0;
        for (int i = 0; i < w->num_samples; ++i) e += std::abs(w->samples[i]);
        return e;
    };
    // The sum of magnitudes scales with the gain, so half the amplitude gives roughly half the
    // sum; 0.7 leaves a margin.
    EXPECT_LT(energy(quiet), energy(plain) * 0.7);
    ufw_utterance_delete(u);
    ufw_wave_free(plain);
    ufw_wave_free(slow);
    ufw_wave_free(quiet);
}

}  // namespace

namespace {

// Plays three clips through hand-made tokens into a 16000 Hz stream: one at 8000 Hz to be
// converted, one at 500 Hz to be dropped, and one already at the right rate.
TEST(Wavesynth, InsertedAudioIsResampledAndSlowClipsAreLeftOut) {
    WavesynthVoice voice(raw_voice_path());
    ufw_utterance* u = ufw_utterance_new();
    ufw_featset_put(u->features, "diphonedb", ufw_featset_lookup(voice.v->features, "diphonedb"));
    ufw_relation* tokens = ufw_utterance_add_relation(u, "Token");
    struct {
        int rate;
        int samples;
    } clips[] = {{8000, 800}, {500, 50}, {16000, 100}};
    for (const auto& c : clips) {
        ufw_wave* clip = ufw_wave_new();
        clip->sample_rate = c.rate;
        ufw_wave_resize(clip, c.samples, 1);
        for (int i = 0; i < c.samples; ++i) clip->samples[i] = 1000;
        ufw_item_put_value(ufw_relation_add_item(tokens, nullptr), "wave",
                           ufw_value_new_wave(clip));
    }
    // The first clip comes out as the converter resamples it.
    ufw_wave* converted = ufw_wave_new();
    // The expected length is taken from the converter itself and not assumed to be 800 * 2, so
    // this test does not depend on how the converter treats the ends.
    converted->sample_rate = 8000;
    ufw_wave_resize(converted, 800, 1);
    ufw_wave_resample(converted, 16000);
    const int first = converted->num_samples;
    ufw_wave_free(converted);
    ufw_value* tags = nullptr;
    ufw_wave* w = ufw_synth_with_tags(u, -1, &tags);
    ASSERT_NE(w, nullptr);
    // The 100 samples are the third clip, unchanged; the 500 Hz clip adds nothing.
    EXPECT_EQ(w->num_samples, first + 100);
    // Each clip: a start tag (4) and, from the next clip's start or the stream's end, an end tag.
    const std::vector<Tag> t = tags_of(tags);
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(t[0].flags, 4);
    EXPECT_EQ(t[0].position, 0);
    EXPECT_EQ(t[1].flags, 16);
    // The first clip's end tag sits where its resampled audio ends, so positions count output
    // samples and not those of the clip.
    EXPECT_EQ(t[1].position, first);
    ufw_value_release(tags);
    ufw_wave_free(w);
    ufw_utterance_delete(u);
}

}  // namespace

namespace {

// Thins out the frame ends of each unit and checks that synthesis still gives a wave of about the
// right length, with the voice flagged to find its pitch periods while speaking.
TEST(Wavesynth, CoarseUnitsGetPitchPeriodsOnTheFly) {
    testvoice::Voice v = testvoice::make_test_voice();
    v.pitchmarks_on_fly = true;
    // Keeps the first end and the last two: {128, 256, 384, 512, 640} becomes {128, 512, 640}. The
    // samples stay as they are and the last end still matches their count. The braced list is
    // built before the old vector is overwritten.
    for (auto& u : v.units)
        if (u.ends.size() > 3) u.ends = {u.ends.front(), u.ends[u.ends.size() - 2], u.ends.back()};
    const std::string path = ::testing::TempDir() + "e2e_onfly_" + std::to_string(getpid());
    testvoice::write_file(path, testvoice::build(v));
    WavesynthVoice voice(path);
    // The flag has travelled from the writer through the file into the voice's features.
    EXPECT_EQ(ufw_featset_get_int(voice.v->features, "pitchmarks_on_fly"), 1);
    ufw_utterance* u = ufw_utterance_from_text("moon sun", voice.v);
    ufw_featset_put_float(u->features, "pitch_stretch", 0.8f);
    ufw_wave* w = ufw_synth_with_tags(u, -1, nullptr);
    ASSERT_NE(w, nullptr);
    const float seconds = utterance_seconds(u);
    // Wider than the quarter allowed elsewhere, since the periods are estimated and the pitch is
    // changed as well.
    EXPECT_NEAR(w->num_samples, seconds * 16000, seconds * 16000 * 0.3);
    ufw_wave_free(w);
    ufw_utterance_delete(u);
    unlink(path.c_str());
}

}  // namespace

namespace {

// Hands an integer value to each typed reader and expects the process to end with a message that
// names the wanted type.
TEST(BackendDeathTest, ValuesOfAnotherKindEndTheProcess) {
    ufw_value* v = ufw_value_new_int(3);
    struct {
        const char* message;
        void (*read)(const ufw_value*);
    } cases[] = {
        {"VAL: tried to access track in 1 type val\n", [](const ufw_value* x) { track_of(x); }},
        {"VAL: tried to access diphonedb in 1 type val\n",
         [](const ufw_value* x) { diphonedb_of(x); }},
        {"VAL: tried to access wavesynth in 1 type val\n",
         [](const ufw_value* x) { wavesynth_of(x); }},
        {"VAL: tried to access blacklist in 1 type val\n",
         [](const ufw_value* x) { blacklist_of(x); }},
        {"VAL: tried to access audiotag in 1 type val\n",
         [](const ufw_value* x) { ufw_value_audiotag(x); }},
    };
    // Each read runs in a child process, so the test itself survives and goes on to the next case.
    // The message is matched as a pattern against the child's stderr.
    for (const auto& c : cases) EXPECT_EXIT(c.read(v), ::testing::ExitedWithCode(255), c.message);
    ufw_value_release(v);
}

}  // namespace

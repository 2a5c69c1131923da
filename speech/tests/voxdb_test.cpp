// Voice databases: opening, registration, name and key checks, damaged files, and units
// decoded from the raw and Vorbis codecs compared with what the writer stored.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "duration.h"
#include "voxdb.h"
#include "voxdb_writer.h"

namespace {

std::string temp_path(const std::string& name) {
    // The process id keeps test programs running at the same time apart. Within one process the
    // same name gives the same path, so each file needs its own name while it exists.
    return ::testing::TempDir() + "voxdb_" + std::to_string(getpid()) + "_" + name;
}

std::string write_voice(const testvoice::Voice& v, const std::string& name) {
    const std::string path = temp_path(name);
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns a string.
    EXPECT_TRUE(testvoice::write_file(path, testvoice::build(v)));
    return path;
}

// A small voice: the recordings "pau a b pau" for a few pairs only.
testvoice::Voice small_voice() {
    testvoice::Voice v = testvoice::make_test_voice();
    v.units.resize(12);
    // Twelve units make three recordings of four. The starts have to shrink together with the
    // units, or later entries would point past unit 11.
    v.recording_starts = {0, 4, 8};
    return v;
}

// Owns the feature set for one test, so that it is deleted even when a failing ASSERT leaves the
// test early. Handles are closed before this destructor runs.
struct Voice {
    ufw_featset* features = ufw_featset_new();
    ~Voice() { ufw_featset_delete(features); }
};

TEST(Voxdb, RegistersAndFetchesRawUnitsExactly) {
    const testvoice::Voice v = testvoice::make_test_voice();
    const std::string path = write_voice(v, "raw");
    Voice voice;
    ufw_featset_put_string(voice.features, "name", "vox_test_16");
    // The checksum feature is a list of keys separated by semicolons. One match is enough, here
    // the second key.
    ufw_featset_put_string(voice.features, "checksum", "17;4242");
    diphonedb* r = voxdb_register(voice.features, path.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ufw_featset_get_int(voice.features, "sample_rate"), 16000);
    EXPECT_EQ(ufw_featset_get_int(voice.features, "pitchmarks_on_fly"), 0);
    EXPECT_TRUE(ufw_featset_has(voice.features, "zdur_cart"));
    // The feature set holds the same database object that registration returned, so later code can
    // reach it from the features alone.
    EXPECT_EQ(diphonedb_of(ufw_featset_lookup(voice.features, "diphonedb")), r);
    EXPECT_EQ(r->num_units, static_cast<int>(v.units.size()));
    EXPECT_GE(r->content_index, 0);
    EXPECT_STREQ(r->strings[r->content_index], "content");
    const int ab = diphonedb_find(r, "a-e");
    ASSERT_GE(ab, 0);
    EXPECT_STREQ(r->diphones[ab].name, "a-e");
    EXPECT_EQ(r->diphones[ab].count, 1u);
    // Every diphone is found under its own name, at its own index.
    for (int d = 0; d < r->num_diphones; ++d)
        EXPECT_EQ(diphonedb_find(r, r->diphones[d].name), d) << r->diphones[d].name;
    EXPECT_EQ(r->diphones[diphonedb_find(r, "pau-a")].count, 14u);
    // An unknown name gives -1, which must be checked before the result is used as an index into
    // diphones.
    EXPECT_EQ(diphonedb_find(r, "x-y"), -1);

    voxdb_handle* h = voxdb_handle_open(r->db);
    ASSERT_NE(h, nullptr);
    // The last unit is included to catch an error at the end of the unit table, where an
    // off-by-one would not show in the first few.
    for (int i : {0, 1, 2, 5, static_cast<int>(v.units.size()) - 1}) {
        track* t = voxdb_fetch_unit(h, i);
        ASSERT_NE(t, nullptr) << i;
        const testvoice::Unit& u = v.units[static_cast<size_t>(i)];
        ASSERT_EQ(t->num_frames, static_cast<int>(u.ends.size()));
        EXPECT_EQ(t->sample_rate, 16000);
        for (int f = 0; f < t->num_frames; ++f) {
            EXPECT_EQ(t->ends[f], u.ends[static_cast<size_t>(f)]);
            // The stored samples of a unit are one continuous run, and ends holds running
            // positions in it. Each decoded frame is therefore compared with the stretch that
            // begins where the previous frame ended, at two bytes a sample.
            const int start = track_frame_start(t, f);
            EXPECT_EQ(0, memcmp(t->frames[f], u.samples.data() + start,
                                2 * static_cast<size_t>(track_frame_length(t, f))));
        }
        track_free(t);
    }
    // The first index past the table and a negative index both return null and leave the handle
    // usable.
    EXPECT_EQ(voxdb_fetch_unit(h, static_cast<int>(v.units.size())), nullptr);
    EXPECT_EQ(voxdb_fetch_unit(h, -1), nullptr);
    voxdb_handle_close(h);
    unlink(path.c_str());
}

TEST(Voxdb, VorbisUnitsDecodeCloseToTheGeneratedSignal) {
    const std::string path = temp_path("vorbis");
    // A separate program writes the encoded voice to the given path. It has to store the same
    // units as make_test_voice, since the decoded audio is compared with those below.
    const std::string cmd = std::string(SPEECH_MAKE_TESTVOICE) + " " + path;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const testvoice::Voice v = testvoice::make_test_voice();
    Voice voice;
    // No name or checksum is set here, so registration goes ahead without comparing either.
    diphonedb* r = voxdb_register(voice.features, path.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->db->codec, 8u);
    voxdb_handle* h = voxdb_handle_open(r->db);
    ASSERT_NE(h, nullptr);
    for (int i : {1, 2, 3, 10, 30}) {
        track* t = voxdb_fetch_unit(h, i);
        ASSERT_NE(t, nullptr) << i;
        const testvoice::Unit& u = v.units[static_cast<size_t>(i)];
        ASSERT_EQ(t->num_frames, static_cast<int>(u.ends.size()));
        EXPECT_EQ(t->ends[t->num_frames - 1], u.ends.back());
        // Sums over the whole unit: the squared difference, the energy of the stored signal and
        // the energy of the decoded one. Dividing by the stored energy makes the limits
        // independent of the unit's length and loudness.
        double err = 0, energy = 0, decoded = 0;
        for (int f = 0; f < t->num_frames; ++f)
            for (int k = 0; k < track_frame_length(t, f); ++k) {
                const double want = u.samples[static_cast<size_t>(track_frame_start(t, f) + k)];
                err += (t->frames[f][k] - want) * (t->frames[f][k] - want);
                energy += want * want;
                decoded += static_cast<double>(t->frames[f][k]) * t->frames[f][k];
            }
        // Periodic units must come back close to the original; noise keeps its energy (the
        // coder may change the waveform, not its loudness).
        if (testvoice::is_periodic(u.phone)) {
            // The squared error may reach a tenth of the signal's energy, a signal-to-noise ratio
            // of at least 10 dB.
            EXPECT_LT(err / energy, 0.1) << u.phone;
        } else if (u.phone != "pau") {
            // The decoded energy may differ by a fifth either way. Units of "pau" get only the
            // frame checks above.
            EXPECT_NEAR(decoded / energy, 1.0, 0.2) << u.phone;
        }
        track_free(t);
    }
    voxdb_handle_close(h);
    unlink(path.c_str());
}

// Each case changes one thing in a voice that otherwise opens, so a failure points to that header
// check.
TEST(Voxdb, HeaderVariantsThatDoNotOpen) {
    struct Case {
        const char* what;
        void (*change)(testvoice::Voice&);
    } cases[] = {
        {"version 2", [](testvoice::Voice& v) { v.version = 2; }},
        {"13 sections",
         [](testvoice::Voice& v) {
             // A directory entry is three numbers: type, offset and size. These eighteen zeros add
             // six entries, which brings the directory to the 13 in the label.
             v.extra_sections = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
         }},
        {"type 12",
         [](testvoice::Voice& v) {
             v.extra_sections = {12, 104, 4};
         }},
        {"section past the end",
         [](testvoice::Voice& v) {
             // The offset lies inside the file but the size of 1 GiB does not, so the end of the
             // section has to be checked as well as its start.
             v.extra_sections = {11, 104, 1u << 30};
         }},
        {"bad magic", [](testvoice::Voice& v) { v.magic = "XDXV"; }},
        {"codec 14", [](testvoice::Voice& v) { v.codec = 14; }},
        {"codec 12", [](testvoice::Voice& v) { v.codec = 12; }},
        {"codec 3", [](testvoice::Voice& v) { v.codec = 3; }},
    };
    for (const Case& c : cases) {
        testvoice::Voice v = small_voice();
        c.change(v);
        const std::string path = write_voice(v, "bad");
        voxdb* db = voxdb_open(path.c_str());
        EXPECT_EQ(db, nullptr) << c.what;
        // In the expected case db is null here, so closing has to accept null. If a variant did
        // open, this still frees it.
        voxdb_close(db);
        unlink(path.c_str());
    }
    EXPECT_EQ(voxdb_open("/nonexistent/voice.db"), nullptr);
}

TEST(Voxdb, FixedLayoutRegistersOnlyWithADurationModel) {
    testvoice::Voice v = small_voice();
    // This magic selects the other accepted layout. Such a file opens by itself, but registration
    // needs a duration model already in the feature set, unlike the voice in the first test, which
    // gets zdur_cart from registration.
    v.magic = "CDXV";
    const std::string path = write_voice(v, "fixed");
    voxdb* db = voxdb_open(path.c_str());
    ASSERT_NE(db, nullptr);
    for (int t : {1, 3, 4, 5, 6, 7}) EXPECT_NE(db->sections[t], nullptr) << t;
    EXPECT_EQ(db->section_sizes[2], 0u);  // no codec set-up for raw units
    voxdb_close(db);
    Voice without;
    EXPECT_EQ(voxdb_register(without.features, path.c_str()), nullptr);
    Voice with;
    // Static storage keeps the model and its tables alive until after the feature set in with is
    // destroyed. Plain locals declared here would be gone before that.
    static const zdur_stat stats[] = {{0, 0, 80, 10}, {0xFF, 0, 0, 0}};
    static const char strings[1][64] = {"a"};
    static const zdur_node nodes[] = {{0xFF, 0, 0}};
    static const zdur_cart model{stats, strings, nodes};
    // The model has to be stored before the register call, which looks for it in the feature set.
    ufw_featset_put(with.features, "zdur_cart", ufw_value_new_zdur_cart(&model));
    EXPECT_NE(voxdb_register(with.features, path.c_str()), nullptr);
    // The name can be read without registering the voice. The caller owns the returned string and
    // frees it.
    char* name = voxdb_read_name(path.c_str());
    EXPECT_STREQ(name, "vox_test_16");
    free(name);
    unlink(path.c_str());
}

TEST(Voxdb, NamesAndKeys) {
    // The part from the @ up to the next underscore is ignored, which leaves vox_anna. That has to
    // equal the voice's name or be followed in it by an underscore, so vox_anna_22 matches, while
    // anna does not match annabel. A null request matches every name.
    EXPECT_TRUE(voxdb_name_matches("vox@123_anna", "vox_anna_22"));
    EXPECT_TRUE(voxdb_name_matches(nullptr, "anything"));
    EXPECT_TRUE(voxdb_name_matches("anna", "anna"));
    EXPECT_FALSE(voxdb_name_matches("anna", "annabel"));
    EXPECT_TRUE(voxdb_name_matches("anna", "anna_16"));

    const std::string path = write_voice(small_voice(), "keys");
    // The written voice has key 4242. The position of a matching key in the list does not matter,
    // and a wrong name is refused even when no checksum is given.
    struct Case {
        const char* name;
        const char* checksum;
        bool ok;
    } cases[] = {{"vox_test_16", "4242", true},
                 {"vox_test_16", "1;4242", true},
                 {"vox_test_16", "1;2", false},
                 {"vox_other", nullptr, false},
                 {"vox@7_test", "4242;9", true}};
    for (const Case& c : cases) {
        Voice voice;
        ufw_featset_put_string(voice.features, "name", c.name);
        if (c.checksum) ufw_featset_put_string(voice.features, "checksum", c.checksum);
        EXPECT_EQ(voxdb_register(voice.features, path.c_str()) != nullptr, c.ok) << c.name;
    }
    // A directory: <dir>/<name>/<first key>/<name><format>.
    const std::string dir = temp_path("dir");
    const std::string sub = dir + "/vox_test_16/4242";
    ASSERT_EQ(system(("mkdir -p " + sub).c_str()), 0);
    // The file name is the voice name followed directly by the format 22v, with no separator. The
    // file is moved and not copied, so removing the directory at the end also removes it.
    ASSERT_EQ(rename(path.c_str(), (sub + "/vox_test_1622v").c_str()), 0);
    Voice voice;
    ufw_featset_put_string(voice.features, "name", "vox_test_16");
    // The first key, 4242, names the subdirectory, so the order of keys matters for a directory
    // although it does not for a single file.
    ufw_featset_put_string(voice.features, "checksum", "4242;5");
    EXPECT_NE(voxdb_register(voice.features, dir.c_str()), nullptr);
    ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST(Voxdb, DamagedTablesAndAudioEntriesAreRejected) {
    // References that point outside their tables make registration fail.
    {
        testvoice::Voice v = small_voice();
        v.units[2].context[0] = "a";  // valid
        std::vector<uint8_t> bytes = testvoice::build(v);
        const std::string path = temp_path("damaged");
        // Find the unit table (section type 5) and point unit 0's context blob far away.
        const uint32_t count = bytes[52];
        for (uint32_t i = 0; i < count; ++i) {
            const size_t e = 104 + 12 * i;
            if (bytes[e] == 5) {
                // Values are stored little-endian. The top byte is cast before the shift, because
                // a byte of 0x80 or more shifted by 24 would overflow a signed int.
                const uint32_t at = bytes[e + 4] | (bytes[e + 5] << 8) | (bytes[e + 6] << 16) |
                                    (static_cast<uint32_t>(bytes[e + 7]) << 24);
                // Byte 35 is the top byte of the word at bytes 32 to 35 of unit 0. Setting it to
                // 0x7F makes the offset at least 2130706432, far beyond this small file.
                bytes[at + 35] = 0x7F;
            }
        }
        testvoice::write_file(path, bytes);
        Voice voice;
        EXPECT_EQ(voxdb_register(voice.features, path.c_str()), nullptr);
        unlink(path.c_str());
    }
    // An audio entry with offset and size 0, and one past the end of the file, yield no track.
    testvoice::Voice v = small_voice();
    std::vector<uint8_t> bytes = testvoice::build(v);
    // The first directory entry describes the audio table. Three offset bytes suffice as long as
    // the table starts below 16 MiB.
    const uint32_t sec1 = bytes[104 + 4] | (bytes[104 + 5] << 8) | (bytes[104 + 6] << 16);
    memset(&bytes[sec1], 0, 8);
    // Audio entries take eight bytes, so this is the last byte of unit 1's entry and the top byte
    // of its offset, which becomes at least 1 GiB.
    bytes[sec1 + 8 + 7] = 0x40;  // unit 1 at a huge offset
    const std::string path = temp_path("audio");
    testvoice::write_file(path, bytes);
    Voice voice;
    diphonedb* r = voxdb_register(voice.features, path.c_str());
    // Registration succeeds although two audio entries are bad, because these are judged only when
    // a unit is fetched. Code that fetches units must therefore expect null even from a registered
    // voice.
    ASSERT_NE(r, nullptr);
    voxdb_handle* h = voxdb_handle_open(r->db);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(voxdb_fetch_unit(h, 0), nullptr);
    EXPECT_EQ(voxdb_fetch_unit(h, 1), nullptr);
    // The next intact unit must still load, so a refused entry may not spoil the handle.
    track* t = voxdb_fetch_unit(h, 2);
    EXPECT_NE(t, nullptr);
    track_free(t);
    voxdb_handle_close(h);
    unlink(path.c_str());
}

TEST(Voxdb, RawRecordsShorterThanTheirFramesGiveNoTrack) {
    testvoice::Voice v = small_voice();
    // The record is built explicitly so that it can be cut. Losing two bytes removes one 16-bit
    // sample, so the frames promise more audio than is left.
    v.units[0].record = testvoice::pcm_record(v.units[0]);
    v.units[0].record.resize(v.units[0].record.size() - 2);
    std::vector<uint8_t> empty = {0, 0};
    v.units[1].record = empty;  // no frames: an empty track
    const std::string path = write_voice(v, "short");
    Voice voice;
    diphonedb* r = voxdb_register(voice.features, path.c_str());
    ASSERT_NE(r, nullptr);
    voxdb_handle* h = voxdb_handle_open(r->db);
    // A short record gives no track at all, whereas a record with zero frames gives a valid track
    // of length zero that the caller still has to free.
    EXPECT_EQ(voxdb_fetch_unit(h, 0), nullptr);
    track* t = voxdb_fetch_unit(h, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->num_frames, 0);
    track_free(t);
    voxdb_handle_close(h);
    unlink(path.c_str());
}

}  // namespace

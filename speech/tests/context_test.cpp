// Context records and full-context labels for a known utterance, and unit blacklists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "blacklist.h"
#include "context.h"
#include "voxdb_writer.h"

#include <unistd.h>
#include "testlang.h"
#include "ufw_path.h"
#include "ufw_support.h"

namespace {

// Renders the label into a growing memory stream, so its length need not be known beforehand. The
// stream's buffer comes from malloc, which is why it is released with free and not with the
// library's own call.
std::string label_of(const ufw_item* seg) {
    context_record r;
    context_record_from_segment(seg, &r);
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    context_record_print_label(out, &r);
    // The text pointer and size are only dependable after a flush or close, so the stream is
    // closed before the string is built.
    fclose(out);
    std::string s(text);
    free(text);
    return s;
}

// Counts the language would compute with its feature functions, set here on the items.
void add_counts(ufw_utterance* u) {
    for (ufw_item* w = ufw_relation_first(ufw_utterance_relation(u, "Word")); w;
         w = ufw_item_following(w)) {
        // The syllables hang below the word in the SylStructure relation, so the word has to be
        // viewed there before its daughters can be walked.
        ufw_item* ws = ufw_item_as(w, "SylStructure");
        int syls = 0;
        for (ufw_item* s = ufw_item_first_daughter(ws); s; s = ufw_item_following(s)) {
            // Both run from 0 over the phones. The position is stored before it is raised, so
            // three phones get 0, 1 and 2, and the total of 3 is written to the syllable once the
            // loop ends.
            int phones = 0, pos = 0;
            for (ufw_item* p = ufw_item_first_daughter(s); p; p = ufw_item_following(p))
                ufw_item_put_int(p, "pos_in_syl", pos++), ++phones;
            ufw_item_put_int(s, "syl_num_phones", phones);
            ufw_item_put_int(s, "pos_in_word", syls++);
        }
        ufw_item_put_int(w, "word_num_syls", syls);
        // A word without syllables gets a tag that merely starts with "content", which the record
        // does not count as a content word.
        ufw_item_put_string(w, "gpos", syls ? "content" : "contentious");
    }
}

// Checks one phone inside a word and the pauses at both ends, where the neighbours on one side are
// absent, and then changes features by hand to reach values that the synthesized text does not
// give.
TEST(Context, LabelsOfAKnownUtterance) {
    ufw_utterance* u = testlang::synthesize_text("moon sun");
    ASSERT_NE(u, nullptr);
    add_counts(u);
    ufw_item* first = ufw_relation_first(ufw_utterance_relation(u, "Segment"));
    // The first segment is the opening pause, so the one after it is the "m" of "moon".
    ufw_item* m = ufw_item_following(first);
    // The stored position 0 prints as "@1_3": first from the front and third from the back in a
    // syllable of three phones. There is no segment two places back, so the label opens with 0 in
    // that place.
    EXPECT_EQ(label_of(m),
              "0.075000  0^pau-m+u=n@1_3/A:0_0_0/B:1-0-3@1-1&1-1#0-0$0-0!0-0;0-0|0/C:0+0+0/"
              "D:0_0/E:content+1@1+2&0+0#0+0/F:content_1/G:0_0/H:0=0@1=0|L/I:0_0/J:0+0-0/\n");
    // The opening pause: the next syllable's and word's fields only.
    EXPECT_EQ(label_of(first),
              "0.050004  0^0-pau+m=u@0_0/A:0_0_0/B:0-0-0@0-0&0-0#0-0$0-0!0-0;0-0|0/C:1+0+3/"
              "D:0_0/E:0+0@0+0&0+0#0+0/F:content_1/G:0_0/H:0=0@0=0|0/I:0_0/J:0+0-0/\n");
    // The closing pause: the previous syllable's and word's.
    ufw_item* last = ufw_relation_last(ufw_utterance_relation(u, "Segment"));
    // Reused for the later segments without being cleared, so each fill has to write every field
    // that is checked after it.
    context_record r;
    context_record_from_segment(last, &r);
    EXPECT_STREQ(r.name, "pau");
    EXPECT_EQ(r.prev_syl_num_phones, 3);
    // A pause lies in no syllable or word of its own, so its own positions are 0, while the
    // previous fields still describe "sun" with its three phones.
    EXPECT_EQ(r.pos_in_syl_fw, 0);
    EXPECT_EQ(r.word_pos_in_phrase_fw, 0);
    EXPECT_EQ(r.prev_gpos_is_content, 1);
    EXPECT_EQ(r.next_gpos_is_content, 0);

    // Part of speech that only begins with "content", and 8-bit counts that wrap.
    ufw_item* sun = ufw_relation_last(ufw_utterance_relation(u, "Word"));
    ufw_item_put_string(sun, "gpos", "contentious");
    // Stepping back from the closing pause passes "n" and the vowel and lands on the "s" of "sun".
    ufw_item* s = ufw_item_preceding(ufw_item_preceding(ufw_item_preceding(last)));
    // The record keeps this count in 8 bits, so 300 is stored as 300 - 256 = 44.
    ufw_item_put_int(ufw_path_item(s, "R:SylStructure.parent"), "syl_num_phones", 300);
    context_record_from_segment(s, &r);
    EXPECT_STREQ(r.name, "s");
    EXPECT_EQ(r.gpos_is_content, 0);
    // Only the tag of "sun" was changed, so the word before it still counts as content.
    EXPECT_EQ(r.prev_gpos_is_content, 1);
    EXPECT_EQ(r.syl_num_phones, 44);
    // The duration is worked out from the segment's end time, and without one it becomes 0 while
    // the rest of the record is still filled.
    ufw_item_remove_feature(s, "end");
    context_record_from_segment(s, &r);
    EXPECT_EQ(r.duration, 0.0f);
    ufw_utterance_delete(u);
}

TEST(Blacklist, ParsingCases) {
    struct Case {
        const char* text;
        std::vector<uint32_t> want;  // empty with message set: a failure
        const char* message;
    } cases[] = {
        {"TAVRI_Blacklist", {}, ""},
        {"TAVRI_Blacklist\n300\n\n7", {7, 300}, ""},
        {"TAVRI_Blacklist\r\n5\r\n 3\r\n+9\n", {3, 5, 9}, ""},
        {"TAVRI_Blacklist\n12 \n", {}, "Wrong type of value at line 2"},
        {"TAVRI_Blacklist\n1\n2\nx\n", {}, "Wrong type of value at line 4"},
        {"Blacklist\n1\n", {}, "Missing TAVRI_Blacklist header"},
        {"", {}, "Missing TAVRI_Blacklist header"},
    };
    for (const Case& c : cases) {
        char message[64] = "";
        uint32_t* b = blacklist_from_text(c.text, message, sizeof message);
        // Success must leave the message empty, since that is what the cases use to tell the two
        // outcomes apart.
        EXPECT_STREQ(message, c.message) << c.text;
        if (*c.message) {
            EXPECT_EQ(b, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(b, nullptr) << c.text;
        // Element 0 holds the number of entries and the entries follow from index 1 in ascending
        // order, whatever their order in the text: 300 and then 7 becomes {2, 7, 300}.
        ASSERT_EQ(b[0], c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(b[1 + i], c.want[i]);
        blacklist_free(b);
    }
    // With size 0 the buffer must not be touched, not even to end the string. With size 4 the
    // message is cut to three characters so that the terminator still fits.
    char tiny[4] = "xyz";
    EXPECT_EQ(blacklist_from_text("nope", tiny, 0), nullptr);
    EXPECT_STREQ(tiny, "xyz");
    EXPECT_EQ(blacklist_from_text("nope", tiny, sizeof tiny), nullptr);
    EXPECT_STREQ(tiny, "Mis");
    char message[64];
    EXPECT_EQ(blacklist_from_file("/nonexistent/list", message, sizeof message), nullptr);
    EXPECT_STREQ(message, "Can't open blacklist");
    // Many entries grow the array past its first room.
    std::string big = "TAVRI_Blacklist\n";
    for (int i = 3000; i > 0; --i) big += std::to_string(i) + "\n";
    // The numbers were written from 3000 down to 1, so finding 1 at index 1 and 3000 at index 3000
    // also shows that the sort runs after the growth.
    uint32_t* b = blacklist_from_text(big.c_str(), message, sizeof message);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], 3000u);
    EXPECT_EQ(b[1], 1u);
    EXPECT_EQ(b[3000], 3000u);
    blacklist_free(b);
}

// Each attach adds a list beside those already there, and a lookup searches them all: 4 and 10
// come from the first and 7 from the second. A null list is the normal state of a voice with no
// blacklist and contains nothing.
TEST(Blacklist, ContainsAcrossAttachedLists) {
    char message[64];
    uint32_t* a = blacklist_from_text("TAVRI_Blacklist\n4\n10\n", message, sizeof message);
    uint32_t* b = blacklist_from_text("TAVRI_Blacklist\n7\n", message, sizeof message);
    ufw_featset* voice = ufw_featset_new();
    blacklist_attach(voice, a);
    blacklist_attach(voice, b);
    ufw_value* list = ufw_featset_lookup(voice, "blacklist");
    EXPECT_EQ(ufw_list_length(list), 2);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(blacklist_contains(list, i), i == 4 || i == 7 || i == 10) << i;
    EXPECT_EQ(blacklist_contains(nullptr, 4), 0);
    // The voice refers to the arrays without owning them, so it is deleted first and the arrays
    // are then freed by whoever parsed them.
    ufw_featset_delete(voice);
    blacklist_free(a);
    blacklist_free(b);
}

}  // namespace

namespace {

// An entry applies to a voice only when both the database name and the key agree. Detaching picks
// out the entry's own array, so two blacklists for the same database can be added and removed
// independently.
TEST(Blacklist, AttachAndDetachByDatabaseNameAndKey) {
    testvoice::Voice v = testvoice::make_test_voice();
    v.units.resize(8);
    v.recording_starts = {0, 4};
    // The process id in the name keeps test runs in the same directory from overwriting each
    // other's file.
    const std::string path = ::testing::TempDir() + "blacklist_voice_" + std::to_string(getpid());
    ASSERT_TRUE(testvoice::write_file(path, testvoice::build(v)));
    ufw_featset* voice = ufw_featset_new();
    ASSERT_NE(voxdb_register(voice, path.c_str()), nullptr);
    // The name can go at once, since on POSIX a file that is open or mapped stays readable without
    // it, and nothing is left to clean up later.
    unlink(path.c_str());
    char message[64];
    uint32_t* a = blacklist_from_text("TAVRI_Blacklist\n1\n", message, sizeof message);
    uint32_t* b = blacklist_from_text("TAVRI_Blacklist\n2\n", message, sizeof message);
    const blacklist_entry ea{"vox_test_16", 4242, a}, eb{"vox_test_16", 4242, b};
    const blacklist_entry other_name{"vox_other", 4242, a}, other_key{"vox_test_16", 1, a};
    // One entry has the right key under a wrong name and the other the right name with a wrong
    // key. Both return 0 and must not leave even an empty "blacklist" feature behind.
    EXPECT_EQ(blacklist_attach_if_match(&other_name, voice), 0);
    EXPECT_EQ(blacklist_attach_if_match(&other_key, voice), 0);
    EXPECT_FALSE(ufw_featset_has(voice, "blacklist"));
    EXPECT_EQ(blacklist_attach_if_match(&ea, voice), 1);
    EXPECT_EQ(blacklist_attach_if_match(&eb, voice), 1);
    // Detaching the first of two keeps the list head valid.
    EXPECT_EQ(blacklist_detach_if_match(&ea, voice), 1);
    // Looked up after the detach, because removing the first element can change where the list
    // starts.
    ufw_value* list = ufw_featset_lookup(voice, "blacklist");
    ASSERT_EQ(ufw_list_length(list), 1);
    // Comparing the pointers shows that the voice holds the caller's array itself and not a copy,
    // so the array must outlive its attachment.
    EXPECT_EQ(blacklist_of(ufw_list_first(list)), b);
    EXPECT_EQ(blacklist_contains(list, 1), 0);
    EXPECT_EQ(blacklist_contains(list, 2), 1);
    // Removing the last list removes the feature too, so testing for the feature is enough to tell
    // whether a blacklist is in force.
    EXPECT_EQ(blacklist_detach_if_match(&eb, voice), 1);
    EXPECT_FALSE(ufw_featset_has(voice, "blacklist"));
    ufw_featset_delete(voice);
    blacklist_free(a);
    blacklist_free(b);
}

// Decodes records straight from the stored units, with no utterance involved. Eight units are
// split into two recordings of four, beginning at 0 and 4.
TEST(Context, UnitRecordsDecodeFromTheDatabase) {
    testvoice::Voice v = testvoice::make_test_voice();
    v.units.resize(8);
    v.recording_starts = {0, 4};
    const std::string path = ::testing::TempDir() + "context_voice_" + std::to_string(getpid());
    ASSERT_TRUE(testvoice::write_file(path, testvoice::build(v)));
    ufw_featset* voice = ufw_featset_new();
    diphonedb* db = voxdb_register(voice, path.c_str());
    // Done before the result is checked, so the file is removed even when registering fails and
    // the test returns early.
    unlink(path.c_str());
    ASSERT_NE(db, nullptr);
    context_record r;
    voxdb_unit_context(db, &db->units[1], &r);  // "a" in "pau a a pau"
    EXPECT_FLOAT_EQ(r.duration, 0.08f);
    EXPECT_STREQ(r.name_p, "pau");
    EXPECT_STREQ(r.name, "a");
    EXPECT_STREQ(r.name_n, "a");
    EXPECT_STREQ(r.name_nn, "pau");
    EXPECT_EQ(r.pos_in_syl_fw, 2);
    EXPECT_EQ(r.pos_in_syl_bw, 3);
    EXPECT_EQ(r.syl_stress, 0);
    EXPECT_STREQ(r.syl_vowel, "a");
    EXPECT_STREQ(r.word_gpos, "content");
    EXPECT_EQ(r.gpos_is_content, 1);
    EXPECT_EQ(r.prev_gpos_is_content, 0);
    EXPECT_STREQ(r.endtone, "L-L%");
    EXPECT_EQ(r.phrase_num_syls, 2);
    // The record was never initialised, so a null here means that decoding sets this field itself.
    EXPECT_EQ(r.ph_vc, nullptr);
    // Units are numbered through the whole database, so index 5 is the second unit of the
    // recording that begins at 4.
    voxdb_unit_context(db, &db->units[5], &r);  // second recording: stressed vowel
    EXPECT_EQ(r.syl_stress, 1);
    ufw_featset_delete(voice);
}

}  // namespace

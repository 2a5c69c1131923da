// User dictionaries and lexicon text (parsing, error collection, saving, the entry array) and
// add-ons with their unit blacklists.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "speech_host.h"
#include "tts_addon.h"
#include "tts_error.h"
#include "tts_pattern.h"
#include "voxdb.h"

namespace {

using speechtest::Host;

// Returns the whole content, or an empty string when the file cannot be opened, so a missing file
// shows up as a mismatch in the comparison.
std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Returns what the reader returns: the number of entries added, or -1 if there was an error. The
// array is passed by address because adding entries can move it. "UTF-8" is only the default,
// which a header line or byte-order mark in the text overrides.
int read_text(const std::string& text, tts_dict_entry*** array, const char* id = nullptr) {
    file_buffer* b = file_buffer_from_bytes(text.data(), text.size());
    const int r = lexicon_text_read(b, "UTF-8", array, "test", id, 1);
    file_buffer_free(b);
    return r;
}

TEST(LexiconText, LinesAndFields) {
    struct Case {
        const char* line;
        const char *pattern, *replacement;  // NULL: malformed
    } cases[] = {{"\"two words\"\t\"three more words\"", "two words", "three more words"},
                 {"a b", "a", "b"},
                 {"  a\\ b  c\\1 ", nullptr, nullptr},
                 {"a\\\"b \"q\\\"r\"", "a\"b", "q\"r"},
                 {"a\\1 \\2x", "a\\1", "\\2x"},
                 {"one two three", nullptr, nullptr},
                 {"\"open c", nullptr, nullptr},
                 {"a\"b c", nullptr, nullptr},
                 {"a\\", nullptr, nullptr},
                 {"single", nullptr, nullptr},
                 {"\"\" \"\"", "", ""},
                 {"\xc3\xa9t\xc3\xa9 \xc2\xa0x", "\xc3\xa9t\xc3\xa9", "\xc2\xa0x"}};
    for (const Case& c : cases) {
        // Both start as null and are freed after every case, including those where the line is
        // refused.
        char *p = nullptr, *r = nullptr;
        const int ok = dict_parse_line(c.line, &p, &r);
        EXPECT_EQ(ok, c.pattern != nullptr) << c.line;
        if (ok && c.pattern) {
            EXPECT_STREQ(p, c.pattern) << c.line;
            EXPECT_STREQ(r, c.replacement) << c.line;
        }
        ufw_free(p);
        ufw_free(r);
    }
    // The same array is used for all the reads below and each one appends to it, which is why the
    // indexes checked go up from 0 to 3.
    tts_dict_entry** a = dict_array_new();
    EXPECT_EQ(
        read_text("#& encoding=UTF-8\n# comment\n\n   \n\"two words\" \"three words here\"\n", &a),
        1);
    EXPECT_STREQ(a[0]->pattern, "two words");
    EXPECT_EQ(read_text("x y z\n", &a), -1);
    EXPECT_EQ(tts_errno(), 5);
    EXPECT_STREQ(tts_errmsg(), "line 1: invalid dictionary format");
    EXPECT_EQ(read_text("#& encoding=EBCDIC\na b\n", &a), -1);
    EXPECT_STREQ(tts_errmsg(), "Lexicon encoding not supported: EBCDIC");
    EXPECT_EQ(read_text("ok fine\n(unclosed x\n", &a), -1);
    // Only the beginning is compared, because the offset and the reason that follow come from the
    // regex library.
    EXPECT_EQ(std::string(tts_errmsg()).rfind("line 2: Regex compilation error at offset", 0), 0u)
        << tts_errmsg();
    EXPECT_EQ(dict_array_count(a), 2);  // entries before the errors stay
    // Latin-1 by header, UTF-16 by byte-order mark.
    EXPECT_EQ(read_text("#& encoding=latin1\n\xe9t\xe9 summer\n", &a), 1);
    EXPECT_STREQ(a[2]->pattern, "\xc3\xa9t\xc3\xa9");
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end. It is 2 bytes of mark and 4 characters of 2 bytes each, 10 in all.
    const std::string u16(
        "\xff\xfe"
        "a\0 \0b\0\n\0",
        10);
    EXPECT_EQ(read_text(u16, &a), 1);
    EXPECT_STREQ(a[3]->replacement, "b");
    dict_array_free(a);
}

// The first three errors are quoted and the others only counted. Reading stops at error 101, so
// 101 - 3 = 98 are reported, and "at least" covers the lines that were not read.
TEST(LexiconText, ManyErrorsStopAtAHundred) {
    std::string text;
    for (int i = 0; i < 150; ++i) text += "bad line here\n";
    tts_dict_entry** a = dict_array_new();
    EXPECT_EQ(read_text(text, &a), -1);
    EXPECT_EQ(std::string(tts_errmsg()),
              "line 1: invalid dictionary format\nline 2: invalid dictionary format\n"
              "line 3: invalid dictionary format\nAt least 98 more errors follow");
    dict_array_free(a);
}

// Case is ignored by Unicode rules and not just for ASCII, so the pattern with a small accented
// letter matches the capital one, although their bytes differ.
TEST(LexiconText, PatternsAreCaselessUnicodeAndClassNamesWork) {
    tts_dict_entry** a = dict_array_new();
    ASSERT_EQ(dict_entry_add(&a, "[[:graph:]]+", "G", -1, nullptr, 1), 1);
    ASSERT_EQ(dict_entry_add(&a, "caf\xc3\xa9", "x", -1, nullptr, 1), 2);
    // The library fills this with pairs of start and end offsets and uses the last third as
    // workspace, so 30 integers leave room for 10 pairs.
    int v[30];
    EXPECT_GE(pattern_exec(a[0]->compiled, a[0]->study, "a!", 2, 0, 0, v, 30), 1);
    EXPECT_EQ(v[1] - v[0], 2);
    EXPECT_LT(pattern_exec(a[0]->compiled, a[0]->study, " ", 1, 0, 0, v, 30), 0);
    EXPECT_GE(pattern_exec(a[1]->compiled, a[1]->study, "CAF\xc3\x89", 5, 0, 0, v, 30), 1);
    // A pattern that backtracks without end is stopped by the match limit.
    ASSERT_EQ(dict_entry_add(&a, "^(\\w+\\s?)*$", "x", -1, nullptr, 1), 3);
    // The final "!" can never match, so the nested repeats try each way of dividing the 40
    // letters. Which of the two limits is reached first can vary, and either one is accepted.
    const std::string many = std::string(40, 'a') + "!";
    const int rc = pattern_exec(a[2]->compiled, a[2]->study, many.c_str(), 41, 0, 0, v, 30);
    EXPECT_TRUE(rc == PCRE_ERROR_MATCHLIMIT || rc == PCRE_ERROR_RECURSIONLIMIT) << rc;
    // A pattern that does not compile returns -1 in place of the new count.
    EXPECT_EQ(dict_entry_add(&a, "(", "x", -1, nullptr, 1), -1);
    dict_array_free(a);
}

// Inserting returns the new number of entries. Position -1 appends, 0 puts the entry first, and a
// position past the end, such as 1000, appends as well. A null pattern changes nothing and returns
// the current count of 4, while one that does not compile returns -1 with the format error.
TEST(Dictionary, InsertRemoveSaveAndLoad) {
    Host h;
    ASSERT_NE(h.voice, nullptr);
    tts_voice* v = h.voice;
    EXPECT_EQ(tts_dict_num_entries(v), 0);
    EXPECT_EQ(tts_dict_insert(v, "one", "1", -1), 1);
    EXPECT_EQ(tts_dict_insert(v, "two", "2", -1), 2);
    EXPECT_EQ(tts_dict_insert(v, "zero", "0", 0), 3);
    EXPECT_STREQ(v->dictionary[0]->pattern, "zero");
    EXPECT_EQ(tts_dict_insert(v, "last", "9", 1000), 4);
    EXPECT_STREQ(v->dictionary[3]->pattern, "last");
    EXPECT_EQ(tts_dict_insert(v, nullptr, "x", 0), 4);
    EXPECT_EQ(tts_dict_insert(v, "(", "x", 0), -1);
    EXPECT_EQ(tts_errno(), 5);
    // Entries inserted from here on carry this id, which the filtered save further down selects
    // by. The four already present stay without one.
    const char* id = "x";
    ASSERT_EQ(tts_voice_param(v, "set:dict_insert_id", &id), 1);
    EXPECT_EQ(tts_dict_insert(v, "with space", "", -1), 5);
    EXPECT_EQ(tts_dict_insert(v, "q\"uote", "r", -1), 6);
    // Positions run from 0 to 5 with six entries, so 6 is the first one out of range.
    EXPECT_EQ(tts_dict_remove(v, 6), -1);
    EXPECT_EQ(tts_errno(), 6);
    // Takes out "last" and returns the number left, so the saved files below must not contain it.
    EXPECT_EQ(tts_dict_remove(v, 3), 5);

    const std::string dir = speechtest::host_dir();
    const std::string all = dir + "dict_all.txt", only = dir + "dict_x.txt";
    // An empty id means no filter, so tagged and untagged entries are both written.
    EXPECT_EQ(tts_dict_save(v, all.c_str(), ""), 1);
    // A field is quoted only when it is empty or contains a space. A quote mark inside a bare word
    // is written with a backslash, in the form the line parser reads back.
    EXPECT_EQ(read_file(all),
              "#& encoding=UTF-8\nzero 0\none 1\ntwo 2\n\"with space\" \"\"\nq\\\"uote r\n");
    // The old content and the narrow permissions are set up first, so that the save has something
    // to replace and something to preserve.
    speechtest::write_bytes(only, "old\n");
    chmod(only.c_str(), 0600);
    EXPECT_EQ(tts_dict_save(v, only.c_str(), "x"), 1);
    struct stat mode;
    ASSERT_EQ(stat(only.c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0600u);  // a saved-over dictionary keeps its permissions
    EXPECT_EQ(read_file(only), "#& encoding=UTF-8\n\"with space\" \"\"\nq\\\"uote r\n");

    // A save that cannot complete reports it and leaves no file of its own behind.
    const std::string blocked = dir + "dict_dir";
    // A directory in the target's place makes the save fail whatever the user's rights, and it
    // must still be there, as a directory, afterwards.
    mkdir(blocked.c_str(), 0700);
    EXPECT_EQ(tts_dict_save(v, blocked.c_str(), nullptr), -1);
    EXPECT_EQ(tts_errno(), 9);
    struct stat st;
    EXPECT_EQ(stat(blocked.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(tts_dict_save(v, (dir + "no/such/dir/d.txt").c_str(), nullptr), -1);
    EXPECT_STREQ(tts_errmsg(), "Cannot open file for writing");

    // What was saved loads back, the same rules in the same order.
    EXPECT_NE(tts_dict_cleanup(v), nullptr);
    EXPECT_EQ(tts_dict_num_entries(v), 0);
    EXPECT_EQ(tts_dict_load(v, all.c_str()), 5);
    EXPECT_STREQ(v->dictionary[4]->pattern, "q\"uote");
    EXPECT_STREQ(v->dictionary[3]->replacement, "");
    EXPECT_EQ(tts_dict_load(v, (dir + "missing.txt").c_str()), -1);
    EXPECT_EQ(tts_errno(), 9);
    EXPECT_EQ(tts_dict_load(nullptr, "x"), -1);
    EXPECT_EQ(tts_errno(), 8);
    EXPECT_EQ(tts_dict_num_entries(nullptr), -1);
}

// Entries go alternately to the end and to the front, so growing the array is mixed with shifting
// it. Each call must return one more than the last, and the slot after the 600 entries must hold
// the null that marks the end.
TEST(Dictionary, TheEntryArrayGrowsInSteps) {
    tts_dict_entry** a = dict_array_new();
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(dict_entry_add(&a, "p", "r", i % 2 ? 0 : -1, nullptr, 0), i + 1);
    EXPECT_EQ(dict_array_count(a), 600);
    EXPECT_EQ(a[600], nullptr);
    dict_array_free(a);
}

// Puts the header line in front of the entries. The version is a parameter so that a mismatch can
// be produced on purpose.
std::string addon_text(const char* version, const std::string& entries) {
    return std::string("TAVRI_ADDON;version=1;sdk_version=") + version + ";\n" + entries;
}

TEST(Addons, LoadAttachAndUnload) {
    Host h;
    ASSERT_NE(h.voice, nullptr);
    ufw_featset* f = tts_voice_features(h.voice);
    const diphonedb* db = diphonedb_of(ufw_featset_lookup(f, "diphonedb"));
    ASSERT_NE(db, nullptr);
    // Built from the name and key of the loaded database, so that it matches this voice. num_lines
    // counts the blacklist's header too, hence 3 for two numbers.
    const std::string entry = std::string("voice=") + db->name +
                              ";checksum=" + std::to_string(db->key) +
                              ";num_lines=3;\nTAVRI_Blacklist\n4\n7\n";
    const std::string other = "voice=nobody;checksum=1;num_lines=1;\nTAVRI_Blacklist\n";
    // The texts fail for different reasons: an unknown format version, an engine version that
    // differs, an entry that promises three lines but has two, and a line that is no entry. Only
    // the engine mismatch has a message of its own.
    struct Bad {
        std::string text;
        int code;
        const char* message;
    } bad[] = {
        {"TAVRI_ADDON;version=2;sdk_version=1.6.52;\n", 10, "Could not load addon"},
        {addon_text("1.6.51", ""), 10, "Addon version mismatch: got 1.6.51, required 1.6.52"},
        {addon_text("1.6.52", "voice=v;checksum=1;num_lines=3;\nTAVRI_Blacklist\n1\n"), 10,
         "Could not load addon"},
        {addon_text("1.6.52", "stray line\n"), 10, "Could not load addon"}};
    for (const Bad& b : bad) {
        EXPECT_EQ(tts_load_addon(h.instance, b.text.data(), b.text.size()), nullptr) << b.text;
        EXPECT_EQ(tts_errno(), b.code);
        EXPECT_STREQ(tts_errmsg(), b.message);
    }
    EXPECT_EQ(tts_load_addon(h.instance, nullptr, 3), nullptr);
    EXPECT_EQ(tts_errno(), 8);

    // An add-on without entries is valid: it loads, and the voice does not gain a "blacklist"
    // feature.
    const std::string empty = addon_text("1.6.52", "");
    tts_addon* a = tts_load_addon(h.instance, empty.data(), empty.size());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ufw_array_size(a->entries), 0);
    EXPECT_FALSE(ufw_featset_has(f, "blacklist"));
    EXPECT_EQ(tts_unload_addon(h.instance, a), 1);

    // The entry for an unknown voice comes first, so finding unit 7 shows that an entry that
    // matches nothing is passed over and does not end the loading.
    const std::string text = addon_text("1.6.52", other + entry);
    a = tts_load_addon(h.instance, text.data(), text.size());
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(ufw_featset_has(f, "blacklist"));
    const ufw_value* lists = ufw_featset_lookup(f, "blacklist");
    EXPECT_TRUE(blacklist_contains(lists, 7));
    EXPECT_FALSE(blacklist_contains(lists, 5));
    // Clears the earlier error, so that the check for 0 shows the refused second load returns null
    // without setting a code.
    tts_set_error(0);
    EXPECT_EQ(tts_load_addon(h.instance, text.data(), text.size()), nullptr);  // one at a time
    EXPECT_EQ(tts_errno(), 0);
    // Another instance's add-on is refused here, and freed with its instance.
    tts_instance* second = tts_create();
    tts_addon* stranger = tts_load_addon(second, empty.data(), empty.size());
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(tts_unload_addon(h.instance, stranger), 0);
    EXPECT_EQ(tts_errno(), 8);
    EXPECT_EQ(tts_destroy(second), 1);
    EXPECT_EQ(tts_unload_addon(h.instance, a), 1);
    // The feature is looked up again, since the list pointer taken earlier may no longer be valid
    // once the add-on has been unloaded.
    EXPECT_FALSE(blacklist_contains(ufw_featset_lookup(f, "blacklist"), 7));

    // From a file; a voice loaded while the add-on is in place does not get its blacklist.
    const std::string path = speechtest::host_dir() + "addon.txt";
    speechtest::write_bytes(path, text);
    a = tts_load_addon_file(h.instance, path.c_str());
    ASSERT_NE(a, nullptr);
    tts_voice* later = tts_load_voice(h.instance, SPEECH_TESTVOICE_PLUGIN,
                                      (speechtest::host_dir() + "tess.vox").c_str());
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(blacklist_contains(ufw_featset_lookup(f, "blacklist"), 7));
    EXPECT_FALSE(
        blacklist_contains(ufw_featset_lookup(tts_voice_features(later), "blacklist"), 7));
    EXPECT_EQ(tts_unload_voice(later), 1);
    EXPECT_EQ(tts_unload_addon(h.instance, a), 1);
    EXPECT_EQ(tts_load_addon_file(h.instance, (path + ".missing").c_str()), nullptr);
    EXPECT_EQ(tts_errno(), 9);
}

}  // namespace

// Language configurations: loading the dictionary lines of every kind, refusing malformed
// configurations, activating, saving and freeing, and whole-file reads and writes.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "jp_fixture.h"
#include "wlf_state.h"

namespace {

using jptest::code;
using jptest::JpTest;
using jptest::line;
using jptest::readFileBytes;
using jptest::writeDictionary;

// Loads dictionary configurations from text or files and checks the resulting entries, the files
// written back and the codes of refused calls. SetUp gives each test an initialised state with no
// language; load fills it, entry looks into the loaded set, and activation must follow before a
// reading can be converted. A state holds one language at a time, so a test that loads again after
// a success frees the first one before. Relative paths fall in the fixture's temporary folder,
// which is the current directory while a test runs.
class Language : public JpTest {
  protected:
    // The base goes first: it enters the temporary folder and clears faults left armed, which
    // could otherwise make wlf_get_info fail.
    void SetUp() override {
        JpTest::SetUp();
        state_ = wlf_get_info(WLF_UTF8);
        ASSERT_EQ(wlf_init(state_), 0);
    }
    // The 1 marks the configuration as text; with 0 the same argument is a file path. The result
    // is the number of entries loaded, or a negative code.
    int load(const std::string& config, int language = 0) {
        return wlf_load_lang(state_, config.c_str(), 1, language);
    }
    // Needs language_ to be loaded, since the lookup gives null otherwise. The index counts loaded
    // entries and not configuration lines, and the reference must not be used after the language
    // is freed.
    const wlf_dic_info& entry(int e) {
        return wlf_lang_find_langinfo(state_, language_)->dic_set.dic[e];
    }
    // Read by entry alone; load has its own language argument, so a test using another language
    // has to set both.
    int language_ = 0;
};

// Zero entries is a success: the language counts as loaded and blocks further loads until it is
// freed.
TEST_F(Language, CommentsOnlyLoadNothing) {
    EXPECT_EQ(load("[DIC_CONF]\n; a comment\n\n;another"), 0);
    EXPECT_NE(wlf_lang_find_langinfo(state_, 0), nullptr);
    EXPECT_EQ(wlf_lang_find_langinfo(state_, 1), nullptr);
    EXPECT_EQ(load("[DIC_CONF]", 0), code(0x801B)) << "already loaded";
    EXPECT_EQ(load("[DIC_CONF]", 1), code(0x8006)) << "another language is loaded";
    EXPECT_EQ(wlf_free_lang(state_, 0), 0);
    EXPECT_EQ(wlf_free_lang(state_, 0), code(0x801B));
}

struct BadConfig {
    const char* name;
    std::string text;
    int expected;
};

TEST_F(Language, MalformedConfigurationsLeaveNoLanguageLoaded) {
    // A complete line has fifteen fields: six names, six numbers, the cache flag, one more number
    // and the kind. Here the kind is missing.
    std::string fourteen = "a b c d e f 1 2 3 4 5 6 0 0";
    const BadConfig rows[] = {
        {"missing header", "[DIC]\n" + line("x", 0), code(0x801D)},
        {"empty first line", "\n" + line("x", 0), code(0x80CA)},
        {"fourteen fields", "[DIC_CONF]\n" + fourteen, code(0x801D)},
        {"line over 1024 bytes", "[DIC_CONF]\n" + line("x", 0) + std::string(1100, ' ') + "7",
         code(0x801D)},
        {"file name over 255 bytes", "[DIC_CONF]\n" + line(std::string(300, 'n'), 0), code(0x801D)},
    };
    for (const BadConfig& row : rows) {
        EXPECT_EQ(load(row.text), row.expected) << row.name;
        // The next row depends on this: a language left behind would make its load fail with
        // 0x801B instead of the expected code.
        EXPECT_EQ(wlf_lang_find_langinfo(state_, 0), nullptr) << row.name;
    }
    EXPECT_EQ(wlf_load_lang(state_, nullptr, 1, 0), code(0x8005));
    EXPECT_EQ(wlf_load_lang(state_, "missing.conf", 0, 0), code(0x80C8));
    std::ofstream("empty.conf").close();
    EXPECT_EQ(wlf_load_lang(state_, "empty.conf", 0, 0), code(0x80CA));
    EXPECT_EQ(wlf_lang_find_langinfo(state_, 0), nullptr);
}

TEST_F(Language, LongLinesInAFileAreRefused) {
    // The name has 250 bytes, within the limit of 255, so the refusal comes from the line: 250 +
    // 43 + 1000 = 1293 bytes, over 1024.
    std::ofstream("long.conf") << "[DIC_CONF]\n"
                               << line(std::string(250, 'd'), 0) << std::string(1000, ' ') << "\n";
    EXPECT_EQ(wlf_load_lang(state_, "long.conf", 0, 0), code(0x801D));
    EXPECT_EQ(wlf_lang_find_langinfo(state_, 0), nullptr);
}

TEST_F(Language, FileWithoutFinalLineFeedKeepsItsLastField) {
    writeDictionary("main.dic", 1, {{"ねこ", "猫"}});
    std::ofstream("last.conf") << "[DIC_CONF]\n" << line("NULL", 31) << "\n" << line("main.dic", 0);
    // If the last character were lost, the final line would have fourteen fields and be refused,
    // so the count of 2 shows that it was read whole.
    EXPECT_EQ(wlf_load_lang(state_, "last.conf", 0, 0), 2);
    EXPECT_EQ(entry(0).type, NJ_DIC_TYPE_PROGRAM) << "kind 31, not 3";
}

// The 21st line is left out without an error, so the result is 20 and the load still succeeds.
TEST_F(Language, TwentyEntriesAtMost) {
    writeDictionary("main.dic", 1, {{"ねこ", "猫"}});
    std::string config = "[DIC_CONF]";
    for (int i = 0; i < 21; ++i) {
        config += '\n';
        config += line("main.dic", 0);
    }
    EXPECT_EQ(load(config), 20);
}

TEST_F(Language, UserDictionaryWithGeneratedName) {
    language_ = 3;
    // Missing file: a new empty dictionary, written to the generated name when saved.
    ASSERT_EQ(load("[DIC_CONF]\n" + line("NULL", 1), 3), 1);
    // The generated name holds the entry number and then the language, here 00 and 03.
    EXPECT_EQ(wlf_save_lang(state_, 3), 0);
    EXPECT_EQ(std::filesystem::file_size("rewrite/userw_00_03.a"), 45880u);
    ASSERT_EQ(wlf_free_lang(state_, 3), 0);
    // Present and valid: that file is loaded, with its size.
    writeDictionary("rewrite/userw_00_03.a", 0, {{"ねこ", "猫"}}, 2048);
    ASSERT_EQ(load("[DIC_CONF]\n" + line("NULL", 1), 3), 1);
    ASSERT_EQ(wlf_set_active_lang(state_, 3), 0);
    ASSERT_EQ(wlf_set_input(state_, reinterpret_cast<const unsigned char*>("ねこ")), 0);
    EXPECT_EQ(wlf_get_conversion(state_, 1, 0, 0, 55), 1);
    unsigned char out[WLF_OUTPUT_SIZE];
    EXPECT_EQ(wlf_get_string(state_, 0, 0, out, 0), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "猫");
}

TEST_F(Language, DamagedDictionariesAreSkippedOrReplaced) {
    std::ofstream("bad.dic") << "not a dictionary";
    // Four lines leave one entry. The damaged and missing plain dictionaries and the one without a
    // file are dropped, but a damaged learning dictionary is replaced by an empty one. Entries
    // close up, so the second line lands at index 0.
    ASSERT_EQ(load("[DIC_CONF]\n" + line("bad.dic", 0) + "\n" + line("bad.dic", 2) + "\n" +
                   line("NULL", 0) + "\n" + line("missing.dic", 3)),
              1);
    EXPECT_EQ(entry(0).type, NJ_DIC_TYPE_DATA) << "the learning dictionary took entry 0";
    // Freeing also saves: no save call precedes the size check below.
    ASSERT_EQ(wlf_free_lang(state_, 0), 0);
    EXPECT_EQ(std::filesystem::file_size("bad.dic"), 34078u)
        << "saved as a new learning dictionary";
}

TEST_F(Language, KindsOfLines) {
    writeDictionary("main.dic", 1, {{"ねこ", "猫"}});
    writeDictionary("store.dic", 1, {{"いぬ", "犬"}});
    std::ofstream("info.bin") << "QZAI extra";
    std::ofstream("rule.bin") << "rule";
    // The fifth field names the additional information, and "junk" names no file yet does not stop
    // the line. The last three fields switch the cache on, set the limit to 4 and give kind 3.
    std::string fixed = "main.dic NULL NULL NULL info.bin junk 9 9 9 9 9 9 1 4 3";
    ASSERT_EQ(
        load("[DIC_CONF]\n" + line("rule.bin", 21) + "\n" + fixed + "\n" + line("store.dic", 4) +
             "\n" + line("NULL", 34) + "\n" + line("NULL", 36) + "\n" + line("NULL", 37)),
        4)
        << "kind 37 is a plain dictionary: without a file its line is skipped";
    const wlf_dic_info& f = entry(0);
    EXPECT_EQ(f.limit, 4);
    // The line's six nines do not appear: for kind 3 the frequencies are fixed values.
    EXPECT_EQ(std::vector<int16_t>(f.freq, f.freq + 6),
              (std::vector<int16_t>{400, 500, 10, 0, 400, 500}));
    EXPECT_NE(f.add_info[0], nullptr);
    EXPECT_NE(f.search_cache, nullptr);
    EXPECT_EQ(entry(1).type, NJ_DIC_TYPE_STORAGE);
    EXPECT_EQ(entry(2).type, NJ_DIC_TYPE_PROGRAM);
    EXPECT_NE(entry(2).ext_area[0], nullptr) << "kind 34 gets its area";
    EXPECT_NE(entry(3).ext_area[0], nullptr) << "kind 36 builds its area from the rule";
    ASSERT_EQ(wlf_set_active_lang(state_, 0), 0);
    ASSERT_EQ(wlf_set_input(state_, reinterpret_cast<const unsigned char*>("いぬ")), 0);
    EXPECT_EQ(wlf_get_conversion(state_, 1, 0, 0, 55), 1) << "the storage dictionary is searched";
    EXPECT_EQ(wlf_save_lang(state_, 0), 0);
    // This is entry 3 of language 0. The rule line of kind 21 takes no entry, so the kind 36 line
    // is the fourth.
    EXPECT_EQ(readFileBytes("rewrite/extarea_03_00.a").substr(0, 4), "QZHR");
}

TEST_F(Language, ExtensionAreasAreRebuiltAndSaved) {
    writeDictionary("main.dic", 1, {{"ねこ", "猫"}});
    // These 10 bytes do not match the 64 the area needs, so the content is discarded and the save
    // overwrites the file.
    std::ofstream("ext.bin") << "wrong size";
    ASSERT_EQ(load("[DIC_CONF]\n" + line("main.dic", 0, "ext.bin")), 1);
    EXPECT_NE(entry(0).ext_area[0], nullptr);
    EXPECT_EQ(wlf_save_lang(state_, 0), 0);
    EXPECT_EQ(std::filesystem::file_size("ext.bin"), 64u);
    EXPECT_EQ(readFileBytes("ext.bin").substr(0, 4), "QZE0");
}

TEST_F(Language, SaveFailuresOfNamedFilesAreReported) {
    std::filesystem::create_directory("ro");
    // A missing user dictionary starts empty, so the load succeeds; the absent folder matters only
    // when the file is written.
    ASSERT_EQ(load("[DIC_CONF]\n" + line("ro/missing/user.dic", 1)), 1);
    EXPECT_EQ(wlf_save_lang(state_, 0), code(0x80C8));
}

TEST_F(Language, ActivationChoosesOptionsTablesAndLists) {
    ASSERT_EQ(load("[DIC_CONF]"), 0);
    EXPECT_EQ(wlf_set_active_lang(state_, 1), code(0x801B));
    iwnn_fault_set("njx_init", 0, 1, -1);
    EXPECT_EQ(wlf_set_active_lang(state_, 0), code(0x8064));
    iwnn_fault_set("njx_get_state", 0, 1, -1);
    EXPECT_EQ(wlf_set_active_lang(state_, 0), code(0x8066));
    // No fault is cleared in between, so each one fires once. A failed activation keeps the
    // language loaded, and a retry works.
    EXPECT_EQ(wlf_set_active_lang(state_, 0), 0);
}

// Keypad languages match a digit with its letters; the kana table matches small and voiced kana.
TEST_F(Language, CharacterTablesWidenPredictions) {
    writeDictionary("main.dic", 1, {{"cat", "cat"}, {"がっこう", "学校"}});
    std::string config = "[DIC_CONF]\n" + line("main.dic", 0);
    struct Row {
        int language;
        // In 22t the digit 2 stands for c and then a. かつこ reaches がっこう through か for が and つ for
        // っ, with う predicted; language 1 lacks that match and finds nothing.
        const char* reading;
        const char* expected;
    } rows[] = {{3, "22t", "cat"}, {0, "かつこ", "学校"}, {1, "かつこ", ""}};
    for (const Row& row : rows) {
        ASSERT_EQ(load(config, row.language), 1);
        ASSERT_EQ(wlf_set_active_lang(state_, row.language), 0);
        ASSERT_EQ(wlf_set_input(state_, reinterpret_cast<const unsigned char*>(row.reading)), 0);
        int n = wlf_get_conversion(state_, 0, 0, 0, 55);
        unsigned char out[WLF_OUTPUT_SIZE] = {};
        if (n > 0) wlf_get_string(state_, 0, 0, out, 0);
        EXPECT_STREQ(reinterpret_cast<char*>(out), row.expected) << row.language;
        ASSERT_EQ(wlf_free_lang(state_, row.language), 0);
    }
}

TEST_F(Language, WholeFileReadsAndWrites) {
    // The odd pointer value lets the test see that a failed read leaves the caller's pointer
    // untouched. After a success the caller owns the buffer and releases it with free.
    void* data = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(wlf_com_read_binary("missing", &data), code(0x80C8));
    EXPECT_EQ(data, reinterpret_cast<void*>(0x1));
    std::filesystem::create_directory("folder");
    EXPECT_LT(wlf_com_read_binary("folder", &data), 0);
    EXPECT_EQ(wlf_com_write_binary("out.bin", "abc", 3), 0);
    ASSERT_EQ(wlf_com_read_binary("out.bin", &data), 3);
    EXPECT_EQ(std::memcmp(data, "abc", 3), 0);
    free(data);
    EXPECT_EQ(wlf_com_write_binary("folder/none/out.bin", "abc", 3), code(0x80C8));
    // /dev/full opens normally but every write fails for lack of space, so a failed write has a
    // code different from a failed open.
    EXPECT_EQ(wlf_com_write_binary("/dev/full", "abc", 3), code(0x80CB));
}

// A whole-file write replaces the file a link names, and the link stays.
TEST_F(Language, WritesThroughALinkReplaceItsFile) {
    std::filesystem::create_directory("data");
    std::ofstream("data/user.dic") << "old";
    std::filesystem::create_symlink("data/user.dic", "user.dic");
    // Renaming a new file onto user.dic itself would turn the link into a plain file and leave
    // "old" in the data folder, so the link has to be followed first.
    EXPECT_EQ(wlf_com_write_binary("user.dic", "new bytes", 9), 0);
    EXPECT_TRUE(std::filesystem::is_symlink("user.dic"));
    EXPECT_EQ(readFileBytes("data/user.dic"), "new bytes");
}

}  // namespace

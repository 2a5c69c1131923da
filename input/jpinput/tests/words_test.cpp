// User words: searches and found words, adding and deleting, learned and pseudo tests, emptying
// dictionaries, user profiles, conjugation, the engine failures, and the platform wrappers.
#include <cstring>
#include <filesystem>

#include "jp_fixture.h"

namespace {

using jptest::code;
using jptest::JpTest;
using jptest::Word;

// Tests here rely on the order and number of these five entries: four readings begin with ね, and a
// search on ね yields 猫, 寝子, 猫背, 鼠 as indexes 0 to 3. Adding a ね word moves those expectations.
class Words : public JpTest {
  protected:
    void SetUp() override {
        JpTest::SetUp();
        openWords({{"ねこ", "猫"},
                   {"ねこ", "寝子"},
                   {"ねこぜ", "猫背"},
                   {"ねずみ", "鼠"},
                   {"いぬ", "犬"}});
    }
    const unsigned char* u(const char* s) { return reinterpret_cast<const unsigned char*>(s); }
    // Pairs the answer of wlf_get_word with the text it wrote. A positive answer counts
    // characters, not bytes: 寝子 gives 2. `which` 1 fetches the word and 0 its reading. The buffer
    // starts zeroed, so a call that writes nothing yields an empty string.
    std::pair<int, std::string> word(int index, int which = 1) {
        unsigned char out[WLF_OUTPUT_SIZE] = {};
        int n = wlf_get_word(state_, index, which, out);
        return {n, reinterpret_cast<char*>(out)};
    }
};

TEST_F(Words, FoundWordsAreFetchedOnDemandAndKept) {
    ASSERT_EQ(input("ね"), 0);
    ASSERT_EQ(wlf_search_word2(state_, 1, 0), 0);
    // Asking for index 3 first makes the list gather entries 0 to 3, which the reads under the
    // fault below depend on.
    EXPECT_EQ(word(3), std::make_pair(1, std::string("鼠")));
    iwnn_fault_set("njx_get_word", 0, -1, -1);  // the list is read without the engine
    EXPECT_EQ(word(1), std::make_pair(2, std::string("寝子")));
    EXPECT_EQ(word(1, 0), std::make_pair(2, std::string("ねこ")));
    // Index 4 lies past the gathered entries, so this read does reach the engine and reports its
    // failure. With the fault cleared, the same index gives 0x800B, the ordinary end of the list.
    EXPECT_EQ(word(4).first, code(0x8074));
    iwnn_fault_clear();
    EXPECT_EQ(word(4).first, code(0x800B)) << "four words begin with ね";
    EXPECT_EQ(word(200).first, code(0x800B));
    EXPECT_EQ(wlf_get_word(state_, 0, 1, nullptr), code(0x800D));
}

TEST_F(Words, UserDictionarySearchSeesOnlyUserWords) {
    ASSERT_EQ(input("ねこ"), 0);
    EXPECT_EQ(wlf_search_word(state_, 5, 0), code(0x8012));
    EXPECT_EQ(wlf_search_word(state_, 0, 3), code(0x8013));
    EXPECT_EQ(wlf_search_word2(state_, 7, 0), code(0x8012));
    // The main dictionary holds two words for ねこ, so an empty result shows that this search leaves
    // them out.
    ASSERT_EQ(wlf_search_word(state_, 0, 0), 0);
    EXPECT_EQ(word(0).first, code(0x800B)) << "the user dictionary is empty";
    EXPECT_EQ(wlf_add_word(state_, u("ねこ"), u("ネコ科"), 1, 0, 1), 0);
    EXPECT_EQ(wlf_add_word(state_, u("ねこ"), u("ネコ科"), 1, 0, 1), code(0x8068))
        << "already there";
    ASSERT_EQ(wlf_search_word(state_, 0, 0), 0);
    EXPECT_EQ(word(0), std::make_pair(3, std::string("ネコ科")));
    EXPECT_EQ(word(1).first, code(0x800B));
    // The index counts within the last search's results. Only one word was found, so 1 is out of
    // range and 0 removes ネコ科.
    EXPECT_EQ(wlf_delete_word(state_, 1), code(0x800B));
    EXPECT_EQ(wlf_delete_word(state_, 0), 0);
    ASSERT_EQ(wlf_search_word(state_, 0, 0), 0);
    EXPECT_EQ(word(0).first, code(0x800B)) << "deleted";
}

// One call of wlf_add_word and the answer it must give.
struct AddRow {
    const char* reading;
    const char* word;
    int pos, choice, flag, expected;
};

TEST_F(Words, AddWordChecksItsArguments) {
    // The rows share one user dictionary, so the accepted ones use different readings; a repeated
    // entry would answer 0x8068 instead. Position 3 and the special value 255 are accepted while 4
    // is refused. The lone byte E3 begins a three-byte UTF-8 sequence that never ends, hence
    // 0x8003.
    const AddRow rows[] = {
        {nullptr, "w", 0, 0, 0, code(0x8014)}, {"r", nullptr, 0, 0, 0, code(0x8015)},
        {"r", "w", 4, 0, 0, code(0x8016)},     {"r", "w", 255, 0, 0, 0},
        {"r", "w", 0, 3, 0, code(0x8017)},     {"r", "w", 0, 0, 2, code(0x8018)},
        {"s", "\xE3", 0, 0, 0, code(0x8003)},  {"t", "w", 3, 1, 0, 0},
    };
    for (const AddRow& row : rows)
        EXPECT_EQ(wlf_add_word(state_, u(row.reading), u(row.word), row.pos, row.choice, row.flag),
                  row.expected)
            << (row.reading ? row.reading : "-") << row.pos;
}

TEST_F(Words, LearnedAndPseudoTests) {
    ASSERT_EQ(input("いぬ"), 0);
    int n = wlf_get_conversion(state_, 0, 0, 0, 55);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(wlf_is_learn_word(state_, 0), 0);
    EXPECT_EQ(wlf_is_giji_word(state_, 1), 0) << "not a pseudo-candidate list";
    // Selecting candidate 0 is what learns it; before this the same candidate tests as not
    // learned.
    ASSERT_EQ(wlf_select(state_, 0, 0), 0);
    ASSERT_EQ(wlf_get_conversion(state_, 1, 0, 0, 55), 1);
    EXPECT_EQ(all(2), (std::vector<std::string>{"犬", "犬"})) << "the word and its learned copy";
    int learned = 0;
    // Only two candidates exist, yet four indexes are asked. The sum can be 1 only if the indexes
    // past the end add nothing to it.
    for (int i = 0; i < 4; ++i) learned += wlf_is_learn_word(state_, i);
    EXPECT_EQ(learned, 1);
    // Dictionary 1 is the learning dictionary. Emptying it brings the conversion back to the three
    // candidates seen before the selection, none of them learned.
    EXPECT_EQ(wlf_clear_dictionary(state_, 1), 0);
    ASSERT_EQ(wlf_get_conversion(state_, 0, 0, 0, 55), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(wlf_is_learn_word(state_, i), 0);
    EXPECT_EQ(wlf_clear_dictionary(state_, 3), code(0x800A));
    EXPECT_EQ(wlf_lang_create_dic(state_, 3), code(0x800A));
}

TEST_F(Words, ClearingAMissingUserDictionaryChangesNothing) {
    // The state from SetUp is released before open() makes another, whose configuration names a
    // main dictionary in slot 0 and no user dictionary.
    wlf_destroy(state_);
    state_ = nullptr;
    jptest::writeDictionary("only.dic", 1, {{"ねこ", "猫"}});
    open("[DIC_CONF]\n" + jptest::line("only.dic", 0));
    EXPECT_EQ(wlf_clear_dictionary(state_, 0), 0);
    EXPECT_EQ(wlf_lang_check_dic(state_, 1), 0);
}

TEST_F(Words, ProfilesRoundTrip) {
    ASSERT_EQ(wlf_add_word(state_, u("とら"), u("虎"), 0, 0, 0), 0);
    ASSERT_EQ(wlf_export_user_prof(state_, "profile.bin", 0), 0);
    // Emptying the user dictionary between export and import proves that 虎 comes back from the
    // file and was not simply still there.
    ASSERT_EQ(wlf_clear_dictionary(state_, 0), 0);
    ASSERT_EQ(wlf_import_user_prof(state_, "profile.bin", 0), 0);
    ASSERT_EQ(input("とら"), 0);
    ASSERT_EQ(wlf_search_word(state_, 0, 0), 0);
    EXPECT_EQ(word(0).second, "虎");
    EXPECT_EQ(wlf_import_user_prof(state_, nullptr, 0), code(0x801F));
    EXPECT_EQ(wlf_export_user_prof(state_, nullptr, 0), code(0x801F));
    EXPECT_EQ(wlf_import_user_prof(state_, "missing.bin", 0), code(0x80C8));
    // A profile shorter than the engine's is refused before the engine reads it.
    std::filesystem::resize_file("profile.bin", 100);
    // The same code reports a failure of the engine's own import, so it does not tell the two
    // cases apart.
    EXPECT_EQ(wlf_import_user_prof(state_, "profile.bin", 0), code(0x808A));
}

TEST_F(Words, Conjugation) {
    EXPECT_EQ(wlf_load_conjugation(state_, nullptr), code(0x801E));
    std::ofstream("empty.cj").close();
    EXPECT_EQ(wlf_load_conjugation(state_, "empty.cj"), code(0x80CA));
    // Form 1 replaces a final る by た.
    std::string rule = "QZCJ";
    // The explicit length is needed because the bytes contain zeros, at which a plain C string
    // would end.
    rule += std::string("\x11\0\0\0\x01\0", 6);
    rule += std::string("\x01\x01\x01\x30\x8B\x30\x5F", 7);
    ASSERT_EQ(wlf_add_word(state_, u("ねる"), u("寝る"), 0, 0, 0), 0);
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before it is loaded.
    std::ofstream("verbs.cj", std::ios::binary) << rule;
    ASSERT_EQ(wlf_load_conjugation(state_, "verbs.cj"), 0);
    unsigned char w[WLF_OUTPUT_SIZE] = {}, r[WLF_OUTPUT_SIZE] = {}, t[WLF_OUTPUT_SIZE] = {};
    // The three outputs are the conjugated word, its reading and the new ending alone: 寝る with ねる
    // gives 寝た, ねた and た.
    EXPECT_EQ(wlf_get_conjugation(state_, u("寝る"), u("ねる"), w, r, t, 1), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(w), "寝た");
    EXPECT_STREQ(reinterpret_cast<char*>(r), "ねた");
    EXPECT_STREQ(reinterpret_cast<char*>(t), "た");
    unsigned char none[WLF_OUTPUT_SIZE] = {};
    // The pair 虎 and ねこ is in none of the dictionaries here and still answers 0, so a caller must
    // look at the output too. The null reading and ending buffers are accepted; a null word buffer
    // is not.
    EXPECT_EQ(wlf_get_conjugation(state_, u("虎"), u("ねこ"), none, nullptr, nullptr, 1), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(none), "") << "no output filled";
    EXPECT_EQ(wlf_get_conjugation(state_, u("猫"), u("ねこ"), w, nullptr, nullptr, 1), code(0x808C))
        << "no rule fits";
    EXPECT_EQ(wlf_get_conjugation(state_, nullptr, u("ねこ"), w, r, t, 1), code(0x8002));
    EXPECT_EQ(wlf_get_conjugation(state_, u("猫"), u("ねこ"), nullptr, nullptr, nullptr, 1),
              code(0x800D));
}

// An engine operation made to fail, and the code the public call relying on it must answer.
struct WordFault {
    const char* operation;
    int expected;
};

TEST_F(Words, EngineFailuresGiveTheirCodes) {
    ASSERT_EQ(input("ねこ"), 0);
    const WordFault rows[] = {
        {"njx_search_word", code(0x8070)},
        {"njx_add_word", code(0x8068)},
        {"njx_delete_word", code(0x8067)},
        {"njx_create_dic", code(0x8077)},
        {"njx_check_dic", code(0x8078)},
        {"njx_get_user_prof_data_size", code(0x8079)},
        {"njx_import_user_prof_data", code(0x808A)},
        {"njx_export_user_prof_data", code(0x808B)},
        {"njx_get_candidate", code(0x806A)},
        {"njx_get_stroke", code(0x806B)},
    };
    // Written while no fault is set, so the import row finds a complete profile and gets as far as
    // the engine.
    ASSERT_EQ(wlf_export_user_prof(state_, "p.bin", 0), 0);
    for (const WordFault& row : rows) {
        std::string op = row.operation;
        // Searching and fetching entry 0 before the fault is set gives the delete, candidate and
        // stroke rows a found word to work on.
        ASSERT_EQ(wlf_search_word2(state_, 0, 0), 0);
        ASSERT_EQ(word(0).first, 1);
        iwnn_fault_set(row.operation, 0, 1, -1);
        int got;
        // Picks a public call that reaches the failing operation. Fetching the word goes through
        // njx_get_candidate and fetching the reading through njx_get_stroke.
        if (op == "njx_search_word")
            got = wlf_search_word2(state_, 0, 0);
        else if (op == "njx_add_word")
            got = wlf_add_word(state_, u("a"), u("b"), 0, 0, 0);
        else if (op == "njx_delete_word")
            got = wlf_delete_word(state_, 0);
        else if (op == "njx_create_dic")
            got = wlf_clear_dictionary(state_, 0);
        else if (op == "njx_check_dic")
            got = wlf_clear_dictionary(state_, 2);
        else if (op == "njx_get_user_prof_data_size")
            got = wlf_export_user_prof(state_, "q.bin", 0);
        else if (op == "njx_import_user_prof_data")
            got = wlf_import_user_prof(state_, "p.bin", 0);
        else if (op == "njx_export_user_prof_data")
            got = wlf_export_user_prof(state_, "q.bin", 0);
        else if (op == "njx_get_candidate")
            got = word(0, 1).first;
        else
            got = word(0, 0).first;
        EXPECT_EQ(got, row.expected) << op;
        // Cleared in each round, since the next one begins with a search and a fetch that must
        // succeed.
        iwnn_fault_clear();
    }
    // No language is loaded into this state, so the word calls answer 0x801B. The learned test
    // answers 0 instead, the same as for a word not learned.
    wlf_state* inactive = wlf_get_info(WLF_UTF8);
    unsigned char out[WLF_OUTPUT_SIZE];
    EXPECT_EQ(wlf_search_word(inactive, 0, 0), code(0x801B));
    EXPECT_EQ(wlf_get_word(inactive, 0, 0, out), code(0x801B));
    EXPECT_EQ(wlf_add_word(inactive, u("a"), u("b"), 0, 0, 0), code(0x801B));
    EXPECT_EQ(wlf_delete_word(inactive, 0), code(0x801B));
    EXPECT_EQ(wlf_is_learn_word(inactive, 0), 0);
    wlf_destroy(inactive);
}

TEST(PlatformWrappers, EngineTextAndTokens) {
    // The two texts differ only in their third unit, so comparing two units finds them equal and
    // comparing three puts `a` first.
    NJ_CHAR a[4] = {0x3000, 0x3100, 0x4100, 0};  // big-endian units 0x0030 0x0031 0x0041
    NJ_CHAR b[4] = {0x3000, 0x3100, 0x4200, 0};
    EXPECT_EQ(wlf_sys_nj_strncmp(a, b, 2), 0) << "equal in the first two units";
    EXPECT_LT(wlf_sys_nj_strncmp(a, b, 3), 0);
    EXPECT_EQ(wlf_sys_nj_strlen(a), 3);
    NJ_CHAR c[6];
    // Filling with 0xff first ensures that the zero units found afterwards were written by the
    // copy.
    std::memset(c, 0xff, sizeof c);
    wlf_sys_nj_strncpy(c, a, 6);
    EXPECT_EQ(c[3], 0);
    EXPECT_EQ(c[5], 0) << "the rest is filled with zero units";
    // A writable array, as tokenizing in the manner of strtok_r cuts the text in place. Leading
    // separators are skipped and the tab and space between the words count as one gap.
    char text[] = "  one\t two  ";
    char* saved = nullptr;
    EXPECT_STREQ(wlf_sys_strtokr(text, " \t", &saved), "one");
    EXPECT_STREQ(wlf_sys_strtokr(nullptr, " \t", &saved), "two");
    EXPECT_EQ(wlf_sys_strtokr(nullptr, " \t", &saved), nullptr);
    EXPECT_EQ(saved, nullptr);
    // The result wraps to a signed 16-bit value: 65537 - 65536 is 1, and 40000, being above 32767,
    // becomes -25536.
    EXPECT_EQ(wlf_sys_atoi("65537"), 1);
    EXPECT_EQ(wlf_sys_atoi("40000"), 40000 - 65536);
}

}  // namespace

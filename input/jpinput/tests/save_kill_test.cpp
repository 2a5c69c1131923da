// Saves of the user and learning dictionaries killed part-way, and failing part-way: the next
// load finds every user word and learned entry whose save had answered 0.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestKillPoints.h"
#include "jp_fixture.h"

namespace {

using jptest::JpTest;
using jptest::line;
using jptest::Word;

// The system dictionary's words that the run selects, and so learns, in turn.
const std::vector<Word> kLearnable = {
    {"いぬ", "犬"}, {"ねこ", "猫"}, {"とり", "鳥"}, {"うし", "牛"}, {"うま", "馬"},
    {"さる", "猿"}, {"へび", "蛇"}, {"くま", "熊"}, {"しか", "鹿"}, {"たか", "鷹"},
    {"かめ", "亀"}, {"かに", "蟹"}, {"はち", "蜂"}, {"あり", "蟻"}, {"せみ", "蝉"}};

constexpr int kUserWords = 150;
constexpr int kLearnEvery = 10;

// How far the killed run got: the user words and learned entries whose save had answered 0.
struct Confirmed {
    int userWords;
    int learned;
};

std::string reading(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "u%03d", i);
    return text;
}

std::string userWord(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "U%03d", i);
    return text;
}

const unsigned char* text(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.c_str());
}

class SaveKills : public JpTest {
  protected:
    void SetUp() override {
        JpTest::SetUp();
        ASSERT_TRUE(confirmed_.ok());
        jptest::writeDictionary("main.dic", 1, kLearnable, 8192);
    }
    void TearDown() override {
        if (child_) wlf_destroy(child_);
        JpTest::TearDown();
    }

    // The configuration of the run: a system dictionary and named user and learning
    // dictionaries, which a load finds missing creates empty.
    static std::string config() {
        return "[DIC_CONF]\n" + line("main.dic", 0) + "\n" + line("user.dic", 1) + "\n" +
               line("learn.dic", 2) + "\n" + line("NULL", 31);
    }

    // In the child: a state with the language loaded and active; 0 when it is.
    int startChild() {
        child_ = wlf_get_info(WLF_UTF8);
        if (!child_ || wlf_init(child_) != 0) return 1;
        if (wlf_load_lang(child_, config().c_str(), 1, 0) < 0) return 2;
        return wlf_set_active_lang(child_, 0) == 0 ? 0 : 3;
    }

    // In the child: selects the learnable word `j` after predicting it, which learns it.
    int learn(int j) {
        if (wlf_set_input(child_, text(kLearnable[static_cast<size_t>(j)].reading)) != 0) return 4;
        if (wlf_get_conversion(child_, 0, 0, 0, 55) < 1) return 5;
        return wlf_select(child_, 0, 0) == 0 ? 0 : 6;
    }

    // The run: user words added one by one, each followed by a save; every tenth word a learnable
    // word is selected too and saved again. What answered is noted in the shared record.
    int run() {
        for (int i = 0; i < kUserWords; ++i) {
            if (wlf_add_word(child_, text(reading(i)), text(userWord(i)), 0, 0, 0) != 0) return 7;
            if (wlf_save_lang(child_, 0) != 0) return 8;
            confirmed_->userWords = i + 1;
            if ((i + 1) % kLearnEvery != 0) continue;
            int j = (i + 1) / kLearnEvery - 1;
            if (int failed = learn(j)) return failed;
            if (wlf_save_lang(child_, 0) != 0) return 9;
            confirmed_->learned = j + 1;
        }
        return 0;
    }

    // A fresh start of the run: no user or learning dictionary yet.
    int prepareFresh() {
        confirmed_.clear();
        std::filesystem::remove("user.dic");
        std::filesystem::remove("learn.dic");
        return startChild();
    }

    bool hasUserWord(int i) {
        if (input(reading(i)) != 0 || wlf_search_word(state_, 0, 0) != 0) return false;
        unsigned char out[WLF_OUTPUT_SIZE] = {};
        return wlf_get_word(state_, 0, 1, out) > 0 && reinterpret_cast<char*>(out) == userWord(i);
    }

    bool hasLearned(int j) {
        if (input(kLearnable[static_cast<size_t>(j)].reading) != 0) return false;
        int n = wlf_get_conversion(state_, 1, 0, 0, 55);
        if (n < 1) return false;
        all(2);  // gathers the candidates of the segment
        for (int i = 0; i < 4; ++i)
            if (wlf_is_learn_word(state_, i) == 1) return true;
        return false;
    }

    // Loads the language as the next start does and counts what of the confirmed data is
    // missing; the state is freed again (which saves it, as any end of a state does).
    void expectConfirmedThere(const std::string& when) {
        const Confirmed got = *confirmed_;
        open(config());
        int lostWords = 0, lostLearned = 0;
        for (int i = 0; i < got.userWords; ++i) lostWords += hasUserWord(i) ? 0 : 1;
        for (int j = 0; j < got.learned; ++j) lostLearned += hasLearned(j) ? 0 : 1;
        EXPECT_EQ(lostWords, 0) << when << ": " << got.userWords << " user words confirmed, "
                                << std::filesystem::file_size("user.dic") << " bytes in user.dic";
        EXPECT_EQ(lostLearned, 0) << when << ": " << got.learned << " learned entries confirmed, "
                                  << std::filesystem::file_size("learn.dic")
                                  << " bytes in learn.dic";
        wlf_destroy(state_);
        state_ = nullptr;
    }

    testkill::SharedRecord<Confirmed> confirmed_;
    wlf_state* child_ = nullptr;
};

TEST_F(SaveKills, ARunOfSavesKilledAtSeededMomentsKeepsEveryConfirmedWordAndEntry) {
    auto prepare = [&] { return prepareFresh(); };
    auto work = [&] { return run(); };
    testkill::KilledRun whole = testkill::runKilledAtChange(prepare, work, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    ASSERT_EQ(confirmed_->userWords, kUserWords);
    ASSERT_EQ(confirmed_->learned, kUserWords / kLearnEvery);
    expectConfirmedThere("the uncut run");
    EXPECT_EQ(testkill::checkEachCut(
                  prepare, work, testkill::seededKillPoints(20260101, 20, whole.changes),
                  whole.changes, [&](auto& where) { expectConfirmedThere(where); }),
              "");
}

TEST_F(SaveKills, OneSaveKilledAtEachOfItsChangesKeepsWhatWasSavedBefore) {
    // Before the save: words and a learned entry saved, then one more of each not yet saved.
    auto prepare = [&] {
        if (int failed = prepareFresh()) return failed;
        for (int i = 0; i < 5; ++i)
            if (wlf_add_word(child_, text(reading(i)), text(userWord(i)), 0, 0, 0) != 0) return 7;
        if (int failed = learn(0)) return failed;
        if (wlf_save_lang(child_, 0) != 0) return 8;
        *confirmed_ = {5, 1};
        if (wlf_add_word(child_, text(reading(5)), text(userWord(5)), 0, 0, 0) != 0) return 7;
        return learn(1);
    };
    auto save = [&] {
        if (wlf_save_lang(child_, 0) != 0) return 8;
        *confirmed_ = {6, 2};
        return 0;
    };
    testkill::KilledRun whole = testkill::runKilledAtChange(prepare, save, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    expectConfirmedThere("the uncut save");
    ASSERT_GE(whole.changes, 2) << "two dictionaries written";
    EXPECT_EQ(
        testkill::checkEachCut(prepare, save, testkill::everyChange(whole.changes), whole.changes,
                               [&](auto& where) { expectConfirmedThere(where); }),
        "");
}

// A save that cannot write the whole dictionary (a full disk) answers the write failure and
// leaves the dictionary saved before.
TEST_F(SaveKills, ASaveThatCannotWriteWholeLeavesTheSavedDictionary) {
    ASSERT_EQ(prepareFresh(), 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(wlf_add_word(child_, text(reading(i)), text(userWord(i)), 0, 0, 0), 0);
    ASSERT_EQ(wlf_save_lang(child_, 0), 0);
    *confirmed_ = {5, 0};
    ASSERT_EQ(wlf_add_word(child_, text(reading(5)), text(userWord(5)), 0, 0, 0), 0);
    const std::string before = jptest::readFileBytes("user.dic");
    int answer = testkill::runUnderFileSizeLimit(1000, [&] { return wlf_save_lang(child_, 0); });
    EXPECT_EQ(answer, jptest::code(0x80CB) & 0xff);
    const std::string after = jptest::readFileBytes("user.dic");
    EXPECT_TRUE(after == before) << after.size() << " bytes, " << before.size() << " before";
    wlf_destroy(child_);  // saves again, now without a limit
    child_ = nullptr;
    *confirmed_ = {6, 0};
    expectConfirmedThere("saved after the failed save");
}

}  // namespace

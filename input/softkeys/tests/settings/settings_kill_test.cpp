// Saves of the keyboard settings killed part-way and failing on a full disk: the next start
// reads the last selection whose save had answered 0, or the one being saved.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestKillPoints.h"
#include "softkeys.h"
#include "xvfb_server.h"

namespace {

// The selections the run saves in turn; the first is the one saved before it. Each holds the
// current language, so that selecting it switches no key map.
const std::vector<std::string> kSelections = {
    "en_US:es_419", "en_US:de",        "en_US:fr",       "en_US:de:fr",     "en_US:ja", "en_US",
    "en_US:fr:ja",  "en_US:es_419:de", "en_US:de:fr:ja", "en_US:ja:es_419", "en_US:fr"};

// What a child tells the test: how many of the run's selections were saved with 0, and the
// selection a start read.
struct Report {
    int saved;
    char selection[256];
};

class SettingsSaves : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        xvfb_ = new devmodels::XvfbServer("600x800x24");
        char dir[] = "/tmp/softkeys-settings-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        for (const char* language : {"en_US", "de", "fr", "es_419", "ja"}) {
            std::string folder = root_ + "/usr/share/keyboard/" + language;
            std::filesystem::create_directories(folder);
            std::ofstream(folder + "/" + language + "-600x800.keymap.gz").close();
        }
        std::filesystem::create_directories(root_ + "/var/local/system");
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(root_);
        unsetenv("QZ_TEST_ROOT");
        delete xvfb_;
        xvfb_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(xvfb_->ok());
        ASSERT_TRUE(report_.ok());
    }

    // In a child: the keyboard's start (the settings read, the keyboards scanned and the file
    // written) with the first selection saved. The test process itself never opens the display
    // nor sets the keyboard's globals: each child starts from nothing, as a process does.
    int start() {
        report_.clear();
        std::filesystem::remove(root_ + KB_SETTINGS_FILE);
        kb_globals_init();
        config_read_settings(KB_SETTINGS_FILE);
        config_save_settings(KB_SETTINGS_FILE);
        return lang_set_languages(kSelections[0].c_str()) == 0 ? 0 : 1;
    }

    // In a child: the run, each selection saved in turn; what answered 0 is noted.
    int run() {
        for (size_t i = 1; i < kSelections.size(); ++i) {
            if (lang_set_languages(kSelections[i].c_str()) != 0) return 1;
            report_->saved = static_cast<int>(i);
        }
        return 0;
    }

    // The selection the next start reads from the settings file, read in a child of its own.
    std::string nextStartSelection() {
        int read = testkill::runInChild([&] {
            kb_globals_init();
            config_read_settings(KB_SETTINGS_FILE);
            std::strncpy(report_->selection, globals.languages ? globals.languages : "",
                         sizeof report_->selection - 1);
            return 0;
        });
        return read == 0 ? std::string(report_->selection) : "(no start)";
    }

    // After a cut run: the selection read is the last one saved or the one being saved.
    void expectConfirmedSelection(const std::string& when) {
        const size_t saved = static_cast<size_t>(report_->saved);
        const std::string read = nextStartSelection();
        const bool next = saved + 1 < kSelections.size() && read == kSelections[saved + 1];
        EXPECT_TRUE(read == kSelections[saved] || next)
            << when << ": \"" << kSelections[saved] << "\" saved, the start read \"" << read
            << "\" from " << std::filesystem::file_size(root_ + KB_SETTINGS_FILE) << " bytes";
    }

    static devmodels::XvfbServer* xvfb_;
    static std::string root_;
    testkill::SharedRecord<Report> report_;
};

devmodels::XvfbServer* SettingsSaves::xvfb_ = nullptr;
std::string SettingsSaves::root_;

TEST_F(SettingsSaves, SelectionSavesKilledAtSeededMomentsKeepTheConfirmedSelection) {
    auto prepare = [&] { return start(); };
    auto work = [&] { return run(); };
    testkill::KilledRun whole = testkill::runKilledAtChange(prepare, work, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    ASSERT_EQ(report_->saved, static_cast<int>(kSelections.size()) - 1);
    EXPECT_EQ(nextStartSelection(), kSelections.back());
    EXPECT_EQ(testkill::checkEachCut(
                  prepare, work, testkill::seededKillPoints(20260103, 20, whole.changes),
                  whole.changes, [&](auto& where) { expectConfirmedSelection(where); }),
              "");
}

TEST_F(SettingsSaves, OneSaveKilledAtEachOfItsChangesKeepsTheOldSelectionOrTheNew) {
    auto prepare = [&] { return start(); };
    auto save = [&] {
        if (lang_set_languages(kSelections[1].c_str()) != 0) return 1;
        report_->saved = 1;
        return 0;
    };
    testkill::KilledRun whole = testkill::runKilledAtChange(prepare, save, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    EXPECT_EQ(nextStartSelection(), kSelections[1]);
    ASSERT_GE(whole.changes, 1);
    EXPECT_EQ(
        testkill::checkEachCut(prepare, save, testkill::everyChange(whole.changes), whole.changes,
                               [&](auto& where) { expectConfirmedSelection(where); }),
        "");
}

// A selection saved on a full disk (the settings file may not grow past 20 bytes) answers -1
// and the next start reads the selection saved before.
TEST_F(SettingsSaves, ASaveOnAFullDiskAnswersAFailureAndKeepsTheOldSelection) {
    int answer = testkill::runInChild([&] {
        if (start() != 0) return 100;
        if (!testkill::limitFileSize(20)) return 101;
        return lang_set_languages(kSelections[1].c_str());
    });
    EXPECT_EQ(answer, 255) << "lang_set_languages answers -1";
    EXPECT_EQ(nextStartSelection(), kSelections[0])
        << std::filesystem::file_size(root_ + KB_SETTINGS_FILE) << " bytes";
}

}  // namespace

// The input buffer, automatic capitals, languages and the settings file.

#include <gtest/gtest.h>
#include <locale.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "TestSkip.h"
#include "kb_test_env.h"
#include "syslogcap.h"

using namespace kbtest;

namespace {

class InputLanguages : public ::testing::Test {
  protected:
    void SetUp() override { resetKeyboard(); }
    static int length() { return input_get_buffer(nullptr, 0); }
    static std::string text() {
        gunichar buffer[KB_INPUT_MAX];
        int n = input_get_buffer(buffer, KB_INPUT_MAX);
        std::string out;
        for (int i = 0; i < n; ++i) out += static_cast<char>(buffer[i]);
        return out;
    }
    static bool surroundAsked() {
        for (auto& r : clientRequests())
            if (r.first == "keyboardGetSurround") return true;
        return false;
    }
};

std::string letters(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>('a' + i % 26);
    return out;
}

}  // namespace

TEST_F(InputLanguages, TheBufferKeepsTheNewestCharacters) {
    input_update(letters(60).c_str(), 60);
    EXPECT_EQ(length(), 60);
    input_add_character('!');
    EXPECT_EQ(length(), 31);
    EXPECT_EQ(text(), letters(60).substr(30) + "!");
    input_reset();
    input_add_string(letters(70).c_str());
    EXPECT_EQ(text(), letters(70).substr(10));
    input_update(letters(80).c_str(), 75);  // the cursor at 75
    EXPECT_EQ(text(), letters(80).substr(15, 60));
    EXPECT_EQ(input_update("\xff", 1), -1);
    EXPECT_EQ(input_add_string(nullptr), -1);
}

TEST_F(InputLanguages, ShortDeletesAskTheClientForTheTextAgain) {
    openKeyboard("abc", 0);
    struct Case {
        int buffered;
        int left;
        bool asks;
    } cases[] = {{3, 2, true}, {4, 3, false}, {1, 0, true}};
    for (const Case& c : cases) {
        input_update(letters(c.buffered).c_str(), c.buffered);
        clearClientRequests();
        input_delete_character(1);
        settle();
        EXPECT_EQ(length(), c.left);
        EXPECT_EQ(surroundAsked(), c.asks) << c.buffered;
    }
}

TEST_F(InputLanguages, AutomaticCapitalsFollowThePlugin) {
    openKeyboard("abc", 2);
    EXPECT_EQ(globals.id, 16);
    input_update("Hi.", 3);
    EXPECT_EQ(globals.id, 16);
    EXPECT_EQ(input_add_character(' '), 1);  // the plug-in asks for a capital after ". "
    EXPECT_EQ(globals.id, 32);
    // Word-wise delete length from the plug-in.
    input_update("one two", 7);
    EXPECT_EQ(input_word_delete_length(), 3);
}

TEST_F(InputLanguages, SelectingLanguagesNeedsKeyMapsForEveryEntry) {
    EXPECT_EQ(lang_set_languages("fr:nope"), -1);
    EXPECT_STREQ(globals.languages, "en_US");
    EXPECT_EQ(lang_set_languages(""), -1);
    EXPECT_EQ(lang_set_languages("en_US:de:fr"), 0);
    EXPECT_EQ(globals.lang, 8);  // hidden counts as a symbols page; several languages: multi
    EXPECT_EQ(lang_is_enabled("de", nullptr), 1);
    EXPECT_EQ(lang_is_enabled("d", nullptr), 0);
    EXPECT_EQ(lang_is_enabled(nullptr, nullptr), 0);
    EXPECT_EQ(lang_set_language("fr"), 0);
    EXPECT_EQ(lang_next_language(), 0);
    EXPECT_STREQ(globals.language, "en_US");
    EXPECT_STREQ(globals.keymap->keyboard_language, "en_US");
    EXPECT_EQ(lang_set_language("es_419"), -1);  // not selected
    EXPECT_EQ(lang_set_language("../de"), -1);
}

TEST_F(InputLanguages, SwitchingToAMapWithoutThePageResetsTheKeyState) {
    lang_set_languages("en_US:ja");
    openKeyboard("123", 0);
    EXPECT_EQ(globals.id, 128);
    syslogcap::clear();
    EXPECT_EQ(lang_set_language("ja"), 0);
    EXPECT_EQ(globals.id, 16);
    EXPECT_EQ(globals.lang, 2);
    bool found = false;
    for (auto& line : syslogcap::texts())
        found |= line.find(
                     "I kb:verify_and_recover_keymap:id=16, lang=2:reset keyboard settings for "
                     "keymap") != std::string::npos;
    EXPECT_TRUE(found);
    auto texts = readingTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(),
              "{\"context\": \"Settings\", \"settingID\": \"DeviceKeyboard\", \"state\": \"ja\", "
              "\"isChanged\": true}");
}

TEST_F(InputLanguages, SettingsAreReadWithEsMxReplacedAndUnknownLanguagesRefused) {
    writeFile("/tmp/kb.conf",
              "{\"selected\":\"de:es_MX\",\"current\":\"es_MX\",\"large_font_enabled\":true}");
    config_read_settings("/tmp/kb.conf");
    EXPECT_STREQ(globals.languages, "de:es_419");
    EXPECT_STREQ(globals.language, "es_419");
    EXPECT_EQ(globals.large_font_enabled, 1);
    writeFile("/tmp/kb.conf", "{\"selected\":\"de:../x\",\"current\":\"../../etc\"}");
    config_read_settings("/tmp/kb.conf");
    EXPECT_STREQ(globals.languages, "de:es_419");
    EXPECT_STREQ(globals.language, "es_419");
    EXPECT_EQ(globals.large_font_enabled, 0);
    globals.large_font_enabled = 0;
    kbtest::resetKeyboard();
    lang_set_languages("en_US");
    lang_set_language("en_US");
}

TEST_F(InputLanguages, TheScanOffersKeyboardsWithTheirDatabases) {
    auto ids = [] {
        std::string text = readFile(KB_SETTINGS_FILE);
        cJSON* root = cJSON_Parse(text.c_str());
        std::vector<std::string> out;
        cJSON* all = cJSON_GetObjectItem(root, "all");
        for (cJSON* item = all ? all->child : nullptr; item; item = item->next)
            out.push_back(cJSON_GetObjectItem(item, "id")->valuestring + std::string("=") +
                          cJSON_GetObjectItem(item, "name")->valuestring);
        EXPECT_STREQ(cJSON_GetObjectItem(root, "current")->valuestring, "en_US");
        EXPECT_TRUE(cJSON_IsFalse(cJSON_GetObjectItem(root, "large_font_enabled")));
        cJSON_Delete(root);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(clientGet("rescan"), KB_SETTINGS_FILE);
    auto before = ids();
    EXPECT_TRUE(std::find(before.begin(), before.end(), "de=Keyboard de") != before.end());
    EXPECT_TRUE(std::find(before.begin(), before.end(), "zz=Keyboard zz") == before.end());
    writeFile("/var/local/keyboard/zz/zz.ldb", "");
    EXPECT_EQ(clientGet("rescan"), KB_SETTINGS_FILE);
    auto after = ids();
    EXPECT_TRUE(std::find(after.begin(), after.end(), "zz=Keyboard zz") != after.end());
    std::string text = readFile(KB_SETTINGS_FILE);
    EXPECT_LT(text.find("\"all\""), text.find("\"selected\""));
    EXPECT_LT(text.find("\"selected\""), text.find("\"current\""));
    EXPECT_LT(text.find("\"current\""), text.find("\"large_font_enabled\""));
    // The keyboard is this test's own: gone again, and the settings written without it.
    std::filesystem::remove_all(root() + "/var/local/keyboard/zz");
    EXPECT_EQ(clientGet("rescan"), KB_SETTINGS_FILE);
}

TEST_F(InputLanguages, WithoutSettingsTheLocaleChoosesTheLanguage) {
    setenv("LC_ALL", "de_DE.utf8", 1);
    config_read_settings("/tmp/no-such.conf");
    bool localeThere =
        setlocale(LC_ALL, nullptr) && std::string(setlocale(LC_ALL, nullptr)) == "de_DE.utf8";
    unsetenv("LC_ALL");
    setlocale(LC_ALL, "C");
    if (!localeThere) QZ_SKIP_UNLESS_INSTALLED("the de_DE.utf8 locale is not installed");
    EXPECT_STREQ(globals.language, "de");  // de_DE has no key map; its language has
    EXPECT_STREQ(globals.languages, "de");
    EXPECT_EQ(globals.large_font_enabled, 0);
    EXPECT_DOUBLE_EQ(globals.large_font_scale, -1.0);
}

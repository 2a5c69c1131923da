// Sort-friendly forms: rule choice by language, the rewrite, punctuation and white space.
#include <contentcatalog.h>
#include <gtest/gtest.h>
#include <plog.h>

#include <cstring>
#include <string>

#include "catalog_fixture.h"

namespace {

// Each test gets its own device root, writes its rule files there, and formats through one set
// shared by all its calls. TearDown destroys the set before the root it was loaded from is
// removed.
class SortFormatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = ccattest::makeDeviceRoot("");
        folder_ = root_ + "/usr/share/ccat/resources/locales";
    }
    void TearDown() override {
        sortFriendlyFormatDestroy(set_);
        ccattest::removeRoot(root_);
    }
    void rule(const std::string& language, const std::string& json) {
        // An empty language puts the file in the locales folder itself, which makes it the default
        // rule. A tag such as "de" gets a folder of its own.
        std::string dir = folder_ + (language.empty() ? "" : "/" + language);
        ccattest::makeDirs(dir);
        ccattest::writeFile(dir + "/titleformat.json", json);
    }
    std::string format(const char* language, const std::string& text, int flags = 1) {
        // The set is created on the first call and then kept, so a test writes its rules before it
        // formats anything.
        if (!set_) set_ = sortFriendlyFormatCreate("titleformat");
        char* out = nullptr;
        int code = sortFriendlyFormat(set_, language, flags, text.c_str(), text.size(), &out);
        // The output is read only on code 0, since it may still be null after a failure. A failure
        // becomes text such as "<code 2>", so one comparison covers both outcomes.
        std::string result = code == 0 ? std::string(out) : "<code " + std::to_string(code) + ">";
        free(out);
        return result;
    }
    std::string root_, folder_;
    SortFormatSet* set_ = nullptr;
};

// Flag 1 turns punctuation into spaces and flag 0 keeps it; both collapse runs of white space and
// trim the ends. The typographic apostrophe counts as punctuation, the ASCII one does not.
TEST_F(SortFormatTest, WithoutRulesOnlyPunctuationAndSpacesChange) {
    struct Case {
        const char* text;
        int flags;
        const char* expected;
    } cases[] = {
        {"Hello,  World!", 1, "Hello World"},
        {"Hello,  World!", 0, "Hello, World!"},
        {"Rock\xE2\x80\x99n\xE2\x80\x99roll", 1, "Rock n roll"},
        {"Rock'n'roll", 1, "Rock'n'roll"},
        {"  lead and trail  ", 0, "lead and trail"},
        {"soft\xC2\xADhyphen", 1, "softhyphen"},                  // Cf removed
        {"\xF0\xA0\x80\x80 ext-B", 1, "\xF0\xA0\x80\x80 ext B"},  // a pair stays a letter
    };
    for (const auto& c : cases) EXPECT_EQ(format("", c.text, c.flags), c.expected) << c.text;
    EXPECT_EQ(sortFriendlyFormat(nullptr, "", 0, "x", 1, nullptr), 1);
    EXPECT_EQ(sortFriendlyFormatCreate(""), nullptr);
}

TEST_F(SortFormatTest, RulesAreChosenByLanguageTag) {
    rule("", R"({"search":"^(the) (.*)$","replace":"$2, $1"})");
    // The word list takes the place of %s, giving "^(der|die|das) ", so "Die Blechtrommel" becomes
    // "Blechtrommel". Matching ignores case.
    rule("de", R"({"search":"^(%s) ","exclusionWordList":"der|die|das","replace":""})");
    rule("fr", R"({"search":"","replace":"x"})");
    rule("es", R"({"search":"^el "})");  // no "replace": not loaded
    struct Case {
        const char* language;
        const char* text;
        const char* expected;
    } cases[] = {
        {"", "The Hobbit", "Hobbit The"},   {"de", "Die Blechtrommel", "Blechtrommel"},
        {"de-AT", "Das Boot", "Boot"},      {"de_AT", "Der Zauberberg", "Zauberberg"},
        {"fr", "The Same", "The Same"},     {"es", "the end", "end the"},
        {"en-x-abc", "the end", "end the"},
    };
    // "The Hobbit" is rewritten to "Hobbit, The" and then loses its comma to flag 1. The empty
    // "fr" search leaves the text alone instead of falling back to the default rule, while "es",
    // whose rule is not loaded, does fall back.
    for (const auto& c : cases)
        EXPECT_EQ(format(c.language, c.text), c.expected) << c.language << " " << c.text;
}

TEST_F(SortFormatTest, ALengthenedTextThatDoesNotFitFails) {
    rule("", R"({"search":"a","replace":"bb"})");
    EXPECT_EQ(format("", "a"), "bb");
    // Four letters would grow to eight, and the call reports code 2 rather than returning a
    // shortened text.
    EXPECT_EQ(format("", "aaaa"), "<code 2>");
}

// A rule whose search backtracks without end on a text fails on it, as a failed match does,
// instead of holding the rule (and every sort that needs it) for good; the rule stays usable.
TEST_F(SortFormatTest, ARuleThatRunsAwayOnATextFails) {
    rule("", R"({"search":"^(the) (.*)+UUUUUUUUUUU","replace":"$1"})");
    const std::string text = "The Title, of the Rule: aaa 123 and a few more words";
    EXPECT_EQ(format("", text), "<code 4>");
    EXPECT_EQ(format("", text), "<code 4>");
    // This text ends in the run of capitals the search needs, so the whole of it matches and is
    // replaced by the first group.
    EXPECT_EQ(format("", "The Tale UUUUUUUUUUU"), "The");
}

}  // namespace

// Language records: tags in any case matched by prefix up to a hyphen, the Chinese variants,
// the English default, and region codes for region-sensitive languages.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "qz/tables/Language.h"

namespace qz {
namespace {

// Runs tables of tags and codes through the language lookups and checks that the different routes
// agree: the record found, its code, its region, its group, and the tag that leads back from a
// code. A table row holds the input and the expected answers, and the messages name the failing
// tag or code. Null is treated apart from unknown: lookup gives no record for it, while
// lookupOrDefault and create fall back to the default. Region buffers are filled with x before
// most lookups, so that an empty string found afterwards was written by the call.
TEST(Language, TagsFindTheirRecords) {
    struct Case {
        // An underscore does not end a prefix: "de_DE" gives 45, the English default, where
        // "de-DE" gives 58. A longer word does not match either, so "zhx" gives 45 while "zh-xx"
        // stays with 30.
        const char* tag;
        int code;
    } cases[] = {
        {"en", 45},         {"EN-US", 45}, {"en_US", 45}, {"de_DE", 45},      {"de-DE", 58},
        {"eng", 45},        {"xx", 45},    {"", 45},      {"ja", 80},         {"ja-JP", 80},
        {"zh", 30},         {"zh-TW", 34}, {"zh-SG", 33}, {"zh-Hant-HK", 31}, {"zh-hant-tw", 34},
        {"zh-hans-cn", 30}, {"zh-xx", 30}, {"zhx", 45},   {"ar", 7},          {"ta", 157},
        {"gu", 62},         {"hi", 67},    {"ml", 108},   {"mr", 111},        {"ko", 92},
        {"ur", 174},        {"yi", 183},   {"aa", 2},
    };
    for (const Case& c : cases) {
        const Language* record = Language::lookup(c.tag);
        // A null record has to end the test here, because the next line reads through it.
        ASSERT_NE(record, nullptr) << c.tag;
        EXPECT_EQ(record->getCode(), c.code) << c.tag;
        EXPECT_EQ(Language::getCode(c.tag), c.code) << c.tag;
    }
    // Null differs from an unknown or empty tag: those give the English record with code 45, null
    // gives no record and code 0.
    EXPECT_EQ(Language::lookup(nullptr), nullptr);
    EXPECT_EQ(Language::lookupOrDefault(nullptr), Language::getDefault());
    EXPECT_EQ(Language::getCode(nullptr), 0);
    EXPECT_STREQ(Language::getJapanese()->getTag(), "ja");
    EXPECT_STREQ(Language::lookup("ZH-Hant")->getTag(), "zh-hant");
}

TEST(Language, RegionsOfRegionSensitiveLanguages) {
    char region[8];
    std::memset(region, 'x', sizeof region);
    Language::lookup("pt-BR", region, sizeof region);
    EXPECT_STREQ(region, "BR");
    std::memset(region, 'x', sizeof region);
    // French is not region sensitive, so the CA of the tag is dropped and the buffer is emptied
    // rather than left as it was.
    Language::lookup("fr-CA", region, sizeof region);
    EXPECT_STREQ(region, "");
    Language::lookup("en", region, sizeof region);
    EXPECT_STREQ(region, "");
    // A buffer too small for the code gets an empty string, never an unterminated one.
    char tiny[2] = {'x', 'x'};
    Language::lookup("sr-RS", tiny, sizeof tiny);
    EXPECT_EQ(tiny[0], '\0');
    // Three bytes are the least that hold a two-letter region: R, S and the terminator.
    char exact[3] = {'x', 'x', 'x'};
    Language::lookup("sr-RS", exact, sizeof exact);
    EXPECT_STREQ(exact, "RS");
    // The buffer still holds "RS" from the lookup before, so the empty string shows that a null
    // tag clears it.
    Language::lookup(nullptr, exact, sizeof exact);
    EXPECT_STREQ(exact, "");
    EXPECT_TRUE(Language::lookup("pt")->isRegionSensitive());
    EXPECT_FALSE(Language::lookup("fr")->isRegionSensitive());
}

TEST(Language, ChineseAndJapaneseGroups) {
    struct Case {
        const char* tag;
        // No row sets two of these. A Chinese tag with an unknown subtag, such as "zh-Latn", falls
        // back to plain "zh" and so counts as simplified, and "jax" is not Japanese because its
        // prefix does not end at a hyphen.
        bool traditional, simplified, japanese;
    } cases[] = {
        {"zh", false, true, false},         {"zh-CN", false, true, false},
        {"zh-SG", false, true, false},      {"zh-Hans", false, true, false},
        {"zh-Hans-CN", false, true, false}, {"zh-TW", true, false, false},
        {"zh-Hant-TW", true, false, false}, {"zh-HK", true, false, false},
        {"zh-MO", true, false, false},      {"zh-Hant-HK", true, false, false},
        {"zh-Hant-MO", true, false, false}, {"ZH-HANT", true, false, false},
        {"zh-Latn", false, true, false},    {"ja", false, false, true},
        {"ja-JP", false, false, true},      {"jax", false, false, false},
        {"ko", false, false, false},        {"xx-unknown", false, false, false},
        {nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        const char* name = c.tag != nullptr ? c.tag : "(null)";
        EXPECT_EQ(Language::isTraditionalChinese(c.tag), c.traditional) << name;
        EXPECT_EQ(Language::isSimplifiedChinese(c.tag), c.simplified) << name;
        EXPECT_EQ(Language::isChinese(c.tag), c.traditional || c.simplified) << name;
        EXPECT_EQ(Language::isJapanese(c.tag), c.japanese) << name;
        const bool cjk = c.traditional || c.simplified || c.japanese;
        EXPECT_EQ(Language::isChineseOrJapanese(Language::lookup(c.tag)), c.tag != nullptr && cjk)
            << name;
        char region[4] = {'x', 'x', 'x', 'x'};
        // This form takes the tag itself and fills the region as well; it must agree with the form
        // above that takes a record.
        EXPECT_EQ(Language::isChineseOrJapanese(c.tag, region, sizeof region), cjk) << name;
        EXPECT_STREQ(region, "") << name;  // Chinese and Japanese are not region sensitive
    }
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    // Of the Chinese codes 30 to 34, the traditional ones are 31, 32 and 34, which leaves 30 and
    // 33.
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<uint8_t>(code);
        EXPECT_EQ(Language::isChineseCode(c), code >= 30 && code <= 34) << code;
        EXPECT_EQ(Language::isTraditionalChineseCode(c), code == 31 || code == 32 || code == 34)
            << code;
    }
    EXPECT_FALSE(Language::isChineseOrJapanese(nullptr));
}

TEST(Language, TagsForCodes) {
    struct Case {
        int code;
        const char* tag;
    } cases[] = {
        {30, "zh-cn"}, {31, "zh-hk"}, {32, "zh-mo"},  {33, "zh-sg"}, {34, "zh-tw"},
        {45, "en"},    {80, "ja"},    {2, "aa"},      {183, "yi"},   {180, "cy"},
        {0, nullptr},  {1, nullptr},  {255, nullptr},
    };
    for (const Case& c : cases) {
        const char* tag = Language::getTagForCode(static_cast<uint8_t>(c.code));
        // A code without a record gives a null tag, which cannot be looked up again, so the way
        // back is checked only in the other branch.
        if (c.tag == nullptr) {
            EXPECT_EQ(tag, nullptr) << c.code;
        } else {
            EXPECT_STREQ(tag, c.tag) << c.code;
            // The tag leads back to a record of the same code.
            EXPECT_EQ(Language::getCode(tag), c.code);
        }
    }
}

TEST(Language, TextLanguagesKeepRegionsOfRegionSensitiveRecords) {
    struct Case {
        const char* tag;
        int code;
        // The region is found behind a script subtag ("sr-Latn-RS" gives RS) and may be three
        // digits ("en-419"). One that is too long gives an empty string, not a cut one.
        const char* region;
    } cases[] = {
        {"pt-BR", 131, "BR"}, {"fr-CA", 52, ""},
        {"en-GB", 45, "GB"},  {"sr-Latn-RS", 145, "RS"},
        {"en", 45, ""},       {"xx-YY", 45, "YY"},
        {nullptr, 45, ""},    {"en-419", 45, "419"},
        {"zh-SG", 33, ""},    {"en-toolongregion", 45, ""},
    };
    for (const Case& c : cases) {
        const char* name = c.tag != nullptr ? c.tag : "(null)";
        // Unlike lookup, create gives an object for a null tag too, holding the English default.
        std::unique_ptr<TextLanguage> language = Language::create(c.tag);
        ASSERT_NE(language, nullptr);
        EXPECT_EQ(language->getCode(), c.code) << name;
        EXPECT_STREQ(language->getRegion(), c.region) << name;
    }
    // An unknown tag takes English, which is region sensitive, so its region stays.
    // Setting a value from another tag replaces record and region.
    TextLanguage value("pt-PT");
    EXPECT_STREQ(value.getRegion(), "PT");
    value.set("de-AT");
    // The tag read back is that of the record found, "de", not the "de-AT" that was set.
    EXPECT_STREQ(value.getTag(), "de");
    EXPECT_STREQ(value.getRegion(), "");
    EXPECT_EQ(TextLanguage().getRecord(), Language::getDefault());
}

}  // namespace
}  // namespace qz

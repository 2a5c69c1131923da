// Language records: tags in any case matched by prefix up to a hyphen, the Chinese variants,
// the English default, and region codes for region-sensitive languages.
#include <gtest/gtest.h>

#include <cstring>

#include "qz/render/text/Language.h"

namespace qz {
namespace {

TEST(Language, TagsFindTheirRecords) {
    struct Case {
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
        ASSERT_NE(record, nullptr) << c.tag;
        EXPECT_EQ(record->getCode(), c.code) << c.tag;
        EXPECT_EQ(Language::getCode(c.tag), c.code) << c.tag;
    }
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
    Language::lookup("fr-CA", region, sizeof region);
    EXPECT_STREQ(region, "");
    Language::lookup("en", region, sizeof region);
    EXPECT_STREQ(region, "");
    // A buffer too small for the code gets an empty string, never an unterminated one.
    char tiny[2] = {'x', 'x'};
    Language::lookup("sr-RS", tiny, sizeof tiny);
    EXPECT_EQ(tiny[0], '\0');
    char exact[3] = {'x', 'x', 'x'};
    Language::lookup("sr-RS", exact, sizeof exact);
    EXPECT_STREQ(exact, "RS");
    Language::lookup(nullptr, exact, sizeof exact);
    EXPECT_STREQ(exact, "");
    EXPECT_TRUE(Language::lookup("pt")->isRegionSensitive());
    EXPECT_FALSE(Language::lookup("fr")->isRegionSensitive());
}

}  // namespace
}  // namespace qz

// Message catalogue lookups and ICU formatting in the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "TestSkip.h"
#include "sr_test_host.h"
#include "srmessages.h"

#include <unicode/ustring.h>

namespace {

class MessageCatalogue : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { srtest::useCatalogues(); }
    void SetUp() override {
        if (!setlocale(LC_ALL, "en_US.UTF-8")) QZ_SKIP_UNLESS_INSTALLED("no en_US.UTF-8 locale");
    }
    void TearDown() override { setlocale(LC_ALL, "C"); }
    static std::string position(int index, int count) {
        char* out = formatMessage("common", "widget.list.position.info", index, count);
        std::string s = out ? out : "(null)";
        free(out);
        return s;
    }
    static std::string button(const char* label) {
        UChar* arg = CharToUChar(label);
        char* out = formatMessage("common", "widget.label.button.role", arg);
        std::string s = out ? out : "(null)";
        free(arg);
        free(out);
        return s;
    }
};

TEST_F(MessageCatalogue, LooksUpAndFormatsInTheCurrentLocale) {
    EXPECT_STREQ(getMessage("common", "widget.exit.value"), "Close");
    EXPECT_EQ(position(1234, 2000), "1,234 of 2,000");
    EXPECT_EQ(button("Grüße"), "Grüße, button");
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    EXPECT_EQ(position(1234, 2000), "1.234 von 2.000");
    EXPECT_EQ(button("Grüße"), "Grüße, Taste");
}

TEST_F(MessageCatalogue, MissingIdsAndEmptyTextsGiveNull) {
    EXPECT_EQ(getMessage("common", "no.such.id"), nullptr);
    EXPECT_EQ(formatMessage("common", "no.such.id"), nullptr);
    EXPECT_EQ(getMessage("nodomain", "widget.exit.value"), nullptr);
    EXPECT_EQ(CharToUChar(""), nullptr);
    const UChar empty[] = {0};
    EXPECT_EQ(UCharToChar(empty), nullptr);
}

TEST(MessageConversions, RoundTripAndLenientInput) {
    UChar* u = CharToUChar("Grüße €");
    char* back = UCharToChar(u);
    EXPECT_STREQ(back, "Grüße €");
    free(u);
    free(back);
    UChar* bad = CharToUChar(
        "a\xff"
        "b");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad[0], u'a');
    EXPECT_GE(u_strlen(bad), 2);
    free(bad);
}

}  // namespace

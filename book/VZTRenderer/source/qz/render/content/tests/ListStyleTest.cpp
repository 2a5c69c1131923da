// List marker texts of every style, the fallback of counted styles to decimal, the cuts that
// keep a marker within its 63 bytes, and numbers that a numbering system cannot write.
#include <gtest/gtest.h>

#include <string>

#include "qz/render/content/ListStyle.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;

// Checks the text that a list marker shows for a number. A style symbol, a number and a template
// go into a factory or directly into a formatter class, and the finished text is read back with
// its length in bytes. The formatter writes the number in its own numbering system, puts it where
// the template has "&#", and cuts the parts so that the whole stays within a fixed size. The
// remaining cases cover numbers and styles that yield no text or no formatter, and the default
// templates and width estimates for a style.
struct MarkerCase {
    qzsdk::SymbolID style;
    int number;
    const char* markerTemplate;
    const char* expected;
};

TEST(ListStyle, MarkersOfEveryStyle) {
    // Letters count without a zero digit: 26 is z, 27 = 1 * 26 + 1 is aa, and 703 = 27 * 26 + 1 is
    // aaa. Letters and Roman numerals therefore have no form for 0 or negative numbers and show
    // them in decimal. A template without "&#" is dropped and the bare number remains. Bullets
    // ignore the number, and an image style leaves only the text around the placeholder. The
    // smallest int is written as a subtraction because its digits alone do not fit an int literal.
    const MarkerCase cases[] = {
        {qzSymbol("numeric"), 7, "&#. ", "7. "},
        {qzSymbol("numeric"), 7, "(&#)", "(7)"},
        {qzSymbol("numeric"), 7, "no placeholder", "7"},
        {qzSymbol("numeric"), -12, "&#.", "-12."},
        {qzSymbol("numeric"), 0, "&#", "0"},
        {qzSymbol("numeric"), 2147483647, "&#", "2147483647"},
        {qzSymbol("numeric"), -2147483647 - 1, "&#", "-2147483648"},
        {qzSymbol("alpha_lower"), 1, "&#", "a"},
        {qzSymbol("alpha_lower"), 26, "&#", "z"},
        {qzSymbol("alpha_lower"), 27, "&#", "aa"},
        {qzSymbol("alpha_lower"), 52, "&#", "az"},
        {qzSymbol("alpha_lower"), 53, "&#", "ba"},
        {qzSymbol("alpha_lower"), 702, "&#", "zz"},
        {qzSymbol("alpha_lower"), 703, "&#", "aaa"},
        {qzSymbol("alpha_upper"), 28, "&#.", "AB."},
        {qzSymbol("alpha_lower"), 0, "&#", "0"},
        {qzSymbol("alpha_upper"), -3, "&#", "-3"},
        {qzSymbol("roman_upper"), 0, "&#", "0"},
        {qzSymbol("roman_lower"), -3, "&#", "-3"},
        {qzSymbol("roman_lower"), 4, "[&#]", "[iv]"},
        {qzSymbol("roman_upper"), 1994, "&#. ", "MCMXCIV. "},
        {qzSymbol("arabic_indic"), 105, "&#", "\u0661\u0660\u0665"},
        {qzSymbol("persian"), 105, "&#", "\u06F1\u06F0\u06F5"},
        {qzSymbol("arabic_indic"), 0, "&#", "\u0660"},
        {qzSymbol("disc"), 3, "&# ", "\u2022 "},
        {qzSymbol("square"), 3, "&#", "\u25FE"},
        {qzSymbol("circle"), 3, "&#", "\u25E6"},
        {qzSymbol("none"), 3, "&#", ""},
        {qzSymbol("image"), 3, "&# ", " "},
    };
    for (const MarkerCase& c : cases) {
        auto style = ListStyleAbstract::create(c.style, c.number, c.markerTemplate);
        ASSERT_TRUE(style) << qzsdk::qzSymbolText(c.style);
        EXPECT_EQ(std::string(style->getText()), c.expected)
            << qzsdk::qzSymbolText(c.style) << " " << c.number;
        // The length counts UTF-8 bytes, not characters: the bullet and its space are 3 + 1 = 4.
        EXPECT_EQ(style->getLength(), static_cast<int>(std::string(c.expected).size()));
    }
}

TEST(ListStyle, UnknownStylesMakeNoFormatter) {
    // Callers have to test the result before using it, since a symbol that is no marker style, or
    // 0, yields an empty one.
    EXPECT_FALSE(ListStyleAbstract::create(qzSymbol("null"), 1, "&#"));
    EXPECT_FALSE(ListStyleAbstract::create(qzSymbol("solid"), 1, "&#"));
    EXPECT_FALSE(ListStyleAbstract::create(0, 1, "&#"));
}

TEST(ListStyle, CustomCounters) {
    const struct {
        int type;
        int number;
        const char* expected;
    } cases[] = {
        {1, 49, "\u3042\u3042"},                // hiragana: after ん comes あ twice
        {1, 48, "\u3093"},                      // the last symbol
        {0, 2024, "\u4E8C\u3007\u4E8C\u56DB"},  // ideographic digits with a zero
        {0, 0, "\u3007"},
        {2, 47, "\u3059"},        // iroha ends with す
        {5, 11, "\u7532\u7532"},  // heavenly stems
        {6, 12, "\u4EA5"},        // earthly branches
    };
    for (const auto& c : cases) {
        ListStyleCustomCounter counter(c.number, "&#", c.type);
        EXPECT_EQ(std::string(counter.getText()), c.expected) << c.type << " " << c.number;
    }
    // The number of symbols is also the base of the count, so one symbol too few or too many would
    // shift each number beyond the first round. In type 1, 49 = 1 * 48 + 1 gives the first symbol
    // twice.
    EXPECT_EQ(ListStyleCustomCounter::counterSymbols(1).size(), 48u);
    EXPECT_EQ(ListStyleCustomCounter::counterSymbols(2).size(), 47u);
    EXPECT_EQ(ListStyleCustomCounter::counterSymbols(6).size(), 12u);
}

// Numbers a system cannot write show nothing instead of dividing by zero or looping.
TEST(ListStyle, UnwritableNumbersShowNothing) {
    // Built directly, the counter does not turn to decimal as the letter styles made by the
    // factory do. The template's parentheses disappear along with the number, so the length is 0.
    ListStyleCustomCounter zeroInBijective(0, "(&#)", 3);
    EXPECT_FALSE(zeroInBijective.isWritable());
    EXPECT_EQ(zeroInBijective.getLength(), 0);
    ListStyleCustomCounter unknownType(5, "(&#)", 9);
    EXPECT_FALSE(unknownType.isWritable());
    EXPECT_EQ(unknownType.getLength(), 0);
    ListStyleOrderedAbstract baseOne(1, 5, "&#", 0x30, false);
    EXPECT_FALSE(baseOne.isWritable());
    ListStyleOrderedAbstract baseZero(0, 5, "&#", 0x30, true);
    EXPECT_FALSE(baseZero.isWritable());
}

TEST(ListStyle, MarkerStaysWithinItsBytes) {
    const std::string longPrefix(60, 'p');
    ListStyleNumeric cutPrefix(7, longPrefix + "&#");
    // A prefix may take at most 47 of the 63 bytes, which leaves 16 for the number.
    EXPECT_EQ(cutPrefix.getPrefix().size(), 47u);
    EXPECT_EQ(std::string(cutPrefix.getText()), std::string(47, 'p') + "7");

    ListStyleNumeric cutSuffix(7, std::string(40, 'p') + "&#" + std::string(40, 's'));
    // The suffix gets what is left after prefix and number: 63 - 40 - 1 = 22 bytes.
    EXPECT_EQ(cutSuffix.getLength(), 63);
    EXPECT_EQ(std::string(cutSuffix.getText()), std::string(40, 'p') + "7" + std::string(22, 's'));

    // Digits of two bytes after a long prefix end within the limit, on a whole character.
    ListStyleArabicIndic digits(123456789, std::string(47, 'p') + "&#");
    // After 47 bytes of prefix, 16 remain, enough for eight digits of two bytes. The leading
    // digits are kept and the ninth is dropped.
    EXPECT_EQ(digits.getLength(), 63);
    EXPECT_EQ(std::string(digits.getText()).substr(47),
              "\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668");

    // A prefix is never cut inside a character: 24 two-byte characters leave 46 bytes.
    std::string twoByte;
    // These make 48 bytes, one over the prefix limit of 47. A cut at 47 would split the last
    // character, so it moves back to 46.
    for (int i = 0; i < 24; ++i) twoByte += "\u00E9";
    ListStyleNone cutAtCharacter(twoByte + "&#");
    EXPECT_EQ(cutAtCharacter.getPrefix().size(), 46u);

    // A full text leaves no room for a minus sign.
    ListStyleNumeric noMinus(-5, std::string(47, 'p') + "&#" + std::string(47, 's'));
    // The sign and digit are placed before the suffix, which shrinks to 63 - 47 - 2 = 14 bytes.
    EXPECT_EQ(std::string(noMinus.getText()), std::string(47, 'p') + "-5" + std::string(14, 's'));
}

TEST(ListStyle, DefaultTemplatesAndWidthEstimates) {
    // Counted styles get a period and a space, bullets and images only the space, and a style
    // outside these groups the bare placeholder.
    EXPECT_EQ(defaultMarkerTemplate(qzSymbol("disc")), "&# ");
    EXPECT_EQ(defaultMarkerTemplate(qzSymbol("null")), "&# ");
    EXPECT_EQ(defaultMarkerTemplate(qzSymbol("image")), "&# ");
    EXPECT_EQ(defaultMarkerTemplate(qzSymbol("persian")), "&#. ");
    EXPECT_EQ(defaultMarkerTemplate(qzSymbol("roman_upper")), "&#. ");
    EXPECT_EQ(defaultMarkerTemplate(qzSymbol("none")), "&#");
    EXPECT_EQ(defaultMarkerTemplate(qzSymbol("solid")), "&#");
    // The estimate is a factor for the style times the given size, independent of the actual
    // number: 2 for decimal, 4.8 for Roman numerals and 1 for a bullet.
    EXPECT_FLOAT_EQ(estimateMarkerWidth(qzSymbol("numeric"), 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(estimateMarkerWidth(qzSymbol("roman_lower"), 10.0f), 48.0f);
    EXPECT_FLOAT_EQ(estimateMarkerWidth(qzSymbol("disc"), 10.0f), 10.0f);
}

}  // namespace
}  // namespace qz

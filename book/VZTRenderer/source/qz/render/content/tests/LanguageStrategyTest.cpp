// Language strategies: which group a language code falls in and each group's values.
#include <gtest/gtest.h>

#include "qz/render/content/LanguageStrategy.h"
#include "qz/tables/Language.h"

using qz::BaseLanguageStrategy;

// Pins the strategy lookup by what it returns: a language code or a language record goes in, and a
// strategy object comes out that is then asked for line spacing, margin limits and line counts.
// Strategies are compared by address, so a group is told apart by identity as well as by its
// numbers. Codes such as 0 and 9999, and a null record, all end at the base strategy.
TEST(LanguageStrategyTest, CodesChooseTheirGroup) {
    const BaseLanguageStrategy* base = BaseLanguageStrategy::forLanguage(45u);
    struct Case {
        unsigned code;
        float spacing;
        float divisor;
        bool isBase;
    };
    const Case cases[] = {
        {7, 1.6f, 32, false},    {31, 1.75f, 32, false},  {32, 1.75f, 32, false},
        {34, 1.75f, 32, false},  {62, 1.6f, 32, false},   {67, 1.6f, 32, false},
        {108, 1.6f, 32, false},  {111, 1.6f, 32, false},  {157, 1.6f, 32, false},
        {80, 1.75f, 40, false},  {30, 1.3525f, 32, true}, {33, 1.3525f, 32, true},
        {82, 1.3525f, 32, true}, {0, 1.3525f, 32, true},  {9999, 1.3525f, 32, true},
    };
    for (const Case& c : cases) {
        const BaseLanguageStrategy* s = BaseLanguageStrategy::forLanguage(c.code);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s, BaseLanguageStrategy::forLanguage(c.code)) << c.code;  // shared
        EXPECT_EQ(s == base, c.isBase) << c.code;
        EXPECT_FLOAT_EQ(s->getDefaultLineSpacing(), c.spacing) << c.code;
        const qz::MarginLimits limits = s->getMarginLimits();
        EXPECT_FLOAT_EQ(limits.maximumFraction, 0.9f);
        EXPECT_FLOAT_EQ(limits.sideThreshold, 32.0f);
        EXPECT_FLOAT_EQ(limits.widthDivisor, c.divisor) << c.code;
    }
    // Records reach the same strategies as their codes.
    EXPECT_EQ(BaseLanguageStrategy::forLanguage(qz::Language::lookupOrDefault("ja")),
              BaseLanguageStrategy::forLanguage(80u));
    EXPECT_EQ(BaseLanguageStrategy::forLanguage(static_cast<const qz::Language*>(nullptr)), base);
}

TEST(LanguageStrategyTest, LineCountsTolerateAShortLastLineExceptInJapanese) {
    const BaseLanguageStrategy* base = BaseLanguageStrategy::forLanguage(0u);
    const BaseLanguageStrategy* japanese = BaseLanguageStrategy::forLanguage(80u);
    struct Case {
        int perLine, remaining, base, japanese;
    };
    // With 10 per line the base strategy counts 12 as one line and 13 as two, while the Japanese
    // one rounds 12 up to two. The allowance does not stretch to longer text: 31 makes four lines
    // in both. A zero or negative value on either side gives 0 lines.
    const Case cases[] = {
        {10, 12, 1, 2}, {10, 13, 2, 2}, {10, 10, 1, 1}, {10, 31, 4, 4},
        {0, 12, 0, 0},  {10, 0, 0, 0},  {10, -5, 0, 0}, {-3, 9, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base->estimateLineCount(c.perLine, c.remaining), c.base)
            << c.perLine << "/" << c.remaining;
        EXPECT_EQ(japanese->estimateLineCount(c.perLine, c.remaining), c.japanese)
            << c.perLine << "/" << c.remaining;
    }
    // Both bounds start at zero, so a bound that the call left unwritten would fail the checks
    // below.
    qz::LineSpacingRange range{0, 0};
    qz::fillLineSpacingRange(range);
    EXPECT_FLOAT_EQ(range.largest, 2.0f);
    EXPECT_FLOAT_EQ(range.smallest, 0.8f);
}

// Inflection rules: the rule interpreter on a table of words and rules, the tokenizer, and
// the stored table read from Ion text and binary streams.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DisInflection.h"
#include "RulesCreator.h"
#include "qzio/InputStreams.h"

namespace {

using QZDictionary::DisInflection;
using QZDictionary::Rule;

TEST(DisInflectionTest, RulesOnWords) {
    struct Case {
        const char* word;
        const char* rule;
        std::optional<std::string> base;  // nullopt: the rule does not apply
    } const cases[] = {
        {"happier", "0-ier;0+y", "happy"},
        {"tier", "0-ier;0+y", "ty"},
        {"ier", "0-ier;0+y", std::nullopt},  // the affix would be the whole word
        {"ed", "0-ed", std::nullopt},
        {"red", "0-ed", "r"},
        {"unhappy", "0/un", "happy"},
        {"abgecd", "2/ge", "abcd"},
        {"abcd", "2/ge", std::nullopt},
        {"ab", "3+x", std::nullopt},
        {"ab", "2+x", "xab"},
        {"ab", "2*x", "abx"},
        {"ab", "0*x", "xab"},
        {"ab", "3*x", std::nullopt},
        {"caf\xC3\xA9", "0-\xC3\xA9", "caf"},  // lengths count characters
        {"\xC3\xA9t\xC3\xA9", "1*x", "\xC3\xA9xt\xC3\xA9"},
        {"word", "0;x", "word"},  // the operation is the separator: skipped
        {"ab", "0/ab", std::nullopt},
        {"xab", "1-a", "xb"},
        {"ab", "0-", std::nullopt},  // the last step has no affix
        {"ab", "", "ab"},
        {"ab", "99999999999999999999999-a", std::nullopt},
        {"ab", "9223372036854775807/a", std::nullopt},
        {"ab", ";;;", "ab"},
    };
    for (const Case& c : cases) {
        std::string base = "untouched";
        bool applied = DisInflection::disInflect(c.word, c.rule, base);
        EXPECT_EQ(applied, c.base.has_value()) << c.word << " " << c.rule;
        EXPECT_EQ(base, c.base.value_or("untouched")) << c.word << " " << c.rule;
    }
}

TEST(DisInflectionTest, TokensKeepTheirSeparators) {
    std::vector<std::string> tokens;
    EXPECT_TRUE(DisInflection::tokenize("0-ier;0+y", ";+*-/", tokens, true));
    EXPECT_EQ(tokens, (std::vector<std::string>{"0", "-", "ier", ";", "0", "+", "y",
                                                std::string(1, '\0')}));
    tokens.clear();
    EXPECT_TRUE(DisInflection::tokenize(";;a;;b", ";", tokens, false));
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b"}));
    tokens.clear();
    EXPECT_FALSE(DisInflection::tokenize("a b", " ;", tokens, true));
}

std::vector<Rule> readRules(const std::string& bytes, int& result) {
    auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
        true);
    std::vector<Rule> rules{Rule("old", 1, 1)};
    result = QZDictionary::RulesCreator::createRules(stream, rules);
    return rules;
}

TEST(RulesCreatorTest, ListsOfStructsBecomeRulesInOrder) {
    int result = -1;
    std::vector<Rule> rules = readRules(
        "[{rule: \"0-ier;0+y\", id: 3, count: 12, other: \"x\"}, {rule: \"0-s\"}, [{rule: "
        "\"nested\"}], 5]"
        " {rule: \"top\"} "
        "[{id: 4294967298, count: -1, rule: 7}]",
        result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].getRule(), "0-ier;0+y");
    EXPECT_EQ(rules[0].getId(), 3);
    EXPECT_EQ(rules[0].getCount(), 12);
    EXPECT_EQ(rules[1].getRule(), "0-s");
    EXPECT_EQ(rules[1].getId(), -1);  // no id keeps the default
    EXPECT_EQ(rules[1].getCount(), -1);
    EXPECT_EQ(rules[2].getRule(), "");
    EXPECT_EQ(rules[2].getId(), 2);  // the low 32 bits
}

TEST(RulesCreatorTest, BadStreamsAndParseErrors) {
    int result = -1;
    std::vector<Rule> rules = readRules("{rule: \"a\"}", result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(rules.empty());  // a single struct at top level is no table
    rules = readRules("[{rule: \"a\"}] [{rule: ", result);
    EXPECT_EQ(result, 2);
    ASSERT_EQ(rules.size(), 1u);  // what was read before the error stays
    std::vector<Rule> untouched{Rule("keep", 1, 1)};
    EXPECT_EQ(QZDictionary::RulesCreator::createRules(nullptr, untouched), 2);
    EXPECT_EQ(untouched.size(), 1u);
    Rule rule("r", 5, 6);
    rule.reset();
    EXPECT_EQ(rule.getId(), -1);
    EXPECT_EQ(rule.getRule(), "");
}

}  // namespace

// Regular expressions of the classic syntax and decision-tree evaluation on items.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cart.h"
#include "ufw_support.h"

namespace {

// Only a return of exactly 1 counts as a match, so a search that fails or gives up reads the same
// here as plain no match.
bool matches(ufw_regex* re, const char* text) {
    return regex_match_string(re, text) == 1;
}

// Entry 0 accepts single letters joined by single dots, over the whole text. "U.S." fails on its
// closing dot, "AB" on two letters in a row and "a..b" on the empty place between dots. Index 1
// gives null, which is how a caller learns there is no such entry.
TEST(Regex, AbbreviationTableEntry) {
    ufw_regex* re = ufw_regex_table(0);
    ASSERT_NE(re, nullptr);
    for (const char* yes : {"A", "a.b", "U.S.A"}) EXPECT_TRUE(matches(re, yes)) << yes;
    for (const char* no : {"U.S.", "AB", "", "a..b"}) EXPECT_FALSE(matches(re, no)) << no;
    EXPECT_EQ(ufw_regex_table(1), nullptr);
}

// Unanchored patterns may match anywhere in the text, so "a|b" is found at the end of "zzb". Some
// rules differ from other dialects: "$" does not hold before a final newline, "." does match a
// newline, a newline inside a pattern separates alternatives, and "]" placed first in brackets is
// a literal.
TEST(Regex, SyntaxAndLeftmostMatch) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"ab*c", "xxacyy", true},      {"ab+c", "xxacyy", false},
        {"colou?r", "color", true},    {"a|b", "zzb", true},
        {"^ab$", "ab\n", false},       {"[^0-9]x", "1x", false},
        {"[]a]", "]", true},           {"[a-]", "-", true},
        {"\\<cat\\>", "a cat!", true}, {"\\<cat\\>", "concat", false},
        {"a.c", "a\nc", true},         {"(ab)+$", "xabab", true},
        {"\\.", "a.b", true},          {"x\ny", "y", true},
        {"[.]", "a", false},
    };
    for (const Case& c : cases) {
        ufw_regex* re = ufw_regex_compile(c.pattern);
        EXPECT_EQ(matches(re, c.text), c.match) << c.pattern << " on " << c.text;
        ufw_regex_delete(re);
    }
    // The leftmost run wins and is taken greedily: in "aabbbcbb" the match covers offsets 2 to 5,
    // end exclusive, and the later "bb" is ignored. The start and end are pointers into the text,
    // so subtracting bol turns them into offsets.
    ufw_regex* re = ufw_regex_compile("b+");
    ufw_regex_match* m = ufw_regex_exec(re, "aabbbcbb");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->start[0] - m->bol, 2);
    EXPECT_EQ(m->end[0] - m->bol, 5);
    // The match record belongs to the caller and is released apart from the regex that produced
    // it.
    ufw_free(m);
    ufw_regex_delete(re);
}

// Whole compilation ties the pattern to both ends of the text, so "cat" rejects "cats" and "a
// cat". It also swaps the roles of the operators: bare parentheses and bars are ordinary
// characters, and the backslashed forms group and alternate.
TEST(Regex, WholeWordCompilation) {
    ufw_regex* re = ufw_regex_compile_whole("cat");
    EXPECT_TRUE(matches(re, "cat"));
    EXPECT_FALSE(matches(re, "cats"));
    EXPECT_FALSE(matches(re, "a cat"));
    ufw_regex_delete(re);
    re = ufw_regex_compile_whole("a(b)|c");  // plain parentheses and bars are literal
    EXPECT_TRUE(matches(re, "a(b)|c"));
    EXPECT_FALSE(matches(re, "ab"));
    ufw_regex_delete(re);
    // The group allows "abx" or "cdx". "abcdx" ends in an allowed string but is refused, because
    // the match has to begin at the first character.
    re = ufw_regex_compile_whole("\\(ab\\|cd\\)x");
    EXPECT_TRUE(matches(re, "cdx"));
    EXPECT_FALSE(matches(re, "abcdx"));
    ufw_regex_delete(re);
    // An empty pattern is still tied to both ends, so it accepts the empty text and nothing longer
    // is let through.
    re = ufw_regex_compile_whole("");
    EXPECT_TRUE(matches(re, ""));
    EXPECT_FALSE(matches(re, "a"));
    ufw_regex_delete(re);
}

// The nested repeats can divide a run of 5000 letters in exponentially many ways, and with no "b"
// in the text each attempt ends in failure. The search has to stop early and report no match,
// which is also the right answer here.
TEST(Regex, BacktrackingIsBounded) {
    ufw_regex* re = ufw_regex_compile("(a+)+b");
    std::string text(5000, 'a');
    EXPECT_FALSE(matches(re, text.c_str()));  // gives up at the match limit instead of running away
    ufw_regex_delete(re);
}

// A bad pattern ends the process with status 255 instead of returning an error, so each case runs
// as a death test in a child process. Code that compiles patterns from input cannot recover from a
// failure by checking the result.
TEST(RegexDeathTest, CompileErrors) {
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "(a)";
    struct Case {
        std::string pattern;
        const char* message;
    } cases[] = {{twenty, "too many ()"},
                 {"(ab", "unmatched ()"},
                 {"ab)", "unmatched ()"},
                 {"*a", "?+* follows nothing"},
                 {"(a*)*", "*+ operand could be empty"},
                 {"a**", "nested *?+"},
                 {"[ab", "unmatched []"},
                 {"[z-a]", "invalid [] range"},
                 {"ab\\", "trailing \\"}};
    // The messages contain characters such as "()" and "?+*" that a regular expression would
    // interpret, so they are compared as plain substrings.
    for (const Case& c : cases)
        EXPECT_EXIT(ufw_regex_compile(c.pattern.c_str()), testing::ExitedWithCode(255),
                    testing::HasSubstr(std::string("regexp failure: ") + c.message))
            << c.pattern;
    EXPECT_EXIT(ufw_regex_exec(nullptr, "x"), testing::ExitedWithCode(255),
                "regexp failure: NULL parameter");
}

// Counts the runs of the feature function below. It is a global because the registered function is
// a plain pointer with nowhere else to keep state, and the test resets it before an evaluation it
// wants to measure.
int g_ffunc_calls = 0;
// Returns an integer 3 for whatever item it is given, so the answer to each question about "count"
// is known and only the number of calls varies.
ufw_value* counted(ufw_item*) {
    ++g_ffunc_calls;
    return ufw_const_int(3);
}

// A question that holds moves on to the next node in the array, and one that fails jumps to the
// index stored in the node. For "U.S.A" the path is 0, 1, 3, 4, 5, 6: 3 is "3", 3 is not in the
// empty list, 3 exceeds 2, the name matches entry 0, and 3 is in the list. Node 6 holds the value
// 5.
TEST(Cart, EvaluatesQuestionsWithACache) {
    ufw_utterance* u = ufw_utterance_new();
    ufw_item* item = ufw_relation_add_item(ufw_utterance_add_relation(u, "Segment"), nullptr);
    ufw_item_put_string(item, "name", "U.S.A");
    ufw_ffunc_register(u->ffuncs, "count", counted);
    // A string on purpose: the function returns an integer, so the IS question has to compare
    // across the two types.
    ufw_value* three = ufw_value_new_string("3");
    // A null pointer is how the empty list is written, so the IN question at node 1 must fail
    // without reading through it.
    ufw_value* empty_list = nullptr;
    ufw_value* list =
        ufw_pair_new(ufw_value_new_string("x"), ufw_pair_new(ufw_value_new_int(3), nullptr));
    ufw_value* re0 = ufw_value_new_int(0);
    ufw_value* leaves[6];
    for (int i = 0; i < 6; ++i) leaves[i] = ufw_value_new_int(i);
    // Nodes name a feature by its index here, 0 for "count" and 1 for "name".
    const char* features[] = {"count", "name", nullptr};
    // 0: count IS "3" ? 1 : 9 ; 1: count IN () ? 2 : 3 ; 3: count > "2" ? 4 : 10
    // 4: name MATCHES 0 ? 5 : 8 ; 5: count IN ("x" 3) ? 6 : 7
    cart_node nodes[] = {
        {0, CART_IS, 9, three},       {0, CART_IN, 3, empty_list},
        {0, CART_LEAF, 0, leaves[0]}, {0, CART_GREATER, 10, ufw_const_string(2)},
        {1, CART_MATCHES, 8, re0},    {0, CART_IN, 7, list},
        {0, CART_LEAF, 0, leaves[5]}, {0, CART_LEAF, 0, leaves[1]},
        {0, CART_LEAF, 0, leaves[2]}, {0, CART_LEAF, 0, leaves[3]},
        {0, CART_LEAF, 0, leaves[4]},
    };
    cart tree{nodes, features};
    g_ffunc_calls = 0;
    EXPECT_EQ(ufw_value_to_int(cart_evaluate(item, &tree)), 5);
    EXPECT_EQ(g_ffunc_calls, 1);  // asked four times, computed once
    // Without its last letter the name fails the pattern at node 4, so the walk jumps to node 8,
    // whose value is 2.
    ufw_item_put_string(item, "name", "U.S.");
    EXPECT_EQ(ufw_value_to_int(cart_evaluate(item, &tree)), 2);
    // When the root is already a leaf its value is returned at once, and no feature is asked for.
    cart_node root_leaf[] = {{0, CART_LEAF, 0, leaves[4]}};
    cart leaf_only{root_leaf, features};
    g_ffunc_calls = 0;
    EXPECT_EQ(ufw_value_to_int(cart_evaluate(item, &leaf_only)), 4);
    EXPECT_EQ(g_ffunc_calls, 0);
    // A request for 25 comes back as 19, so the shared integer constants do not hold every value
    // asked of them.
    EXPECT_EQ(ufw_value_to_int(const_int_value(25)), 19);
    EXPECT_STREQ(ufw_value_string(const_string_value(7)), "7");
    // The nodes only point at these values, so they are released after the last evaluation. The
    // shared constants are not released here, since the test did not create them.
    for (ufw_value* v : leaves) ufw_value_release(v);
    ufw_value_release(three);
    ufw_value_release(list);
    ufw_value_release(re0);
    ufw_utterance_delete(u);
}

}  // namespace

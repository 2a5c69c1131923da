// Values, lists and feature sets: reference counting, equality, list surgery, fatal accessors.
#include <gtest/gtest.h>

#include "ufw_support.h"
#include "ufw_utterance.h"

namespace {

// Asking for the integer constant 25 reads back 19, so a request beyond the stored range returns a
// different value and does not fail.
TEST(Values, ConstantsSurviveAnyNumberOfReleases) {
    ufw_value* c = ufw_const_string(3);
    // The test never took a reference, so these five releases are unbalanced on purpose. The
    // string is read afterwards, which works only if releasing a constant frees nothing.
    for (int i = 0; i < 5; ++i) ufw_value_release(c);
    EXPECT_STREQ(ufw_value_string(c), "3");
    EXPECT_EQ(ufw_value_to_int(ufw_const_int(25)), 19);
}

TEST(Values, SharedValueOutlivesItsFeatureSet) {
    ufw_featset* set = ufw_featset_new();
    ufw_value* v = ufw_value_new_string("kept");
    ufw_featset_put(set, "a", v);
    ufw_featset_put(set, "a", v);  // same value again: the count rises before the old one drops
    EXPECT_STREQ(ufw_featset_get_string(set, "a"), "kept");
    // The set holds one reference to v and the new cell adds a second. Deleting the set leaves
    // one, so the string can still be read through the list, and releasing the list drops the
    // last.
    ufw_value* list = ufw_pair_new(v, nullptr);
    ufw_featset_delete(set);
    EXPECT_STREQ(ufw_value_string(ufw_list_first(list)), "kept");
    ufw_value_release(list);  // frees v with the list (checked by the leak sanitizer)
}

// Strings and numbers compare by numeric value: the text 2.50 must equal the float 2.5, although
// its spelling has an extra zero. Lists compare element by element under the same rule, so (1)
// equals (1.0).
TEST(Values, EqualityAcrossKinds) {
    ufw_utterance* u = ufw_utterance_new();
    ufw_relation* r = ufw_utterance_add_relation(u, "R");
    // The value refers to an item inside the utterance, so it is released before the utterance is
    // deleted.
    ufw_value* item = ufw_value_new_item(ufw_relation_add_item(r, nullptr));
    struct Case {
        ufw_value* a;
        ufw_value* b;
        int equal;
    } cases[] = {
        {ufw_value_new_string("2.50"), ufw_value_new_float(2.5f), 1},
        {ufw_value_new_string("3"), ufw_value_new_int(3), 1},
        {ufw_value_new_int(3), item, 0},
        {ufw_value_new_int(1), nullptr, 0},
        {ufw_value_new_string("a"), ufw_value_new_string("b"), 0},
        {ufw_pair_new(ufw_value_new_int(1), nullptr),
         ufw_pair_new(ufw_value_new_float(1.0f), nullptr), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ufw_value_equal(c.a, c.b), c.equal);
    for (const Case& c : cases) {
        ufw_value_release(c.a);
        // item is skipped here and released once after the loop, because the utterance still has
        // to exist then. The nullptr case passes through this call too, so release has to accept
        // null.
        if (c.b != item) ufw_value_release(c.b);
    }
    ufw_value_release(item);
    ufw_utterance_delete(u);
}

// Each number is put in front of the list, so 1, 2, 3 is first built as 3, 2, 1 and the final
// reverse restores the order.
ufw_value* int_list(std::initializer_list<int> xs) {
    ufw_value* l = nullptr;
    for (int x : xs) l = ufw_pair_new(ufw_value_new_int(x), l);
    return ufw_list_reverse(l);
}

TEST(Values, ListSurgery) {
    ufw_value* l = int_list({1, 2, 3, 4});
    // Dropping nothing returns the same head. Dropping all three remaining cells further down
    // returns null, and the test then treats l as used up and does not release it.
    EXPECT_EQ(ufw_list_drop_last(l, 0), l);
    l = ufw_list_drop_last(l, 1);
    EXPECT_EQ(ufw_list_length(l), 3);
    EXPECT_EQ(ufw_list_drop_last(l, 3), nullptr);

    ufw_value* a = int_list({1, 2});
    ufw_value* b = int_list({3});
    // Null arguments stand for empty lists and are skipped, so null cannot end the argument list
    // and UFW_LIST_END does. Only joined is released later, because it takes over the cells of a
    // and b.
    ufw_value* joined = ufw_list_concat(nullptr, a, nullptr, b, UFW_LIST_END);
    EXPECT_EQ(ufw_list_length(joined), 3);
    EXPECT_EQ(ufw_value_to_int(ufw_list_first(ufw_list_last_cells(joined, 1))), 3);
    EXPECT_TRUE(ufw_list_contains_int(joined, 2));

    ufw_value* nested = ufw_pair_new(int_list({1, 2}), ufw_pair_new(ufw_value_new_int(3), nullptr));
    // ((1 2) 3) becomes three elements. Only flat is released afterwards, so nested counts as
    // consumed by the call.
    ufw_value* flat = ufw_list_flatten(nested, 1);
    EXPECT_EQ(ufw_list_length(flat), 3);
    ufw_value_release(flat);
    ufw_value_release(joined);

    ufw_value* assoc =
        ufw_pair_new(ufw_pair_new(ufw_value_new_string("k"), int_list({7})), nullptr);
    // hit points into assoc and is not released by itself; it goes away with the list.
    ufw_value* hit = ufw_list_assoc_string(assoc, "k");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(ufw_list_assoc_string(assoc, "x"), nullptr);
    ufw_value_release(assoc);
}

TEST(FeatureSets, CopyIntoCopiesListCellsAndSharesAtoms) {
    ufw_featset* from = ufw_featset_new();
    ufw_featset* to = ufw_featset_new();
    ufw_featset_put(from, "l", int_list({1, 2}));
    ufw_featset_put_int(from, "i", 4);
    EXPECT_EQ(ufw_featset_copy_into(from, to), 2);
    ufw_value* src = ufw_featset_lookup(from, "l");
    ufw_value* dst = ufw_featset_lookup(to, "l");
    EXPECT_NE(src, dst);
    // The list cells differ but the elements are the same objects, so changing the copied list's
    // structure leaves the source list alone, while changing an element in place would show in
    // both.
    EXPECT_EQ(ufw_list_first(src), ufw_list_first(dst));
    EXPECT_EQ(ufw_featset_lookup(from, "i"), ufw_featset_lookup(to, "i"));
    // Both sets share the integer 4. Taking it removes it from one set and hands that reference to
    // the caller, so after the release the other set must still read 4.
    ufw_value* taken = ufw_featset_take(to, "i");
    EXPECT_EQ(ufw_featset_count(to), 1);
    ufw_value_release(taken);
    EXPECT_EQ(ufw_featset_get_int(from, "i"), 4);
    ufw_featset_put_string(from, "s", "12");
    // The stored string "12" is converted to a number; the default is returned only when the
    // feature is missing.
    EXPECT_EQ(ufw_featset_get_int_or(from, "s", 0), 12);
    EXPECT_EQ(ufw_featset_get_int_or(from, "missing", 5), 5);
    EXPECT_EQ(ufw_featset_remove(from, "s"), 1);
    EXPECT_EQ(ufw_featset_remove(from, "s"), 0);
    ufw_featset_delete(from);
    ufw_featset_delete(to);
}

TEST(ValuesDeathTest, WrongKindsEndTheProcess) {
    ufw_featset* set = ufw_featset_new();
    ufw_featset_put_int(set, "n", 1);
    ufw_featset_put(set, "item", ufw_value_new_user(UFW_KIND_ITEM, nullptr));
    // EXPECT_EXIT runs the statement in a child process, so the set stays usable for the next
    // check. A default does not soften a wrong kind: a present feature that cannot be converted
    // still ends the process.
    EXPECT_EXIT(ufw_featset_get_string_or(set, "n", "x"), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(ufw_featset_get_int_or(set, "item", 0), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(ufw_value_features(ufw_featset_lookup(set, "n")), testing::ExitedWithCode(255),
                "VAL: tried to access features in 1 type val");
    ufw_featset_delete(set);
}

}  // namespace

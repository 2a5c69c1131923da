// Phone sets, compiled lexicon lookup, letter-to-sound rules and syllabification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pronounce.h"
#include "testlang.h"
#include "ufw_support.h"

namespace {

// The list is released here, so a caller may pass a fresh result straight in but must hand over a
// copy of a list it still needs. A null list gives an empty string.
std::string joined(ufw_value* list) {
    std::string s;
    for (ufw_value* l = list; l; l = ufw_list_rest(l)) {
        if (!s.empty()) s += ' ';
        s += ufw_value_string(ufw_list_first(l));
    }
    ufw_value_release(list);
    return s;
}

TEST(PhoneSets, FeaturesOfListElements) {
    const phoneset* ps = testlang::phones();
    // The digit on "a1" and the "?0" on "e?0" are ignored when the phone is looked up. The
    // syllable mark "-" gives an empty string, while an unknown phone or feature gives "0", so
    // callers can tell a boundary from a miss.
    struct Case {
        const char* element;
        const char* feature;
        const char* value;
    } cases[] = {{"a1", "vc", "+"}, {"e?0", "vc", "+"},   {"s", "ctype", "f"}, {"-", "vc", ""},
                 {"zz", "vc", "0"}, {"a", "nosuch", "0"}, {"m", "cvox", "+"}};
    for (const Case& c : cases) {
        ufw_value* e = ufw_value_new_string(c.element);
        EXPECT_STREQ(phone_feature(ps, e, c.feature), c.value) << c.element << " " << c.feature;
        ufw_value_release(e);
    }
    EXPECT_EQ(phoneset_phone_index(ps, "pau"), 10);
    phoneset unsorted = *ps;
    const char* names[] = {"u", "t", "s"};
    unsorted.phone_names = names;
    unsorted.num_phones = 3;
    // The names run in descending order, so a binary search for "s" would look at "t", go left and
    // miss it. Clearing the flag must bring in a search that does not depend on order. The copy
    // shares its other tables with the original.
    unsorted.sorted = 0;
    EXPECT_EQ(phoneset_phone_index(&unsorted, "s"), 2);
    struct Son {
        const char* element;
        int sonority;
    } sons[] = {{"a", 5}, {"pau", 5}, {"lx", 5}, {"r", 4}, {"l", 4}, {"n", 3}, {"s", 1}, {"t", 1}};
    for (const Son& s : sons) {
        ufw_value* e = ufw_value_new_string(s.element);
        EXPECT_EQ(phone_sonority(ps, e), s.sonority) << s.element;
        ufw_value_release(e);
    }
    ufw_value* long_name =
        ufw_value_new_string("pau12345678");  // looked up by its first 8 characters
    EXPECT_STREQ(phone_feature(ps, long_name, "vc"), "0");
    ufw_value_release(long_name);
}

// The look-up tries the stored entries first and falls back to letter rules. "max" has no entry,
// yet it still gets phones, without stress digits. "Sun" misses the lower-case entry, and as a
// capital has no letter rule, just "u n" is left. "talk" without a part of speech takes the noun
// form.
TEST(Lexicon, LookupWithPartsOfSpeechAndAddenda) {
    const lexicon* lex = testlang::lex();
    struct Case {
        const char* word;
        const char* pos;
        const char* phones;
    } cases[] = {
        {"sun", nullptr, "s u1 n"}, {"hello", nullptr, "h e - l o1"}, {"talk", "v", "t a1 k"},
        {"talk", "n", "t o1 k"},    {"talk", nullptr, "t o1 k"},      {"ok", "v", "o1 k e"},
        {"a", "0", "a1"},           {"test", nullptr, "t e1 s t"},    {"max", nullptr, "m a k s"},
        {"cake", nullptr, "k a k"}, {"Sun", nullptr, "u n"},          {"moon", nullptr, "m u1 n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(lexicon_lookup(lex, c.word, c.pos)), c.phones) << c.word;
    EXPECT_TRUE(lexicon_has_word(lex, "talk", "v"));
    EXPECT_FALSE(lexicon_has_word(lex, "talk", "x"));
    // "ok" is accepted with any part of speech, whereas "talk" is stored under n and v and is
    // refused for x.
    EXPECT_TRUE(lexicon_has_word(lex, "ok", "q"));
    EXPECT_FALSE(lexicon_has_word(lex, "max", nullptr));
    char pos[8];
    ASSERT_EQ(lexicon_word_pos_list(lex, "talk", pos, 8), 2);
    // The buffer holds single letters without a terminator, so the returned count sets the length
    // of the string.
    EXPECT_EQ(std::string(pos, 2), "nv");
    // The letters in the argument are tried against those the word has. The result is 0 when the
    // word exists but none fits, and -1 when the word itself is unknown.
    EXPECT_EQ(lexicon_word_pos(lex, "talk", "xv"), 'v');
    EXPECT_EQ(lexicon_word_pos(lex, "talk", "x"), 0);
    EXPECT_EQ(lexicon_word_pos(lex, "zzz", "n"), -1);
    for (const char* word : {"a", "hello", "is", "moon", "sun", "test"}) {
        // A key is the part-of-speech character followed by the word, with "0" where none is
        // given. Decoding the entry that was found must give back the same key, which ties the
        // search to the stored form.
        std::string key = std::string("0") + word;
        int start = lexicon_find_entry(lex, key.c_str());
        ASSERT_GE(start, 0) << word;
        char decoded[64];
        lexicon_entry_key(lex, start, decoded, sizeof decoded);
        EXPECT_EQ(key, decoded);
    }
}

// No result is checked, since damaged data has no right answer. The test passes if each call
// returns, and a memory checker run with it would notice a stray read.
TEST(Lexicon, DamagedEntryDataNeverReadsOutside) {
    // Phone codes outside the table, keys without terminators, stray 0xFF bytes, no leading 0x00.
    std::vector<std::vector<uint8_t>> damaged = {
        {0x00, 0xF0, 0xFF, '0', 's', 'u', 'n'},
        {0xFF, 0xFF, 0xFF},
        {0x00, 0x05, 0xFF, '0', 'z', 0x00, 0x06, 0xFF, '0', 'a', 0x00},  // unsorted
        {0x05},
        {0x00, 0xFF, 0x00, 0xFF, '0', 's', 'u', 'n', 0x00, 0xFF},
    };
    for (const auto& bytes : damaged) {
        lexicon lex = *testlang::lex();
        lex.entries = bytes.data();
        lex.num_bytes = static_cast<int>(bytes.size());
        // Letter rules and addenda are switched off so that an answer can come only from the
        // damaged bytes.
        lex.lts = nullptr;
        lex.addenda = nullptr;
        for (const char* w : {"sun", "a", "z", "zz", ""}) {
            ufw_value_release(lexicon_lookup(&lex, w, nullptr));
            char pos[4];
            lexicon_word_pos_list(&lex, w, pos, 4);
        }
    }
}

TEST(LetterToSound, WindowFeaturesAndLeaves) {
    // Window 4; the tree for "b" checks that its features are 00#a, #000 and the extra string.
    const char* phones[] = {"?", "ok", "bad", "k-s0", "epsilon", "x1", nullptr};
    // An inner node compares the feature at index f with the character v and goes on to node t if
    // they are equal, otherwise to node n. Targets are two bytes wide, and the second byte is 0 in
    // this small tree.
    auto q = [](int f, char v, int t, int n) {
        return lts_node{static_cast<uint8_t>(f),
                        static_cast<uint8_t>(v),
                        {static_cast<uint8_t>(t), 0},
                        {static_cast<uint8_t>(n), 0}};
    };
    // Feature number 255 marks a leaf, and the value byte is then an index into the phone table.
    auto leaf = [](int p) { return lts_node{255, static_cast<uint8_t>(p), {0, 0}, {0, 0}}; };
    std::vector<lts_node> nodes = {
        leaf(3),                                                              // a: k-s0
        q(2, '#', 2, 5), q(3, 'a', 3, 5), q(8, 'X', 4, 5), leaf(1), leaf(2),  // b
        leaf(5),                                                              // c: x1
        q(0, 'z', 7, 7),                                                      // d: a cycle
    };
    // Each of the 26 letters has a start node. Those without a tree of their own point at node 4,
    // the leaf for "ok", and the next four lines set the starts for a, b, c and d.
    std::vector<int> starts(26, 4);
    starts[0] = 0;
    starts[1] = 1;
    starts[2] = 6;
    starts[3] = 7;
    lts_rules rules{};
    rules.letter_start = starts.data();
    rules.nodes = nodes.data();
    rules.phones = phones;
    rules.window = 4;
    rules.num_nodes = static_cast<int>(nodes.size());
    // For the "b", features 0 to 3 are the left window "00#a", 4 to 7 the right window "#000", and
    // 8 is the first extra character. The path is node 1 (feature 2 is '#'), node 2 (feature 3 is
    // 'a'), node 3 (feature 8 is 'X') and the leaf "ok". With "Y" node 3 leads to "bad". The "a"
    // gives "k-s0", which is split into two phones and loses its digit.
    EXPECT_EQ(joined(lts_apply("ab", "X", &rules)), "k s ok");
    EXPECT_EQ(joined(lts_apply("ab", "Y", &rules)), "k s bad");
    EXPECT_EQ(joined(lts_apply("c", "", &rules)), "x1");
    EXPECT_EQ(joined(lts_apply("d", "", &rules)), "");    // cycle: no phone
    EXPECT_EQ(joined(lts_apply("AB", "X", &rules)), "");  // upper case has no letter code
    EXPECT_EQ(lts_apply("", "", &rules), nullptr);
    nodes[0] = leaf(200);  // phone index outside the table
    EXPECT_EQ(joined(lts_apply("a", "", &rules)), "");
    rules.window = 12;
    // A window of 12 is refused as a whole, and the result is null instead of a list with missing
    // phones.
    EXPECT_EQ(lts_apply("a", "", &rules), nullptr);
}

TEST(LetterToSound, LetterTableAndLetterLists) {
    const char* letters[] = {"", "", "", "b", "a", nullptr};
    const char* phones[] = {"?", "B", "A", nullptr};
    lts_node nodes[] = {{255, 1, {0, 0}, {0, 0}}, {255, 2, {0, 0}, {0, 0}}};
    // The start nodes skip the first three entries of the letter table. "b" is at index 3 and uses
    // starts[0], and "a" at index 4 uses starts[1]. The "z" in the text is not in the table, so it
    // adds no phone.
    int starts[] = {0, 1};
    lts_rules rules{};
    rules.letter_start = starts;
    rules.nodes = nodes;
    rules.phones = phones;
    rules.window = 2;
    rules.letters = letters;
    rules.num_nodes = 2;
    EXPECT_EQ(joined(lts_apply("abz", "", &rules)), "A B");
    ufw_value* list =
        ufw_pair_new(ufw_value_new_string("b"), ufw_pair_new(ufw_value_new_string("a"), nullptr));
    // Elements become their indexes in the letter table, which are then read as letters.
    ufw_value_release(lts_apply_letters(list, "", &rules));
    ufw_value_release(list);
}

TEST(Syllables, BoundariesFromSonority) {
    const phoneset* ps = testlang::phones();
    // A boundary is placed where sonority is lowest. In "a s t r a" the scores are 5 1 1 4 5, and
    // of the two equal lows the later one starts the new syllable. A single consonant between
    // vowels stays with the syllable on its left. "s t a" has one vowel and is not divided.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a s t r a", "a s - t r a"},
                 {"k a t o", "k a t - o"},
                 {"a pau a", "a - pau a"},
                 {"s t a", "s t a"},
                 {"a n a", "a n - a"}};
    for (const Case& c : cases) {
        ufw_value* p = phone_list_from_text(c.in);
        EXPECT_EQ(joined(syllabify_default(ps, p)), c.out) << c.in;
    }
    // The bar and the space both separate phones, and the hyphen becomes an element of its own
    // even without spaces around it. The trailing space adds nothing.
    EXPECT_EQ(joined(phone_list_from_text("k|a-t o1 ")), "k a - t o1");
    ufw_value* p = phone_list_from_text("k a1 - t o2 - n");
    // Syllables are counted by their boundaries, so two hyphens make three, although the last one
    // is a lone "n" without a vowel.
    EXPECT_EQ(phone_syllable_count(p), 3);
    EXPECT_TRUE(phone_has_stress(p));
    phone_keep_first_stress(p);
    // The list is changed in place by the stress functions and is needed again, so joined gets a
    // copy that it may release.
    EXPECT_EQ(joined(ufw_value_copy_lists(p)), "k a1 - t o - n");
    // The 2 is the stress digit to add and the 1 is the syllable counted from 0, so the mark goes
    // on the "o" of the second syllable.
    syllable_add_stress(ps, p, 2, 1);
    EXPECT_EQ(joined(ufw_value_copy_lists(p)), "k a1 - t o2 - n");
    phone_strip_stress_all(p);
    EXPECT_FALSE(phone_has_stress(p));
    ufw_value_release(p);
}

}  // namespace

// The linguistic pipeline on the test language: text to segments with durations, hooks,
// phrasing, pauses, end tones, pronunciations and user lexicon files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "phrasing.h"
#include "pronounce.h"
#include "testlang.h"
#include "ufw_path.h"
#include "ufw_support.h"

namespace {

// Collects the name of each item in a relation, in list order, with "?" for an item that has none.
std::vector<std::string> names(ufw_utterance* u, const char* relation) {
    std::vector<std::string> out;
    for (ufw_item* i = ufw_relation_first(ufw_utterance_relation(u, relation)); i; i = i->next)
        out.push_back(ufw_featset_get_string_or(ufw_item_features(i), "name", "?"));
    return out;
}

// Returns an utterance that has its text and the voice's settings but has not run any module, so a
// test can still change features first. The voice is freed before the return, so the utterance
// must not need it afterwards. The caller deletes the utterance.
ufw_utterance* prepared(const char* text) {
    utt_voice_source* voice = testlang::make_voice();
    ufw_utterance* u = ufw_utterance_new();
    utt_set_input_text(u, text);
    utt_prepare_for_voice(u, voice);
    testlang::free_voice(voice);
    return u;
}

TEST(Pipeline, TextToSegmentsWithDurations) {
    ufw_utterance* u = testlang::synthesize_text("hello, sun is max.");
    ASSERT_NE(u, nullptr);
    // The comma gives a pause of its own between the phrases, and the x of "max" becomes two
    // segments, k and s.
    std::vector<std::string> expected = {"pau", "h", "e", "l", "o", "pau", "s", "u",
                                         "n",   "i", "s", "m", "a", "k",   "s", "pau"};
    EXPECT_EQ(names(u, "Segment"), expected);
    EXPECT_EQ(names(u, "Word"), (std::vector<std::string>{"hello", "sun", "is", "max"}));
    EXPECT_EQ(names(u, "Phrase"), (std::vector<std::string>{"B", "BB"}));
    // End times are absolute, so they must rise strictly; a single duration is the difference
    // between two neighbouring ends.
    float last = 0;
    for (ufw_item* s = ufw_relation_first(ufw_utterance_relation(u, "Segment")); s; s = s->next) {
        ASSERT_TRUE(ufw_item_has_feature(s, "end"));
        float end = ufw_item_get_float(s, "end");
        EXPECT_GT(end, last);
        last = end;
    }
    ufw_item* first = ufw_relation_first(ufw_utterance_relation(u, "Segment"));
    EXPECT_FLOAT_EQ(ufw_item_get_float(first, "end"), 0.050004f);
    // h: unstressed syllable (-0.5) and not in the statistics (the first entry: 60 ms, 15 ms).
    EXPECT_NEAR(ufw_item_get_float(first->next, "end") - 0.050004f, 0.0525f, 1e-5);
    // Five steps from the opening pause pass h, e, l and o and reach the pause at the comma.
    ufw_item* pause = ufw_path_item(first, "n.n.n.n.n");
    EXPECT_NEAR(ufw_item_get_float(pause, "end") - ufw_item_get_float(pause->prev, "end"), 0.2f,
                1e-5);
    ufw_item* tail = ufw_relation_last(ufw_utterance_relation(u, "Segment"));
    EXPECT_NEAR(ufw_item_get_float(tail, "end") - ufw_item_get_float(tail->prev, "end"),
                0.050004f + 0.35f, 1e-5);
    // Stressed vowel of "sun": z 1.0 with u's statistics (90 ms, 20 ms).
    ufw_item* vowel = ufw_path_item(pause, "n.n");
    EXPECT_NEAR(ufw_item_get_float(vowel, "end") - ufw_item_get_float(vowel->prev, "end"), 0.11f,
                1e-5);
    // "hello" has two syllables and the other three words one each.
    EXPECT_EQ(names(u, "Syllable").size(), 5u);
    // The last segment is a pause, so the path starts one before it, at the final s, and climbs to
    // that segment's syllable.
    EXPECT_STREQ(ufw_path_string(ufw_path_item(tail, "p"), "R:SylStructure.parent.endtone"), "L");
    ufw_utterance_delete(u);
}

// A hook that returns null ends the run: the caller gets null and the later steps, segments
// included, do not happen.
ufw_utterance* stop_here(ufw_utterance*) {
    return nullptr;
}

TEST(Pipeline, HooksReplaceAndStopSteps) {
    ufw_utterance* u = prepared("sun");
    ufw_featset_put(u->features, "phrasing_func", ufw_value_new_uttfunc(stop_here));
    EXPECT_EQ(utt_run_text_modules(u), nullptr);
    EXPECT_FALSE(ufw_utterance_has_relation(u, "Segment"));
    // The stopped run did not delete the utterance, so it is still the test's to free.
    ufw_utterance_delete(u);

    u = prepared("sun");
    // A missing duration hook is skipped and is not an error: the run succeeds and the segments
    // simply have no end times.
    ufw_featset_remove(u->features, "duration_func");
    ASSERT_EQ(utt_run_text_modules(u), u);
    for (ufw_item* s = ufw_relation_first(ufw_utterance_relation(u, "Segment")); s; s = s->next)
        EXPECT_FALSE(ufw_item_has_feature(s, "end"));
    ufw_utterance_delete(u);

    // Empty text still runs through, with no tokens and one lone pause as its only segment.
    u = prepared("");
    ASSERT_EQ(utt_run_text_modules(u), u);
    EXPECT_EQ(ufw_relation_first(ufw_utterance_relation(u, "Token")), nullptr);
    EXPECT_EQ(names(u, "Segment"), std::vector<std::string>{"pau"});
    ufw_utterance_delete(u);

    u = prepared("sun");
    ufw_featset_put_int(u->features, "x", 1);
    ufw_featset_put(u->features, "tokenizer_func", ufw_value_new_int(3));
    // A hook of the wrong type ends the process. EXPECT_EXIT runs the statement in a child
    // process, so u is still intact here and has to be deleted.
    EXPECT_EXIT(utt_run_text_modules(u), testing::ExitedWithCode(255),
                "VAL: tried to access uttfunc in 1 type val");
    ufw_utterance_delete(u);
}

TEST(Pipeline, PhoneInputBuildsSyllables) {
    // "|" separates phones, "-" separates syllables and a 1 after the vowel marks stress, so "ka"
    // gets 0 and "to" gets 1.
    ufw_utterance* u = prepared("k|a-t|o1");
    ASSERT_EQ(utt_run_phone_modules(u), u);
    EXPECT_EQ(names(u, "Segment"), (std::vector<std::string>{"pau", "k", "a", "t", "o", "pau"}));
    ufw_item* syl = ufw_relation_first(ufw_utterance_relation(u, "Syllable"));
    ASSERT_NE(syl, nullptr);
    EXPECT_EQ(ufw_item_get_int(syl, "stress"), 0);
    EXPECT_EQ(ufw_item_get_int(syl->next, "stress"), 1);
    EXPECT_EQ(syl->next->next, nullptr);
    ufw_utterance_delete(u);

    // The leading hyphen and the doubled one enclose nothing, which leaves "k a? t" and "o". The
    // question mark follows the second phone, so the position counted from one is 2.
    u = prepared("-k|a?|t--o");
    ASSERT_EQ(utt_run_phone_modules(u), u);
    syl = ufw_relation_first(ufw_utterance_relation(u, "Syllable"));
    EXPECT_EQ(ufw_item_get_int(syl, "glottal_stop_pos"), 2);
    EXPECT_EQ(names(u, "Syllable").size(), 2u);  // empty syllables are removed
    ufw_utterance_delete(u);
}

TEST(Phrasing, BreaksTonesAndTokenFeatures) {
    ufw_utterance* u = prepared("");
    // Tokens are built by hand, so punctuation and white space can be set exactly before only the
    // token modules run.
    ufw_relation* tokens = ufw_utterance_add_relation(u, "Token");
    struct T {
        const char* name;
        const char* punc;
        const char* whitespace;
    } toks[] = {{"is", "", ""},
                {"sun?^", "", " "},
                {"moon", "", " "},
                {"a", "", " "},
                {"test", "", "\n \n"}};
    for (const T& t : toks) {
        ufw_item* i = ufw_relation_add_item(tokens, nullptr);
        ufw_item_put_string(i, "name", t.name);
        ufw_item_put_string(i, "punc", t.punc);
        ufw_item_put_string(i, "whitespace", t.whitespace);
    }
    // A token that has phones but no name still yields a word, with an empty name, as the last
    // entry of the expected words shows.
    ufw_item* phones_token = ufw_relation_add_item(tokens, nullptr);
    ufw_item_put_string(phones_token, "phones", "m a");
    // The third token is "moon".
    ufw_item_put_int(ufw_relation_first(tokens)->next->next, "silence", 1);
    ASSERT_EQ(utt_run_token_modules(u), u);
    ufw_item* second = ufw_relation_first(tokens)->next;
    // Marks stuck to the name are split off: "sun?^" leaves "sun" as the name and "?" as the
    // punctuation.
    EXPECT_STREQ(ufw_item_get_string(second, "name"), "sun");
    EXPECT_STREQ(ufw_item_get_string(second, "punc"), "?");
    EXPECT_EQ(names(u, "Word"), (std::vector<std::string>{"is", "sun", "moon", "a", "test", ""}));
    // sun? ends a phrase, moon carries silence, a is followed by a blank line.
    EXPECT_EQ(names(u, "Phrase"), (std::vector<std::string>{"BB", "BB", "BB", "BB"}));
    ufw_item* phrase = ufw_relation_first(ufw_utterance_relation(u, "Phrase"));
    // The path goes to the phrase's last word and on to that word's last syllable. The question
    // ends high, the phrase after it low.
    EXPECT_STREQ(ufw_path_string(phrase, "daughtern.R:SylStructure.daughtern.endtone"), "H");
    EXPECT_STREQ(ufw_path_string(phrase->next, "daughtern.R:SylStructure.daughtern.endtone"), "L");
    ufw_utterance_delete(u);
}

// "12" becomes two words: ("twelve" . features) and "a".
ufw_value* number_words(ufw_item* token) {
    // A hook returns a list of words, so an ordinary token becomes a list of one, closed by a null
    // tail.
    if (std::string(ufw_item_get_string(token, "name")) != "12")
        return ufw_pair_new(ufw_value_new_string(ufw_item_get_string(token, "name")), nullptr);
    ufw_featset* f = ufw_featset_new();
    ufw_featset_put_string(f, "pos", "num");
    ufw_value* word = ufw_pair_new(ufw_value_new_string("twelve"), ufw_value_new_features(f));
    // The first entry is a pair of name and features and the second a plain name, so both branches
    // of with_features get used.
    return ufw_pair_new(word, ufw_pair_new(ufw_value_new_string("a"), nullptr));
}

// Leaves pairs as they are and turns plain names into (name . features).
ufw_value* with_features(ufw_value* v) {
    if (ufw_value_is_pair(v)) return v;
    ufw_featset* f = ufw_featset_new();
    ufw_featset_put_string(f, "pos", "plain");
    return ufw_pair_new(ufw_value_new_string(ufw_value_string(v)), ufw_value_new_features(f));
}

// A fixed answer that differs from the L which phrases without a question mark get elsewhere in
// these tests.
ufw_value* high_tone(ufw_item*) {
    return ufw_value_new_string("H");
}

TEST(Phrasing, WordAndToneHooks) {
    ufw_utterance* u = prepared("12 sun");
    ufw_featset_put(u->features, "tokentowords_func", ufw_value_new_itemfunc(number_words));
    ufw_featset_put(u->features, "makewordwithfeats_func", ufw_value_new_valfunc(with_features));
    ufw_featset_put(u->features, "phrasesylendtone_func", ufw_value_new_itemfunc(high_tone));
    ASSERT_EQ(utt_run_text_modules(u), u);
    EXPECT_EQ(names(u, "Word"), (std::vector<std::string>{"twelve", "a", "sun"}));
    ufw_item* w = ufw_relation_first(ufw_utterance_relation(u, "Word"));
    EXPECT_STREQ(ufw_item_get_string(w, "pos"), "num");
    EXPECT_STREQ(ufw_item_get_string(w->next, "pos"), "plain");
    // Both words made from "12" belong to one token, so the way back from "twelve" gives the
    // original text.
    EXPECT_STREQ(ufw_path_string(w, "R:Token.parent.name"), "12");
    ufw_item* phrase = ufw_relation_first(ufw_utterance_relation(u, "Phrase"));
    EXPECT_STREQ(ufw_path_string(phrase, "daughtern.R:SylStructure.daughtern.endtone"), "H");
    ufw_utterance_delete(u);
}

TEST(Phrasing, TreeSplitsPhrasesWithPauses) {
    ufw_utterance* u = prepared("sun is moon.");
    // The tree is a single leaf that answers 1 whatever the word, so a break follows every word.
    // PhrPun keeps the one phrase that punctuation alone gives, while Phrase holds three, only the
    // last of them "BB".
    cart_node nodes[] = {{0, CART_LEAF, 0, ufw_const_int(1)}};
    const char* features[] = {"name", nullptr};
    cart tree{nodes, features};
    ufw_featset_put_int(u->features, "phrasing_model", 1);
    ufw_featset_put(u->features, "phrasing_cart", ufw_value_new_cart(&tree));
    ASSERT_EQ(utt_run_text_modules(u), u);
    EXPECT_EQ(names(u, "PhrPun"), std::vector<std::string>{"BB"});
    EXPECT_EQ(names(u, "Phrase"), (std::vector<std::string>{"B", "B", "BB"}));
    EXPECT_EQ(names(u, "Segment"), (std::vector<std::string>{"pau", "s", "u", "n", "pau", "i", "s",
                                                             "pau", "m", "u", "n", "pau"}));
    ufw_utterance_delete(u);
}

TEST(Durations, CompactTreeAndPauseLimits) {
    // Nodes and statistics refer to these strings by index. The first character of a question is
    // its operator, "=" or "<".
    static const char strings[][64] = {"=name", "a", "<R:SylStructure.parent.stress", "1", "t"};
    // Each entry names a phone by string index and gives mean and deviation in milliseconds: "t"
    // has 50 and 10, "a" has 80 and 30. The 0xFF entry ends the table.
    zdur_stat stats[] = {{4, 0, 50, 10}, {1, 0, 80, 30}, {0xFF, 0, 0, 0}};
    // name = "a" ? (stress < 1 ? -1500 : 1500) : 0
    zdur_node nodes[] = {{0, 1, 4},
                         {2, 3, 3},
                         {0xFF, 0, static_cast<uint16_t>(-1500)},
                         {0xFF, 0, 1500},
                         {0xFF, 0, 0}};
    // In an inner node a yes goes on to the next node and the third field is the target for a no.
    // A first field of 0xFF marks a leaf, whose value is in thousandths: 1500 means z = 1.5.
    // Negative values are stored in an unsigned field and must be read back as signed.
    zdur_cart z{stats, strings, nodes};
    ufw_utterance* u = prepared("a a");
    ufw_featset_put(u->features, "zdur_cart", ufw_value_new_zdur_cart(&z));
    ufw_featset_put_float(u->features, "pause_start_len", 0.3f);
    ASSERT_EQ(utt_run_text_modules(u), u);
    ufw_item* s = ufw_relation_first(ufw_utterance_relation(u, "Segment"));
    // Asking for 0.3 s leaves the opening pause at 0.050004, and asking for 0.001 s further down
    // gives 0.01, so the requested length is kept within limits.
    EXPECT_FLOAT_EQ(ufw_item_get_float(s, "end"), 0.050004f);
    EXPECT_EQ(zdur_cart_predict(&z, s->next), 125);  // stressed "a1": 80 + (45000 + 500) / 1000
    ufw_item_put_int(ufw_path_item(s->next, "R:SylStructure.parent"), "stress", 0);
    // The tree reads the stress anew and now takes the other leaf: 80 - 1.5 * 30 = 35. Adding 500
    // before the division, as for positive values, would give -44 and so 36.
    EXPECT_EQ(zdur_cart_predict(&z, s->next), 35);
    ufw_item_put_string(s->next, "name", "zz");
    EXPECT_EQ(zdur_cart_predict(&z, s->next), 50);  // unknown phone: first entry's mean
    ufw_utterance_delete(u);

    u = prepared("a");
    ufw_featset_put_float(u->features, "pause_start_len", 0.001f);
    ASSERT_EQ(utt_run_text_modules(u), u);
    EXPECT_FLOAT_EQ(
        ufw_item_get_float(ufw_relation_first(ufw_utterance_relation(u, "Segment")), "end"), 0.01f);
    ufw_utterance_delete(u);

    const dur_stat* const* st = testlang::duration_stats();
    EXPECT_STREQ(dur_stats_lookup(st, "o")->phone, "o");
    // An unknown phone gets the first entry, here "k", and not null.
    EXPECT_STREQ(dur_stats_lookup(st, "zz")->phone, "k");
}

// Replaces an earlier file of the same name, which lets the loop over bad files use one name
// throughout.
std::string write_file(const char* name, const std::string& text) {
    std::string path = testing::TempDir() + name;
    FILE* f = fopen(path.c_str(), "wb");
    fputs(text.c_str(), f);
    fclose(f);
    return path;
}

TEST(UserLexicon, FilesAndPrecedence) {
    std::string good = write_file(
        "speech_user.lex",
        "TAVRI_Lexicon\n0sun s|o1|n # a comment here\n0moon m|a-n|a1\n# whole line\n0max m|e1\n");
    ufw_value* lex = user_lexicon_load(good.c_str());
    // Comments, whether after an entry or on a line of their own, do not count as entries.
    ASSERT_EQ(ufw_list_length(lex), 3);
    ufw_value* entry = user_lexicon_lookup(lex, "moon", nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(ufw_list_length(entry), 6);  // key, m, a, -, n, a1
    // The entry is found without a part of speech but not when "n" is asked for.
    EXPECT_EQ(user_lexicon_lookup(lex, "moon", "n"), nullptr);

    ufw_utterance* u = prepared("sun max");
    ufw_featset_put(u->features, "user_lexicon", lex);
    ASSERT_EQ(utt_run_text_modules(u), u);
    // The user's entries win over the normal pronunciations: "sun" gets an o, and "max" is just m
    // and e.
    EXPECT_EQ(names(u, "Segment"),
              (std::vector<std::string>{"pau", "s", "o", "n", "m", "e", "pau"}));
    ufw_utterance_delete(u);

    // Held by a voice, the list serves every utterance prepared for it.
    utt_voice_source* voice = testlang::make_voice();
    ufw_featset_put(voice->features, "user_lexicon", user_lexicon_load(good.c_str()));
    // The second round would fail if deleting the first utterance also took the voice's list with
    // it.
    for (int round = 0; round < 2; ++round) {
        ufw_utterance* v = ufw_utterance_new();
        utt_set_input_text(v, "moon");
        utt_prepare_for_voice(v, voice);
        ASSERT_EQ(utt_run_text_modules(v), v);
        EXPECT_EQ(names(v, "Segment"),
                  (std::vector<std::string>{"pau", "m", "a", "n", "a", "pau"}));
        ufw_utterance_delete(v);
    }
    testlang::free_voice(voice);

    // A wrong header, an entry without phones and an entry of nothing but separators each reject
    // the file. A file with no entries and a missing file give null as well, so the return value
    // alone does not tell these cases apart.
    struct Bad {
        const char* text;
    } bad[] = {{"NOT_A_Lexicon\n0a a\n"}, {"TAVRI_Lexicon\n0a\n"}, {"TAVRI_Lexicon\n0a |-|\n"}};
    for (const Bad& b : bad)
        EXPECT_EQ(user_lexicon_load(write_file("speech_bad.lex", b.text).c_str()), nullptr);
    EXPECT_EQ(user_lexicon_load(write_file("speech_empty.lex", "TAVRI_Lexicon\n").c_str()),
              nullptr);
    EXPECT_EQ(user_lexicon_load("/nonexistent/user.lex"), nullptr);
}

}  // namespace

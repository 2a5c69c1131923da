// Phone alphabet conversion: rewrite rules with contexts, segments to X-SAMPA with stress,
// tone and glottal marks, and X-SAMPA transcriptions to phone lists.
#include <gtest/gtest.h>

#include <string>

#include "pipeline.h"
#include "testlang.h"
#include "ufw_support.h"
#include "xsampa.h"

namespace {

// Checks phone notation in both directions with small hand-made tables. Symbols travel as
// bracketed text such as "[s][u]"; a rule gives a left context, the text to match, a right context
// and the output, and the first rule that fits is used, so special cases stand before general
// ones. The tables have no stored length: a null entry, or a row of nulls or zeros, ends each one.
// For the segment tests run() puts the tables into a voice's features and takes an utterance
// through the front end, while the reverse direction gets its tables as arguments.
const char* const kNone[] = {nullptr};
// No sets at all means no condition, so a rule with this on both sides applies anywhere.
const rewrite_set kEmpty[] = {nullptr};
const char* const kWordStart[] = {"[$]", nullptr};
const rewrite_set kAfterWordStart[] = {kWordStart, nullptr};
// The strings of one set are alternatives: either [k] or [a] fits.
const char* const kBrackets[] = {"[k]", "[a]", nullptr};
const char* const kStar[] = {"*", nullptr};
const rewrite_set kAnyKaThenT[] = {kBrackets, kStar, nullptr};
const char* const kT[] = {"[t]", nullptr};
// The star repeats the set before it, zero or more times, and [t] must follow: "[a][k][t]" fits,
// and so does "[t]" alone.
const rewrite_set kBeforeT[] = {kBrackets, kStar, kT, nullptr};

// Order matters: the [s] rule for word starts and the [k] rule with a right context must come
// before the plain [s] and [k], which would otherwise take every case.
const rewrite_rule kRules[] = {
    {kAfterWordStart, "[s]", kEmpty, "S"},  // word-initial s only
    {kEmpty, "[h]", kEmpty, "h"},          {kEmpty, "[e]", kEmpty, "e"},
    {kEmpty, "[l]", kEmpty, "l"},          {kEmpty, "[o]", kEmpty, "o"},
    {kEmpty, "[s]", kEmpty, "s"},          {kEmpty, "[u]", kEmpty, "u"},
    {kEmpty, "[n]", kEmpty, "n"},          {kEmpty, "[k]", kBeforeT, "K"},
    {kEmpty, "[k]", kEmpty, "k"},          {kEmpty, "[a]", kEmpty, "a"},
    {kEmpty, "[t]", kEmpty, "t"},          {nullptr, nullptr, nullptr, nullptr},
};
// The 65536 in the first row is the flag that tone_mark_name() turns into "_H", the mark expected
// on the stressed vowels below.
const stress_info_entry kStress[] = {{1, 1, 65536, 0}, {2, 2, 0, 0}, {0, 0, 0, 0}};

// Copies the returned string and frees the original, so callers have nothing to release.
std::string xs(const ufw_item* seg) {
    char* s = segment_to_xsampa(seg);
    std::string r = s;
    ufw_free(s);
    return r;
}

// Returns an utterance that the caller deletes. The tables must be in the voice's features before
// utt_prepare_for_voice(); after that the voice is freed and the modules run on the utterance
// alone. phones chooses whether the text is read as a phone string or as plain words.
ufw_utterance* run(const char* text, bool phones) {
    utt_voice_source* voice = testlang::make_voice();
    ufw_featset_put(voice->features, "xtavri_to_xsampa_rules",
                    ufw_value_new_userdata(const_cast<rewrite_rule*>(kRules)));
    ufw_featset_put(voice->features, "xtavri_stress_info",
                    ufw_value_new_userdata(const_cast<stress_info_entry*>(kStress)));
    ufw_utterance* u = ufw_utterance_new();
    utt_set_input_text(u, text);
    utt_prepare_for_voice(u, voice);
    testlang::free_voice(voice);
    EXPECT_EQ(phones ? utt_run_phone_modules(u) : utt_run_text_modules(u), u);
    return u;
}

TEST(Rewrite, ContextsAndSpans) {
    char out[64];
    // [$] matches no rule and leaves nothing in the output, yet it still serves as the left
    // context that makes the s an "S".
    rewrite_apply_all("[$][s][u][n][$]", kRules, out, sizeof out);
    EXPECT_STREQ(out, "Sun");
    rewrite_apply_all("[u][s]", kRules, out, sizeof out);
    EXPECT_STREQ(out, "us");
    rewrite_apply_all("[k][a][k][t]", kRules, out,
                      sizeof out);  // k followed by k/a repeats, then t
    EXPECT_STREQ(out, "KaKt");
    rewrite_apply_all("[k][a][k]", kRules, out, sizeof out);
    EXPECT_STREQ(out, "kak");
    // Every symbol takes three characters, so [$] starts at 0, the first [s] at 3 and the second
    // at 6. rewrite_apply() converts only the given span but looks outside it for contexts.
    const char* text = "[$][s][s][$]";
    rewrite_apply(text, 6, 3, kRules, out, sizeof out);  // the second [s] sees the first before it
    EXPECT_STREQ(out, "s");
    rewrite_apply(text, 3, 3, kRules, out, 2);  // cut to fit
    EXPECT_STREQ(out, "S");
}

TEST(SegmentToXsampa, StressToneAndSyllableMarks) {
    ufw_utterance* u = run("hello sun", false);
    std::string all;
    for (ufw_item* s = ufw_relation_first(ufw_utterance_relation(u, "Segment")); s; s = s->next)
        all += xs(s) + "|";
    // Each segment is followed by a bar, so the pauses at both ends show as empty pieces. A space
    // opens a word, the stress mark stands at the start of its syllable, and the tone goes on the
    // vowel.
    EXPECT_EQ(all, "| h|e|\"l|o_H| \"S|u_H|n||");
    ufw_utterance_delete(u);

    u = run("k|a?-t|o", true);
    all.clear();
    for (ufw_item* s = ufw_relation_first(ufw_utterance_relation(u, "Segment")); s; s = s->next)
        all += xs(s) + "|";
    // A dot opens a syllable inside a word, and the glottal mark stays behind its vowel. The k
    // still becomes "K", since a and then t follow it.
    EXPECT_EQ(all, "| K|a?|.t|o||");
    ufw_utterance_delete(u);

    ufw_utterance* bare = ufw_utterance_new();
    ufw_item* lone = ufw_relation_add_item(ufw_utterance_add_relation(bare, "Segment"), nullptr);
    // A segment that belongs to no word or syllable gives an empty string.
    EXPECT_EQ(xs(lone), "");
    ufw_utterance_delete(bare);
}

TEST(Tones, NamesAndFlags) {
    EXPECT_STREQ(tone_mark_name(65536), "_H");
    EXPECT_STREQ(tone_mark_name(1024), "_\\");
    EXPECT_EQ(tone_mark_name(2), nullptr);
    // The name is looked up by the exact value and not bit by bit, so one extra bit finds nothing.
    EXPECT_EQ(tone_mark_name(65536 | 1), nullptr);
    EXPECT_EQ(tone_mark_flag("_B_L"), 16384);
    EXPECT_EQ(tone_mark_flag("_Q"), 0);
}

// Takes over the list: the strings are copied out first and then the list is released. A null list
// gives "".
std::string xsampa_joined(ufw_value* list) {
    std::string s;
    for (ufw_value* l = list; l; l = ufw_list_rest(l))
        s += std::string(s.empty() ? "" : " ") + ufw_value_string(ufw_list_first(l));
    ufw_value_release(list);
    return s;
}

TEST(XsampaToPhones, BracketsRulesStressAndBoundaries) {
    // The trailing space in an output ends a phone. The stress rule writes "1" without one, so the
    // digit first sticks to the next phone. "[o]:" must stand before "[o]", or the long vowel
    // would not be found.
    const rewrite_rule rules[] = {
        {kEmpty, "[h]", kEmpty, "h "},        {kEmpty, "[E]", kEmpty, "e "},
        {kEmpty, "[l]", kEmpty, "l "},        {kEmpty, "[o]:", kEmpty, "oo "},
        {kEmpty, "[o]", kEmpty, "o "},        {kEmpty, "[\"]", kEmpty, "1"},
        {kEmpty, "[.]", kEmpty, "-"},         {kEmpty, "[_H]", kEmpty, ""},
        {nullptr, nullptr, nullptr, nullptr},
    };
    const char* const vowels[] = {"e", "o", "oo", nullptr};
    const char* const allowed[] = {":", nullptr};
    const stress_info_entry stress[] = {{1, 1, 0, 0}, {0, 0, 0, 0}};
    // The rules put the digit before h; the stress table and the vowel list then move it behind
    // the vowel, which gives e1.
    EXPECT_EQ(xsampa_joined(xsampa_to_xtavri("\"hE.lo", rules, kNone, vowels, vowels, stress)),
              "h e1 - l o");
    EXPECT_EQ(xsampa_joined(xsampa_to_xtavri("hE.lo:", rules, allowed, vowels, vowels, stress)),
              "h e - l oo");
    // Boundaries at the very start and end are dropped; only those between phones stay.
    EXPECT_EQ(xsampa_joined(xsampa_to_xtavri(".h\"E.", rules, kNone, vowels, vowels, stress)),
              "h e1");
    EXPECT_EQ(xsampa_joined(xsampa_to_xtavri("hE_H#", rules, kNone, vowels, vowels, stress)),
              "h e");
    // Without a stress table the digit stays where the rules put it, in front of h.
    EXPECT_EQ(xsampa_joined(xsampa_to_xtavri("\"hE", rules, kNone, vowels, vowels, nullptr)),
              "1h e");
}

}  // namespace

// Token streams and tokenizer objects: punctuation, symbols, limits, positions, push-back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ptext.h"
#include "token_builder.h"
#include "tts_stream.h"
#include "tts_voice.h"
#include "ufw_support.h"
#include "ufw_token.h"
#include "ufw_utterance.h"

namespace {

// Checks how text is cut into tokens, first with raw token streams, then with tokenizer objects,
// and last through token_builder, which consumes a tokenizer's words. The stream tests drain a
// ufw_tokenstream into Tok copies and compare whitespace, prepunctuation, text and postpunctuation
// field by field. The later tests put callbacks into a feature set: a tokenizer factory that takes
// the place of the default tokenizer, and a hook that turns a telephone number into words. Builder
// tests reach those callbacks through voice, settings and features, so the feature set has to
// outlive the builder and is deleted last.
struct Tok {
    std::string whitespace, pre, token, post;
};

// Takes over the stream and closes it, so a caller must not touch ts afterwards. The fields are
// copied into strings, which keeps the result valid after the close.
std::vector<Tok> tokens_of(ufw_tokenstream* ts) {
    std::vector<Tok> out;
    while (!ufw_ts_eof(ts)) {
        // The token is fetched in a statement of its own because it sets the punctuation and
        // whitespace fields. Inside the braces below, ts->whitespace would be read before the
        // call, giving the previous token's value.
        std::string t = ufw_ts_get_token(ts);
        out.push_back({ts->whitespace, ts->prepunctuation, t, ts->postpunctuation});
    }
    ufw_ts_close(ts);
    return out;
}

TEST(TokenStreams, PunctuationTable) {
    // Quotes are split off a word, but a lone quote stays a token instead of leaving an empty one.
    // Parentheses become tokens of their own, and of three dots the first is the token and the
    // other two its postpunctuation. Text made of blanks alone still yields one token, with empty
    // text and the blanks as its whitespace. An apostrophe or dot inside a word does not split it.
    struct Case {
        const char* text;
        std::vector<Tok> expected;
    } cases[] = {
        {"\"Hello,\" she said",
         {{"", "\"", "Hello", ",\""}, {" ", "", "she", ""}, {" ", "", "said", ""}}},
        {"(a)", {{"", "", "(", ""}, {"", "", "a", ""}, {"", "", ")", ""}}},
        {"...", {{"", "", ".", ".."}}},
        {"\" x", {{"", "", "\"", ""}, {" ", "", "x", ""}}},
        {"  \t", {{"  \t", "", "", ""}}},
        {"'quoted' word.", {{"", "'", "quoted", "'"}, {" ", "", "word", "."}}},
        {"don't stop", {{"", "", "don't", ""}, {" ", "", "stop", ""}}},
        {"a.b", {{"", "", "a.b", ""}}},
    };
    for (const Case& c : cases) {
        std::vector<Tok> got = tokens_of(ufw_ts_open_string(c.text));
        // A fatal check, since the loop below indexes both vectors with the same i.
        ASSERT_EQ(got.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].whitespace, c.expected[i].whitespace) << c.text << " #" << i;
            EXPECT_EQ(got[i].pre, c.expected[i].pre) << c.text << " #" << i;
            EXPECT_EQ(got[i].token, c.expected[i].token) << c.text << " #" << i;
            EXPECT_EQ(got[i].post, c.expected[i].post) << c.text << " #" << i;
        }
    }
}

TEST(TokenStreams, Utf8StreamMapsFullWidthForms) {
    // The bytes are full-width A and B, a no-break space, x and a full-width exclamation mark. The
    // mark ends up as postpunctuation, so the mapping to ASCII takes effect before punctuation is
    // split off. The no-break space separates tokens but keeps its two original bytes.
    std::vector<Tok> got =
        tokens_of(ufw_ts_open_string_utf8("\xEF\xBC\xA1\xEF\xBC\xA2\xC2\xA0x\xEF\xBC\x81"));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].token, "AB");
    EXPECT_EQ(got[1].whitespace, "\xC2\xA0");
    EXPECT_EQ(got[1].token, "x");
    EXPECT_EQ(got[1].post, "!");
}

TEST(TokenStreams, PushBackRestoresPosition) {
    ufw_tokenstream* ts = ufw_ts_open_string("cde");
    long before = ts->position;
    // An opened stream already holds its first character in current, before any read.
    EXPECT_EQ(ts->current, 'c');
    // The pushed text goes in front of the current character, and c is not lost: the reads below
    // give a, b, then c.
    ufw_ts_push_back(ts, "ab");
    std::string read;
    for (int i = 0; i < 3; ++i) {
        read += static_cast<char>(ts->current);
        ufw_ts_read_char(ts);
    }
    EXPECT_EQ(read, "abc");
    // Three characters were read but two of them were pushed back ones, so the net advance over
    // the text is one.
    EXPECT_EQ(ts->position, before + 1);
    EXPECT_EQ(ts->current, 'd');
    ufw_ts_close(ts);
}

TEST(Tokenizers, DefaultLimitAndPositions) {
    std::string word(200, 'w');
    std::string text = word + ", next";
    ufw_featset* f = ufw_featset_new();
    ufw_tokenizer* t = ufw_tokenizer_for_text(text.c_str(), f);
    ufw_tokenizer* r = ufw_tokenizer_next(t);
    ASSERT_NE(r, nullptr);
    // The tokenizer cuts an overlong word at 179 bytes and returns the rest as the next token: 179
    // + 21 = 200. The comma goes with the second piece.
    EXPECT_EQ(std::string(r->token).size(), 179u);
    r = ufw_tokenizer_next(t);
    EXPECT_EQ(std::string(r->token).size(), 21u);
    EXPECT_STREQ(r->postpunctuation, ",");
    EXPECT_EQ(r->end, 202);  // one past the blank after the comma
    r = ufw_tokenizer_next(t);
    EXPECT_STREQ(r->token, "next");
    // The word fills offsets 0 to 199, the comma is 200 and the blank 201, so the next token
    // starts exactly where the previous one ended.
    EXPECT_EQ(r->start, 202);
    // No blank follows the last word, so its end is the text length, 200 + 6 = 206.
    EXPECT_EQ(r->end, static_cast<long>(text.size()));
    EXPECT_EQ(ufw_tokenizer_next(t), nullptr);
    ufw_tokenizer_delete(t, nullptr);

    // The length limit belongs to the tokenizer object; a stream opened directly returns all 200
    // bytes as one token.
    std::vector<Tok> unlimited = tokens_of(ufw_ts_open_string(word.c_str()));
    EXPECT_EQ(unlimited[0].token.size(), 200u);

    // This feature replaces the set of separators. With the blank alone in it, a tab becomes an
    // ordinary character of the token.
    ufw_featset_put_string(f, "text_whitespace", " ");
    t = ufw_tokenizer_for_text("a\tb c", f);
    EXPECT_STREQ(ufw_tokenizer_next(t)->token, "a\tb");
    ufw_tokenizer_delete(t, nullptr);
    ufw_featset_delete(f);
}

ufw_tokenizer* one_token_factory(const char*, ufw_featset*) {
    struct State {
        bool done = false;
    };
    // The lambdas capture nothing, so that they convert to plain function pointers; their state
    // travels through the user pointer instead.
    auto next = [](void* user, ufw_tokenizer* t) -> ufw_tokenizer* {
        auto* s = static_cast<State*>(user);
        if (s->done) return nullptr;
        s->done = true;
        // The fields point at string literals, which outlive the tokenizer and need no freeing.
        t->token = "custom";
        t->whitespace = t->prepunctuation = t->postpunctuation = "";
        return t;
    };
    auto del = [](void* user, void*) { delete static_cast<State*>(user); };
    // The State passes to the tokenizer here and is freed by del, so nothing else may delete it.
    return ufw_tokenizer_new(new State, next, del);
}

TEST(Tokenizers, InstalledFactoryWins) {
    ufw_featset* f = ufw_featset_new();
    ufw_featset_put(f, "string_tokenizer_new_func",
                    ufw_value_new_tokenizer_factory(one_token_factory));
    ufw_tokenizer* t = ufw_tokenizer_for_text("ignored words", f);
    EXPECT_STREQ(ufw_tokenizer_next(t)->token, "custom");
    EXPECT_EQ(ufw_tokenizer_next(t), nullptr);
    ufw_tokenizer_delete(t, nullptr);
    ufw_featset_delete(f);
    // This splitter works on blanks alone: the comma stays inside "two,three", and leading,
    // doubled and trailing blanks add no empty entries.
    ufw_value* list = ufw_string_tokens(" one  two,three ");
    EXPECT_EQ(ufw_list_length(list), 2);
    EXPECT_STREQ(ufw_value_string(ufw_list_first(ufw_list_rest(list))), "two,three");
    ufw_value_release(list);
}

// A language tokenizer that hands out a fixed list of words, some with an extra text.
ufw_tokenizer* words_with_extras_factory(const char*, ufw_featset*) {
    struct Word {
        const char* token;
        const char* punc;
        const char* extra;
    };
    // Static storage lets the captureless lambda below use the table and keeps the pointers handed
    // out valid.
    static const Word kWords[] = {{"alpha", ",", "x1"}, {"beta", "", "x2"}, {"gamma", ".", nullptr}};
    struct State {
        size_t at = 0;
    };
    auto next = [](void* user, ufw_tokenizer* t) -> ufw_tokenizer* {
        auto* s = static_cast<State*>(user);
        if (s->at == std::size(kWords)) return nullptr;
        const Word& w = kWords[s->at++];
        t->token = w.token;
        t->postpunctuation = w.punc;
        t->whitespace = t->prepunctuation = "";
        // -1 is no offset into the text, so these words carry no position of their own.
        t->start = t->end = -1;
        // The cast drops const to fit the field. The text is still a literal and must not be
        // written to or freed.
        t->extra = const_cast<char*>(w.extra);
        return t;
    };
    auto del = [](void* user, void*) { delete static_cast<State*>(user); };
    return ufw_tokenizer_new(new State, next, del);
}

// The extra text of each word token of the sentence, "-" where it has none.
std::vector<std::string> extras_of(const sentence_tokens* s) {
    std::vector<std::string> out;
    // The utterance is temporary and the names are copied out before it is deleted; the record s
    // stays with the caller.
    ufw_utterance* u = utterance_from_sentence_record(s);
    for (ufw_item* i = ufw_relation_first(ufw_utterance_relation(u, "Token")); i; i = i->next)
        out.push_back(std::string(ufw_item_get_string(i, "name")) + ":" +
                      (ufw_item_has_feature(i, "extra") ? ufw_item_get_string(i, "extra") : "-"));
    ufw_utterance_delete(u);
    return out;
}

// The tokenizer's extra text reaches the word tokens; words moved on to the next sentence by
// the length limit leave it behind.
TEST(TokenBuilder, ExtraTextsOfTheTokenizerStayWithTheirSentence) {
    for (const int limit : {1000, 12}) {
        SCOPED_TRACE(limit);
        ufw_featset* features = ufw_featset_new();
        ufw_featset_put(features, "string_tokenizer_new_func",
                        ufw_value_new_tokenizer_factory(words_with_extras_factory));
        ufw_featset_put_int(features, "eng_max_sentence", limit);
        tts_voice_settings settings{};
        // The settings hold the address of this local pointer, not the pointer itself, so the
        // variable must live as long as the builder uses the voice.
        settings.features = &features;
        tts_voice voice{};
        voice.settings = &settings;
        // The queue stores sentences by value and gets no callbacks, which is why the loop below
        // frees each token list by hand.
        ufw_array* queue = ufw_array_new(sizeof(tts_sentence), nullptr, nullptr);
        token_builder* b = token_builder_new(queue, &voice);
        const std::string text = "alpha, beta gamma.";
        positioned_text* t = ptext_new(0, text.data(), text.size());
        token_add_text(b, t, 0);
        // Pushes out the sentence still being built; without it the last words would not be in the
        // queue.
        token_close_sentence(b);
        std::vector<std::vector<std::string>> sentences;
        for (int i = 0; i < ufw_array_size(queue); ++i) {
            auto* s = static_cast<tts_sentence*>(ufw_array_at(queue, i));
            sentences.push_back(extras_of(s->tokens));
            token_record_list_free(s->tokens);
        }
        ufw_array_delete(queue);
        using Sentences = std::vector<std::vector<std::string>>;
        if (limit == 1000) {
            EXPECT_EQ(sentences, (Sentences{{"alpha:x1", "beta:x2", "gamma:-"}}));
        } else {
            // With limit 12 the break falls after alpha. Beta had x2 when it was read but shows
            // none after moving to the second sentence.
            EXPECT_EQ(sentences, (Sentences{{"alpha:x1"}, {"beta:-", "gamma:-"}}));
        }
        ptext_free(t);
        token_builder_free(b);
        ufw_featset_delete(features);
    }
}

// A language expands a telephone number into words: a word whose bytes lie in the text keeps
// their input span, one made elsewhere spans the whole text, and punctuation and extra arrive.
TEST(TokenBuilder, TelephoneWordsOfTheLanguagesHook) {
    const auto expand = [](const char* text, size_t length, ufw_expand_word_fn word, void* context) {
        word(context, text, 1, nullptr, ",", nullptr);
        word(context, "one", 3, "(", ")", "digit");
        word(context, text + length - 1, 1, nullptr, nullptr, nullptr);
    };
    ufw_featset* features = ufw_featset_new();
    ufw_featset_put(features, "tokenizer_expand_phone_number_func", ufw_value_new_expand_func(expand));
    tts_voice_settings settings{};
    settings.features = &features;
    tts_voice voice{};
    voice.settings = &settings;
    // No queue is needed, as the words are read from the open sentence and no sentence is closed.
    token_builder* b = token_builder_new(nullptr, &voice);
    say_as_rule rule;
    rule.present = true;
    rule.interpret_as = "telephone";
    b->say_as.push_back(rule);
    const std::string text = "5-1";
    // The text starts at input position 10, so "5-1" covers 10 to 13, with the end exclusive.
    positioned_text* t = ptext_new(10, text.data(), text.size());
    token_add_text(b, t, 0);
    const std::vector<token_record>& words = b->current->tokens;
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].name + "|" + words[0].punc, "5|,");
    EXPECT_EQ(std::make_pair(words[0].start_pos, words[0].end_pos), std::make_pair(10, 11));
    EXPECT_EQ(words[1].prepunctuation + words[1].name + words[1].punc + "|" + words[1].extra, "(one)|digit");
    EXPECT_EQ(std::make_pair(words[1].start_pos, words[1].end_pos), std::make_pair(10, 13));
    // The last word points at offset 2 of the text, hence 10 + 2 = 12 up to 13.
    EXPECT_EQ(std::make_pair(words[2].start_pos, words[2].end_pos), std::make_pair(12, 13));
    ptext_free(t);
    token_builder_free(b);
    ufw_featset_delete(features);
}

}  // namespace

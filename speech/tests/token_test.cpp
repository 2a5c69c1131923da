// Token streams and tokenizer objects: punctuation, symbols, limits, positions, push-back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ufw_support.h"
#include "ufw_token.h"

namespace {

struct Tok {
    std::string whitespace, pre, token, post;
};

std::vector<Tok> tokens_of(ufw_tokenstream* ts) {
    std::vector<Tok> out;
    while (!ufw_ts_eof(ts)) {
        std::string t = ufw_ts_get_token(ts);
        out.push_back({ts->whitespace, ts->prepunctuation, t, ts->postpunctuation});
    }
    ufw_ts_close(ts);
    return out;
}

TEST(TokenStreams, PunctuationTable) {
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
    EXPECT_EQ(ts->current, 'c');
    ufw_ts_push_back(ts, "ab");
    std::string read;
    for (int i = 0; i < 3; ++i) {
        read += static_cast<char>(ts->current);
        ufw_ts_read_char(ts);
    }
    EXPECT_EQ(read, "abc");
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
    EXPECT_EQ(std::string(r->token).size(), 179u);
    r = ufw_tokenizer_next(t);
    EXPECT_EQ(std::string(r->token).size(), 21u);
    EXPECT_STREQ(r->postpunctuation, ",");
    EXPECT_EQ(r->end, 202);  // one past the blank after the comma
    r = ufw_tokenizer_next(t);
    EXPECT_STREQ(r->token, "next");
    EXPECT_EQ(r->start, 202);
    EXPECT_EQ(r->end, static_cast<long>(text.size()));
    EXPECT_EQ(ufw_tokenizer_next(t), nullptr);
    ufw_tokenizer_delete(t, nullptr);

    std::vector<Tok> unlimited = tokens_of(ufw_ts_open_string(word.c_str()));
    EXPECT_EQ(unlimited[0].token.size(), 200u);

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
    auto next = [](void* user, ufw_tokenizer* t) -> ufw_tokenizer* {
        auto* s = static_cast<State*>(user);
        if (s->done) return nullptr;
        s->done = true;
        t->token = "custom";
        t->whitespace = t->prepunctuation = t->postpunctuation = "";
        return t;
    };
    auto del = [](void* user, void*) { delete static_cast<State*>(user); };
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
    ufw_value* list = ufw_string_tokens(" one  two,three ");
    EXPECT_EQ(ufw_list_length(list), 2);
    EXPECT_STREQ(ufw_value_string(ufw_list_first(ufw_list_rest(list))), "two,three");
    ufw_value_release(list);
}

}  // namespace

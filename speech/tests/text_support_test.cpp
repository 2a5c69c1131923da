// The front end's text support: character decoders, positioned text and its builder, string
// containers, input chunking, conversion to voice encodings and the pattern matcher.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chunking.h"
#include "pacing.h"
#include "strarr.h"
#include "text_decode.h"

namespace {

// Decodes to a plain string and frees the positioned text. A null result becomes a marker string,
// so refused encodings can sit in the same table as successful ones.
std::string decoded(const std::string& bytes, const char* encoding) {
    positioned_text* t = decode_bytes_to_utf8(bytes.data(), bytes.size(), encoding);
    if (!t) return "<refused>";
    std::string s(t->text, t->length);
    ptext_free(t);
    return s;
}

TEST(TextDecode, EncodingsToUtf8) {
    struct Case {
        std::string bytes;
        const char* encoding;
        std::string want;
    } cases[] = {
        {std::string("\xff\xfe\x41\x00", 4), "utf-16", "A"},
        {std::string("\x00\x41", 2), "utf-16", "A"},
        {std::string("\xff", 1), "UTF-16", "\xef\xbf\xbd"},
        {std::string("\xfe\xff\x00\x41", 4), "UTF16", "A"},
        {std::string("\x3d\xd8\x00\xde", 4), "UTF-16LE", "\xf0\x9f\x98\x80"},
        {std::string("\x00\xde\x41\x00", 4), "UTF-16LE",
         "\xef\xbf\xbd"
         "A"},
        {std::string("\x3d\xd8\x41\x00", 4), "UTF-16LE",
         "\xef\xbf\xbd"
         "A"},
        {std::string("\x3d\xd8", 2), "UTF-16LE", "\xef\xbf\xbd"},
        {"\x80", "windows-1252", "\xe2\x82\xac"},
        {"\x81", "CP1252", "\xc2\x81"},
        {"\x80", "ISO-8859-1", "\xc2\x80"},
        {"\xa4", "LATIN-9", "\xe2\x82\xac"},
        {"\xa4", "ISO-8859-12", "<refused>"},
        {"\xa4", "klingon", "<refused>"},
        {"\xef\xbb\xbf"
         "a\xef\xbb\xbf",
         "UTF-8", "a\xef\xbb\xbf"},
        {"\xef\xbc\xa1", "utf8", "A"},
        {"a\xc3", "UTF-8", "a\xef\xbf\xbd"},
        {"\xe9t\xe9", "latin1", "\xc3\xa9t\xc3\xa9"},
    };
    // Without a byte order mark UTF-16 is read as big-endian. D83D DE00 combines to 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, while a lone surrogate becomes one U+FFFD and the unit after
    // it is kept. In UTF-8 only a leading mark is dropped; a later one is ordinary text.
    for (const Case& c : cases) EXPECT_EQ(decoded(c.bytes, c.encoding), c.want) << c.encoding;
    EXPECT_TRUE(encoding_supported("iso_8859-16"));
    EXPECT_FALSE(encoding_supported("ISO-8859-12"));
    // The bytes FF FE select little-endian; with no data to inspect the name falls back to
    // big-endian.
    EXPECT_STREQ(utf16_name_for_data("UTF16", reinterpret_cast<const unsigned char*>("\xff\xfe")),
                 "UTF-16LE");
    EXPECT_STREQ(utf16_name_for_data("UTF-16", nullptr), "UTF-16BE");
    // The length is in bytes up to the first zero code unit: two units make 4. The explicit size 6
    // keeps the embedded zeros in the std::string.
    EXPECT_EQ(encoded_length_routine("utf-16le")(std::string("a\0b\0\0\0", 6).c_str()), 4u);
    EXPECT_TRUE(is_unicode_space(0x3000));
    EXPECT_FALSE(is_unicode_space(0x200B));
}

TEST(TextDecode, SpansFollowTheInputBytes) {
    // Spans are offsets into the original bytes, so the byte order mark shifts "a" to 2..4. The
    // two UTF-8 bytes of the accented letter both come from input 4..6. The literal is split so
    // that "a" is not read as a hex digit of \xfe.
    positioned_text* t = decode_bytes_to_utf8(
        "\xff\xfe"
        "a\0\xe9\0",
        6, "UTF-16");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(std::string(t->text, t->length), "a\xc3\xa9");
    EXPECT_EQ(t->spans[0].start, 2u);
    EXPECT_EQ(t->spans[0].end, 4u);
    EXPECT_EQ(t->spans[1].start, 4u);
    EXPECT_EQ(t->spans[2].end, 6u);
    ptext_free(t);
}

TEST(PositionedText, SpansAndTheBuilder) {
    // The text starts at input offset 10, so the entity covers 10..15 and "x" begins at 15.
    positioned_text* src = ptext_new(10, "&amp;x", 6);
    text_builder b;
    tbuild_begin_source(&b, src);
    tbuild_skip(&b, 5);
    // Emitted text takes the span of what was skipped before it, so the single "&" still points at
    // all five bytes of the entity.
    tbuild_emit(&b, "&", 1);
    tbuild_keep(&b, 1);
    positioned_text* r = tbuild_finish(&b);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->text, "&x");
    EXPECT_EQ(r->spans[0].start, 10u);
    EXPECT_EQ(r->spans[0].end, 15u);
    EXPECT_EQ(r->spans[1].start, 15u);
    ptext_free(r);

    // The source outlives the finished result and the builder can be started again. Keeping
    // everything yields null, so a caller must then carry on with the source.
    tbuild_begin_source(&b, src);
    tbuild_keep(&b, 6);
    EXPECT_EQ(tbuild_finish(&b), nullptr);  // nothing changed
    ptext_free(src);

    positioned_text* gap = ptext_new(3, "a", 1);
    ptext_append(gap, "b", 1, {7, 8});
    // A zero-length span between two bytes reports the gap separating them: the first ends at 4
    // and the second starts at 7.
    const ptext_span_t between = ptext_span(gap, 1, 0);
    EXPECT_EQ(between.start, 4u);
    EXPECT_EQ(between.end, 7u);
    ptext_free(gap);

    positioned_text* grow = ptext_new(0, "abcd", 4);
    // Capacity is twice the length needed: 4 gives 8, and appending 5 more needs 9, which exceeds
    // 8 and gives 18.
    EXPECT_EQ(grow->capacity, 8u);
    ptext_append(grow, "efghi", 5, {4, 5});
    EXPECT_EQ(grow->capacity, 18u);
    EXPECT_STREQ(grow->text, "abcdefghi");
    ptext_free(grow);
}

TEST(Strings, ArraysPoolPairsAndNames) {
    string_array* a = strarr_split("  a\tb  ");
    ASSERT_EQ(a->count, 2);
    EXPECT_STREQ(a->items[1], "b");
    // Pushing zero bytes stores a null entry, so code that walks the items must expect null. The
    // string pool below returns an empty string instead.
    strarr_push_bytes(a, "x", 0);
    EXPECT_EQ(a->items[2], nullptr);
    EXPECT_TRUE(strarr_contains_nocase(a, "A"));
    string_array* c = strarr_copy(a);
    EXPECT_EQ(strarr_compare(a, c), 0);
    // With one entry fewer and the rest equal, the shorter array sorts first.
    strarr_pop(c);
    EXPECT_GT(strarr_compare(a, c), 0);
    strarr_free(a);
    strarr_free(c);
    string_array* empty = strarr_split("");
    EXPECT_EQ(empty->count, 0);
    strarr_free(empty);

    string_pool* pool = strpool_new();
    const std::string big(5000, 'z');
    // A string this large gets a block that goes straight to the full list, leaving no open block
    // behind.
    const char* s = strpool_add(pool, big.data(), big.size());
    EXPECT_EQ(std::string(s), big);
    EXPECT_NE(pool->full, nullptr);
    EXPECT_EQ(pool->open, nullptr);
    std::vector<const char*> small;
    for (int i = 0; i < 2000; ++i) small.push_back(strpool_add_string(pool, "word"));
    // Checked only after all 2000 additions, which shows that earlier pointers stay valid while
    // the pool grows.
    for (const char* w : small) EXPECT_STREQ(w, "word");
    EXPECT_STREQ(strpool_add(pool, "q", 0), "");
    strpool_free(pool);

    // The last binding of a prefix wins, so "p" resolves to "W" and not "V". The null prefix
    // serves names with no prefix or an empty one, and an unbound prefix gives null.
    ufw_array* b = strpairs_new();
    strpairs_push(b, nullptr, "U");
    strpairs_push(b, "p", "V");
    strpairs_push(b, "p", "W");
    struct NameCase {
        const char *name, *want;
    } names[] = {{"p:x", "W^x"}, {"x", "U^x"}, {"q:x", nullptr}, {":x", "U^x"}};
    for (const NameCase& n : names) {
        char* r = xml_qualified_name(b, n.name);
        if (n.want) {
            EXPECT_STREQ(r, n.want) << n.name;
        } else {
            EXPECT_EQ(r, nullptr) << n.name;
        }
        ufw_free(r);
    }
    ufw_array_delete(b);
    // With 0, a single break is not enough and "\r\n" counts as one; with 1, a lone "\r" suffices.
    EXPECT_FALSE(text_has_line_breaks("a\r\nb", 0));
    EXPECT_TRUE(text_has_line_breaks("a\n\nb", 0));
    EXPECT_TRUE(text_has_line_breaks("a\rb", 1));
}

struct Chunks {
    std::vector<std::string> texts;
    int state = CHUNK_STATE_UNDECIDED;
};

// Feeds the remaining input to the converter again and again, moving on by the split it reports.
// The state is carried from call to call because a decision made on one chunk governs the
// following ones.
Chunks chunk_all(const std::string& input, int state = CHUNK_STATE_UNDECIDED) {
    Chunks out;
    out.state = state;
    size_t offset = 0;
    while (offset < input.size()) {
        // Passing the offset as the base keeps spans relative to the whole input, which the check
        // on the first span relies on.
        positioned_text* rest =
            ptext_new(static_cast<uint32_t>(offset), input.data() + offset, input.size() - offset);
        size_t split = 0;
        positioned_text* c = convert_input_chunk(rest, "UTF-8", &out.state, &split);
        out.texts.emplace_back(c->text, c->length);
        if (c->length) {
            EXPECT_EQ(c->spans[0].start, offset);
        }
        ptext_free(c);
        ptext_free(rest);
        // A split of 0 means the rest was taken in one piece; without this exit the loop would
        // never advance.
        if (!split) break;
        offset += split;
    }
    return out;
}

TEST(Chunking, ParagraphsLinesAndLongChunks) {
    // A blank line closes a chunk and stays at its end, while single line breaks remain inside.
    Chunks p = chunk_all("one\ntwo\n\nthree\nfour\n");
    EXPECT_EQ(p.texts, (std::vector<std::string>{"one\ntwo\n\n", "three\nfour\n"}));
    EXPECT_EQ(p.state, CHUNK_STATE_UNDECIDED);

    // A first line of 150 characters switches the state to lines, after which even the short ones
    // become chunks of their own.
    const std::string long_line(150, 'x');
    Chunks l = chunk_all(long_line + "\nshort\nmore");
    EXPECT_EQ(l.state, CHUNK_STATE_LINES);
    EXPECT_EQ(l.texts, (std::vector<std::string>{long_line + "\n", "short\n", "more"}));

    // Starting in the line state, a lone "\r" ends a line, and "\r\n" ends one line rather than
    // two.
    Chunks cr = chunk_all("a\rb\r\nc", CHUNK_STATE_LINES);
    EXPECT_EQ(cr.texts, (std::vector<std::string>{"a\r", "b\r\n", "c"}));

    Chunks ps = chunk_all(
        "a\xe2\x80\xa9"
        "b");
    EXPECT_EQ(ps.texts, (std::vector<std::string>{"a\xe2\x80\xa9", "b"}));

    // Text without a break is never cut, even at 8000 bytes. The longer input below is split just
    // after its only newline, at 5001.
    const std::string flat(8000, 'y');
    EXPECT_EQ(chunk_all(flat, 0).texts, std::vector<std::string>{flat});
    const std::string head(5000, 'h'), tail(3000, 't');
    Chunks cut = chunk_all(head + "\n" + tail, 0);
    EXPECT_EQ(cut.texts, (std::vector<std::string>{head + "\n", tail}));
}

TEST(Chunking, VoiceEncodingsAndTransliteration) {
    struct Case {
        std::string utf8;
        const char* encoding;
        std::string want;
    } cases[] = {{"\xc5\xa1", "ISO-8859-2", "\xb9"},  {"\xc8\x99", "iso8859-2", "\xba"},
                 {"\xc2\xa9", "ISO_8859-2", "C"},     {"\xcb\x9a", "ISO-8859-2", ""},
                 {"\xc3\x9f", "ASCII", "ss"},         {"\xc2\xbd", "ASCII", "1/2"},
                 {"\xc3\xa9", "ISO-8859-1", "\xe9"},  {"\xe2\x82\xac", "ISO-8859-15", "\xa4"},
                 {"\xc5\x9e", "ISO-8859-16", "\xaa"}, {"\xef\xbb\xbfx", "UTF-8", "x"},
                 {"\xef\xbc\xa1", "UTF-8", "A"}};
    // Letters with comma below and cedilla stand in for each other where the target has only one
    // of them: U+0219 becomes the ISO-8859-2 cedilla letter. Other characters fall back to ASCII
    // text, or to nothing, which still gives a result and not null.
    for (const Case& c : cases) {
        positioned_text* in = ptext_new(0, c.utf8.data(), c.utf8.size());
        positioned_text* out = convert_to_voice_encoding(in, c.encoding);
        ASSERT_NE(out, nullptr) << c.encoding;
        EXPECT_EQ(std::string(out->text, out->length), c.want) << c.utf8 << " " << c.encoding;
        // Each output byte must map to the end of the source, so both letters of an expansion such
        // as "ss" point back at the one input character.
        for (size_t i = 0; i < out->length; ++i) EXPECT_EQ(out->spans[i].end, c.utf8.size());
        ptext_free(out);
        ptext_free(in);
    }
    positioned_text* in = ptext_new(0, "x", 1);
    // Decoding accepts this encoding, but as a voice encoding it is refused with null.
    EXPECT_EQ(convert_to_voice_encoding(in, "WINDOWS-1252"), nullptr);
    ptext_free(in);
    char* a = transliterate_to_ascii(
        "stra\xc3\x9f"
        "e \xe2\x84\xa2");
    EXPECT_STREQ(a, "strasse TM");
    ufw_free(a);
}

TEST(Matcher, SuccessiveMatchesAndEmptyOnes) {
    const char* err = nullptr;
    int off = 0;
    pcre* p = pcre_compile("[a-z]+", 0, &err, &off, nullptr);
    pattern_matcher* m = matcher_new(p);
    const char* text = "ab 12 cd";
    matcher_reset(m, text, 0, 8);
    string_array* all = matcher_all(m);
    ASSERT_EQ(all->count, 2);
    EXPECT_STREQ(all->items[1], "cd");
    strarr_free(all);
    // The matcher does not own the compiled pattern, so the test frees each one itself.
    pcre_free(p);
    p = pcre_compile("x*", 0, &err, &off, nullptr);
    matcher_free(m);
    m = matcher_new(p);
    matcher_reset(m, text, 0, 8);
    // The cap of 100 turns a matcher stuck on an empty match into a failed count instead of a
    // hang. Eight characters have nine positions, 0 to 8.
    int count = 0, s, n;
    while (matcher_next(m, &s, &n) && count < 100) ++count;
    EXPECT_EQ(count, 9);  // one empty match at every position, and the iteration ends
    matcher_free(m);
    pcre_free(p);
}

}  // namespace

namespace {

TEST(TokenHandOver, TokensAfterOneMoveWithTheirListedFeatures) {
    ufw_utterance* u = ufw_utterance_new();
    ufw_relation* tokens = ufw_utterance_add_relation(u, "Token");
    for (const char* name : {"one", "two", "three"}) {
        ufw_item* t = ufw_relation_add_item(tokens, nullptr);
        ufw_item_put_string(t, "name", name);
        ufw_item_put_int(t, "start_pos", static_cast<int>(strlen(name)));
        ufw_item_put_float(t, "amplify", 0.5f);
        // This feature is set on each token but must not travel with it, unlike the name, position
        // and amplification.
        ufw_item_put_int(t, "file_pos", 7);
    }
    ufw_item* first = ufw_relation_first(tokens);
    // Nothing follows the last token, so no new utterance is made and the relation stays as it was
    // for the real split.
    EXPECT_EQ(tokens_split_after(ufw_relation_last(tokens)), nullptr);
    ufw_utterance* rest = tokens_split_after(first);
    ASSERT_NE(rest, nullptr);
    // The tokens are moved, not copied: the original relation now ends at the one split after.
    // Each utterance is then deleted on its own.
    EXPECT_EQ(ufw_relation_last(tokens), first);
    ufw_item* moved = ufw_relation_first(ufw_utterance_relation(rest, "Token"));
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(ufw_item_get_string(moved, "name"), "two");
    EXPECT_EQ(ufw_item_get_int(moved, "start_pos"), 3);
    EXPECT_FLOAT_EQ(ufw_item_get_float(moved, "amplify"), 0.5f);
    EXPECT_FALSE(ufw_item_has_feature(moved, "file_pos"));
    EXPECT_STREQ(ufw_item_get_string(moved->next, "name"), "three");
    EXPECT_EQ(moved->next->next, nullptr);
    ufw_utterance_delete(rest);
    ufw_utterance_delete(u);
}

}  // namespace

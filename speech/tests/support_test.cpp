// Support layer: locale-free number parsing, UTF-8, width mapping, ASCII replacements, arrays,
// string buffers, strings and the clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "ufw_support.h"
#include "ufw_value.h"

namespace {

// Takes over a string allocated by the library and passes it to ufw_free at scope exit, so a
// failed expectation cannot leak it. Do not copy an Owned: both copies would free the same
// pointer.
struct Owned {
    char* p;
    explicit Owned(char* q) : p(q) {}
    ~Owned() { ufw_free(p); }
};

TEST(SupportNumbers, IntegerParsing) {
    struct Case {
        const char* text;
        int ok;
        int value;
    } cases[] = {{"007", 1, 7},
                 {"0", 1, 0},
                 {"", 0, 0},
                 {"12a", 0, 0},
                 {"123456789012345678901234567890123", 0, 0},
                 {"000000000000000000000000000000000000042", 1, 42}};
    // The 33-digit entry fails while a longer run of zeros ending in 42 succeeds, so the limit is
    // on the value and not on the number of characters.
    for (const Case& c : cases) {
        // No row expects -1, so a parser that reports success without storing a result is caught.
        int out = -1;
        EXPECT_EQ(ufw_parse_int(c.text, strlen(c.text), &out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.text;
        }
    }
    int out = 0;
    // The hex parser takes bare digits only: "0x1F" is refused, while "1F" gives 1 * 16 + 15 = 31.
    EXPECT_EQ(ufw_parse_hex_string("0x1F", &out), 0);
    EXPECT_EQ(ufw_parse_hex_string("1F", &out), 1);
    EXPECT_EQ(out, 31);
    EXPECT_EQ(ufw_parse_signed_int("-42", 3, &out), 1);
    EXPECT_EQ(out, -42);
}

TEST(SupportNumbers, DecimalParsingIgnoresLocaleAndExponents) {
    struct Case {
        const char* text;
        int ok;
        float value;
    } cases[] = {{".5", 1, 0.5f}, {"5.", 1, 5.0f},      {".", 0, 0},
                 {"1e3", 0, 0},   {"-2.25", 1, -2.25f}, {" 1", 0, 0}};
    // strtof would accept both "1e3" and " 1"; this parser must refuse them. A digit on one side
    // of the point is enough, but a lone "." has none.
    for (const Case& c : cases) {
        float out = -99;
        EXPECT_EQ(ufw_parse_float(c.text, &out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_FLOAT_EQ(out, c.value) << c.text;
        }
    }
    float out = 0;
    EXPECT_EQ(ufw_parse_float_with_suffix("120%", "%", &out), 1);
    EXPECT_FLOAT_EQ(out, 120.0f);
    EXPECT_EQ(ufw_parse_float_with_suffix("120%", "Hz", &out), 0);
    // The signed form demands an explicit sign, so "+2" passes and a plain "2" does not. The
    // unsigned form below is the opposite and refuses "-2%".
    EXPECT_EQ(ufw_parse_signed_float("+2", &out), 1);
    EXPECT_FLOAT_EQ(out, 2.0f);
    EXPECT_EQ(ufw_parse_signed_float("2", &out), 0);
    EXPECT_EQ(ufw_parse_unsigned_float_with_suffix("-2%", "%", &out), 0);
    // Smaller numerals before larger ones subtract: 1000 + (1000 - 100) + (100 - 10) + (10 - 1) =
    // 1999.
    EXPECT_EQ(ufw_roman_to_int("mcmxcix"), 1999);
    Owned d(ufw_roman_to_decimal("XLII"));
    EXPECT_STREQ(d.p, "42");
}

TEST(SupportUtf8, DecodingRejectsMalformedSequences) {
    struct Case {
        const char* bytes;
        int cp;
        int len;
    } cases[] = {{"\xED\xA0\x80", 0xFFFD, 3},
                 {"\xC0\x80", 0xFFFD, 1},
                 {"\xE2\x82\xAC", 0x20AC, 3},
                 {"\xF0\x9F\x98\x80", 0x1F600, 4},
                 {"\x80", 0xFFFD, 1},
                 {"\xE2\x82", 0xFFFD, 1},
                 {"\xF4\x90\x80\x80", 0xFFFD, 4},
                 {"A", 'A', 1}};
    // The length tells a caller how far to advance after a bad sequence. The surrogate D800 and
    // the value 0x110000, just past the Unicode limit, are skipped whole, while an overlong,
    // truncated or stray byte costs one byte, so decoding resumes at the next.
    for (const Case& c : cases) {
        int len = 0;
        EXPECT_EQ(ufw_utf8_decode(c.bytes, &len), c.cp);
        EXPECT_EQ(len, c.len);
    }
}

TEST(SupportUtf8, WidthMapping) {
    int len = 0;
    EXPECT_EQ(ufw_utf8_next_normalized("\xEF\xBC\xA1", &len), 0x41);  // U+FF21
    EXPECT_EQ(len, 3);
    // A halfwidth base followed by the combining mark folds into one code point, and the length
    // covers both three-byte sequences.
    EXPECT_EQ(ufw_utf8_next_normalized("\xEF\xBE\x8A\xE3\x82\x9A", &len), 0x30D1);  // U+FF8A U+309A
    EXPECT_EQ(len, 6);
    // The halfwidth mark U+FF9F is not composed: only the base is consumed, and the mark is left
    // for the next call.
    EXPECT_EQ(ufw_utf8_next_normalized("\xEF\xBE\x8A\xEF\xBE\x9F", &len), 0x30CF);  // U+FF8A U+FF9F
    EXPECT_EQ(len, 3);
    EXPECT_EQ(ufw_utf8_next_normalized("\xEF\xBD\xB6\xE3\x82\x99", &len), 0x30AC);  // U+FF76 U+3099
    EXPECT_EQ(ufw_utf8_next_normalized("\xEF\xBF\xA0", &len), 0xA2);                // U+FFE0
}

TEST(SupportUtf8, AsciiReplacements) {
    struct Case {
        uint32_t cp;
        const char* text;
    } cases[] = {{0xDF, "ss"},   {0xE9, "e"},     {0x201C, ""},   {0x414, ""},     {0x1000E9, "e"},
                 {0xA0, " "},    {0x20AC, " "},   {0x3000, " "},  {0xC5, "A"},     {0xC6, "AE"},
                 {0xD8, "O"},    {0xFF, "y"},     {0x110, "D"},   {0x141, "L"},    {0x152, "OE"},
                 {0x17F, "s"},   {0xBC, "1/4"},   {0xBD, "1/2"},  {0x2153, "1/3"}, {0x2013, "-"},
                 {0x2014, "-"},  {0x2026, "..."}, {0x2122, "TM"}, {0x2160, "I"},   {0x2460, "1"},
                 {0xFB01, "fi"}, {0xFF01, "!"},   {0xFF21, "A"},  {0x1D400, "A"},  {0xAB, ""},
                 {0xD0, ""},     {0xDE, ""},      {0xF0, ""},     {0xFE, ""},      {0x131, ""},
                 {0x2019, ""},   {0x41, ""}};
    // A code point with no replacement yields an empty string, not null, and that includes plain
    // ASCII such as 0x41. The 0x1000E9 row expects the same "e" as 0xE9 despite the added
    // 0x100000.
    for (const Case& c : cases)
        EXPECT_STREQ(ufw_ascii_replacement(c.cp), c.text) << std::hex << c.cp;
}

TEST(SupportUtf8, EncodingSubstringsAndSplitting) {
    char buf[8];
    EXPECT_EQ(ufw_utf8_encode(0x20AC, buf), 3);
    EXPECT_EQ(memcmp(buf, "\xE2\x82\xAC", 3), 0);
    // The literal is split because a hex escape swallows every hex digit after it; joined, the "b"
    // would become part of \xAC.
    EXPECT_EQ(ufw_utf8_char_count("a\xE2\x82\xAC"
                                  "b"),
              3);
    // Start and count are in characters, not bytes: skipping one and taking two gives the euro
    // sign and "b", four bytes in all.
    Owned sub(
        ufw_utf8_substring("a\xE2\x82\xAC"
                           "bc",
                           1, 2));
    EXPECT_STREQ(sub.p,
                 "\xE2\x82\xAC"
                 "b");
    EXPECT_EQ(ufw_utf8_substring("ab", 3, 1), nullptr);
    EXPECT_EQ(ufw_utf8_span("aab", "a", 1), 2u);
    // With 1 as the last argument the empty pieces stay, giving "", "a", "" and "b"; with 0 only
    // "a" and "b" remain.
    ufw_value* kept = ufw_utf8_split(",a,,b", ",", 1);
    EXPECT_EQ(ufw_list_length(kept), 4);
    ufw_value* runs = ufw_utf8_split(",a,,b", ",", 0);
    EXPECT_EQ(ufw_list_length(runs), 2);
    Owned joined(ufw_list_join_strings(runs, "+"));
    EXPECT_STREQ(joined.p, "a+b");
    ufw_value_release(kept);
    ufw_value_release(runs);
}

TEST(SupportStrings, Helpers) {
    // Null means there was nothing to trim, so a caller must go on using its own string in that
    // case.
    EXPECT_EQ(ufw_str_trim_end("abc"), nullptr);
    Owned t(ufw_str_trim_end("abc \t"));
    EXPECT_STREQ(t.p, "abc");
    // Formatted output is cut at 1023 characters, so 2000 characters going in do not come out
    // whole.
    std::string big(2000, 'x');
    Owned p(ufw_strprintf("%s", big.c_str()));
    EXPECT_EQ(strlen(p.p), 1023u);
    Owned r(ufw_str_replace("ab", "X", "abcabd"));
    EXPECT_STREQ(r.p, "XcXd");
    // Characters map by position: "l" becomes "L", and "o", which has no partner in the shorter
    // set, is dropped.
    Owned tr(ufw_str_translate("hello", "lo", "L"));
    EXPECT_STREQ(tr.p, "heLL");
    // Matches do not overlap: "aa" starts at three places in "aaaa" but counts twice.
    EXPECT_EQ(ufw_str_count("aaaa", "aa"), 2);
    const char* sorted[] = {"ab", "abc", "b"};
    // Both "ab" and "abc" are prefixes of "abcd"; the longer one wins.
    EXPECT_STREQ(ufw_str_prefix_in_sorted("abcd", sorted, 3), "abc");
    EXPECT_EQ(ufw_str_suffix_cmp("a", "abc"), -1);
}

TEST(SupportArrays, SetEraseAndSearch) {
    ufw_array* a = ufw_array_new(sizeof(int), nullptr, nullptr);
    for (int v : {1, 3, 5, 7}) ufw_array_push(a, &v);
    int nine = 9;
    // Index -1 addresses the last element, so the array becomes 1, 3, 5, 9.
    ufw_array_set(a, -1, &nine);
    EXPECT_EQ(*static_cast<int*>(ufw_array_at(a, 3)), 9);
    // The element comes first and the key second. Swapping them would reverse the sign and send
    // both searches the wrong way.
    auto cmp = [](const void* e, const void* k) {
        return *static_cast<const int*>(e) - *static_cast<const int*>(k);
    };
    int key = 5, missing = 4;
    EXPECT_EQ(ufw_array_bsearch(a, &key, cmp), 2);
    EXPECT_EQ(ufw_array_bsearch(a, &missing, cmp), -1);
    // For the absent key 4 the lower bound is index 2, where 5 is the first element not below it;
    // the exact search above reports -1 instead.
    EXPECT_EQ(ufw_array_lower_bound(a, &missing, cmp), 2);
    ufw_array_erase(a, 1, 2);
    EXPECT_EQ(ufw_array_size(a), 2);
    ufw_array_reverse(a);
    EXPECT_EQ(*static_cast<int*>(ufw_array_at(a, 0)), 9);
    ufw_array* c = ufw_array_clone(a);
    EXPECT_EQ(ufw_array_size(c), 2);
    ufw_array_delete(c);
    ufw_array_delete(a);
}

TEST(SupportStringBuffers, AppendEraseAndLength) {
    ufw_strbuf b;
    ufw_strbuf_init(&b);
    ufw_strbuf_append(&b, "hello world");
    ufw_strbuf_erase(&b, 5, 6);
    EXPECT_STREQ(ufw_strbuf_text(&b), "hello");
    // A count running past the end is clamped, and a start beyond the end, as in the next erase,
    // changes nothing.
    ufw_strbuf_erase(&b, 3, 100);
    EXPECT_STREQ(ufw_strbuf_text(&b), "hel");
    ufw_strbuf_erase(&b, 10, 1);
    EXPECT_EQ(b.length, 3u);
    ufw_strbuf_set_length(&b, 1);
    EXPECT_STREQ(ufw_strbuf_text(&b), "h");
    ufw_strbuf_release(&b);
}

TEST(SupportClock, MonotonicSixtyFourBit) {
    int64_t a = ufw_clock_usec();
    int64_t b = ufw_clock_usec();
    EXPECT_LE(a, b);
    // A 32-bit microsecond count would wrap every 71 minutes; the clock keeps its full range.
    EXPECT_EQ(sizeof(ufw_clock_usec()), 8u);
    // The two clocks are read one after the other, so the comparison allows 5 ms between them.
    EXPECT_NEAR(static_cast<double>(ufw_clock_msec()), static_cast<double>(ufw_clock_usec() / 1000),
                5.0);
}

TEST(SupportFiles, WholeFilesPipesAndMappings) {
    std::string path = testing::TempDir() + "speech_whole.bin";
    std::string content(10000, 'q');
    FILE* f = ufw_fopen(path.c_str(), UFW_FILE_WRITE | UFW_FILE_BINARY);
    ASSERT_NE(f, nullptr);
    ufw_fwrite(f, content.data(), 1, content.size());
    ufw_fclose(f);
    ufw_whole_file* whole = ufw_read_whole_file(path.c_str());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::string(whole->data, whole->size), content);
    ufw_whole_file_free(whole);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string fifo = "/dev/fd/" + std::to_string(fds[0]);
    // Nothing reads until the write returns, so this amount must fit in the pipe's buffer or the
    // test would block.
    std::string piped(20000, 'p');
    ASSERT_EQ(write(fds[1], piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
    // The write end has to be closed before reading, since the reader sees end of file only when
    // no writer is left.
    close(fds[1]);
    whole = ufw_read_whole_file(fifo.c_str());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->size, piped.size());
    ufw_whole_file_free(whole);
    close(fds[0]);

    ufw_mapped_file* m = ufw_mmap_whole(path.c_str());
    ASSERT_NE(m, nullptr);
    // The mapped length is rounded up to whole pages, so 10000 bytes need at least 12288; the file
    // info below still reports the exact size.
    EXPECT_EQ(m->length % 4096, 0u);
    EXPECT_EQ(static_cast<const char*>(m->address)[9999], 'q');
    EXPECT_EQ(ufw_munmap_file(m), 0);
    EXPECT_EQ(ufw_mmap_whole("/nonexistent/speech"), nullptr);
    ufw_file_info* info = ufw_file_open_info(path.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->size, 10000);
    EXPECT_EQ(ufw_file_close_info(info), 0);
}

TEST(SupportMemoryDeathTest, OverflowingAllocationEndsTheProcess) {
    // The product is 2^32, which fits a 64-bit size_t but not 32 bits, and the next request is
    // 2^31 bytes. Each runs in a child process, so its exit does not end the test run.
    EXPECT_EXIT(ufw_calloc(0x10000, 0x10000), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(ufw_calloc(static_cast<size_t>(INT32_MAX) + 1, 1), testing::ExitedWithCode(255),
                "");
}

}  // namespace

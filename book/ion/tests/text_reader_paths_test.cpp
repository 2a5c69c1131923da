// The text reader's short path over a whole buffer against its general path over input that
// arrives a byte at a time: every value, field name, annotation, offset, line, column and
// result code must be the same, for hand-picked and for generated texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../fuzz/text_walk_trace.h"
#include "ion_reader.h"
#include "stream_test_support.h"

namespace {

// Reads the same text in two ways, once from a complete buffer and once through a handler that
// gives out single bytes, and compares what the two readers report. Each run is reduced to one
// trace string, so a difference in a value, position or error shows up as unequal strings. The
// traces are compared only with each other: a mistake made by both paths would pass. The field
// name test is the exception, since it uses one reader and checks expected names.
std::string text_reader_paths_text_of(const _ion_string& s) {
    if (s.value == nullptr) return "<none>";
    return std::string(reinterpret_cast<const char*>(s.value), static_cast<size_t>(s.length));
}

std::string trace_buffer(const std::string& text, _ion_reader_options* options) {
    // The copy ends exactly at the last byte of the text, with no terminator for the reader to
    // lean on. Reserving one byte gives an empty text a real address too.
    std::vector<char> input(text.begin(), text.end());
    input.reserve(1);
    _ion_reader* r = nullptr;
    if (ion_reader_open_buffer(&r, input.data(), static_cast<int32_t>(input.size()), options) !=
        ION_OK) {
        return "open failed";
    }
    return ionfuzz::trace_reader(r);
}

std::string trace_trickle(const std::string& text, _ion_reader_options* options) {
    iontest::Source source;
    source.data.assign(text.begin(), text.end());
    // One byte for each handler call means that a token longer than one byte never lies whole in
    // the window, which keeps the reader off any path that needs it to. The source is a local and
    // must outlive the reader that calls it.
    source.chunk = 1;
    _ion_reader* r = nullptr;
    if (ion_reader_open_stream_of_type(&r, &source, iontest::Source::handler, options, 0) !=
        ION_OK) {
        return "open failed";
    }
    return ionfuzz::trace_reader(r);
}

// Both runs get the same options, so limits set by a caller apply to each path. The input is
// printed on a mismatch because traces alone do not show which text failed.
void expect_same(const std::string& text, _ion_reader_options* options = nullptr) {
    EXPECT_EQ(trace_buffer(text, options), trace_trickle(text, options)) << "input: " << text;
}

TEST(TextReaderPaths, HandPickedTextsReadAlike) {
    // Malformed texts are here on purpose. Nothing says which ones should fail, only that both
    // paths must stop with the same code at the same place. Groups of names with 15, 16 and 17
    // bytes and of numbers with 7, 8 and 16 digits sit on either side of lengths where a reader
    // working on blocks of bytes could change its steps.
    const char* const texts[] = {
        "[1,2,3]",
        "[ 1 , -2 ,\n 3\n]\n[]\n[ ]",
        "{\"a\":1,\"b\":\"two\",\"c\":[true,false,null],\"d\":{}}",
        "{a:1, b : two, c:[t, f, n, nan, truex, nullx, falsey], d:{e:{f:[]}}}",
        "[1,]",
        "{a:1,}",
        "[,]",
        "[1 2]",
        "{a 1}",
        "{a:}",
        "{a::b}",
        "{a:b::c}",
        "[a::1, b :: 2]",
        "[a : 1]",
        "{true:1}",
        "{null:1}",
        "{nan:1}",
        "{\"true\":1}",
        "{$10:1, $ion:2, _x:3}",
        "[$ion_1_0, $ion_symbol_table, sym]",
        "[0, -0, 00, 01, -01, 0x1f, 1x, 12.5, 1e3, 1d2, 2007-01-01T, 2007T, 1-2, -]",
        "[1., 1e, 1e+, 1E-5, 1.5d-3, -0.0, 0.5, 00.5, 1.2.3, 1e5e5, 12345678901234567890.5]",
        "[12345678, 123456781234, 1234567812345678, -87654321, 7654321]",
        "[1234567",
        "[12345678",
        "{a:1.5e0, b:-2.25, c:3d0}",
        "[123456789012345678, 1234567890123456789, -123456789012345678, 99999999999999999999]",
        "[\"\", \"x\", \"esc\\\"aped\", \"new\\nline\", \"it's\", \"tab\there\"]",
        "[\"bad\nline\"]",
        "[\"unterminated",
        "[1,",
        "[1",
        "{a:1",
        "{\"a",
        "[1/*c*/,2//x\n,3]",
        "[1,/*c*/2]",
        "[a/*c*/, b //c\n]",
        "[a\r\n,b\r,c]",
        "[1\r\n,2]",
        "(a b [1, 2] {c:d})",
        "[(1 2), {a:(b)}]",
        "[{{aGk=}}, {{\"x\"}}, {a:{{}}}]",
        "[+inf, -inf, nan, null.int, null.struct]",
        "[1]]",
        "[1}",
        "{a:1]",
        "[1)",
        "[x]y]",
        "[\"a\"\"b\"]",
        "['a', '''b''' '''c''', '']",
        "[\xc3\xa9t\xc3\xa9, \"\xc3\xa9\", \"\xff\"]",
        "[\"x\" , \"y\"\n,\"z\"]",
        "{\"k\"\n:\n\"v\"\n}",
        "[a\t,\tb]",
        "[abc\x01]",
        "[1, 2]\n[3]",
        "a::[1, 2]",
        "{\"a\":[1],\"b\":{\"c\":(d)},\"e\":[]}",
        "[{\"a\":{\"b\":[{\"c\":{}}]}}, {\"\":[1]}, {\"a\":{{aGk=}}}, {\"a\":{{\"x\"}}}]",
        "{\"abcdefghijklmno\":[1]}\n{\"abcdefghijklmnop\":[2]}\n{\"abcdefghijklmnopq\":[3]}",
        "{\"a\\\"b\":[1]} {\"\xc3\xa9\":[2]} {\"a\" :[3]} {\"a\": [4]} {\"a\":\n[5]}",
        "{\"a\":[",
        "{\"a\":{",
        "{\"a\":",
        "{\"a\":{}",
        "{\"a\":{\"b\":[1",
        "{\"a\tb\":[1]}",
        "{\"a\":{a:1}, \"b\":[}",
        ("[{\"a\":1}, {\"b\":[2]}, {\"c\":[3]}, {\"d\":4}, {\"e\":{}}, {\"f\":[]}, {\"g\":[]},"
         " {\"h\":[]}, {\"i\":[]}, {\"j\":[]}, {\"k\":[]}, {\"l\":[]}, {\"m\":[]}, {\"n\":[]}]"),
        // Fields after a comma: names around sixteen bytes, each kind of value, near the end.
        "{\"a\":1,\"abcdefghijklmno\":2,\"abcdefghijklmnop\":3,\"abcdefghijklmnopq\":4}",
        ("{\"a\":1,\"b\":\"s\",\"c\":true,\"d\":false,\"e\":null,\"f\":[1],\"g\":{},\"h\":x,"
         "\"i\":1.5,\"j\":2e3,\"k\":(1),\"l\":-0,\"m\":nan,\"n\":{{}},\"o\":'q',\"p\":x::1}"),
        "{\"a\":1,\"b\": 2,\"c\" :3,\"d\":\n4,\"e\\\"f\":5,\"\xc3\xa9\":6,\"g\th\":7,\"\":8}",
        "{\"a\":1,\"b\":",
        "{\"a\":1,\"b\"",
        "{\"a\":1,\"",
        "{\"a\":\"x\",\"b\":\"y\"}",
        "{\"a\":1,\"b\":2}x",
        // Integers after a comma.
        "[1,-1,0,-0,00,-00,01,123456789012345678,-123456789012345678,1234567890123456789]",
        "[1,1.5,2e3,3d1,0x1f,4-5,2007-01-01T,6T,-,-x,- 1,7,]",
        "[1,12345678,1234567812345678,12345678123456781,123456781234567812,9",
        "[1,2",
        "[1,",
        "[\"a\",1,\"b\",2]",
        // Ends right after stepping out.
        "[[1],[2,[3]],{\"a\":{\"b\":[]}},[[[]]]]",
        "{\"a\":[1],\"b\":{\"c\":2}}",
    };
    for (const char* text : texts) expect_same(text);
}

// Field names from a caller's buffer are the reader's own, NUL-terminated text whenever they
// are asked for: before or after the value is read, and inside the container they name
// before its first value.
TEST(TextReaderPaths, FieldNamesAreWholeWhenAskedFor) {
    // The names are 5, 24, 1 and 16 bytes long, and their values cover a number, a list, a string
    // and a struct.
    const std::string text =
        "{\"alpha\":1,\"beta_gamma_delta_epsilon\":[2],\"c\":\"x\",\"sixteen_bytes_ab\":{}}";
    const char* const names[] = {"alpha", "beta_gamma_delta_epsilon", "c", "sixteen_bytes_ab"};
    // The first round asks for the name right after moving to the value. The second asks after
    // reading the string or stepping into the container; the number is left unread in both.
    for (int ask_after : {0, 1}) {
        _ion_reader* r = nullptr;
        ASSERT_EQ(
            ion_reader_open_buffer(&r, text.data(), static_cast<int32_t>(text.size()), nullptr),
            ION_OK);
        ION_TYPE type = tid_none;
        ASSERT_EQ(ion_reader_next(r, &type), ION_OK);
        ASSERT_EQ(ion_reader_step_in(r), ION_OK);
        for (const char* expected : names) {
            ASSERT_EQ(ion_reader_next(r, &type), ION_OK);
            const bool container = type == tid_LIST || type == tid_STRUCT;
            // No value inside the container has been visited yet, so the name must still be that
            // of the container itself.
            if (ask_after && container) {
                ASSERT_EQ(ion_reader_step_in(r), ION_OK);
            } else if (ask_after && type == tid_STRING) {
                _ion_string value;
                ASSERT_EQ(ion_reader_read_string(r, &value), ION_OK);
            }
            _ion_string name = {0, nullptr};
            EXPECT_EQ(ion_reader_get_field_name(r, &name), ION_OK);
            EXPECT_EQ(text_reader_paths_text_of(name), expected);
            if (name.value != nullptr) {
                // The byte after the name must be NUL. In the caller's text that place holds the
                // closing quote, so the reader cannot simply point into the buffer.
                EXPECT_EQ(name.value[name.length], '\0');
                EXPECT_TRUE(name.value < reinterpret_cast<const uint8_t*>(text.data()) ||
                            name.value >=
                                reinterpret_cast<const uint8_t*>(text.data() + text.size()))
                    << "the name is the reader's own copy";
            }
            // Only the result code is checked here, because the test does not fix which id a name
            // gets.
            int32_t sid = -1;
            EXPECT_EQ(ion_reader_get_field_sid(r, &sid), ION_OK);
            // Without stepping back out, the next call would move inside this container instead of
            // on to the next field.
            if (ask_after && container) {
                EXPECT_EQ(ion_reader_step_out(r), ION_OK);
            }
        }
        ion_reader_close(r);
    }
}

TEST(TextReaderPaths, SmallBuffersGiveTheSameFaults) {
    // The values run from one byte to six around a value buffer of 4. The names are 31 and 30
    // bytes long, so the longer one plus a terminator fills the 32-byte name buffer exactly. Each
    // length is tried bare, quoted, and quoted in front of a list.
    _ion_reader_options options{};
    options.value_buffer_size = 4;
    options.field_name_buffer_size = 32;
    expect_same("[1, 12, 123, 1234, -123, abc, abcd, \"abcdef\"]", &options);
    expect_same("{abcdefghijklmnopqrstuvwxyz01234:1}", &options);
    expect_same("{abcdefghijklmnopqrstuvwxyz0123:1}", &options);
    expect_same("{\"abcdefghijklmnopqrstuvwxyz01234\":1}", &options);
    expect_same("{\"abcdefghijklmnopqrstuvwxyz0123\":1}", &options);
    expect_same("{\"abcdefghijklmnopqrstuvwxyz01234\":[1]}", &options);
    expect_same("{\"abcdefghijklmnopqrstuvwxyz0123\":[1]}", &options);
}

// Each kind of field value right after its name, and numbers of every length the short path
// takes or hands on, read alike whole and cut short at every length, so that the end of the
// buffer falls on each byte of the name, the colon and the value.
TEST(TextReaderPaths, FieldValuesCutAnywhereReadAlike) {
    const char* const texts[] = {
        ("{\"abcdefghijklmno\":\"s\",\"abcdefghijklmnop\":-12,\"n\":1.25,\"b\":true,"
         "\"c\":false,\"d\":[1],\"e\":{\"f\":0},\"abcdefghijklmnop\":-123456789012,"
         "\"abcdefghijklmno\":12345678,\"abcdefghijklmnop\":1.2500}"),
        ("{\"a\":1,\"b\":12,\"c\":1234567,\"d\":12345678,\"e\":-123456789,"
         "\"f\":123456789012345,\"g\":1234567890123456,\"h\":0.5,\"i\":-0.125e2,\"j\":7d1}"),
        ("{\"a\":01,\"b\":-,\"c\":-x,\"d\":1.,\"e\":1.5.5,\"f\":2x,\"g\":3-4,"
         "\"h\":truex,\"i\":fals,\"j\":{{}},\"k\":nul}"),
        "[{\"v\":-1},{\"v\":2},{\"v\":-33},{\"v\":444},{\"v\":-5555}]",
    };
    for (const char* text : texts) {
        const std::string whole = text;
        // Each prefix is a test of its own. In the last text, the first seven bytes end at the
        // minus sign of -1, so the number is cut before its first digit.
        for (size_t n = 1; n <= whole.size(); n++) {
            expect_same(whole.substr(0, n));
            // A failed expectation does not end the test by itself, so this stops at the first cut
            // that differs instead of reporting every later one as well.
            if (HasFailure()) return;
        }
    }
}

// Texts put together from pieces that hit every step of both paths, with faults among them.
TEST(TextReaderPaths, GeneratedTextsReadAlike) {
    // Some pieces are valid only in certain places and some, such as "nul" or a lone "+", are near
    // misses of real tokens, so random joins give both good and broken input.
    const char* const pieces[] = {
        "[",        "]",        "{",     "}",         "(",
        ")",        ",",        ":",     "::",        " ",
        "\n",       "\r\n",     "\t",    "/*c*/",     "//c\n",
        "1",        "-7",       "0",     "123456789", "12345678901234567890",
        "1.5",      "2e3",      "0x10",  "true",      "false",
        "null",     "null.int", "nan",   "abc",       "t",
        "nul",      "$9",       "\"s\"", "\"\"",      "\"a\\nb\"",
        "'q'",      "{{}}",     "a::",   "\"k\":",    "k:",
        "\xc3\xa9", "-inf",     "+"};
    // The fixed seed makes a failure repeatable with the same standard library. Another library
    // may map the generator's numbers to the ranges differently and so produce other texts.
    std::mt19937 random(36);
    // Both ends of the range are included, hence the minus one to stay inside the array.
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 24);
    for (int i = 0; i < 3000; i++) {
        // Even rounds open a struct and odd ones a list, so the pieces that follow are read inside
        // a container and not at the top level, at least until one closes it.
        std::string text = i % 2 ? "[" : "{";
        int n = length(random);
        for (int k = 0; k < n; k++) text += pieces[pick(random)];
        // No balance is enforced, so many texts end early or close the wrong container. That is
        // useful here, since faults must match as well.
        expect_same(text);
        if (HasFailure()) return;
    }
}

}  // namespace

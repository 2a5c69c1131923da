// The text writer: the exact text of every kind of value, separators, pretty printing,
// quoting and escapes, and floats that read back exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "ion_helpers.h"
#include "writer_test_support.h"

namespace {

using namespace iontest;

// The body drives a fresh writer and expected is the whole text after its close. The two flags
// come last so that most cases can omit them: a trailing 1 means pretty, a trailing 0, 1 means
// escape without pretty.
struct TextCase {
    const char* name;
    std::function<void(_ion_writer*)> body;
    const char* expected;
    int pretty = 0;
    int escape = 0;
};

// Each suite below names its tests by the name field, so names must be unique within a suite and
// use only letters, digits and underscores, as GoogleTest requires.
class TextOutput : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextOutput, IsExact) {
    const TextCase& c = GetParam();
    EXPECT_EQ(write_text(c.body, c.pretty, c.escape), c.expected);
}

void ints(_ion_writer* w, std::initializer_list<int64_t> values) {
    for (int64_t v : values) ion_writer_write_int64(w, v);
}

// Whatever inside writes lands between the start and the finish, so nested calls give nested
// containers.
void container(_ion_writer* w, ION_TYPE type, const std::function<void()>& inside) {
    ion_writer_start_container(w, type);
    inside();
    ion_writer_finish_container(w);
}

void symbol(_ion_writer* w, const char* text) {
    _ion_string s = str(text);
    ion_writer_write_symbol(w, &s);
}

void string(_ion_writer* w, const char* text) {
    _ion_string s = str(text);
    ion_writer_write_string(w, &s);
}

void writer_text_field(_ion_writer* w, const char* name) {
    _ion_string s = str(name);
    ion_writer_write_field_name(w, &s);
}

// A decQuad keeps the exponent along with the digits, so "0" and "0.0" reach the writer as
// different values.
void decimal(_ion_writer* w, const char* text) {
    decContext ctx;
    decContextDefault(&ctx, DEC_INIT_DECIMAL128);
    decQuad d;
    decQuadFromString(&d, text, &ctx);
    ion_writer_write_decimal(w, &d);
}

// Each piece becomes one append, so a case can choose where the bytes are split. Lengths come from
// strlen, so a piece cannot hold a zero byte.
void lob(_ion_writer* w, ION_TYPE type, std::initializer_list<const char*> pieces) {
    ion_writer_start_lob(w, type);
    for (const char* p : pieces) {
        ion_writer_append_lob(w, reinterpret_cast<uint8_t*>(const_cast<char*>(p)),
                              static_cast<int32_t>(std::strlen(p)));
    }
    ion_writer_finish_lob(w);
}

// Shared by the compact, pretty, handler and copy tests: a change here changes the expected text
// of all four.
void nested_struct(_ion_writer* w) {
    container(w, tid_STRUCT, [&] {
        writer_text_field(w, "a");
        ints(w, {1});
        writer_text_field(w, "b");
        container(w, tid_LIST, [&] { ints(w, {1, 2}); });
    });
}

INSTANTIATE_TEST_SUITE_P(
    Separators, TextOutput,
    ::testing::Values(TextCase{"TopLevelValuesOnLines",
                               [](_ion_writer* w) {
                                   // Compact output puts a newline between top-level scalars and
                                   // none after the last one.
                                   ints(w, {1, 2});
                               },
                               "1\n2"},
                      TextCase{"SpaceAfterTopLevelContainer",
                               [](_ion_writer* w) {
                                   // After a container the top-level separator is a space instead
                                   // of a newline.
                                   container(w, tid_LIST, [&] { ints(w, {1}); });
                                   ints(w, {2});
                               },
                               "[1] 2"},
                      TextCase{"List",
                               [](_ion_writer* w) {
                                   container(w, tid_LIST, [&] { ints(w, {1, 2, 3}); });
                               },
                               "[1,2,3]"},
                      TextCase{"Sexp",
                               [](_ion_writer* w) {
                                   container(w, tid_SEXP, [&] {
                                       symbol(w, "a");
                                       symbol(w, "b");
                                       symbol(w, "c");
                                   });
                               },
                               "(a b c)"},
                      TextCase{"EmptyStruct",
                               [](_ion_writer* w) { container(w, tid_STRUCT, [] {}); }, "{}"},
                      TextCase{"NestedStruct", nested_struct, "{a:1,b:[1,2]}"},
                      TextCase{"PrettyNestedStruct", nested_struct,
                               "{\n  a:1,\n  b:[\n    1,\n    2\n  ]\n}\n", 1},
                      TextCase{"PrettyTopLevel",
                               [](_ion_writer* w) {
                                   // Pretty printing ends each top-level value with a newline, the
                                   // last one included, unlike the compact case above.
                                   ints(w, {1, 2});
                               },
                               "1\n2\n", 1},
                      TextCase{"Annotations",
                               [](_ion_writer* w) {
                                   // Annotations wait in the writer until the next value and come
                                   // out before it in the order they were added.
                                   _ion_string a = str("a"), b = str("b");
                                   ion_writer_add_annotation(w, &a);
                                   ion_writer_add_annotation(w, &b);
                                   ints(w, {5});
                               },
                               "a::b::5"},
                      TextCase{"AnnotationIdsAsText",
                               [](_ion_writer* w) {
                                   // Ids 3 and 4 belong to Ion's system symbols, so their text is
                                   // known without any local table and is written in place of the
                                   // ids.
                                   ion_writer_add_annotation_sid(w, 3);
                                   container(w, tid_STRUCT, [&] {
                                       ion_writer_write_field_sid(w, 4);
                                       ints(w, {1});
                                   });
                               },
                               "$ion_symbol_table::{name:1}"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    SymbolsAndStrings, TextOutput,
    ::testing::Values(TextCase{"KeywordFieldIsQuoted",
                               [](_ion_writer* w) {
                                   container(w, tid_STRUCT, [&] {
                                       // A bare true would read back as a boolean, and a bare x y
                                       // as two tokens, so both names need quotes. Plain names
                                       // such as a in the nested struct go without.
                                       writer_text_field(w, "true");
                                       ints(w, {1});
                                       writer_text_field(w, "x y");
                                       ints(w, {2});
                                   });
                               },
                               "{'true':1,'x y':2}"},
                      TextCase{"SymbolQuoting",
                               [](_ion_writer* w) {
                                   symbol(w, "$10");
                                   // A leading digit, a quote, empty text and a keyword each force
                                   // single quotes. The inner quote is also escaped, and the empty
                                   // symbol becomes '' since it would otherwise leave no trace.
                                   symbol(w, "10a");
                                   symbol(w, "it's");
                                   symbol(w, "");
                                   symbol(w, "nan");
                               },
                               "$10\n'10a'\n'it\\'s'\n''\n'nan'"},
                      TextCase{"Utf8PassesThrough", [](_ion_writer* w) { string(w, "\xC3\xA9"); },
                               "\"\xC3\xA9\""},
                      TextCase{"NonAsciiEscaped",
                               [](_ion_writer* w) {
                                   // The escape is the shortest that holds the code point: two hex
                                   // digits for U+00E9, four for U+20AC, eight for U+1F600. For
                                   // example, C3 A9 decodes to 3 * 64 + 0x29 = 0xE9.
                                   string(w, "\xC3\xA9");
                                   string(w, "\xE2\x82\xAC");
                                   string(w, "\xF0\x9F\x98\x80");
                                   // 0x7F is still ASCII, so it passes unchanged even with
                                   // escaping on.
                                   string(w, "\x7F");
                               },
                               "\"\\xE9\"\n\"\\u20AC\"\n\"\\U0001F600\"\n\"\x7F\"", 0, 1},
                      TextCase{"ControlEscapes",
                               [](_ion_writer* w) { string(w, "a\tb\"c\\d\x01"); },
                               "\"a\\tb\\\"c\\\\d\\x01\""},
                      TextCase{"SingleQuoteInStringIsPlain",
                               [](_ion_writer* w) { string(w, "it's"); }, "\"it's\""},
                      TextCase{"SymbolIds",
                               [](_ion_writer* w) {
                                   ion_writer_write_symbol_sid(w, 4);
                                   // An id with no known text is written as $99 rather than
                                   // refused.
                                   ion_writer_write_symbol_sid(w, 99);
                               },
                               "name\n$99"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Lobs, TextOutput,
    ::testing::Values(TextCase{"Clob",
                               [](_ion_writer* w) {
                                   // A clob holds bytes, not characters, so 0xFF is escaped as
                                   // \xFF without any UTF-8 decoding. The length is passed apart
                                   // from the data, so the leading zero byte does not end it.
                                   uint8_t b[] = {0x00, 0x41, 0x22, 0xFF, 0x27};
                                   ion_writer_write_clob(w, b, 5);
                               },
                               "{{\"\\0A\\\"\\xFF'\"}}"},
                      TextCase{"EmptyClob",
                               [](_ion_writer* w) {
                                   uint8_t b = 0;
                                   ion_writer_write_clob(w, &b, 0);
                               },
                               "{{\"\"}}"},
                      TextCase{"Blobs",
                               [](_ion_writer* w) {
                                   // The three lengths cover each base64 ending: 3 bytes fill a
                                   // group, 2 leave one padding sign and 1 leaves two.
                                   uint8_t man[] = {'M', 'a', 'n'};
                                   ion_writer_write_blob(w, man, 3);
                                   ion_writer_write_blob(w, man, 2);
                                   ion_writer_write_blob(w, man, 1);
                               },
                               "{{TWFu}}\n{{TWE=}}\n{{TQ==}}"},
                      TextCase{"BlobInPieces",
                               [](_ion_writer* w) {
                                   // Bytes short of a full group must be carried over to the next
                                   // append, and padding may come only at the finish. Padding "M"
                                   // on its own would put TQ== in the middle of the first blob.
                                   // Lobs written in pieces are also followed by a space, where
                                   // whole blobs are followed by a newline.
                                   lob(w, tid_BLOB, {"M", "an"});
                                   lob(w, tid_BLOB, {"M", "a", "n"});
                                   lob(w, tid_BLOB, {"Ma"});
                               },
                               "{{TWFu}} {{TWFu}} {{TWE=}}"},
                      TextCase{"ClobInPieces",
                               [](_ion_writer* w) {
                                   lob(w, tid_CLOB, {"a\n", "b"});
                               },
                               "{{\"a\\nb\"}}"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Numbers, TextOutput,
    ::testing::Values(
        TextCase{"Ints",
                 [](_ion_writer* w) {
                     // INT64_MIN is the edge case: its magnitude, 9223372036854775808, does not
                     // fit in an int64_t, so it cannot simply be negated and printed.
                     ints(w, {0, -7, INT64_MIN, INT64_MAX});
                 },
                 "0\n-7\n-9223372036854775808\n9223372036854775807"},
        TextCase{"Floats",
                 [](_ion_writer* w) {
                     // Each finite float carries an exponent, even e+0, because in Ion text 1.5
                     // without one would be a decimal and 100000 an int. Negative zero keeps its
                     // sign.
                     for (double d : {0.1, 100000.0, 1234567.0, 1.5, 1e20, -0.0, 0.0, 1e-7})
                         ion_writer_write_double(w, d);
                 },
                 "0.1e+0\n100000e+0\n1234567e+0\n1.5e+0\n1e+20\n-0e0\n0e0\n1e-07"},
        TextCase{"SpecialFloats",
                 [](_ion_writer* w) {
                     ion_writer_write_double(w, NAN);
                     ion_writer_write_double(w, INFINITY);
                     ion_writer_write_double(w, -INFINITY);
                 },
                 "nan\n+inf\n-inf"},
        TextCase{"Decimals",
                 [](_ion_writer* w) {
                     // A decimal without a point gets d+0, since a bare 123 would read back as an
                     // int. With a point, as in 0.0 and 1.23, the text is already a decimal and
                     // needs no exponent.
                     for (const char* d : {"0", "0.0", "123", "1.23", "1.23E+5", "-0", "-Inf"})
                         decimal(w, d);
                 },
                 "0d+0\n0.0\n123d+0\n1.23\n1.23d+5\n-0d+0\n-inf"},
        TextCase{"BigInt",
                 [](_ion_writer* w) {
                     _ion_int big;
                     ion_int_init(&big, nullptr);
                     // 31 counts the sign and the 30 digits. The value is far outside the int64_t
                     // range, so it has to go through an _ion_int.
                     ion_int_from_chars(&big, "-123456789012345678901234567890", 31);
                     ion_writer_write_ion_int(w, &big);
                     ion_int_free(&big);
                 },
                 "-123456789012345678901234567890"},
        TextCase{"Timestamp",
                 [](_ion_writer* w) {
                     _ion_timestamp ts;
                     ion_timestamp_for_second(&ts, 2024, 2, 29, 23, 59, 58);
                     // The offset is in minutes: -90 prints as -01:30. The clock fields come out
                     // as they were set, so setting the offset does not shift them.
                     ion_timestamp_set_local_offset(&ts, -90);
                     ion_writer_write_timestamp(w, &ts);
                     ion_writer_write_timestamp(w, nullptr);
                 },
                 "2024-02-29T23:59:58-01:30\nnull.timestamp"},
        TextCase{"NullsAndBools",
                 [](_ion_writer* w) {
                     ion_writer_write_null(w);
                     ion_writer_write_typed_null(w, tid_SEXP);
                     ion_writer_write_bool(w, 1);
                     ion_writer_write_bool(w, 0);
                     // A null pointer gives a null of the method's own type, not the plain null
                     // that ion_writer_write_null gives.
                     ion_writer_write_string(w, nullptr);
                 },
                 "null\nnull.sexp\ntrue\nfalse\nnull.string"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(TextWriter, FloatsReadBackExactly) {
    // The fixed seed makes every run test the same values, so a failure can be repeated.
    std::mt19937_64 random(42);
    Output out(text_options());
    std::vector<double> values;
    for (int i = 0; i < 2000; i++) {
        // Random bit patterns spread over the whole exponent range, very small and very large
        // magnitudes included, which random decimal numbers would rarely reach.
        uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof(d));
        // NaN and the infinities are left out: a NaN never equals itself, so the comparison below
        // could not hold. The list may therefore end up shorter than 2000.
        if (!std::isfinite(d)) continue;
        values.push_back(d);
        ASSERT_EQ(ion_writer_write_double(out.writer, d), ION_OK);
    }
    std::string text = out.finish_text();
    // Points into text, which must stay unchanged while the loop runs. strtod skips leading white
    // space, so the newlines between values need no handling.
    const char* at = text.c_str();
    for (double expected : values) {
        char* end = nullptr;
        double got = std::strtod(at, &end);
        // If nothing was parsed, the position would not advance and every later comparison would
        // be against the wrong text, so the test stops here.
        ASSERT_NE(end, at);
        EXPECT_EQ(got, expected);
        // Needed beside the equality check because -0.0 == 0.0 holds.
        EXPECT_TRUE(std::signbit(got) == std::signbit(expected));
        at = end;
    }
}

// Long blobs are encoded in runs of many groups: every group of every run arrives whole,
// the runs' seams included, whether the bytes come at once or in pieces.
TEST(TextWriter, LongBlobsEncodeEveryGroup) {
    // 189, 192, 195 and 384 are whole numbers of 3-byte groups, while 190 and 1000 leave one byte
    // over.
    for (int length : {189, 190, 192, 195, 384, 1000}) {
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        for (int i = 0; i < length; i++)
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
        // Holds the full groups only. A leftover byte and its padding are not part of the
        // comparison.
        std::string groups;
        for (int i = 0; i + 3 <= length; i += 3) {
            // The first bytes are 0, 7 and 14, which make 0x00070E. Cut into 6-bit parts this is
            // 0, 0, 28, 14, or AAcO.
            int triple = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
            for (int shift : {18, 12, 6, 0}) groups += _Ion_base64_chars[(triple >> shift) & 0x3F];
        }
        Output out(text_options());
        ASSERT_EQ(ion_writer_write_blob(out.writer, bytes.data(), length), ION_OK);
        ASSERT_EQ(ion_writer_start_lob(out.writer, tid_BLOB), ION_OK);
        // 97 is 32 groups and one byte, so the pieces end inside a group: one byte is pending
        // after the first 97, two after 194.
        for (int at = 0; at < length; at += 97) {
            // The last piece is whatever remains, for example 92 bytes of 189.
            int n = length - at < 97 ? length - at : 97;
            ASSERT_EQ(ion_writer_append_lob(out.writer, bytes.data() + at, n), ION_OK);
        }
        ASSERT_EQ(ion_writer_finish_lob(out.writer), ION_OK);
        std::string text = out.finish_text();
        // Braces are not in the base64 alphabet, so the next "{{" after the first can only be the
        // start of the second blob.
        size_t first = text.find("{{"), second = text.find("{{", first + 2);
        ASSERT_NE(second, std::string::npos) << length;
        EXPECT_EQ(text.substr(first + 2, groups.size()), groups) << length;
        EXPECT_EQ(text.substr(second + 2, groups.size()), groups) << length;
    }
}

TEST(TextWriter, NestingBeyondTheTempBufferFailsWithNoMemory) {
    Output out(text_options());
    for (int i = 0; i < 80; i++)
        ASSERT_EQ(ion_writer_start_container(out.writer, tid_LIST), ION_OK);
    // The refused start must leave the writer as it was: the 80 finishes below succeed, and the
    // text holds exactly 80 opening brackets.
    EXPECT_EQ(ion_writer_start_container(out.writer, tid_LIST), ION_ERR_NO_MEMORY);
    for (int i = 0; i < 80; i++) ASSERT_EQ(ion_writer_finish_container(out.writer), ION_OK);
    EXPECT_EQ(out.finish_text(), std::string(80, '[') + std::string(80, ']'));
}

TEST(TextWriter, FlushOrCloseWithOpenContainerIsAStateError) {
    Output out(text_options());
    ASSERT_EQ(ion_writer_start_container(out.writer, tid_STRUCT), ION_OK);
    EXPECT_EQ(ion_writer_flush(out.writer, nullptr), ION_ERR_INVALID_STATE);
    Bytes bytes;
    // Calls close() directly because finish() would expect success. The refused flush left the
    // struct open, so closing fails for the same reason.
    EXPECT_EQ(out.close(&bytes), ION_ERR_INVALID_STATE);
}

TEST(TextWriter, ValueInsideAnOpenLobIsRefused) {
    Output out(text_options());
    ASSERT_EQ(ion_writer_start_lob(out.writer, tid_CLOB), ION_OK);
    EXPECT_EQ(ion_writer_write_int64(out.writer, 1), ION_ERR_INVALID_STATE);
    // An open lob is not a container: only ion_writer_finish_lob ends it. Both refused calls leave
    // no trace, as the empty clob below shows.
    EXPECT_EQ(ion_writer_finish_container(out.writer), ION_ERR_INVALID_STATE);
    ASSERT_EQ(ion_writer_finish_lob(out.writer), ION_OK);
    EXPECT_EQ(out.finish_text(), "{{\"\"}}");
}

TEST(TextWriter, InvalidUtf8InAnEscapedStringFails) {
    // Escaping is switched on because it has to decode each code point, and that is where
    // malformed bytes come to light.
    Output out(text_options(0, 1));
    // E2 announces a three-byte sequence, but the string ends after two.
    _ion_string cut = str("\xE2\x82");
    EXPECT_EQ(ion_writer_write_string(out.writer, &cut), ION_ERR_INVALID_UNICODE);
    // These bytes are complete in form but decode to U+D800, a surrogate, which UTF-8 does not
    // allow.
    _ion_string surrogate = str("\xED\xA0\x80");
    EXPECT_EQ(ion_writer_write_string(out.writer, &surrogate), ION_ERR_INVALID_UNICODE);
}

TEST(TextWriter, PoolMemoryIsNotUsedAfterAFlush) {
    Output out(text_options());
    _ion_string kept = str("kept"), made = str("made");
    int32_t sid = 0;
    ASSERT_EQ(ion_writer_make_symbol(out.writer, &made, &sid), ION_OK);
    // Ion's system symbols take ids 1 to 9, so the first local symbol gets 10.
    ASSERT_EQ(sid, 10);
    // No value follows before the flush, so this annotation is still pending when the flush
    // happens and must survive it.
    ASSERT_EQ(ion_writer_add_annotation(out.writer, &kept), ION_OK);
    ASSERT_EQ(ion_writer_flush(out.writer, nullptr), ION_OK);
    // The annotation moved into the new pool; the table made in the old one is gone.
    ASSERT_EQ(ion_writer_write_symbol_sid(out.writer, 10), ION_OK);
    // Were the old table still in use, id 10 would print as made.
    EXPECT_EQ(out.finish_text(), "kept::$10");
}

TEST(TextWriter, WritesThroughAHandler) {
    // The writer fills the window and calls the handler when it needs room. The handler takes the
    // bytes up to curr, then offers the same window again, so it must copy them before resetting
    // curr and limit.
    struct Sink {
        std::string out;
        // Three bytes are far fewer than the 13 characters written, so the output has to cross the
        // window's end several times, also between the parts of a value.
        uint8_t window[3];
        static ion_error_code handler(_ion_user_stream* us) {
            auto* self = static_cast<Sink*>(us->handler_state);
            // On the first call there is no window yet and nothing to collect.
            if (us->curr != nullptr)
                self->out.append(reinterpret_cast<char*>(self->window),
                                 reinterpret_cast<char*>(us->curr));
            us->curr = self->window;
            us->limit = self->window + sizeof(self->window);
            return ION_OK;
        }
    } sink;
    _ion_writer* w = nullptr;
    ASSERT_EQ(ion_writer_open_stream(&w, Sink::handler, &sink, nullptr), ION_OK);
    nested_struct(w);
    // The output is compared only after the close, since bytes may still wait in a partly filled
    // window until then: 13 characters leave one over after four full windows.
    ASSERT_EQ(ion_writer_close(w), ION_OK);
    EXPECT_EQ(sink.out, "{a:1,b:[1,2]}");
}

TEST(TextWriter, CopiesBinaryInputAsText) {
    // Binary Ion stores field names, annotations and symbols as ids into a symbol table, so the
    // copy must turn them back into text and decide on quotes afresh, as for 'x y'.
    Bytes binary = write_binary([](_ion_writer* w) {
        _ion_string ann = str("style");
        ion_writer_add_annotation(w, &ann);
        nested_struct(w);
        symbol(w, "x y");
    });
    Input in(binary);
    Output out(text_options());
    ASSERT_EQ(ion_writer_write_all_values(out.writer, in.reader), ION_OK);
    EXPECT_EQ(out.finish_text(), "style::{a:1,b:[1,2]} 'x y'");
}

}  // namespace

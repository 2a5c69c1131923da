// The reader interface over Ion text: values, containers, annotations, field names, symbol
// tables, skipping, partial reads, and equal results for the same values given in binary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "decquad.h"
#include "ion_alloc.h"
#include "ion_catalog.h"
#include "ion_helpers.h"
#include "ion_reader.h"
#include "ion_symbol_table.h"
#include "ion_timestamp.h"
#include "stream_test_support.h"

namespace {

// Gives the Ion spelling of a type, used after "null." for typed nulls and as the prefix of clobs
// and blobs. Any type without a case here, such as tid_none or tid_EOF, comes out as "?", so an
// unexpected type shows up in the compared line instead of passing unnoticed.
std::string type_name(ION_TYPE t) {
    switch (t) {
        case tid_NULL:
            return "null";
        case tid_BOOL:
            return "bool";
        case tid_INT:
            return "int";
        case tid_FLOAT:
            return "float";
        case tid_DECIMAL:
            return "decimal";
        case tid_TIMESTAMP:
            return "timestamp";
        case tid_SYMBOL:
            return "symbol";
        case tid_STRING:
            return "string";
        case tid_CLOB:
            return "clob";
        case tid_BLOB:
            return "blob";
        case tid_STRUCT:
            return "struct";
        case tid_LIST:
            return "list";
        case tid_SEXP:
            return "sexp";
        default:
            return "?";
    }
}

std::string text_reader_text_of(const _ion_string& s) {
    return s.value == nullptr ? "<none>" : std::string(reinterpret_cast<char*>(s.value), s.length);
}

// Two lowercase digits for each byte, high half first: the byte 0x0A gives "0a". The fixed width
// keeps zero bytes visible, as in the clob case that expects "636c0062".
std::string text_reader_hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// One scalar as text; any failure is "!<code>".
ion_error_code scalar(_ion_reader* r, ION_TYPE type, std::string* out) {
    ion_error_code err = ION_OK;
    switch (type) {
        case tid_BOOL: {
            int v = 0;
            err = ion_reader_read_bool(r, &v);
            *out = v ? "true" : "false";
            break;
        }
        case tid_INT: {
            int64_t v = 0;
            err = ion_reader_read_int64(r, &v);
            *out = std::to_string(v);
            break;
        }
        case tid_FLOAT: {
            double v = 0;
            err = ion_reader_read_double(r, &v);
            // Seventeen significant digits are enough to tell any two doubles apart. The trailing
            // e marks a float, as the d below marks a decimal, so 1.5e0 prints as "1.5e" and 1.5
            // as "1.5d", and a value read as the wrong one of the two types cannot compare equal.
            char b[40];
            std::snprintf(b, sizeof b, "%.17ge", v);
            *out = b;
            break;
        }
        case tid_DECIMAL: {
            decQuad v;
            err = ion_reader_read_decimal(r, &v);
            char b[DECQUAD_String];
            // The text is made after a successful read and not otherwise, because v holds nothing
            // defined when the read fails.
            if (err == ION_OK) *out = std::string(decQuadToString(&v, b)) + "d";
            break;
        }
        case tid_TIMESTAMP: {
            _ion_timestamp v;
            err = ion_reader_read_timestamp(r, &v);
            char b[64];
            int n = 0;
            decContext ctx;
            decContextDefault(&ctx, DEC_INIT_DECQUAD);
            if (err == ION_OK) err = ion_timestamp_to_string(&v, b, sizeof b, &n, &ctx);
            if (err == ION_OK) *out = std::string(b, n);
            break;
        }
        case tid_SYMBOL:
        case tid_STRING: {
            _ion_string s = {0, nullptr};
            err = ion_reader_read_string(r, &s);
            if (err != ION_OK) break;
            *out = (type == tid_SYMBOL ? "'" : "\"") + text_reader_text_of(s) +
                   (type == tid_SYMBOL ? "'" : "\"");
            break;
        }
        case tid_CLOB:
        case tid_BLOB: {
            int32_t size = 0;
            err = ion_reader_get_lob_size(r, &size);
            if (err != ION_OK) break;
            // The extra byte keeps data() a real address for an empty lob such as {{ }}. The read
            // below is still offered size and not size + 1, so the lob has to fit its own reported
            // length exactly.
            std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
            int32_t n = 0;
            err = ion_reader_read_lob_bytes(r, reinterpret_cast<char*>(bytes.data()), size, &n);
            // Cut to the bytes actually delivered, which also drops the extra one, so a short
            // delivery shows up as missing hex digits.
            bytes.resize(static_cast<size_t>(n));
            *out = type_name(type) + ":" + text_reader_hex(bytes);
            break;
        }
        default:
            *out = "?";
    }
    return err;
}

// Walks every value of the input into one line; stops at the first failure with "!<code>".
std::string text_reader_walk(_ion_reader* r, int depth = 0) {
    std::string out;
    for (;;) {
        ION_TYPE type = tid_none;
        ion_error_code err = ion_reader_next(r, &type);
        if (err != ION_OK) return out + "!" + std::to_string(err);
        if (type == tid_EOF) return out;
        // The space goes in front of each value but the first, so an empty container prints as
        // "[]" and a failure code stands directly after the last good value, as in "[1!22".
        if (!out.empty()) out += " ";
        _ion_string field;
        // Field names are asked for below the top level alone. Inside a list or sexp the name's
        // value is null and no prefix is written.
        if (depth > 0 && ion_reader_get_field_name(r, &field) == ION_OK && field.value != nullptr) {
            out += text_reader_text_of(field) + ":";
        }
        // Twelve slots are more than a reader with default options fills: the malformed cases show
        // that eleven annotations are already refused. A test that raises the limit has to enlarge
        // this array too.
        _ion_string names[12];
        int32_t count = 0;
        err = ion_reader_get_annotations(r, names, 12, &count);
        if (err != ION_OK) return out + "!" + std::to_string(err);
        for (int32_t i = 0; i < count; i++) out += text_reader_text_of(names[i]) + "::";
        int is_null = 0;
        ion_reader_is_null(r, &is_null);
        // Nulls have to be handled before both branches below. A null container such as
        // null.struct has nothing to step into, and reading a null scalar as a value gives an
        // error.
        if (is_null) {
            out += "null." + type_name(type);
            continue;
        }
        if (type == tid_LIST || type == tid_SEXP || type == tid_STRUCT) {
            const char* brackets = type == tid_LIST ? "[]" : type == tid_SEXP ? "()" : "{}";
            err = ion_reader_step_in(r);
            if (err != ION_OK) return out + "!" + std::to_string(err);
            std::string inner = text_reader_walk(r, depth + 1);
            out += brackets[0] + inner;
            // An exclamation mark in the inner text means that the walk below failed. The text
            // goes back up without the closing bracket and without stepping out, so "[1 2]" ends
            // as "[1!22" and shows how far the reader came. For the same reason, test values
            // inside containers must not contain that character themselves.
            if (inner.find('!') != std::string::npos) return out;
            out += brackets[1];
            err = ion_reader_step_out(r);
            if (err != ION_OK) return out + "!" + std::to_string(err);
            continue;
        }
        std::string v;
        err = scalar(r, type, &v);
        if (err != ION_OK) return out + "!" + std::to_string(err);
        out += v;
    }
}

// Holds one reader together with the bytes it was opened on. Each open closes the reader before it
// and then replaces the bytes, so a test can open many texts in turn, and the last reader is
// closed on the way out even when an ASSERT leaves the test early.
class TextReader : public ::testing::Test {
  protected:
    void TearDown() override { close(); }
    // Can be called at any time and more than once, since the pointer is cleared afterwards. The
    // check is an EXPECT, so the pointer is cleared even when closing reports an error and the
    // same reader is not closed twice.
    void close() {
        if (reader_ != nullptr) {
            EXPECT_EQ(ion_reader_close(reader_), ION_OK);
        }
        reader_ = nullptr;
    }
    ion_error_code open(const std::string& text, _ion_reader_options* options = nullptr) {
        // The old reader goes first because input_, which it was opened on, is overwritten on the
        // next line.
        close();
        input_.assign(text.begin(), text.end());
        // An empty text would otherwise leave the vector without storage and data() possibly null.
        // With one byte reserved, the empty case tests empty input and not a null buffer. For
        // longer texts the call does nothing.
        input_.reserve(1);
        return ion_reader_open_buffer(&reader_, input_.data(), static_cast<int32_t>(input_.size()),
                                      options);
    }
    std::string read_all(const std::string& text, _ion_reader_options* options = nullptr) {
        ion_error_code err = open(text, options);
        // The word "open" separates a failure to open from a failure on the first value, which
        // gives just "!" and the code.
        if (err != ION_OK) return "open !" + std::to_string(err);
        return text_reader_walk(reader_);
    }
    // For steps that have to succeed. A failure is recorded and the type stays as the reader left
    // it, but the test goes on; tests that expect an error call ion_reader_next themselves.
    ION_TYPE next() {
        ION_TYPE t = tid_none;
        EXPECT_EQ(ion_reader_next(reader_, &t), ION_OK);
        return t;
    }
    // The id of the current symbol, 0 when its text is in none of the reader's tables. The -1 set
    // beforehand shows a call that wrote nothing.
    int32_t symbol_sid() {
        int32_t sid = -1;
        EXPECT_EQ(ion_reader_read_symbol_sid(reader_, &sid), ION_OK);
        return sid;
    }

    std::vector<char> input_;
    _ion_reader* reader_ = nullptr;
};

TEST_F(TextReader, ValuesOfEveryType) {
    // Several pairs differ in one detail. Adjacent long strings join to "ab", while a comment
    // between them keeps two strings. A bare $ion_1_0 is taken as a version marker and vanishes,
    // while a quoted or annotated one is an ordinary symbol. A comma before the closing bracket of
    // a list adds no value.
    struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"1 -2 0x1F -0x10 0", "1 -2 31 -16 0"},
        {"true false", "true false"},
        {"null null.null null.int null.struct null.blob",
         "null.null null.null null.int null.struct null.blob"},
        {"1.5 -0.0 1d2 2.50", "1.5d -0.0d 1E+2d 2.50d"},
        {"1.5e0 -inf +inf", "1.5e -infe infe"},
        {"abc 'a b' '$ion_1_0' $x_9", "'abc' 'a b' '$ion_1_0' '$x_9'"},
        {"\"hi\\n\\u00e9\" \"\"", "\"hi\n\xc3\xa9\" \"\""},
        {"'''a''' '''b'''", "\"ab\""},
        {"'''a''' /* gap */ '''b'''", "\"a\" \"b\""},
        {"2007-01-01T12:30Z 2007T 2007-02-03", "2007-01-01T12:30Z 2007T 2007-02-03"},
        {"{{aGVsbG8=}} {{ }} {{\"cl\\x00b\"}}", "blob:68656c6c6f blob: clob:636c0062"},
        {"{{'''ab''' '''c'''}}", "clob:616263"},
        {"[1,2,] () {}", "[1 2] () {}"},
        {"{a:1,b:[x],'c d':\"e\", \"f\":g}", "{a:1 b:['x'] c d:\"e\" f:'g'}"},
        {"(a + b) [a, +]", "('a' '+' 'b') ['a' '+']"},
        {"a::b::1 {f:c::2}", "a::b::1 {f:c::2}"},
        {"1 /* c */ 2 // to the end\n3", "1 2 3"},
        {"x::$ion_1_0 $ion_1_0 y", "x::'$ion_1_0' 'y'"},
        {"[[[[]]]]", "[[[[]]]]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_all(c.text), c.expected) << c.text;
    }
}

TEST_F(TextReader, MalformedInputGivesAnError) {
    // The text before "!" pins down where the fault is noticed. In "[1 2]" the 1 is delivered and
    // the missing comma fails the next step, giving "[1!22", where 22 is ION_ERR_INVALID_TOKEN. In
    // "{a:}" the field name is not printed, because the step that would have brought its value
    // fails. Containers and quoted strings cut off by the end of the input give 20.
    struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[1 2]", "[1!22"},
        {"[,1]", "[!22"},
        {"{a:1 b:2}", "{a:1!22"},
        {"[a + b]", "['a'!22"},
        {"[1,)", "[1!22"},
        {")", "!22"},
        {"1 ]", "1!22"},
        {"a::]", "!22"},
        {"{a:}", "{!22"},
        {"[:]", "[!22"},
        {"a::b::c::d::e::f::g::h::i::j::k::1", "!6"},
        {"''", "!24"},
        {"{1:2}", "{!33"},
        {"{a 1}", "{!33"},
        {"[1", "[1!20"},
        {"{a:1", "{a:1!20"},
        {"\"abc", "!20"},
        {"007", "!52"},
        {"null.in", "!14"},
        {"2007-01-01T12:30", "!10"},
        {"{{aGVsbG8}}", "!17"},
        {"\"a\\qb\"", "!21"},
        {"\"a\nb\"", "!51"},
        {"1e", "!22"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_all(c.text), c.expected) << c.text;
    }
}

TEST_F(TextReader, AFailedNextStaysFailed) {
    ASSERT_EQ(open("[,1] 2"), ION_OK);
    ASSERT_EQ(next(), tid_LIST);
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    ION_TYPE t = tid_none;
    EXPECT_EQ(ion_reader_next(reader_, &t), ION_ERR_INVALID_TOKEN);
    // The first call reports the cause, and later ones report the state. The reader does not pick
    // up again at the 1 after the stray comma, nor does it still offer a type.
    EXPECT_EQ(ion_reader_next(reader_, &t), ION_ERR_INVALID_STATE);
    EXPECT_EQ(ion_reader_get_type(reader_, &t), ION_ERR_INVALID_STATE);
}

TEST_F(TextReader, Int64AcceptsExactlyItsRange) {
    // The range is lopsided, so the sign has to count before the limit is checked:
    // 9223372036854775808 overflows, but with a minus sign it is INT64_MIN, and the same holds for
    // 0x8000000000000000. The last two texts are typed as integers by the step to them, and their
    // fault is found when the value is read.
    struct {
        const char* text;
        ion_error_code err;
        int64_t value;
    } cases[] = {
        {"9223372036854775807", ION_OK, INT64_MAX},
        {"9223372036854775808", ION_ERR_NUMERIC_OVERFLOW, 0},
        {"-9223372036854775807", ION_OK, -INT64_MAX},
        {"-9223372036854775808", ION_OK, INT64_MIN},
        {"-9223372036854775809", ION_ERR_NUMERIC_OVERFLOW, 0},
        {"0x7FFFFFFFFFFFFFFF", ION_OK, INT64_MAX},
        {"0x8000000000000000", ION_ERR_NUMERIC_OVERFLOW, 0},
        {"-0x8000000000000000", ION_OK, INT64_MIN},
        {"-0x8000000000000001", ION_ERR_NUMERIC_OVERFLOW, 0},
        {"-0x10", ION_OK, -16},
        {"99999999999999999999999", ION_ERR_NUMERIC_OVERFLOW, 0},
        {"1x1F", ION_ERR_INVALID_TOKEN, 0},
        {"0x", ION_ERR_INVALID_TOKEN, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(open(c.text), ION_OK);
        ASSERT_EQ(next(), tid_INT) << c.text;
        // A value that no case expects, so the second check proves that a failed read leaves the
        // caller's variable alone.
        int64_t v = 12345;
        EXPECT_EQ(ion_reader_read_int64(reader_, &v), c.err) << c.text;
        EXPECT_EQ(v, c.err == ION_OK ? c.value : 12345) << c.text;
    }
}

TEST_F(TextReader, Int32AndArbitraryPrecision) {
    ASSERT_EQ(open("2147483648 -2147483648 123456789012345678901234567890 -0xFFFFFFFFFFFFFFFFFF"),
              ION_OK);
    int32_t v = 0;
    next();
    // 2147483648 is one more than INT32_MAX. The overflow does not use the value up: the read_int
    // call below is made on the same value and overflows again.
    EXPECT_EQ(ion_reader_read_int32(reader_, &v), ION_ERR_NUMERIC_OVERFLOW);
    int w = 0;
    EXPECT_EQ(ion_reader_read_int(reader_, &w), ION_ERR_NUMERIC_OVERFLOW);
    next();
    EXPECT_EQ(ion_reader_read_int32(reader_, &v), ION_OK);
    EXPECT_EQ(v, INT32_MIN);
    // The second number is -(2^72 - 1), the value of eighteen hex digits F, so hexadecimal input
    // past 64 bits is covered along with decimal.
    const char* big[] = {"123456789012345678901234567890", "-4722366482869645213695"};
    for (const char* expected : big) {
        next();
        ASSERT_EQ(_ion_reader_read_mixed_int_helper(reader_), ION_OK);
        // The helper leaves its result in the reader and not in an argument. The flag says which
        // field holds it: int_cache_big when it is 1, int_cache_value when it is 0.
        EXPECT_EQ(reader_->int_cache_is_big, 1);
        char text[64];
        int32_t n = 0;
        ASSERT_EQ(ion_int_to_char(&reader_->int_cache_big, text, sizeof text, &n), ION_OK);
        EXPECT_EQ(std::string(text, n), expected);
    }
}

TEST_F(TextReader, MixedIntegersTakeTheSmallPathWhenTheyFit) {
    // Both numbers have sixteen hex digits, but the limit is the signed range and not the digit
    // count. The first is exactly INT64_MIN and stays small; the second is 2^64 - 1, which needs
    // the big form although it would fit 64 unsigned bits.
    ASSERT_EQ(open("-0x8000000000000000 0xFFFFFFFFFFFFFFFF"), ION_OK);
    next();
    ASSERT_EQ(_ion_reader_read_mixed_int_helper(reader_), ION_OK);
    EXPECT_EQ(reader_->int_cache_is_big, 0);
    EXPECT_EQ(reader_->int_cache_value, INT64_MIN);
    next();
    ASSERT_EQ(_ion_reader_read_mixed_int_helper(reader_), ION_OK);
    EXPECT_EQ(reader_->int_cache_is_big, 1);
}

// Every decimal reads to the very bytes decNumber makes of its text (with its exponent
// letter as e), and fails where decNumber cannot read it without loss: coefficients short and
// long, signs, zeros, fractions, exponents at and past the ends of the range.
TEST_F(TextReader, DecimalsReadAsDecNumberReadsThem) {
    std::vector<std::string> texts;
    // Each n gives four shapes. For 7 they are "7.", "-7000.5", "7000000.000000001" and
    // "0.7000000000000d-493", so the coefficient grows from one digit to eighteen while sign,
    // point and exponent vary.
    for (int n = 1; n < 1000; n++) {
        const std::string digits = std::to_string(n);
        texts.push_back(digits + ".");
        texts.push_back("-" + digits + "000.5");
        texts.push_back(digits + "000000.000000001");
        texts.push_back("0." + digits + "000000000000d" + std::to_string(n - 500));
    }
    // A decQuad holds 34 digits and exponents from -6176 to 6111, and these texts sit on and just
    // past those edges. 1d6112 can still be held exactly, as 10 with exponent 6111, while 1d-6177
    // cannot. Each piece but the last ends in a space, without which two numbers would run
    // together into one.
    std::istringstream fixed(
        "0. -0. 0.0 -0.000 0d0 0d-6176 0d-6177 1d6111 1d6112 1d-6176 1d-6177 -1.5D+3 1.5d-0 1d+0 "
        "12.34d9999 1.2d10000 1.d2 123456789012345678. 1234567890123456789. 12345678.9012345678 "
        "0.123456789012345678 0.1234567890123456789 999999999999999999d-6193 "
        "1.000000000000000000000000000000000 9999999999999999999999999999999999. "
        "99999999999999999999999999999999999.");
    for (std::string text; fixed >> text;) texts.push_back(text);
    // The seed is fixed and the standard defines this generator's output, so a failing text comes
    // up again on every run.
    std::mt19937_64 random(7);
    for (int i = 0; i < 3000; i++) {
        std::string digits = std::to_string(random() % 1000000000000000000ULL);
        // Keeps between one digit and all of them, so short coefficients turn up as often as long
        // ones. The point may then fall before the first digit or after the last.
        digits.resize(1 + random() % digits.size());
        const size_t point = random() % (digits.size() + 1);
        std::string text =
            (random() % 2 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point);
        // Ion needs a digit before the point. A split at 0 turns ".482" into "0.482" and "-.482"
        // into "-0.482".
        if (text[0] == '.' || (text[0] == '-' && text[1] == '.')) text.insert(text.find('.'), "0");
        // Exponents run from -7000 to 6999, past both ends of the decQuad range, so some of the
        // texts have to fail. The cast to int comes before the subtraction, which would wrap
        // around in the generator's unsigned type.
        if (random() % 2) text += "d" + std::to_string(static_cast<int>(random() % 14000) - 7000);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        ASSERT_EQ(open(text), ION_OK);
        ION_TYPE type = tid_none;
        ASSERT_EQ(ion_reader_next(reader_, &type), ION_OK) << text;
        if (type != tid_DECIMAL) continue;  // a fault the scanner finds first
        // decNumber knows only e as the exponent letter, so d and D are replaced in a copy. The
        // reader still gets the Ion spelling.
        std::string spelled = text;
        for (char& c : spelled) {
            if (c == 'd' || c == 'D') c = 'e';
        }
        decContext context;
        decContextDefault(&context, DEC_INIT_DECQUAD);
        decQuad expected;
        decQuadFromString(&expected, spelled.c_str(), &context);
        // These flags mean that the value itself was changed or not understood. Rounded and
        // Clamped are left out on purpose: 1d6112 raises Clamped when its exponent is lowered and
        // a zero is added, yet the number stays the same, and the reader has to accept it.
        const bool lost = (context.status & (DEC_Overflow | DEC_Underflow | DEC_Inexact |
                                             DEC_Invalid_operation | DEC_Conversion_syntax)) != 0;
        decQuad got;
        // Filled with a pattern so that a read which reports success without writing the result
        // cannot match by chance.
        std::memset(&got, 0xA5, sizeof got);
        const ion_error_code err = ion_reader_read_decimal(reader_, &got);
        EXPECT_EQ(err == ION_OK, !lost) << text;
        if (err == ION_OK && !lost) {
            // Bytes are compared and not values, so 2.5 against 2.50 or 0 against -0 would count
            // as a difference.
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text;
        }
    }
}

TEST_F(TextReader, FloatsAndDecimalsThatCannotBeReadAreErrors) {
    // The first is too large for any decQuad exponent, the second needs more than 34 digits. Both
    // are valid decimals to the scanner, so the step to them succeeds and the error comes from the
    // read.
    struct {
        const char* text;
        ion_error_code err;
    } cases[] = {
        {"1d6200", ION_ERR_NUMERIC_OVERFLOW},
        {"1.0000000000000000000000000000000000001", ION_ERR_NUMERIC_OVERFLOW},
        {"123.456d-3", ION_OK},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(open(c.text), ION_OK);
        ASSERT_EQ(next(), tid_DECIMAL) << c.text;
        decQuad q;
        EXPECT_EQ(ion_reader_read_decimal(reader_, &q), c.err) << c.text;
        if (c.err == ION_OK) {
            EXPECT_FALSE(decQuadIsNaN(&q));
        }
    }
    ASSERT_EQ(open("nan 1e400 null.float"), ION_OK);
    double d = 0;
    next();
    ASSERT_EQ(ion_reader_read_double(reader_, &d), ION_OK);
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    // The bits are compared because a NaN is not equal even to itself. The reader gives this one
    // pattern for nan, so the exact bits are part of what the test fixes.
    EXPECT_EQ(bits, 0x7ffefefefefefefeULL);
    next();
    ASSERT_EQ(ion_reader_read_double(reader_, &d), ION_OK);
    // A float out of range becomes infinity without an error, unlike the decimals above, where
    // overflow is reported.
    EXPECT_TRUE(std::isinf(d));
    next();
    EXPECT_EQ(ion_reader_read_double(reader_, &d), ION_ERR_NULL_VALUE);
}

TEST_F(TextReader, WrongTypesAndNulls) {
    ASSERT_EQ(open("1 null.string null.bool null.blob"), ION_OK);
    next();
    _ion_string s;
    EXPECT_EQ(ion_reader_read_string(reader_, &s), ION_ERR_INVALID_STATE);
    ION_TYPE t = tid_none;
    EXPECT_EQ(ion_reader_read_null(reader_, &t), ION_ERR_INVALID_STATE);
    next();
    EXPECT_EQ(ion_reader_read_string(reader_, &s), ION_ERR_NULL_VALUE);
    // The refused string read leaves the null in place, so a caller can try the typed read first
    // and then ask for the null and its type.
    EXPECT_EQ(ion_reader_read_null(reader_, &t), ION_OK);
    EXPECT_EQ(t, tid_STRING);
    next();
    int b = 0;
    // The code for a null differs by call: a bool read gives INVALID_STATE, where the string read
    // above and the lob size below give NULL_VALUE. A caller cannot rely on a single code to
    // detect nulls and does better to ask ion_reader_is_null.
    EXPECT_EQ(ion_reader_read_bool(reader_, &b), ION_ERR_INVALID_STATE);
    next();
    int32_t size = 0;
    EXPECT_EQ(ion_reader_get_lob_size(reader_, &size), ION_ERR_NULL_VALUE);
    char buf[4];
    EXPECT_EQ(ion_reader_read_lob_bytes(reader_, buf, 4, &size), ION_ERR_INVALID_STATE);
}

TEST_F(TextReader, StringsMustBeUtf8) {
    const struct {
        std::string input;
        ion_error_code expected;
    } cases[] = {
        {"\"caf\xC3\xA9\"", ION_OK},
        {"\"qu\x05\x81\"", ION_ERR_INVALID_UTF8},  // lone continuation byte
        {"\"ab\xC3\"", ION_ERR_INVALID_UTF8},      // cut sequence
        {"'''x\xFF'''", ION_ERR_INVALID_UTF8},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(open(c.input), ION_OK) << c.input;
        // The step to the string succeeds in each case, bad bytes or not. Their encoding is
        // checked when the text is read.
        ASSERT_EQ(next(), tid_STRING) << c.input;
        _ion_string s;
        EXPECT_EQ(ion_reader_read_string(reader_, &s), c.expected) << c.input;
    }
    // A bad byte anywhere in a long run is found, inside a list as at the top; one after the
    // closing quote belongs to the next string.
    for (size_t at = 0; at < 40; at++) {
        std::string body(40, 'a');
        body[at] = '\xFF';
        for (const char* open_list : {"", "["}) {
            const char* between = *open_list != '\0' ? "\", \"" : "\" \"";
            // The bad byte opens the second string. With at = 3 the strings are "aaa" and the bad
            // byte followed by 36 letters, so the first must read with length 3 and the second
            // must fail. Only the distance of the bad byte from the start of the input changes
            // between rounds.
            ASSERT_EQ(open(std::string(open_list) + "\"" + body.substr(0, at) + between +
                           body.substr(at) + "\""),
                      ION_OK);
            if (*open_list != '\0') {
                ASSERT_EQ(next(), tid_LIST);
                ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
            }
            _ion_string s;
            ASSERT_EQ(next(), tid_STRING);
            EXPECT_EQ(ion_reader_read_string(reader_, &s), ION_OK) << at;
            EXPECT_EQ(s.length, static_cast<int32_t>(at));
            ASSERT_EQ(next(), tid_STRING);
            EXPECT_EQ(ion_reader_read_string(reader_, &s), ION_ERR_INVALID_UTF8) << at;
        }
    }
}

// Field names and annotations are text too: quoted ones with bytes that are not UTF-8 are
// refused when the value is reached, read whole or from a stream in small windows.
TEST_F(TextReader, NamesAndAnnotationsMustBeUtf8) {
    // Forty good bytes put the bad one of its case well past the start of the name, where a check
    // of the first few bytes would miss it.
    const std::string long_name(40, 'n');
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"{\"caf\xC3\xA9\":1, 'caf\xC3\xA9':2}", "{caf\xC3\xA9:1 caf\xC3\xA9:2}"},
        {"'\xC3\xA9'::1", "\xC3\xA9::1"},
        {"{\"a\xFF\":1}", "{!15"},
        {"{'a\xFF':1}", "{!15"},
        {"{'''a\xC3''':1}", "{!15"},  // cut sequence
        {"{\"" + long_name + "\x81\":1}", "{!15"},
        {"{ok:1, \"x\xFF\":2}", "{ok:1!15"},
        {"'x\xFF'::1", "!15"},
        {"[a::'b\xC3'::1]", "[!15"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_all(c.input), c.expected) << c.input;
        iontest::Source windows;
        windows.data.assign(c.input.begin(), c.input.end());
        // Three bytes at a time cut most of these names, and some of their two-byte characters,
        // across windows. The result must match the whole buffer down to the place where the walk
        // stops.
        windows.chunk = 3;
        _ion_reader* r = nullptr;
        ASSERT_EQ(ion_reader_open_stream(&r, &windows, iontest::Source::handler, nullptr), ION_OK);
        EXPECT_EQ(text_reader_walk(r), c.expected) << c.input << " in windows";
        ion_reader_close(r);
    }
}

TEST_F(TextReader, StringsNeverWriteBeyondWhatTheyDeliver) {
    const std::string body(100, 'x');
    // The second round asks for the length first, which needs the end of the string before any of
    // it is delivered. The partial reads that follow must still start at the first byte and give
    // the same pieces.
    for (bool buffered : {false, true}) {
        ASSERT_EQ(open("\"" + body + "\""), ION_OK);
        ASSERT_EQ(next(), tid_STRING);
        if (buffered) {
            int32_t length = 0;
            ASSERT_EQ(ion_reader_get_string_length(reader_, &length), ION_OK);
            EXPECT_EQ(length, 100);
        }
        std::vector<int32_t> counts;
        std::string got;
        for (int i = 0; i < 6; i++) {
            char buf[31];
            // The array is one byte larger than the size offered, and all of it is marked. The
            // fourth read delivers 10 of 30 bytes, so buf[10] must still be '#', which rules out a
            // terminator or scratch data behind the text.
            std::memset(buf, '#', sizeof buf);
            int32_t n = -1;
            ASSERT_EQ(ion_reader_read_partial_string(reader_, buf, 30, &n), ION_OK);
            EXPECT_EQ(buf[30], '#');
            if (n < 30) {
                EXPECT_EQ(buf[n], '#') << "byte after the delivered ones was written";
            }
            counts.push_back(n);
            got.append(buf, static_cast<size_t>(n));
        }
        // 100 bytes in pieces of 30 leave 10 for the fourth read. Reading on after the end gives 0
        // each time and no error, which is how a caller's loop knows to stop.
        EXPECT_EQ(counts, (std::vector<int32_t>{30, 30, 30, 10, 0, 0})) << buffered;
        EXPECT_EQ(got, body);
    }
    ASSERT_EQ(open("\"hi\""), ION_OK);
    next();
    char mine[] = "keep";
    // The string is handed over pointing at the caller's own array. The read must set a new
    // pointer and length and not use the old ones as a place to write.
    _ion_string s = {4, reinterpret_cast<uint8_t*>(mine)};
    ASSERT_EQ(ion_reader_read_string(reader_, &s), ION_OK);
    EXPECT_STREQ(mine, "keep");
    EXPECT_EQ(text_reader_text_of(s), "hi");
}

TEST_F(TextReader, PartialReadSplitsACharacter) {
    ASSERT_EQ(open("\"a\\u20ACb\""), ION_OK);  // a, the euro sign (3 bytes), b
    next();
    std::string got;
    for (;;) {
        char buf[2];
        int32_t n = 0;
        ASSERT_EQ(ion_reader_read_partial_string(reader_, buf, 2, &n), ION_OK);
        // The text is five bytes, and pieces of two can end inside the three-byte euro sign. A
        // single piece therefore need not be valid UTF-8; only the joined text is compared, and a
        // count of 0 ends the loop.
        if (n == 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    // The expected text is in two literals because \xac directly followed by b would be read as
    // one longer hex escape.
    EXPECT_EQ(got,
              "a\xe2\x82\xac"
              "b");
}

TEST_F(TextReader, LongTextsGrowTheValueBufferUpToALimit) {
    _ion_reader_options options{};
    // Far smaller than the 5000-byte values, so each of the three kinds of quoted text has to
    // outgrow its starting buffer.
    options.value_buffer_size = 32;
    const std::string body(5000, 'q');
    ASSERT_EQ(open("\"" + body + "\" '''" + body + "''' {{\"" + body + "\"}}", &options), ION_OK);
    for (ION_TYPE expected : {tid_STRING, tid_STRING}) {
        ASSERT_EQ(next(), expected);
        _ion_string s;
        ASSERT_EQ(ion_reader_read_string(reader_, &s), ION_OK);
        EXPECT_EQ(text_reader_text_of(s), body);
    }
    ASSERT_EQ(next(), tid_CLOB);
    int32_t size = 0;
    ASSERT_EQ(ion_reader_get_lob_size(reader_, &size), ION_OK);
    EXPECT_EQ(size, 5000);

    // A string of exactly the limit is already too long to be read whole. The step to it still
    // succeeds; the read is what fails.
    const std::string huge(ION_TEXT_READER_MAX_WHOLE_STRING, 'z');
    ASSERT_EQ(open("\"" + huge + "\" 1"), ION_OK);
    ASSERT_EQ(next(), tid_STRING);
    _ion_string s;
    EXPECT_EQ(ion_reader_read_string(reader_, &s), ION_ERR_TOKEN_TOO_LONG);
}

TEST_F(TextReader, WholeLobsThatFitExactly) {
    ASSERT_EQ(open("{{aGVsbG8=}} {{\"hello\"}} {{aGVsbG8=}}"), ION_OK);
    for (int i = 0; i < 2; i++) {
        next();
        // Exactly the five bytes of the value, with no room for a terminator and without asking
        // for the size first.
        char buf[5];
        int32_t n = 0;
        ASSERT_EQ(ion_reader_read_lob_bytes(reader_, buf, 5, &n), ION_OK);
        EXPECT_EQ(std::string(buf, n), "hello");
    }
    next();
    char small[4];
    int32_t n = 0;
    // One byte short is an error and not a shortened result, so a caller does not mistake a part
    // for the whole lob.
    EXPECT_EQ(ion_reader_read_lob_bytes(reader_, small, 4, &n), ION_ERR_BUFFER_TOO_SMALL);
}

TEST_F(TextReader, UnreadValuesAndContainersAreSkipped) {
    // Each of the skipped values hides a closer: brackets in a string, a brace in a long string
    // and a parenthesis in a quoted symbol. In "}}}" the first two braces end the blob and the
    // third ends the struct. A skip that merely counted brackets would stop early and not arrive
    // at 4.
    ASSERT_EQ(open("{a:[1,{b:\"]}\"}], c:'''x}''' , d:{{ab==}}} \"s\" (x [y] 'z)') 4"), ION_OK);
    EXPECT_EQ(next(), tid_STRUCT);
    EXPECT_EQ(next(), tid_STRING);
    EXPECT_EQ(next(), tid_SEXP);
    ASSERT_EQ(next(), tid_INT);
    int64_t v = 0;
    ASSERT_EQ(ion_reader_read_int64(reader_, &v), ION_OK);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(next(), tid_EOF);
    // Asking again at the end gives the end again and not an error.
    EXPECT_EQ(next(), tid_EOF);
}

TEST_F(TextReader, SteppingOutEarly) {
    ASSERT_EQ(open("[[1,2],3,\"]\"] 4 {a:{b:1,c:2}} 5"), ION_OK);
    ASSERT_EQ(next(), tid_LIST);
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    ASSERT_EQ(next(), tid_LIST);
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    ASSERT_EQ(next(), tid_INT);
    int32_t depth = 0;
    ASSERT_EQ(ion_reader_get_depth(reader_, &depth), ION_OK);
    EXPECT_EQ(depth, 2);
    ASSERT_EQ(ion_reader_step_out(reader_), ION_OK);
    // Both steps out happen with values still unread, so the reader has to pass over the rest of
    // each list, including the string that holds a closing bracket, before the 4 can come next.
    ASSERT_EQ(ion_reader_step_out(reader_), ION_OK);
    ASSERT_EQ(next(), tid_INT);
    int64_t v = 0;
    ASSERT_EQ(ion_reader_read_int64(reader_, &v), ION_OK);
    EXPECT_EQ(v, 4);
    ASSERT_EQ(next(), tid_STRUCT);
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    ASSERT_EQ(ion_reader_step_out(reader_), ION_OK);  // right after stepping in
    ASSERT_EQ(next(), tid_INT);
    ASSERT_EQ(ion_reader_read_int64(reader_, &v), ION_OK);
    EXPECT_EQ(v, 5);
    // Neither refusal moves the reader. Stepping out has a code of its own at the top level, while
    // stepping in on an integer is a matter of state.
    EXPECT_EQ(ion_reader_step_out(reader_), ION_ERR_STEP_OUT_AT_TOP);
    EXPECT_EQ(ion_reader_step_in(reader_), ION_ERR_INVALID_STATE);
}

TEST_F(TextReader, NestingIsBounded) {
    // One bracket more than the limit. The reader still reaches the last list, and the step into
    // it is what fails, so the number entered equals the limit exactly.
    const std::string deep(ION_TEXT_READER_MAX_DEPTH + 1, '[');
    ASSERT_EQ(open(deep), ION_OK);
    int entered = 0;
    ion_error_code err = ION_OK;
    for (;;) {
        ION_TYPE t = tid_none;
        err = ion_reader_next(reader_, &t);
        if (err != ION_OK) break;
        err = ion_reader_step_in(reader_);
        if (err != ION_OK) break;
        entered++;
    }
    EXPECT_EQ(err, ION_ERR_INVALID_STATE);
    EXPECT_EQ(entered, ION_TEXT_READER_MAX_DEPTH);
    // Skipping an unread deep container costs no stack.
    ASSERT_EQ(open(std::string(200000, '[') + std::string(200000, ']') + " 7"), ION_OK);
    EXPECT_EQ(next(), tid_LIST);
    EXPECT_EQ(next(), tid_INT);
}

TEST_F(TextReader, AnnotationsAndFieldNames) {
    ASSERT_EQ(open("{name:a::'b c'::1, \"x\":2} 3"), ION_OK);
    next();
    _ion_string field;
    ASSERT_EQ(ion_reader_get_field_name(reader_, &field), ION_OK);
    // At the top level the call succeeds and gives a null text, so the pointer and not the return
    // code tells whether there is a field name.
    EXPECT_EQ(field.value, nullptr);
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    next();
    ASSERT_EQ(ion_reader_get_field_name(reader_, &field), ION_OK);
    EXPECT_EQ(text_reader_text_of(field), "name");
    int32_t sid = -1;
    ASSERT_EQ(ion_reader_get_field_sid(reader_, &sid), ION_OK);
    // "name" belongs to the system symbols and so has an id without any local table. The field "x"
    // further down has none and gives 0.
    EXPECT_EQ(sid, ION_SYS_SID_NAME);
    int32_t count = 0;
    ASSERT_EQ(ion_reader_get_annotation_count(reader_, &count), ION_OK);
    EXPECT_EQ(count, 2);
    _ion_string one;
    ASSERT_EQ(ion_reader_get_an_annotation(reader_, 1, &one), ION_OK);
    EXPECT_EQ(text_reader_text_of(one), "b c");
    // Indexes start at 0, so with two annotations 1 is the last valid one.
    EXPECT_EQ(ion_reader_get_an_annotation(reader_, 2, &one), ION_ERR_INVALID_ARG);
    _ion_string wanted = {1, reinterpret_cast<uint8_t*>(const_cast<char*>("a"))};
    int has = 0;
    ASSERT_EQ(ion_reader_has_annotation(reader_, &wanted, &has), ION_OK);
    EXPECT_EQ(has, 1);
    _ion_string small[1];
    // An array that is too small is refused as a whole; the caller does not get the first names as
    // if they were all of them.
    EXPECT_EQ(ion_reader_get_annotations(reader_, small, 1, &count), ION_ERR_BUFFER_TOO_SMALL);
    int32_t sids[2];
    ASSERT_EQ(ion_reader_get_annotation_sids(reader_, sids, 2, &count), ION_OK);
    EXPECT_EQ(sids[0], 0);
    next();
    ASSERT_EQ(ion_reader_get_field_sid(reader_, &sid), ION_OK);
    EXPECT_EQ(sid, 0);
    ASSERT_EQ(ion_reader_get_annotation_count(reader_, &count), ION_OK);
    EXPECT_EQ(count, 0);

    _ion_reader_options options{};
    // The two limits are separate. With two annotations and four bytes allowed, a and b fit, a
    // third name breaks the count and gives 6, and the seven letters of "abcdefg" break the byte
    // limit and give 9.
    options.max_annotation_count = 2;
    options.annotation_buffer_size = 4;
    EXPECT_EQ(read_all("a::b::1", &options), "a::b::1");
    EXPECT_EQ(read_all("a::b::c::1", &options), "!6");
    EXPECT_EQ(read_all("abcdefg::1", &options), "!9");
}

TEST_F(TextReader, OffsetsLinesAndColumns) {
    ASSERT_EQ(open("a::1 {x: 5}\r\nb"), ION_OK);
    int64_t offset = -2;
    next();
    ASSERT_EQ(ion_reader_get_value_offset(reader_, &offset), ION_OK);
    // The offset of an annotated value is that of its first annotation, here 0 and not 3, where
    // the number stands. For a field it is the value that counts and not the name: x is at 6, and
    // the 5 is at 9.
    EXPECT_EQ(offset, 0);
    next();
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    next();
    ASSERT_EQ(ion_reader_get_value_offset(reader_, &offset), ION_OK);
    EXPECT_EQ(offset, 9);
    int32_t length = 0;
    ASSERT_EQ(ion_reader_get_value_length(reader_, &length), ION_OK);
    // For this text value the length is -1 although the call succeeds, so callers have to check
    // for it before using it as a size.
    EXPECT_EQ(length, -1);
    ASSERT_EQ(ion_reader_step_out(reader_), ION_OK);
    ASSERT_EQ(next(), tid_SYMBOL);
    int64_t position = 0;
    int32_t line = 0, column = 0;
    ASSERT_EQ(ion_reader_get_position(reader_, &position, &line, &column), ION_OK);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(next(), tid_EOF);
    ASSERT_EQ(ion_reader_get_value_offset(reader_, &offset), ION_OK);
    EXPECT_EQ(offset, -1);
}

TEST_F(TextReader, LocalSymbolTables) {
    ASSERT_EQ(open("$ion_symbol_table::{symbols:[\"a\", \"b\"]} b a $ion_1_0 a"), ION_OK);
    ASSERT_EQ(next(), tid_SYMBOL);
    // The system table ends at 9, so a is 10 and b is 11. The table itself is taken in by the
    // reader and not delivered, which is why the first value is already a symbol. The version
    // marker before the last a drops the local table, and the same text then has no id.
    EXPECT_EQ(symbol_sid(), 11);
    ASSERT_EQ(next(), tid_SYMBOL);
    EXPECT_EQ(symbol_sid(), 10);
    ASSERT_EQ(next(), tid_SYMBOL);
    EXPECT_EQ(symbol_sid(), 0);

    // A symbol text read whole joins the reader's table and has an id from then on.
    ASSERT_EQ(open("zz zz"), ION_OK);
    next();
    EXPECT_EQ(symbol_sid(), 0);
    _ion_string s;
    ASSERT_EQ(ion_reader_read_string(reader_, &s), ION_OK);
    EXPECT_EQ(symbol_sid(), 10);
    _ion_symbol_table* system = nullptr;
    ASSERT_EQ(ion_symbol_table_get_system_table(&system, 1), ION_OK);
    int32_t max_id = 0;
    ASSERT_EQ(ion_symbol_table_get_max_sid(system, &max_id), ION_OK);
    // The id given to zz must go to a table of the reader's own. The system table is asked for
    // again to show that it did not grow, since other readers start from it.
    EXPECT_EQ(max_id, ION_SYSTEM_MAX_ID);

    _ion_reader_options options{};
    // With this option the table arrives as an ordinary annotated struct in front of the symbol,
    // where it is otherwise taken in silently.
    options.return_local_symbol_tables = 1;
    EXPECT_EQ(read_all("$ion_symbol_table::{symbols:[\"a\"]} a", &options),
              "$ion_symbol_table::{symbols:[\"a\"]} 'a'");
    EXPECT_EQ(read_all("$ion_symbol_table::null.struct a"), "'a'");
    EXPECT_EQ(read_all("$ion_symbol_table::{symbols:[\"a\"]"), "!20");
    // The import names a table that is not to be found and gives no max_id, so nobody knows how
    // many ids to set aside for it, and the reader reports an error.
    EXPECT_EQ(read_all("$ion_symbol_table::{imports:[{name:\"none\", version:1}]} 1"), "!35");
}

TEST_F(TextReader, SharedSymbolTablesThroughACatalog) {
    _ion_catalog* catalog = nullptr;
    ASSERT_EQ(ion_catalog_open(&catalog), ION_OK);
    _ion_reader_options options{};
    options.catalog = catalog;
    // The shared table is given in the stream itself and then imported. Its x and y take 10 and
    // 11, so the local z follows at 12.
    ASSERT_EQ(open("$ion_shared_symbol_table::{name:\"s\", version:1, symbols:[\"x\",\"y\"]}\n"
                   "$ion_symbol_table::{imports:[{name:\"s\", version:1, max_id:2}],"
                   " symbols:[\"z\"]}\n"
                   "y z",
                   &options),
              ION_OK);
    ASSERT_EQ(next(), tid_SYMBOL);
    EXPECT_EQ(symbol_sid(), 11);
    ASSERT_EQ(next(), tid_SYMBOL);
    EXPECT_EQ(symbol_sid(), 12);
    int32_t count = 0;
    ASSERT_EQ(ion_catalog_get_symbol_table_count(catalog, &count), ION_OK);
    // The shared table read from the stream was added to the catalog given in the options, which
    // is what the second reader depends on.
    EXPECT_EQ(count, 1);
    close();

    // A second reader finds the shared table in the catalog.
    ASSERT_EQ(open("$ion_symbol_table::{imports:[{name:\"s\", version:1, max_id:2}]} x", &options),
              ION_OK);
    ASSERT_EQ(next(), tid_SYMBOL);
    EXPECT_EQ(symbol_sid(), 10);
    // The reader is closed before the catalog it was given; leaving it to TearDown would close the
    // two in the wrong order.
    close();
    ion_catalog_close(catalog);
}

TEST_F(TextReader, SetSymbolTableAndReset) {
    ASSERT_EQ(open("1"), ION_OK);
    next();
    _ion_symbol_table* copy = nullptr;
    ASSERT_EQ(ion_symbol_table_open(&copy, nullptr), ION_OK);
    _ion_string q = {1, reinterpret_cast<uint8_t*>(const_cast<char*>("q"))};
    int32_t q_sid = 0;
    ASSERT_EQ(ion_symbol_table_add_symbol(copy, &q, &q_sid), ION_OK);
    ASSERT_EQ(q_sid, 10);

    iontest::Source source;
    const std::string text = "q {a:1}";
    source.data.assign(text.begin(), text.end());
    source.chunk = 3;
    // The reset moves the open reader from its buffer to a handler stream. The table is set after
    // it and before the first step, so that q is looked up in the new table and gets 10.
    ASSERT_EQ(ion_reader_reset_stream(&reader_, &source, iontest::Source::handler), ION_OK);
    ASSERT_EQ(ion_reader_set_symbol_table(reader_, copy), ION_OK);
    ASSERT_EQ(next(), tid_SYMBOL);
    EXPECT_EQ(symbol_sid(), 10);
    EXPECT_EQ(text_reader_walk(reader_), "{a:1}");
    ion_symbol_table_close(copy);

    iontest::Source binary;
    binary.data = {0xE0, 0x01, 0x00, 0xEA, 0x21, 0x01};
    // A text reader cannot be turned into a binary one by a reset. It is still a reader that has
    // to be closed, which TearDown does.
    EXPECT_EQ(ion_reader_reset_stream(&reader_, &binary, iontest::Source::handler),
              ION_ERR_INVALID_STATE);
}

TEST_F(TextReader, SeekStartsOverAtTheTopLevel) {
    ASSERT_EQ(open("[1, 2] 3 4"), ION_OK);
    next();
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    next();
    // Offset 7 is the 3 behind the list. The seek is made from inside the list, and the walk then
    // reads 3 and 4 as top-level values, with no step out in between.
    ASSERT_EQ(ion_reader_seek(reader_, 7, -1), ION_OK);
    EXPECT_EQ(text_reader_walk(reader_), "3 4");
}

TEST(TextReaderStream, HandlerInputInSmallWindows) {
    iontest::Source source;
    const std::string text = "{a:\"hello world\", b:[1, 2.5, 3e0], c:'''x''' '''y'''} end";
    source.data.assign(text.begin(), text.end());
    // One byte at a time, so each token longer than a character, including the triple quotes and
    // the gap between the two joined strings, is spread over several windows.
    source.chunk = 1;
    _ion_reader* reader = nullptr;
    ASSERT_EQ(ion_reader_open_stream(&reader, &source, iontest::Source::handler, nullptr), ION_OK);
    EXPECT_EQ(reader->kind, ION_READER_KIND_TEXT);
    EXPECT_EQ(text_reader_walk(reader), "{a:\"hello world\" b:[1 2.5d 3e] c:\"xy\"} 'end'");
    ion_reader_close(reader);

    // Rewinds the source so that its data can be read a second time. This time the kind is given
    // by the last argument, 0 for text, instead of being found from the first bytes.
    source.next = 0;
    ASSERT_EQ(
        ion_reader_open_stream_of_type(&reader, &source, iontest::Source::handler, nullptr, 0),
        ION_OK);
    EXPECT_EQ(reader->kind, ION_READER_KIND_TEXT);
    ion_reader_close(reader);
}

// Integers are read the same whether the whole text is at hand or it comes a few bytes at a
// time, next to separators, signs, line ends and comments.
TEST(TextReaderStream, IntegersAlikeInEveryWindow) {
    const std::string text =
        "[0,-0,7,-12 , 123456789012345678,-123456789012345678,1234567890123456789,\n"
        "-1234567890123456789,0x1f,-9223372036854775808]42/*c*/{a:-3,b:[9,-1]}\r\n-5 true";
    const std::string expected =
        "[0 0 7 -12 123456789012345678 -123456789012345678 1234567890123456789 "
        "-1234567890123456789 31 -9223372036854775808] 42 {a:-3 b:[9 -1]} -5 true";
    // Here 0 stands for opening the whole text as one buffer, and the others are window sizes. The
    // small ones split numbers between sign and digits or inside 0x1f, and cut the line end and
    // the comment in two.
    for (int chunk : {0, 1, 2, 3, 7}) {
        _ion_reader* reader = nullptr;
        iontest::Source source;
        source.data.assign(text.begin(), text.end());
        source.chunk = chunk;
        if (chunk == 0) {
            ASSERT_EQ(ion_reader_open_buffer(&reader, reinterpret_cast<char*>(source.data.data()),
                                             static_cast<int32_t>(source.data.size()), nullptr),
                      ION_OK);
        } else {
            ASSERT_EQ(ion_reader_open_stream(&reader, &source, iontest::Source::handler, nullptr),
                      ION_OK);
        }
        EXPECT_EQ(text_reader_walk(reader), expected) << "chunk " << chunk;
        ion_reader_close(reader);
    }
}

// The same values written as binary by hand read the same as their text.
TEST(TextAndBinary, SameValuesGiveEqualResults) {
    using Bytes = std::vector<uint8_t>;
    // The bytes follow Ion's binary layout. In the struct case D3 is a struct of three bytes, 84
    // the field name with symbol id 4 (name), and 21 01 the integer 1. In the decimal case C1 is
    // the exponent -1 and 0F the coefficient 15, which makes 1.5.
    struct {
        const char* text;
        Bytes binary;  // after the version marker
    } cases[] = {
        {"1 -2 0", {0x21, 0x01, 0x31, 0x02, 0x20}},
        {"true false null null.int", {0x11, 0x10, 0x0F, 0x2F}},
        {"\"hi\" name", {0x82, 'h', 'i', 0x71, 0x04}},
        {"[1, \"a\"] (name)", {0xB4, 0x21, 0x01, 0x81, 'a', 0xC2, 0x71, 0x04}},
        {"{name: 1}", {0xD3, 0x84, 0x21, 0x01}},
        {"name::1", {0xE4, 0x81, 0x84, 0x21, 0x01}},
        {"1.5e0", {0x48, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
        {"1.5", {0x52, 0xC1, 0x0F}},
        {"2007-01-01T12:30Z", {0x67, 0x80, 0x0F, 0xD7, 0x81, 0x81, 0x8C, 0x9E}},
        {"{{aGVsbG8=}} {{\"hi\"}}", {0xA5, 'h', 'e', 'l', 'l', 'o', 0x92, 'h', 'i'}},
        {"$ion_symbol_table::{symbols:[\"w\"]} w",
         {0xE7, 0x81, 0x83, 0xD4, 0x87, 0xB2, 0x81, 'w', 0x71, 0x0A}},
    };
    for (const auto& c : cases) {
        // The version marker goes in front of each case; by it the reader recognises the input as
        // binary, and without it the bytes would be taken for text.
        Bytes bin = {0xE0, 0x01, 0x00, 0xEA};
        bin.insert(bin.end(), c.binary.begin(), c.binary.end());
        _ion_reader* from_binary = nullptr;
        ASSERT_EQ(ion_reader_open_buffer(&from_binary, reinterpret_cast<const char*>(bin.data()),
                                         static_cast<int32_t>(bin.size()), nullptr),
                  ION_OK);
        std::string text = c.text;
        _ion_reader* from_text = nullptr;
        ASSERT_EQ(ion_reader_open_buffer(&from_text, text.data(), static_cast<int32_t>(text.size()),
                                         nullptr),
                  ION_OK);
        std::string a = text_reader_walk(from_binary), b = text_reader_walk(from_text);
        EXPECT_EQ(a, b) << c.text;
        // Two readers that fail alike would also give equal lines, so equality alone is not
        // enough. This check makes sure that the values were really read.
        EXPECT_EQ(a.find('!'), std::string::npos) << a;
        ion_reader_close(from_binary);
        ion_reader_close(from_text);
    }
}

}  // namespace

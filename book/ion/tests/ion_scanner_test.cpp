// The text scanner: tokens and their texts, escapes, lobs, numbers and timestamps, line
// counting, partial reads and skipping.
#include "ion_scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ion_alloc.h"
#include "ion_reader.h"

namespace {

// Drives a scanner over a string and renders its tokens as text, so a test can compare a whole run
// in one string. The stream is opened on the bytes held by text_, so that member has to live as
// long as the object and is not changed after the constructor.
class Scan {
  public:
    // The lengths come from the parameter, not from text_, which is one byte longer: "a:b" gives a
    // stream of 3 bytes over 4 stored ones. buffer_size becomes the size of the scanner's value
    // buffer. EXPECT is used because fatal gtest assertions cannot be used in a constructor.
    explicit Scan(const std::string& text, int buffer_size = 256) : text_(text) {
        text_.push_back('\0');  // a valid buffer even for empty input; not part of it
        owner_ = _ion_alloc_owner(8);
        EXPECT_EQ(ion_stream_open_buffer(reinterpret_cast<uint8_t*>(text_.data()),
                                         static_cast<int32_t>(text.size()),
                                         static_cast<int32_t>(text.size()), 1, &stream_),
                  0);
        EXPECT_EQ(_ion_scanner_initialize_helper(&scanner_, stream_, owner_, buffer_size), 0);
    }
    // Releases in the reverse of the order in which the constructor acquired.
    ~Scan() {
        ion_stream_close(stream_);
        _ion_free_owner(owner_);
    }
    _ion_scanner* get() { return &scanner_; }

    // The next token with its text ("NAME(text)"), or "error N".
    std::string next() {
        ION_SUB_TYPE t = nullptr;
        ion_error_code err = _ion_scanner_next(&scanner_, &t);
        if (err != 0) return "error " + std::to_string(err);
        // A double brace does not yet tell a blob from a clob. The second call looks past it and
        // replaces t with the precise type, which the text reading below depends on.
        if (t == IST_DOUBLE_BRACE) {
            err = _ion_scanner_next_distinguish_lob(&scanner_, &t);
            if (err != 0) return "error " + std::to_string(err);
        }
        // Drops the four-character prefix of the type's name, so that expectations can say
        // SYMBOL_PLAIN.
        std::string name = std::string(t->name).substr(4);
        std::string body;
        // State 1 means the text already sits in the scanner's value buffer. State 2 means it is
        // still in the input and has to be read now, which also moves the scanner past it before
        // the next token. Otherwise the token has no text, as with COMMA or NULL_INT, and the bare
        // name is returned.
        if (scanner_._value_state == 1) {
            body.assign(reinterpret_cast<char*>(scanner_._value.value), scanner_._value.length);
        } else if (scanner_._value_state == 2) {
            err = readText(t, &body);
            if (err != 0) return "error " + std::to_string(err);
        } else {
            return name;
        }
        return name + "(" + body + ")";
    }

    // Joins tokens with spaces up to and including EOF or the first error. The cap of 50 makes a
    // scanner that never reaches the end fail the comparison instead of hanging the test.
    std::string all() {
        std::string out;
        for (int i = 0; i < 50; ++i) {
            std::string t = next();
            out += (out.empty() ? "" : " ") + t;
            if (t == "EOF" || t.rfind("error", 0) == 0) break;
        }
        return out;
    }

  private:
    // Blobs are decoded and shown as hex, and other text is returned as it is. That text is
    // fetched in a single call, so a test's string or clob has to fit in 512 bytes.
    ion_error_code readText(ION_SUB_TYPE t, std::string* body) {
        char buffer[512];
        int count = 0, complete = 0;
        if (t == IST_BLOB) {
            ion_error_code err = 0;
            do {
                // Asking for 3 bytes at a time makes longer blobs span several calls: the 5 bytes
                // of "hello" need at least two. This exercises the scanner's resumption between
                // calls, and count applies to one call, not to the total.
                err = _ion_scanner_read_as_base64(&scanner_, buffer, 3, &count, &complete);
                if (err != 0) return err;
                for (int i = 0; i < count; ++i) {
                    char hex[3];
                    // The cast matters where char is signed: without it a byte such as 0xFF would
                    // be sign-extended and print more than two digits. The array holds two digits
                    // and the terminating zero.
                    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(buffer[i]));
                    body->append(hex);
                }
            } while (!complete);
            return 0;
        }
        ion_error_code err =
            _ion_scanner_read_as_string(&scanner_, buffer, sizeof buffer, t, &count, &complete);
        // Assigning by count keeps zero bytes inside the text, which the \0 escape case needs.
        if (err == 0) body->assign(buffer, count);
        return err;
    }

    std::string text_;
    void* owner_ = nullptr;
    _ion_stream* stream_ = nullptr;
    _ion_scanner scanner_;
};

// An input and the exact string that all() must return for it. Both are std::string, so a case can
// hold embedded zero bytes.
struct TokenCase {
    std::string input;
    std::string tokens;
};

TEST(IonScanner, Tokens) {
    // A keyword counts only when the whole word matches: nullx and nano are plain symbols, and
    // +inf2 falls apart into an operator and a symbol. A dot directly after null commits to a type
    // name, so null.in fails, while the space in "null .int" leaves three separate tokens. The
    // byte order mark's literal is split before the a because a is a hex digit and would otherwise
    // join the \xBF escape.
    const TokenCase cases[] = {
        {"a : b", "SYMBOL_PLAIN(a) SINGLE_COLON SYMBOL_PLAIN(b) EOF"},
        {"{a:1}", "STRUCT SYMBOL_PLAIN(a) SINGLE_COLON INT_POS_DECIMAL(1) CLOSE_SINGLE_BRACE EOF"},
        {"[x,(y)]",
         "LIST SYMBOL_PLAIN(x) COMMA SEXP SYMBOL_PLAIN(y) CLOSE_PAREN CLOSE_BRACKET EOF"},
        {"nullx", "SYMBOL_PLAIN(nullx) EOF"},
        {"null.int null", "NULL_INT NULL_NULL EOF"},
        {"null.timestamp,null.struct", "NULL_TIMESTAMP COMMA NULL_STRUCT EOF"},
        {"null.in", "error 14"},
        {"null.integer", "error 14"},
        {"null .int", "NULL_NULL SYMBOL_EXTENDED(.) SYMBOL_PLAIN(int) EOF"},
        {"+inf2", "SYMBOL_EXTENDED(+) SYMBOL_PLAIN(inf2) EOF"},
        {"-inf +inf nan", "MINUS_INF PLUS_INF NAN EOF"},
        {"nano", "SYMBOL_PLAIN(nano) EOF"},
        {"true false truex", "BOOL_TRUE BOOL_FALSE SYMBOL_PLAIN(truex) EOF"},
        {"'sym bol' \"str\"", "SYMBOL_QUOTED(sym bol) STRING_PLAIN(str) EOF"},
        {"!=< a", "SYMBOL_EXTENDED(!=<) SYMBOL_PLAIN(a) EOF"},
        {"$10 _x", "SYMBOL_PLAIN($10) SYMBOL_PLAIN(_x) EOF"},
        {"\x01", "error 14"},
        {"\\", "error 14"},
        {"\xEF\xBB\xBF"
         "a",
         "SYMBOL_PLAIN(a) EOF"},
        {"a // note\nb", "SYMBOL_PLAIN(a) SYMBOL_PLAIN(b) EOF"},
        {"a /* x */ b", "SYMBOL_PLAIN(a) SYMBOL_PLAIN(b) EOF"},
        {"a/\nb", "SYMBOL_PLAIN(a) SYMBOL_PLAIN(b) EOF"},
        {"/* open", "error 20"},
        {"\v", "error 14"},
    };
    for (const auto& c : cases) {
        // A new scanner for each case keeps an error from affecting the cases after it.
        Scan scan(c.input);
        EXPECT_EQ(scan.all(), c.tokens) << c.input;
    }
}

TEST(IonScanner, NumbersAndTimestamps) {
    // Error 52 is for extra leading zeros, so 0.07 passes and 00.5 does not. Error 10 is for text
    // that starts like a timestamp but breaks its form. A closing bracket after a value is left
    // for the next token, while a space that ends a date stays in the token's text. Seconds give
    // TIMESTAMP_WITH_FRAC_SECS even without a fraction.
    const TokenCase cases[] = {
        {"007", "error 52"},
        {"00.5", "error 52"},
        {"0.07", "DECIMAL(0.07) EOF"},
        {"0", "INT_POS_DECIMAL(0) EOF"},
        {"-17", "INT_NEG_DECIMAL(-17) EOF"},
        {"1x1F", "INT_POS_HEX(1x1F) EOF"},
        {"-0x1f", "INT_NEG_HEX(-0x1f) EOF"},
        {"-12.5e-3", "FLOAT_64(-12.5e-3) EOF"},
        {"1.5d2", "DECIMAL_D(1.5d2) EOF"},
        {"1e", "FLOAT_64(1e) EOF"},
        {"12]", "INT_POS_DECIMAL(12) CLOSE_BRACKET EOF"},
        {"2007T", "TIMESTAMP_YEAR(2007T) EOF"},
        {"2007-02T", "TIMESTAMP_MONTH(2007-02T) EOF"},
        {"2007-01-01T", "TIMESTAMP_DAY(2007-01-01T) EOF"},
        {"2007-01-01 x", "TIMESTAMP_DAY(2007-01-01 ) SYMBOL_PLAIN(x) EOF"},
        {"2007-01-01", "TIMESTAMP_DAY(2007-01-01) EOF"},
        {"2007-01-01Z", "TIMESTAMP_DAY(2007-01-01Z) EOF"},
        {"2007-01-01T12:30Z", "TIMESTAMP_TIME(2007-01-01T12:30Z) EOF"},
        {"2007-02-23T12:14+08:00]", "TIMESTAMP_TIME(2007-02-23T12:14+08:00) CLOSE_BRACKET EOF"},
        {"2007-01-01T12:30:45.123-05:30",
         "TIMESTAMP_WITH_FRAC_SECS(2007-01-01T12:30:45.123-05:30) EOF"},
        {"2007-01-01T12:30:45z", "TIMESTAMP_WITH_FRAC_SECS(2007-01-01T12:30:45z) EOF"},
        {"2007-01-01T12:30", "error 10"},
        {"20070-01", "error 10"},
        {"-2007-01-01", "error 10"},
        {"2007-01", "error 10"},
        {"2007-1-01", "error 10"},
        {"2007-01-01x", "error 10"},
        {"2007T12:30Z", "error 10"},
        {"2007-01-01T12:30Zx", "error 10"},
    };
    for (const auto& c : cases) {
        Scan scan(c.input);
        EXPECT_EQ(scan.all(), c.tokens) << c.input;
    }
}

TEST(IonScanner, StringsAndEscapes) {
    // Long strings separated by whitespace join into one token, but a comment between them keeps
    // them apart. The surrogates D83D and DE00 combine as 0x10000 + 0x3D * 0x400 + 0x200 =
    // 0x1F600, and the low half may also arrive as raw bytes. A half without its partner gives 15,
    // a bad escape 21, a bare line end in a single-line text 51. The explicit length 13 is needed
    // because the expected text begins with a zero byte.
    const TokenCase cases[] = {
        {"'''a\r\nb'''", "STRING_LONG(a\r\nb) EOF"},
        {"'''a\\\nb'''", "STRING_LONG(ab) EOF"},
        {"'''a''' '''b'''", "STRING_LONG(ab) EOF"},
        {"'''a''' /*c*/ '''b'''", "STRING_LONG(a) STRING_LONG(b) EOF"},
        {"'''it's'''", "STRING_LONG(it's) EOF"},
        {"\"\\uD83D\\uDE00\"", "STRING_PLAIN(\xF0\x9F\x98\x80) EOF"},
        {"\"\\uD83D\xED\xB8\x80\"", "STRING_PLAIN(\xF0\x9F\x98\x80) EOF"},
        {"\"\\U0001F600\\u00e9\\x41\"",
         "STRING_PLAIN(\xF0\x9F\x98\x80\xC3\xA9"
         "A) EOF"},
        {"\"\\0\\a\\b\\t\\n\\f\\r\\v\\\"\\'\\/\\?\\\\\"",
         "STRING_PLAIN(" + std::string("\0\a\b\t\n\f\r\v\"'/?\\", 13) + ") EOF"},
        {"\"\\uDE00\"", "error 15"},
        {"\"\\uD83Dx\"", "error 15"},
        {"\"a\nb\"", "error 51"},
        {"'a\nb'", "error 51"},
        {"\"\\q\"", "error 21"},
        {"\"\\x4\"", "error 21"},
        {"\"\\U00110000\"", "error 21"},
        {"\"open", "error 20"},
        {"\"caf\xC3\xA9\"", "STRING_PLAIN(caf\xC3\xA9) EOF"},
    };
    for (const auto& c : cases) {
        Scan scan(c.input);
        EXPECT_EQ(scan.all(), c.tokens) << c.input;
    }
}

TEST(IonScanner, Lobs) {
    const TokenCase cases[] = {
        {"{{ aGVsbG8= }}", "BLOB(68656c6c6f) EOF"},
        {"{{aGVs bG8=}}", "BLOB(68656c6c6f) EOF"},
        {"{{aGVsbG8}}", "error 17"},
        {"{{ }}", "BLOB() EOF"},
        {"{{YQ==}}", "BLOB(61) EOF"},
        {"{{YQ=a}}", "error 17"},
        {"{{aGVsbG8=} }", "error 17"},
        {"{{aGVs", "error 20"},
        {"{{\"clob\\xff\"}}", "CLOB_PLAIN(clob\xFF) EOF"},
        {"{{'''a''' '''b'''}}", "CLOB_LONG(ab) EOF"},
        {"{{\"x\" ]", "error 53"},
        {"{{\"\\u0100\"}}", "error 17"},
        {"{{'x'}}", "error 17"},
        {"{{ } }", "error 17"},
        {"{{\x80}}", "error 17"},
    };
    for (const auto& c : cases) {
        Scan scan(c.input);
        EXPECT_EQ(scan.all(), c.tokens) << c.input;
    }
}

TEST(IonScanner, DoubleColonPeek) {
    Scan scan("a::b");
    EXPECT_EQ(scan.next(), "SYMBOL_PLAIN(a)");
    int found = 0;
    // A successful peek also consumes the two colons, which is why the next token is b.
    ASSERT_EQ(_ion_scanner_peek_double_colon(scan.get(), &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(scan.next(), "SYMBOL_PLAIN(b)");
    Scan single("a :b");
    EXPECT_EQ(single.next(), "SYMBOL_PLAIN(a)");
    // Here found still holds 1 from the first scan, so the 0 has to come from this call. The
    // single colon stays in the input and is returned as the next token.
    ASSERT_EQ(_ion_scanner_peek_double_colon(single.get(), &found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(single.next(), "SINGLE_COLON");
}

TEST(IonScanner, CountsLinesAndColumns) {
    // Holds the three kinds of line end: CR LF, a lone CR and a lone NL. Each comes back as one
    // code, adds one line and sets the column to 0. The end of input also takes a column, 2 after
    // the d.
    Scan scan("a\r\nb\rc\nd");
    const struct {
        int c, line, column;
    } steps[] = {
        {'a', 1, 1}, {ION_CHAR_CRNL, 2, 0}, {'b', 2, 1}, {ION_CHAR_CR, 3, 0},
        {'c', 3, 1}, {ION_CHAR_NL, 4, 0},   {'d', 4, 1}, {ION_CHAR_EOF, 4, 2},
    };
    for (const auto& step : steps) {
        int c = 0;
        ASSERT_EQ(_ion_scanner_read_char(scan.get(), &c), 0);
        EXPECT_EQ(c, step.c);
        EXPECT_EQ(scan.get()->_line, step.line);
        EXPECT_EQ(scan.get()->_column, step.column);
    }
    // Pushing a line end back restores the line and the column before it.
    Scan back("x\r\ny");
    int c = 0;
    _ion_scanner_read_char(back.get(), &c);
    _ion_scanner_read_char(back.get(), &c);
    // c holds the combined code for CR LF, so one push returns both bytes. The later read must
    // give the same combined code again, not a separate CR and NL.
    ASSERT_EQ(_ion_scanner_unread_char(back.get(), c), 0);
    EXPECT_EQ(back.get()->_line, 1);
    EXPECT_EQ(back.get()->_column, 1);
    _ion_scanner_read_char(back.get(), &c);
    EXPECT_EQ(c, ION_CHAR_CRNL);
}

TEST(IonScanner, PartialReadsCarryPendingBytes) {
    // The escape becomes the three bytes E2 82 AC. With room for two, the first call stops inside
    // the character and the scanner has to hold AC until the next call, which then returns AC and
    // the exclamation mark.
    Scan scan("\"\\u20AC!\"");
    ION_SUB_TYPE t;
    ASSERT_EQ(_ion_scanner_next(scan.get(), &t), 0);
    ASSERT_EQ(t, IST_STRING_PLAIN);
    char buffer[8];
    // Starts at 1 so that the 0 checked below must have been written by the call.
    int count = 0, complete = 1;
    ASSERT_EQ(_ion_scanner_read_as_string(scan.get(), buffer, 2, t, &count, &complete), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(complete, 0);
    EXPECT_EQ(std::string(buffer, 2), "\xE2\x82");
    ASSERT_EQ(_ion_scanner_read_as_string(scan.get(), buffer, sizeof buffer, t, &count, &complete),
              0);
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(std::string(buffer, count), "\xAC!");
}

TEST(IonScanner, TokensLongerThanTheBuffer) {
    // A number has to fit in the value buffer whole: nine digits against 8 bytes give error 18
    // instead of shortened text, and seven digits pass.
    Scan number("123456789", 8);
    EXPECT_EQ(number.next(), "error 18");
    Scan fits("1234567", 8);
    EXPECT_EQ(fits.next(), "INT_POS_DECIMAL(1234567)");
}

TEST(IonScanner, PushedBackToken) {
    Scan scan("12 b");
    ION_SUB_TYPE t;
    ASSERT_EQ(_ion_scanner_next(scan.get(), &t), 0);
    // The token's text has to survive being pushed back, since next() must still report 12. The
    // refused second push must not disturb the token that is waiting.
    ASSERT_EQ(_ion_scanner_un_next(scan.get(), t), 0);
    EXPECT_EQ(_ion_scanner_un_next(scan.get(), t), 5);  // only one waits
    EXPECT_EQ(scan.next(), "INT_POS_DECIMAL(12)");
    EXPECT_EQ(scan.next(), "SYMBOL_PLAIN(b)");
}

// The field after is compared only when err is 0, so failing cases leave it empty.
struct SkipCase {
    std::string input;
    ion_error_code err;
    std::string after;  // the token that follows the skipped value
};

TEST(IonScanner, SkipsValues) {
    // Brackets, braces and quotes inside strings, comments and lobs must not close the container
    // being skipped. Skipping a long string passes over a comment to the segment after it,
    // although reading treats the two as separate tokens. Input that ends inside a container or
    // string gives 20.
    const SkipCase cases[] = {
        {"[1, [2, \"]\"], ''']'''] next", 0, "SYMBOL_PLAIN(next)"},
        {"(a /* ) */ b // )\n) c", 0, "SYMBOL_PLAIN(c)"},
        {"{a:{{\"}}\"}}, b:{}} z", 0, "SYMBOL_PLAIN(z)"},
        {"{a:'}'} z", 0, "SYMBOL_PLAIN(z)"},
        {"'''a''' /*c*/ '''b''' x", 0, "SYMBOL_PLAIN(x)"},
        {"\"a\\\"b\" x", 0, "SYMBOL_PLAIN(x)"},
        {"{{ aGVsbG8= }} x", 0, "SYMBOL_PLAIN(x)"},
        {"{{ \"}}\" }} x", 0, "SYMBOL_PLAIN(x)"},
        {"{{ \"a\" x", 22, ""},
        {"abc def", 0, "SYMBOL_PLAIN(def)"},
        {"<=> def", 0, "SYMBOL_PLAIN(def)"},
        {"[1, 2", 20, ""},
        {"\"open", 20, ""},
        {"12 x", 0, "SYMBOL_PLAIN(x)"},
    };
    for (const auto& c : cases) {
        Scan scan(c.input);
        ION_SUB_TYPE t;
        ASSERT_EQ(_ion_scanner_next(scan.get(), &t), 0) << c.input;
        // The skip depends on the token type, so a lob has to be resolved to blob or clob first,
        // as Scan::next() does.
        if (t == IST_DOUBLE_BRACE) {
            ASSERT_EQ(_ion_scanner_next_distinguish_lob(scan.get(), &t), 0);
        }
        EXPECT_EQ(_ion_scanner_skip_value_contents(scan.get(), t), c.err) << c.input;
        if (c.err == 0) {
            EXPECT_EQ(scan.next(), c.after) << c.input;
        }
    }
}

TEST(IonScanner, SkipsDeepNestingWithoutRecursion) {
    // One stack frame for each level would be likely to overflow the stack at this depth. The
    // first bracket is taken by _ion_scanner_next, so the skip itself meets 199999 opening and
    // 200000 closing brackets.
    const int depth = 200000;
    Scan scan(std::string(depth, '[') + std::string(depth, ']') + " x");
    ION_SUB_TYPE t;
    ASSERT_EQ(_ion_scanner_next(scan.get(), &t), 0);
    ASSERT_EQ(_ion_scanner_skip_value_contents(scan.get(), t), 0);
    EXPECT_EQ(scan.next(), "SYMBOL_PLAIN(x)");
}

TEST(IonScanner, NullTypeNames) {
    const char* names[] = {"null",   "bool", "int",  "float", "decimal", "timestamp", "symbol",
                           "string", "clob", "blob", "list",  "sexp",    "struct"};
    for (const char* name : names) {
        // The length is passed explicitly, and the match must be exact in both directions: neither
        // the prefix "in" nor the longer "integer" may be taken for "int".
        ION_SUB_TYPE t = _ion_scanner_check_typename(name, static_cast<int>(std::strlen(name)));
        ASSERT_NE(t, nullptr) << name;
        // Comparing with the whole mask requires all of its bits, however many it has.
        EXPECT_EQ(t->flags & ION_TOKEN_TYPED_NULL, ION_TOKEN_TYPED_NULL);
    }
    EXPECT_EQ(_ion_scanner_check_typename("integer", 7), nullptr);
    EXPECT_EQ(_ion_scanner_check_typename("in", 2), nullptr);
}

}  // namespace

namespace {

TEST(IonScanner, InitialisesFromAReader) {
    // The reader's stream, memory and value buffer size are the scanner's.
    const char bytes[] = {'\xE0', '\x01', '\x00', '\xEA'};
    // Value initialisation zeroes the other options, so the buffer size is the one deliberate
    // setting.
    _ion_reader_options options{};
    options.value_buffer_size = 64;
    _ion_reader* reader = nullptr;
    ASSERT_EQ(ion_reader_open_buffer(&reader, bytes, sizeof bytes, &options), 0);
    _ion_scanner scanner;
    ASSERT_EQ(_ion_scanner_initialize(&scanner, reader), 0);
    // The scanner uses the reader's own stream, so closing the reader at the end is enough and the
    // test closes no stream itself.
    EXPECT_EQ(scanner._stream, reader->stream);
    EXPECT_EQ(scanner._value_buffer_size, 64);
    EXPECT_EQ(scanner._line, 1);
    EXPECT_EQ(scanner._unread_token, IST_NONE);
    EXPECT_EQ(_ion_scanner_initialize(&scanner, nullptr), 2);
    ion_reader_close(reader);
}

}  // namespace

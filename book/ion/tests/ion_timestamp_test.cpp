// Timestamps: text parse and format, constructors, offsets, equality, time_t and the binary
// body against bytes assembled by hand.
#include "ion_timestamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decimal_test_support.h"
#include "ion_binary.h"
#include "ion_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

using iontest::quadContext;

// The conversion keeps the exponent, so "0" and "0.000" stay different values. The constructor
// tests rely on that.
decQuad parseDecimal(const char* text) {
    decContext ctx = quadContext();
    decQuad q;
    decQuadFromString(&q, text, &ctx);
    return q;
}

// Parses from a heap copy of exactly `length` bytes, so that any read past the length is
// caught by the address sanitizer.
ion_error_code parseExact(const std::string& text, _ion_timestamp* ts, int* used) {
    // The copy has no terminating zero, so the parser must go by the length it is given. Reading
    // from the std::string itself could hide an overrun by one, because a zero byte follows its
    // text.
    std::unique_ptr<char[]> copy(new char[text.size()]);
    std::memcpy(copy.get(), text.data(), text.size());
    decContext ctx = quadContext();
    return ion_timestamp_parse(ts, copy.get(), static_cast<int>(text.size()), used, &ctx);
}

// A failure is returned as "error N", so it shows up as a plain mismatch in the caller's
// comparison. The result is built from the written count, which leaves out the terminating zero.
std::string format(const _ion_timestamp* ts) {
    char buffer[128];
    int written = 0;
    decContext ctx = quadContext();
    ion_error_code err = ion_timestamp_to_string(ts, buffer, sizeof buffer, &written, &ctx);
    if (err != 0) return "error " + std::to_string(err);
    return std::string(buffer, written);
}

// One input with the state it must leave behind. When err is not 0, the other expectations are
// ignored and only the reset of the precision is checked.
struct ParseCase {
    std::string text;
    ion_error_code err;
    int precision;  // with the offset bit
    int offset;
    int used;
    std::string formatted;  // empty: same as text
};

TEST(IonTimestamp, ParsesAndFormatsTextForms) {
    // Each finer precision adds a bit: 0x01 year, 0x03 month, 0x07 day, 0x17 minute, 0x37 second,
    // 0x77 fraction. A known offset adds 0x80, so a minute with Z is 0x97, while -00:00 means an
    // unknown offset and stays 0x17. Offsets are in minutes: -05:30 is -(5 * 60 + 30) = -330. The
    // used count takes in a closing T but not a following comma, bracket or space.
    const ParseCase cases[] = {
        {"2007T", 0, 0x01, 0, 5, ""},
        {"2007-02T", 0, 0x03, 0, 8, ""},
        {"2007-02-23", 0, 0x07, 0, 10, ""},
        {"2007-02-23T12:14Z", 0, 0x97, 0, 17, ""},
        {"2007-02-23T12:14:33.079-08:00", 0, 0xF7, -480, 29, ""},
        {"2007-02-23T12:14-00:00", 0, 0x17, 0, 22, ""},
        {"2007-02-23T12:14:33Z", 0, 0xB7, 0, 20, ""},
        {"2007-02-23T12:14:33+00:00", 0, 0xB7, 0, 25, "2007-02-23T12:14:33Z"},
        {"2007-02-23T12:14:33-05:30", 0, 0xB7, -330, 25, ""},
        {"2007-02-23T12:14:33.000+01:00", 0, 0xF7, 60, 29, ""},
        {"2007-01-01Z", 0, 0x87, 0, 11, "2007-01-01Z"},
        {"2007-02-23T", 0, 0x07, 0, 11, "2007-02-23"},
        {"2007-02-23,", 0, 0x07, 0, 10, "2007-02-23"},
        {"2007-02-23T12:14Z]", 0, 0x97, 0, 17, "2007-02-23T12:14Z"},
        {"2007-02-23T12:14:33 ", 0, 0x37, 0, 19, "2007-02-23T12:14:33-00:00"},
        {"2007-02-23T12:14+08:", 0, 0x97, 480, 20, "2007-02-23T12:14+08:00"},
        {std::string("2007-02T\xF8", 9), 0, 0x03, 0, 8, "2007-02T"},
        {"2007-13-45", 0, 0x07, 0, 10, ""},  // digits are checked, not ranges
        {"2007", 10, 0, 0, 0, ""},
        {"2007-02", 10, 0, 0, 0, ""},
        {"2007-02-23x", 10, 0, 0, 0, ""},
        {"2007-02-23T12:14Zx", 10, 0, 0, 0, ""},
        {"2007-02-23T1:14Z", 10, 0, 0, 0, ""},
        {"2007-02-23T12:14+8:00", 10, 0, 0, 0, ""},
        {"2007-02-23T12:14:33", 10, 0, 0, 0, ""},      // seconds need a following character
        {"2007-02-23T12:14:33.123", 10, 0, 0, 0, ""},  // so does a fraction
        {"2007-02-23T12:14:33.Z", 10, 0, 0, 0, ""},    // a fraction needs a digit
        {"2007-02-23T12:14:33.5x", 10, 0, 0, 0, ""},
        {"207-02-23", 10, 0, 0, 0, ""},
        {"null.timestamp", 10, 0, 0, 0, ""},
        {std::string("null.timestamp\0", 15), 0, 0x00, 0, 14, ""},
        {"null.timestampx", 10, 0, 0, 0, ""},
        {"nul", 10, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        _ion_timestamp ts;
        ion_timestamp_for_year(&ts, 1999);  // a failed parse resets the record
        // Starts at a value that no case expects, so a successful parse that forgets to set it is
        // noticed.
        int used = -1;
        ASSERT_EQ(parseExact(c.text, &ts, &used), c.err) << c.text;
        if (c.err != 0) {
            EXPECT_EQ(ts.precision, 0) << c.text;
            continue;
        }
        EXPECT_EQ(ts.precision, c.precision) << c.text;
        EXPECT_EQ(ts.tz_offset, c.offset) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
        // Precision 0 is the null timestamp, which has no fields to format.
        if (c.precision != 0) {
            EXPECT_EQ(format(&ts), c.formatted.empty() ? c.text : c.formatted) << c.text;
        }
    }
}

TEST(IonTimestamp, ParsedFields) {
    _ion_timestamp ts;
    int used = 0;
    // The fields come back as written: the hour stays 12 and is not shifted by the -08:00 offset.
    // The seconds and their fraction are returned separately, as 33 and 0.079.
    ASSERT_EQ(parseExact("2007-02-23T12:14:33.079-08:00", &ts, &used), 0);
    int y, mo, d, h, mi, s;
    decQuad fraction;
    ASSERT_EQ(ion_timestamp_get_thru_fraction(&ts, &y, &mo, &d, &h, &mi, &s, &fraction), 0);
    EXPECT_EQ(y, 2007);
    EXPECT_EQ(mo, 2);
    EXPECT_EQ(d, 23);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(mi, 14);
    EXPECT_EQ(s, 33);
    char text[DECQUAD_String];
    EXPECT_STREQ(decQuadToString(&fraction, text), "0.079");
    // Fields finer than the precision read as the start of the period, so a bare year gives
    // January 1 at hour 0 instead of an error.
    ASSERT_EQ(parseExact("2007T", &ts, &used), 0);
    ASSERT_EQ(ion_timestamp_get_thru_second(&ts, &y, &mo, &d, &h, &mi, &s), 0);
    EXPECT_EQ(mo, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(h, 0);
}

TEST(IonTimestamp, FractionDigitLimit) {
    const std::string base = "2007-02-23T12:14:33.";
    _ion_timestamp ts;
    int used;
    // The limit applies to the digits in the text, not to the 34 digits a decQuad can hold. With
    // 41 digits the value is rounded and accepted, with 42 the text is refused.
    EXPECT_EQ(parseExact(base + std::string(41, '1') + "Z", &ts, &used), 0);
    EXPECT_EQ(parseExact(base + std::string(42, '1') + "Z", &ts, &used), 10);
    // 41 nines round up to 1 at 34 digits: no longer a fraction.
    EXPECT_EQ(parseExact(base + std::string(41, '9') + "Z", &ts, &used), 10);
}

TEST(IonTimestamp, SmallFractionsFormatAsPlainDigits) {
    // decQuadToString would write 1E-7 in scientific form, which is not timestamp text, so the
    // formatter has to spell the zeros out. 1.23E-10 is 123 with exponent -12 and so needs twelve
    // places: nine zeros, then 123. Trailing zeros, as in 0.000, are part of the value and are
    // kept.
    const struct {
        const char* fraction;
        const char* text;
    } cases[] = {
        {"1E-7", "2007-02-23T12:14:33.0000001Z"},
        {"0.000", "2007-02-23T12:14:33.000Z"},
        {"1.23E-10", "2007-02-23T12:14:33.000000000123Z"},
        {"0.5", "2007-02-23T12:14:33.5Z"},
    };
    for (const auto& c : cases) {
        _ion_timestamp ts;
        decContext ctx = quadContext();
        decQuad f = parseDecimal(c.fraction);
        ASSERT_EQ(ion_timestamp_for_fraction(&ts, 2007, 2, 23, 12, 14, 33, &f, &ctx), 0)
            << c.fraction;
        // Without a known offset the text would end in -00:00 instead of Z.
        ion_timestamp_set_local_offset(&ts, 0);
        EXPECT_EQ(format(&ts), c.text);
        _ion_timestamp back;
        int used;
        ASSERT_EQ(parseExact(c.text, &back, &used), 0);
        int equal = 0;
        // Parsing the expected text must lead back to an equal timestamp, so the digits are
        // checked in both directions.
        ASSERT_EQ(ion_timestamp_equals(&ts, &back, &equal, &ctx), 0);
        EXPECT_EQ(equal, 1) << c.text;
    }
}

TEST(IonTimestamp, FormatFailures) {
    decContext ctx = quadContext();
    _ion_timestamp ts;
    ion_timestamp_for_year(&ts, 2007);
    char buffer[8];
    // The filler makes a write past the stated size visible: with size 5, index 5 must still be x.
    std::memset(buffer, 'x', sizeof buffer);
    int written = 0;
    // "2007T" has five characters and needs a sixth byte for the terminating zero. Size 5
    // therefore fails with 9 and size 6 succeeds, with written counting just the five.
    EXPECT_EQ(ion_timestamp_to_string(&ts, buffer, 5, &written, &ctx), 9);
    EXPECT_EQ(buffer[5], 'x');
    ASSERT_EQ(ion_timestamp_to_string(&ts, buffer, 6, &written, &ctx), 0);
    EXPECT_EQ(written, 5);
    EXPECT_STREQ(buffer, "2007T");
    EXPECT_EQ(ion_timestamp_to_string(&ts, buffer, 0, &written, &ctx), 9);
    EXPECT_EQ(ion_timestamp_to_string(&ts, nullptr, 8, &written, &ctx), 2);
    EXPECT_EQ(ion_timestamp_to_string(&ts, buffer, 8, &written, nullptr), 2);

    char null_text[20];
    // A null timestamp is a valid argument here and is written as null.timestamp, unlike a null
    // buffer or context, which gives 2.
    ASSERT_EQ(ion_timestamp_to_string(nullptr, null_text, sizeof null_text, &written, &ctx), 0);
    EXPECT_EQ(std::string(null_text, written), "null.timestamp");
    EXPECT_EQ(ion_timestamp_to_string(nullptr, null_text, 13, &written, &ctx), 9);

    // Fractions that are not a fraction of a second have no text form.
    for (const char* bad : {"-0.5", "1.5", "5"}) {
        ion_timestamp_for_second(&ts, 2007, 2, 23, 12, 14, 33);
        // The field is set directly because ion_timestamp_for_fraction checks its fraction and
        // would not let such values through. The formatter has to make its own check.
        ts.fraction = parseDecimal(bad);
        ts.precision = ION_TS_PREC_FRACTION;
        char out[64];
        EXPECT_EQ(ion_timestamp_to_string(&ts, out, sizeof out, &written, &ctx), 10) << bad;
    }
}

TEST(IonTimestamp, YearsAndMonthsFormatWithoutTheirOffset) {
    // Binary bodies always carry an offset; the text of a year or month has none.
    const struct {
        int precision;
        const char* text;
    } cases[] = {
        {ION_TS_PREC_YEAR, "2007T"},
        {ION_TS_PREC_MONTH, "2007-02T"},
        {ION_TS_PREC_DAY, "2007-02-23-00:49"},
    };
    for (const auto& c : cases) {
        _ion_timestamp ts;
        ion_timestamp_for_day(&ts, 2007, 2, 23);
        // The precision is lowered after building a full date, so month and day are still filled
        // in and must be left out of the text. This assignment has to come before the offset is
        // set, because it overwrites the whole byte, including the bit that marks a known offset.
        ts.precision = static_cast<uint8_t>(c.precision);
        ion_timestamp_set_local_offset(&ts, -49);
        std::string text = format(&ts);
        EXPECT_EQ(text, c.text);
        _ion_timestamp back;
        int used = 0;
        // The text must stay parseable, which is the reason for dropping the offset of a year or
        // month.
        EXPECT_EQ(parseExact(text, &back, &used), 0) << text;
    }
}

TEST(IonTimestamp, FormatNeverWritesPastTheBuffer) {
    _ion_timestamp ts;
    int used;
    ASSERT_EQ(parseExact("2007-02-23T12:14:33.079-08:00", &ts, &used), 0);
    decContext ctx = quadContext();
    // The text has 29 characters and needs 30 bytes with its terminating zero, so sizes 1 to 29
    // must fail and 30 is the first that works.
    for (int size = 1; size <= 30; ++size) {
        // Eight guard bytes follow the size that the formatter is told about. Any that no longer
        // holds x reveals an overrun, whether the call failed or not.
        std::vector<char> buffer(static_cast<size_t>(size) + 8, 'x');
        int written = 0;
        ion_error_code err = ion_timestamp_to_string(&ts, buffer.data(), size, &written, &ctx);
        EXPECT_EQ(err, size < 30 ? 9 : 0) << size;
        for (size_t k = static_cast<size_t>(size); k < buffer.size(); ++k) {
            EXPECT_EQ(buffer[k], 'x') << size;
        }
    }
}

TEST(IonTimestamp, Constructors) {
    decContext ctx = quadContext();
    decQuad half = parseDecimal("0.5"), negative = parseDecimal("-0.5"), one = parseDecimal("1.0"),
            zero = parseDecimal("0"), zeros = parseDecimal("0.000"),
            negative_zeros = parseDecimal("-0.000");
    // Fields beyond a case's level are fillers and are not passed on. The leap year cases cover
    // the three rules: 2008 divides by 4, 1900 by 100 but not by 400, and 2000 by 400. A fraction
    // must be at least 0, below 1 and carry decimal places: 0.000 passes, a bare 0 does not, and
    // -0.000 is refused for its sign.
    const struct {
        const char* name;
        int y, mo, d, h, mi, s;
        const decQuad* fraction;
        int level;  // 1 year ... 6 fraction
        ion_error_code err;
    } cases[] = {
        {"leap day", 2008, 2, 29, 0, 0, 0, nullptr, 3, 0},
        {"no leap day", 2007, 2, 29, 0, 0, 0, nullptr, 3, 2},
        {"century without leap day", 1900, 2, 29, 0, 0, 0, nullptr, 3, 2},
        {"leap century", 2000, 2, 29, 0, 0, 0, nullptr, 3, 0},
        {"January 31", 2007, 1, 31, 0, 0, 0, nullptr, 3, 0},
        {"December 31", 2008, 12, 31, 0, 0, 0, nullptr, 3, 0},
        {"April 31", 2007, 4, 31, 0, 0, 0, nullptr, 3, 2},
        {"year 0", 0, 1, 1, 0, 0, 0, nullptr, 1, 2},
        {"year 10000", 10000, 1, 1, 0, 0, 0, nullptr, 1, 2},
        {"month 13", 2007, 13, 1, 0, 0, 0, nullptr, 2, 2},
        {"hour 24", 2007, 1, 1, 24, 0, 0, nullptr, 4, 0},
        {"hour 25", 2007, 1, 1, 25, 0, 0, nullptr, 4, 2},
        {"minute 60", 2007, 1, 1, 0, 60, 0, nullptr, 4, 2},
        {"second 60", 2007, 1, 1, 0, 0, 60, nullptr, 5, 2},
        {"fraction 0.5", 2007, 1, 1, 0, 0, 0, &half, 6, 0},
        {"fraction -0.5", 2007, 1, 1, 0, 0, 0, &negative, 6, 2},
        {"fraction 1.0", 2007, 1, 1, 0, 0, 0, &one, 6, 2},
        {"fraction 0", 2007, 1, 1, 0, 0, 0, &zero, 6, 2},
        {"fraction 0.000", 2007, 1, 1, 0, 0, 0, &zeros, 6, 0},
        {"fraction -0.000", 2007, 1, 1, 0, 0, 0, &negative_zeros, 6, 2},
    };
    for (const auto& c : cases) {
        _ion_timestamp ts;
        ion_error_code err = 0;
        // The level picks the constructor, so each case tests the checks of that one function at
        // its own precision.
        switch (c.level) {
            case 1:
                err = ion_timestamp_for_year(&ts, c.y);
                break;
            case 2:
                err = ion_timestamp_for_month(&ts, c.y, c.mo);
                break;
            case 3:
                err = ion_timestamp_for_day(&ts, c.y, c.mo, c.d);
                break;
            case 4:
                err = ion_timestamp_for_minute(&ts, c.y, c.mo, c.d, c.h, c.mi);
                break;
            case 5:
                err = ion_timestamp_for_second(&ts, c.y, c.mo, c.d, c.h, c.mi, c.s);
                break;
            default:
                err = ion_timestamp_for_fraction(&ts, c.y, c.mo, c.d, c.h, c.mi, c.s, c.fraction,
                                                 &ctx);
        }
        EXPECT_EQ(err, c.err) << c.name;
    }
    // A null fraction stays at second precision; a bad year leaves the record untouched.
    _ion_timestamp ts;
    ASSERT_EQ(ion_timestamp_for_fraction(&ts, 2007, 1, 1, 0, 0, 0, nullptr, &ctx), 0);
    EXPECT_EQ(ts.precision, ION_TS_PREC_SECOND);
    // This differs from a failed parse, which resets the record: the second precision set just
    // before must still be there.
    EXPECT_EQ(ion_timestamp_for_year(&ts, 0), 2);
    EXPECT_EQ(ts.precision, ION_TS_PREC_SECOND);
}

TEST(IonTimestamp, LocalOffsets) {
    _ion_timestamp ts;
    ion_timestamp_for_minute(&ts, 2007, 1, 1, 12, 0);
    // Both start at 1, so the zeros checked below have to be written by the calls.
    int has = 1, minutes = 1;
    ASSERT_EQ(ion_timestamp_has_local_offset(&ts, &has), 0);
    EXPECT_EQ(has, 0);
    ASSERT_EQ(ion_timestamp_get_local_offset(&ts, &minutes), 0);
    EXPECT_EQ(minutes, 0);
    // An offset must be shorter than a day in either direction: 23:59 is 23 * 60 + 59 = 1439
    // minutes, and 1440 is refused.
    EXPECT_EQ(ion_timestamp_set_local_offset(&ts, 1440), 2);
    EXPECT_EQ(ion_timestamp_set_local_offset(&ts, 1439), 0);
    ASSERT_EQ(ion_timestamp_set_local_offset(&ts, -1439), 0);
    EXPECT_EQ(format(&ts), "2007-01-01T12:00-23:59");
    ion_timestamp_has_local_offset(&ts, &has);
    EXPECT_EQ(has, 1);
    // Removing the offset leaves the time fields alone and only makes it unknown, which the text
    // shows as -00:00.
    ASSERT_EQ(ion_timestamp_unset_local_offset(&ts), 0);
    EXPECT_EQ(format(&ts), "2007-01-01T12:00-00:00");
    EXPECT_EQ(ion_timestamp_has_local_offset(&ts, nullptr), 2);
    int precision = 0;
    ASSERT_EQ(ion_timestamp_get_precision(&ts, &precision), 0);
    EXPECT_EQ(precision, ION_TS_PREC_MINUTE);
}

TEST(IonTimestamp, Equality) {
    // Precision is part of equality, so 12:14 and 12:14:00 differ although they name the same
    // moment. Trailing zeros in a fraction do not count, and different offsets are reconciled:
    // 13:00 less 60 minutes is 12:00Z.
    const struct {
        const char *a, *b;
        int equal;
    } cases[] = {
        {"2007-02-23T12:14Z", "2007-02-23T12:14:00Z", 0},
        {"2007-02-23T12:00:00.5Z", "2007-02-23T12:00:00.50Z", 1},
        {"2007-02-23T12:00:00.5Z", "2007-02-23T12:00:00.51Z", 0},
        {"2007-02-23T12:00Z", "2007-02-23T13:00+01:00", 1},
        {"2007-02-23", "2007-02-23", 1},
        {"2007-02-23", "2007-02-24", 0},
    };
    decContext ctx = quadContext();
    for (const auto& c : cases) {
        _ion_timestamp a, b;
        int used;
        ASSERT_EQ(parseExact(c.a, &a, &used), 0) << c.a;
        ASSERT_EQ(parseExact(c.b, &b, &used), 0) << c.b;
        int equal = -1;
        ASSERT_EQ(ion_timestamp_equals(&a, &b, &equal, &ctx), 0);
        EXPECT_EQ(equal, c.equal) << c.a << " vs " << c.b;
    }
    int equal = 0;
    // Two null pointers compare as equal and give no error.
    EXPECT_EQ(ion_timestamp_equals(nullptr, nullptr, &equal, &ctx), 0);
    EXPECT_EQ(equal, 1);
}

TEST(IonTimestamp, TimeTConversions) {
    // The two 2007 rows share their fields and differ by 28800 seconds, the 8 hours of the offset.
    // The case for -1 shows that it is an ordinary result, one second before the epoch, so failure
    // can be seen only in the returned code.
    const struct {
        const char* text;
        time_t when;
    } cases[] = {
        {"1970-01-01T00:00Z", 0},
        {"2007-02-23T12:14:33-08:00", 1172261673},
        {"1969-12-31T23:59:59Z", -1},
        {"2007-02-23T12:14:33-00:00", 1172232873},  // unknown offset: fields taken as UTC
    };
    for (const auto& c : cases) {
        _ion_timestamp ts;
        int used;
        ASSERT_EQ(parseExact(c.text, &ts, &used), 0);
        time_t when = 0;
        ASSERT_EQ(ion_timestamp_to_time_t(&ts, &when), 0) << c.text;
        EXPECT_EQ(when, c.when) << c.text;
    }
    _ion_timestamp ts;
    time_t zero = 0;
    // A time_t carries no zone, so the result has second precision and an unknown offset, written
    // as -00:00.
    ASSERT_EQ(ion_timestamp_for_time_t(&ts, &zero), 0);
    EXPECT_EQ(format(&ts), "1970-01-01T00:00:00-00:00");
}

// Runs a binary write into memory and gives back the bytes.
Bytes binaryBody(const _ion_timestamp* ts) {
    uint8_t buffer[64];
    _ion_stream* s = nullptr;
    // Opened writable with no content, so the position after the write is the number of bytes
    // produced. It has to be read before the stream is closed.
    EXPECT_EQ(ion_stream_open_buffer(buffer, sizeof buffer, 0, 0, &s), 0);
    decContext ctx = quadContext();
    EXPECT_EQ(ion_binary_write_timestamp_value(s, ts, &ctx), 0);
    int64_t n = ion_stream_get_position(s);
    ion_stream_close(s);
    return Bytes(buffer, buffer + n);
}

ion_error_code readBody(Bytes bytes, int length, _ion_timestamp* ts) {
    // The extra byte gives an empty body a valid address, and the size() - 1 below keeps it out of
    // the input. The length is a separate argument, so a test can claim a body longer or shorter
    // than the bytes that are really there.
    bytes.push_back(0);
    _ion_stream* s = nullptr;
    EXPECT_EQ(ion_stream_open_buffer(bytes.data(), static_cast<int32_t>(bytes.size() - 1),
                                     static_cast<int32_t>(bytes.size() - 1), 1, &s),
              0);
    decContext ctx = quadContext();
    ion_error_code err = ion_binary_read_timestamp(s, length, &ctx, ts);
    ion_stream_close(s);
    return err;
}

TEST(IonTimestamp, BinaryBodies) {
    // The last byte of a number has its top bit set and each byte carries seven bits of value: the
    // year 2007 is 0x0F, 0xD7, or 15 * 128 + 87. The forms with Z and with -00:00 differ in the
    // first byte alone, which keeps a zero offset apart from an unknown one.
    const struct {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"2007T", {0xC0, 0x0F, 0xD7}},
        {"2007-02T", {0xC0, 0x0F, 0xD7, 0x82}},
        {"2007-02-23", {0xC0, 0x0F, 0xD7, 0x82, 0x97}},
        {"2007-02-23T12:14Z", {0x80, 0x0F, 0xD7, 0x82, 0x97, 0x8C, 0x8E}},
        {"2007-02-23T12:14-00:00", {0xC0, 0x0F, 0xD7, 0x82, 0x97, 0x8C, 0x8E}},
        {"2007-02-23T12:14:33.079-08:00",
         {0x43, 0xE0, 0x0F, 0xD7, 0x82, 0x97, 0x8C, 0x8E, 0xA1, 0xC3, 0x4F}},
        {"0001-01-01T00:00:00.0000000000000000000000000000000001+23:59",
         {0x0B, 0x9F, 0x81, 0x81, 0x81, 0x80, 0x80, 0x80, 0xE2, 0x01}},
    };
    decContext ctx = quadContext();
    for (const auto& c : cases) {
        _ion_timestamp ts;
        int used;
        ASSERT_EQ(parseExact(c.text, &ts, &used), 0) << c.text;
        // The length function is checked against the same bytes as the writer, because the two
        // must agree on the size of a body.
        EXPECT_EQ(ion_binary_len_ion_timestamp(&ts, &ctx), static_cast<int>(c.bytes.size()))
            << c.text;
        EXPECT_EQ(binaryBody(&ts), c.bytes) << c.text;
        _ion_timestamp back;
        // Reads the expected bytes, not the writer's output, so a mistake shared by writer and
        // reader cannot cancel itself out.
        ASSERT_EQ(readBody(c.bytes, static_cast<int>(c.bytes.size()), &back), 0) << c.text;
        EXPECT_EQ(back.precision, ts.precision) << c.text;
        EXPECT_EQ(back.tz_offset, ts.tz_offset) << c.text;
        EXPECT_EQ(format(&back), c.text);
        int equal = 0;
        ASSERT_EQ(ion_timestamp_equals(&ts, &back, &equal, &ctx), 0);
        EXPECT_EQ(equal, 1) << c.text;
    }
}

TEST(IonTimestamp, MalformedBinaryBodies) {
    // Error 34 is for a body that does not fit its length or stops before a required field: a year
    // must follow the offset, and an hour needs its minute. The year without an end bit ends in
    // 0x57 where 0xD7 would close it. Input that runs out inside the fraction gives 20.
    const struct {
        const char* name;
        Bytes bytes;
        int length;
        ion_error_code err;
    } cases[] = {
        {"offset only", {0x80}, 1, 34},
        {"offset without end bit", {0x00, 0x00, 0x0F, 0xD7}, 4, 34},
        {"year without end bit", {0x80, 0x0F, 0x57}, 3, 34},
        {"hour without minute", {0x80, 0x0F, 0xD7, 0x82, 0x97, 0x8C}, 6, 34},
        {"input shorter than the length", {0x80, 0x0F, 0xD7}, 7, 34},
        // The byte after the body belongs to the next value.
        {"fraction exponent past the value",
         {0x80, 0x0F, 0xD7, 0x82, 0x97, 0x8C, 0x8E, 0xA1, 0x01, 0x80},
         9,
         34},
        {"fraction cut short by the input",
         {0x80, 0x0F, 0xD7, 0x82, 0x97, 0x8C, 0x8E, 0xA1, 0x01},
         9,
         20},
    };
    for (const auto& c : cases) {
        _ion_timestamp ts;
        EXPECT_EQ(readBody(c.bytes, c.length, &ts), c.err) << c.name;
    }
    _ion_timestamp ts;
    // The record starts as a valid year, so the precision of 0 after reading an empty body proves
    // that the read cleared it.
    ion_timestamp_for_year(&ts, 2000);
    ASSERT_EQ(readBody({}, 0, &ts), 0);
    EXPECT_EQ(ts.precision, 0);
    // A fraction body that is a plain zero leaves the timestamp at second precision.
    ASSERT_EQ(readBody({0x80, 0x0F, 0xD7, 0x82, 0x97, 0x8C, 0x8E, 0xA1, 0x80}, 9, &ts), 0);
    // The known offset is kept while the fraction is dropped, which is why the text ends in Z and
    // has no decimal point.
    EXPECT_EQ(ts.precision, 0x80 | ION_TS_PREC_SECOND);
    EXPECT_EQ(format(&ts), "2007-02-23T12:14:33Z");
}

}  // namespace

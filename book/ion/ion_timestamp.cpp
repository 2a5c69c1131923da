// Ion timestamps: record, constructors, text form and binary body.
#include "ion_timestamp.h"

#include <cerrno>
#include <cstring>

#include "ion_binary.h"
#include "ion_decimal.h"
#include "ion_helpers.h"
#include "ion_stream.h"

using ion::fail;

// Stores a timestamp as local date and time fields plus a cumulative precision bitmask, and
// converts it to and from text, a binary body and time_t. Each constructor builds on the next
// coarser one, while the text parser collects its fields in a Parsed record that is stored only
// once the whole text is accepted. The binary writer and reader walk the fields in the same order,
// and the reader infers the precision from how many bytes remain. The known-offset flag shares a
// byte with the precision bits, so code that compares or reports precision must mask it out first.
const int32_t JULIAN_DAY_PER_MONTH[24] = {
    31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,  // common year
    31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,  // leap year
};

namespace {

// Covers all the precision bits but not ION_TS_HAS_OFFSET (0x80), which lives in the same byte.
constexpr int kPrecisionMask = 0x7F;
// Bounds both the digit scan and the stack buffer in parseFraction, so the two stay in step.
constexpr int kMaxFractionDigits = 41;

// Gives a fresh 34-digit context with traps off, so decimal work here neither needs a caller's
// context nor disturbs one.
decContext ionTimestampQuadContext() {
    decContext ctx;
    decContextDefault(&ctx, DEC_INIT_DECQUAD);
    return ctx;
}

int precisionOf(const _ion_timestamp* ts) {
    return ts->precision & kPrecisionMask;
}

// Takes an unsigned char because the 0xF8 to 0xFA cases would not match a negative plain char.
// Letters, digits, signs and ':' are not terminators, so leftover text such as a third seconds
// digit makes the parse fail.
bool isTerminator(unsigned char c) {
    switch (c) {
        case 0:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '"':
        case '\'':
        case '(':
        case ')':
        case ',':
        case '/':
        case '[':
        case ']':
        case '{':
        case '}':
        case 0xF8:
        case 0xF9:
        case 0xFA:
            return true;
        default:
            return false;
    }
}

// Writes the digits of a nonzero fraction's plain form (".079", ".0000001"); 10 when the
// value has no such form (negative, 1 or more, an integer exponent, not finite).
ion_error_code formatFraction(const decQuad* fraction, char** at, const char* end) {
    // The value is magnitude * 10^exponent, so .079 arrives as 79 with exponent -3. An exponent of
    // 0 or more is an integer, which has no digits to put after the point.
    unsigned __int128 magnitude = 0;
    int exponent = 0, negative = 0;
    if (_ion_quad_get_coefficient(fraction, &magnitude, &exponent, &negative) != 0 || negative ||
        exponent >= 0) {
        return fail(ION_ERR_INVALID_TIMESTAMP);
    }
    // A 128-bit magnitude has at most 39 decimal digits, so 48 is enough. They are collected
    // lowest first, and do-while gives a zero magnitude one digit, so 0 with exponent -3 still
    // prints as ".000".
    char digits[48];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    // The negated exponent is the number of digits after the point. For 79 with exponent -3 there
    // are 2 digits and 3 places, so one '0' is padded in front. For 15 with exponent -1 there are
    // 2 digits and 1 place, which means 1.5 and is refused.
    int64_t places = -int64_t{exponent};
    if (n > places) return fail(ION_ERR_INVALID_TIMESTAMP);  // 1 or more
    // Counts the point plus every place, but not the closing NUL, which ion_timestamp_to_string
    // checks separately. Testing up front lets the writes below go unchecked.
    if (end - *at < places + 1) return fail(ION_ERR_BUFFER_TOO_SMALL);
    *(*at)++ = '.';
    for (int64_t i = n; i < places; ++i) *(*at)++ = '0';
    while (n > 0) *(*at)++ = digits[--n];
    return ION_OK;
}

// Fields found by the parser before they are stored.
struct Parsed {
    // Stays 0 for "null.timestamp", which is how store comes to write a null value.
    int precision = 0;
    bool has_offset = false;
    int offset = 0;
    int year = 0, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0;
    // Has no initializer of its own; ion_timestamp_parse zeroes it before parsing begins.
    decQuad fraction;
};

// Reads text[*i] without a bounds check, relying on parseFields to ask for the offset step only
// when *i is below length. A character that starts no offset is left in place for the caller's
// terminator check.
ion_error_code parseOffset(const char* text, int length, int* i, Parsed* p) {
    char c = text[*i];
    if (c == 'Z') {
        p->has_offset = true;
        p->offset = 0;
        ++*i;
        return ION_OK;
    }
    if (c != '+' && c != '-') return ION_OK;  // no offset: c is the terminator
    const char* end = text + length;
    int hours = 0, minutes = 0;
    // Two hour digits and the ':' are checked together, starting after the sign; the step of 4
    // below then covers sign, digits and colon.
    if (_ion_timestamp_parse_int(&hours, 2, ':', text + *i + 1, end) != ION_OK) {
        return fail(ION_ERR_INVALID_TIMESTAMP);
    }
    *i += 4;
    if (*i < length) {
        if (_ion_timestamp_parse_int(&minutes, 2, 0, text + *i, end) != ION_OK) {
            return fail(ION_ERR_INVALID_TIMESTAMP);
        }
        *i += 2;
    }
    // The sign applies to the total, not just the hours: "-03:30" gives 3 * 60 + 30 = 210, stored
    // as -210.
    int offset = hours * 60 + minutes;
    p->offset = c == '-' ? -offset : offset;
    // "Z" and "+00:00" both mean a known offset of 0, so only the minus sign separates the unknown
    // offset from UTC.
    p->has_offset = !(c == '-' && offset == 0);  // -00:00 is the unknown offset
    return ION_OK;
}

// Expects *i just past the '.', and moves it past the digits only on success. Trailing zeros
// survive because the digits go to the decimal library as text: "500" becomes 500 with exponent -3
// and prints as ".500" again.
ion_error_code parseFraction(const char* text, int length, int* i, decContext* ctx, Parsed* p) {
    int j = *i;
    while (j < length && text[j] >= '0' && text[j] <= '9') {
        // Checked before each digit is accepted, so 41 digits pass and a 42nd fails before it
        // could overrun the buffer.
        if (j - *i >= kMaxFractionDigits) return fail(ION_ERR_INVALID_TIMESTAMP);
        ++j;
    }
    // At least one digit, and something after the digits within the length.
    if (j == *i || j == length) return fail(ION_ERR_INVALID_TIMESTAMP);
    // Sized for the leading "0.", the digits and the NUL. The prefix makes the digits a fraction
    // for decQuadFromString.
    char buffer[2 + kMaxFractionDigits + 1] = {'0', '.'};
    std::memcpy(buffer + 2, text + *i, static_cast<size_t>(j - *i));
    buffer[2 + (j - *i)] = '\0';
    decContext local = ionTimestampQuadContext();
    // Only the caller's rounding mode is borrowed; the digit count and exponent limits stay those
    // of decQuad. Status flags raised by the conversion, such as inexact, are handed back below.
    if (ctx != nullptr) local.round = ctx->round;
    decQuadFromString(&p->fraction, buffer, &local);
    if (ctx != nullptr) ctx->status |= local.status;
    // 41 digits round to 34; a fraction that rounds up to 1 is no fraction.
    decQuad one, cmp;
    // With half-even rounding, 41 nines become exactly 1, the comparison gives 0 rather than a
    // negative number, and the text is refused. This keeps the stored fraction below 1.
    decQuadFromInt32(&one, 1);
    decQuadCompare(&cmp, &p->fraction, &one, &local);
    if (!decQuadIsNegative(&cmp)) return fail(ION_ERR_INVALID_TIMESTAMP);
    *i = j;
    return ION_OK;
}

// The date and time up to the offset; *i ends where the offset step (or the terminator) is.
ion_error_code parseFields(const char* text, int length, int* i, bool* offset_step, decContext* ctx,
                           Parsed* p) {
    const char* end = text + length;
    *offset_step = false;
    // Each length test in this function comes before the fixed position it protects is read:
    // length must exceed 4 before text[4] is looked at, 7 before text[7], and so on.
    if (length <= 4 || _ion_timestamp_parse_int(&p->year, 4, 0, text, end) != ION_OK) {
        return fail(ION_ERR_INVALID_TIMESTAMP);
    }
    // A year or month must be closed by 'T' and returns without an offset step, so "2001T" leaves
    // *i at 5.
    if (text[4] == 'T') {
        p->precision = ION_TS_PREC_YEAR;
        *i = 5;
        return ION_OK;
    }
    if (text[4] != '-' || length <= 7 ||
        _ion_timestamp_parse_int(&p->month, 2, 0, text + 5, end) != ION_OK) {
        return fail(ION_ERR_INVALID_TIMESTAMP);
    }
    if (text[7] == 'T') {
        p->precision = ION_TS_PREC_MONTH;
        *i = 8;
        return ION_OK;
    }
    if (text[7] != '-' || _ion_timestamp_parse_int(&p->day, 2, 0, text + 8, end) != ION_OK) {
        return fail(ION_ERR_INVALID_TIMESTAMP);
    }
    p->precision = ION_TS_PREC_DAY;
    *i = 10;
    // A day is complete without a 'T', so the text may stop here. Any other character goes to the
    // offset step, which reads an offset as in "2001-02-03+05:00" or leaves a terminator alone.
    if (length == 10) return ION_OK;
    if (text[10] != 'T') {
        *offset_step = true;
        return ION_OK;
    }
    // A 'T' that ends the text still means day precision; if more text follows it, hours and
    // minutes are required.
    if (length == 11) {
        *i = 11;
        return ION_OK;
    }
    // Hours sit at 11 with their ':' at 13, and minutes at 14. The length must exceed 16 because
    // text[16] decides next between seconds and the offset step.
    if (_ion_timestamp_parse_int(&p->hours, 2, ':', text + 11, end) != ION_OK ||
        _ion_timestamp_parse_int(&p->minutes, 2, 0, text + 14, end) != ION_OK || length <= 16) {
        return fail(ION_ERR_INVALID_TIMESTAMP);
    }
    p->precision = ION_TS_PREC_MINUTE;
    *i = 16;
    *offset_step = true;
    if (text[16] != ':') return ION_OK;
    if (_ion_timestamp_parse_int(&p->seconds, 2, 0, text + 17, end) != ION_OK || length <= 19) {
        return fail(ION_ERR_INVALID_TIMESTAMP);
    }
    p->precision = ION_TS_PREC_SECOND;
    *i = 19;
    // *offset_step is already true from the minutes, so leaving here or after the fraction still
    // runs parseOffset at *i.
    if (text[19] != '.') return ION_OK;
    *i = 20;
    ion_error_code err = parseFraction(text, length, i, ctx, p);
    if (err != ION_OK) return err;
    p->precision = ION_TS_PREC_FRACTION;
    return ION_OK;
}

// Picks each field by its precision bit, so a field below the precision gets its default whatever
// the parser holds. The reset comes first because it clears the whole record, including the
// fraction.
void store(const Parsed& p, _ion_timestamp* ts) {
    _ion_timestamp_initialize(ts);
    ts->precision = static_cast<uint8_t>(p.precision | (p.has_offset ? ION_TS_HAS_OFFSET : 0));
    ts->tz_offset = static_cast<int16_t>(p.has_offset ? p.offset : 0);
    ts->year = static_cast<uint16_t>(p.year);
    ts->month = static_cast<uint16_t>(p.precision & ION_TS_MONTH ? p.month : 1);
    ts->day = static_cast<uint16_t>(p.precision & ION_TS_DAY ? p.day : 1);
    ts->hours = static_cast<uint16_t>(p.precision & ION_TS_MIN ? p.hours : 0);
    ts->minutes = static_cast<uint16_t>(p.precision & ION_TS_MIN ? p.minutes : 0);
    ts->seconds = static_cast<uint16_t>(p.precision & ION_TS_SEC ? p.seconds : 0);
    if (p.precision & ION_TS_FRAC) decQuadCopy(&ts->fraction, &p.fraction);
}

// Reads one byte of a binary body that has `remaining` bytes left; 34 when none is left or
// the input ends.
ion_error_code bodyByte(_ion_stream* stream, int64_t* remaining, int32_t* byte) {
    // Guards the declared body length, so a damaged field cannot read into the value that follows.
    // The count drops only after a byte has really been read.
    if (*remaining <= 0) return fail(ION_ERR_INVALID_BINARY);
    ion_error_code err = ion_stream_read_byte(stream, byte);
    if (err != ION_OK) return err;
    if (*byte < 0) return fail(ION_ERR_INVALID_BINARY);
    --*remaining;
    return ION_OK;
}

// A VarUInt or VarInt field of one or two bytes in a timestamp body; the first byte's value
// bits are first_mask.
ion_error_code shortVarField(_ion_stream* stream, int64_t* remaining, int first_mask,
                             int32_t* first, int* value) {
    // The high bit marks the last byte. Year 2001 is 0x0F 0xD1: the first byte has no end mark, so
    // the value is (15 << 7) | 0x51 = 1920 + 81 = 2001. The raw first byte is also returned,
    // because the offset keeps its sign there.
    ion_error_code err = bodyByte(stream, remaining, first);
    if (err != ION_OK) return err;
    if (*first & 0x80) {
        *value = *first & first_mask;
        return ION_OK;
    }
    int32_t second = 0;
    err = bodyByte(stream, remaining, &second);
    if (err != ION_OK) return err;
    // A second byte without the end mark would mean a third, which is refused. Values are thus
    // limited to 14 bits for the year and 13 for the offset.
    if ((second & 0x80) == 0) return fail(ION_ERR_INVALID_BINARY);
    *value = ((*first & first_mask) << 7) | (second & 0x7F);
    return ION_OK;
}

}  // namespace

extern "C" {

// Leaves precision 0, the null timestamp, with month and day at 0; callers that need 1 there set
// it afterwards.
ion_error_code _ion_timestamp_initialize(_ion_timestamp* ts) {
    if (ts == nullptr) return fail(ION_ERR_INVALID_ARG);
    std::memset(ts, 0, sizeof(*ts));
    // Zeroed bytes are not a plain decQuad zero, since they encode 0 with the smallest exponent,
    // so the fraction has to be set explicitly.
    decQuadZero(&ts->fraction);
    return ION_OK;
}

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
int _ion_timestamp_is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

// ---- Constructors ----

ion_error_code ion_timestamp_for_time_t(_ion_timestamp* ts, const time_t* when) {
    // Breaks the time down in UTC but leaves ION_TS_HAS_OFFSET clear, so the result has an unknown
    // offset rather than a known offset of 0. The struct tm year counts from 1900 and its month
    // from 0.
    if (ts == nullptr || when == nullptr) return fail(ION_ERR_INVALID_ARG);
    struct tm tm;
    if (gmtime_r(when, &tm) == nullptr) return fail(ION_ERR_INVALID_ARG);
    _ion_timestamp_initialize(ts);
    ts->year = static_cast<uint16_t>(tm.tm_year + 1900);
    ts->month = static_cast<uint16_t>(tm.tm_mon + 1);
    ts->day = static_cast<uint16_t>(tm.tm_mday);
    ts->hours = static_cast<uint16_t>(tm.tm_hour);
    ts->minutes = static_cast<uint16_t>(tm.tm_min);
    ts->seconds = static_cast<uint16_t>(tm.tm_sec);
    ts->precision = ION_TS_PREC_SECOND;
    return ION_OK;
}

ion_error_code ion_timestamp_for_year(_ion_timestamp* ts, int year) {
    // The finer constructors all reach this check and the reset below it, so they inherit both.
    // When one of them rejects a later argument, ts keeps the coarser value already built.
    if (ts == nullptr || year < 1 || year > 9999) return fail(ION_ERR_INVALID_ARG);
    _ion_timestamp_initialize(ts);
    ts->year = static_cast<uint16_t>(year);
    ts->month = 1;
    ts->day = 1;
    ts->precision = ION_TS_PREC_YEAR;
    return ION_OK;
}

ion_error_code ion_timestamp_for_month(_ion_timestamp* ts, int year, int month) {
    ion_error_code err = ion_timestamp_for_year(ts, year);
    if (err != ION_OK) return err;
    if (month < 1 || month > 12) return fail(ION_ERR_INVALID_ARG);
    ts->month = static_cast<uint16_t>(month);
    ts->precision = ION_TS_PREC_MONTH;
    return ION_OK;
}

ion_error_code ion_timestamp_for_day(_ion_timestamp* ts, int year, int month, int day) {
    ion_error_code err = ion_timestamp_for_month(ts, year, month);
    if (err != ION_OK) return err;
    // Month is already known to be 1 to 12, which keeps the index inside the table. For February
    // 29, year 2024 uses index 12 + 1 and finds 29, while 2023 uses index 1, finds 28 and is
    // rejected.
    int row = _ion_timestamp_is_leap_year(year) ? 12 : 0;
    if (day < 1 || day > JULIAN_DAY_PER_MONTH[row + month - 1]) return fail(ION_ERR_INVALID_ARG);
    ts->day = static_cast<uint16_t>(day);
    ts->precision = ION_TS_PREC_DAY;
    return ION_OK;
}

ion_error_code ion_timestamp_for_minute(_ion_timestamp* ts, int year, int month, int day, int hours,
                                        int minutes) {
    ion_error_code err = ion_timestamp_for_day(ts, year, month, day);
    if (err != ION_OK) return err;
    if (hours < 0 || hours > 24 || minutes < 0 || minutes > 59) return fail(ION_ERR_INVALID_ARG);
    ts->hours = static_cast<uint16_t>(hours);
    ts->minutes = static_cast<uint16_t>(minutes);
    ts->precision = ION_TS_PREC_MINUTE;
    return ION_OK;
}

ion_error_code ion_timestamp_for_second(_ion_timestamp* ts, int year, int month, int day, int hours,
                                        int minutes, int seconds) {
    ion_error_code err = ion_timestamp_for_minute(ts, year, month, day, hours, minutes);
    if (err != ION_OK) return err;
    if (seconds < 0 || seconds > 59) return fail(ION_ERR_INVALID_ARG);
    ts->seconds = static_cast<uint16_t>(seconds);
    ts->precision = ION_TS_PREC_SECOND;
    return ION_OK;
}

ion_error_code ion_timestamp_for_fraction(_ion_timestamp* ts, int year, int month, int day,
                                          int hours, int minutes, int seconds,
                                          const decQuad* fraction, decContext* ctx) {
    ion_error_code err = ion_timestamp_for_second(ts, year, month, day, hours, minutes, seconds);
    // A null fraction is allowed and leaves a timestamp of second precision.
    if (err != ION_OK || fraction == nullptr) return err;
    decContext local = ionTimestampQuadContext();
    decQuad one, cmp;
    decQuadFromInt32(&one, 1);
    decQuadCompare(&cmp, fraction, &one, &local);
    // Accepts finite values from 0 up to but not including 1. The sign test also refuses negative
    // zero, and the length test refuses a plain zero, which has no digits to write at fraction
    // precision.
    if (!decQuadIsFinite(fraction) || decQuadIsSigned(fraction) || !decQuadIsNegative(&cmp) ||
        ion_binary_len_ion_decimal(fraction, ctx) == 0) {
        return fail(ION_ERR_INVALID_ARG);
    }
    decQuadCopy(&ts->fraction, fraction);
    ts->precision = ION_TS_PREC_FRACTION;
    return ION_OK;
}

// ---- Getters and the local offset ----

ion_error_code ion_timestamp_get_precision(const _ion_timestamp* ts, int* precision) {
    if (ts == nullptr || precision == nullptr) return fail(ION_ERR_INVALID_ARG);
    *precision = precisionOf(ts);
    return ION_OK;
}

ion_error_code ion_timestamp_get_thru_year(const _ion_timestamp* ts, int* year) {
    if (ts == nullptr) return fail(ION_ERR_INVALID_ARG);
    // In all the thru getters a null output pointer just skips that field. They do not test the
    // precision, so a coarser timestamp yields the stored defaults; use
    // ion_timestamp_get_precision to tell those from real values.
    if (year != nullptr) *year = ts->year;
    return ION_OK;
}

ion_error_code ion_timestamp_get_thru_month(const _ion_timestamp* ts, int* year, int* month) {
    ion_error_code err = ion_timestamp_get_thru_year(ts, year);
    if (err == ION_OK && month != nullptr) *month = ts->month;
    return err;
}

ion_error_code ion_timestamp_get_thru_day(const _ion_timestamp* ts, int* year, int* month,
                                          int* day) {
    ion_error_code err = ion_timestamp_get_thru_month(ts, year, month);
    if (err == ION_OK && day != nullptr) *day = ts->day;
    return err;
}

ion_error_code ion_timestamp_get_thru_minute(const _ion_timestamp* ts, int* year, int* month,
                                             int* day, int* hours, int* minutes) {
    ion_error_code err = ion_timestamp_get_thru_day(ts, year, month, day);
    if (err != ION_OK) return err;
    if (hours != nullptr) *hours = ts->hours;
    if (minutes != nullptr) *minutes = ts->minutes;
    return ION_OK;
}

ion_error_code ion_timestamp_get_thru_second(const _ion_timestamp* ts, int* year, int* month,
                                             int* day, int* hours, int* minutes, int* seconds) {
    ion_error_code err = ion_timestamp_get_thru_minute(ts, year, month, day, hours, minutes);
    if (err == ION_OK && seconds != nullptr) *seconds = ts->seconds;
    return err;
}

ion_error_code ion_timestamp_get_thru_fraction(const _ion_timestamp* ts, int* year, int* month,
                                               int* day, int* hours, int* minutes, int* seconds,
                                               decQuad* fraction) {
    ion_error_code err =
        ion_timestamp_get_thru_second(ts, year, month, day, hours, minutes, seconds);
    if (err == ION_OK && fraction != nullptr) decQuadCopy(fraction, &ts->fraction);
    return err;
}

ion_error_code ion_timestamp_has_local_offset(const _ion_timestamp* ts, int* has_offset) {
    if (ts == nullptr || has_offset == nullptr) return fail(ION_ERR_INVALID_ARG);
    *has_offset = (ts->precision & ION_TS_HAS_OFFSET) ? 1 : 0;
    return ION_OK;
}

// Returns 0 for an unknown offset as well as for UTC; ion_timestamp_has_local_offset tells the two
// apart.
ion_error_code ion_timestamp_get_local_offset(const _ion_timestamp* ts, int* minutes) {
    if (ts == nullptr || minutes == nullptr) return fail(ION_ERR_INVALID_ARG);
    *minutes = (ts->precision & ION_TS_HAS_OFFSET) ? ts->tz_offset : 0;
    return ION_OK;
}

ion_error_code ion_timestamp_set_local_offset(_ion_timestamp* ts, int minutes) {
    // The limit is 23 hours 59 minutes either way. Hours and minutes are not shifted, because the
    // fields are local time, so setting an offset changes the instant that ion_timestamp_to_time_t
    // computes.
    if (ts == nullptr || minutes < -1439 || minutes > 1439) return fail(ION_ERR_INVALID_ARG);
    ts->tz_offset = static_cast<int16_t>(minutes);
    ts->precision |= ION_TS_HAS_OFFSET;
    return ION_OK;
}

ion_error_code ion_timestamp_unset_local_offset(_ion_timestamp* ts) {
    if (ts == nullptr) return fail(ION_ERR_INVALID_ARG);
    // Cleared along with the flag so that no stale offset stays behind in the record.
    ts->tz_offset = 0;
    ts->precision &= static_cast<uint8_t>(~ION_TS_HAS_OFFSET);
    return ION_OK;
}

// ---- Comparison and time_t ----

ion_error_code ion_timestamp_to_time_t(const _ion_timestamp* ts, time_t* when) {
    if (ts == nullptr || when == nullptr) return fail(ION_ERR_INVALID_ARG);
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_year = ts->year - 1900;
    tm.tm_mon = ts->month - 1;
    tm.tm_mday = ts->day;
    tm.tm_hour = ts->hours;
    tm.tm_min = ts->minutes;
    tm.tm_sec = ts->seconds;
    // Local time minus the offset is UTC. For 12:00 at +05:30, tm_min becomes -330 and timegm
    // normalizes that to 06:30.
    if (ts->precision & ION_TS_HAS_OFFSET) tm.tm_min -= ts->tz_offset;
    // Converted as UTC directly, independent of the process time zone.
    errno = 0;
    time_t t = timegm(&tm);
    // -1 is also the valid result for one second before the epoch, so errno, cleared beforehand,
    // decides whether the call failed.
    if (t == static_cast<time_t>(-1) && errno != 0) return fail(ION_ERR_INVALID_TIMESTAMP);
    *when = t;
    return ION_OK;
}

// Compares instants, not fields: 12:00+01:00 equals 11:00Z at the same precision, and a known
// offset can equal an unknown one.
ion_error_code ion_timestamp_equals(const _ion_timestamp* a, const _ion_timestamp* b, int* equal,
                                    decContext* ctx) {
    if (equal == nullptr) return fail(ION_ERR_INVALID_ARG);
    if (a == b) {
        *equal = 1;
        return ION_OK;
    }
    // A null pointer on one side, or a different precision, is an ordinary "not equal" and not an
    // error. So 2001T never equals 2001-01-01, though both convert to the same time_t.
    if (a == nullptr || b == nullptr || precisionOf(a) != precisionOf(b)) {
        *equal = 0;
        return ION_OK;
    }
    time_t ta, tb;
    ion_error_code err = ion_timestamp_to_time_t(a, &ta);
    if (err == ION_OK) err = ion_timestamp_to_time_t(b, &tb);
    if (err != ION_OK) return err;
    int same = ta == tb;
    // The time_t values carry whole seconds only, so the fractions are compared separately. The
    // comparison is numeric, so .5 equals .50.
    if (same && precisionOf(a) == ION_TS_PREC_FRACTION) {
        decContext local = ionTimestampQuadContext();
        if (ctx != nullptr) local.round = ctx->round;
        decQuad cmp;
        decQuadCompare(&cmp, &a->fraction, &b->fraction, &local);
        same = decQuadIsZero(&cmp) ? 1 : 0;
    }
    *equal = same;
    return ION_OK;
}

// ---- Text ----

ion_error_code _ion_timestamp_parse_int(int* value, int digits, int follower, const char* at,
                                        const char* end) {
    if (value == nullptr || at == nullptr || end == nullptr) return fail(ION_ERR_INVALID_ARG);
    // A nonzero follower is counted in the space needed, so reading at[digits] below stays in
    // bounds. A follower of 0 means the next character is not examined.
    if (end - at < digits + (follower != 0 ? 1 : 0)) return fail(ION_ERR_INVALID_TIMESTAMP);
    int v = 0;
    for (int k = 0; k < digits; ++k) {
        if (at[k] < '0' || at[k] > '9') return fail(ION_ERR_INVALID_TIMESTAMP);
        v = v * 10 + (at[k] - '0');
    }
    if (follower != 0 && at[digits] != follower) return fail(ION_ERR_INVALID_TIMESTAMP);
    *value = v;
    return ION_OK;
}

// Always writes exactly width characters and no NUL. Filling from the right gives the zero
// padding: 7 at width 2 becomes "07".
ion_error_code _ion_timestamp_to_string_int(int value, int width, char* at, const char* end) {
    if (at == nullptr || end == nullptr) return fail(ION_ERR_INVALID_ARG);
    if (!((width == 2 && value >= 0 && value <= 99) ||
          (width == 4 && value >= 0 && value <= 9999))) {
        return fail(ION_ERR_INVALID_ARG);
    }
    if (end - at < width) return fail(ION_ERR_BUFFER_TOO_SMALL);
    for (int k = width - 1; k >= 0; --k) {
        at[k] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return ION_OK;
}

// The NUL is not copied, so the caller has to end the text. If the buffer is too small, the
// characters that fit have already been written.
ion_error_code _ion_timestamp_copy_to_buf(char* at, const char* text, const char* end, int* count) {
    if (at == nullptr || text == nullptr || end == nullptr) return fail(ION_ERR_INVALID_ARG);
    int n = 0;
    for (; text[n] != '\0'; ++n) {
        if (at + n >= end) return fail(ION_ERR_BUFFER_TOO_SMALL);
        at[n] = text[n];
    }
    if (count != nullptr) *count = n;
    return ION_OK;
}

ion_error_code ion_timestamp_parse(_ion_timestamp* ts, const char* text, int length, int* used,
                                   decContext* ctx) {
    if (ts == nullptr || text == nullptr || length < 1) return fail(ION_ERR_INVALID_ARG);
    Parsed p;
    decQuadZero(&p.fraction);
    int i = 0;
    ion_error_code err = ION_OK;
    if (text[0] == 'n') {
        if (length <= 14 || std::memcmp(text, "null.timestamp", 14) != 0) {
            err = fail(ION_ERR_INVALID_TIMESTAMP);
        }
        i = 14;
    } else {
        // parseFields decides whether an offset may follow, since only it knows which form the
        // date took.
        bool offset_step = false;
        err = parseFields(text, length, &i, &offset_step, ctx, &p);
        if (err == ION_OK && offset_step) err = parseOffset(text, length, &i, &p);
    }
    // The character after the timestamp must end it; the end of the length does too.
    if (err == ION_OK && i < length && !isTerminator(static_cast<unsigned char>(text[i]))) {
        err = fail(ION_ERR_INVALID_TIMESTAMP);
    }
    if (err != ION_OK) {
        // A failed parse leaves ts as a null timestamp rather than its old value, and *used is not
        // touched.
        _ion_timestamp_initialize(ts);
        return err == ION_ERR_INVALID_TIMESTAMP ? err : fail(ION_ERR_INVALID_TIMESTAMP);
    }
    store(p, ts);
    // Counts only the timestamp; the terminator is left for the caller to read.
    if (used != nullptr) *used = i;
    return ION_OK;
}

ion_error_code ion_timestamp_to_string(const _ion_timestamp* ts, char* buffer, int size,
                                       int* written, decContext* ctx) {
    if (buffer == nullptr || ctx == nullptr) return fail(ION_ERR_INVALID_ARG);
    if (size < 1) return fail(ION_ERR_BUFFER_TOO_SMALL);
    char* at = buffer;
    const char* end = buffer + size;
    int n = 0;
    if (ts == nullptr) {
        ion_error_code err = _ion_timestamp_copy_to_buf(at, "null.timestamp", end, &n);
        if (err != ION_OK) return err;
        if (written != nullptr) *written = n;
        return ION_OK;
    }
    auto put = [&](char c) -> ion_error_code {
        if (at >= end) return fail(ION_ERR_BUFFER_TOO_SMALL);
        *at++ = c;
        return ION_OK;
    };
    // Moves the write position only on success; put does the same, so at always marks the end of
    // the text written so far.
    auto number = [&](int value, int width) -> ion_error_code {
        ion_error_code err = _ion_timestamp_to_string_int(value, width, at, end);
        if (err == ION_OK) at += width;
        return err;
    };
    const int precision = precisionOf(ts);
    ion_error_code err = number(ts->year, 4);
    if (err != ION_OK) return err;
    if (!(precision & ION_TS_MONTH)) {
        err = put('T');
    } else {
        if ((err = put('-')) != ION_OK || (err = number(ts->month, 2)) != ION_OK) return err;
        if (!(precision & ION_TS_DAY)) {
            err = put('T');
        } else if ((err = put('-')) == ION_OK) {
            err = number(ts->day, 2);
        }
    }
    if (err != ION_OK) return err;
    if (precision & ION_TS_MIN) {
        if ((err = put('T')) != ION_OK || (err = number(ts->hours, 2)) != ION_OK ||
            (err = put(':')) != ION_OK || (err = number(ts->minutes, 2)) != ION_OK) {
            return err;
        }
        if (precision & ION_TS_SEC) {
            if ((err = put(':')) != ION_OK || (err = number(ts->seconds, 2)) != ION_OK) return err;
            if (precision & ION_TS_FRAC) {
                err = formatFraction(&ts->fraction, &at, end);
                if (err != ION_OK) return err;
            }
        }
    }
    // A year or month ends with "T", after which text has no place for an offset.
    if ((ts->precision & ION_TS_HAS_OFFSET) && (precision & ION_TS_DAY)) {
        int offset = ts->tz_offset;
        if (offset == 0) {
            err = put('Z');
        } else {
            // Sign and size are split so that both parts print as positive numbers: -210 gives
            // '-', 210 / 60 = 3 and 210 % 60 = 30, or "-03:30".
            int magnitude = offset < 0 ? -offset : offset;
            if ((err = put(offset < 0 ? '-' : '+')) != ION_OK ||
                (err = number(magnitude / 60, 2)) != ION_OK || (err = put(':')) != ION_OK) {
                return err;
            }
            err = number(magnitude % 60, 2);
        }
    } else if (precision & ION_TS_MIN) {
        // With a time present, the unknown offset must be spelled out; parseOffset turns this text
        // back into unknown. A plain day writes nothing here.
        err = _ion_timestamp_copy_to_buf(at, "-00:00", end, &n);
        if (err == ION_OK) at += n;
    }
    if (err != ION_OK) return err;
    // The NUL must fit within size too, but it is left out of *written, hence the - 1 below.
    if ((err = put('\0')) != ION_OK) return err;
    if (written != nullptr) *written = static_cast<int>(at - buffer - 1);
    return ION_OK;
}

// ---- Binary body ----

int ion_timestamp_binary_len(const _ion_timestamp* ts, decContext* ctx) {
    if (ts == nullptr) return 0;
    const int precision = precisionOf(ts);
    // Must add up the same fields as ion_timestamp_binary_write emits. A day such as 2001-02-03
    // with an unknown offset takes 1 + 2 + 1 + 1 = 5 bytes.
    int len = (ts->precision & ION_TS_HAS_OFFSET) ? ion_binary_len_var_int_64(ts->tz_offset) : 1;
    if (precision & ION_TS_YEAR) len += ion_binary_len_var_uint_64(ts->year);
    if (precision & ION_TS_MONTH) len += ion_binary_len_var_uint_64(ts->month);
    if (precision & ION_TS_DAY) len += ion_binary_len_var_uint_64(ts->day);
    if (precision & ION_TS_MIN) {
        len += ion_binary_len_var_uint_64(ts->hours) + ion_binary_len_var_uint_64(ts->minutes);
    }
    if (precision & ION_TS_SEC) len += ion_binary_len_var_uint_64(ts->seconds);
    if (precision & ION_TS_FRAC) len += ion_binary_len_ion_decimal(&ts->fraction, ctx);
    return len;
}

ion_error_code ion_timestamp_binary_write(_ion_stream* stream, const _ion_timestamp* ts,
                                          decContext* ctx) {
    if (stream == nullptr) return fail(ION_ERR_INVALID_ARG);
    if (ts == nullptr) return ION_OK;
    const int precision = precisionOf(ts);
    ion_error_code err;
    if (ts->precision & ION_TS_HAS_OFFSET) {
        err = ion_binary_write_var_int_64(stream, ts->tz_offset);
    } else {
        // The byte is the end mark 0x80 plus the sign bit 0x40 with a magnitude of 0. A known
        // offset of 0 has no sign bit, which is how the reader tells them apart.
        static const uint8_t kUnknownOffset[1] = {0xC0};  // VarInt negative zero
        err = ion_binary_write_byte_array(stream, kUnknownOffset, 0, 1);
    }
    // Listed in body order, which the reader depends on. Hours and minutes share one bit, so they
    // are written together or not at all.
    const struct {
        int bit;
        uint16_t value;
    } fields[] = {
        {ION_TS_YEAR, ts->year}, {ION_TS_MONTH, ts->month}, {ION_TS_DAY, ts->day},
        {ION_TS_MIN, ts->hours}, {ION_TS_MIN, ts->minutes}, {ION_TS_SEC, ts->seconds},
    };
    for (const auto& f : fields) {
        if (err == ION_OK && (precision & f.bit))
            err = ion_binary_write_var_uint_64(stream, f.value);
    }
    // The fraction comes last and has no length of its own; the reader takes whatever bytes are
    // left for it.
    if (err == ION_OK && (precision & ION_TS_FRAC)) {
        err = ion_binary_write_decimal_value(stream, &ts->fraction, ctx);
    }
    return err;
}

ion_error_code ion_timestamp_binary_read(_ion_stream* stream, int length, decContext* ctx,
                                         _ion_timestamp* ts) {
    if (stream == nullptr || ts == nullptr || length < 0) return fail(ION_ERR_INVALID_ARG);
    // An empty body is the null timestamp, and nothing is read from the stream.
    if (length == 0) return _ion_timestamp_initialize(ts);
    int64_t remaining = length;
    int32_t first = 0;
    int offset = 0, year = 0;
    // Bit 0x40 of the first byte is the sign, so the mask leaves six value bits there. The bytes
    // 0x43 0xE0 give (3 << 7) | 0x60 = 480 with the sign set, which is -480 minutes.
    ion_error_code err = shortVarField(stream, &remaining, 0x3F, &first, &offset);
    if (err != ION_OK) return err;
    // Must be taken before the year is read, because that call overwrites first.
    const bool negative = (first & 0x40) != 0;
    err = shortVarField(stream, &remaining, 0x7F, &first, &year);
    if (err != ION_OK) return err;
    // Built in a local copy so that a failure partway leaves *ts unchanged, although the stream
    // has already moved on.
    _ion_timestamp t;
    _ion_timestamp_initialize(&t);
    t.year = static_cast<uint16_t>(year);
    t.month = 1;
    t.day = 1;
    int precision = ION_TS_PREC_YEAR;
    int32_t b = 0;
    // From here each field is present only if bytes remain, and each one read raises the
    // precision. The body C0 0F D1 82 83 runs out after the day: 2001-02-03, day precision,
    // unknown offset.
    if (remaining > 0) {
        if ((err = bodyByte(stream, &remaining, &b)) != ION_OK) return err;
        t.month = static_cast<uint16_t>(b & 0x7F);
        precision = ION_TS_PREC_MONTH;
    }
    if (remaining > 0) {
        if ((err = bodyByte(stream, &remaining, &b)) != ION_OK) return err;
        t.day = static_cast<uint16_t>(b & 0x7F);
        precision = ION_TS_PREC_DAY;
    }
    if (remaining > 0) {
        // Hours and minutes only come as a pair, so a single leftover byte is malformed.
        if (remaining < 2) return fail(ION_ERR_INVALID_BINARY);
        if ((err = bodyByte(stream, &remaining, &b)) != ION_OK) return err;
        t.hours = static_cast<uint16_t>(b & 0x7F);
        if ((err = bodyByte(stream, &remaining, &b)) != ION_OK) return err;
        t.minutes = static_cast<uint16_t>(b & 0x7F);
        precision = ION_TS_PREC_MINUTE;
    }
    if (remaining > 0) {
        if ((err = bodyByte(stream, &remaining, &b)) != ION_OK) return err;
        t.seconds = static_cast<uint16_t>(b & 0x7F);
        precision = ION_TS_PREC_SECOND;
    }
    if (remaining > 0) {
        err = ion_binary_read_decimal(stream, static_cast<int32_t>(remaining), ctx, &t.fraction);
        if (err != ION_OK) return err;
        // A plain zero (0 with exponent 0) has no digits and no body of its own: it is no
        // fraction, so the timestamp stays at second precision and writes back as read.
        if (ion_binary_len_ion_decimal(&t.fraction, ctx) != 0) precision = ION_TS_PREC_FRACTION;
    }
    // Only a negative zero means unknown. The sign has to be kept apart for this, because an int
    // cannot hold -0.
    const bool has_offset = !(negative && offset == 0);
    t.precision = static_cast<uint8_t>(precision | (has_offset ? ION_TS_HAS_OFFSET : 0));
    t.tz_offset = static_cast<int16_t>(has_offset ? (negative ? -offset : offset) : 0);
    *ts = t;
    return ION_OK;
}

}  // extern "C"

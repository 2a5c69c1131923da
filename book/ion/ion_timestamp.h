// Ion timestamps: the value record, constructors, getters, equality, time_t conversion,
// the text form and the binary body.
#ifndef ION_TIMESTAMP_H
#define ION_TIMESTAMP_H

#include <time.h>

#include "decquad.h"
#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Precision bits. The precision is cumulative: 0 (null), 0x01, 0x03, 0x07, 0x17, 0x37, 0x77.
#define ION_TS_YEAR 0x01
#define ION_TS_MONTH 0x02
#define ION_TS_DAY 0x04
#define ION_TS_MIN 0x10  // hours and minutes together
#define ION_TS_SEC 0x20
#define ION_TS_FRAC 0x40
#define ION_TS_HAS_OFFSET 0x80  // the local offset is known

#define ION_TS_PREC_YEAR 0x01
#define ION_TS_PREC_MONTH 0x03
#define ION_TS_PREC_DAY 0x07
#define ION_TS_PREC_MINUTE 0x17
#define ION_TS_PREC_SECOND 0x37
#define ION_TS_PREC_FRACTION 0x77

// Fields are local time; below the precision, month and day hold 1 and the time fields 0.
struct _ion_timestamp {
    uint8_t precision;  // precision bits, plus ION_TS_HAS_OFFSET
    int16_t tz_offset;  // minutes east of UTC, when ION_TS_HAS_OFFSET is set
    uint16_t year, month, day;
    uint16_t hours, minutes, seconds;
    decQuad fraction;  // 0 <= fraction < 1; zero below fraction precision
};

// Month lengths of a common year, then of a leap year.
extern const int32_t JULIAN_DAY_PER_MONTH[24];

ion_error_code _ion_timestamp_initialize(_ion_timestamp* ts);
int _ion_timestamp_is_leap_year(int year);

ion_error_code ion_timestamp_for_time_t(_ion_timestamp* ts, const time_t* when);
ion_error_code ion_timestamp_for_year(_ion_timestamp* ts, int year);
ion_error_code ion_timestamp_for_month(_ion_timestamp* ts, int year, int month);
ion_error_code ion_timestamp_for_day(_ion_timestamp* ts, int year, int month, int day);
ion_error_code ion_timestamp_for_minute(_ion_timestamp* ts, int year, int month, int day, int hours,
                                        int minutes);
ion_error_code ion_timestamp_for_second(_ion_timestamp* ts, int year, int month, int day, int hours,
                                        int minutes, int seconds);
ion_error_code ion_timestamp_for_fraction(_ion_timestamp* ts, int year, int month, int day,
                                          int hours, int minutes, int seconds,
                                          const decQuad* fraction, decContext* ctx);

ion_error_code ion_timestamp_get_precision(const _ion_timestamp* ts, int* precision);
ion_error_code ion_timestamp_get_thru_year(const _ion_timestamp* ts, int* year);
ion_error_code ion_timestamp_get_thru_month(const _ion_timestamp* ts, int* year, int* month);
ion_error_code ion_timestamp_get_thru_day(const _ion_timestamp* ts, int* year, int* month,
                                          int* day);
ion_error_code ion_timestamp_get_thru_minute(const _ion_timestamp* ts, int* year, int* month,
                                             int* day, int* hours, int* minutes);
ion_error_code ion_timestamp_get_thru_second(const _ion_timestamp* ts, int* year, int* month,
                                             int* day, int* hours, int* minutes, int* seconds);
ion_error_code ion_timestamp_get_thru_fraction(const _ion_timestamp* ts, int* year, int* month,
                                               int* day, int* hours, int* minutes, int* seconds,
                                               decQuad* fraction);

ion_error_code ion_timestamp_has_local_offset(const _ion_timestamp* ts, int* has_offset);
ion_error_code ion_timestamp_get_local_offset(const _ion_timestamp* ts, int* minutes);
ion_error_code ion_timestamp_set_local_offset(_ion_timestamp* ts, int minutes);
ion_error_code ion_timestamp_unset_local_offset(_ion_timestamp* ts);

ion_error_code ion_timestamp_equals(const _ion_timestamp* a, const _ion_timestamp* b, int* equal,
                                    decContext* ctx);
ion_error_code ion_timestamp_to_time_t(const _ion_timestamp* ts, time_t* when);

// Text. The parser never reads at or beyond text + length: the end of the length counts as
// a terminator.
ion_error_code ion_timestamp_parse(_ion_timestamp* ts, const char* text, int length, int* used,
                                   decContext* ctx);
ion_error_code ion_timestamp_to_string(const _ion_timestamp* ts, char* buffer, int size,
                                       int* written, decContext* ctx);
ion_error_code _ion_timestamp_parse_int(int* value, int digits, int follower, const char* at,
                                        const char* end);
ion_error_code _ion_timestamp_to_string_int(int value, int width, char* at, const char* end);
ion_error_code _ion_timestamp_copy_to_buf(char* at, const char* text, const char* end, int* count);

// The binary value body (after the type descriptor).
int ion_timestamp_binary_len(const _ion_timestamp* ts, decContext* ctx);
ion_error_code ion_timestamp_binary_write(_ion_stream* stream, const _ion_timestamp* ts,
                                          decContext* ctx);
ion_error_code ion_timestamp_binary_read(_ion_stream* stream, int length, decContext* ctx,
                                         _ion_timestamp* ts);

#ifdef __cplusplus
}
#endif

#endif  // ION_TIMESTAMP_H

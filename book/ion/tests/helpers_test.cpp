// Library-wide helpers: names, type ids, numbers, UTF-16 and escapes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ion_helpers.h"

namespace {

// Checks the library's small stand-alone helpers, mostly by running a table of inputs against
// expected answers. It covers names and type ids, integer text and casts, surrogate pairs,
// escapes, base64 and file names. The tables lean on the edges: unknown codes, buffers one byte
// too short, the smallest and largest integers, and null pointers. Where a helper writes through a
// pointer, the target is filled with a known value first, so that stray or missing writes show up.
TEST(Helpers, TypeNames) {
    struct {
        ION_TYPE type;
        const char* name;
    } cases[] = {{tid_NULL, "tid_NULL"},        {tid_INT, "tid_INT"},
                 {tid_STRUCT, "tid_STRUCT"},    {tid_LIST, "tid_LIST"},
                 {tid_SEXP, "tid_SEXP"},        {tid_DATAGRAM, "tid_DATAGRAM"},
                 {tid_EOF, "tid_EOF"},          {tid_none, "tid_none"},
                 {0xE00, "3584: Bad ION_TYPE"}, {0x300, "768: Bad ION_TYPE"}};
    for (auto& c : cases) EXPECT_STREQ(ion_type_to_str(c.type), c.name);
    EXPECT_STREQ(ion_writer_output_type_to_str(3), "iWOT_PRETTY_UTF8");
    EXPECT_STREQ(ion_writer_output_type_to_str(7), "7: Bad ION_WRITER_OUTPUT_TYPE");
}

// The helper returns text the caller does not free, so later calls could overwrite it; a result
// must outlast ten more calls.
TEST(Helpers, BadValueTextsSurviveTenLaterCalls) {
    const char* first = _ion_hack_bad_value_to_str(1, "first");
    for (int i = 0; i < 10; i++) _ion_hack_bad_value_to_str(100 + i, "other");
    EXPECT_STREQ(first, "1: first");
    std::string longMessage(300, 'x');
    // The limit covers the whole text, so after the prefix "5: " 125 of the 300 characters remain.
    EXPECT_EQ(std::strlen(_ion_hack_bad_value_to_str(5, longMessage.c_str())), 128u);
}

// The two directions are not exact inverses: ids 2 and 3 both map to tid_INT, while tid_INT maps
// back to 2. Types without an id give -2, and ids without a type give tid_none.
TEST(Helpers, TypeIdMapping) {
    struct {
        ION_TYPE type;
        int tid;
    } to_tid[] = {{tid_NULL, 0},  {tid_INT, 2},     {tid_FLOAT, 4}, {tid_LIST, 11},
                  {tid_SEXP, 12}, {tid_STRUCT, 13}, {tid_EOF, -2},  {tid_DATAGRAM, -2},
                  {tid_none, -2}, {0x300, -2}};
    for (auto& c : to_tid) EXPECT_EQ(ion_helper_get_tid_from_ion_type(c.type), c.tid) << c.type;
    struct {
        int tid;
        ION_TYPE type;
    } from_tid[] = {{2, tid_INT},   {3, tid_INT},     {11, tid_LIST},
                    {12, tid_SEXP}, {13, tid_STRUCT}, {14, tid_none},
                    {15, tid_none}, {16, tid_none},   {-1, tid_none}};
    for (auto& c : from_tid) EXPECT_EQ(ion_helper_get_iontype_from_tid(c.tid), c.type) << c.tid;
}

TEST(Helpers, VersionMarker) {
    EXPECT_EQ(ion_helper_is_ion_version_marker("\xE0\x01\x00\xEA", 4), 1);
    // The right bytes with too short a length do not count as a marker, and a null pointer below
    // gives 0 as well.
    EXPECT_EQ(ion_helper_is_ion_version_marker("\xE0\x01\x00\xEA", 3), 0);
    EXPECT_EQ(ion_helper_is_ion_version_marker("\xE0\x01\x01\xEA", 4), 0);
    EXPECT_EQ(ion_helper_is_ion_version_marker(nullptr, 4), 0);
}

TEST(Helpers, IntegerTextNeverOverrunsTheBuffer) {
    struct {
        int64_t value;
        // The size includes the terminating zero, so "-5" needs 3 bytes, and the 20 characters of
        // INT64_MIN need 21.
        int size;
        const char* text;  // null: must not fit
    } cases[] = {{-5, 2, nullptr},
                 {-5, 3, "-5"},
                 {0, 2, "0"},
                 {0, 1, nullptr},
                 {INT32_MIN, 12, "-2147483648"},
                 {INT64_MIN, 21, "-9223372036854775808"},
                 {INT64_MIN, 20, nullptr},
                 {INT64_MAX, 20, "9223372036854775807"}};
    for (auto& c : cases) {
        char buffer[32];
        // The filler lets the check below see a write just past the stated size; that byte exists
        // because the buffer is larger than the largest size used.
        std::memset(buffer, '#', sizeof buffer);
        char* r = _ion_i64toa_10(c.value, buffer, c.size);
        if (c.text == nullptr) {
            EXPECT_EQ(r, nullptr) << c.value;
        } else {
            EXPECT_STREQ(r, c.text);
        }
        EXPECT_EQ(buffer[c.size], '#') << c.value;
        // Values within int range also go through the 32-bit version, which must agree on both the
        // text and whether it fits.
        if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
            char small[32];
            char* r32 = _ion_itoa_10(static_cast<int>(c.value), small, c.size);
            EXPECT_EQ(r32 == nullptr, c.text == nullptr) << c.value;
            if (r32 != nullptr) {
                EXPECT_STREQ(r32, c.text);
            }
        }
    }
}

TEST(Helpers, StrnlenAndAbsolute) {
    EXPECT_EQ(_ion_strnlen("abc", 10), 3);
    // The terminator lies outside the first three bytes, so the length is unknown and -1 is
    // returned.
    EXPECT_EQ(_ion_strnlen("abc", 3), -1);
    // INT64_MIN has no positive counterpart in 64 bits and comes back unchanged, whereas abs_int32
    // has a wider result and can return 2147483648.
    EXPECT_EQ(abs_int64(INT64_MIN), INT64_MIN);
    EXPECT_EQ(abs_int64(-7), 7);
    EXPECT_EQ(abs_int32(INT32_MIN), 2147483648LL);
}

// Joins an unsigned magnitude and a sign. The negative range reaches one further, so 2^63 is
// accepted with the sign and overflows without it.
TEST(Helpers, CastToInt64) {
    constexpr uint64_t kTwoTo63 = uint64_t{1} << 63;
    struct {
        uint64_t magnitude;
        int negative;
        ion_error_code err;
        int64_t value;
    } cases[] = {{kTwoTo63, 1, ION_OK, INT64_MIN},
                 {kTwoTo63, 0, ION_ERR_NUMERIC_OVERFLOW, 0},
                 {kTwoTo63 - 1, 0, ION_OK, INT64_MAX},
                 {kTwoTo63 + 1, 1, ION_ERR_NUMERIC_OVERFLOW, 0},
                 {5, 1, ION_OK, -5},
                 {0, 1, ION_OK, 0}};
    for (auto& c : cases) {
        int64_t out = 42;
        EXPECT_EQ(cast_to_int64(c.magnitude, c.negative, &out), c.err);
        // On overflow the output must keep the 42 stored before the call.
        EXPECT_EQ(out, c.err == ION_OK ? c.value : 42);
    }
    EXPECT_EQ(cast_to_int64(1, 0, nullptr), ION_ERR_NULL_VALUE);
}

TEST(Helpers, Surrogates) {
    EXPECT_EQ(ion_makeLowSurrogate(0x10FFFF), 0xDFFF);
    EXPECT_EQ(ion_makeHighSurrogate(0x10FFFF), 0xDBFF);
    // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(ion_makeHighSurrogate(0x1F600), 0xD83D);
    EXPECT_EQ(ion_makeLowSurrogate(0x1F600), 0xDE00);
    EXPECT_EQ(ion_makeUnicodeScalar(0xD83D, 0xDE00), 0x1F600);
    // High surrogates end at 0xDBFF and low ones run from 0xDC00 to 0xDFFF, so these values sit on
    // the borders.
    EXPECT_TRUE(ion_isHighSurrogate(0xDBFF));
    EXPECT_FALSE(ion_isHighSurrogate(0xDC00));
    EXPECT_TRUE(ion_isLowSurrogate(0xDC00));
    EXPECT_TRUE(ion_isSurrogate(0xDFFF));
    EXPECT_FALSE(ion_isSurrogate(0xE000));
}

TEST(Helpers, EscapesAndBase64) {
    struct {
        int ch;
        // The last case, 0x17F, shows that the hex form uses just the low byte.
        const char* text;
    } cases[] = {{0, "\\0"},   {9, "\\t"},   {34, "\\\""},    {39, "\\'"},
                 {92, "\\\\"}, {1, "\\x01"}, {0x1F, "\\x1F"}, {0x17F, "\\x7F"}};
    for (auto& c : cases) EXPECT_STREQ(_ion_writer_get_control_escape_string(c.ch), c.text);
    // Three bytes packed into one integer, first byte highest, give four characters plus the
    // terminator.
    char out[5];
    _ion_writer_text_write_blob_make_base64_image(('M' << 16) | ('a' << 8) | 'n', out);
    EXPECT_STREQ(out, "TWFu");
}

TEST(Helpers, ShortFilename) {
    // Both kinds of slash separate directories, and the name starts after the last one.
    EXPECT_STREQ(ion_helper_short_filename("a/b\\c.cpp"), "c.cpp");
    EXPECT_STREQ(ion_helper_short_filename("plain"), "plain");
    EXPECT_EQ(ion_helper_short_filename(nullptr), nullptr);
    EXPECT_EQ(ion_helper_enter("x", 1, 3), 3);
    EXPECT_EQ(ion_helper_return("x", 1, 3, 17), 17);
}

}  // namespace

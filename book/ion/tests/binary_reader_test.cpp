// The reader interface over binary input assembled byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decquad.h"
#include "ion_alloc.h"
#include "ion_reader.h"
#include "stream_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds Ion binary input from small byte helpers and checks what the reader reports for it. The
// usual path is open, next to reach a value, then a typed read or a step into the container, with
// step out returning to the parent. Most tests go through a fixture that keeps the input alive
// beside the reader; the later ones feed a handler or a caller's stream, and reset the reader onto
// new input. A reader must be closed before its slot is used for another open, and the bytes it
// reads must stay in place until then.
const Bytes kBinaryReaderMarker = {0xE0, 0x01, 0x00, 0xEA};

// Joins the parts into a fresh vector, so a caller may pass the variable it assigns the result to,
// as the loops that grow a list do.
Bytes binary_reader_cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A type descriptor with its length: in the low nibble, or 14 and a VarUInt.
Bytes binary_reader_value(int tid, const Bytes& body) {
    Bytes out;
    size_t n = body.size();
    // Lengths 0 to 13 fit the low nibble. 14 announces a VarUInt length and 15 means null, so
    // neither can stand for a length itself.
    if (n < 14) {
        out.push_back(static_cast<uint8_t>(tid << 4 | n));
    } else {
        out.push_back(static_cast<uint8_t>(tid << 4 | 14));
        Bytes var;
        // A VarUInt holds seven bits per byte, highest group first, and sets the top bit on its
        // last byte. A length of 300 becomes 0x02 0xAC: 300 & 0x7F is 0x2C, marked 0xAC, and 300
        // >> 7 is 2.
        var.push_back(static_cast<uint8_t>(0x80 | (n & 0x7F)));
        // The groups come out lowest first, so each one is put in front of those already there.
        for (n >>= 7; n > 0; n >>= 7) var.insert(var.begin(), static_cast<uint8_t>(n & 0x7F));
        out.insert(out.end(), var.begin(), var.end());
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes binary_reader_str(const std::string& s) {
    return binary_reader_value(8, Bytes(s.begin(), s.end()));
}
// The field id is a one-byte VarUInt, so ids must stay below 128: field 4 is written as 0x84.
Bytes field(uint8_t sid, const Bytes& v) {
    return binary_reader_cat({{static_cast<uint8_t>(0x80 | sid)}, v});
}
// Wraps the value in type 14 with a single annotation: 0x81 is the length of the annotation list,
// one byte, followed by the id. Annotating an empty struct with 3 gives 0xE3 0x81 0x83 0xD0. The
// id must be below 128.
Bytes annotated(uint8_t sid, const Bytes& v) {
    return binary_reader_value(14,
                               binary_reader_cat({{0x81, static_cast<uint8_t>(0x80 | sid)}, v}));
}

// Owns one reader and the bytes under it. A null reader_ means nothing is open, so a test that
// closes the reader itself has to set it to null, or TearDown would close it a second time.
class Reader : public ::testing::Test {
  protected:
    void TearDown() override {
        if (reader_ != nullptr) {
            EXPECT_EQ(ion_reader_close(reader_), ION_OK);
        }
    }
    ion_error_code open(const Bytes& bytes, _ion_reader_options* options = nullptr) {
        // The reader works on the buffer it is given, so the bytes are kept in the fixture; the
        // caller's argument is often a temporary. Opening again while a reader is still open would
        // replace the bytes under it.
        input_ = bytes;
        input_.reserve(1);  // an empty input still has an address
        return ion_reader_open_buffer(&reader_, reinterpret_cast<const char*>(input_.data()),
                                      static_cast<int32_t>(input_.size()), options);
    }
    // For steps that must succeed; a test that expects an error calls ion_reader_next itself.
    ION_TYPE next() {
        ION_TYPE t = tid_none;
        EXPECT_EQ(ion_reader_next(reader_, &t), ION_OK);
        return t;
    }
    std::string read_string() {
        _ion_string s;
        EXPECT_EQ(ion_reader_read_string(reader_, &s), ION_OK);
        // A null string has no bytes to copy, so it gets a text of its own and stays distinct from
        // an empty string.
        return s.value == nullptr ? "<null>"
                                  : std::string(reinterpret_cast<char*>(s.value), s.length);
    }

    Bytes input_;
    _ion_reader* reader_ = nullptr;
};

TEST_F(Reader, VersionMarkersAreConsumed) {
    // Markers stand doubled at the start and once more after the int; none of them is reported as
    // a value.
    ASSERT_EQ(open(binary_reader_cat(
                  {kBinaryReaderMarker, kBinaryReaderMarker, {0x21, 0x05}, kBinaryReaderMarker})),
              ION_OK);
    EXPECT_EQ(next(), tid_INT);
    int64_t v = 0;
    ASSERT_EQ(ion_reader_read_int64(reader_, &v), ION_OK);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(next(), tid_EOF);
    // The end of the input is a state the reader stays in, not an error on the second call.
    EXPECT_EQ(next(), tid_EOF);
}

TEST_F(Reader, InputWithoutTheMarkerOpensATextReader) {
    // Nothing at all, a marker lacking its last byte, and plain text: only the complete four bytes
    // select the binary reader.
    for (const Bytes& input : {Bytes{}, Bytes{0xE0, 0x01, 0x00}, Bytes{'{', '}'}}) {
        ASSERT_EQ(open(input), ION_OK);
        EXPECT_EQ(reader_->kind, ION_READER_KIND_TEXT);
        ion_reader_close(reader_);
        reader_ = nullptr;
    }
}

TEST_F(Reader, OptionsAreDefaultedAndChecked) {
    struct {
        _ion_reader_options options;
        ion_error_code err;
    } cases[] = {{{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, nullptr}, ION_ERR_INVALID_ARG},
                 {{0, 0, 0, 0, 0, 0, 0, 0, 100, 50, 0, nullptr}, ION_ERR_INVALID_ARG},
                 {{0, 0, 0, 0, 0, 0, 31, 0, 0, 0, 0, nullptr}, ION_ERR_INVALID_ARG},
                 {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr}, ION_OK}};
    // The first three option sets are refused when opening, the all-zero set is accepted and
    // filled with defaults.
    for (auto& c : cases) {
        EXPECT_EQ(open(binary_reader_cat({kBinaryReaderMarker, {0x20}}), &c.options), c.err);
        // A refused open may leave no reader, so the defaults are checked only where one came
        // back.
        if (reader_ != nullptr) {
            EXPECT_EQ(reader_->options.max_annotation_count, 10);
            ion_reader_close(reader_);
            reader_ = nullptr;
        }
    }
}

struct ScalarCase {
    const char* name;
    Bytes body;
    ION_TYPE type;
};

TEST_F(Reader, ScalarTypes) {
    // The high nibble gives the type and the low one the body length: 0x21 0x07 is a positive int
    // and 0x31 0x07 a negative one, both reported as tid_INT.
    const ScalarCase cases[] = {{"null", {0x0F}, tid_NULL},
                                {"bool", {0x11}, tid_BOOL},
                                {"int", {0x21, 0x07}, tid_INT},
                                {"negint", {0x31, 0x07}, tid_INT},
                                {"float4", {0x44, 0x3F, 0x80, 0x00, 0x00}, tid_FLOAT},
                                {"decimal", {0x52, 0x81, 0x05}, tid_DECIMAL},
                                {"symbol", {0x71, 0x04}, tid_SYMBOL},
                                {"string", {0x81, 'x'}, tid_STRING},
                                {"clob", {0x91, 'c'}, tid_CLOB},
                                {"blob", {0xA2, 1, 2}, tid_BLOB},
                                {"list", {0xB0}, tid_LIST},
                                {"sexp", {0xC0}, tid_SEXP},
                                {"struct", {0xD0}, tid_STRUCT},
                                {"timestamp", {0x63, 0xC0, 0x0F, 0xE0}, tid_TIMESTAMP}};
    for (const ScalarCase& c : cases) {
        ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, c.body})), ION_OK) << c.name;
        EXPECT_EQ(next(), c.type) << c.name;
        // The value was not read, so next has to pass over its body to find the end.
        EXPECT_EQ(next(), tid_EOF) << c.name;
        ion_reader_close(reader_);
        reader_ = nullptr;
    }
}

TEST_F(Reader, FourByteFloatAndNopPadding) {
    // Padding uses type 0 with any length but null: 0x00 is empty, 0x03 covers three bytes, and
    // 0x0E 0x81 covers one byte through a VarUInt. More padding follows the float and must not
    // turn into a value before the end.
    Bytes input = binary_reader_cat({kBinaryReaderMarker,
                                     {0x00, 0x03, 0xAA, 0xBB, 0xCC, 0x0E, 0x81, 0x00},
                                     {0x44, 0x3F, 0x80, 0x00, 0x00},
                                     {0x01, 0x00}});
    ASSERT_EQ(open(input), ION_OK);
    EXPECT_EQ(next(), tid_FLOAT);
    double d = 0;
    ASSERT_EQ(ion_reader_read_double(reader_, &d), ION_OK);
    // The four bytes 0x3F800000 are 1.0 as a 32-bit float, widened to double by the read.
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(next(), tid_EOF);
}

TEST_F(Reader, PaddingInsideAStructIsSkippedWithItsFieldName) {
    ASSERT_EQ(open(binary_reader_cat(
                  {kBinaryReaderMarker,
                   binary_reader_value(
                       13, binary_reader_cat({field(4, {0x01, 0x00}), field(5, {0x21, 0x02})}))})),
              ION_OK);
    ASSERT_EQ(next(), tid_STRUCT);
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    // Field 4 holds only padding, so next goes on to field 5. The id checked below shows that the
    // skipped field's id does not stick to the int.
    EXPECT_EQ(next(), tid_INT);
    int32_t sid = 0;
    ASSERT_EQ(ion_reader_get_field_sid(reader_, &sid), ION_OK);
    EXPECT_EQ(sid, 5);
    EXPECT_EQ(next(), tid_EOF);
}

TEST_F(Reader, AnnotatedPaddingIsInvalid) {
    // The wrapper covers annotation 4 and then 0x00, an empty padding. Opening succeeds because
    // only the marker matters there; the error comes with next.
    ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, {0xE3, 0x81, 0x84, 0x00}})), ION_OK);
    ION_TYPE t;
    EXPECT_EQ(ion_reader_next(reader_, &t), ION_ERR_INVALID_BINARY);
}

TEST_F(Reader, AnnotationsComeInInputOrder) {
    // The wrapper's five bytes are the annotation list length 2, ids 4 and 5, and the int 1.
    ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, {0xE5, 0x82, 0x84, 0x85, 0x21, 0x01}})),
              ION_OK);
    EXPECT_EQ(next(), tid_INT);
    int32_t sids[2] = {0, 0};
    int32_t count = 0;
    ASSERT_EQ(ion_reader_get_annotation_sids(reader_, sids, 2, &count), ION_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sids[0], 4);
    EXPECT_EQ(sids[1], 5);
    _ion_string first;
    ASSERT_EQ(ion_reader_get_an_annotation(reader_, 0, &first), ION_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first.value), first.length), "name");
    // Two ids do not fit room for one: the call reports an error instead of a shortened list.
    EXPECT_EQ(ion_reader_get_annotation_sids(reader_, sids, 1, &count), ION_ERR_BUFFER_TOO_SMALL);
    // Ids 4 and 5 are "name" and "version" in the system symbol table, so both resolve without a
    // local table.
    _ion_string version = {7, const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>("version"))};
    int has = 0;
    ASSERT_EQ(ion_reader_has_annotation(reader_, &version, &has), ION_OK);
    EXPECT_EQ(has, 1);
    int32_t length = 0;
    ASSERT_EQ(ion_reader_get_value_length(reader_, &length), ION_OK);
    EXPECT_EQ(length, 6);  // the whole wrapper
    int64_t offset = 0;
    ASSERT_EQ(ion_reader_get_value_offset(reader_, &offset), ION_OK);
    // The offset is that of the wrapper's descriptor, right behind the marker, and not of the int
    // at 8. Offset and length together therefore cover the annotations too.
    EXPECT_EQ(offset, 4);
}

// A value's length covers its header as written: sorted structs and short lengths spelled as a
// VarUInt carry a length field that a location copy must not cut off.
TEST_F(Reader, ValueLengthCoversTheHeaderAsWritten) {
    // In 0xD1 the nibble is not a length of one: it marks a struct with sorted fields whose length
    // follows as a VarUInt. Descriptor, 0x83 and three body bytes make 1 + 1 + 3 = 5.
    struct {
        const char* name;
        Bytes body;
        int32_t length;
    } cases[] = {{"length in the descriptor", {0x21, 0x05}, 2},
                 {"short length as a VarUInt", {0x2E, 0x81, 0x05}, 3},
                 {"sorted struct", {0xD1, 0x83, 0x84, 0x21, 0x01}, 5},
                 {"long string", binary_reader_cat({{0x8E, 0x8E}, Bytes(14, 'a')}), 16},
                 {"annotated VarUInt length", {0xE5, 0x81, 0x84, 0x2E, 0x81, 0x05}, 6}};
    for (auto& c : cases) {
        ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, c.body})), ION_OK) << c.name;
        ASSERT_NE(next(), tid_EOF) << c.name;
        int32_t length = 0;
        ASSERT_EQ(ion_reader_get_value_length(reader_, &length), ION_OK) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
        ion_reader_close(reader_);
        reader_ = nullptr;
    }
}

TEST_F(Reader, MalformedAnnotationWrappers) {
    // In order: a list of no annotations, a wrapper with no bytes left for a value, a wrapper
    // directly inside another, and a wrapper that claims five bytes where its list has three left.
    struct {
        const char* name;
        Bytes body;
        ion_error_code err;
    } cases[] = {
        {"empty annotation list", {0xE3, 0x80, 0x21, 0x01}, ION_ERR_INVALID_BINARY},
        {"annotations fill the wrapper", {0xE2, 0x81, 0x84}, ION_ERR_INVALID_BINARY},
        {"wrapper in wrapper", {0xE5, 0x81, 0x84, 0xE2, 0x81, 0x84}, ION_ERR_INVALID_BINARY},
        {"wrapper past its list", {0xB4, 0xE5, 0x81, 0x84, 0x21, 0x01}, ION_ERR_UNEXPECTED_EOF}};
    for (auto& c : cases) {
        ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, c.body})), ION_OK) << c.name;
        ION_TYPE t;
        // The last case breaks the list around it, so the reader has to be inside that list before
        // the bad wrapper is met.
        if (c.body[0] == 0xB4) {
            next();
            ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
        }
        EXPECT_EQ(ion_reader_next(reader_, &t), c.err) << c.name;
        ion_reader_close(reader_);
        reader_ = nullptr;
    }
}

struct IntCase {
    const char* name;
    Bytes body;
    ion_error_code err;
    // Compared only when err is ION_OK.
    int64_t value;
};

TEST_F(Reader, Int64AcceptsExactlyItsRange) {
    // The magnitude and the sign are stored apart, so the limits differ by one: 2^63 fails as a
    // positive int but fits as a negative one, giving INT64_MIN. The nine-byte case is 2^64.
    const IntCase cases[] = {
        {"nine bytes", {0x29, 1, 0, 0, 0, 0, 0, 0, 0, 0}, ION_ERR_NUMERIC_OVERFLOW, 0},
        {"2^63", {0x28, 0x80, 0, 0, 0, 0, 0, 0, 0}, ION_ERR_NUMERIC_OVERFLOW, 0},
        {"-2^63", {0x38, 0x80, 0, 0, 0, 0, 0, 0, 0}, ION_OK, INT64_MIN},
        {"-2^63-1", {0x38, 0x80, 0, 0, 0, 0, 0, 0, 1}, ION_ERR_NUMERIC_OVERFLOW, 0},
        {"max", {0x28, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ION_OK, INT64_MAX},
        {"zero", {0x20}, ION_OK, 0},
        {"null", {0x2F}, ION_ERR_NULL_VALUE, 0}};
    for (const IntCase& c : cases) {
        ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, c.body})), ION_OK) << c.name;
        // Moving onto the value succeeds even when it is too large; the range is checked by the
        // read.
        EXPECT_EQ(next(), tid_INT) << c.name;
        int64_t v = 0;
        EXPECT_EQ(ion_reader_read_int64(reader_, &v), c.err) << c.name;
        if (c.err == ION_OK) {
            EXPECT_EQ(v, c.value) << c.name;
        }
        ion_reader_close(reader_);
        reader_ = nullptr;
    }
}

// Inside containers: integers of every length, read, skipped or asked for as the wrong type,
// among fields, symbols and strings, with the input ending right after the last value.
TEST_F(Reader, ValuesInsideContainersReadSkipOrFail) {
    Bytes ints;
    for (int n = 0; n <= 8; n++) {
        Bytes body(n, 0);
        // Bytes count up from 1, except that the eight-byte body starts with 0x7F to stay within
        // int64.
        for (int i = 0; i < n; i++) body[i] = static_cast<uint8_t>(i == 0 && n == 8 ? 0x7F : i + 1);
        // Odd lengths are written as negative ints (type 3), even ones as positive (type 2), so n
        // = 3 gives 0x33 0x01 0x02 0x03, which is -0x10203.
        ints = binary_reader_cat({ints, binary_reader_value(n % 2 ? 3 : 2, body)});
    }
    Bytes fields = binary_reader_cat({field(10, {0x21, 0x05}), field(11, {0x71, 0x04}),
                                      field(12, binary_reader_str("caf\xC3\xA9")),
                                      field(13, {0x22, 0x01, 0x00})});
    ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, binary_reader_value(11, ints),
                                      binary_reader_value(13, fields)})),
              ION_OK);
    ASSERT_EQ(next(), tid_LIST);
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    const int64_t values[] = {0,
                              -1,
                              0x102,
                              -0x10203,
                              0x1020304,
                              -0x102030405,
                              0x10203040506,
                              -0x1020304050607,
                              0x7F02030405060708};
    for (int n = 0; n <= 8; n++) {
        ASSERT_EQ(next(), tid_INT) << n;
        // Leaving one int unread in the middle shows that next skips its body and the following
        // values still come out right.
        if (n == 4) continue;  // passed over unread
        int64_t v = 0;
        ASSERT_EQ(ion_reader_read_int64(reader_, &v), ION_OK) << n;
        EXPECT_EQ(v, values[n]) << n;
        // A successful read uses the value up, so asking again before next is an invalid state.
        EXPECT_EQ(ion_reader_read_int64(reader_, &v), ION_ERR_INVALID_STATE) << n;
    }
    // Within a container the end is reported as tid_EOF too, although the struct still follows in
    // the input.
    EXPECT_EQ(next(), tid_EOF);
    ASSERT_EQ(ion_reader_step_out(reader_), ION_OK);
    ASSERT_EQ(next(), tid_STRUCT);
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    int32_t sid = 0;
    int64_t v = 0;
    ASSERT_EQ(next(), tid_INT);
    EXPECT_EQ(ion_reader_get_field_sid(reader_, &sid), ION_OK);
    EXPECT_EQ(sid, 10);
    ASSERT_EQ(next(), tid_SYMBOL);
    // Asking for the wrong type must leave the value untouched: the symbol id is still read right
    // after.
    EXPECT_EQ(ion_reader_read_int64(reader_, &v), ION_ERR_INVALID_STATE);
    EXPECT_EQ(ion_reader_read_symbol_sid(reader_, &sid), ION_OK);
    EXPECT_EQ(sid, 4);
    ASSERT_EQ(next(), tid_STRING);
    EXPECT_EQ(ion_reader_get_field_sid(reader_, &sid), ION_OK);
    EXPECT_EQ(sid, 12);
    EXPECT_EQ(read_string(), "caf\xC3\xA9");
    ASSERT_EQ(next(), tid_INT);
    EXPECT_EQ(ion_reader_read_int64(reader_, &v), ION_OK);
    // The last int ends with the input itself, leaving no spare bytes behind it; its body 0x01
    // 0x00 is 0x100.
    EXPECT_EQ(v, 0x100);
    EXPECT_EQ(next(), tid_EOF);
    ASSERT_EQ(ion_reader_step_out(reader_), ION_OK);
    EXPECT_EQ(next(), tid_EOF);
}

TEST_F(Reader, Int32Bounds) {
    // Both bodies are the magnitude 2^31: too large by one as a positive int, exactly INT32_MIN as
    // a negative one.
    const IntCase cases[] = {{"2^31", {0x24, 0x80, 0, 0, 0}, ION_ERR_NUMERIC_OVERFLOW, 0},
                             {"-2^31", {0x34, 0x80, 0, 0, 0}, ION_OK, INT32_MIN}};
    for (const IntCase& c : cases) {
        ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, c.body})), ION_OK) << c.name;
        next();
        int v = 0;
        EXPECT_EQ(ion_reader_read_int(reader_, &v), c.err) << c.name;
        if (c.err == ION_OK) {
            EXPECT_EQ(v, c.value);
        }
        ion_reader_close(reader_);
        reader_ = nullptr;
    }
}

TEST_F(Reader, LargeIntegersAndTheMixedCache) {
    // A 1 followed by nine zero bytes is 2 to the power 9 * 8 = 72, beyond int64, so only the big
    // form can hold it.
    Bytes big = {0x2A, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // 2^72
    ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, big, {0x2F}})), ION_OK);
    next();
    ASSERT_EQ(_ion_reader_read_mixed_int_helper(reader_), ION_OK);
    // The helper leaves its result in the reader and sets this flag when the value went to
    // int_cache_big, which is the field to convert from below.
    EXPECT_EQ(reader_->int_cache_is_big, 1);
    char text[40];
    int32_t written = 0;
    ASSERT_EQ(ion_int_to_char(&reader_->int_cache_big, text, sizeof text, &written), ION_OK);
    EXPECT_STREQ(text, "4722366482869645213696");
    next();
    // The second value is a null int. The flag and number cached for the first one must not be
    // taken for its result.
    EXPECT_EQ(_ion_reader_read_mixed_int_helper(reader_), ION_ERR_NULL_VALUE);
    // This local hides the helper function of the same name until the end of the test.
    _ion_int binary_reader_value;
    ion_int_init(&binary_reader_value, nullptr);
    EXPECT_EQ(ion_reader_read_ion_int(reader_, &binary_reader_value), ION_ERR_NULL_VALUE);
    ion_int_free(&binary_reader_value);
}

TEST_F(Reader, PartialStringSplitsACharacter) {
    ASSERT_EQ(
        open(binary_reader_cat({kBinaryReaderMarker, {0x86, 'a', 'b', 0xC3, 0xA9, 'c', 'd'}})),
        ION_OK);
    EXPECT_EQ(next(), tid_STRING);
    char part[3];
    int32_t n = 0;
    std::string got;
    // The six bytes come in two parts of three. The first ends after 0xC3, in the middle of the
    // two-byte character, so the reader has to carry the UTF-8 check over to the next call.
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(ion_reader_read_partial_string(reader_, part, 3, &n), ION_OK);
        got.append(part, n);
    }
    // The literal is split because a hex escape takes every hex digit that follows, and c and d
    // are hex digits.
    EXPECT_EQ(got,
              "ab\xC3\xA9"
              "cd");
    // The end of the string is a successful read of zero bytes, not an error.
    ASSERT_EQ(ion_reader_read_partial_string(reader_, part, 3, &n), ION_OK);
    EXPECT_EQ(n, 0);
}

TEST_F(Reader, InvalidUtf8Strings) {
    // A lead byte with nothing after it, a byte that UTF-8 never uses, and a lead byte followed by
    // a plain letter.
    const Bytes cases[] = {{0x82, 'a', 0xC3}, {0x81, 0xFF}, {0x82, 0xC3, 'a'}};
    for (const Bytes& body : cases) {
        ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, body})), ION_OK);
        // Next accepts the value, since the text is checked only when it is read.
        next();
        _ion_string s;
        EXPECT_EQ(ion_reader_read_string(reader_, &s), ION_ERR_INVALID_UTF8);
        ion_reader_close(reader_);
        reader_ = nullptr;
    }
}

TEST_F(Reader, StringsNeverOverwriteTheCallersBytes) {
    ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, {0x82, 'h', 'i'}})), ION_OK);
    next();
    char mine[] = "keep";
    // The string passed in already points at four writable bytes. The read must replace the
    // pointer and length rather than treat them as a buffer to fill.
    _ion_string s = {4, reinterpret_cast<uint8_t*>(mine)};
    ASSERT_EQ(ion_reader_read_string(reader_, &s), ION_OK);
    EXPECT_STREQ(mine, "keep");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.value), s.length), "hi");
}

TEST_F(Reader, DeclaredLengthsBeyondTheInputFailWithoutAllocating) {
    // 0x7F 0x7F 0x7F 0xFF is a VarUInt of four full groups, 2^28 - 1 = 268435455, with a single
    // byte behind it. The third case claims four bytes and has two.
    struct {
        const char* name;
        Bytes body;
    } cases[] = {{"string", {0x8E, 0x7F, 0x7F, 0x7F, 0xFF, 'a'}},
                 {"int", {0x2E, 0x7F, 0x7F, 0x7F, 0xFF, 1}},
                 {"truncated", {0x84, 'a', 'b'}}};
    for (auto& c : cases) {
        ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, c.body})), ION_OK) << c.name;
        ION_TYPE t;
        ion_reader_next(reader_, &t);
        _ion_string s;
        _ion_int i;
        ion_int_init(&i, nullptr);
        // The int case goes through the big integer read, because an int64 read would refuse such
        // a length as an overflow.
        ion_error_code err = t == tid_INT ? ion_reader_read_ion_int(reader_, &i)
                                          : ion_reader_read_string(reader_, &s);
        EXPECT_EQ(err, ION_ERR_UNEXPECTED_EOF) << c.name;
        ion_int_free(&i);
        ion_reader_close(reader_);
        reader_ = nullptr;
    }
}

TEST_F(Reader, StepOutSkipsUnreadBytesAndNotPastTheTop) {
    ASSERT_EQ(
        open(binary_reader_cat({kBinaryReaderMarker, {0xB4, 0x21, 0x01, 0x21, 0x02, 0x21, 0x07}})),
        ION_OK);
    // Refused at the top level without moving the reader: the list is still the next value.
    EXPECT_EQ(ion_reader_step_out(reader_), ION_ERR_STEP_OUT_AT_TOP);
    EXPECT_EQ(next(), tid_LIST);
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    int32_t depth = 0;
    ion_reader_get_depth(reader_, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(next(), tid_INT);
    // Stepping out with one int unread and another not even reached must land right behind the
    // list's four bytes, on the 7.
    ASSERT_EQ(ion_reader_step_out(reader_), ION_OK);
    EXPECT_EQ(next(), tid_INT);
    int v = 0;
    ASSERT_EQ(ion_reader_read_int(reader_, &v), ION_OK);
    EXPECT_EQ(v, 7);
}

TEST_F(Reader, ValuesMustFitTheirContainer) {
    // A list of 2 bytes holding an int that claims 3.
    ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, {0xB2, 0x23, 0x01, 0x02, 0x03}})),
              ION_OK);
    next();
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    ION_TYPE t;
    // The input does hold the three bytes, but the list has only one left after the int's
    // descriptor. The container's end is the limit, and it is checked by next before any read.
    EXPECT_EQ(ion_reader_next(reader_, &t), ION_ERR_UNEXPECTED_EOF);
}

TEST_F(Reader, StructFieldNames) {
    ASSERT_EQ(open(binary_reader_cat(
                  {kBinaryReaderMarker,
                   binary_reader_value(13, binary_reader_cat({field(4, binary_reader_str("n")),
                                                              field(10, {0x20})}))})),
              ION_OK);
    next();
    _ion_string name;
    ASSERT_EQ(ion_reader_get_field_name(reader_, &name), ION_OK);
    // Outside a struct the call still succeeds and signals the absence of a name by a null value.
    EXPECT_EQ(name.value, nullptr);  // not inside a struct
    ASSERT_EQ(ion_reader_step_in(reader_), ION_OK);
    next();
    ASSERT_EQ(ion_reader_get_field_name(reader_, &name), ION_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name.value), name.length), "name");
    next();
    ASSERT_EQ(ion_reader_get_field_name(reader_, &name), ION_OK);
    // The system table ends at id 9, so 10 has no text here and is given as a dollar sign and its
    // number.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name.value), name.length), "$10");
}

// Id 3 is $ion_symbol_table, the annotation that makes a top-level struct a local symbol table. In
// its fields, 6 stands for imports and 7 for symbols.
Bytes local_table(const Bytes& fields) {
    return annotated(3, binary_reader_value(13, fields));
}

TEST_F(Reader, UnknownIdsDoNotGrowTheSystemTable) {
    Bytes input = kBinaryReaderMarker;
    for (int i = 0; i < 200; i++) input.insert(input.end(), {0x71, 0x63});  // symbol 99
    ASSERT_EQ(open(input), ION_OK);
    _ion_symbol_table* system = nullptr;
    ASSERT_EQ(ion_symbol_table_get_system_table(&system, 1), ION_OK);
    // The system table is the first thing in its owner's memory, so its block header lies directly
    // before it, as with any owner.
    auto* block = reinterpret_cast<_ion_block*>(reinterpret_cast<uint8_t*>(system) -
                                                ION_ALLOC_BLOCK_HEADER_SIZE);
    uint8_t* position = block->position;
    for (int i = 0; i < 200; i++) {
        ASSERT_EQ(next(), tid_SYMBOL);
        ASSERT_EQ(read_string(), "$99");
    }
    // An allocation from this owner would either move the position or add a block to the chain, so
    // the two checks together show that 200 unknown ids left nothing behind in the shared table.
    EXPECT_EQ(block->position, position);
    EXPECT_EQ(block->chain, nullptr);
}

TEST_F(Reader, LocalSymbolTableIsInstalled) {
    // Local symbols start at 10, after the nine system ones. The int between the strings is no
    // symbol and takes no id here, so "a" is 10, "b" is 11, and 12 stays unknown.
    Bytes table = local_table(field(
        7, binary_reader_value(
               11,
               binary_reader_cat({binary_reader_str("a"), {0x21, 0x05}, binary_reader_str("b")}))));
    ASSERT_EQ(
        open(binary_reader_cat({kBinaryReaderMarker, table, {0x71, 0x0A, 0x71, 0x0B, 0x71, 0x0C}})),
        ION_OK);
    // The table itself is not reported: the first next goes through it and stops at the symbol.
    EXPECT_EQ(next(), tid_SYMBOL);
    EXPECT_EQ(read_string(), "a");
    EXPECT_EQ(next(), tid_SYMBOL);
    EXPECT_EQ(read_string(), "b");
    EXPECT_EQ(next(), tid_SYMBOL);
    EXPECT_EQ(read_string(), "$12");
    // A version marker brings back the system symbols alone.
    ion_reader_close(reader_);
    reader_ = nullptr;
    ASSERT_EQ(
        open(binary_reader_cat({kBinaryReaderMarker, table, kBinaryReaderMarker, {0x71, 0x0A}})),
        ION_OK);
    next();
    EXPECT_EQ(read_string(), "$10");
}

TEST_F(Reader, LocalSymbolTableCanBeReturned) {
    _ion_reader_options options{};
    // With this option the table comes out as an ordinary struct.
    options.return_local_symbol_tables = 1;
    Bytes table = local_table(field(7, binary_reader_value(11, binary_reader_str("a"))));
    ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, table, {0x71, 0x0A}}), &options),
              ION_OK);
    EXPECT_EQ(next(), tid_STRUCT);
    EXPECT_EQ(next(), tid_SYMBOL);
    // The returned table was not installed, so id 10 keeps its placeholder text instead of
    // becoming "a".
    EXPECT_EQ(read_string(), "$10");
}

TEST_F(Reader, SharedTableInTheInputResolvesALaterImport) {
    // Annotation 9 is $ion_shared_symbol_table. The table is named lib, has version 1 and holds
    // two symbols; field 5 is the version.
    Bytes shared = annotated(
        9,
        binary_reader_value(
            13,
            binary_reader_cat(
                {field(4, binary_reader_str("lib")), field(5, {0x21, 0x01}),
                 field(7, binary_reader_value(11, binary_reader_cat({binary_reader_str("x"),
                                                                     binary_reader_str("y")})))})));
    // Importing lib with a max_id (field 8) of 2 gives its symbols ids 10 and 11, so 0x0B reads as
    // "y" and 0x0A as "x".
    Bytes import = binary_reader_value(
        13, binary_reader_cat({field(4, binary_reader_str("lib")), field(5, {0x21, 0x01}),
                               field(8, {0x21, 0x02})}));
    Bytes local = local_table(field(6, binary_reader_value(11, import)));
    ASSERT_EQ(
        open(binary_reader_cat({kBinaryReaderMarker, shared, local, {0x71, 0x0B, 0x71, 0x0A}})),
        ION_OK);
    EXPECT_EQ(next(), tid_SYMBOL);
    EXPECT_EQ(read_string(), "y");
    EXPECT_EQ(next(), tid_SYMBOL);
    EXPECT_EQ(read_string(), "x");
    _ion_catalog* catalog = nullptr;
    ASSERT_EQ(ion_reader_get_catalog(reader_, &catalog), ION_OK);
    int32_t count = 0;
    ion_catalog_get_symbol_table_count(catalog, &count);
    // The shared table was put into the reader's catalog on the way, which is where the import
    // found it.
    EXPECT_EQ(count, 1);
}

TEST_F(Reader, SymbolTableErrors) {
    // The three faults are an import that no catalog can supply, a shared table with a max_id of
    // zero, and an import whose name field (4) occurs twice.
    Bytes no_catalog_import = local_table(field(
        6, binary_reader_value(
               11, binary_reader_value(13, binary_reader_cat({field(4, binary_reader_str("zz")),
                                                              field(8, {0x21, 0x01})})))));
    Bytes zero_max_id = annotated(
        9, binary_reader_value(
               13, binary_reader_cat({field(4, binary_reader_str("s")), field(8, {0x20})})));
    Bytes twice_named = local_table(field(
        6,
        binary_reader_value(
            11, binary_reader_value(13, binary_reader_cat({field(4, binary_reader_str("a")),
                                                           field(4, binary_reader_str("b"))})))));
    struct {
        const char* name;
        Bytes body;
        ion_error_code err;
    } cases[] = {{"unknown import", no_catalog_import, ION_ERR_IMPORT_NOT_FOUND},
                 {"max_id 0", zero_max_id, ION_ERR_INVALID_SYMBOL_TABLE},
                 {"import named twice", twice_named, ION_ERR_INVALID_SYMBOL_TABLE}};
    for (auto& c : cases) {
        ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, c.body})), ION_OK) << c.name;
        ION_TYPE t;
        // Symbol tables are taken in while next looks for a user value, so their errors show up
        // there and not on opening.
        EXPECT_EQ(ion_reader_next(reader_, &t), c.err) << c.name;
        ion_reader_close(reader_);
        reader_ = nullptr;
    }
}

TEST_F(Reader, SharedTableWithoutVersionGetsOne) {
    _ion_reader_options options{};
    // Without this option the reader would keep the table to itself and there would be no struct
    // to load from.
    options.return_shared_symbol_tables = 1;
    Bytes shared = annotated(
        9, binary_reader_value(
               13, binary_reader_cat({field(4, binary_reader_str("s")),
                                      field(7, binary_reader_value(11, binary_reader_str("q")))})));
    ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, shared}), &options), ION_OK);
    ASSERT_EQ(next(), tid_STRUCT);
    void* owner = _ion_alloc_owner(8);
    _ion_symbol_table* t = nullptr;
    // The load starts from a reader standing on the struct, without a step in by the caller, and
    // places the table in the given owner's memory.
    ASSERT_EQ(ion_symbol_table_load(reader_, owner, &t), ION_OK);
    EXPECT_EQ(t->version, 1);
    // Neither field is in the input: the version falls back to 1 and max_id follows from the one
    // symbol listed.
    EXPECT_EQ(t->max_id, 1);
    ION_SYMBOL_TABLE_TYPE type;
    ion_symbol_table_get_type(t, &type);
    EXPECT_EQ(type, ist_SHARED);
    // The table goes with its owner, so it must not be used after this.
    _ion_free_owner(owner);
}

TEST_F(Reader, SeekWithAndWithoutALength) {
    Bytes input = binary_reader_cat({kBinaryReaderMarker, {0x21, 0x01, 0x21, 0x02, 0x21, 0x03}});
    ASSERT_EQ(open(input), ION_OK);
    // The ints stand at offsets 4, 6 and 8. Starting at 6 with a length of 2 covers the middle one
    // alone, so the next call after it reports the end.
    ASSERT_EQ(ion_reader_seek(reader_, 6, 2), ION_OK);
    EXPECT_EQ(next(), tid_INT);
    int v = 0;
    ion_reader_read_int(reader_, &v);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(next(), tid_EOF);
    // A length of -1 sets no limit, so both remaining ints are found; the seek also takes the
    // reader out of its end state.
    ASSERT_EQ(ion_reader_seek(reader_, 6, -1), ION_OK);
    EXPECT_EQ(next(), tid_INT);
    EXPECT_EQ(next(), tid_INT);
    EXPECT_EQ(next(), tid_EOF);
    int64_t offset = 0;
    int32_t line = 0, column = 0;
    ASSERT_EQ(ion_reader_get_position(reader_, &offset, &line, &column), ION_OK);
    EXPECT_EQ(offset, 10);
    // Binary input has no lines, so only the offset carries information.
    EXPECT_EQ(line, -1);
    // A null reader is accepted here and answered with -1 for the position.
    ASSERT_EQ(ion_reader_get_position(nullptr, &offset, &line, &column), ION_OK);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(column, -1);
}

TEST_F(Reader, LobsWholeAndPartial) {
    ASSERT_EQ(open(binary_reader_cat({kBinaryReaderMarker, {0xA5, 1, 2, 3, 4, 5}})), ION_OK);
    next();
    int32_t size = 0;
    ASSERT_EQ(ion_reader_get_lob_size(reader_, &size), ION_OK);
    EXPECT_EQ(size, 5);
    char buf[5];
    int32_t n = 0;
    // The whole-value read refuses a buffer of 4 for 5 bytes without using any of them up: the
    // partial reads that follow still begin with the first byte.
    EXPECT_EQ(ion_reader_read_lob_bytes(reader_, buf, 4, &n), ION_ERR_BUFFER_TOO_SMALL);
    ASSERT_EQ(ion_reader_read_lob_partial_bytes(reader_, buf, 4, &n), ION_OK);
    EXPECT_EQ(n, 4);
    ASSERT_EQ(ion_reader_read_lob_partial_bytes(reader_, buf, 4, &n), ION_OK);
    EXPECT_EQ(n, 1);
    // The second part is written at the start of the buffer, not behind the first.
    EXPECT_EQ(buf[0], 5);
}

TEST(ReaderStream, HandlerInputChoosesTheBinaryKind) {
    iontest::Source src;
    src.data = binary_reader_cat({kBinaryReaderMarker, {0x21, 0x09}});
    // The marker comes in one byte at a time, so the kind can be chosen only after gathering four
    // separate pieces.
    src.chunk = 1;
    _ion_reader* reader = nullptr;
    ASSERT_EQ(ion_reader_open_stream(&reader, &src, iontest::Source::handler, nullptr), ION_OK);
    EXPECT_EQ(reader->kind, ION_READER_KIND_BINARY);
    ION_TYPE t;
    ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
    EXPECT_EQ(t, tid_INT);
    int v = 0;
    ASSERT_EQ(ion_reader_read_int(reader, &v), ION_OK);
    EXPECT_EQ(v, 9);
    iontest::Source again;
    again.data = binary_reader_cat({kBinaryReaderMarker, {0x21, 0x03}});
    // The same reader object goes on with the new input, from its first value.
    ASSERT_EQ(ion_reader_reset_stream(&reader, &again, iontest::Source::handler), ION_OK);
    ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
    ion_reader_read_int(reader, &v);
    EXPECT_EQ(v, 3);
    iontest::Source text;
    text.data = {'1', '2'};
    // A reset cannot change the reader's kind: text input for a binary reader is refused, and the
    // reader must still close normally afterwards.
    EXPECT_EQ(ion_reader_reset_stream(&reader, &text, iontest::Source::handler),
              ION_ERR_INVALID_STATE);
    EXPECT_EQ(ion_reader_close(reader), ION_OK);
}

}  // namespace

namespace {

TEST(ReaderStream, CallersStreamIsNotClosedWithTheReader) {
    Bytes input = binary_reader_cat({kBinaryReaderMarker, {0x21, 0x04}});
    _ion_stream* stream = nullptr;
    ASSERT_EQ(ion_stream_open_buffer(input.data(), static_cast<int32_t>(input.size()),
                                     static_cast<int32_t>(input.size()), 1, &stream),
              ION_OK);
    _ion_reader* reader = nullptr;
    ASSERT_EQ(ion_reader_open(&reader, stream, nullptr), ION_OK);
    // Choosing the kind means looking at the first four bytes. They must be available again, or
    // the binary reader would start behind the marker.
    EXPECT_EQ(ion_stream_get_position(stream), 0);  // the peeked bytes were put back
    ION_TYPE t;
    ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
    EXPECT_EQ(t, tid_INT);
    ASSERT_EQ(ion_reader_close(reader), ION_OK);
    // Four marker bytes and one descriptor have been taken; the int's body was not read. The
    // stream still answers after the reader is gone, and closing it is up to the caller.
    EXPECT_EQ(ion_stream_get_position(stream), 5);  // after the descriptor of the int
    EXPECT_EQ(ion_stream_close(stream), ION_OK);
}

TEST(ReaderStream, OfTypeAndResetWithALength) {
    iontest::Source src;
    src.data = {0x21, 0x01, 0x21, 0x02};  // no marker: the caller says it is binary
    _ion_reader* reader = nullptr;
    // The last argument, 1, selects the binary reader outright, so the missing marker does not
    // lead to a text reader.
    ASSERT_EQ(ion_reader_open_stream_of_type(&reader, &src, iontest::Source::handler, nullptr, 1),
              ION_OK);
    ION_TYPE t;
    ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
    EXPECT_EQ(t, tid_INT);
    iontest::Source again;
    again.data = {0x21, 0x05, 0x21, 0x06, 0x21, 0x07};
    // The limit of 4 bytes covers two ints of two bytes each, although the handler could deliver
    // six.
    ASSERT_EQ(ion_reader_reset_stream_with_length(&reader, &again, iontest::Source::handler, 4),
              ION_OK);
    int v = 0;
    for (int expected : {5, 6}) {
        ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
        ASSERT_EQ(ion_reader_read_int(reader, &v), ION_OK);
        EXPECT_EQ(v, expected);
    }
    ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
    EXPECT_EQ(t, tid_EOF);  // the limit stops it before the third value
    ion_reader_close(reader);
}

TEST(ReaderStream, LongStringsArriveAcrossHandlerWindows) {
    std::string text(200000, 'q');
    iontest::Source src;
    src.data = binary_reader_cat({kBinaryReaderMarker, binary_reader_str(text)});
    // At 333 bytes a time the 200000 characters take hundreds of handler calls, yet the string
    // must come back as one continuous piece.
    src.chunk = 333;
    _ion_reader* reader = nullptr;
    ASSERT_EQ(ion_reader_open_stream(&reader, &src, iontest::Source::handler, nullptr), ION_OK);
    ION_TYPE t;
    ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
    _ion_string s;
    ASSERT_EQ(ion_reader_read_string(reader, &s), ION_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.value), s.length), text);
    ion_reader_close(reader);
}

TEST(ReaderStream, HugeDeclaredStringFromAHandlerFailsCleanly) {
    iontest::Source src;
    // The length 0x07 0x7F 0x7F 0xFF is 2^24 - 1 = 16777215, while only 1000 bytes follow. A
    // handler cannot tell in advance how much is left, so the shortage shows only while the string
    // is being read.
    src.data =
        binary_reader_cat({kBinaryReaderMarker, {0x8E, 0x07, 0x7F, 0x7F, 0xFF}, Bytes(1000, 'a')});
    _ion_reader* reader = nullptr;
    ASSERT_EQ(ion_reader_open_stream(&reader, &src, iontest::Source::handler, nullptr), ION_OK);
    ION_TYPE t;
    ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
    _ion_string s;
    EXPECT_EQ(ion_reader_read_string(reader, &s), ION_ERR_UNEXPECTED_EOF);
    ion_reader_close(reader);
}

TEST(ReaderStream, DeepNestingNeedsNoRecursion) {
    Bytes nested = {0x20};
    // Wraps from the inside out. The first thirteen lists keep their length in the nibble; from a
    // body of 14 bytes on each one needs a VarUInt, so the walk meets both forms.
    for (int i = 0; i < 2000; i++) nested = binary_reader_value(11, nested);
    Bytes input = binary_reader_cat({kBinaryReaderMarker, nested});
    _ion_reader* reader = nullptr;
    ASSERT_EQ(ion_reader_open_buffer(&reader, reinterpret_cast<const char*>(input.data()),
                                     static_cast<int32_t>(input.size()), nullptr),
              ION_OK);
    ION_TYPE t;
    for (int i = 0; i < 2000; i++) {
        ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
        ASSERT_EQ(t, tid_LIST);
        ASSERT_EQ(ion_reader_step_in(reader), ION_OK);
    }
    ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
    EXPECT_EQ(t, tid_INT);
    // Every one of the 2000 levels has to be undone by its own step out, and the int at the bottom
    // is skipped unread.
    for (int i = 0; i < 2000; i++) ASSERT_EQ(ion_reader_step_out(reader), ION_OK);
    ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
    EXPECT_EQ(t, tid_EOF);
    ion_reader_close(reader);
}

TEST(ReaderStream, SetSymbolTableUsesACopyInTheReader) {
    Bytes input = binary_reader_cat({kBinaryReaderMarker, {0x71, 0x0A}});
    _ion_reader* reader = nullptr;
    ASSERT_EQ(ion_reader_open_buffer(&reader, reinterpret_cast<const char*>(input.data()),
                                     static_cast<int32_t>(input.size()), nullptr),
              ION_OK);
    _ion_symbol_table* mine = nullptr;
    ASSERT_EQ(ion_symbol_table_open(&mine, nullptr), ION_OK);
    _ion_string a = {5, const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>("alpha"))};
    // The first symbol added to a new table gets id 10, the one that the input's 0x71 0x0A refers
    // to.
    ASSERT_EQ(ion_symbol_table_add_symbol(mine, &a, nullptr), ION_OK);
    ASSERT_EQ(ion_reader_seek(reader, 4, -1), ION_OK);  // past the marker, which resets tables
    ASSERT_EQ(ion_reader_set_symbol_table(reader, mine), ION_OK);
    ASSERT_EQ(ion_symbol_table_close(mine), ION_OK);  // the reader holds its own copy
    ION_TYPE t;
    ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
    _ion_string s;
    ASSERT_EQ(ion_reader_read_string(reader, &s), ION_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.value), s.length), "alpha");
    ion_reader_close(reader);
}

}  // namespace

namespace {

// Asks the reader everything its interface offers, for the sanitizers to watch: a reader left
// on no stream must answer each call without reading.
void ask_everything(_ion_reader* r) {
    // The outputs are shared between the calls and not looked at afterwards, since a call that
    // fails need not set them.
    ION_TYPE t;
    int flag;
    int32_t n;
    int64_t wide;
    double d;
    decQuad q;
    _ion_string s;
    char buffer[16];
    int32_t line, column;
    ion_reader_step_in(r);
    ion_reader_step_out(r);
    ion_reader_get_type(r, &t);
    ion_reader_is_null(r, &flag);
    ion_reader_has_any_annotations(r, &flag);
    ion_reader_get_annotation_count(r, &n);
    ion_reader_get_field_name(r, &s);
    ion_reader_get_field_sid(r, &n);
    ion_reader_get_value_offset(r, &wide);
    ion_reader_get_value_length(r, &n);
    ion_reader_read_null(r, &t);
    ion_reader_read_bool(r, &flag);
    ion_reader_read_int64(r, &wide);
    ion_reader_read_double(r, &d);
    ion_reader_read_decimal(r, &q);
    ion_reader_read_symbol_sid(r, &n);
    ion_reader_get_string_length(r, &n);
    ion_reader_read_string(r, &s);
    ion_reader_read_partial_string(r, buffer, sizeof buffer, &n);
    ion_reader_get_lob_size(r, &n);
    ion_reader_read_lob_bytes(r, buffer, sizeof buffer, &n);
    ion_reader_get_position(r, &wide, &line, &column);
    ion_reader_seek(r, 0, -1);
}

// A reset that fails once the old stream is closed leaves nothing of the old input behind: its
// buffer may be gone, and the reader stands at the new stream's top level, or on no stream when
// the new one could not open.
TEST(ReaderStream, FailedResetLeavesNothingOfTheOldInput) {
    Bytes ints;
    for (int i = 0; i < 100; i++) ints.insert(ints.end(), {0x21, static_cast<uint8_t>(i)});
    // Two nested lists around 200 bytes of ints, so that plenty of old input is still unread when
    // the reset comes.
    const Bytes binary = binary_reader_cat(
        {kBinaryReaderMarker, binary_reader_value(11, binary_reader_value(11, ints))});
    const std::string text = "[[" + std::string(200, '1') + "]]";
    struct Case {
        const char* name;
        bool binary_reader;
        ion_error_code error;   // the new handler's, when set
        ion_error_code expect;  // what the reset gives
    };
    const Case cases[] = {
        {"binary, new input fails", true, ION_ERR_READ, ION_ERR_READ},
        {"binary, new input is text", true, ION_OK, ION_ERR_INVALID_STATE},
        {"text, new input fails", false, ION_ERR_READ, ION_ERR_READ},
        {"text, new input is binary", false, ION_OK, ION_ERR_INVALID_STATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old bytes are on the heap by themselves so that they can be freed while the reader
        // is still open.
        auto old = c.binary_reader ? std::make_unique<Bytes>(binary)
                                   : std::make_unique<Bytes>(text.begin(), text.end());
        _ion_reader* reader = nullptr;
        ASSERT_EQ(ion_reader_open_buffer(&reader, reinterpret_cast<const char*>(old->data()),
                                         static_cast<int32_t>(old->size()), nullptr),
                  ION_OK);
        ION_TYPE t;
        // Two levels down and standing on an int, the reader has a depth, a current value and a
        // position that the failed reset must all give up.
        for (int level = 0; level < 2; level++) {
            ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
            ASSERT_EQ(ion_reader_step_in(reader), ION_OK);
        }
        ASSERT_EQ(ion_reader_next(reader, &t), ION_OK);
        ASSERT_EQ(t, tid_INT);

        iontest::Source fresh;
        // Input of the opposite kind: a binary reader is offered text and a text reader binary, so
        // the reset is refused even when the handler works.
        fresh.data = c.binary_reader ? Bytes{'1', ' ', '2'}
                                     : binary_reader_cat({kBinaryReaderMarker, {0x21, 0x01}});
        fresh.error = c.error;
        EXPECT_EQ(ion_reader_reset_stream(&reader, &fresh, iontest::Source::handler), c.expect);
        // Freed before any further call: a pointer kept into the old input would from here on lead
        // to released memory, which the sanitizers report.
        old.reset();
        int32_t depth = -1;
        EXPECT_EQ(ion_reader_get_depth(reader, &depth), ION_OK);
        // The reader was at depth 2 before the reset, so a stale container would show here.
        EXPECT_EQ(depth, 0);
        // The failed handler's stream never opened: there is nothing to read.
        if (c.error != ION_OK) {
            EXPECT_EQ(ion_reader_next(reader, &t), ION_ERR_INVALID_STATE);
        }
        ask_everything(reader);
        // What a reader makes of input of the other kind is left open; the loop only needs it to
        // end or fail without harm, and ten rounds bound it.
        for (int i = 0; i < 10; i++) {
            if (ion_reader_next(reader, &t) != ION_OK || t == tid_EOF) break;
        }
        // Closing must succeed in every case, including the ones where the reader was left on no
        // stream.
        EXPECT_EQ(ion_reader_close(reader), ION_OK);
    }
}

}  // namespace

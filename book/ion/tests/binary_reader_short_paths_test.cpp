// The binary reader's short paths (values moved onto and read straight from the caller's
// buffer) against its full path, which input in one-byte pages forces: every event, value,
// result code and offset must be the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ion_reader.h"
#include "stream_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kMarker = {0xE0, 0x01, 0x00, 0xEA};

Bytes binary_reader_short_paths_cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A type descriptor with its length: in the low nibble, or 14 (or 1 for a sorted struct) and
// a VarUInt.
Bytes value(int tid, const Bytes& body, bool var_length = false) {
    Bytes out;
    size_t n = body.size();
    if (n < 14 && !var_length) {
        out.push_back(static_cast<uint8_t>(tid << 4 | n));
    } else {
        out.push_back(static_cast<uint8_t>(tid << 4 | (tid == 13 && n > 0 ? 1 : 14)));
        Bytes var;
        var.push_back(static_cast<uint8_t>(0x80 | (n & 0x7F)));
        for (n >>= 7; n > 0; n >>= 7) var.insert(var.begin(), static_cast<uint8_t>(n & 0x7F));
        out.insert(out.end(), var.begin(), var.end());
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes binary_reader_short_paths_str(size_t n, char c = 'a') {
    return value(8, Bytes(n, static_cast<uint8_t>(c)));
}

// Integers of 0 to 8 bytes up to the edges of int64, symbols up to the edge of int32, strings
// whose lengths take 0, 1 and 2 VarUInt bytes, a null of every type, bools, and containers
// with their lengths in the nibble or a VarUInt.
std::vector<Bytes> every_short_form() {
    std::vector<Bytes> out;
    for (int tid = 0; tid <= 13; tid++) out.push_back({static_cast<uint8_t>(tid << 4 | 0xF)});
    const Bytes scalars[] = {{0x10},
                             {0x11},
                             {0x20},
                             {0x30},
                             {0x21, 0x7F},
                             {0x31, 0x01},
                             {0x32, 0x01, 0x00},
                             {0x23, 0x01, 0x02, 0x03},
                             {0x35, 0x01, 0x02, 0x03, 0x04, 0x05},
                             {0x28, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // int64 max
                             {0x38, 0x80, 0, 0, 0, 0, 0, 0, 0},                       // int64 min
                             {0x70},
                             {0x71, 0x0A},
                             {0x72, 0x01, 0x00},
                             {0x74, 0x7F, 0xFF, 0xFF, 0xFF},
                             {0x82, 0xC3, 0xA9}};
    out.insert(out.end(), std::begin(scalars), std::end(scalars));
    for (size_t n : {0, 13, 14, 127, 128, 300}) out.push_back(binary_reader_short_paths_str(n));
    out.push_back(value(11, {0x21, 0x01}));
    out.push_back(value(11, {0x21, 0x02}, true));
    out.push_back({0xB0});
    out.push_back({0xC0});
    out.push_back(value(13, {0x8A, 0x21, 0x03}));
    out.push_back(value(13, {0x8B, 0x71, 0x0A}, true));
    return out;
}

// Values too large for the read: int64, int32 symbol ids, nine-byte integers.
const Bytes kTooLarge[] = {{0x28, 0x80, 0, 0, 0, 0, 0, 0, 0},
                           {0x38, 0x80, 0, 0, 0, 0, 0, 0, 1},
                           {0x29, 0, 0, 0, 0, 0, 0, 0, 0, 5},
                           {0x74, 0x80, 0, 0, 0},
                           {0x75, 0, 0, 0, 0, 1}};

// What a full walk observes: each value's type, position, field id and length, then what
// reading it as its type gives, and reading it again.
class Walk {
  public:
    explicit Walk(_ion_reader* r) : r_(r) {}

    std::string run() {
        walk(0);
        return log_;
    }

  private:
    void note(const char* what, long long a, long long b = 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %s%lld/%lld", what, a, b);
        log_ += buf;
    }

    void walk(int depth) {
        for (;;) {
            ION_TYPE type = tid_none;
            ion_error_code err = ion_reader_next(r_, &type);
            log_ += "\n";
            note("next", err, type);
            if (err != ION_OK || type == tid_EOF) return;
            int32_t sid = -7, length = -7;
            int64_t offset = -7;
            err = ion_reader_get_field_sid(r_, &sid);
            note("field", err, sid);
            err = ion_reader_get_value_offset(r_, &offset);
            note("offset", err, offset);
            err = ion_reader_get_value_length(r_, &length);
            note("length", err, length);
            if (type == tid_LIST || type == tid_SEXP || type == tid_STRUCT) {
                int is_null = 0;
                ion_reader_is_null(r_, &is_null);
                if (is_null || ion_reader_step_in(r_) != ION_OK) continue;
                walk(depth + 1);
                note("out", ion_reader_step_out(r_));
                continue;
            }
            read(type);
            read(type);
        }
    }

    void read(ION_TYPE type) {
        int64_t position = -7;
        int32_t line = 0, column = 0;
        ion_reader_get_position(r_, &position, &line, &column);
        note("at", position);
        switch (type) {
            case tid_INT: {
                int64_t v = -7;
                ion_error_code err = ion_reader_read_int64(r_, &v);
                note("int", err, v);
                break;
            }
            case tid_SYMBOL: {
                int32_t sid = -7;
                ion_error_code err = ion_reader_read_symbol_sid(r_, &sid);
                note("sid", err, sid);
                break;
            }
            case tid_STRING: {
                _ion_string s = {-7, nullptr};
                ion_error_code err = ion_reader_read_string(r_, &s);
                note("string", err, s.length);
                if (s.value != nullptr) log_ += std::string(s.value, s.value + s.length);
                break;
            }
            case tid_BOOL: {
                int v = -7;
                ion_error_code err = ion_reader_read_bool(r_, &v);
                note("bool", err, v);
                break;
            }
            default: {
                ION_TYPE t = -7;
                ion_error_code err = ion_reader_read_null(r_, &t);
                note("null", err, t);
                break;
            }
        }
    }

    _ion_reader* r_;
    std::string log_;
};

std::string walk_buffer(const Bytes& input) {
    _ion_reader* r = nullptr;
    EXPECT_EQ(ion_reader_open_buffer(&r, reinterpret_cast<const char*>(input.data()),
                                     static_cast<int32_t>(input.size()), nullptr),
              ION_OK);
    std::string log = Walk(r).run();
    ion_reader_close(r);
    return log;
}

// Streams opened while it lives read in pages of one byte.
struct OneBytePages {
    int saved = g_Ion_Stream_Default_Page_Size;
    OneBytePages() { g_Ion_Stream_Default_Page_Size = 1; }
    ~OneBytePages() { g_Ion_Stream_Default_Page_Size = saved; }
};

// What `walk` logs of the input read in one-byte pages, handed out a byte at a time: one-byte
// pages leave the short paths nothing to work on.
template <typename WalkOf>
std::string in_one_byte_pages(const Bytes& input, WalkOf walk) {
    OneBytePages one_byte;
    iontest::Source src;
    src.data = input;
    src.chunk = 1;
    _ion_reader* r = nullptr;
    EXPECT_EQ(ion_reader_open_stream(&r, &src, iontest::Source::handler, nullptr), ION_OK);
    std::string log = walk(r);
    ion_reader_close(r);
    return log;
}

std::string walk_one_byte_pages(const Bytes& input) {
    return in_one_byte_pages(input, [](_ion_reader* r) { return Walk(r).run(); });
}

TEST(BinaryReaderShortPaths, ListAndStructValuesMatchTheFullPath) {
    Bytes values, fields;
    uint8_t sid = 60;  // up to ids above 64, whose seventh bit is set
    for (const Bytes& v : every_short_form()) {
        values = binary_reader_short_paths_cat({values, v});
        fields = binary_reader_short_paths_cat({fields, {static_cast<uint8_t>(0x80 | sid++)}, v});
    }
    std::vector<Bytes> inputs = {
        binary_reader_short_paths_cat({kMarker, value(11, values)}),
        binary_reader_short_paths_cat({kMarker, value(13, fields)}),
        binary_reader_short_paths_cat(
            {kMarker, value(12, values), value(11, values)}),  // the input ends with a list
        binary_reader_short_paths_cat(
            {kMarker, value(11, {0x21, 0x05, 0x23, 0x01, 0x02, 0x03})}),  // ints at the very end
    };
    // Seven and eight bytes after a list: integers and symbol ids close to the buffer's end are
    // read with a check of the room left, or, with eight bytes to spare, without it.
    const Bytes trailing[] = {
        {}, {0x86, 'a', 'b', 'c', 'd', 'e', 'f'}, {0x87, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}};
    for (const Bytes& after : trailing) {
        inputs.push_back(binary_reader_short_paths_cat({kMarker, value(11, values), after}));
        for (const Bytes& large : kTooLarge) {
            inputs.push_back(binary_reader_short_paths_cat(
                {kMarker, value(11, binary_reader_short_paths_cat({large, {0x21, 0x05}})), after}));
            inputs.push_back(binary_reader_short_paths_cat(
                {kMarker,
                 value(13, binary_reader_short_paths_cat({{0x8A}, large, {0x8B, 0x21, 0x05}})),
                 after}));
        }
    }
    for (const Bytes& input : inputs) {
        std::string fast = walk_buffer(input);
        EXPECT_EQ(fast, walk_one_byte_pages(input));
    }
    // The walk reached the last values.
    EXPECT_NE(walk_buffer(inputs[0]).find("string0/300"), std::string::npos);
    EXPECT_NE(walk_buffer(inputs[1]).find("field0/" + std::to_string(sid - 1)), std::string::npos);
}

TEST(BinaryReaderShortPaths, ValuesPastTheirContainerMatchTheFullPath) {
    const Bytes inputs[] = {
        binary_reader_short_paths_cat(
            {kMarker, value(11, {0x21}), {0x05}}),  // an int cut by its list
        binary_reader_short_paths_cat(
            {kMarker, value(11, {0x8E}), {0x81, 0x61}}),  // a string's VarUInt cut
        binary_reader_short_paths_cat(
            {kMarker, value(11, {0x8E, 0x82}), {0x61, 0x62}}),  // a string's bytes cut
        binary_reader_short_paths_cat(
            {kMarker, value(13, {0x8A}), {0x21, 0x01}}),  // a field without its value
        binary_reader_short_paths_cat(
            {kMarker, value(11, {0x8E, 0x01})}),  // a two-byte VarUInt cut
        binary_reader_short_paths_cat(
            {kMarker, value(11, {0x21, 0x05}), {0x21}}),  // the input ends in a value
    };
    for (const Bytes& input : inputs) {
        EXPECT_EQ(walk_buffer(input), walk_one_byte_pages(input));
    }
}

// A value too large for the read is an error on every try, not only the first.
TEST(BinaryReaderShortPaths, ReadsAfterAnOverflowKeepFailing) {
    const Bytes lists[] = {value(11, {0x28, 0x80, 0, 0, 0, 0, 0, 0, 0}),
                           value(11, {0x74, 0x80, 0, 0, 0})};
    for (const Bytes& list : lists) {
        Bytes input = binary_reader_short_paths_cat({kMarker, list});
        _ion_reader* r = nullptr;
        ASSERT_EQ(ion_reader_open_buffer(&r, reinterpret_cast<const char*>(input.data()),
                                         static_cast<int32_t>(input.size()), nullptr),
                  ION_OK);
        ION_TYPE t;
        EXPECT_EQ(ion_reader_next(r, &t), ION_OK);
        EXPECT_EQ(ion_reader_step_in(r), ION_OK);
        EXPECT_EQ(ion_reader_next(r, &t), ION_OK);
        // The reader still stands on the value after the first try: the second one reports
        // the same overflow.
        for (int attempt = 0; attempt < 2; attempt++) {
            int64_t v = 0;
            int32_t sid = 0;
            ion_error_code err =
                t == tid_INT ? ion_reader_read_int64(r, &v) : ion_reader_read_symbol_sid(r, &sid);
            EXPECT_EQ(err, ION_ERR_NUMERIC_OVERFLOW);
        }
        ion_reader_close(r);
    }
}

// A read that fails leaves the reader on the value with the stream where the value's contents
// begin: a retry gives the same result, a read of another form can still take the value, and
// next goes on to the value after it. The same for the caller's buffer and for one-byte pages.
struct FailedRead {
    const char* name;
    Bytes value;
    ion_error_code (*read)(_ion_reader*);  // the read that fails
    ion_error_code expected;
    ion_error_code (*other)(_ion_reader*);  // another read of the value, or null
};

ion_error_code read_int64(_ion_reader* r) {
    int64_t v = 0;
    return ion_reader_read_int64(r, &v);
}
ion_error_code read_big_int(_ion_reader* r) {
    _ion_int big;
    ion_int_init(&big, nullptr);
    ion_error_code err = ion_reader_read_ion_int(r, &big);
    ion_int_free(&big);
    return err;
}
ion_error_code read_sid(_ion_reader* r) {
    int32_t sid = 0;
    return ion_reader_read_symbol_sid(r, &sid);
}
ion_error_code read_text(_ion_reader* r) {
    _ion_string s;
    return ion_reader_read_string(r, &s);
}
ion_error_code read_all_string_bytes(_ion_reader* r) {
    char buf[16];
    int32_t n = 0;
    return ion_reader_read_partial_string(r, buf, sizeof buf, &n);
}
ion_error_code read_decimal(_ion_reader* r) {
    decQuad q;
    return ion_reader_read_decimal(r, &q);
}

const FailedRead kFailedReads[] = {
    {"int64 overflow",
     {0x28, 0x80, 0, 0, 0, 0, 0, 0, 0},
     read_int64,
     ION_ERR_NUMERIC_OVERFLOW,
     read_big_int},
    {"negative int64 overflow",
     {0x38, 0x80, 0, 0, 0, 0, 0, 0, 1},
     read_int64,
     ION_ERR_NUMERIC_OVERFLOW,
     read_big_int},
    {"symbol id overflow", {0x74, 0x80, 0, 0, 0}, read_sid, ION_ERR_NUMERIC_OVERFLOW, nullptr},
    {"bad UTF-8", {0x84, 0x61, 0x62, 0xC3, 0x28}, read_text, ION_ERR_INVALID_UTF8, nullptr},
    {"bad UTF-8, partial",
     {0x84, 0x61, 0x62, 0xC3, 0x28},
     read_all_string_bytes,
     ION_ERR_INVALID_UTF8,
     nullptr},
    {"string ending inside a character",
     {0x83, 0x61, 0x62, 0xC3},
     read_all_string_bytes,
     ION_ERR_INVALID_UTF8,
     nullptr},
    {"decimal exponent running past the value",
     {0x52, 0x01, 0x01},
     read_decimal,
     ION_ERR_UNEXPECTED_EOF,
     nullptr},
};

std::string failed_read_walk(_ion_reader* r, const FailedRead& c) {
    std::string log;
    auto note = [&log](const char* what, long long v) {
        log += " " + std::string(what) + std::to_string(v);
    };
    auto at = [r]() {
        int64_t position = -7;
        int32_t line = 0, column = 0;
        ion_reader_get_position(r, &position, &line, &column);
        return position;
    };
    ION_TYPE t = tid_none;
    note("next", ion_reader_next(r, &t));
    note("in", ion_reader_step_in(r));
    note("next", ion_reader_next(r, &t));
    int64_t contents = at();
    note("read", c.read(r));
    note("stays", at() == contents);
    note("again", c.read(r));
    note("stays", at() == contents);
    if (c.other != nullptr) note("other", c.other(r));
    note("next", ion_reader_next(r, &t));
    note("type", t);
    int64_t v = 0;
    note("int", ion_reader_read_int64(r, &v));
    note("value", v);
    note("next", ion_reader_next(r, &t));
    note("type", t);
    return log;
}

// The walk of a failed read in the caller's buffer and in one-byte pages.
std::string failed_read_buffered(const Bytes& input, const FailedRead& c) {
    _ion_reader* r = nullptr;
    EXPECT_EQ(ion_reader_open_buffer(&r, reinterpret_cast<const char*>(input.data()),
                                     static_cast<int32_t>(input.size()), nullptr),
              ION_OK);
    std::string log = failed_read_walk(r, c);
    ion_reader_close(r);
    return log;
}

std::string failed_read_one_byte_pages(const Bytes& input, const FailedRead& c) {
    return in_one_byte_pages(input, [&c](_ion_reader* r) { return failed_read_walk(r, c); });
}

TEST(BinaryReaderShortPaths, AFailedReadLeavesTheReaderOnTheValue) {
    // Eight bytes after the list, which the reads of short integers then need not check for.
    const Bytes spare = {0x87, 'a', 'b', 'c', 'd', 'e', 'f', 'g'};
    for (const FailedRead& c : kFailedReads) {
        SCOPED_TRACE(c.name);
        Bytes input = binary_reader_short_paths_cat(
            {kMarker, value(11, binary_reader_short_paths_cat({c.value, {0x21, 0x05}}))});
        std::string expected = " next0 in0 next0 read" + std::to_string(c.expected) +
                               " stays1 again" + std::to_string(c.expected) + " stays1" +
                               (c.other != nullptr ? " other0" : "") +
                               " next0 type512 int0 value5 next0 type-256";
        EXPECT_EQ(failed_read_buffered(input, c), expected);
        EXPECT_EQ(failed_read_one_byte_pages(input, c), expected);
        Bytes spared = binary_reader_short_paths_cat({input, spare});
        EXPECT_EQ(failed_read_buffered(spared, c), failed_read_one_byte_pages(spared, c));
    }
}

}  // namespace

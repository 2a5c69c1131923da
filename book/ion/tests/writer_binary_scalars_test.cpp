// Integers, floats and symbol ids in binary at every length their bodies take, at the top
// level and after field ids of one and two bytes, against encodings made here by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "writer_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Descriptor of `nibble` and the big-endian bytes of m with no leading zero byte.
Bytes scalar_bytes(int nibble, uint64_t m) {
    // Zero leaves the body empty, so it becomes a descriptor alone: 0x20 for the integer 0. 300 is
    // 0x012C and gives 22 01 2C. Eight bytes is the longest body, so the size fits the low four
    // bits.
    Bytes body;
    for (; m != 0; m >>= 8) body.insert(body.begin(), static_cast<uint8_t>(m & 0xFF));
    Bytes out{static_cast<uint8_t>(nibble << 4 | static_cast<int>(body.size()))};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes int_bytes(int64_t v) {
    // Negating after the cast to unsigned gives INT64_MIN its magnitude of 2^63, which a signed
    // negation would overflow.
    uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    return scalar_bytes(v < 0 ? 3 : 2, m);
}

Bytes double_bytes(double d) {
    // Only positive zero has the empty body; -0.0 compares equal to 0.0, so the sign bit must be
    // tested to keep it in the eight-byte form.
    if (d == 0.0 && !std::signbit(d)) return {0x40};
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    Bytes out{0x48};
    // Shifting from the top byte down gives big-endian order on any host: 1.5 becomes 48 3F F8 and
    // six zeros.
    for (int i = 7; i >= 0; i--) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return out;
}

// The bytes after the version marker of what `body` wrote.
Bytes writer_binary_scalars_written(const std::function<void(_ion_writer*)>& body) {
    iontest::Output out(iontest::binary_options(), 256);
    body(out.writer);
    Bytes all = out.finish();
    EXPECT_GE(all.size(), 4u);
    return Bytes(all.begin() + 4, all.end());
}

TEST(BinaryScalars, EveryLengthOfIntegersFloatsAndSymbolIds) {
    std::vector<int64_t> ints = {0, INT64_MIN, INT64_MAX, INT64_MIN + 1};
    // Body lengths change at powers of 256, so each power of two is tried with both neighbours:
    // 255 takes one byte, 256 and 257 take two. The loop ends at 2^62 because 2^63 does not fit
    // int64_t; the limits themselves are in the starting list.
    for (int bits = 0; bits < 63; bits++) {
        int64_t p = int64_t{1} << bits;
        for (int64_t v : {p - 1, p, p + 1}) {
            ints.push_back(v);
            ints.push_back(-v);
        }
    }
    for (int64_t v : ints) {
        EXPECT_EQ(
            writer_binary_scalars_written([&](_ion_writer* w) { ion_writer_write_int64(w, v); }),
            int_bytes(v))
            << v;
    }
    // Comparing bytes instead of doubles lets NaN match itself and tells -0.0 from 0.0.
    for (double d : {0.0, -0.0, 1.5, -2.25e300, 5e-324, std::nan("")}) {
        EXPECT_EQ(
            writer_binary_scalars_written([&](_ion_writer* w) { ion_writer_write_double(w, d); }),
            double_bytes(d))
            << d;
    }
    // 255 and 65535 are the last ids with bodies of one and two bytes. Id 2 is absent because a
    // symbol with that id at the top level writes nothing.
    for (int32_t sid : {1, 9, 255, 256, 65535, 65536}) {
        // Ids beyond the table's symbols are written as they are.
        EXPECT_EQ(writer_binary_scalars_written(
                      [&](_ion_writer* w) { ion_writer_write_symbol_sid(w, sid); }),
                  scalar_bytes(7, static_cast<uint64_t>(sid)))
            << sid;
    }
}

// A struct's header for content of n bytes (below 128).
Bytes struct_header(size_t n) {
    // Up to 13 the length sits in the descriptor; beyond that 0xDE announces a length byte with
    // its end bit set, so 25 gives DE 99. A field takes at least two bytes, so the special
    // descriptor 0xD1 does not arise here.
    if (n <= 13) return {static_cast<uint8_t>(0xD0 | n)};
    return {0xDE, static_cast<uint8_t>(0x80 | n)};
}

TEST(BinaryScalars, FieldIdsBeforeSmallValues) {
    for (int32_t field : {1, 4, 127, 128, 300}) {
        // One id serves all six fields, as a struct may repeat a field. The values take 3, 1, 1,
        // 9, 2 and 3 bytes, so with one-byte ids the content is 25 bytes and with two-byte ids 31.
        Bytes got = writer_binary_scalars_written([&](_ion_writer* w) {
            ion_writer_start_container(w, tid_STRUCT);
            ion_writer_write_field_sid(w, field);
            ion_writer_write_int64(w, -300);
            ion_writer_write_field_sid(w, field);
            ion_writer_write_bool(w, 1);
            ion_writer_write_field_sid(w, field);
            ion_writer_write_typed_null(w, tid_LIST);
            ion_writer_write_field_sid(w, field);
            ion_writer_write_double(w, 1.5);
            ion_writer_write_field_sid(w, field);
            ion_writer_write_symbol_sid(w, 255);
            ion_writer_write_field_sid(w, field);
            ion_writer_write_symbol_sid(w, 256);
            ion_writer_finish_container(w);
        });
        // Seven bits to a byte, high part first, with the top bit on the last: 128 gives 01 80 and
        // 300 gives 02 AC.
        Bytes id = field < 128 ? Bytes{static_cast<uint8_t>(0x80 | field)}
                               : Bytes{static_cast<uint8_t>(field >> 7),
                                       static_cast<uint8_t>(0x80 | (field & 0x7F))};
        Bytes content;
        for (const Bytes& value : {int_bytes(-300), Bytes{0x11}, Bytes{0xBF}, double_bytes(1.5),
                                   scalar_bytes(7, 255), scalar_bytes(7, 256)}) {
            content.insert(content.end(), id.begin(), id.end());
            content.insert(content.end(), value.begin(), value.end());
        }
        Bytes expected = struct_header(content.size());
        expected.insert(expected.end(), content.begin(), content.end());
        // Anything ahead of the struct is dropped, so the comparison covers the struct alone. A
        // result that is too short is left whole and fails as it is.
        if (got.size() > expected.size()) got.erase(got.begin(), got.end() - expected.size());
        EXPECT_EQ(iontest::hex(got), iontest::hex(expected)) << field;
    }
}

// Small values go straight to the end of the buffer while it has room and through the general
// path when it must grow: a long run of them crosses every growth of the buffer unchanged.
TEST(BinaryScalars, LongRunsAcrossBufferGrowth) {
    constexpr int kCount = 50000;
    iontest::Output out(iontest::binary_options(), 1 << 20);
    ion_writer_start_container(out.writer, tid_LIST);
    for (int i = 0; i < kCount; i++) {
        ion_writer_start_container(out.writer, tid_STRUCT);
        ion_writer_write_field_sid(out.writer, 1 + i % 127);
        ion_writer_write_int64(out.writer, i % 3 == 0 ? -i : i);
        ion_writer_write_field_sid(out.writer, 5);
        // Ids run from 1 to 300, with 3 in place of 2, so symbol bodies of one and two bytes both
        // occur. The expected bytes below must make the same replacement.
        ion_writer_write_symbol_sid(out.writer, 1 + i % 300 == 2 ? 3 : 1 + i % 300);
        ion_writer_write_field_sid(out.writer, 6);
        ion_writer_write_bool(out.writer, i & 1);
        ion_writer_finish_container(out.writer);
    }
    ion_writer_finish_container(out.writer);
    Bytes all = out.finish();
    Bytes content;
    for (int i = 0; i < kCount; i++) {
        Bytes s{static_cast<uint8_t>(0x80 | (1 + i % 127))};
        Bytes v = int_bytes(i % 3 == 0 ? -i : i);
        s.insert(s.end(), v.begin(), v.end());
        s.push_back(0x85);
        int32_t sid = 1 + i % 300 == 2 ? 3 : 1 + i % 300;
        v = scalar_bytes(7, static_cast<uint64_t>(sid));
        s.insert(s.end(), v.begin(), v.end());
        s.push_back(0x86);
        s.push_back(static_cast<uint8_t>(0x10 | (i & 1)));
        // A struct here has 7 to 10 bytes of content, so its header is one byte. All 50,000
        // together take between 400,000 and 550,000 bytes, which needs a list length of three
        // bytes.
        Bytes h = struct_header(s.size());
        content.insert(content.end(), h.begin(), h.end());
        content.insert(content.end(), s.begin(), s.end());
    }
    Bytes expected{0xE0, 0x01, 0x00, 0xEA, 0xBE};
    Bytes length;  // VarUInt of the content's size
    for (size_t n = content.size(); n != 0; n >>= 7) {
        length.insert(length.begin(), static_cast<uint8_t>(n & 0x7F));
    }
    // The end bit belongs on the last byte only, and can be set once the loop has found every
    // group of seven bits.
    length.back() |= 0x80;
    expected.insert(expected.end(), length.begin(), length.end());
    expected.insert(expected.end(), content.begin(), content.end());
    ASSERT_EQ(all.size(), expected.size());
    // A plain truth check keeps a failure from printing two vectors of several hundred thousand
    // bytes.
    EXPECT_TRUE(all == expected);
}

}  // namespace

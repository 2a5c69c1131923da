// Integers, floats and symbol ids in binary at every length their bodies take, at the top
// level and after field ids of one and two bytes, against encodings made here by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "writer_test_support.h"

namespace {

using iontest::Bytes;

// Descriptor of `nibble` and the big-endian bytes of m with no leading zero byte.
Bytes scalar_bytes(int nibble, uint64_t m) {
    Bytes body;
    for (; m != 0; m >>= 8) body.insert(body.begin(), static_cast<uint8_t>(m & 0xFF));
    Bytes out{static_cast<uint8_t>(nibble << 4 | static_cast<int>(body.size()))};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes int_bytes(int64_t v) {
    uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    return scalar_bytes(v < 0 ? 3 : 2, m);
}

Bytes double_bytes(double d) {
    if (d == 0.0 && !std::signbit(d)) return {0x40};
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    Bytes out{0x48};
    for (int i = 7; i >= 0; i--) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return out;
}

// The bytes after the version marker of what `body` wrote.
Bytes written(const std::function<void(_ion_writer*)>& body) {
    iontest::Output out(iontest::binary_options(), 256);
    body(out.writer);
    Bytes all = out.finish();
    EXPECT_GE(all.size(), 4u);
    return Bytes(all.begin() + 4, all.end());
}

TEST(BinaryScalars, EveryLengthOfIntegersFloatsAndSymbolIds) {
    std::vector<int64_t> ints = {0, INT64_MIN, INT64_MAX, INT64_MIN + 1};
    for (int bits = 0; bits < 63; bits++) {
        int64_t p = int64_t{1} << bits;
        for (int64_t v : {p - 1, p, p + 1}) {
            ints.push_back(v);
            ints.push_back(-v);
        }
    }
    for (int64_t v : ints) {
        EXPECT_EQ(written([&](_ion_writer* w) { ion_writer_write_int64(w, v); }), int_bytes(v))
            << v;
    }
    for (double d : {0.0, -0.0, 1.5, -2.25e300, 5e-324, std::nan("")}) {
        EXPECT_EQ(written([&](_ion_writer* w) { ion_writer_write_double(w, d); }), double_bytes(d))
            << d;
    }
    for (int32_t sid : {1, 9, 255, 256, 65535, 65536}) {
        // Ids beyond the table's symbols are written as they are.
        EXPECT_EQ(written([&](_ion_writer* w) { ion_writer_write_symbol_sid(w, sid); }),
                  scalar_bytes(7, static_cast<uint64_t>(sid)))
            << sid;
    }
}

TEST(BinaryScalars, FieldIdsBeforeSmallValues) {
    for (int32_t field : {4, 127, 128, 300}) {
        Bytes got = written([&](_ion_writer* w) {
            ion_writer_start_container(w, tid_STRUCT);
            ion_writer_write_field_sid(w, field);
            ion_writer_write_int64(w, -300);
            ion_writer_write_field_sid(w, field);
            ion_writer_write_bool(w, 1);
            ion_writer_write_field_sid(w, field);
            ion_writer_write_typed_null(w, tid_LIST);
            ion_writer_finish_container(w);
        });
        Bytes id = field < 128 ? Bytes{static_cast<uint8_t>(0x80 | field)}
                               : Bytes{static_cast<uint8_t>(field >> 7),
                                       static_cast<uint8_t>(0x80 | (field & 0x7F))};
        Bytes content;
        for (const Bytes& value : {int_bytes(-300), Bytes{0x11}, Bytes{0xBF}}) {
            content.insert(content.end(), id.begin(), id.end());
            content.insert(content.end(), value.begin(), value.end());
        }
        Bytes expected{static_cast<uint8_t>(0xD0 | content.size())};
        expected.insert(expected.end(), content.begin(), content.end());
        if (got.size() > expected.size()) got.erase(got.begin(), got.end() - expected.size());
        EXPECT_EQ(iontest::hex(got), iontest::hex(expected)) << field;
    }
}

}  // namespace

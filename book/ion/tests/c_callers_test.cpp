// C callers reach the calls that C++ callers have inline through the library's out-of-line
// copies: the same walk written in C and in C++ must see the same events and values.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ion_reader.h"

extern "C" int ion_test_c_walk(const char* input, int32_t length, char* log, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

void cpp_walk_note(std::string& log, const char* what, long long a, long long b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s%lld/%lld", what, a, b);
    log += buf;
}

void cpp_walk_level(_ion_reader* r, std::string& log) {
    for (;;) {
        ION_TYPE type = tid_none;
        ion_error_code err = ion_reader_next(r, &type);
        cpp_walk_note(log, "next", err, type);
        if (err != ION_OK || type == tid_EOF) return;
        int32_t sid = -7;
        err = ion_reader_get_field_sid(r, &sid);
        cpp_walk_note(log, "field", err, sid);
        if (type == tid_LIST || type == tid_SEXP || type == tid_STRUCT) {
            if (ion_reader_step_in(r) != ION_OK) return;
            cpp_walk_level(r, log);
            cpp_walk_note(log, "out", ion_reader_step_out(r), 0);
        } else if (type == tid_INT) {
            int64_t v = -7;
            err = ion_reader_read_int64(r, &v);
            cpp_walk_note(log, "int", err, v);
        } else if (type == tid_SYMBOL) {
            err = ion_reader_read_symbol_sid(r, &sid);
            cpp_walk_note(log, "sid", err, sid);
        }
    }
}

std::string cpp_walk(const Bytes& input) {
    _ion_reader* r = nullptr;
    EXPECT_EQ(ion_reader_open_buffer(&r, reinterpret_cast<const char*>(input.data()),
                                     static_cast<int32_t>(input.size()), nullptr),
              ION_OK);
    std::string log;
    cpp_walk_level(r, log);
    ion_reader_close(r);
    return log;
}

std::string c_walk(const Bytes& input) {
    std::vector<char> log(1 << 14);
    EXPECT_EQ(ion_test_c_walk(reinterpret_cast<const char*>(input.data()),
                              static_cast<int32_t>(input.size()), log.data(), log.size()),
              0);
    return log.data();
}

const Bytes kVersionMarker = {0xE0, 0x01, 0x00, 0xEA};

Bytes with_marker(const Bytes& values) {
    Bytes out = kVersionMarker;
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

TEST(CCallers, SeeWhatCppCallersSee) {
    const Bytes inputs[] = {
        // Top-level integers and symbols, which take the full path.
        with_marker({0x21, 0x05, 0x31, 0x07, 0x71, 0x0A, 0x20}),
        // A list of short integers, a symbol, a null int and a string whose length follows.
        with_marker({0xBE, 0x90, 0x21, 0x7F, 0x32, 0x01, 0x00, 0x71, 0x0B, 0x2F, 0x8E,
                     0x81, 0x61, 0x28, 0x80, 0,    0,    0,    0,    0,    0,    0}),
        // A struct of fields whose ids pass 64, a nested list, and a symbol id too large.
        with_marker({0xDE, 0x8D, 0x8A, 0x21, 0x03, 0xC2, 0xB1, 0x21, 0x09, 0xCB, 0x74, 0x80, 0x00,
                     0x00, 0x00, 0x21, 0x01}),
        // A list cut short by the end of the input.
        with_marker({0xB4, 0x21, 0x05}),
    };
    for (const Bytes& input : inputs) {
        std::string seen = cpp_walk(input);
        EXPECT_EQ(c_walk(input), seen);
        EXPECT_NE(seen.find(" next0/-256"), std::string::npos) << seen;  // reached an end
    }
}

TEST(CCallers, NullArgumentsAreRefused) {
    ION_TYPE type = tid_none;
    int64_t v = 0;
    int32_t sid = 0;
    EXPECT_EQ(ion_reader_next(nullptr, &type), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_reader_get_field_sid(nullptr, &sid), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_reader_read_int64(nullptr, &v), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_reader_read_symbol_sid(nullptr, &sid), ION_ERR_INVALID_ARG);
    Bytes input = with_marker({0xB2, 0x21, 0x05});
    _ion_reader* r = nullptr;
    ASSERT_EQ(ion_reader_open_buffer(&r, reinterpret_cast<const char*>(input.data()),
                                     static_cast<int32_t>(input.size()), nullptr),
              ION_OK);
    EXPECT_EQ(ion_reader_next(r, &type), ION_OK);
    EXPECT_EQ(ion_reader_step_in(r), ION_OK);
    EXPECT_EQ(ion_reader_next(r, nullptr), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_reader_next(r, &type), ION_OK);
    EXPECT_EQ(ion_reader_get_field_sid(r, nullptr), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_reader_read_int64(r, nullptr), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_reader_read_int64(r, &v), ION_OK);
    EXPECT_EQ(v, 5);
    ion_reader_close(r);
}

}  // namespace

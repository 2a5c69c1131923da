// The text reader's quick paths inside lists and structs against what changes where they may
// run: stepping in and out across sexps and the top level, tokens put back by the full scan,
// symbol tables loaded through the reader, seeking and resetting the stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ion_reader.h"
#include "stream_test_support.h"

namespace {

// Every value with its field name, depth, offset and text; containers stepped into.
std::string walk(_ion_reader* r) {
    std::string out;
    for (;;) {
        ION_TYPE type = tid_none;
        ion_error_code err = ion_reader_next(r, &type);
        if (err != ION_OK) return out + "!" + std::to_string(err);
        int64_t offset = -2;
        ion_reader_get_value_offset(r, &offset);
        if (type == tid_EOF) return out + "$" + std::to_string(offset);
        int32_t depth = -1;
        ion_reader_get_depth(r, &depth);
        _ion_string name = {0, nullptr};
        ion_reader_get_field_name(r, &name);
        if (name.value != nullptr) out.append(reinterpret_cast<char*>(name.value), name.length);
        out += "@" + std::to_string(offset) + "d" + std::to_string(depth);
        if (type == tid_LIST || type == tid_STRUCT || type == tid_SEXP) {
            if (ion_reader_step_in(r) != ION_OK) return out + "!in";
            out += "(" + walk(r) + ")";
            if (ion_reader_step_out(r) != ION_OK) return out + "!out";
        } else if (type == tid_INT) {
            int64_t v = 0;
            ion_reader_read_int64(r, &v);
            out += "=" + std::to_string(v);
        } else if (type == tid_SYMBOL || type == tid_STRING) {
            _ion_string s = {0, nullptr};
            ion_reader_read_string(r, &s);
            out += "=" + std::string(reinterpret_cast<char*>(s.value), s.length);
        }
        out += " ";
    }
}

// The same text read from one buffer and from a handler stream one byte at a time, which
// leaves the quick paths little to take.
void expect_same_both_ways(const std::string& text, const std::string& expected) {
    _ion_reader* r = nullptr;
    ASSERT_EQ(ion_reader_open_buffer(&r, text.data(), static_cast<int32_t>(text.size()), nullptr),
              ION_OK);
    EXPECT_EQ(walk(r), expected) << text;
    ion_reader_close(r);

    iontest::Source source;
    source.data.assign(text.begin(), text.end());
    source.chunk = 1;
    ASSERT_EQ(ion_reader_open_stream(&r, &source, iontest::Source::handler, nullptr), ION_OK);
    EXPECT_EQ(walk(r), expected) << text;
    ion_reader_close(r);
}

TEST(TextReaderQuick, ContainersAcrossSexpsTopLevelAndPutBackTokens) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // A list and struct in a sexp in a list in a struct, and out again to the top level.
        {R"({"a":[(b [1] {"c":[2]})]} [3])",
         "@0d0(a@5d1(@6d2(@7d3=b @9d3(@10d4=1 $-1) @13d3(c@18d4(@19d5=2 $-1) $-1) $-1) $-1) "
         "$-1) @26d0(@27d1=3 $-1) $-1"},
        // Unquoted names and a value the follow check puts back, then quoted names again.
        {R"({a:1, b:[2], "c":{"d":[3]}})",
         "@0d0(a@3d1=1 b@8d1(@9d2=2 $-1) c@17d1(d@22d2(@23d3=3 $-1) $-1) $-1) $-1"},
        // A local symbol table loaded through the reader, then containers using its symbols.
        {R"($ion_symbol_table::{symbols:["s"]} [{"a":[$10]}, s])",
         "@35d0(@36d1(a@41d2(@42d3=s $-1) $-1) @49d1=s $-1) $-1"},
        // Empty containers of every kind, nested.
        {R"([[], {}, (), {"a":[]}, [{"b":{}}]])",
         "@0d0(@1d1($-1) @5d1($-1) @9d1($-1) @13d1(a@18d2($-1) $-1) @23d1(@24d2(b@29d3($-1) "
         "$-1) $-1) $-1) $-1"},
    };
    for (const Case& c : cases) expect_same_both_ways(c.text, c.expected);
}

TEST(TextReaderQuick, LeavingEarlyAndSeekingBackInside) {
    const std::string text = R"([{"a":[1, 2]}, {"a":[3]}] [4])";
    _ion_reader* r = nullptr;
    ASSERT_EQ(ion_reader_open_buffer(&r, text.data(), static_cast<int32_t>(text.size()), nullptr),
              ION_OK);
    ION_TYPE type = tid_none;
    ASSERT_EQ(ion_reader_next(r, &type), ION_OK);
    ASSERT_EQ(ion_reader_step_in(r), ION_OK);
    ASSERT_EQ(ion_reader_next(r, &type), ION_OK);
    ASSERT_EQ(ion_reader_step_in(r), ION_OK);
    ASSERT_EQ(ion_reader_next(r, &type), ION_OK);
    ASSERT_EQ(type, tid_LIST);
    ASSERT_EQ(ion_reader_step_in(r), ION_OK);
    ASSERT_EQ(ion_reader_next(r, &type), ION_OK);
    // Out of three containers before their ends, then the rest from the top level.
    ASSERT_EQ(ion_reader_step_out(r), ION_OK);
    ASSERT_EQ(ion_reader_step_out(r), ION_OK);
    ASSERT_EQ(ion_reader_step_out(r), ION_OK);
    EXPECT_EQ(walk(r), "@26d0(@27d1=4 $-1) $-1");

    // Back to the second struct's list from inside another container: it is read as the top
    // level, up to the struct's closer, which does not belong there.
    ASSERT_EQ(ion_reader_seek(r, 0, -1), ION_OK);
    ASSERT_EQ(ion_reader_next(r, &type), ION_OK);
    ASSERT_EQ(ion_reader_step_in(r), ION_OK);
    ASSERT_EQ(ion_reader_next(r, &type), ION_OK);
    ASSERT_EQ(ion_reader_seek(r, 20, -1), ION_OK);
    EXPECT_EQ(walk(r), "@20d0(@21d1=3 $-1) !" + std::to_string(ION_ERR_INVALID_TOKEN));
    ion_reader_close(r);
}

// A reset onto input of the other kind fails, and the reader is not left reading the stream
// the reset closed: it stands at the top level of the new one.
TEST(TextReaderQuick, FailedResetLeavesNoClosedStreamBehind) {
    iontest::Source first;
    const std::string text = R"([{"a":[1]}])";
    first.data.assign(text.begin(), text.end());
    _ion_reader* r = nullptr;
    ASSERT_EQ(ion_reader_open_stream(&r, &first, iontest::Source::handler, nullptr), ION_OK);
    ION_TYPE type = tid_none;
    ASSERT_EQ(ion_reader_next(r, &type), ION_OK);
    ASSERT_EQ(ion_reader_step_in(r), ION_OK);
    ASSERT_EQ(ion_reader_next(r, &type), ION_OK);
    ASSERT_EQ(ion_reader_step_in(r), ION_OK);

    iontest::Source binary;
    binary.data = {0xE0, 0x01, 0x00, 0xEA, 0x21, 0x01};
    EXPECT_EQ(ion_reader_reset_stream(&r, &binary, iontest::Source::handler),
              ION_ERR_INVALID_STATE);
    int32_t depth = -1;
    ASSERT_EQ(ion_reader_get_depth(r, &depth), ION_OK);
    EXPECT_EQ(depth, 0);
    // The binary bytes read as text: a failure, not a read of freed memory.
    EXPECT_NE(ion_reader_next(r, &type), ION_OK);

    iontest::Source failing;
    failing.error = ION_ERR_READ;
    EXPECT_EQ(ion_reader_reset_stream(&r, &failing, iontest::Source::handler), ION_ERR_READ);
    EXPECT_NE(ion_reader_next(r, &type), ION_OK);
    EXPECT_EQ(ion_reader_close(r), ION_OK);
}

}  // namespace

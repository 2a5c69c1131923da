// msgpack's C++ streaming parser with a visitor that adds up what it meets, for the binary
// reader's benchmark, in two builds: inline in the including unit, and built apart in a unit
// of its own. How the compiler treats the parser hangs on what else its unit holds, and the
// two builds run at different speeds on different machines: the benchmark times both and
// compares with the faster.
#ifndef ION_BENCH_MSGPACK_VISIT_H
#define ION_BENCH_MSGPACK_VISIT_H

#include <cstddef>
#include <cstdint>

// The streaming parser needs none of the Boost parts of msgpack's C++ library.
#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

// Unnamed, so that each unit that includes it compiles its own copy.
namespace {

// Integers by value, strings and map keys by length, as the tree walk adds them up.
struct MsgpackSumVisitor : msgpack::null_visitor {
    uint64_t sum = 0;
    bool failed = false;
    bool visit_positive_integer(uint64_t v) {
        sum += v;
        return true;
    }
    bool visit_negative_integer(int64_t v) {
        sum += static_cast<uint64_t>(v);
        return true;
    }
    bool visit_str(const char*, uint32_t size) {
        sum += size;
        return true;
    }
    void parse_error(size_t, size_t) { failed = true; }
    void insufficient_bytes(size_t, size_t) { failed = true; }
};

// The sum of a visit of `size` bytes at `data`, or UINT64_MAX when the parser stops before
// the end.
[[maybe_unused]] inline uint64_t msgpack_visit_sum_here(const uint8_t* data, size_t size) {
    MsgpackSumVisitor visitor;
    size_t offset = 0;
    const bool parsed = msgpack::parse(reinterpret_cast<const char*>(data), size, offset, visitor);
    return parsed && !visitor.failed && offset == size ? visitor.sum : UINT64_MAX;
}

}  // namespace

// The same, built apart.
uint64_t msgpack_visit_sum(const uint8_t* data, size_t size);

#endif

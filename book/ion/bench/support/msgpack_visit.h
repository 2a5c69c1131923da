// msgpack's C++ streaming parser with a visitor that adds up what it meets, for the binary
// reader's benchmark. Built apart from the benchmark, so that how the compiler treats the
// parser does not hang on what else the benchmark's unit inlines.
#ifndef ION_BENCH_MSGPACK_VISIT_H
#define ION_BENCH_MSGPACK_VISIT_H

#include <cstddef>
#include <cstdint>

// The sum of a visit of `size` bytes at `data` (integers by value, strings and map keys by
// length, as the tree walk adds them up), or UINT64_MAX when the parser stops before the end.
uint64_t msgpack_visit_sum(const uint8_t* data, size_t size);

#endif

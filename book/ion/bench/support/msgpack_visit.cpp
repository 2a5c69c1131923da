// The streaming visit of MessagePack input that the binary reader's benchmark times.
#include "msgpack_visit.h"

// The streaming parser needs none of the Boost parts of msgpack's C++ library.
#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

namespace {

struct SumVisitor : msgpack::null_visitor {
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

}  // namespace

uint64_t msgpack_visit_sum(const uint8_t* data, size_t size) {
    SumVisitor visitor;
    size_t offset = 0;
    const bool parsed = msgpack::parse(reinterpret_cast<const char*>(data), size, offset, visitor);
    return parsed && !visitor.failed && offset == size ? visitor.sum : UINT64_MAX;
}

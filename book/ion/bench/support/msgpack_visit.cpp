// The streaming visit of MessagePack input built in a unit of its own.
#include "msgpack_visit.h"

uint64_t msgpack_visit_sum(const uint8_t* data, size_t size) {
    return msgpack_visit_sum_here(data, size);
}

// Input for the fuzzers' handler streams: serves a byte range in windows of `chunk` bytes,
// so that values are split across refills at every possible place.
#ifndef ION_FUZZ_CHUNKED_SOURCE_H
#define ION_FUZZ_CHUNKED_SOURCE_H

#include <cstddef>
#include <cstdint>

#include "ion_stream.h"

namespace ionfuzz {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t next;
    size_t chunk;
};

inline ion_error_code serve(_ion_user_stream* us) {
    auto* src = static_cast<Source*>(us->handler_state);
    if (src->next >= src->size) return ION_ERR_EOF;
    size_t n = src->size - src->next < src->chunk ? src->size - src->next : src->chunk;
    us->curr = const_cast<uint8_t*>(src->data + src->next);
    us->limit = us->curr + n;
    src->next += n;
    return ION_OK;
}

}  // namespace ionfuzz

#endif

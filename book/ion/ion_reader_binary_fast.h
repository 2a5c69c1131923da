// The binary reader's common cases, inlined into the public calls: moving onto a value with a
// one-byte descriptor (after a one-byte field id in a struct) that lies in the buffer, and
// reading an integer or symbol id that moving onto it already decoded. Anything else takes the
// full path, which gives the same results.
#ifndef ION_READER_BINARY_FAST_H
#define ION_READER_BINARY_FAST_H

#include <cstring>

#include "ion_reader.h"

namespace ion_binary_fast {

enum : int32_t { kPosInt = 2, kNegInt = 3, kSymbol = 7, kSexp = 12, kVarLength = 14 };
enum : int32_t { kBefore = 1, kOnValue = 3 };

// The big-endian magnitude of n (at most 8) bytes at p, where limit ends the readable bytes.
inline uint64_t magnitude_of(const uint8_t* p, int32_t n, const uint8_t* limit) {
    if (n == 0) return 0;
    if (limit - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return __builtin_bswap64(word) >> (64 - 8 * n);
    }
    uint64_t value = 0;
    for (int32_t i = 0; i < n; i++) value = value << 8 | p[i];
    return value;
}

// Integers and symbol ids of at most 8 bytes already in the buffer are decoded while moving
// onto them; their bytes stay unread until the value is read or passed over.
inline void decode_scalar(_ion_binary_reader* b, const _ion_stream* s, int32_t tid,
                          int32_t length) {
    if ((tid == kPosInt || tid == kNegInt || tid == kSymbol) && length <= 8 &&
        s->limit - s->current >= length) {
        b->scalar = magnitude_of(s->current, length, s->limit);
        b->scalar_ready = 1;
    }
}

// True when it moved the reader onto the next value; false: the full path must run.
inline bool try_next(_ion_reader* r, ION_TYPE* type) {
    static constexpr ION_TYPE kTypeOf[13] = {
        tid_NULL,   tid_BOOL,   tid_INT,  tid_INT,  tid_FLOAT, tid_DECIMAL, tid_TIMESTAMP,
        tid_SYMBOL, tid_STRING, tid_CLOB, tid_BLOB, tid_LIST,  tid_SEXP};
    _ion_binary_reader* b = &r->binary;
    if (r->at_end || (b->state == kOnValue && b->length > 0) || b->annotations.count > 0) {
        return false;
    }
    _ion_stream* s = r->stream;
    const uint8_t* cur = s->current;
    int64_t here = s->buffer_offset + (cur - s->buffer);
    int64_t end = b->container_end;
    int32_t field_bytes = b->in_struct;
    if (s->limit - cur <= field_bytes || (field_bytes && (cur[0] & 0x80) == 0)) return false;
    int32_t d = cur[field_bytes];
    int32_t tid = d >> 4, nibble = d & 0xF;
    if (tid < kPosInt || tid > kSexp || nibble >= kVarLength) return false;
    if (end >= 0 && here + field_bytes + 1 + nibble > end) return false;
    b->annotation_start = -1;
    b->field_sid = field_bytes ? (cur[0] & 0x7F) : -1;
    b->value_start = here + field_bytes;
    s->current += field_bytes + 1;
    b->type_desc = d;
    b->length = nibble;
    b->state = kOnValue;
    b->type = kTypeOf[tid];
    b->scalar_ready = 0;
    r->pending_utf8 = 0;
    decode_scalar(b, s, tid, nibble);
    *type = b->type;
    return true;
}

// True when it read the integer; false: the full path must run (and gives the error).
inline bool try_read_int64(_ion_reader* r, int64_t* value) {
    _ion_binary_reader* b = &r->binary;
    if (!b->scalar_ready || b->state != kOnValue) return false;
    int32_t tid = b->type_desc >> 4 & 0xF;
    uint64_t magnitude = b->scalar;
    if (tid == kPosInt && magnitude < (uint64_t{1} << 63)) {
        *value = static_cast<int64_t>(magnitude);
    } else if (tid == kNegInt && magnitude <= (uint64_t{1} << 63)) {
        *value = static_cast<int64_t>(0 - magnitude);  // 2^63 wraps to the most negative value
    } else {
        return false;
    }
    r->stream->current += b->length;
    b->length = 0;
    b->state = kBefore;
    b->scalar_ready = 0;
    return true;
}

}  // namespace ion_binary_fast

#endif

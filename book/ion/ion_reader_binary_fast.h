// The binary reader's common cases, inlined into the public calls: moving onto a value (after
// a one-byte field id in a struct) whose descriptor holds its length or is followed by a short
// VarUInt length and that lies whole in the buffer, reaching the end of a container, and
// reading an integer or symbol id of a few bytes that moving onto it found in the buffer.
// Anything else takes the full path, which gives the same results.
// ion_reader.h comes first, outside the guard: it includes the inline calls, which include this
// header, so when this header is included first its body is read there, after the reader's
// declarations it needs.
#include "ion_reader.h"

#ifndef ION_READER_BINARY_FAST_H
#define ION_READER_BINARY_FAST_H

#include <cstdint>
#include <cstring>

#include "ion_utf8.h"

namespace ion_binary_fast {

enum : int32_t { kBool = 1, kPosInt = 2, kNegInt = 3, kSymbol = 7, kStruct = 13 };
enum : int32_t { kVarLength = 14, kNullNibble = 15 };
enum : int32_t { kBefore = 1, kOnValue = 3 };

// What the short paths know of the current value (the binary reader's `scalar_ready`): nothing
// (kSlow, kPlain), or that it is a positive or negative integer of at most 7 bytes or a symbol
// id of at most 4 bytes, not null, whose bytes lie unread in the buffer: the read checks that
// eight bytes can be loaded from them (kPos, kNeg, kSym), or next found so in the caller's
// fixed buffer (kPosFree, kNegFree, kSymFree). Negative integers are odd. kHeld: a read that
// failed has passed the integer's bytes; `scalar` holds the value they gave.
enum : uint32_t {
    kSlow = 0,
    kPlain = 1,
    kPos = 2,
    kNeg = 3,
    kSym = 4,
    kHeld = 5,
    kPosFree = 6,
    kNegFree = 7,
    kSymFree = 8
};

// Whether cls notes an integer whose bytes are unread.
constexpr bool notes_int(uint32_t cls) {
    return cls - kPos <= kNeg - kPos || cls - kPosFree <= kNegFree - kPosFree;
}

// How the short path of next treats each descriptor byte: 0, not at all; else what it notes of
// the value (the low four bits) and where the value's length is (the rest): in the nibble (0),
// none (nulls and bools), or in a VarUInt after the descriptor. Padding, annotation wrappers
// and the reserved type take the full path. Short integers and symbol ids are noted as
// checked at the read; the table for containers with eight bytes of the buffer after their end
// notes them as free of that check.
constexpr uint32_t kNoLength = 16, kInVarUInt = 32, kNotedBits = 15;

constexpr uint8_t descriptor_class(int d) {
    int tid = d >> 4, nibble = d & 0xF;
    if (tid == 0) return d == 0x0F ? kNoLength | kPlain : kSlow;
    if (tid > kStruct) return kSlow;
    if (tid == kBool || nibble == kNullNibble) return kNoLength | kPlain;
    if (nibble == kVarLength || (tid == kStruct && nibble == 1)) return kInVarUInt | kPlain;
    if (tid == kPosInt && nibble <= 7) return kPos;
    if (tid == kNegInt && nibble <= 7) return kNeg;
    if (tid == kSymbol && nibble < 5) return kSym;
    return kPlain;
}

constexpr uint8_t free_class(uint8_t cls) {
    if (cls == kPos) return kPosFree;
    if (cls == kNeg) return kNegFree;
    if (cls == kSym) return kSymFree;
    return cls;
}

template <bool free>
struct DescriptorClasses {
    uint8_t of[256];
    constexpr DescriptorClasses() : of() {
        for (int d = 0; d < 256; d++)
            of[d] = free ? free_class(descriptor_class(d)) : descriptor_class(d);
    }
};
inline constexpr DescriptorClasses<false> kClasses{};
inline constexpr DescriptorClasses<true> kClassesFree{};

// The table next's short path uses in a container that ends at end, limit ending the buffer.
inline const uint8_t* classes_for(const uint8_t* end, const uint8_t* limit) {
    return limit - end >= 8 ? kClassesFree.of : kClasses.of;
}

inline constexpr ION_TYPE kTypeOf[16] = {
    tid_NULL,   tid_BOOL, tid_INT,  tid_INT,  tid_FLOAT, tid_DECIMAL, tid_TIMESTAMP, tid_SYMBOL,
    tid_STRING, tid_CLOB, tid_BLOB, tid_LIST, tid_SEXP,  tid_STRUCT,  tid_none,      tid_none};

// What the full path of next notes for a value of type tid and contents length it stands on
// (not null), the contents starting at p.
inline int32_t scalar_class(int32_t tid, int32_t length, const uint8_t* p, const uint8_t* limit) {
    if (limit - p < length) return kSlow;
    if (tid == kPosInt && length <= 7) return kPos;
    if (tid == kNegInt && length <= 7) return kNeg;
    if (tid == kSymbol && length < 5) return kSym;
    return kSlow;
}

// The big-endian magnitude of n (at most 8) bytes at p, which has 8 readable bytes.
inline uint64_t magnitude_of(const uint8_t* p, int32_t n) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    word = __builtin_bswap64(word);
    return n == 0 ? 0 : word >> (64 - 8 * n);
}

// The bytes from p to the end of the container the short path walks: negative when it has
// none (at the top level, or in input that is not a fixed buffer).
inline intptr_t room_before_end(const _ion_binary_reader* b, const uint8_t* p) {
    return static_cast<intptr_t>(reinterpret_cast<uintptr_t>(b->fast_end) -
                                 reinterpret_cast<uintptr_t>(p));
}

// Notes the value the short path moved onto: descriptor d at cur after field_bytes of field id,
// header bytes in all, length bytes of contents, scalar what the short reads may know of it.
template <int field_bytes>
inline void stand_on(_ion_reader* r, _ion_stream* s, uint8_t* cur, uint32_t d, uint32_t scalar,
                     int32_t header, int32_t length, ION_TYPE* type) {
    _ion_binary_reader* b = &r->binary;
    ION_TYPE t = kTypeOf[d >> 4];
    *type = t;
    b->type = t;
    b->field_sid = field_bytes ? (cur[0] & 0x7F) : -1;
    b->fast_value = cur + field_bytes;
    b->type_desc = static_cast<int32_t>(d);
    b->length = length;
    b->header_bytes = header - field_bytes;
    b->state = kOnValue;
    b->scalar_ready = static_cast<int32_t>(scalar);
    s->current = cur + header;
}

// The stream position where the current value starts (after any field id).
inline int64_t value_start_of(const _ion_binary_reader* b) {
    if (b->fast_value == nullptr) return b->value_start;
    return b->fast_base + static_cast<int64_t>(reinterpret_cast<uintptr_t>(b->fast_value));
}

// Notes where the current value starts as a stream position, before the full path moves on or
// the input changes.
inline void settle_value_start(_ion_binary_reader* b) {
    b->value_start = value_start_of(b);
    b->fast_value = nullptr;
}

// What the short path of next did.
enum Move : int32_t { kNotMoved = 0, kMoved = 1, kLengthElsewhere = 2 };

// Moves onto the value at cur, which has field_bytes (0 or 1) of field id before a one-byte
// descriptor whose nibble holds the length; room is how many bytes the container still holds
// (all of them in the buffer). The whole value must lie in them.
template <int field_bytes>
inline Move move_onto(_ion_reader* r, _ion_stream* s, uint8_t* cur, intptr_t room, ION_TYPE* type) {
    if (room <= field_bytes || (field_bytes && (cur[0] & 0x80) == 0)) return kNotMoved;
    uint32_t d = cur[field_bytes];
    uint32_t cls = r->binary.fast_classes[d];
    if (cls - 1 >= kNoLength - 1) return cls == kSlow ? kNotMoved : kLengthElsewhere;
    intptr_t length = d & 0xF;
    if (length > room - (field_bytes + 1)) return kNotMoved;
    stand_on<field_bytes>(r, s, cur, d, cls, field_bytes + 1, static_cast<int32_t>(length), type);
    return kMoved;
}

// Moves the reader onto the next value or to the end of its container when that is simple;
// else kNotMoved: the full path must run, or kLengthElsewhere: next_length_elsewhere may.
// Only inside a container that lies whole in the caller's fixed buffer (fast_end set, which
// also says that there are no annotations to clear and no split character to forget); the top
// level, paged input, or a position past the container's end take the full path. What is left
// unread of the current value is passed over here, as the full path would.
// In a list or s-expression (in_list), end is fast_list_end; else fast_end.
template <bool in_list>
inline Move try_next_before(_ion_reader* r, const uint8_t* end, ION_TYPE* type) {
    _ion_binary_reader* b = &r->binary;
    _ion_stream* s = r->stream;
    uint8_t* cur = s->current + b->length;
    intptr_t room =
        static_cast<intptr_t>(reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(cur));
    if (room <= 0) {
        if (room < 0) return kNotMoved;
        s->current = cur;
        b->length = 0;
        b->state = kBefore;
        b->scalar_ready = kSlow;
        b->type = tid_EOF;
        r->at_end = 1;
        *type = tid_EOF;
        return kMoved;
    }
    if (!in_list && b->in_struct) return move_onto<1>(r, s, cur, room, type);
    return move_onto<0>(r, s, cur, room, type);
}

inline Move try_next(_ion_reader* r, ION_TYPE* type) {
    return try_next_before<false>(r, r->binary.fast_end, type);
}

// Sets the container end next's short path walks to (null: none).
inline void set_fast_end(_ion_binary_reader* b, uint8_t* end) {
    b->fast_end = end;
    b->fast_list_end = b->in_struct ? nullptr : end;
}

// Reads the length of a value whose descriptor says it follows as a VarUInt of one or two
// bytes: header counts the bytes before it and grows by the VarUInt's. False when the VarUInt is
// longer or the value does not lie whole within room bytes.
inline bool short_var_length(const uint8_t* cur, int64_t room, int32_t& header, int32_t& length) {
    const uint8_t* p = cur + header;
    int64_t avail = room - header;
    if (avail < 1) return false;
    uint32_t first = p[0];
    if (first & 0x80) {
        length = static_cast<int32_t>(first & 0x7F);
        header += 1;
    } else {
        if (avail < 2 || (p[1] & 0x80) == 0) return false;
        length = static_cast<int32_t>(first << 7 | (p[1] & 0x7F));
        header += 2;
    }
    return header + length <= room;
}

// After try_next gave kLengthElsewhere (nothing has changed since): moves onto a value whose
// length is none (nulls and bools) or a VarUInt of one or two bytes after the descriptor.
// False: the full path must run.
inline bool next_length_elsewhere(_ion_reader* r, ION_TYPE* type) {
    _ion_binary_reader* b = &r->binary;
    _ion_stream* s = r->stream;
    uint8_t* cur = s->current + b->length;
    intptr_t room = room_before_end(b, cur);
    int32_t field_bytes = b->in_struct;
    uint32_t d = cur[field_bytes];
    uint32_t cls = kClasses.of[d];
    int32_t header = field_bytes + 1, length = 0;
    if ((cls & kInVarUInt) && !short_var_length(cur, room, header, length)) return false;
    if (field_bytes) {
        stand_on<1>(r, s, cur, d, cls & kNotedBits, header, length, type);
    } else {
        stand_on<0>(r, s, cur, d, cls & kNotedBits, header, length, type);
    }
    return true;
}

// The same short path for input read in windows (pages of a stream, or a fixed buffer where the
// walk by pointer does not apply), by stream positions.

// Notes the value the short path moved onto: descriptor d at cur after field_bytes of field id,
// header bytes in all, length bytes of contents, scalar what the short reads may know of it.
template <int field_bytes>
inline void window_stand_on(_ion_reader* r, _ion_stream* s, uint8_t* cur, int64_t here, uint32_t d,
                            uint32_t scalar, int32_t header, int32_t length, ION_TYPE* type) {
    _ion_binary_reader* b = &r->binary;
    ION_TYPE t = kTypeOf[d >> 4];
    *type = t;
    b->type = t;
    b->field_sid = field_bytes ? (cur[0] & 0x7F) : -1;
    b->value_start = here + field_bytes;
    b->fast_value = nullptr;
    b->annotation_start = -1;
    b->type_desc = static_cast<int32_t>(d);
    b->length = length;
    b->header_bytes = header - field_bytes;
    b->state = kOnValue;
    r->pending_utf8 = 0;
    b->scalar_ready = static_cast<int32_t>(scalar);
    s->current = cur + header;
}

// Moves onto the value at cur, which has field_bytes (0 or 1) of field id before a one-byte
// descriptor whose nibble holds the length; room is how many bytes both the buffer and the
// container still hold. The whole value must lie in them.
template <int field_bytes>
inline Move window_move_onto(_ion_reader* r, _ion_stream* s, uint8_t* cur, int64_t here,
                             int64_t room, ION_TYPE* type) {
    if (room <= field_bytes || (field_bytes && (cur[0] & 0x80) == 0)) return kNotMoved;
    uint32_t d = cur[field_bytes];
    uint32_t cls = kClasses.of[d];
    if (cls == kSlow) return kNotMoved;
    if (cls >= kNoLength) return kLengthElsewhere;
    int32_t length = static_cast<int32_t>(d & 0xF);
    if (field_bytes + 1 + length > room) return kNotMoved;
    window_stand_on<field_bytes>(r, s, cur, here, d, cls, field_bytes + 1, length, type);
    return kMoved;
}

// Moves the reader onto the next value or to the end of its container when that is simple;
// else kNotMoved: the full path must run, or kLengthElsewhere: window_next_length_elsewhere may.
// Only inside a container, where the container's end is known; a negative end (none) or a
// position past it also takes the full path.
inline Move try_next_in_window(_ion_reader* r, ION_TYPE* type) {
    _ion_binary_reader* b = &r->binary;
    // The top level needs the full path, which renews the temporary pool.
    if (r->depth == 0) return kNotMoved;
    // An unread rest of a value, annotations to clear or the end already met: the full path.
    if ((r->at_end | b->length | b->annotations.count) != 0) return kNotMoved;
    _ion_stream* s = r->stream;
    uint8_t* cur = s->current;
    int64_t here = s->buffer_offset + (cur - s->buffer);
    int64_t room = b->container_end - here;
    if (room <= 0) {
        if (room < 0) return kNotMoved;
        b->state = kBefore;
        b->scalar_ready = kSlow;
        b->type = tid_EOF;
        r->pending_utf8 = 0;
        r->at_end = 1;
        *type = tid_EOF;
        return kMoved;
    }
    if (s->limit - cur < room) room = s->limit - cur;
    if (b->in_struct) return window_move_onto<1>(r, s, cur, here, room, type);
    return window_move_onto<0>(r, s, cur, here, room, type);
}

// After try_next_in_window gave kLengthElsewhere (nothing has changed since): moves onto a value
// whose length is none (nulls and bools) or a VarUInt of one or two bytes after the descriptor.
// False: the full path must run.
inline bool window_next_length_elsewhere(_ion_reader* r, ION_TYPE* type) {
    _ion_binary_reader* b = &r->binary;
    _ion_stream* s = r->stream;
    uint8_t* cur = s->current;
    int64_t here = s->buffer_offset + (cur - s->buffer);
    int64_t room = b->container_end - here;
    if (s->limit - cur < room) room = s->limit - cur;
    int32_t field_bytes = b->in_struct;
    uint32_t d = cur[field_bytes];
    uint32_t cls = kClasses.of[d];
    int32_t header = field_bytes + 1, length = 0;
    if ((cls & kInVarUInt) && !short_var_length(cur, room, header, length)) return false;
    if (field_bytes) {
        window_stand_on<1>(r, s, cur, here, d, cls & kNotedBits, header, length, type);
    } else {
        window_stand_on<0>(r, s, cur, here, d, cls & kNotedBits, header, length, type);
    }
    return true;
}

// Marks the current scalar read: its bytes at p are passed.
inline void scalar_consumed(_ion_reader* r, uint8_t* p) {
    _ion_binary_reader* b = &r->binary;
    r->stream->current = p + b->length;
    b->length = 0;
    b->state = kBefore;
    b->scalar_ready = kSlow;
}

// True when it read the integer; false: the full path must run (and gives the error).
inline bool try_read_int64(_ion_reader* r, int64_t* value) {
    _ion_binary_reader* b = &r->binary;
    uint32_t cls = static_cast<uint32_t>(b->scalar_ready);
    if (cls - kPosFree > kNegFree - kPosFree) {
        if (cls - kPos > kNeg - kPos) return false;
        // Near the buffer's end the full path reads the bytes one by one.
        if (r->stream->limit - r->stream->current < 8) return false;
    }
    uint8_t* p = r->stream->current;
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    // At most 7 bytes, so no overflow; a length of 0 gives 0.
    uint64_t m = (__builtin_bswap64(word) >> 1) >> (63 - 8 * b->length);
    uint64_t negative = 0 - static_cast<uint64_t>(cls & 1);
    *value = static_cast<int64_t>((m ^ negative) - negative);
    scalar_consumed(r, p);
    return true;
}

// True when it read the symbol id; false: the full path must run.
inline bool try_read_symbol_sid(_ion_reader* r, int32_t* sid) {
    _ion_binary_reader* b = &r->binary;
    if (b->scalar_ready != kSymFree) {
        if (b->scalar_ready != kSym || r->stream->limit - r->stream->current < 8) return false;
    }
    uint8_t* p = r->stream->current;
    uint64_t m = magnitude_of(p, b->length);
    if (m > static_cast<uint64_t>(INT32_MAX)) {
        b->scalar_ready = kSlow;
        return false;
    }
    *sid = static_cast<int32_t>(m);
    scalar_consumed(r, p);
    return true;
}

// Whether n bytes at p are whole UTF-8 characters (by the rules of the checker in ion_utf8):
// ASCII is passed sixteen bytes at a time, the rest from the first other byte goes to the
// checker.
inline bool whole_utf8(const uint8_t* p, int32_t n) {
    int32_t i = 0;
    for (; n - i >= 16; i += 16) {
        uint64_t a, b;
        std::memcpy(&a, p + i, sizeof a);
        std::memcpy(&b, p + i + 8, sizeof b);
        if (((a | b) & 0x8080808080808080ull) != 0) break;
    }
    while (i < n && p[i] < 0x80) i++;
    return i == n || _ion_validate_whole_utf8(p + i, n - i) == ION_OK;
}

// True when it handed out the current string in place: the whole of it lies in the caller's
// unchanging buffer and is checked. False: the full path must run (and gives any error).
inline bool try_read_string(_ion_reader* r, _ion_string* out) {
    _ion_binary_reader* b = &r->binary;
    _ion_stream* s = r->stream;
    constexpr uint32_t kFixed = ION_STREAM_FLAG_FULLY_BUFFERED | ION_STREAM_FLAG_UNPAGED;
    // A string (not null) in the caller's whole buffer, no character of it split by a partial
    // read.
    if (b->state != kOnValue || (b->type_desc & 0xF0) != 0x80 || (b->type_desc & 0xF) == 0xF ||
        r->pending_utf8 != 0 || (s->flags & (kFixed | ION_STREAM_FLAG_CAN_WRITE)) != kFixed) {
        return false;
    }
    uint8_t* p = s->current;
    int32_t length = b->length;
    if (s->limit - p < length) return false;
    int64_t end = b->container_end;
    if (end >= 0 && s->buffer_offset + (p - s->buffer) + length > end) return false;
    if (!r->options.skip_utf8_check && !whole_utf8(p, length)) return false;
    s->current = p + length;
    out->value = p;
    out->length = length;
    b->length = 0;
    b->state = kBefore;
    b->scalar_ready = kSlow;
    return true;
}

}  // namespace ion_binary_fast

#endif

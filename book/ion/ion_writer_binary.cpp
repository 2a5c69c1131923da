// The binary writer kind. Value bytes go to a private growing buffer. Each container, lob
// in pieces or annotation wrapper around one keeps three bytes of room for its header and a
// record of where that room is; once finished, a header that fits (a length below 16384) is
// written into the room in place, and the room it does not need is closed up. Longer ones
// keep their record, and the flush writes their headers while it copies the value bytes to
// the output as one Ion document: version marker, local symbol table when there is one to
// write, values.
#include "ion_writer_binary.h"

#include <cstdlib>
#include <cstring>

#include "ion_alloc.h"
#include "ion_binary.h"
#include "ion_helpers.h"
#include "ion_writer_symbol_cache.h"

namespace {

using ion::fail;

constexpr int32_t kAnnotationWrapper = 14;
constexpr int32_t kStructNibble = 13;
constexpr int32_t kMaxShortLength = 13;
constexpr int32_t kIntChunk = 256;
// Room kept for a header whose length is not known yet: a descriptor and a two-byte length.
constexpr int32_t kHeaderRoom = 3;
constexpr int64_t kInPlaceLimit = int64_t{1} << 14;  // lengths below fit the room
// Bytes every reservation leaves spare at the end, so that fixed 16-byte moves stay inside.
constexpr int64_t kSlack = 32;

_ion_writer_binary_state* writer_binary_state_of(_ion_writer* w) {
    return &w->state.binary;
}

int64_t writer_binary_position(_ion_writer* w) {
    return w->state.binary.byte_count;
}

// Writes the one-byte field id `sid` at `at` and clears the field name, as
// _ion_writer_clear_field_name_helper does, without the call.
[[gnu::always_inline]] inline void put_field_id(_ion_writer* w, uint8_t* at, int32_t sid) {
    at[0] = static_cast<uint8_t>(0x80 | sid);
    w->field_name.length = 0;
    w->field_name.value = nullptr;
    w->field_name_sid = 0;
}

_ion_writer_binary_patch* top(_ion_writer* w) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    return b->top < 0 ? nullptr : &b->patches[b->top];
}

// Grows a block of the C heap to hold at least `need` items of `size` bytes, doubling.
template <typename T>
bool grow(T** items, int64_t* capacity, int64_t need, int64_t first) {
    if (need <= *capacity) return true;
    int64_t fresh = *capacity > 0 ? *capacity * 2 : first;
    if (fresh < need) fresh = need;
    void* moved = std::realloc(*items, static_cast<size_t>(fresh) * sizeof(T));
    if (moved == nullptr) return false;
    *items = static_cast<T*>(moved);
    *capacity = fresh;
    return true;
}

[[gnu::noinline]] uint8_t* reserve_slow(_ion_writer_binary_state* b, int64_t n) {
    if (!grow(&b->bytes, &b->byte_capacity, b->byte_count + n + kSlack, 65536)) return nullptr;
    return b->bytes + b->byte_count;
}

// Room for n more value bytes at the end of the buffer; null when memory runs out.
[[gnu::always_inline]] inline uint8_t* reserve(_ion_writer* w, int64_t n) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    if (b->byte_count + n + kSlack <= b->byte_capacity) return b->bytes + b->byte_count;
    return reserve_slow(b, n);
}

ion_error_code writer_binary_append(_ion_writer* w, const uint8_t* bytes, int64_t count) {
    if (count <= 0) return ION_OK;
    uint8_t* at = reserve(w, count);
    if (at == nullptr) return fail(ION_ERR_NO_MEMORY);
    std::memcpy(at, bytes, static_cast<size_t>(count));
    writer_binary_state_of(w)->byte_count += count;
    return ION_OK;
}

// Encoded size of a header's length field beyond the descriptor byte.
int32_t length_field_size(int64_t length) {
    return length > kMaxShortLength ? ion_binary_len_var_uint_64(static_cast<uint64_t>(length)) : 0;
}

// Size of a value of the given body length, descriptor and length field included.
int64_t value_size(int64_t body) {
    return 1 + length_field_size(body) + body;
}

// Makes room for one more header record and one more open record.
ion_error_code grow_records(_ion_writer_binary_state* b) {
    int64_t patch_capacity = b->patch_capacity, open_capacity = b->open_capacity;
    if (b->patch_count == INT32_MAX || b->open_count == INT32_MAX ||
        !grow(&b->patches, &patch_capacity, int64_t{b->patch_count} + 1, 64) ||
        !grow(&b->open_patches, &open_capacity, int64_t{b->open_count} + 1, 16) ||
        patch_capacity > INT32_MAX || open_capacity > INT32_MAX) {
        b->patch_capacity =
            static_cast<int32_t>(patch_capacity < INT32_MAX ? patch_capacity : INT32_MAX);
        b->open_capacity =
            static_cast<int32_t>(open_capacity < INT32_MAX ? open_capacity : INT32_MAX);
        return fail(ION_ERR_NO_MEMORY);
    }
    b->patch_capacity = static_cast<int32_t>(patch_capacity);
    b->open_capacity = static_cast<int32_t>(open_capacity);
    return ION_OK;
}

ion_error_code push_record(_ion_writer* w, int32_t type);

// push_record when the records or the value bytes need more room first.
[[gnu::noinline]] ion_error_code push_record_after_growing(_ion_writer* w, int32_t type) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    if (b->patch_count >= b->patch_capacity || b->open_count >= b->open_capacity) {
        ion_error_code err = grow_records(b);
        if (err != ION_OK) return err;
    }
    if (reserve(w, kHeaderRoom) == nullptr) return fail(ION_ERR_NO_MEMORY);
    return push_record(w, type);
}

// push_record where the caller checked the room for the records and the header.
[[gnu::always_inline]] inline void push_record_in_room(_ion_writer_binary_state* b, int32_t type) {
    _ion_writer_binary_patch* patch = &b->patches[b->patch_count];
    patch->position = b->byte_count;
    patch->type = type;
    patch->length = 0;
    patch->deferred = b->deferred;
    b->byte_count += kHeaderRoom;
    b->open_patches[b->open_count++] = b->patch_count;
    b->top = b->patch_count++;
}

// Opens a record of the given nibble and keeps the room for its header.
ion_error_code push_record(_ion_writer* w, int32_t type) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    if (b->patch_count >= b->patch_capacity || b->open_count >= b->open_capacity ||
        b->byte_count + kHeaderRoom + kSlack > b->byte_capacity) {
        return push_record_after_growing(w, type);
    }
    push_record_in_room(b, type);
    return ION_OK;
}

// Moves n (below 128) bytes down to `to`, a byte or two below `from`, in 16-byte blocks, each
// read before it is written; the last block may carry up to 15 bytes beyond the content,
// inside the spare room every reservation keeps.
inline void close_up(uint8_t* to, const uint8_t* from, int64_t n) {
    for (int64_t i = 0; i < n; i += 16) {
        uint8_t block[16];
        std::memcpy(block, from + i, 16);
        std::memcpy(to + i, block, 16);
    }
}

// Finishes the top record. Its content runs from the end of its room to the end of the
// buffer, plus the header bytes deferred inside it. A length below the limit means that
// nothing inside was deferred and that the record is the last one made: the header goes in
// place and the record is dropped.
[[gnu::always_inline]] inline void pop_record(_ion_writer* w) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    if (b->top < 0) return;
    int32_t index = b->top;
    _ion_writer_binary_patch* r = &b->patches[index];
    int64_t start = r->position + kHeaderRoom;
    int64_t length = b->byte_count - start + (b->deferred - r->deferred);
    b->open_count--;
    b->top = b->open_count > 0 ? b->open_patches[b->open_count - 1] : -1;
    if (length >= kInPlaceLimit) {
        r->length = length;
        b->deferred += 1 + ion_binary_len_var_uint_64(static_cast<uint64_t>(length)) - kHeaderRoom;
        return;
    }
    uint8_t* at = b->bytes + r->position;
    if (length <= kMaxShortLength) {
        at[0] = static_cast<uint8_t>((r->type << 4) | length);
        close_up(at + 1, at + kHeaderRoom, length);
        b->byte_count -= 2;
    } else if (length < 128) {
        at[0] = static_cast<uint8_t>((r->type << 4) | 14);
        at[1] = static_cast<uint8_t>(0x80 | length);
        close_up(at + 2, at + kHeaderRoom, length);
        b->byte_count -= 1;
    } else {
        at[0] = static_cast<uint8_t>((r->type << 4) | 14);
        at[1] = static_cast<uint8_t>(length >> 7);
        at[2] = static_cast<uint8_t>(0x80 | (length & 0x7F));
    }
    b->patch_count = index;
}

[[gnu::always_inline]] inline void close_value(_ion_writer* w) {
    _ion_writer_binary_patch* t = top(w);
    if (t != nullptr && t->type == kAnnotationWrapper) pop_record(w);
}

ion_error_code write_bytes(_ion_stream* s, const uint8_t* bytes, int32_t count) {
    if (count == 0) return ION_OK;
    int32_t written = 0;
    ion_error_code err = ion_stream_write(s, bytes, count, &written);
    if (err != ION_OK) return err;
    return written == count ? ION_OK : fail(ION_ERR_WRITE);
}

ion_error_code write_header(_ion_stream* s, int32_t type, int64_t length) {
    if (length > INT32_MAX) return fail(ION_ERR_INVALID_STATE);
    return ion_binary_write_type_desc_with_length(s, type, static_cast<int32_t>(length));
}

// Encodes v as a VarUInt at out; gives its length.
[[gnu::always_inline]] inline int32_t encode_var_uint(uint8_t* out, uint64_t v) {
    if (v < 0x80) {
        out[0] = static_cast<uint8_t>(0x80 | v);
        return 1;
    }
    int32_t n = ion_binary_len_var_uint_64(v);
    for (int32_t i = n - 1; i >= 0; i--) {
        out[i] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    }
    out[n - 1] |= 0x80;
    return n;
}

// A descriptor with its length field at out; gives its length.
int32_t encode_header(uint8_t* out, int32_t type, int64_t length) {
    if (length <= kMaxShortLength) {
        out[0] = static_cast<uint8_t>((type << 4) | length);
        return 1;
    }
    out[0] = static_cast<uint8_t>((type << 4) | 14);
    return 1 + encode_var_uint(out + 1, static_cast<uint64_t>(length));
}

// A descriptor with a length below 128 at out, as encode_header writes it; gives its length.
[[gnu::always_inline]] inline int32_t short_header(uint8_t* out, int32_t type, int64_t length) {
    if (length <= kMaxShortLength) {
        out[0] = static_cast<uint8_t>((type << 4) | length);
        return 1;
    }
    out[0] = static_cast<uint8_t>((type << 4) | 14);
    out[1] = static_cast<uint8_t>(0x80 | length);
    return 2;
}

// Finishes the top record and the annotation wrapper around it at once when both are short
// (contents below 128 bytes, at most sixteen bytes of annotations): the bytes and records are
// those that pop_record leaves for the one and then the other, made with one move of the
// content. False, and nothing changed, when that does not apply. The caller checked that a
// wrapper holds the top record.
bool pop_short_annotated(_ion_writer* w) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    int32_t inner = b->top;
    int32_t outer = b->open_patches[b->open_count - 2];
    if (outer + 1 != inner || inner + 1 != b->patch_count) return false;
    const _ion_writer_binary_patch& wrapper = b->patches[outer];
    const _ion_writer_binary_patch& value = b->patches[inner];
    if (wrapper.type != kAnnotationWrapper || wrapper.deferred != b->deferred) return false;
    int64_t content = b->byte_count - (value.position + kHeaderRoom);
    int64_t annotations = value.position - (wrapper.position + kHeaderRoom);
    if (content >= 128 || annotations < 2 || annotations > 16) return false;
    int64_t wrapped = annotations + (content <= kMaxShortLength ? 1 : 2) + content;
    if (wrapped >= 128) return false;
    // The wrapper's header, its annotations and the value's header, in front of the content.
    uint8_t prefix[16 + 16 + 16];
    int32_t n = short_header(prefix, kAnnotationWrapper, wrapped);
    std::memcpy(prefix + n, b->bytes + wrapper.position + kHeaderRoom, 16);
    n += static_cast<int32_t>(annotations);
    n += short_header(prefix + n, value.type, content);
    // The prefix is shorter than the room and annotations it replaces (n <= 4 + annotations,
    // and annotations >= 2), so it goes first; eight bytes written for a shorter prefix end
    // before the content too.
    uint8_t* at = b->bytes + wrapper.position;
    if (n <= 8) {
        std::memcpy(at, prefix, 8);
    } else {
        std::memcpy(at, prefix, static_cast<size_t>(n));
    }
    close_up(at + n, b->bytes + value.position + kHeaderRoom, content);
    b->byte_count = wrapper.position + n + content;
    b->patch_count = outer;
    b->open_count -= 2;
    b->top = b->open_count > 0 ? b->open_patches[b->open_count - 1] : -1;
    return true;
}

// The first n (at most 16) of `bytes` at the end of the buffer, copied as one fixed block.
ion_error_code put_short(_ion_writer* w, const uint8_t (&bytes)[16], int32_t n) {
    uint8_t* at = reserve(w, 16);
    if (at == nullptr) return fail(ION_ERR_NO_MEMORY);
    std::memcpy(at, bytes, 16);  // the room reserved covers all sixteen
    writer_binary_state_of(w)->byte_count += n;
    return ION_OK;
}

ion_error_code put_header(_ion_writer* w, int32_t type, int64_t length) {
    if (length > INT32_MAX) return fail(ION_ERR_INVALID_STATE);
    uint8_t head[16];
    return put_short(w, head, encode_header(head, type, length));
}

ion_error_code put_var_uint(_ion_writer* w, uint64_t v) {
    uint8_t bytes[16];
    return put_short(w, bytes, encode_var_uint(bytes, v));
}

// A body that the binary encoders write to a stream: made in the scratch stream, then
// appended to the value bytes.
template <typename Encode>
ion_error_code put_encoded(_ion_writer* w, Encode encode) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    ion_error_code err = ION_OK;
    if (b->scratch == nullptr) err = ion_stream_open_memory_only(&b->scratch);
    if (err == ION_OK) err = ion_stream_seek(b->scratch, 0);
    if (err == ION_OK) err = ion_stream_truncate(b->scratch);
    if (err == ION_OK) err = encode(b->scratch);
    if (err != ION_OK) return err;
    int64_t made = ion_stream_get_position(b->scratch);
    if (made <= 0) return ION_OK;
    if (made > INT32_MAX) return fail(ION_ERR_INVALID_STATE);
    uint8_t* at = reserve(w, made);
    if (at == nullptr) return fail(ION_ERR_NO_MEMORY);
    int32_t got = 0;
    err = ion_stream_seek(b->scratch, 0);
    if (err == ION_OK) err = ion_stream_read(b->scratch, at, static_cast<int32_t>(made), &got);
    if (err != ION_OK && err != ION_ERR_EOF) return err;
    if (got != made) return fail(ION_ERR_READ);
    b->byte_count += made;
    return ION_OK;
}

// The id of the pending field name; ids given by number need no lookup.
[[gnu::always_inline]] inline ion_error_code writer_binary_field_sid(_ion_writer* w, int32_t* sid) {
    if (w->field_name_type == tid_INT && w->field_name_sid > 0) {
        *sid = w->field_name_sid;
        return ION_OK;
    }
    ion_error_code err = _ion_writer_get_field_name_as_sid_helper(w, sid);
    if (err != ION_OK) return err;
    return *sid < 1 ? fail(ION_ERR_INVALID_STATE) : ION_OK;
}

// Encodes the pending field name's id at out and clears the name; gives the id's length.
[[gnu::always_inline]] inline ion_error_code take_field(_ion_writer* w, uint8_t* out,
                                                        int32_t* length) {
    int32_t sid = 0;
    ion_error_code err = writer_binary_field_sid(w, &sid);
    if (err != ION_OK) return err;
    *length = encode_var_uint(out, static_cast<uint64_t>(sid));
    _ion_writer_clear_field_name_helper(w);
    return ION_OK;
}

constexpr int32_t kKeptAnnotationIds = 16;

// The id of annotation i: ids given by number as they are, names seen before from the cache.
[[gnu::always_inline]] inline ion_error_code annotation_sid(_ion_writer* w, int32_t i,
                                                            int32_t* sid) {
    if (w->annotations_type == tid_INT) {
        *sid = reinterpret_cast<const int32_t*>(w->annotations)[i];
        return ION_OK;
    }
    if (w->annotations_type == tid_STRING &&
        ion_writer_find_cached_symbol(w, &w->annotations[i], sid)) {
        return ION_OK;
    }
    return _ion_writer_get_annotation_as_sid_helper(w, i, sid);
}

// The annotations' symbol ids (the first kKeptAnnotationIds of them kept in `kept`) and the
// encoded length of their list.
ion_error_code annotation_ids_length(_ion_writer* w, int32_t* kept, int64_t* total) {
    *total = 0;
    for (int32_t i = 0; i < w->annotation_count; i++) {
        int32_t sid = 0;
        ion_error_code err = annotation_sid(w, i, &sid);
        if (err != ION_OK) return err;
        if (sid < 1) return fail(ION_ERR_INVALID_STATE);
        if (i < kKeptAnnotationIds) kept[i] = sid;
        *total += ion_binary_len_var_uint_64(static_cast<uint64_t>(sid));
    }
    return ION_OK;
}

ion_error_code write_annotation_ids(_ion_writer* w, const int32_t* kept, int64_t total) {
    int32_t count = w->annotation_count;
    if (count <= kKeptAnnotationIds) {
        // The length and every id, each at most ten bytes, in one reservation.
        uint8_t* at = reserve(w, 10 * (1 + count));
        if (at == nullptr) return fail(ION_ERR_NO_MEMORY);
        int32_t n = encode_var_uint(at, static_cast<uint64_t>(total));
        for (int32_t i = 0; i < count; i++) {
            n += encode_var_uint(at + n, static_cast<uint64_t>(kept[i]));
        }
        writer_binary_state_of(w)->byte_count += n;
        return ION_OK;
    }
    ion_error_code err = put_var_uint(w, static_cast<uint64_t>(total));
    for (int32_t i = 0; err == ION_OK && i < count; i++) {
        int32_t sid = 0;
        if (i < kKeptAnnotationIds) {
            sid = kept[i];
        } else {
            err = _ion_writer_get_annotation_as_sid_helper(w, i, &sid);
        }
        if (err == ION_OK) err = put_var_uint(w, static_cast<uint64_t>(sid));
    }
    return err;
}

// Writes the field name and annotations of a value of encoded size `size` (-1: a container
// or lob whose size is not known yet). When a name or an annotation has no id, what was
// written for the value is taken back.
ion_error_code start_value(_ion_writer* w, int64_t size) {
    if (writer_binary_state_of(w)->open_lob != tid_none) return fail(ION_ERR_INVALID_STATE);
    int64_t mark = writer_binary_position(w);
    if (w->in_struct) {
        int32_t sid = 0;
        ion_error_code err = writer_binary_field_sid(w, &sid);
        if (err != ION_OK) return err;
        err = put_var_uint(w, static_cast<uint64_t>(sid));
        if (err != ION_OK) return err;
        _ion_writer_clear_field_name_helper(w);
    }
    if (w->annotation_count > 0) {
        int64_t ids = 0;
        int32_t kept[kKeptAnnotationIds];
        ion_error_code err = annotation_ids_length(w, kept, &ids);
        if (err != ION_OK) {
            writer_binary_state_of(w)->byte_count = mark;
            return err;
        }
        if (size < 0) {
            err = push_record(w, kAnnotationWrapper);
        } else {
            int64_t wrapped = ion_binary_len_var_uint_64(static_cast<uint64_t>(ids)) + ids + size;
            err = put_header(w, kAnnotationWrapper, wrapped);
        }
        if (err == ION_OK) err = write_annotation_ids(w, kept, ids);
        if (err != ION_OK) return err;
        _ion_writer_clear_annotations_helper(w);
    }
    return ION_OK;
}

// A scalar whose descriptor nibble and body length are known: start, descriptor, and the
// caller writes the body.
ion_error_code start_scalar(_ion_writer* w, int32_t type, int64_t body) {
    ion_error_code err = start_value(w, value_size(body));
    if (err == ION_OK) err = put_header(w, type, body);
    return err;
}

// Ends a scalar begun at `mark` with start_scalar: a failure takes back what was written.
ion_error_code end_scalar(_ion_writer* w, int64_t mark, ion_error_code err) {
    if (err != ION_OK) {
        writer_binary_state_of(w)->byte_count = mark;
        return err;
    }
    close_value(w);
    return ION_OK;
}

// Writes a whole scalar: `head` (descriptor and length field) then `body`. Without
// annotations the field id, head and a short body go out in one write.
ion_error_code put_value(_ion_writer* w, const uint8_t* head, int32_t head_length,
                         const uint8_t* body, int32_t body_length) {
    constexpr int32_t kInline = 48;
    int64_t size = static_cast<int64_t>(head_length) + body_length;
    if (w->annotation_count > 0 || writer_binary_state_of(w)->open_lob != tid_none) {
        ion_error_code err = start_value(w, size);
        if (err == ION_OK) err = writer_binary_append(w, head, head_length);
        if (err == ION_OK) err = writer_binary_append(w, body, body_length);
        if (err != ION_OK) return err;
        close_value(w);
        return ION_OK;
    }
    uint8_t buffer[16 + 16 + kInline];
    int32_t n = 0;
    if (w->in_struct) {
        ion_error_code err = take_field(w, buffer, &n);
        if (err != ION_OK) return err;
    }
    std::memcpy(buffer + n, head, static_cast<size_t>(head_length));
    n += head_length;
    ion_error_code err = ION_OK;
    if (body_length <= kInline) {
        if (body_length > 0) std::memcpy(buffer + n, body, static_cast<size_t>(body_length));
        err = writer_binary_append(w, buffer, n + body_length);
    } else {
        err = writer_binary_append(w, buffer, n);
        if (err == ION_OK) err = writer_binary_append(w, body, body_length);
    }
    return err;
}

// A scalar of the given nibble whose body is given.
ion_error_code put_scalar(_ion_writer* w, int32_t type, const uint8_t* body, int32_t length) {
    uint8_t head[16];
    int32_t n = encode_header(head, type, length);
    return put_value(w, head, n, body, length);
}

// put_fixed's general form: annotations, an open lob, a field name to look up, or more room.
[[gnu::noinline]] ion_error_code put_fixed_slow(_ion_writer* w, const uint8_t (&value)[16],
                                                int32_t length) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    if (w->annotation_count > 0 || b->open_lob != tid_none) {
        return put_value(w, value, length, nullptr, 0);
    }
    uint8_t* at = reserve(w, 10 + 16);
    if (at == nullptr) return fail(ION_ERR_NO_MEMORY);
    int32_t n = 0;
    if (w->in_struct) {
        ion_error_code err = take_field(w, at, &n);
        if (err != ION_OK) return err;
    }
    std::memcpy(at + n, value, 16);  // the room reserved covers all sixteen
    b->byte_count += n + length;
    return ION_OK;
}

// Writes the one-byte field id and the value at the end of the buffer, whose room the caller
// checked.
[[gnu::always_inline]] inline ion_error_code put_fixed_with_field(_ion_writer* w,
                                                                  const uint8_t (&value)[16],
                                                                  int32_t length, int32_t sid) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    uint8_t* at = b->bytes + b->byte_count;
    put_field_id(w, at, sid);
    std::memcpy(at + 1, value, 16);  // the room checked covers sixteen
    b->byte_count += 1 + length;
    return ION_OK;
}

// put_fixed_named for a name not in the cache.
[[gnu::noinline]] ion_error_code put_fixed_named_new(_ion_writer* w, const uint8_t (&value)[16],
                                                     int32_t length) {
    int32_t sid = 0;
    ion_error_code err = _ion_writer_make_symbol_cached_helper(w, &w->field_name, &sid);
    if (err != ION_OK) return err;
    // Longer ids take the general form, which finds the same id again.
    if (static_cast<uint32_t>(sid) - 1 >= 127) return put_fixed_slow(w, value, length);
    return put_fixed_with_field(w, value, length, sid);
}

// put_fixed for a field named by text (out of line, so that values written without one stay
// short; a name seen before makes no call).
[[gnu::noinline]] ion_error_code put_fixed_named(_ion_writer* w, const uint8_t (&value)[16],
                                                 int32_t length) {
    int32_t sid = 0;
    if (!ion_writer_find_cached_symbol(w, &w->field_name, &sid) ||
        static_cast<uint32_t>(sid) - 1 >= 127) {
        return put_fixed_named_new(w, value, length);
    }
    return put_fixed_with_field(w, value, length, sid);
}

// A whole value of at most 16 bytes, descriptor first, made by the caller in `value`. Without
// annotations it goes straight to the end of the buffer after the field id; a field whose id
// takes one byte is written here (or by put_fixed_named), anything else by put_fixed_slow.
[[gnu::always_inline]] inline ion_error_code put_fixed(_ion_writer* w, const uint8_t (&value)[16],
                                                       int32_t length) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    if (__builtin_expect(w->annotation_count > 0 || b->open_lob != tid_none ||
                             b->byte_count + 1 + 16 + kSlack > b->byte_capacity,
                         0)) {
        return put_fixed_slow(w, value, length);
    }
    if (w->in_struct) {
        if (w->field_name_type == tid_STRING && w->field_name.value != nullptr) {
            return put_fixed_named(w, value, length);
        }
        int32_t sid = w->field_name_sid;
        if (w->field_name_type != tid_INT || static_cast<uint32_t>(sid) - 1 >= 127) {
            return put_fixed_slow(w, value, length);
        }
        return put_fixed_with_field(w, value, length, sid);
    }
    std::memcpy(b->bytes + b->byte_count, value, 16);  // the room checked covers sixteen
    b->byte_count += length;
    return ION_OK;
}

// The descriptor of nibble `type` and the big-endian magnitude of v in `value`; gives the
// length.
int32_t encode_uint_value(uint8_t (&value)[16], int32_t type, uint64_t v) {
    const int32_t n = v == 0 ? 0 : 8 - __builtin_clzll(v) / 8;
    value[0] = static_cast<uint8_t>((type << 4) | n);
    // Moved to the top and swapped, the magnitude's bytes come first in memory.
    const uint64_t big = n == 0 ? 0 : __builtin_bswap64(v << (8 * (8 - n)));
    std::memcpy(value + 1, &big, sizeof big);
    return 1 + n;
}

ion_error_code write_version_marker(_ion_stream* s) {
    return write_bytes(s, ION_VERSION_MARKER, 4);
}

// Assembles the document's bytes: runs of the value bytes with the deferred headers placed
// between them. Short pieces are gathered and go out in large writes; long runs go out
// directly.
class DocumentCopier {
  public:
    explicit DocumentCopier(_ion_stream* out) : out_(out) {}

    // The count bytes at offset `at` of base.
    ion_error_code copy(const uint8_t* base, int64_t at, int64_t count) {
        if (count <= 0) return ION_OK;
        const uint8_t* from = base + at;
        if (count <= kSize - staged_) {
            std::memcpy(stage_ + staged_, from, static_cast<size_t>(count));
            staged_ += static_cast<int32_t>(count);
            return ION_OK;
        }
        ion_error_code err = drain();
        while (err == ION_OK && count > 0) {
            int32_t n = count < kLargest ? static_cast<int32_t>(count) : kLargest;
            err = write_bytes(out_, from, n);
            from += n;
            count -= n;
        }
        return err;
    }

    ion_error_code header(int32_t type, int64_t length) {
        if (length > INT32_MAX) return fail(ION_ERR_INVALID_STATE);
        if (staged_ + 16 > kSize) {
            ion_error_code err = drain();
            if (err != ION_OK) return err;
        }
        staged_ += encode_header(stage_ + staged_, type, length);
        return ION_OK;
    }

    ion_error_code drain() {
        ion_error_code err = write_bytes(out_, stage_, staged_);
        staged_ = 0;
        return err;
    }

  private:
    static constexpr int32_t kSize = 16384;
    static constexpr int32_t kLargest = 1 << 30;

    _ion_stream* out_;
    uint8_t stage_[kSize];
    int32_t staged_ = 0;
};

[[gnu::always_inline]] inline ion_error_code start_container_like(_ion_writer* w, int32_t nibble) {
    // Outside a struct, without annotations and a lob, start_value has nothing to do.
    if (w->in_struct || w->annotation_count > 0 ||
        writer_binary_state_of(w)->open_lob != tid_none) {
        ion_error_code err = start_value(w, -1);
        if (err != ION_OK) return err;
    }
    return push_record(w, nibble);
}

// The id, when it takes one byte, of the pending field name (0 outside a struct) and of the
// only annotation, found without making a symbol; false sends the caller the general way.
[[gnu::always_inline]] inline bool short_field_and_annotation(_ion_writer* w, int32_t* field,
                                                              int32_t* annotation) {
    *field = 0;
    if (w->in_struct) {
        if (w->field_name_type == tid_INT) {
            *field = w->field_name_sid;
        } else if (w->field_name_type != tid_STRING || w->field_name.value == nullptr ||
                   !ion_writer_find_cached_symbol(w, &w->field_name, field)) {
            return false;
        }
        if (static_cast<uint32_t>(*field) - 1 >= 127) return false;
    }
    if (w->annotations_type == tid_INT) {
        *annotation = reinterpret_cast<const int32_t*>(w->annotations)[0];
    } else if (w->annotations_type != tid_STRING ||
               !ion_writer_find_cached_symbol_hinted(w, &w->annotations[0], annotation,
                                                     &w->annotation_cache_hint)) {
        return false;
    }
    return static_cast<uint32_t>(*annotation) - 1 < 127;
}

// Room for both records and their bytes, as start_container_like would make.
[[gnu::always_inline]] inline bool room_for_annotated_start(const _ion_writer_binary_state* b) {
    return b->patch_count + 2 <= b->patch_capacity && b->open_count + 2 <= b->open_capacity &&
           b->byte_count + 1 + 2 * kHeaderRoom + 2 + kSlack <= b->byte_capacity;
}

// A container with one annotation whose id, like its field's, takes one byte: the same
// bytes and records as start_container_like, written without the general steps.
ion_error_code start_annotated_container(_ion_writer* w, int32_t nibble) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    int32_t field = 0, annotation = 0;
    if (b->open_lob != tid_none || !room_for_annotated_start(b) ||
        !short_field_and_annotation(w, &field, &annotation)) {
        return start_container_like(w, nibble);
    }
    if (w->in_struct) {
        put_field_id(w, b->bytes + b->byte_count++, field);
    }
    // room_for_annotated_start covered both records and their bytes.
    push_record_in_room(b, kAnnotationWrapper);
    uint8_t* at = b->bytes + b->byte_count;
    at[0] = 0x81;  // the annotation list's length: one byte
    at[1] = static_cast<uint8_t>(0x80 | annotation);
    b->byte_count += 2;
    _ion_writer_clear_annotations_helper(w);
    push_record_in_room(b, nibble);
    return ION_OK;
}

// ---- Local symbol table value ----

int32_t string_value_size(const _ion_string* s) {
    if (s == nullptr || s->value == nullptr) return 1;
    return static_cast<int32_t>(value_size(s->length));
}

int32_t int_field_size(int32_t value) {
    return 2 + ion_binary_len_uint_64(static_cast<uint64_t>(value < 0 ? -(int64_t)value : value));
}

bool is_own(_ion_symbol_table* t, _ion_symbol* s) {
    return s->psymtab == t;
}

// Own symbols form a list when their ids rise by one from each to the next.
bool symbols_as_list(_ion_symbol_table* t) {
    int32_t previous = 0;
    for (_ion_collection_node* n = t->symbols.head; n != nullptr; n = n->next) {
        auto* s = static_cast<_ion_symbol*>(ION_COLLECTION_PAYLOAD(n));
        if (!is_own(t, s)) continue;
        if (previous != 0 && s->sid != previous + 1) return false;
        previous = s->sid;
    }
    return true;
}

struct TableSizes {
    int64_t imports_content = 0;
    int64_t symbols_content = 0;
    int32_t own_symbols = 0;
    bool as_list = true;
    int64_t struct_content = 0;
    int64_t wrapper_content = 0;
    int64_t total = 0;
};

TableSizes measure_table(_ion_symbol_table* t) {
    TableSizes z;
    for (_ion_collection_node* n = t->import_list.head; n != nullptr; n = n->next) {
        z.imports_content += value_size(ion_writer_binary_serialize_import_struct_length(
            static_cast<_ion_import*>(ION_COLLECTION_PAYLOAD(n))));
    }
    z.as_list = symbols_as_list(t);
    for (_ion_collection_node* n = t->symbols.head; n != nullptr; n = n->next) {
        auto* s = static_cast<_ion_symbol*>(ION_COLLECTION_PAYLOAD(n));
        if (!is_own(t, s)) continue;
        z.own_symbols++;
        z.symbols_content += ion_writer_binary_serialize_symbol_length(s);
        if (!z.as_list) z.symbols_content += ion_binary_len_var_uint_64(s->sid);
    }
    if (t->import_list.count > 0) {
        z.struct_content += 2 + length_field_size(z.imports_content) + z.imports_content;
    }
    if (z.own_symbols > 0) {
        z.struct_content += 2 + length_field_size(z.symbols_content) + z.symbols_content;
    }
    z.wrapper_content = value_size(z.struct_content) + 2;
    z.total = value_size(z.wrapper_content);
    return z;
}

// Whether writing n bytes to s in any pieces puts the same bytes in the same places, and
// fails, if at all, at the same byte: pages take every piece as it comes, and a caller's
// buffer with room for all n never refuses one.
bool writes_go_through(_ion_stream* s, int64_t n) {
    if (_ion_stream_is_paged(s)) return true;
    return s->buffer != nullptr && (s->buffer + s->buffer_size) - s->current >= n;
}

// The entries of the table's symbol list (an id first when it is a struct), gathered into
// blocks before they go out: the bytes the entry-by-entry writes make.
ion_error_code write_symbol_list_staged(_ion_symbol_table* t, const TableSizes& z,
                                        _ion_stream* out) {
    constexpr int32_t kStage = 4096;
    constexpr int32_t kEntryHead = 10 + 6;  // an id and a string's header at most
    uint8_t stage[kStage];
    int32_t staged = 0;
    ion_error_code err = ION_OK;
    for (_ion_collection_node* n = t->symbols.head; err == ION_OK && n != nullptr; n = n->next) {
        auto* s = static_cast<_ion_symbol*>(ION_COLLECTION_PAYLOAD(n));
        if (!is_own(t, s)) continue;
        const _ion_string& text = s->value;
        if (text.value != nullptr && text.length < 0) {
            err = write_bytes(out, stage, staged);
            return err != ION_OK ? err : fail(ION_ERR_INVALID_ARG);
        }
        int32_t body = text.value == nullptr ? 0 : text.length;
        if (staged + kEntryHead + body > kStage) {
            err = write_bytes(out, stage, staged);
            staged = 0;
            if (err != ION_OK) return err;
        }
        if (!z.as_list) staged += encode_var_uint(stage + staged, static_cast<uint64_t>(s->sid));
        if (text.value == nullptr) {
            stage[staged++] = 0x8F;
            continue;
        }
        staged += encode_header(stage + staged, 8, body);
        if (kEntryHead + body > kStage) {  // too long to gather: out on its own
            err = write_bytes(out, stage, staged);
            staged = 0;
            if (err == ION_OK) err = write_bytes(out, text.value, body);
            continue;
        }
        if (body > 0) std::memcpy(stage + staged, text.value, static_cast<size_t>(body));
        staged += body;
    }
    if (err == ION_OK) err = write_bytes(out, stage, staged);
    return err;
}

ion_error_code write_table(_ion_symbol_table* t, const TableSizes& z, _ion_stream* out) {
    ion_error_code err = write_header(out, kAnnotationWrapper, z.wrapper_content);
    const uint8_t annotation[2] = {0x81, 0x80 | ION_SYS_SID_SYMBOL_TABLE};
    if (err == ION_OK) err = write_bytes(out, annotation, 2);
    if (err == ION_OK) err = write_header(out, kStructNibble, z.struct_content);
    if (err == ION_OK && t->import_list.count > 0) {
        err = ion_stream_write_byte(out, 0x80 | ION_SYS_SID_IMPORTS);
        if (err == ION_OK) err = write_header(out, 11, z.imports_content);
        for (_ion_collection_node* n = t->import_list.head; err == ION_OK && n != nullptr;
             n = n->next) {
            auto* import = static_cast<_ion_import*>(ION_COLLECTION_PAYLOAD(n));
            err = write_header(out, kStructNibble,
                               ion_writer_binary_serialize_import_struct_length(import));
            if (err == ION_OK) {
                err = ion_binary_write_string_with_field_sid(out, ION_SYS_SID_NAME, &import->name);
            }
            if (err == ION_OK) {
                err = ion_binary_write_int32_with_field_sid(out, ION_SYS_SID_VERSION,
                                                            import->version);
            }
            if (err == ION_OK && import->max_id > 0) {
                err =
                    ion_binary_write_int32_with_field_sid(out, ION_SYS_SID_MAX_ID, import->max_id);
            }
        }
    }
    if (err == ION_OK && z.own_symbols > 0) {
        err = ion_stream_write_byte(out, 0x80 | ION_SYS_SID_SYMBOLS);
        if (err == ION_OK) err = write_header(out, z.as_list ? 11 : 13, z.symbols_content);
        if (err == ION_OK && writes_go_through(out, z.total)) {
            return write_symbol_list_staged(t, z, out);
        }
        for (_ion_collection_node* n = t->symbols.head; err == ION_OK && n != nullptr;
             n = n->next) {
            auto* s = static_cast<_ion_symbol*>(ION_COLLECTION_PAYLOAD(n));
            if (!is_own(t, s)) continue;
            if (!z.as_list) err = ion_binary_write_var_uint_64(out, static_cast<uint64_t>(s->sid));
            if (err == ION_OK) err = ion_binary_write_string_with_td_byte(out, &s->value);
        }
    }
    return err;
}

// Encodes a descriptor of nibble `type` and the big-endian magnitude of v at out, writing
// nine bytes; gives the value's length (as encode_uint_value).
[[gnu::always_inline]] inline int32_t encode_uint_at(uint8_t* out, int32_t type, uint64_t v) {
    const int32_t n = v == 0 ? 0 : 8 - __builtin_clzll(v) / 8;
    out[0] = static_cast<uint8_t>((type << 4) | n);
    const uint64_t big = n == 0 ? 0 : __builtin_bswap64(v << (8 * (8 - n)));
    std::memcpy(out + 1, &big, sizeof big);
    return 1 + n;
}

// A float at out, writing nine bytes; gives its length.
[[gnu::always_inline]] inline int32_t encode_double_at(uint8_t* out, double value) {
    int32_t n = ion_binary_len_ion_float(value);
    out[0] = static_cast<uint8_t>(0x40 | n);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    bits = __builtin_bswap64(bits);
    std::memcpy(out + 1, &bits, sizeof(bits));
    return 1 + n;
}

// Where a value of at most `most` bytes goes when nothing stands in the way: no annotations,
// no open lob, room for a field id, the value and the spare bytes, and outside a struct or
// after a field given by an id of one byte. That field id is written here and the field name
// cleared, as put_fixed_with_field does. Null, with nothing changed, sends the caller the
// general way (put_fixed and its slower forms).
[[gnu::always_inline]] inline uint8_t* plain_value_room(_ion_writer* w, int32_t most) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    if (w->annotation_count != 0 || b->open_lob != tid_none ||
        b->byte_count + 1 + most + kSlack > b->byte_capacity) {
        return nullptr;
    }
    uint8_t* at = b->bytes + b->byte_count;
    if (!w->in_struct) return at;
    int32_t field = w->field_name_sid;
    if (w->field_name_type != tid_INT || static_cast<uint32_t>(field) - 1 >= 127) return nullptr;
    put_field_id(w, at, field);
    return at + 1;
}

// Counts the `length` bytes of a value written at `at` from plain_value_room.
[[gnu::always_inline]] inline void end_plain_value(_ion_writer* w, const uint8_t* at,
                                                   int32_t length) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    b->byte_count = (at - b->bytes) + length;
}

[[gnu::noinline]] ion_error_code write_bool_general(_ion_writer* w, int32_t value) {
    uint8_t bytes[16] = {static_cast<uint8_t>(value ? 0x11 : 0x10)};
    return put_fixed(w, bytes, 1);
}

[[gnu::noinline]] ion_error_code write_int64_general(_ion_writer* w, int64_t value) {
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    uint8_t bytes[16];
    return put_fixed(w, bytes, encode_uint_value(bytes, value < 0 ? 3 : 2, magnitude));
}

[[gnu::noinline]] ion_error_code write_double_general(_ion_writer* w, double value) {
    uint8_t bytes[16];
    return put_fixed(w, bytes, encode_double_at(bytes, value));
}

}  // namespace

extern "C" {

ion_error_code _ion_writer_binary_initialize(_ion_writer* w) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    w->in_struct = 0;
    w->symbol_table_changed = 0;
    b->version_marker_written = 0;
    b->open_lob = tid_none;
    b->bytes = nullptr;
    b->byte_count = 0;
    b->byte_capacity = 0;
    b->patches = nullptr;
    b->patch_count = 0;
    b->patch_capacity = 0;
    b->open_patches = nullptr;
    b->open_count = 0;
    b->open_capacity = 0;
    b->top = -1;
    b->deferred = 0;
    b->scratch = nullptr;
    return ION_OK;
}

int _ion_writer_binary_has_open_container(_ion_writer* w) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    return b->open_count > 0 || b->open_lob != tid_none;
}

ion_error_code _ion_writer_binary_write_null(_ion_writer* w) {
    return _ion_writer_binary_write_typed_null(w, tid_NULL);
}

ion_error_code _ion_writer_binary_write_typed_null(_ion_writer* w, ION_TYPE type) {
    int nibble = ion_helper_get_tid_from_ion_type(type);
    if (nibble < 0 || nibble > kStructNibble) return fail(ION_ERR_INVALID_STATE);
    uint8_t value[16] = {static_cast<uint8_t>((nibble << 4) | 0x0F)};
    return put_fixed(w, value, 1);
}

ion_error_code _ion_writer_binary_write_bool(_ion_writer* w, int32_t value) {
    uint8_t* at = plain_value_room(w, 1);
    if (at == nullptr) return write_bool_general(w, value);
    at[0] = static_cast<uint8_t>(value ? 0x11 : 0x10);
    end_plain_value(w, at, 1);
    return ION_OK;
}

ion_error_code _ion_writer_binary_write_int64(_ion_writer* w, int64_t value) {
    uint8_t* at = plain_value_room(w, 9);
    if (at == nullptr) return write_int64_general(w, value);
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    end_plain_value(w, at, encode_uint_at(at, value < 0 ? 3 : 2, magnitude));
    return ION_OK;
}

ion_error_code _ion_writer_binary_write_ion_int(_ion_writer* w, _ion_int* value) {
    int zero = _ion_int_is_zero(value);
    int32_t n = zero ? 0 : _ion_int_abs_bytes_length_helper(value);
    int64_t mark = writer_binary_position(w);
    ion_error_code err = start_scalar(w, value->_signum < 0 && !zero ? 3 : 2, n);
    uint8_t chunk[kIntChunk];
    for (int32_t done = 0; err == ION_OK && done < n;) {
        int32_t written = 0;
        int32_t want = n - done < kIntChunk ? n - done : kIntChunk;
        err = ion_int_to_abs_bytes(value, done, chunk, want, &written);
        if (err == ION_OK && written <= 0) err = fail(ION_ERR_INVALID_STATE);
        if (err == ION_OK) err = writer_binary_append(w, chunk, written);
        done += written;
    }
    return end_scalar(w, mark, err);
}

ion_error_code _ion_writer_binary_write_double(_ion_writer* w, double value) {
    uint8_t* at = plain_value_room(w, 9);
    if (at == nullptr) return write_double_general(w, value);
    end_plain_value(w, at, encode_double_at(at, value));
    return ION_OK;
}

ion_error_code _ion_writer_binary_write_decimal(_ion_writer* w, decQuad* value) {
    if (value == nullptr) return _ion_writer_binary_write_typed_null(w, tid_DECIMAL);
    // The binary decimal has no form for NaN or the infinities.
    if (!decQuadIsFinite(value)) return fail(ION_ERR_INVALID_ARG);
    int32_t n = ion_binary_len_ion_decimal(value, &w->deccontext);
    int64_t mark = writer_binary_position(w);
    ion_error_code err = start_scalar(w, 5, n);
    if (err == ION_OK && n > 0)
        err = put_encoded(w, [&](_ion_stream* to) {
            return ion_binary_write_decimal_value(to, value, &w->deccontext);
        });
    return end_scalar(w, mark, err);
}

ion_error_code _ion_writer_binary_write_timestamp(_ion_writer* w, _ion_timestamp* value) {
    if (value == nullptr || value->precision == 0) {
        return _ion_writer_binary_write_typed_null(w, tid_TIMESTAMP);
    }
    int32_t n = ion_binary_len_ion_timestamp(value, &w->deccontext);
    int64_t mark = writer_binary_position(w);
    ion_error_code err = start_scalar(w, 6, n);
    if (err == ION_OK) {
        err = put_encoded(w, [&](_ion_stream* to) {
            return ion_binary_write_timestamp_value(to, value, &w->deccontext);
        });
    }
    return end_scalar(w, mark, err);
}

}  // extern "C"

namespace {

// A version marker at top level starts a new document: what is buffered is written out
// first, with its own symbol table, and the next flush begins with a marker.
[[gnu::noinline]] ion_error_code start_new_document(_ion_writer* w) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    if (writer_binary_position(w) > 0 || b->patch_count > 0) {
        ion_error_code err = _ion_writer_binary_flush_to_output(w);
        if (err != ION_OK) return err;
    }
    b->version_marker_written = 0;
    b->marker_pending = 1;
    return ION_OK;
}

[[gnu::noinline]] ion_error_code write_symbol_id_general(_ion_writer* w, int32_t sid) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    if (sid == ION_SYS_SID_VTM && b->open_count == 0 && b->open_lob == tid_none &&
        w->annotation_count == 0) {
        return start_new_document(w);
    }
    uint8_t bytes[16];
    if (static_cast<uint32_t>(sid) - 1 < 255) {  // one byte of magnitude
        bytes[0] = 0x71;
        bytes[1] = static_cast<uint8_t>(sid);
        return put_fixed(w, bytes, 2);
    }
    return put_fixed(w, bytes, encode_uint_value(bytes, 7, static_cast<uint64_t>(sid)));
}

// The field id and the symbol id, each of one byte, at the end of the buffer, whose room the
// caller checked; the field name is cleared.
[[gnu::always_inline]] inline void put_symbol_with_field(_ion_writer* w, int32_t field,
                                                         int32_t sid) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    uint8_t* at = b->bytes + b->byte_count;
    put_field_id(w, at, field);
    at[1] = 0x71;
    at[2] = static_cast<uint8_t>(sid);
    b->byte_count += 3;
}

// write_symbol_id after a field named by text, whose id the name cache may hold (the caller
// checked everything else): out of line, so that fields given by id need no frame.
[[gnu::noinline]] ion_error_code write_symbol_id_named(_ion_writer* w, int32_t sid) {
    int32_t field = 0;
    if (w->field_name.value != nullptr &&
        ion_writer_find_cached_symbol(w, &w->field_name, &field) &&
        static_cast<uint32_t>(field) - 1 < 127) {
        put_symbol_with_field(w, field, sid);
        return ION_OK;
    }
    return write_symbol_id_general(w, sid);
}

// A symbol id of one byte, without annotations or an open lob, outside a struct or after a
// field whose id (given, or found in the name cache) takes one byte, with room: the bytes
// write_symbol_id_general writes, put straight at the end of the buffer (no stack copy and no call,
// so that the caller needs no frame). Anything else, or the version marker's id at top level, goes
// the general way.
[[gnu::always_inline]] inline ion_error_code write_symbol_id(_ion_writer* w, int32_t sid) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    if (__builtin_expect(w->annotation_count == 0 && b->open_lob == tid_none &&
                             static_cast<uint32_t>(sid) - 1 < 255 &&
                             (sid != ION_SYS_SID_VTM || b->open_count > 0) &&
                             b->byte_count + 3 + kSlack <= b->byte_capacity,
                         1)) {
        uint8_t* at = b->bytes + b->byte_count;
        if (!w->in_struct) {
            at[0] = 0x71;
            at[1] = static_cast<uint8_t>(sid);
            b->byte_count += 2;
            return ION_OK;
        }
        int32_t field = w->field_name_sid;
        if (w->field_name_type == tid_INT && static_cast<uint32_t>(field) - 1 < 127) {
            put_symbol_with_field(w, field, sid);
            return ION_OK;
        }
        if (w->field_name_type == tid_STRING) return write_symbol_id_named(w, sid);
    }
    return write_symbol_id_general(w, sid);
}

// A symbol value whose name is not in the cache.
[[gnu::noinline]] ion_error_code write_new_symbol(_ion_writer* w, _ion_string* text) {
    int32_t sid = 0;
    ion_error_code err = _ion_writer_make_uncached_symbol_helper(w, text, &sid);
    if (err != ION_OK) return err;
    return write_symbol_id(w, sid);
}

}  // namespace

extern "C" {

ion_error_code _ion_writer_binary_write_symbol_id(_ion_writer* w, int32_t sid) {
    return write_symbol_id(w, sid);
}

ion_error_code _ion_writer_binary_write_symbol(_ion_writer* w, _ion_string* text) {
    if (text == nullptr || text->value == nullptr) {
        return _ion_writer_binary_write_typed_null(w, tid_SYMBOL);
    }
    int32_t sid = 0;
    if (!ion_writer_find_cached_symbol(w, text, &sid)) return write_new_symbol(w, text);
    return write_symbol_id(w, sid);
}

ion_error_code _ion_writer_binary_write_string(_ion_writer* w, _ion_string* text) {
    if (text == nullptr || text->value == nullptr) {
        return _ion_writer_binary_write_typed_null(w, tid_STRING);
    }
    if (text->length < 0) return fail(ION_ERR_INVALID_ARG);
    return put_scalar(w, 8, text->value, text->length);
}

static ion_error_code write_lob(_ion_writer* w, ION_TYPE type, uint8_t* data, int32_t length) {
    if (data == nullptr) return _ion_writer_binary_write_typed_null(w, type);
    if (length < 0) return fail(ION_ERR_INVALID_ARG);
    return put_scalar(w, ion_helper_get_tid_from_ion_type(type), data, length);
}

ion_error_code _ion_writer_binary_write_clob(_ion_writer* w, uint8_t* data, int32_t length) {
    return write_lob(w, tid_CLOB, data, length);
}

ion_error_code _ion_writer_binary_write_blob(_ion_writer* w, uint8_t* data, int32_t length) {
    return write_lob(w, tid_BLOB, data, length);
}

ion_error_code _ion_writer_binary_start_lob(_ion_writer* w, ION_TYPE type) {
    if (type != tid_CLOB && type != tid_BLOB) return fail(ION_ERR_INVALID_ARG);
    ion_error_code err = start_container_like(w, ion_helper_get_tid_from_ion_type(type));
    if (err == ION_OK) writer_binary_state_of(w)->open_lob = type;
    return err;
}

ion_error_code _ion_writer_binary_append_lob(_ion_writer* w, uint8_t* data, int32_t length) {
    if (writer_binary_state_of(w)->open_lob == tid_none) return fail(ION_ERR_INVALID_STATE);
    if (data == nullptr || length < 1) return fail(ION_ERR_INVALID_ARG);
    return writer_binary_append(w, data, length);
}

ion_error_code _ion_writer_binary_finish_lob(_ion_writer* w) {
    if (writer_binary_state_of(w)->open_lob == tid_none) return fail(ION_ERR_INVALID_ARG);
    pop_record(w);
    close_value(w);
    writer_binary_state_of(w)->open_lob = tid_none;
    return ION_OK;
}

ion_error_code _ion_writer_binary_start_container(_ion_writer* w, ION_TYPE type) {
    int nibble = ion_helper_get_tid_from_ion_type(type);
    if (type != tid_STRUCT && type != tid_LIST && type != tid_SEXP) {
        return fail(ION_ERR_INVALID_ARG);
    }
    ion_error_code err = w->annotation_count == 1 ? start_annotated_container(w, nibble)
                                                  : start_container_like(w, nibble);
    if (err == ION_OK) w->in_struct = type == tid_STRUCT;
    return err;
}

ion_error_code _ion_writer_binary_finish_container(_ion_writer* w) {
    _ion_writer_binary_patch* t = top(w);
    if (writer_binary_state_of(w)->open_lob != tid_none) return fail(ION_ERR_INVALID_STATE);
    if (t == nullptr || t->type == kAnnotationWrapper) return fail(ION_ERR_INVALID_STATE);
    const _ion_writer_binary_state* b = writer_binary_state_of(w);
    bool in_wrapper = b->open_count >= 2 &&
                      b->patches[b->open_patches[b->open_count - 2]].type == kAnnotationWrapper;
    if (!in_wrapper || !pop_short_annotated(w)) {
        pop_record(w);
        close_value(w);
    }
    t = top(w);
    w->in_struct = t != nullptr && t->type == kStructNibble;
    if (t == nullptr && w->options.flush_each_value) return _ion_writer_binary_flush_to_output(w);
    return ION_OK;
}

ion_error_code _ion_writer_binary_flush_to_output(_ion_writer* w) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    _ion_stream* out = w->output;
    if (out == nullptr) return fail(ION_ERR_INVALID_STATE);
    int table = _ion_writer_symbol_table_needs_writing(w);
    ion_error_code err = ION_OK;
    if (table || !b->version_marker_written || b->marker_pending) {
        err = write_version_marker(out);
        if (err != ION_OK) return err;
        b->version_marker_written = 1;
    }
    if (table) {
        int32_t length = 0;
        err = _ion_writer_binary_serialize_symbol_table(w->symbol_table, out, &length);
        if (err != ION_OK) return err;
    }
    _ion_writer_drop_owned_symbol_table(w);
    w->symbol_table_changed = 0;

    int64_t end = writer_binary_position(w);
    DocumentCopier copier(out);
    int64_t at = 0;
    for (int32_t i = 0; err == ION_OK && i < b->patch_count; i++) {
        const _ion_writer_binary_patch& patch = b->patches[i];
        err = copier.copy(b->bytes, at, patch.position - at);
        if (err == ION_OK) err = copier.header(patch.type, patch.length);
        at = patch.position + kHeaderRoom;
    }
    if (err == ION_OK) err = copier.copy(b->bytes, at, end - at);
    if (err == ION_OK) err = copier.drain();
    if (err != ION_OK) return err;

    b->patch_count = 0;
    b->open_count = 0;
    b->top = -1;
    b->byte_count = 0;
    b->deferred = 0;
    if (err == ION_OK) {
        b->version_marker_written = 0;
        b->marker_pending = 0;
    }
    return err;
}

ion_error_code _ion_writer_binary_close(_ion_writer* w) {
    _ion_writer_binary_state* b = writer_binary_state_of(w);
    ion_error_code result = ION_OK;
    if (_ion_writer_binary_has_open_container(w)) {
        // Unfinished containers have no sound encoding: nothing buffered is written.
        result = fail(ION_ERR_INVALID_STATE);
    } else if (b->patch_count > 0 || writer_binary_position(w) > 0 || b->marker_pending) {
        result = _ion_writer_binary_flush_to_output(w);
    }
    if (w->output != nullptr) {
        ion_error_code err = ion_stream_flush(w->output);
        if (result == ION_OK) result = err;
    }
    if (b->scratch != nullptr) {
        ion_error_code err = ion_stream_close(b->scratch);
        b->scratch = nullptr;
        if (result == ION_OK) result = err;
    }
    std::free(b->bytes);
    std::free(b->patches);
    std::free(b->open_patches);
    b->bytes = nullptr;
    b->patches = nullptr;
    b->open_patches = nullptr;
    b->byte_count = b->byte_capacity = 0;
    b->patch_count = b->patch_capacity = b->open_count = b->open_capacity = 0;
    b->top = -1;
    return result;
}

int32_t ion_writer_binary_serialize_import_struct_length(_ion_import* import) {
    int32_t length = 1 + string_value_size(&import->name) + int_field_size(import->version);
    if (import->max_id > 0) length += int_field_size(import->max_id);
    return length;
}

int32_t ion_writer_binary_serialize_symbol_length(_ion_symbol* symbol) {
    return string_value_size(&symbol->value);
}

ion_error_code _ion_writer_binary_serialize_symbol_table(_ion_symbol_table* t, _ion_stream* out,
                                                         int32_t* length) {
    if (t == nullptr || length == nullptr) return fail(ION_ERR_INVALID_ARG);
    if (t->name.value != nullptr || t->version > 0) return fail(ION_ERR_INVALID_ARG);
    TableSizes z = measure_table(t);
    if (z.total > INT32_MAX) return fail(ION_ERR_INVALID_STATE);
    *length = static_cast<int32_t>(z.total);
    if (out == nullptr) return ION_OK;
    int64_t start = ion_stream_get_position(out);
    ion_error_code err = write_table(t, z, out);
    if (err != ION_OK) return err;
    return ion_stream_get_position(out) - start == z.total ? ION_OK : fail(ION_ERR_INVALID_STATE);
}

ion_error_code _ion_writer_binary_calc_serialized_symbol_table_length(_ion_writer* w,
                                                                      int32_t* length) {
    if (w == nullptr || length == nullptr) return fail(ION_ERR_INVALID_ARG);
    if (w->symbol_table == nullptr) {
        *length = 0;
        return ION_OK;
    }
    return _ion_writer_binary_serialize_symbol_table(w->symbol_table, nullptr, length);
}

ion_error_code _ion_writer_binary_write_one_value(_ion_writer* w, _ion_reader* r) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (r == nullptr) return fail(ION_ERR_INVALID_ARG);
    return -1;
}

ion_error_code _ion_writer_binary_write_all_values(_ion_writer* w, _ion_reader* r) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (r == nullptr) return fail(ION_ERR_INVALID_ARG);
    return -1;
}

}  // extern "C"

// The binary reader kind: Ion 1.0 binary input, value by value.
#include "ion_reader_binary.h"

#include <cstring>

#include "ion_alloc.h"
#include "ion_binary.h"
#include "ion_helpers.h"
#include "ion_reader_binary_fast.h"
#include "ion_utf8.h"

namespace {

// Decodes binary Ion from the reader's stream one value at a time. A move reads the optional field
// id, the descriptor and any annotation wrapper, then leaves the stream at the first content byte
// with the count of unread content bytes in length. A read takes those bytes and marks the value
// consumed; the next move skips whatever was left. Stepping in saves the outer bounds in a frame
// and narrows container_end, and stepping out restores them. The inline short path works on the
// same state, so full moves and reads keep fast_end, scalar_ready and the value's start in step
// with it.
constexpr int32_t kTidNull = 0, kTidBool = 1, kTidPosInt = 2, kTidNegInt = 3, kTidFloat = 4,
                  kTidDecimal = 5, kTidTimestamp = 6, kTidSymbol = 7, kTidString = 8, kTidClob = 9,
                  kTidBlob = 10, kTidList = 11, kTidSexp = 12, kTidStruct = 13, kTidAnnotation = 14,
                  kTidReserved = 15;
// The low half of a descriptor is normally the content length itself, 0 to 13. So 0x83 is a string
// of three bytes, 0x8E a string whose length follows as a VarUInt, and 0x8F a null string.
constexpr int32_t kNullNibble = 15, kVarLengthNibble = 14;
// kStateHeader holds while the length field is decoded. If that fails the state stays there, and
// need_value refuses reads until a move succeeds.
constexpr int32_t kStateBefore = 1, kStateHeader = 2, kStateOnValue = 3;
// Bytes read at once into pool memory when the input cannot tell how much it still holds.
constexpr int32_t kChunk = 1 << 16;

// Indexed by type id. Both integer ids give tid_INT, so the sign of the current value is found
// only in type_desc.
const ION_TYPE kTypeOfTid[16] = {
    tid_NULL,   tid_BOOL, tid_INT,  tid_INT,  tid_FLOAT, tid_DECIMAL, tid_TIMESTAMP, tid_SYMBOL,
    tid_STRING, tid_CLOB, tid_BLOB, tid_LIST, tid_SEXP,  tid_STRUCT,  tid_none,      tid_none};

_ion_binary_reader* state_of(_ion_reader* r) {
    return &r->binary;
}
// The high four bits of the descriptor: 0x21 gives 2, a positive integer, and nibble_of gives its
// length, 1.
int32_t tid_of(int32_t descriptor) {
    return (descriptor >> 4) & 0xF;
}
int32_t nibble_of(int32_t descriptor) {
    return descriptor & 0xF;
}
// Counted from the start of the stream rather than of the page, so it can be compared with
// container_end and value_start after the buffer has been refilled. With buffer_offset 100 and
// current 7 bytes into the buffer it is 107.
inline int64_t position(const _ion_reader* r) {
    const _ion_stream* s = r->stream;
    return s->buffer_offset + (s->current - s->buffer);
}

// Bytes that can be taken straight from the stream's buffer.
inline int64_t buffered(const _ion_reader* r) {
    return r->stream->limit - r->stream->current;
}

// The same test as _ion_binary_reader_fits_container, without raising an error. A value that ends
// exactly at the container's end fits, and a negative end sets no limit.
inline bool fits(const _ion_reader* r, int64_t n) {
    int64_t end = r->binary.container_end;
    return end < 0 || position(r) + n <= end;
}

// Type 0 counts as null whatever its nibble, because next_value passes over padding before it sets
// type_desc, leaving 0x0F as the one type-0 value.
bool is_null_value(const _ion_binary_reader* b) {
    return tid_of(b->type_desc) == kTidNull || nibble_of(b->type_desc) == kNullNibble;
}

// Tests the reader's kind only, not whether it stands on a value. Calls that must also work before
// a value or at the end use this instead of need_value.
ion_error_code check_kind(_ion_reader* r) {
    if (r == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return r->kind == ION_READER_KIND_BINARY ? ION_OK : ion::fail(ION_ERR_INVALID_STATE);
}

// The reader must stand on a value whose type id is one of `a` or `b` (-1: any).
ion_error_code need_value(_ion_reader* r, int32_t a = -1, int32_t b = -1) {
    // With only `a` given, `b` stays -1, which no type id equals. The type is taken from
    // type_desc, so a typed null such as 0x2F passes here and is left to need_not_null.
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* s = state_of(r);
    if (s->state != kStateOnValue) return ion::fail(ION_ERR_INVALID_STATE);
    int32_t tid = tid_of(s->type_desc);
    if (a >= 0 && tid != a && tid != b) return ion::fail(ION_ERR_INVALID_STATE);
    return ION_OK;
}

// Call it after need_value, so that a wrong type is reported as a state error and only a null of
// the right type as a null value.
ion_error_code need_not_null(_ion_reader* r) {
    return is_null_value(state_of(r)) ? ion::fail(ION_ERR_NULL_VALUE) : ION_OK;
}

// Does not move the stream: the caller must have passed the contents already. Clearing length
// keeps next from skipping them again, and clearing scalar_ready keeps the short reads off them.
// type_desc is left alone, which read_string_bytes relies on to report the end of a drained
// string.
void value_consumed(_ion_reader* r) {
    state_of(r)->length = 0;
    state_of(r)->state = kStateBefore;
    state_of(r)->scalar_ready = ion_binary_fast::kSlow;
}

using ion_binary_fast::scalar_class;

// A read that failed after passing the bytes of an integer the short path knew: the integer
// stays readable as an int64 as next found it, the bytes being passed once more.
void hold_passed_int(_ion_binary_reader* b, const uint8_t* bytes) {
    uint32_t cls = static_cast<uint32_t>(b->scalar_ready);
    if (!ion_binary_fast::notes_int(cls)) return;
    const bool negative = (cls & 1) != 0;
    uint64_t m = 0;
    for (int32_t i = 0; i < b->length; i++) m = m << 8 | bytes[i];
    // The limit depends on the sign: !negative is 1 for a positive integer, giving 2^63 - 1, and 0
    // for a negative one, giving 2^63, the magnitude of the smallest int64.
    if (m > (uint64_t{1} << 63) - !negative) {
        b->scalar_ready = ion_binary_fast::kSlow;
        return;
    }
    // Negation is done in unsigned arithmetic, which wraps by definition, so a magnitude of 2^63
    // has no signed overflow. A magnitude of 5 becomes the bit pattern of -5.
    b->scalar = negative ? 0 - m : m;
    b->scalar_ready = ion_binary_fast::kHeld;
}

// Where a full read of the current value's contents begins. A read that fails after taking
// bytes leaves the reader on the value, so the stream goes back there, for a retry or for next
// to pass the value whole; paged input keeps its pages from there meanwhile (a mark, unless one
// is open already).
struct ReadStart {
    // The stream position of the first content byte still unread when the read began.
    int64_t at;
    // Set when this read opened the mark itself, so that end_read leaves a mark held by someone
    // else in place.
    bool marked;
};

// Pair each call with end_read on every way out, since a mark left open would keep holding pages.
// Call it before the first content byte is taken and while length still covers the unread bytes.
ReadStart begin_read(_ion_reader* r) {
    _ion_stream* s = r->stream;
    ReadStart start{position(r), false};
    // Bytes still in the current page can be gone back to without one.
    if (_ion_stream_is_paged(s) && !_ion_stream_is_fully_buffered(s) && s->mark < 0 &&
        state_of(r)->length > buffered(r)) {
        // Failing to set a mark is not an error. The read goes on, and end_read then returns to
        // the start only if the stream can still reach it.
        start.marked = ion_stream_mark(s) == ION_OK;
    }
    return start;
}

// Ends a read begun at start with err (ION_OK on success).
ion_error_code end_read(_ion_reader* r, const ReadStart& start, ion_error_code err) {
    _ion_stream* s = r->stream;
    // The result of the seek is dropped on purpose: the caller gets the error that ended the read,
    // not a later one. On success the stream stays behind the contents.
    if (err != ION_OK && position(r) != start.at && _ion_stream_can_seek_to(s, start.at)) {
        ion_stream_seek(s, start.at);
    }
    // Cleared after the seek, because the mark is what keeps the pages to go back to. This runs on
    // success too.
    if (start.marked) ion_stream_mark_clear(s);
    return err;
}

// Strings may point into the input when it is the caller's whole, unchanging buffer.
inline bool input_is_fixed_buffer(const _ion_stream* s) {
    // All three conditions are needed: the input is whole in memory, it is not read page by page,
    // and nothing can write to it, so a pointer into it stays good as long as the caller's buffer
    // does.
    return (s->flags & ION_STREAM_FLAG_FULLY_BUFFERED) != 0 &&
           (s->flags & ION_STREAM_FLAG_UNPAGED) != 0 && (s->flags & ION_STREAM_FLAG_CAN_WRITE) == 0;
}

// Lets next's short path walk the current container when the container lies whole in the
// caller's fixed buffer; not at the top level, in other input, in a container that runs past
// the input's end, or while annotations or a character split by a partial string read are
// noted (the full path clears them; the short path leaves both as they are).
void note_fast_end(_ion_reader* r) {
    _ion_binary_reader* b = state_of(r);
    const _ion_stream* s = r->stream;
    // Switched off first, so that each early return below leaves the full path in charge.
    ion_binary_fast::set_fast_end(b, nullptr);
    if (b->parents.count == 0 || b->annotations.count != 0 || b->annotation_start != -1 ||
        r->pending_utf8 != 0 || s == nullptr || !input_is_fixed_buffer(s)) {
        return;
    }
    int64_t end = b->container_end;
    // The container must end inside the buffer's bytes. With buffer_offset 0 and 100 bytes held,
    // an end of 40 is accepted and an end of 120 is left to the full path, which reports the
    // shortage when it gets there.
    if (end < s->buffer_offset || end - s->buffer_offset > s->limit - s->buffer) return;
    ion_binary_fast::set_fast_end(b, s->buffer + (end - s->buffer_offset));
    // Turns an address into a stream position with one addition. For a buffer at address 0x1000
    // with buffer_offset 0 the base is -0x1000, so a value at 0x1010 lies at position 16.
    b->fast_base = s->buffer_offset - static_cast<int64_t>(reinterpret_cast<uintptr_t>(s->buffer));
    b->fast_classes = ion_binary_fast::classes_for(b->fast_end, s->limit);
}

// The end of the input is not an error here: callers look for ION_OK with a negative byte and
// decide themselves whether the input may end at that point.
ion_error_code read_byte(_ion_reader* r, int32_t* b) {
    _ion_stream* s = r->stream;
    if (s->current < s->limit) {
        *b = *s->current++;
        return ION_OK;
    }
    return ion_stream_read_byte(s, b);
}

// Reads exactly len bytes of the current value into new memory of the temporary pool. The
// memory grows with the bytes that really arrive, so a length that the input does not back
// never becomes one large allocation.
ion_error_code read_bytes_into_pool(_ion_reader* r, int32_t len, uint8_t** out) {
    _ion_stream* s = r->stream;
    // Unpaged input has all its bytes in the buffer, so a length that is too large is refused
    // before any memory is taken.
    if (!_ion_stream_is_paged(s) && len > s->limit - s->current) {
        return ion::fail(ION_ERR_UNEXPECTED_EOF);
    }
    int32_t capacity = (_ion_stream_is_paged(s) && len > kChunk) ? kChunk : len;
    auto* bytes = static_cast<uint8_t*>(_ion_alloc_with_owner(r->temp_pool, capacity));
    // A null pointer is a failure only if bytes were asked for; an empty value may come back
    // without memory.
    if (bytes == nullptr && capacity > 0) return ion::fail(ION_ERR_NO_MEMORY);
    int32_t got = 0;
    while (got < len) {
        if (got == capacity) {
            // Doubles, but goes straight to len once doubling would pass it, which also keeps
            // capacity * 2 from overflowing. For a length of 200000 the steps are 65536, 131072
            // and 200000.
            int32_t grown = capacity > len / 2 ? len : capacity * 2;
            bytes = static_cast<uint8_t*>(_ion_realloc_with_owner(r->temp_pool, grown, bytes, got));
            if (bytes == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
            capacity = grown;
        }
        int32_t n = 0;
        // A read may deliver fewer bytes than asked for, so the loop goes on with what came. An
        // end of input counts as an error only if it brought nothing while bytes are still owed.
        ion_error_code err = ion_stream_read(s, bytes + got, capacity - got, &n);
        if (err != ION_OK && err != ION_ERR_EOF) return err;
        if (n <= 0) return ion::fail(ION_ERR_UNEXPECTED_EOF);
        got += n;
    }
    *out = bytes;
    return ION_OK;
}

// The caller's string gets bytes in the temporary pool, so it does not point into a symbol table
// that the input may replace later.
ion_error_code copy_to_pool(_ion_reader* r, const _ion_string* text, _ion_string* out) {
    return ion_string_copy_to_owner(r->temp_pool, out, text);
}

// The text of an id in the current table. An id without a text gets "$" and its digits, made
// in the temporary pool: the table may be the process-wide system table, whose memory must not
// grow with every unknown id the input names.
ion_error_code text_of_sid(_ion_reader* r, int32_t sid, _ion_string** text) {
    // Ids start at 1. An annotation or field id of 0 is stored when it is read and refused only
    // here, when its text is asked for.
    if (sid < 1) return ion::fail(ION_ERR_INVALID_SYMBOL);
    if (r->current_symtab == nullptr) return ion::fail(ION_ERR_INVALID_STATE);
    _ion_symbol* symbol = nullptr;
    ion_error_code err = _ion_symbol_table_local_find_by_sid(r->current_symtab, sid, &symbol);
    if (err != ION_OK) return err;
    if (symbol != nullptr && symbol->value.value != nullptr) {
        *text = &symbol->value;
        return ION_OK;
    }
    // Room enough for the dollar sign, the ten digits of the largest int32 and the terminator. Id
    // 57 without a text becomes $57.
    char digits[16] = {'$'};
    if (_ion_itoa_10(sid, digits + 1, sizeof(digits) - 1) == nullptr) {
        return ion::fail(ION_ERR_INVALID_SYMBOL);
    }
    auto* made =
        static_cast<_ion_string*>(_ion_alloc_with_owner(r->temp_pool, sizeof(_ion_string)));
    if (made == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    _ion_string source;
    ion_string_assign_cstr(&source, digits, static_cast<int32_t>(std::strlen(digits)));
    // source points at the local digits array, so the text must be copied into the pool before
    // returning.
    err = ion_string_copy_to_owner(r->temp_pool, made, &source);
    if (err != ION_OK) return err;
    *text = made;
    return ION_OK;
}

// Walks the list from its head, so the cost grows with the index. An index past the end gives 0,
// which looks like an id; callers check the range first.
int32_t annotation_at(_ion_binary_reader* b, int32_t index) {
    _ion_collection_node* n = b->annotations.head;
    while (index-- > 0 && n != nullptr) n = n->next;
    return n == nullptr ? 0 : *static_cast<int32_t*>(ION_COLLECTION_PAYLOAD(n));
}

ion_error_code read_var_length(_ion_reader* r, int32_t* length) {
    uint32_t value = 0;
    ion_error_code err = ion_binary_read_var_uint_32(r->stream, &value);
    if (err != ION_OK) return err;
    // Lengths are kept as int32 in the reader, so a larger one is refused here rather than turning
    // negative in the cast.
    if (value > static_cast<uint32_t>(INT32_MAX)) return ion::fail(ION_ERR_INVALID_BINARY);
    *length = static_cast<int32_t>(value);
    return ION_OK;
}

// NOP padding: a type-0 descriptor with a length; its bytes are passed over.
ion_error_code skip_padding(_ion_reader* r, int32_t descriptor) {
    // 0x03 passes three bytes and 0x00 none. In 0x0E 0x8A the length is the VarUInt 0x8A, whose
    // high bit marks its last byte, so ten bytes are passed.
    int32_t length = nibble_of(descriptor);
    if (length == kVarLengthNibble) {
        ion_error_code err = read_var_length(r, &length);
        if (err != ION_OK) return err;
    }
    ion_error_code err = _ion_binary_reader_fits_container(r, length);
    if (err != ION_OK) return err;
    int32_t skipped = 0;
    err = ion_stream_skip(r->stream, length, &skipped);
    if (err != ION_OK) return err;
    // The skip can end well and still fall short, so the count has to be compared as well as the
    // error.
    return skipped == length ? ION_OK : ion::fail(ION_ERR_UNEXPECTED_EOF);
}

// After a partial read, length holds only what is left, so this passes the remainder and not the
// whole value. Off a value, or with nothing left, it does nothing.
ion_error_code skip_rest_of_value(_ion_reader* r) {
    _ion_binary_reader* b = state_of(r);
    if (b->state != kStateOnValue || b->length <= 0) return ION_OK;
    // When the rest lies in the buffer, moving the pointer is enough and the stream layer is not
    // called.
    if (buffered(r) >= b->length) {
        r->stream->current += b->length;
        b->length = 0;
        return ION_OK;
    }
    int32_t skipped = 0;
    ion_error_code err = ion_stream_skip(r->stream, b->length, &skipped);
    if (err != ION_OK) return err;
    if (skipped < b->length) return ion::fail(ION_ERR_UNEXPECTED_EOF);
    b->length = 0;
    return ION_OK;
}

ion_error_code read_field_sid(_ion_reader* r) {
    _ion_stream* s = r->stream;
    if (s->current < s->limit && (*s->current & 0x80) != 0) {
        // The high bit marks the last byte of a VarUInt, so 0x84 alone is id 4. Longer ids, such
        // as 0x01 0x80 for 128, take the general read below.
        r->binary.field_sid = *s->current++ & 0x7F;  // the common one-byte field id
        return ION_OK;
    }
    uint32_t field = 0;
    ion_error_code err = ion_binary_read_var_uint_32(s, &field);
    if (err != ION_OK) return err;
    if (field > static_cast<uint32_t>(INT32_MAX)) return ion::fail(ION_ERR_INVALID_SYMBOL);
    r->binary.field_sid = static_cast<int32_t>(field);
    return ION_OK;
}

// Serves the end of a container as well as the end of the input. The flag makes later calls of
// next give tid_EOF until step_out or a reset clears it, and the state makes value reads fail.
ion_error_code at_end(_ion_reader* r, ION_TYPE* type) {
    r->at_end = 1;
    state_of(r)->type = tid_EOF;
    state_of(r)->state = kStateBefore;
    *type = tid_EOF;
    return ION_OK;
}

}  // namespace

extern "C" {

// Takes n from the current position, so call it before reading the bytes it vouches for. Running
// past the container is reported as an unexpected end even when the input itself goes on.
ion_error_code _ion_binary_reader_fits_container(_ion_reader* r, int64_t n) {
    int64_t end = state_of(r)->container_end;
    if (end >= 0 && position(r) + n > end) return ion::fail(ION_ERR_UNEXPECTED_EOF);
    return ION_OK;
}

// For a reader whose binary state is not yet in use: the memset drops whatever the two collections
// held. A reader already in use goes through the reset, which empties them instead.
ion_error_code _ion_reader_binary_open(_ion_reader* r) {
    _ion_binary_reader* b = state_of(r);
    std::memset(b, 0, sizeof(*b));
    _ion_collection_initialize(r, &b->annotations, sizeof(int32_t));
    _ion_collection_initialize(r, &b->parents, sizeof(_ion_binary_frame));
    // The largest position stands for the open top level, so the end checks need no special case
    // there.
    b->container_end = INT64_MAX;
    b->state = kStateBefore;
    b->parent_tid = ION_BINARY_TOP_LEVEL_TID;
    b->annotation_start = -1;
    b->field_sid = -1;
    b->type = tid_none;
    b->fast_classes = ion_binary_fast::kClasses.of;
    return ION_OK;
}

// Accepts the top level only, since the frames of outer containers cannot be rebuilt from a
// position. `end` becomes the limit of the top level, so next reports the end of the input there;
// a negative value sets no limit. The current symbol table is kept.
ion_error_code _ion_reader_binary_reset(_ion_reader* r, int32_t parent_tid, int64_t end) {
    if (parent_tid != ION_BINARY_TOP_LEVEL_TID) return ion::fail(ION_ERR_INVALID_ARG);
    _ion_binary_reader* b = state_of(r);
    // Done before the short path is switched off, in the same order as in next, while the start of
    // a value it moved onto can still be worked out.
    ion_binary_fast::settle_value_start(b);
    _ion_collection_reset(&b->annotations);
    _ion_collection_reset(&b->parents);
    b->parent_tid = ION_BINARY_TOP_LEVEL_TID;
    b->in_struct = 0;
    b->state = kStateBefore;
    b->container_end = end;
    b->annotation_start = -1;
    b->field_sid = -1;
    b->length = 0;
    b->scalar_ready = ion_binary_fast::kSlow;
    b->type = tid_none;
    ion_binary_fast::set_fast_end(b, nullptr);
    r->at_end = 0;
    r->pending_utf8 = 0;
    return ION_OK;
}

ion_error_code _ion_reader_binary_close(_ion_reader* r) {
    return _ion_reader_reset_local_symbol_table(r);
}

// Expects the stream just behind the descriptor and moves it only if a length field follows. 0xB3
// gives 3 without reading, 0xBE reads a VarUInt, and 0xBF, a null list, gives 0.
ion_error_code _ion_reader_binary_local_read_length(_ion_reader* r, int32_t descriptor,
                                                    int32_t* length) {
    int32_t tid = tid_of(descriptor);
    int32_t nibble = nibble_of(descriptor);
    switch (tid) {
        case kTidNull:
            // Only 0x0F is a null here. The other type-0 descriptors are padding, which next_value
            // has passed before it asks for a length.
            if (descriptor != 0x0F) return ion::fail(ION_ERR_INVALID_NULL);
            *length = 0;
            return ION_OK;
        case kTidBool:
            *length = 0;
            return ION_OK;
        case kTidReserved:
            return ion::fail(ION_ERR_INVALID_STATE);
        default:
            break;
    }
    // A struct with nibble 1 has its length in a VarUInt, so 0xD1 0x85 is a struct of five content
    // bytes, not of one.
    if (tid == kTidStruct && nibble == 1) nibble = kVarLengthNibble;  // sorted struct
    if (nibble == kVarLengthNibble) return read_var_length(r, length);
    *length = nibble == kNullNibble ? 0 : nibble;
    return ION_OK;
}

// Looks at up to three bytes after the first and puts them back unless they complete the marker.
// The first byte is not put back; the caller still holds it in its descriptor.
ion_error_code _ion_reader_binary_local_process_possible_magic_cookie(_ion_reader* r, int32_t byte,
                                                                      int* is_marker) {
    *is_marker = 0;
    if (byte != ION_VERSION_MARKER[0]) return ION_OK;
    int32_t extra[3];
    int32_t count = 0;
    while (count < 3) {
        int32_t b = 0;
        ion_error_code err = read_byte(r, &b);
        if (err != ION_OK) return err;
        if (b < 0) break;
        // The byte is stored before it is compared, so the one that breaks the match is put back
        // with the rest.
        extra[count++] = b;
        if (b != ION_VERSION_MARKER[count]) break;
    }
    // Three bytes are reached only if the first two matched, so comparing the last one settles it.
    if (count == 3 && extra[2] == ION_VERSION_MARKER[3]) {
        *is_marker = 1;
        return ION_OK;
    }
    // Put back last byte first, so they are read again in their old order. After 0xE0 0x01 0x05
    // the loop has taken two bytes and returns 0x05, then 0x01.
    for (int32_t i = count - 1; i >= 0; i--) {
        ion_error_code err = ion_stream_unread_byte(r->stream, extra[i]);
        if (err != ION_OK) return err;
    }
    return ION_OK;
}

ion_error_code _ion_reader_binary_local_reset_symbol_table(_ion_reader* r) {
    // Only the pointer changes: the system table belongs to the catalog, and the memory of the
    // former local table is left to its owner.
    r->current_symtab = r->catalog->system_symbol_table;
    return ION_OK;
}

// Reads the head of an annotation wrapper, appends its ids, and replaces *descriptor by that of
// the wrapped value, leaving the stream just behind it. In E4 81 84 21 07 the wrapper holds four
// bytes: one byte of annotations, the id 4, and the integer 7 with descriptor 0x21.
ion_error_code _ion_reader_binary_local_load_utas(_ion_reader* r, int32_t* descriptor) {
    _ion_binary_reader* b = state_of(r);
    int32_t wrapper_length = nibble_of(*descriptor);
    if (wrapper_length == kVarLengthNibble) {
        ion_error_code err = read_var_length(r, &wrapper_length);
        if (err != ION_OK) return err;
    } else if (wrapper_length == kNullNibble) {
        wrapper_length = 0;
    }
    // An empty wrapper and a null one are refused alike, as neither holds a value.
    if (wrapper_length == 0) return ion::fail(ION_ERR_INVALID_STATE);
    ion_error_code err = _ion_binary_reader_fits_container(r, wrapper_length);
    if (err != ION_OK) return err;
    int64_t wrapper_start = position(r);
    int32_t annotations_length = 0;
    err = read_var_length(r, &annotations_length);
    if (err != ION_OK) return err;
    if (annotations_length == 0) return ion::fail(ION_ERR_INVALID_BINARY);
    int64_t annotations_end = position(r) + annotations_length;
    // The annotations and at least one byte of the wrapped value lie inside the wrapper.
    if (annotations_end - wrapper_start >= wrapper_length) return ion::fail(ION_ERR_INVALID_BINARY);
    while (position(r) < annotations_end) {
        uint32_t sid = 0;
        err = ion_binary_read_var_uint_32(r->stream, &sid);
        if (err != ION_OK) return err;
        if (sid > static_cast<uint32_t>(INT32_MAX)) return ion::fail(ION_ERR_INVALID_SYMBOL);
        auto* slot = static_cast<int32_t*>(_ion_collection_append(&b->annotations));
        if (slot == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
        *slot = static_cast<int32_t>(sid);
    }
    // The last id may have run past the stated length; the loop ends then too, but with the
    // position behind annotations_end.
    if (position(r) != annotations_end) return ion::fail(ION_ERR_INVALID_BINARY);
    int32_t wrapped = 0;
    err = read_byte(r, &wrapped);
    if (err != ION_OK) return err;
    if (wrapped < 0) return ion::fail(ION_ERR_UNEXPECTED_EOF);
    // A wrapper holds one value: neither another wrapper nor padding.
    if (tid_of(wrapped) == kTidAnnotation || (tid_of(wrapped) == kTidNull && wrapped != 0x0F)) {
        return ion::fail(ION_ERR_INVALID_BINARY);
    }
    *descriptor = wrapped;
    return ION_OK;
}

// Called with the reader on an annotated top-level value. If consumed comes back 1, the table has
// been dealt with and the caller must go on to the next value; otherwise the struct is untouched
// and goes to the reader's user.
ion_error_code _ion_reader_binary_local_process_possible_symbol_table(_ion_reader* r,
                                                                      int32_t descriptor,
                                                                      int* consumed) {
    *consumed = 0;
    if (tid_of(descriptor) != kTidStruct) return ION_OK;
    int is_local = 0, is_shared = 0;
    _ion_reader_binary_has_annotation_sid(r, ION_SYS_SID_SYMBOL_TABLE, &is_local);
    _ion_reader_binary_has_annotation_sid(r, ION_SYS_SID_SHARED_SYMBOL_TABLE, &is_shared);
    bool load_local = is_local && r->options.return_local_symbol_tables != 1;
    // A struct with both annotations is loaded once, as a local table. An option set to 1 turns
    // that loading off and lets the struct through as an ordinary value.
    bool load_shared = !load_local && is_shared && r->options.return_shared_symbol_tables != 1;
    if (!load_local && !load_shared) return ION_OK;
    if (nibble_of(descriptor) == kNullNibble) {
        // A null table defines nothing: the system symbols alone apply.
        if (load_local) _ion_reader_binary_local_reset_symbol_table(r);
        value_consumed(r);
        *consumed = 1;
        return ION_OK;
    }
    _ion_symbol_table* table = nullptr;
    if (load_local) {
        void* owner = nullptr;
        ion_error_code err = _ion_reader_get_new_local_symbol_table_owner(r, &owner);
        if (err != ION_OK) return err;
        // The loader is given the reader itself and takes the struct from it, which is why
        // next_value must have finished the header and set the reader on the value before coming
        // here.
        err = ion_symbol_table_load(r, owner, &table);
        if (err != ION_OK) return err;
        if (table == nullptr) return ion::fail(ION_ERR_NOT_A_SYMBOL_TABLE);
        // Assigned only after a successful load, so ids are not resolved against a half-built
        // table.
        r->current_symtab = table;
    } else {
        // Owned by the catalog and not by the current local table, because a shared table stays in
        // use after local tables are replaced. The current table does not change.
        ion_error_code err = ion_symbol_table_load(r, r->catalog->owner, &table);
        if (err != ION_OK) return err;
        if (table == nullptr) return ion::fail(ION_ERR_NOT_A_SYMBOL_TABLE);
        err = _ion_catalog_add_symbol_table_helper(r->catalog, table);
        if (err != ION_OK) return err;
    }
    *consumed = 1;
    return ION_OK;
}

namespace {

// Moves to the next value that the caller should see. The outer loop starts afresh after padding
// and after a symbol table taken in silently, and the inner loop passes version markers. It does
// not touch fast_end, which its caller manages.
ion_error_code next_value(_ion_reader* r, ION_TYPE* type) {
    _ion_binary_reader* b = state_of(r);
    ion_error_code err = ION_OK;
    if (r->at_end) {
        *type = tid_EOF;
        return ION_OK;
    }
    if (b->state == kStateOnValue && b->length > 0) {
        err = skip_rest_of_value(r);
        if (err != ION_OK) return err;
    }
    b->state = kStateBefore;
    b->scalar_ready = ion_binary_fast::kSlow;
    r->pending_utf8 = 0;
    for (;;) {
        int64_t here = position(r);
        int64_t end = b->container_end;
        // Inside a container its end is reported as tid_EOF, the same as the end of the input;
        // step_out then clears the flag.
        if (end >= 0 && here >= end) return at_end(r, type);
        _ion_stream* stream = r->stream;
        // The common case: a one-byte descriptor with its length in the nibble, in the buffer,
        // after a one-byte field id inside a struct.
        int32_t field_bytes = b->in_struct ? 1 : 0;
        // Both the field id and the descriptor must be in the buffer, since they are looked at
        // before the stream moves. If any test fails nothing has been taken, and the general path
        // starts from the same byte.
        if (stream->limit - stream->current > field_bytes &&
            (!b->in_struct || (*stream->current & 0x80) != 0)) {
            int32_t d = stream->current[field_bytes];
            int32_t tid = tid_of(d), nibble = nibble_of(d);
            // Structs are left out because nibble 1 has another meaning there, and type 0, bools
            // and wrappers because their nibble is not a plain length. Nibbles 14 and 15 need a
            // length field or null handling.
            if (tid >= kTidPosInt && tid <= kTidSexp && nibble < kVarLengthNibble && d != 0xE0 &&
                (end < 0 || here + field_bytes + 1 + nibble <= end)) {
                if (b->annotations.count > 0) _ion_collection_reset(&b->annotations);
                b->annotation_start = -1;
                b->field_sid = b->in_struct ? (*stream->current & 0x7F) : -1;
                // In a struct, 84 21 07 at position 10 gives field id 4, a value start of 11 and
                // length 1, with the stream left at position 12 on the 07. The value ends at 13,
                // which the container must reach.
                b->value_start = here + field_bytes;
                stream->current += field_bytes + 1;
                b->type_desc = d;
                b->length = nibble;
                b->header_bytes = 1;
                b->state = kStateOnValue;
                b->type = kTypeOfTid[tid];
                b->scalar_ready = scalar_class(tid, nibble, stream->current, stream->limit);
                *type = b->type;
                return ION_OK;
            }
        }
        b->field_sid = -1;
        if (b->in_struct) {
            err = read_field_sid(r);
            if (err != ION_OK) return err;
        }
        int32_t descriptor = 0;
        int64_t start = 0;
        for (;;) {
            // Taken again for each descriptor, so a version marker passed in this loop does not
            // count as part of the value that follows it.
            start = position(r);
            err = read_byte(r, &descriptor);
            if (err != ION_OK) return err;
            if (descriptor < 0) {
                // A field id without its value is cut off.
                if (b->in_struct) return ion::fail(ION_ERR_UNEXPECTED_EOF);
                return at_end(r, type);
            }
            if (b->annotations.count > 0) _ion_collection_reset(&b->annotations);
            b->annotation_start = -1;
            if (descriptor != ION_VERSION_MARKER[0]) break;
            int is_marker = 0;
            err = _ion_reader_binary_local_process_possible_magic_cookie(r, descriptor, &is_marker);
            if (err != ION_OK) return err;
            if (!is_marker) break;
            // A version marker starts a new symbol context, so ids of the former local table must
            // not be resolved after it.
            _ion_reader_binary_local_reset_symbol_table(r);
            b->state = kStateBefore;
        }
        if (tid_of(descriptor) == kTidNull && descriptor != 0x0F) {
            err = skip_padding(r, descriptor);
            if (err != ION_OK) return err;
            // Padding in a struct has a field id of its own, already taken. Starting over reads
            // the id of the next field and checks the container's end again, since padding may be
            // the last thing in it.
            continue;
        }
        b->value_start = start;
        if (tid_of(descriptor) == kTidAnnotation && descriptor != ION_VERSION_MARKER[0]) {
            b->annotation_start = start;
            err = _ion_reader_binary_local_load_utas(r, &descriptor);
            if (err != ION_OK) return err;
            // The wrapped descriptor has just been read, so the value starts one byte back.
            // annotation_start keeps the start of the whole wrapper.
            b->value_start = position(r) - 1;
        }
        b->state = kStateHeader;
        b->type_desc = descriptor;
        int32_t tid = tid_of(descriptor);
        int32_t length = nibble_of(descriptor);
        // Only lengths in a VarUInt, and the types whose nibble is not a length, need the
        // full rules.
        if (length >= kVarLengthNibble || tid <= kTidBool || tid >= kTidStruct) {
            err = _ion_reader_binary_local_read_length(r, descriptor, &length);
            if (err != ION_OK) return err;
        }
        // Checked for each value before it is shown, so the reads can rely on its bytes lying
        // inside the container.
        if (!fits(r, length)) return ion::fail(ION_ERR_UNEXPECTED_EOF);
        b->length = length;
        // Counts the descriptor and any length field: 1 for 0x83, 2 for 0x8E 0x94, whose string
        // has 20 bytes. A wrapper's bytes are not included.
        b->header_bytes = static_cast<int32_t>(position(r) - b->value_start);
        b->state = kStateOnValue;
        b->type = kTypeOfTid[tid];
        // A null keeps the slow class set at the start, so the short reads leave it to the full
        // ones, which report the null.
        if (nibble_of(descriptor) != kNullNibble) {
            b->scalar_ready = scalar_class(tid, length, r->stream->current, r->stream->limit);
        }
        // Symbol tables count only at the top level and only with an annotation; the same struct
        // inside a container is plain data.
        if (b->parent_tid == ION_BINARY_TOP_LEVEL_TID && b->annotation_start >= 0) {
            int consumed = 0;
            err = _ion_reader_binary_local_process_possible_symbol_table(r, descriptor, &consumed);
            if (err != ION_OK) return err;
            if (consumed) {
                // Passes what the table's handling left unread, so the next descriptor is read
                // from the right place.
                err = skip_rest_of_value(r);
                if (err != ION_OK) return err;
                b->state = kStateBefore;
                continue;
            }
        }
        *type = b->type;
        return ION_OK;
    }
}

}  // namespace

ion_error_code _ion_reader_binary_next(_ion_reader* r, ION_TYPE* type) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    if (type == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // The short path waits until this one has cleared any annotations and ended well.
    ion_binary_fast::settle_value_start(state_of(r));
    ion_binary_fast::set_fast_end(state_of(r), nullptr);
    err = next_value(r, type);
    // Only after success. After a failure fast_end stays null, so the next move takes the full
    // path as well.
    if (err == ION_OK) note_fast_end(r);
    return err;
}

// The contents must not have been read yet. A null container has length 0, so stepping into it
// works like entering an empty one, and next reports its end at once.
ion_error_code _ion_reader_binary_step_in(_ion_reader* r) {
    ion_error_code err = need_value(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    int32_t tid = tid_of(b->type_desc);
    if (tid != kTidList && tid != kTidSexp && tid != kTidStruct) {
        return ion::fail(ION_ERR_INVALID_STATE);
    }
    err = _ion_binary_reader_fits_container(r, b->length);
    if (err != ION_OK) return err;
    auto* frame = static_cast<_ion_binary_frame*>(_ion_collection_push(&b->parents));
    if (frame == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    // A list 0xB3 at position 20 has its contents at 21, so its end is 24. next stops there and
    // step_out moves there.
    frame->end = position(r) + b->length;
    frame->parent_tid = b->parent_tid;
    frame->container_end = b->container_end;
    b->container_end = frame->end;
    b->parent_tid = tid;
    b->in_struct = tid == kTidStruct;
    b->state = kStateBefore;
    // With the state set back and length 0, next reads the first child instead of skipping the
    // container's contents.
    b->length = 0;
    // Annotations on the container itself are still noted here and keep the short path off until a
    // full next has cleared them.
    note_fast_end(r);
    return ION_OK;
}

ion_error_code _ion_reader_binary_step_out(_ion_reader* r) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    auto* frame = static_cast<_ion_binary_frame*>(_ion_collection_head(&b->parents));
    if (frame == nullptr) return ion::fail(ION_ERR_STEP_OUT_AT_TOP);
    // Copied out before the pop, after which the frame's memory must not be used.
    int64_t end = frame->end;
    b->parent_tid = frame->parent_tid;
    b->in_struct = b->parent_tid == kTidStruct;
    b->container_end = frame->container_end;
    _ion_collection_pop_head(&b->parents);
    note_fast_end(r);
    int64_t here = position(r);
    if (here > end) {
        // The container's contents ran past its end.
        if (b->parents.count > 0) return ion::fail(ION_ERR_INVALID_BINARY);
    } else if (here < end) {
        // Reaching the container's own end also sets at_end, but then here equals end and this
        // branch is not entered. So the flag means here that the input stopped short.
        if (r->at_end) return ion::fail(ION_ERR_UNEXPECTED_EOF);  // the input ended inside it
        int64_t distance = end - here;
        // The skip takes an int32 count, so a greater distance has to be refused before the cast.
        if (distance > INT32_MAX) return ion::fail(ION_ERR_INVALID_BINARY);
        int32_t skipped = 0;
        err = ion_stream_skip(r->stream, static_cast<int32_t>(distance), &skipped);
        if (err != ION_OK) return err;
        if (skipped < distance) return ion::fail(ION_ERR_UNEXPECTED_EOF);
    }
    b->state = kStateBefore;
    b->scalar_ready = ion_binary_fast::kSlow;
    b->length = 0;
    // The end that was reported belonged to the inner container; without this, next would go on
    // giving tid_EOF outside it.
    r->at_end = 0;
    return ION_OK;
}

ion_error_code _ion_reader_binary_get_depth(_ion_reader* r, int32_t* depth) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    *depth = state_of(r)->parents.count;
    return ION_OK;
}

// Once a value has been read completely the state is back before a value, so its type must be
// asked for first.
ion_error_code _ion_reader_binary_get_type(_ion_reader* r, ION_TYPE* type) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    if (r->at_end) {
        *type = tid_EOF;
        return ION_OK;
    }
    if (state_of(r)->state == kStateBefore) return ion::fail(ION_ERR_INVALID_STATE);
    *type = state_of(r)->type;
    return ION_OK;
}

ion_error_code _ion_reader_binary_is_null(_ion_reader* r, int* is_null) {
    ion_error_code err = need_value(r);
    if (err != ION_OK) return err;
    *is_null = is_null_value(state_of(r));
    return ION_OK;
}

ion_error_code _ion_reader_binary_has_any_annotations(_ion_reader* r, int* has) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    *has = state_of(r)->annotation_start != -1;
    return ION_OK;
}

// Checks the ids as they stand in the input and does not need the reader to be on a value, so the
// symbol table check can use it as well.
ion_error_code _ion_reader_binary_has_annotation_sid(_ion_reader* r, int32_t sid, int* has) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    *has = 0;
    for (_ion_collection_node* n = state_of(r)->annotations.head; n != nullptr; n = n->next) {
        if (*static_cast<int32_t*>(ION_COLLECTION_PAYLOAD(n)) == sid) {
            *has = 1;
            break;
        }
    }
    return ION_OK;
}

ion_error_code _ion_reader_binary_has_annotation(_ion_reader* r, _ion_string* text, int* has) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    int32_t sid = 0;
    // The text is turned into one id of the current table, and that id is compared. A text the
    // table does not know is reported as absent, not as an error.
    err = _ion_symbol_table_local_find_by_name(r->current_symtab, text, &sid, nullptr);
    if (err != ION_OK) return err;
    if (sid <= 0) {
        *has = 0;
        return ION_OK;
    }
    return _ion_reader_binary_has_annotation_sid(r, sid, has);
}

ion_error_code _ion_reader_binary_get_annotation_count(_ion_reader* r, int32_t* count) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    *count = state_of(r)->annotations.count;
    return ION_OK;
}

ion_error_code _ion_reader_binary_get_an_annotation_sid(_ion_reader* r, int32_t index,
                                                        int32_t* sid) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    // annotation_at gives 0 for a bad index instead of failing, so the range is checked here.
    if (index < 0 || index >= state_of(r)->annotations.count) return ion::fail(ION_ERR_INVALID_ARG);
    *sid = annotation_at(state_of(r), index);
    return ION_OK;
}

ion_error_code _ion_reader_binary_get_an_annotation(_ion_reader* r, int32_t index,
                                                    _ion_string* out) {
    int32_t sid = 0;
    ion_error_code err = _ion_reader_binary_get_an_annotation_sid(r, index, &sid);
    if (err != ION_OK) return err;
    _ion_string* text = nullptr;
    err = text_of_sid(r, sid, &text);
    if (err != ION_OK) return err;
    return copy_to_pool(r, text, out);
}

ion_error_code _ion_reader_binary_get_annotations(_ion_reader* r, _ion_string* array, int32_t max,
                                                  int32_t* count) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    // Refused before the first entry is written. The count is set only on success, so the caller
    // has to size the array from get_annotation_count.
    if (b->annotations.count > max) return ion::fail(ION_ERR_BUFFER_TOO_SMALL);
    int32_t i = 0;
    for (_ion_collection_node* n = b->annotations.head; n != nullptr; n = n->next, i++) {
        _ion_string* text = nullptr;
        err = text_of_sid(r, *static_cast<int32_t*>(ION_COLLECTION_PAYLOAD(n)), &text);
        if (err != ION_OK) return err;
        err = copy_to_pool(r, text, &array[i]);
        if (err != ION_OK) return err;
    }
    *count = i;
    return ION_OK;
}

// Needs no symbol table, so ids without a text can be had here as plain numbers, in input order.
ion_error_code _ion_reader_binary_get_annotation_sids(_ion_reader* r, int32_t* array, int32_t max,
                                                      int32_t* count) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    if (b->annotations.count > max) return ion::fail(ION_ERR_BUFFER_TOO_SMALL);
    int32_t i = 0;
    for (_ion_collection_node* n = b->annotations.head; n != nullptr; n = n->next) {
        array[i++] = *static_cast<int32_t*>(ION_COLLECTION_PAYLOAD(n));
    }
    *count = i;
    return ION_OK;
}

// Outside a struct this succeeds with a null pointer, so callers must test the pointer as well as
// the result.
ion_error_code _ion_reader_binary_get_field_name(_ion_reader* r, _ion_string** out) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    if (!b->in_struct) {
        *out = nullptr;
        return ION_OK;
    }
    return text_of_sid(r, b->field_sid, out);
}

ion_error_code _ion_reader_binary_get_field_sid(_ion_reader* r, int32_t* sid) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    // Outside a struct *sid is left as the caller set it, and the call still succeeds.
    if (state_of(r)->in_struct) *sid = state_of(r)->field_sid;
    return ION_OK;
}

ion_error_code _ion_reader_binary_get_value_offset(_ion_reader* r, int64_t* offset) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    if (r->at_end) {
        *offset = -1;
    } else {
        *offset =
            b->annotation_start >= 0 ? b->annotation_start : ion_binary_fast::value_start_of(b);
    }
    return ION_OK;
}

// Counts header, unread contents and any wrapper bytes before the value, so ask before reading, as
// a read lowers length. E4 81 84 21 07 gives 1 + 1, plus 3 bytes from the wrapper's start to the
// value's, 5 in all.
ion_error_code _ion_reader_binary_get_value_length(_ion_reader* r, int32_t* length) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    if (r->at_end) {
        *length = -1;
        return ION_OK;
    }
    // The header as read: a sorted struct or a short length spelled as a VarUInt has a length
    // field even when the length would fit the descriptor.
    int64_t total = static_cast<int64_t>(b->header_bytes) + b->length;
    if (b->annotation_start >= 0) {
        total += ion_binary_fast::value_start_of(b) - b->annotation_start;
    }
    if (total > INT32_MAX) return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
    *length = static_cast<int32_t>(total);
    return ION_OK;
}

// A typed null gives its own type: 0x8F gives tid_STRING and 0x0F gives tid_NULL. A value that is
// not null is refused and stays current, so it can still be read.
ion_error_code _ion_reader_binary_read_null(_ion_reader* r, ION_TYPE* type) {
    ion_error_code err = need_value(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    if (!is_null_value(b)) return ion::fail(ION_ERR_INVALID_NULL);
    *type = b->type;
    value_consumed(r);
    return ION_OK;
}

ion_error_code _ion_reader_binary_read_bool(_ion_reader* r, int* value) {
    ion_error_code err = need_value(r, kTidBool);
    if (err != ION_OK) return err;
    // 0x10 is false, 0x11 true and 0x1F null. The failing cases return before the value is
    // consumed.
    switch (nibble_of(state_of(r)->type_desc)) {
        case 0:
            *value = 0;
            break;
        case 1:
            *value = 1;
            break;
        case kNullNibble:
            return ion::fail(ION_ERR_NULL_VALUE);
        default:
            return ion::fail(ION_ERR_INVALID_STATE);
    }
    value_consumed(r);
    return ION_OK;
}

// Tries the short read first, then a value held by an earlier failed read, and leaves the rest,
// errors included, to the checked read.
ion_error_code _ion_reader_binary_read_int64(_ion_reader* r, int64_t* value) {
    if (r != nullptr && r->kind == ION_READER_KIND_BINARY) {
        if (ion_binary_fast::try_read_int64(r, value)) return ION_OK;
        _ion_binary_reader* b = state_of(r);
        if (b->scalar_ready == ion_binary_fast::kHeld) {
            // The value as next found it; its bytes are passed once more.
            *value = static_cast<int64_t>(b->scalar);
            r->stream->current += b->length;
            value_consumed(r);
            return ION_OK;
        }
    }
    return _ion_reader_binary_read_int64_checked(r, value);
}

ion_error_code _ion_reader_binary_read_int64_checked(_ion_reader* r, int64_t* value) {
    ion_error_code err = need_value(r, kTidPosInt, kTidNegInt);
    if (err == ION_OK) err = need_not_null(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    // Decided by the byte count alone: nine bytes are refused even if the leading ones are zero.
    // read_ion_int takes integers of greater length.
    if (b->length > 8) return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
    // next has checked that the value's bytes lie inside its container.
    uint64_t magnitude = 0;
    // Needed even when the bytes are buffered, because the range checks below come after the
    // stream has moved and must be able to go back.
    ReadStart start = begin_read(r);
    if (buffered(r) >= b->length) {
        const uint8_t* p = r->stream->current;
        // Most significant byte first: 01 2C gives 1 * 256 + 44, which is 300. Without bytes the
        // magnitude stays 0.
        for (int32_t i = 0; i < b->length; i++) magnitude = magnitude << 8 | p[i];
        r->stream->current += b->length;
    } else {
        err = ion_binary_read_uint_64(r->stream, b->length, &magnitude);
        if (err != ION_OK) return end_read(r, start, err);
    }
    if (tid_of(b->type_desc) == kTidNegInt) {
        // The negative side reaches one further than the positive: a magnitude of exactly 2^63 is
        // allowed here and refused for a positive integer.
        if (magnitude > (uint64_t{1} << 63)) {
            return end_read(r, start, ion::fail(ION_ERR_NUMERIC_OVERFLOW));
        }
        *value = static_cast<int64_t>(0 - magnitude);  // 2^63 wraps to the most negative value
    } else {
        if (magnitude >= (uint64_t{1} << 63)) {
            return end_read(r, start, ion::fail(ION_ERR_NUMERIC_OVERFLOW));
        }
        *value = static_cast<int64_t>(magnitude);
    }
    // On success this only releases the mark; it must still run before returning.
    end_read(r, start, ION_OK);
    value_consumed(r);
    return ION_OK;
}

// Reads the wide value first, so an integer out of range, such as 3000000000, has already been
// passed when the overflow is reported.
ion_error_code _ion_reader_binary_read_int32(_ion_reader* r, int32_t* value) {
    int64_t wide = 0;
    ion_error_code err = _ion_reader_binary_read_int64(r, &wide);
    if (err != ION_OK) return err;
    if (wide < INT32_MIN || wide > INT32_MAX) return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
    *value = static_cast<int32_t>(wide);
    return ION_OK;
}

// Takes an integer of any length: the magnitude bytes go to the temporary pool and are converted
// from there, with the sign coming from the type id.
ion_error_code _ion_reader_binary_read_ion_int(_ion_reader* r, _ion_int* value) {
    ion_error_code err = need_value(r, kTidPosInt, kTidNegInt);
    if (err == ION_OK) err = need_not_null(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    err = _ion_binary_reader_fits_container(r, b->length);
    if (err != ION_OK) return err;
    uint8_t* bytes = nullptr;
    ReadStart start = begin_read(r);
    err = read_bytes_into_pool(r, b->length, &bytes);
    if (err != ION_OK) return end_read(r, start, err);
    err = ion_int_from_abs_bytes(value, bytes, b->length, tid_of(b->type_desc) == kTidNegInt);
    if (err != ION_OK) {
        end_read(r, start, err);
        // end_read comes first, since only then is it known whether the stream got back to the
        // start. The bytes just read serve to keep the integer when it did not.
        if (position(r) != start.at) hold_passed_int(b, bytes);
        return err;
    }
    end_read(r, start, ION_OK);
    value_consumed(r);
    return ION_OK;
}

ion_error_code _ion_binary_read_mixed_int_helper(_ion_reader* r) {
    ion_error_code err = need_value(r, kTidPosInt, kTidNegInt);
    if (err == ION_OK) err = need_not_null(r);
    if (err != ION_OK) return err;
    // Seven bytes hold at most 2^56 - 1, so these fit an int64 with either sign. Eight bytes might
    // not, so they take the big form even when the number is small enough.
    if (state_of(r)->length < 8) {
        int64_t v = 0;
        err = _ion_reader_binary_read_int64(r, &v);
        if (err != ION_OK) return err;
        r->int_cache_value = v;
        r->int_cache_is_big = 0;
        return ION_OK;
    }
    // Set up once, on the first long integer, and used again for later ones. It is owned by the
    // reader, not by the temporary pool.
    if (!r->int_cache_ready) {
        err = ion_int_init(&r->int_cache_big, r);
        if (err != ION_OK) return err;
        r->int_cache_ready = 1;
    }
    err = _ion_reader_binary_read_ion_int(r, &r->int_cache_big);
    if (err != ION_OK) return err;
    r->int_cache_is_big = 1;
    return ION_OK;
}

ion_error_code _ion_reader_binary_read_double(_ion_reader* r, double* value) {
    ion_error_code err = need_value(r, kTidFloat);
    if (err == ION_OK) err = need_not_null(r);
    if (err == ION_OK) err = _ion_binary_reader_fits_container(r, state_of(r)->length);
    if (err != ION_OK) return err;
    ReadStart start = begin_read(r);
    // The read is an argument of end_read, so it runs first; its result then decides whether the
    // stream goes back to the start.
    err = end_read(r, start, ion_binary_read_double(r->stream, state_of(r)->length, value));
    if (err != ION_OK) return err;
    value_consumed(r);
    return ION_OK;
}

ion_error_code _ion_reader_binary_read_decimal(_ion_reader* r, decQuad* value) {
    ion_error_code err = need_value(r, kTidDecimal);
    if (err == ION_OK) err = need_not_null(r);
    if (err == ION_OK) err = _ion_binary_reader_fits_container(r, state_of(r)->length);
    if (err != ION_OK) return err;
    ReadStart start = begin_read(r);
    // Uses the reader's own decimal context. As in read_double, the conversion runs before
    // end_read sees its result.
    err = end_read(
        r, start,
        ion_binary_read_decimal(r->stream, state_of(r)->length, &r->decimal_context, value));
    if (err != ION_OK) return err;
    value_consumed(r);
    return ION_OK;
}

ion_error_code _ion_reader_binary_read_timestamp(_ion_reader* r, _ion_timestamp* value) {
    ion_error_code err = need_value(r, kTidTimestamp);
    if (err == ION_OK) err = need_not_null(r);
    if (err == ION_OK) err = _ion_binary_reader_fits_container(r, state_of(r)->length);
    if (err != ION_OK) return err;
    // Filled in separately, so the caller's timestamp is not touched by a read that fails halfway.
    _ion_timestamp local;
    std::memset(&local, 0, sizeof(local));
    ReadStart start = begin_read(r);
    err = end_read(
        r, start,
        ion_binary_read_timestamp(r->stream, state_of(r)->length, &r->decimal_context, &local));
    if (err != ION_OK) return err;
    *value = local;
    value_consumed(r);
    return ION_OK;
}

// Returns the id without looking it up, so an id with no text, or one outside the table, is still
// delivered.
ion_error_code _ion_reader_binary_read_symbol_sid(_ion_reader* r, int32_t* sid) {
    if (r != nullptr && r->kind == ION_READER_KIND_BINARY &&
        ion_binary_fast::try_read_symbol_sid(r, sid)) {
        return ION_OK;
    }
    ion_error_code err = need_value(r, kTidSymbol);
    if (err == ION_OK) err = need_not_null(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    // An id has at most four bytes; five are refused even if the first is zero. Four bytes can
    // still pass INT32_MAX, which is checked after the read.
    if (b->length >= 5) return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
    err = _ion_binary_reader_fits_container(r, b->length);
    if (err != ION_OK) return err;
    uint32_t value = 0;
    ReadStart start = begin_read(r);
    err = ion_binary_read_uint_32(r->stream, b->length, &value);
    if (err != ION_OK) return end_read(r, start, err);
    if (value > static_cast<uint32_t>(INT32_MAX)) {
        return end_read(r, start, ion::fail(ION_ERR_NUMERIC_OVERFLOW));
    }
    end_read(r, start, ION_OK);
    *sid = static_cast<int32_t>(value);
    value_consumed(r);
    return ION_OK;
}

ion_error_code _ion_reader_binary_get_string_length(_ion_reader* r, int32_t* length) {
    ion_error_code err = need_value(r, kTidString);
    if (err != ION_OK) return err;
    *length = is_null_value(state_of(r)) ? 0 : state_of(r)->length;
    return ION_OK;
}

ion_error_code _ion_reader_binary_read_string_bytes(_ion_reader* r, int partial, char* buffer,
                                                    int32_t size, int32_t* count) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    if (tid_of(b->type_desc) != kTidString) return ion::fail(ION_ERR_INVALID_STATE);
    // Asks for no current value, so a caller can loop until the count is 0: after the last chunk
    // the state is back before a value while type_desc still says string. A null string gives 0 as
    // well.
    if (is_null_value(b) || b->state != kStateOnValue || b->length == 0) {
        *count = 0;
        return ION_OK;
    }
    int32_t n = b->length;
    if (size < n) {
        if (!partial) return ion::fail(ION_ERR_BUFFER_TOO_SMALL);
        n = size;
    }
    err = _ion_binary_reader_fits_container(r, n);
    if (err != ION_OK) return err;
    int32_t got = 0;
    ReadStart start = begin_read(r);
    err = ion_stream_read(r->stream, reinterpret_cast<uint8_t*>(buffer), n, &got);
    if (err != ION_OK && err != ION_ERR_EOF) return end_read(r, start, err);
    if (got < n) return end_read(r, start, ion::fail(ION_ERR_UNEXPECTED_EOF));
    if (!r->options.skip_utf8_check) {
        int32_t owed = 0;
        // pending_utf8 carries a character split between two chunks. If C3 A9 is read with a
        // one-byte buffer, the first call leaves the character owed and the second completes it
        // with A9. On a failure here the caller's buffer has already been written.
        err = _ion_reader_binary_validate_utf8(reinterpret_cast<uint8_t*>(buffer), got,
                                               r->pending_utf8, &owed);
        if (err != ION_OK) return end_read(r, start, err);
        // The string may not end inside a character.
        if (b->length == got && owed != 0) {
            return end_read(r, start, ion::fail(ION_ERR_INVALID_UTF8));
        }
        r->pending_utf8 = owed;
        // The short path does not clear pending_utf8, so it stays off until a full next does;
        // otherwise the owed bytes would be charged to another string.
        if (owed != 0) ion_binary_fast::set_fast_end(b, nullptr);
    }
    end_read(r, start, ION_OK);
    b->length -= got;
    if (b->length == 0) value_consumed(r);
    *count = got;
    return ION_OK;
}

ion_error_code _ion_reader_binary_read_string(_ion_reader* r, _ion_string* out) {
    ion_error_code err = need_value(r, kTidSymbol, kTidString);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    if (is_null_value(b)) {
        ion_string_init(out);
        value_consumed(r);
        return ION_OK;
    }
    // The id is read and the value consumed before the text is looked up. The text itself comes
    // back as a copy in the temporary pool.
    if (tid_of(b->type_desc) == kTidSymbol) {
        int32_t sid = 0;
        err = _ion_reader_binary_read_symbol_sid(r, &sid);
        if (err != ION_OK) return err;
        _ion_string* text = nullptr;
        err = text_of_sid(r, sid, &text);
        if (err != ION_OK) return err;
        return copy_to_pool(r, text, out);
    }
    // The caller's string is pointed elsewhere; bytes it pointed at are never written.
    int32_t length = b->length;
    err = _ion_binary_reader_fits_container(r, length);
    if (err != ION_OK) return err;
    if (input_is_fixed_buffer(r->stream) && buffered(r) >= length) {
        // Whole in the caller's buffer: handed out in place, checked in one pass.
        uint8_t* in_place = r->stream->current;
        if (!r->options.skip_utf8_check) {
            int32_t owed = 0;
            // Checked before the stream moves, so a failure leaves the reader on the value without
            // begin_read. pending_utf8 is passed in because a partial read may have stopped inside
            // a character.
            err = _ion_reader_binary_validate_utf8(in_place, length, r->pending_utf8, &owed);
            if (err != ION_OK) return err;
            if (owed != 0) return ion::fail(ION_ERR_INVALID_UTF8);
            r->pending_utf8 = 0;
        }
        r->stream->current += length;
        // No copy is made, so the string lasts as long as the caller's input buffer. The other way
        // below gives memory of the temporary pool, which lasts until that pool is reset.
        out->value = in_place;
        out->length = length;
        value_consumed(r);
        return ION_OK;
    }
    uint8_t* bytes = nullptr;
    ReadStart start = begin_read(r);
    err = read_bytes_into_pool(r, length, &bytes);
    if (err != ION_OK) return end_read(r, start, err);
    if (!r->options.skip_utf8_check) {
        int32_t owed = 0;
        err = _ion_reader_binary_validate_utf8(bytes, length, r->pending_utf8, &owed);
        if (err != ION_OK) return end_read(r, start, err);
        if (owed != 0) return end_read(r, start, ion::fail(ION_ERR_INVALID_UTF8));
        r->pending_utf8 = 0;
    }
    end_read(r, start, ION_OK);
    // Set after all checks have passed, so a failed read leaves the caller's string as it was.
    out->value = bytes;
    out->length = length;
    value_consumed(r);
    return ION_OK;
}

ion_error_code _ion_reader_binary_get_lob_size(_ion_reader* r, int32_t* size) {
    ion_error_code err = need_value(r, kTidClob, kTidBlob);
    if (err == ION_OK) err = need_not_null(r);
    if (err != ION_OK) return err;
    *size = state_of(r)->length;
    return ION_OK;
}

ion_error_code _ion_reader_binary_read_lob_bytes(_ion_reader* r, int partial, char* buffer,
                                                 int32_t size, int32_t* count) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    _ion_binary_reader* b = state_of(r);
    // Comes before the type and state checks, so that a call after the last chunk gives a count of
    // 0 instead of an error. A null also has length 0 and is kept out of this case, to be reported
    // as a null below.
    if (b->length == 0 && !is_null_value(b)) {
        *count = 0;
        return ION_OK;
    }
    err = need_value(r, kTidClob, kTidBlob);
    if (err == ION_OK) err = need_not_null(r);
    if (err != ION_OK) return err;
    int32_t n = b->length;
    if (size < n) {
        // Without partial the value must fit whole; nothing has been read yet, so the caller can
        // try again with a larger buffer.
        if (!partial) return ion::fail(ION_ERR_BUFFER_TOO_SMALL);
        n = size;
    }
    err = _ion_binary_reader_fits_container(r, n);
    if (err != ION_OK) return err;
    int32_t got = 0;
    ReadStart start = begin_read(r);
    err = ion_stream_read(r->stream, reinterpret_cast<uint8_t*>(buffer), n, &got);
    if (err != ION_OK && err != ION_ERR_EOF) return end_read(r, start, err);
    if (got < n) return end_read(r, start, ion::fail(ION_ERR_UNEXPECTED_EOF));
    end_read(r, start, ION_OK);
    b->length -= got;
    if (b->length == 0) value_consumed(r);
    *count = got;
    return ION_OK;
}

ion_error_code _ion_reader_binary_set_symbol_table(_ion_reader* r, _ion_symbol_table* table) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    if (table == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // A table with another owner could be released while the reader still resolves ids with it, so
    // it is cloned under the reader. The catalog's system table and tables the reader owns are
    // used directly.
    if (table != r->catalog->system_symbol_table && table->owner != r) {
        _ion_symbol_table* copy = nullptr;
        err =
            _ion_symbol_table_clone_with_owner_helper(&copy, table, r, table->system_symbol_table);
        if (err != ION_OK) return err;
        table = copy;
    }
    r->current_symtab = table;
    return ION_OK;
}

ion_error_code _ion_reader_binary_get_local_symbol_table_helper(_ion_reader* r,
                                                                _ion_symbol_table** table) {
    ion_error_code err = check_kind(r);
    if (err != ION_OK) return err;
    if (table == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // A table the caller already holds is left as it is, so repeated calls with the same pointer
    // open a single table.
    if (*table != nullptr) return ION_OK;
    // Releases the former local table before the new one is made, so names pointing into it must
    // not be used afterwards.
    _ion_reader_reset_local_symbol_table(r);
    _ion_symbol_table* fresh = nullptr;
    err = _ion_symbol_table_open_helper(&fresh, nullptr, r->catalog->system_symbol_table);
    if (err != ION_OK) return err;
    // The new table is recorded as its own owner, so the next reset of the local table releases
    // it. The current table is not switched here; that is left to the caller.
    r->local_symtab_owner = fresh;
    *table = fresh;
    return ION_OK;
}

}  // extern "C"

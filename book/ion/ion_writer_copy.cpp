// Copying values from a reader into a writer, deeply. The walk keeps its own depth count
// instead of recursing, so deeply nested input cannot exhaust the stack.
#include <cstring>

#include "ion_alloc.h"
#include "ion_helpers.h"
#include "ion_writer.h"

namespace {

using ion::fail;

// Lob bytes move through one buffer of this size per step, on the stack: a thread-local buffer
// would be part of every thread of every process that loads the library, and threads with small
// stacks (an embedded HTTP server's) could then not be made at all.
constexpr int32_t kLobChunk = 8192;

// Decides whether the walk steps in and counts a level or hands the value to copy_scalar, which
// has no case for these three types.
bool is_container(ION_TYPE t) {
    return t == tid_STRUCT || t == tid_LIST || t == tid_SEXP;
}

// Types outside this list, tid_EOF and tid_none among them, are refused by copy_current before any
// name or annotation reaches the writer.
bool is_copyable(ION_TYPE t) {
    switch (t) {
        case tid_NULL:
        case tid_BOOL:
        case tid_INT:
        case tid_FLOAT:
        case tid_DECIMAL:
        case tid_TIMESTAMP:
        case tid_SYMBOL:
        case tid_STRING:
        case tid_CLOB:
        case tid_BLOB:
        case tid_STRUCT:
        case tid_LIST:
        case tid_SEXP:
            return true;
        default:
            return false;
    }
}

// Must run before the value is written, since the writer attaches a pending field name and
// annotations to the value that follows them.
ion_error_code copy_field_name_and_annotations(_ion_writer* w, _ion_reader* r) {
    _ion_string* name = nullptr;
    ion_error_code err = _ion_reader_get_field_name_helper(r, &name);
    if (err != ION_OK) return err;
    if (name != nullptr && name->value != nullptr && name->length > 0) {
        err = ion_writer_write_field_name(w, name);
        if (err != ION_OK) return err;
    }
    int32_t count = 0;
    err = _ion_reader_get_annotation_count_helper(r, &count);
    // The error is part of the loop condition, so a failed count skips the loop and a failed
    // annotation ends it.
    for (int32_t i = 0; err == ION_OK && i < count; i++) {
        _ion_string text;
        ion_string_init(&text);
        err = _ion_reader_get_an_annotation_helper(r, i, &text);
        if (err == ION_OK) err = ion_writer_add_annotation(w, &text);
    }
    return err;
}

ion_error_code copy_int(_ion_writer* w, _ion_reader* r) {
    // A binary reader decodes the number once into its own cache, and int_cache_is_big then tells
    // which of the two cached forms holds it.
    if (r->kind == ION_READER_KIND_BINARY) {
        ion_error_code err = _ion_reader_read_mixed_int_helper(r);
        if (err != ION_OK) return err;
        return r->int_cache_is_big ? ion_writer_write_ion_int(w, &r->int_cache_big)
                                   : ion_writer_write_int64(w, r->int_cache_value);
    }
    // Other reader kinds: a 64-bit read first, an arbitrary-precision one when it overflows.
    int64_t small = 0;
    ion_error_code err = ion_reader_read_int64(r, &small);
    if (err == ION_OK) return ion_writer_write_int64(w, small);
    // Only an overflow leads on to the second read, which fetches the same value again: 2^63 fails
    // as an int64 and is then read as an _ion_int. Other errors go straight back.
    if (err != ION_ERR_NUMERIC_OVERFLOW) return err;
    _ion_int big;
    err = ion_int_init(&big, nullptr);
    if (err == ION_OK) err = ion_reader_read_ion_int(r, &big);
    if (err == ION_OK) err = ion_writer_write_ion_int(w, &big);
    // Reached after a failed read or write too, because the steps above chain on err instead of
    // returning.
    _ion_int_free_digits(&big);  // the record is this frame's own
    return err;
}

// Kept out of line so that the 8192-byte buffer occupies stack only while a lob is copied, not in
// the frame of every scalar copy.
__attribute__((noinline)) ion_error_code copy_lob(_ion_writer* w, _ion_reader* r, ION_TYPE type) {
    char chunk[kLobChunk];
    ion_error_code err = ion_writer_start_lob(w, type);
    while (err == ION_OK) {
        int32_t got = 0;
        err = ion_reader_read_lob_partial_bytes(r, chunk, kLobChunk, &got);
        // A read of zero bytes marks the end. A lob of 20000 bytes arrives as 8192, 8192 and 3616,
        // then 0; an empty one gives 0 at once and is still started and finished.
        if (err != ION_OK || got <= 0) break;
        err = ion_writer_append_lob(w, reinterpret_cast<uint8_t*>(chunk), got);
    }
    // After an error the lob is not finished, so a partial one is not closed as though it were
    // complete.
    if (err != ION_OK) return err;
    return ion_writer_finish_lob(w);
}

// Expects a value that is not null and not a container; copy_current has sorted those out already.
ion_error_code copy_scalar(_ion_writer* w, _ion_reader* r, ION_TYPE type) {
    switch (type) {
        case tid_BOOL: {
            int value = 0;
            ion_error_code err = ion_reader_read_bool(r, &value);
            return err != ION_OK ? err : ion_writer_write_bool(w, value);
        }
        case tid_INT:
            return copy_int(w, r);
        case tid_FLOAT: {
            double value = 0;
            ion_error_code err = ion_reader_read_double(r, &value);
            return err != ION_OK ? err : ion_writer_write_double(w, value);
        }
        case tid_DECIMAL: {
            // Read as a decQuad and not as a double, since a binary fraction cannot hold a value
            // such as 0.1 exactly.
            decQuad value;
            ion_error_code err = ion_reader_read_decimal(r, &value);
            return err != ION_OK ? err : ion_writer_write_decimal(w, &value);
        }
        case tid_TIMESTAMP: {
            _ion_timestamp value;
            std::memset(&value, 0, sizeof(value));
            ion_error_code err = ion_reader_read_timestamp(r, &value);
            return err != ION_OK ? err : ion_writer_write_timestamp(w, &value);
        }
        case tid_SYMBOL:
        case tid_STRING: {
            _ion_string value;
            ion_string_init(&value);
            // Symbols travel as text, not as ids: an id has meaning only within the reader's
            // symbol table, and the writer has its own.
            ion_error_code err = ion_reader_read_string(r, &value);
            if (err != ION_OK) return err;
            return type == tid_SYMBOL ? ion_writer_write_symbol(w, &value)
                                      : ion_writer_write_string(w, &value);
        }
        case tid_CLOB:
        case tid_BLOB:
            return copy_lob(w, r, type);
        default:
            return fail(ION_ERR_INVALID_STATE);
    }
}

// Copies the reader's current value; a container is entered and `entered` set.
ion_error_code copy_current(_ion_writer* w, _ion_reader* r, ION_TYPE type, bool* entered) {
    *entered = false;
    if (!is_copyable(type)) return fail(ION_ERR_INVALID_STATE);
    // Comes before the null checks so that nulls keep their field name and annotations as well.
    ion_error_code err = copy_field_name_and_annotations(w, r);
    if (err != ION_OK) return err;
    if (type == tid_NULL) return ion_writer_write_null(w);
    int is_null = 0;
    err = _ion_reader_is_null_helper(r, &is_null);
    if (err != ION_OK) return err;
    // A null list or struct ends here with `entered` still false, so the walk neither steps in nor
    // expects a matching end.
    if (is_null) return ion_writer_write_typed_null(w, type);
    if (!is_container(type)) return copy_scalar(w, r, type);
    err = ion_reader_step_in(r);
    if (err == ION_OK) err = ion_writer_start_container(w, type);
    // Set only when reader and writer have both gone down a level, which keeps the caller's count
    // true for the two of them.
    if (err == ION_OK) *entered = true;
    return err;
}

// Copies values from the reader's position until its level ends, descending into every
// container. With `levels` 1 the walk starts inside a container it entered itself and ends
// when that container is closed.
ion_error_code copy_until_level_ends(_ion_writer* w, _ion_reader* r, int64_t levels) {
    // Remembered up front because `levels` changes during the walk and passes through 0 in both
    // modes.
    const bool one_container = levels > 0;
    for (;;) {
        ION_TYPE type = tid_none;
        ion_error_code err = ion_reader_next(r, &type);
        if (err != ION_OK) return err;
        if (type == tid_EOF) {
            // No container entered by this walk is open, so the end belongs to the level the
            // caller started on, and the reader is not stepped out of it.
            if (levels == 0) return ION_OK;
            err = ion_writer_finish_container(w);
            if (err == ION_OK) err = ion_reader_step_out(r);
            if (err != ION_OK) return err;
            levels--;
            // For [1, [2]] 3 started at 0, the count goes 1, 2, 1, 0 and the walk continues with
            // 3. Started at 1 inside the outer list, it goes 2, 1, 0 and stops here, leaving 3
            // unread.
            if (levels == 0 && one_container) return ION_OK;
            continue;
        }
        bool entered = false;
        err = copy_current(w, r, type, &entered);
        if (err != ION_OK) return err;
        if (entered) levels++;
    }
}

}  // namespace

extern "C" {

// Copies the value the reader already stands on, so the caller must have advanced to it. At the
// end of input it writes nothing and succeeds.
ion_error_code _ion_writer_write_one_value_helper(_ion_writer* w, _ion_reader* r) {
    ION_TYPE type = tid_none;
    ion_error_code err = _ion_reader_get_type_helper(r, &type);
    if (err != ION_OK) return err;
    if (type == tid_EOF) return ION_OK;
    bool entered = false;
    err = copy_current(w, r, type, &entered);
    if (err != ION_OK || !entered) return err;
    // Starts at 1 because copy_current has already stepped into the container and opened it in the
    // writer.
    return copy_until_level_ends(w, r, 1);
}

ion_error_code ion_writer_write_one_value(_ion_writer* w, _ion_reader* r) {
    if (w == nullptr || r == nullptr) return fail(ION_ERR_NULL_WRITER);
    // The kind is checked only at this entry point; the helper goes ahead without looking at it.
    if (w->kind != ION_WRITER_KIND_TEXT && w->kind != ION_WRITER_KIND_BINARY) {
        return fail(ION_ERR_INVALID_ARG);
    }
    return _ion_writer_write_one_value_helper(w, r);
}

// The walk begins by advancing the reader, so a value it already stands on is passed over. From
// inside a container, it copies the remaining siblings and stops at that container's end.
ion_error_code _ion_writer_write_all_values_helper(_ion_writer* w, _ion_reader* r) {
    return copy_until_level_ends(w, r, 0);
}

ion_error_code ion_writer_write_all_values(_ion_writer* w, _ion_reader* r) {
    if (w == nullptr || r == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (w->kind != ION_WRITER_KIND_TEXT && w->kind != ION_WRITER_KIND_BINARY) {
        return fail(ION_ERR_INVALID_ARG);
    }
    return _ion_writer_write_all_values_helper(w, r);
}

}  // extern "C"

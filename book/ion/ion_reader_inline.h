// The calls a walk makes for every value, inline for C++ callers: moving onto the next value of
// a binary container that lies whole in a fixed buffer, the binary kind's field id, and reading
// a short binary integer or symbol id. Every other case goes to the rest of the call, out of
// line, which gives the same results. C callers call the copies the library keeps.
// Included by ion_reader.h; include that instead.
#ifndef ION_READER_INLINE_H
#define ION_READER_INLINE_H

#include "ion_reader.h"
#include "ion_reader_binary_fast.h"

extern "C" {

// The rest of each inline call: the whole call, arguments checked, for every kind and case.
ion_error_code _ion_reader_next_rest(_ion_reader* reader, ION_TYPE* type);
ion_error_code _ion_reader_get_field_sid_rest(_ion_reader* reader, int32_t* sid);
ion_error_code _ion_reader_read_int64_rest(_ion_reader* reader, int64_t* value);
ion_error_code _ion_reader_read_symbol_sid_rest(_ion_reader* reader, int32_t* sid);
// The binary kind's next after its short path gave kLengthElsewhere (nothing changed since).
ion_error_code _ion_reader_binary_next_length_elsewhere(_ion_reader* reader, ION_TYPE* type);
// The text kind's next and integer read, arguments checked.
ion_error_code _ion_reader_text_next_checked(_ion_reader* reader, ION_TYPE* type);
ion_error_code _ion_reader_text_read_int64_checked(_ion_reader* reader, int64_t* value);

inline ion_error_code ion_reader_next(_ion_reader* r, ION_TYPE* type) {
    if (r != nullptr && type != nullptr) {
        if (r->kind == ION_READER_KIND_TEXT) return _ion_reader_text_next_checked(r, type);
        // Lists first: their values have no field id to pass.
        ion_binary_fast::Move moved = ion_binary_fast::kNotMoved;
        if (r->kind == ION_READER_KIND_BINARY && r->binary.fast_list_end != nullptr) {
            moved = ion_binary_fast::try_next_before<true>(r, r->binary.fast_list_end, type);
        } else if (r->kind == ION_READER_KIND_BINARY && r->binary.fast_end != nullptr) {
            moved = ion_binary_fast::try_next(r, type);
        }
        if (moved != ion_binary_fast::kNotMoved) {
            if (moved == ion_binary_fast::kMoved) return ION_OK;
            if (moved == ion_binary_fast::kLengthElsewhere) {
                return _ion_reader_binary_next_length_elsewhere(r, type);
            }
        }
    }
    return _ion_reader_next_rest(r, type);
}

inline ion_error_code ion_reader_get_field_sid(_ion_reader* r, int32_t* sid) {
    if (r != nullptr && sid != nullptr && r->kind == ION_READER_KIND_BINARY) {
        if (r->binary.in_struct) *sid = r->binary.field_sid;
        return ION_OK;
    }
    return _ion_reader_get_field_sid_rest(r, sid);
}

inline ion_error_code ion_reader_read_int64(_ion_reader* r, int64_t* value) {
    if (r != nullptr && value != nullptr) {
        if (r->kind == ION_READER_KIND_TEXT) return _ion_reader_text_read_int64_checked(r, value);
        if (r->kind == ION_READER_KIND_BINARY && ion_binary_fast::try_read_int64(r, value)) {
            return ION_OK;
        }
    }
    return _ion_reader_read_int64_rest(r, value);
}

inline ion_error_code ion_reader_read_symbol_sid(_ion_reader* r, int32_t* sid) {
    if (r != nullptr && sid != nullptr && r->kind == ION_READER_KIND_BINARY &&
        ion_binary_fast::try_read_symbol_sid(r, sid)) {
        return ION_OK;
    }
    return _ion_reader_read_symbol_sid_rest(r, sid);
}

}  // extern "C"

#endif

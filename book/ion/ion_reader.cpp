// The reader interface: options, opening over buffers and streams, resetting, closing, the
// temporary pool of handed-out texts, positions, and dispatch to the reader kind.
#include "ion_reader.h"

#include <climits>
#include <cstring>

#include "ion_alloc.h"
#include "ion_helpers.h"
#include "ion_reader_binary.h"
#include "ion_reader_binary_fast.h"
#include "ion_reader_text.h"
#include "ion_reader_text_dispatch.h"
#include "ion_reader_text_fast.h"

namespace {

// Four bytes is the length of the binary version marker, which is as much as the choice of kind
// needs. It also sizes the callers' arrays, so the peek can't write past their end.
constexpr int32_t kPeekBytes = 4;

// False, like is_text, while the kind is still opening. Dispatch therefore tests one kind, then
// the other, and reports a state error when neither holds, instead of treating "not text" as
// binary.
bool is_binary(const _ion_reader* r) {
    return r->kind == ION_READER_KIND_BINARY;
}

bool is_text(const _ion_reader* r) {
    return r->kind == ION_READER_KIND_TEXT;
}

// Every operation goes to the reader's kind; any other kind (one still opening) is a state
// error.
ion_error_code wrong_kind() {
    return ion::fail(ION_ERR_INVALID_STATE);
}

// Zero stands for "not set", so a caller can't ask for a zero: it becomes the default. A negative
// value passes through unchanged and is left for the validation to refuse.
void apply_default(int32_t* field, int32_t value) {
    if (*field == 0) *field = value;
}

// Reads up to four bytes to choose the kind and puts them back, leaving the stream unmoved.
ion_error_code peek_first_bytes(_ion_stream* stream, char* bytes, int32_t* count) {
    *count = 0;
    // Input shorter than four bytes is no error: the loop ends early and count tells how many
    // bytes are valid, 0 for an empty stream.
    while (*count < kPeekBytes) {
        int32_t b = 0;
        ion_error_code err = ion_stream_read_byte(stream, &b);
        if (err != ION_OK) return err;
        // A negative value is the end of the input, not a byte. It must not be stored, or it would
        // be put back into the stream below as data.
        if (b < 0) break;
        bytes[(*count)++] = static_cast<char>(b);
    }
    // Last byte first, because the stream gives back the most recently unread byte first. After
    // reading A, B, C, putting back C, B, A makes the next read return A again.
    for (int32_t i = *count - 1; i >= 0; i--) {
        // The cast undoes the sign of plain char: a byte 0xE0 held as -32 goes back as 224, where
        // a plain widening would hand over a negative number.
        ion_error_code err = ion_stream_unread_byte(stream, static_cast<uint8_t>(bytes[i]));
        if (err != ION_OK) return err;
    }
    return ION_OK;
}

// The last step shared by the opening calls. It takes over r: on failure the reader and whatever
// it owns are closed here, so the caller must not touch r again, and *out is written on success
// alone.
ion_error_code finish_open(_ion_reader* r, const char* first, int32_t count, _ion_reader** out) {
    ion_error_code err = _ion_reader_initialize(r, first, count);
    if (err != ION_OK) {
        _ion_reader_close_helper(r);
        return err;
    }
    *out = r;
    return ION_OK;
}

// The cached integer belongs to the place the reader is leaving, so it is dropped wherever the
// reader jumps, on a stream reset and on a seek. Otherwise a later integer read could answer from
// the old place.
void clear_int_cache(_ion_reader* r) {
    r->int_cache_is_big = 0;
    r->int_cache_value = 0;
}

ion_error_code reset_stream_common(_ion_reader* r, void* state, ion_stream_handler handler,
                                   _ion_stream** fresh) {
    // A handler stream the reader opened is kept, pages and all, for the new handler unless it
    // holds many pages; any other stream it opened is closed here; a caller's stays the caller's.
    _ion_stream* kept = r->owns_stream ? r->stream : nullptr;
    // kept is set to null once closed, because the rest of the function uses it to tell whether to
    // reset the old stream or open a new one.
    if (kept != nullptr && !_ion_stream_is_reusable_handler_in(kept)) {
        ion_stream_close(kept);
        kept = nullptr;
    }
    // The pointer and the ownership flag are dropped together. kept is now the one reference to a
    // reusable stream, so closing the reader after a failure below can't close that stream a
    // second time.
    r->stream = nullptr;
    r->owns_stream = 0;
    // From here on the reader stands at the top level of no stream, so that a failure below
    // leaves nothing pointing into the stream just closed or the caller's old buffer: the next
    // call fails instead of reading there.
    r->text.quick = 0;
    r->at_end = 0;
    r->depth = 0;
    r->pending_utf8 = 0;
    clear_int_cache(r);
    if (is_text(r)) _ion_reader_text_reset_reader(r);
    // The third argument is the end of the readable range, and the largest value sets no practical
    // limit. Unlike the text kind, the binary kind is not reset again here once the new stream is
    // in place; the form with a length does that itself, to set its own end.
    if (is_binary(r)) _ion_reader_binary_reset(r, ION_BINARY_TOP_LEVEL_TID, INT64_MAX);
    // Texts handed out from the old stream end here, together with the pool that holds them.
    ion_error_code err = _ion_reader_reset_temp_pool(r);
    if (err == ION_OK) {
        // Has to run while current_symtab still points at the old table, since it compares that
        // table's owner with the one it frees.
        _ion_reader_reset_local_symbol_table(r);
        err = kept != nullptr ? _ion_stream_reset_handler_in(kept, handler, state)
                              : ion_stream_open_handler_in(handler, state, fresh);
    }
    if (err != ION_OK) {
        // The reader no longer points at the kept stream, so nothing else would close it if this
        // return left it open.
        if (kept != nullptr) ion_stream_close(kept);
        return err;
    }
    if (kept != nullptr) *fresh = kept;
    r->stream = *fresh;
    // Set even if the previous stream was the caller's: the new one was opened or reused here, so
    // the reader must close it.
    r->owns_stream = 1;
    // Symbols declared in the old stream don't carry over; the new stream starts from the system
    // table and declares its own.
    r->current_symtab = r->catalog != nullptr ? r->catalog->system_symbol_table : nullptr;
    // The text kind's scanner takes the new stream, at its start.
    if (is_text(r)) _ion_reader_text_reset_reader(r);
    return ION_OK;
}

}  // namespace

// C callers see no inline definitions: taking the inline calls' addresses keeps out-of-line
// copies of them in the library for those callers to link to.
[[gnu::used]] static void* const kOutOfLineCalls[] = {
    reinterpret_cast<void*>(&ion_reader_next), reinterpret_cast<void*>(&ion_reader_get_field_sid),
    reinterpret_cast<void*>(&ion_reader_read_int64),
    reinterpret_cast<void*>(&ion_reader_read_symbol_sid)};

extern "C" {

// Options.

ion_error_code _ion_reader_initialize_option_defaults(_ion_reader_options* o) {
    // The defaults pass the validation together: for instance the last two sizes come out as 16384
    // and 32768, which keeps the second at least as large as the first.
    apply_default(&o->reserved_count_1, 10);
    apply_default(&o->reserved_count_2, 10);
    apply_default(&o->max_annotation_count, 10);
    apply_default(&o->annotation_buffer_size, 0x4000);
    apply_default(&o->field_name_buffer_size, 0x4000);
    apply_default(&o->value_buffer_size, 0x4000);
    apply_default(&o->reserved_size_1, 0x4000);
    apply_default(&o->reserved_size_2, 0x8000);
    return ION_OK;
}

// Expects the defaults to be filled in already, so a plain zero has become a usable value by now.
// The fields are also checked against each other: a caller who sets reserved_size_1 to 40000 and
// leaves reserved_size_2 at zero gets 32768 for the second and is refused.
ion_error_code _ion_reader_validate_options(_ion_reader_options* o) {
    bool bad = o->reserved_count_1 < 0 || o->reserved_count_2 < 2 || o->max_annotation_count < 1 ||
               o->annotation_buffer_size < 0 || o->field_name_buffer_size < 32 ||
               o->value_buffer_size < 0 || o->reserved_size_1 < 32 || o->reserved_size_2 < 32 ||
               o->reserved_size_2 < o->reserved_size_1;
    return bad ? ion::fail(ION_ERR_INVALID_ARG) : ION_OK;
}

// The options are copied into the reader, so the caller's struct may go away afterwards. The
// catalog pointer inside is copied as a pointer, so that catalog must outlive the reader.
ion_error_code _ion_reader_set_options(_ion_reader* r, _ion_reader_options* options) {
    if (options != nullptr) {
        r->options = *options;
    } else {
        // No options means all fields zero, which the next step turns into the defaults.
        std::memset(&r->options, 0, sizeof(r->options));
    }
    _ion_reader_initialize_option_defaults(&r->options);
    return _ion_reader_validate_options(&r->options);
}

// Opening and closing.

ion_error_code _ion_reader_make_new_reader(_ion_reader_options* options, _ion_reader** out) {
    // The reader is itself an allocation owner, so it is released with _ion_free_owner and can
    // later own the catalog it opens. The code relies on the block coming zeroed: the pool reset
    // reads temp_pool, and closing reads the stream and local_symtab_owner, before anything has
    // set them.
    auto* r = static_cast<_ion_reader*>(_ion_alloc_owner(sizeof(_ion_reader)));
    if (r == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    // Until the input's kind is known both kind tests fail, so closing a half-opened reader skips
    // the kinds' own closing, which would work on state that was not set up.
    r->kind = ION_READER_KIND_OPENING;
    ion_error_code err = _ion_reader_set_options(r, options);
    if (err == ION_OK) err = _ion_reader_reset_temp_pool(r);
    if (err != ION_OK) {
        // Freeing the reader is enough here: the pool is the last thing made, and when making it
        // fails the reader holds none. There is no stream yet either.
        _ion_free_owner(r);
        return err;
    }
    *out = r;
    return ION_OK;
}

// Finishes a reader whose stream is already set. The first bytes serve to choose the kind and are
// not consumed: the kind's open reads them again from the stream.
ion_error_code _ion_reader_initialize(_ion_reader* r, const char* first_bytes, int32_t count) {
    _ion_symbol_table* system = nullptr;
    ion_error_code err = _ion_symbol_table_get_system_symbol_helper(&system, 1);
    if (err != ION_OK) return err;
    // A catalog from the options is borrowed. Without one the reader opens its own and names
    // itself as owner, which is why closing has no separate step for the catalog.
    if (r->options.catalog != nullptr) {
        r->catalog = r->options.catalog;
    } else {
        err = _ion_catalog_open_with_owner_helper(&r->catalog, r);
        if (err != ION_OK) return err;
    }
    // Sets decimal arithmetic to the 128-bit format: 34 digits and no traps, so a problem shows up
    // as a status flag in the context and not as a signal.
    decContextDefault(&r->decimal_context, DEC_INIT_DECQUAD);
    // The system table is in force until the input declares a local one or the caller sets
    // another.
    r->current_symtab = system;
    r->depth = 0;
    // Text is the fallback: input that does not start with the version marker, empty input
    // included, is opened as text. Nothing checks here that it looks like text.
    if (!ion_helper_is_ion_version_marker(first_bytes, count)) {
        // The kind is set before its open runs, here and for binary below, so that if the open
        // fails, the close in finish_open also runs that kind's closing.
        r->kind = ION_READER_KIND_TEXT;
        return _ion_reader_text_open(r);
    }
    r->kind = ION_READER_KIND_BINARY;
    return _ion_reader_binary_open(r);
}

// Leaves the checks of out, buffer and length to the public form; a direct caller must pass valid
// ones.
ion_error_code _ion_reader_open_buffer_helper(_ion_reader** out, const char* buffer, int32_t length,
                                              _ion_reader_options* options) {
    _ion_reader* r = nullptr;
    ion_error_code err = _ion_reader_make_new_reader(options, &r);
    if (err != ION_OK) return err;
    // The length goes in twice, as the size of the buffer and as the number of bytes filled, and
    // the 1 marks it read-only. That is why casting away const is acceptable here: the stream
    // takes a writable pointer but is told not to write.
    err = ion_stream_open_buffer(reinterpret_cast<uint8_t*>(const_cast<char*>(buffer)), length,
                                 length, 1, &r->stream);
    if (err != ION_OK) {
        // owns_stream is still 0 at this point, so the close frees the reader without touching a
        // stream that did not open.
        _ion_reader_close_helper(r);
        return err;
    }
    // Set directly after the open succeeds, so that a failure in any later step closes the stream
    // along with the reader.
    r->owns_stream = 1;
    // No peek is needed: the start of the buffer is at hand. The full length goes along, so a
    // buffer shorter than the marker is seen as such.
    return finish_open(r, buffer, length, out);
}

ion_error_code ion_reader_open_buffer(_ion_reader** out, const char* buffer, int32_t length,
                                      _ion_reader_options* options) {
    if (out == nullptr || buffer == nullptr || length < 0) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_open_buffer_helper(out, buffer, length, options);
}

// The handler may be called during opening, since the peek has to pull in the first bytes to
// choose the kind.
ion_error_code _ion_reader_open_stream_helper(_ion_reader** out, void* handler_state,
                                              ion_stream_handler handler,
                                              _ion_reader_options* options) {
    _ion_reader* r = nullptr;
    ion_error_code err = _ion_reader_make_new_reader(options, &r);
    if (err != ION_OK) return err;
    err = ion_stream_open_handler_in(handler, handler_state, &r->stream);
    if (err != ION_OK) {
        _ion_reader_close_helper(r);
        return err;
    }
    r->owns_stream = 1;
    char first[kPeekBytes];
    int32_t count = 0;
    // The peek puts the bytes back, so the kind's open still finds the version marker or the first
    // text character at the start.
    err = peek_first_bytes(r->stream, first, &count);
    if (err != ION_OK) {
        _ion_reader_close_helper(r);
        return err;
    }
    return finish_open(r, first, count, out);
}

ion_error_code ion_reader_open_stream(_ion_reader** out, void* handler_state,
                                      ion_stream_handler handler, _ion_reader_options* options) {
    if (out == nullptr || handler == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_open_stream_helper(out, handler_state, handler, options);
}

// Opens like the form above, but the caller names the kind, so no bytes are pulled from the
// handler for choosing it and the stream's real first bytes are not compared with the choice.
ion_error_code _ion_reader_open_stream_helper_of_type(_ion_reader** out, void* handler_state,
                                                      ion_stream_handler handler,
                                                      _ion_reader_options* options,
                                                      int is_binary_input) {
    _ion_reader* r = nullptr;
    ion_error_code err = _ion_reader_make_new_reader(options, &r);
    if (err != ION_OK) return err;
    err = ion_stream_open_handler_in(handler, handler_state, &r->stream);
    if (err != ION_OK) {
        _ion_reader_close_helper(r);
        return err;
    }
    r->owns_stream = 1;
    const char* marker = reinterpret_cast<const char*>(ION_VERSION_MARKER);
    // The named kind is passed on as made-up first bytes: the real marker with its four bytes for
    // binary, nothing with a count of 0 for text. _ion_reader_initialize then decides in one way
    // for all openings.
    return finish_open(r, is_binary_input ? marker : "", is_binary_input ? kPeekBytes : 0, out);
}

ion_error_code ion_reader_open_stream_of_type(_ion_reader** out, void* handler_state,
                                              ion_stream_handler handler,
                                              _ion_reader_options* options, int is_binary_input) {
    if (out == nullptr || handler == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_open_stream_helper_of_type(out, handler_state, handler, options,
                                                  is_binary_input);
}

// Reads from a stream the caller opened and keeps. Closing the reader leaves that stream open, so
// the caller closes it, after the reader is done with it.
ion_error_code ion_reader_open(_ion_reader** out, _ion_stream* stream,
                               _ion_reader_options* options) {
    if (out == nullptr || stream == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    _ion_reader* r = nullptr;
    ion_error_code err = _ion_reader_make_new_reader(options, &r);
    if (err != ION_OK) return err;
    r->stream = stream;
    // With the flag at 0 the failure paths below free the reader alone and leave the caller's
    // stream open.
    r->owns_stream = 0;
    char first[kPeekBytes];
    int32_t count = 0;
    err = peek_first_bytes(stream, first, &count);
    if (err != ION_OK) {
        _ion_reader_close_helper(r);
        return err;
    }
    return finish_open(r, first, count, out);
}

// Takes finished readers and half-opened ones, so the kind's closing and the stream's depend on
// how far the opening got. The kind closes first, while the stream and the pool still exist.
// Results of the single steps are dropped and ION_OK is returned.
ion_error_code _ion_reader_close_helper(_ion_reader* r) {
    if (is_binary(r)) _ion_reader_binary_close(r);
    if (is_text(r)) _ion_reader_text_close(r);
    if (r->owns_stream && r->stream != nullptr) ion_stream_close(r->stream);
    r->stream = nullptr;
    _ion_free_owner(r->temp_pool);
    r->temp_pool = nullptr;
    // Before the reader is freed, because it reads the catalog and the current table through r.
    _ion_reader_reset_local_symbol_table(r);
    // Last, since r is gone afterwards, and with it whatever was allocated with the reader as
    // owner.
    _ion_free_owner(r);
    return ION_OK;
}

// The caller's pointer is not cleared, so it must not be used or closed again.
ion_error_code ion_reader_close(_ion_reader* r) {
    if (r == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_close_helper(r);
}

// Resetting.

ion_error_code _ion_reader_reset_stream_helper(_ion_reader* r, void* state,
                                               ion_stream_handler handler) {
    _ion_stream* fresh = nullptr;
    ion_error_code err = reset_stream_common(r, state, handler, &fresh);
    if (err != ION_OK) return err;
    // The reader already stands at the new stream's top level: the peek only checks its kind.
    char first[kPeekBytes];
    int32_t count = 0;
    err = peek_first_bytes(fresh, first, &count);
    if (err != ION_OK) return err;
    bool binary_input = ion_helper_is_ion_version_marker(first, count);
    // A reader keeps its kind for life. A binary reader reset onto text is refused, and so is one
    // reset onto an empty stream, since no marker counts as text. The new stream is already in
    // place and owned when this error is returned.
    if (binary_input != is_binary(r)) return ion::fail(ION_ERR_INVALID_STATE);
    return ION_OK;
}

// Takes a pointer to the reader pointer but does not replace it: the same reader is reused.
ion_error_code ion_reader_reset_stream(_ion_reader** reader, void* state,
                                       ion_stream_handler handler) {
    if (reader == nullptr || *reader == nullptr || handler == nullptr) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    return _ion_reader_reset_stream_helper(*reader, state, handler);
}

// Unlike the form without a length, this one does not peek, so a stream of the other kind is not
// noticed here. The length matters for binary alone; text reads to the end of its stream.
ion_error_code _ion_reader_reset_stream_with_length_helper(_ion_reader* r, void* state,
                                                           ion_stream_handler handler,
                                                           int64_t length) {
    _ion_stream* fresh = nullptr;
    ion_error_code err = reset_stream_common(r, state, handler, &fresh);
    if (err != ION_OK) return err;
    if (is_text(r)) return ION_OK;
    if (!is_binary(r)) return wrong_kind();
    // The new stream starts at 0, so the length is also the end position: 500 makes byte 500 the
    // end. Any negative length is passed on as -1, for no given end.
    return _ion_reader_binary_reset(r, ION_BINARY_TOP_LEVEL_TID, length < 0 ? -1 : length);
}

ion_error_code ion_reader_reset_stream_with_length(_ion_reader** reader, void* state,
                                                   ion_stream_handler handler, int64_t length) {
    if (reader == nullptr || *reader == nullptr || handler == nullptr) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    return _ion_reader_reset_stream_with_length_helper(*reader, state, handler, length);
}

// Owners of handed-out texts and of the input's local symbol table.

ion_error_code _ion_reader_reset_temp_pool(_ion_reader* r) {
    // Ends the life of the texts handed out so far and starts an empty pool. This happens on a
    // stream reset, on a seek, and on a move to the next value at the top level, so callers must
    // copy what they want to keep beyond that.
    if (r->temp_pool != nullptr) _ion_free_owner(r->temp_pool);
    // The owner's block is just big enough for one pointer, which leads back to the reader.
    r->temp_pool = _ion_alloc_owner(sizeof(void*));
    // The old pool is gone by now and the field is null, so a later call simply tries to make a
    // new one.
    if (r->temp_pool == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    *static_cast<_ion_reader**>(r->temp_pool) = r;
    return ION_OK;
}

ion_error_code _ion_reader_reset_local_symbol_table(_ion_reader* r) {
    if (r->local_symtab_owner != nullptr) {
        // If the table in force lives in the owner about to be freed, the reader first falls back
        // to the system table, or current_symtab would point into freed memory. A table with
        // another owner, such as one set by the caller, stays in force.
        if (r->catalog != nullptr && r->current_symtab != nullptr &&
            r->current_symtab->owner == r->local_symtab_owner) {
            r->current_symtab = r->catalog->system_symbol_table;
        }
        _ion_free_owner(r->local_symtab_owner);
        // Cleared so that a second call, for instance on closing after a reset, finds nothing to
        // free.
        r->local_symtab_owner = nullptr;
    }
    return ION_OK;
}

// The reader holds at most one local table owner, so asking for a new one frees the old owner and
// the table in it. Anything still needed from the old table has to be taken out before this call.
ion_error_code _ion_reader_get_new_local_symbol_table_owner(_ion_reader* r, void** owner) {
    _ion_reader_reset_local_symbol_table(r);
    r->local_symtab_owner = _ion_alloc_owner(sizeof(void*));
    if (r->local_symtab_owner == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    *owner = r->local_symtab_owner;
    return ION_OK;
}

// Moving.

ion_error_code _ion_reader_next_helper(_ion_reader* r, ION_TYPE* type) {
    if (!is_binary(r) && !is_text(r)) return wrong_kind();
    // A reset that failed before its stream opened left none.
    if (r->stream == nullptr) return ion::fail(ION_ERR_INVALID_STATE);
    // Between top-level values nothing handed out needs to live on, so the pool is emptied there.
    // Inside a container it is left alone: texts from earlier fields stay valid until the reader
    // is back at depth 0 and moves, and memory grows with them until then.
    if (r->depth == 0) {
        ion_error_code err = _ion_reader_reset_temp_pool(r);
        if (err != ION_OK) return err;
    }
    if (is_text(r)) return _ion_reader_text_next(r, type);
    return _ion_reader_binary_next(r, type);
}

// Kept out of line so the common cases of the public calls stay small. The full path may put
// a token back or load a symbol table through the public calls: the text kind's quick paths
// wait until the next call has checked where the reader stands.
[[gnu::noinline]] static ion_error_code next_full(_ion_reader* r, ION_TYPE* type) {
    // The type is collected in a local, so that on an error the caller's variable keeps its old
    // value.
    ION_TYPE t = tid_none;
    ion_error_code err = _ion_reader_next_helper(r, &t);
    r->text.quick = 0;
    if (err != ION_OK) return err;
    *type = t;
    return ION_OK;
}

[[gnu::noinline]] static ion_error_code read_int64_full(_ion_reader* r, int64_t* value) {
    return _ion_reader_read_int64_helper(r, value);
}

// The text kind's scan of the next token, out of line so that the cases without one need no
// frame.
[[gnu::noinline]] static ion_error_code text_next_scan(_ion_reader* r, ION_TYPE* type) {
    // The paths below run from narrow to general: a shortcut for one shape, then the quick scan,
    // then the full path. One that returns false hands the same reader to the next, so it must not
    // have half taken a token by then.
    if (ion_text_fast::try_next_scan(r, type)) return ION_OK;
    return next_full(r, type);
}

// A struct's field, its name's quote `lead` bytes on: without the general scan.
[[gnu::noinline]] static ion_error_code text_next_struct_field(_ion_reader* r, ION_TYPE* type,
                                                               int lead) {
    if (ion_text_fast::next_struct_field(r, type, lead)) return ION_OK;
    return text_next_scan(r, type);
}

// A struct's first field, when a container: without the scan.
[[gnu::noinline]] static ion_error_code text_next_field(_ion_reader* r, ION_TYPE* type) {
    if (ion_text_fast::open_field_container(r, type)) return ION_OK;
    // Set when the container shortcut misses, before the field is read the ordinary way.
    r->text.first_field_skips = ion_text_fast::kFirstFieldSkips;
    return text_next_struct_field(r, type, 1);
}

// A list's item, `lead` bytes on, when not an integer: a container without the scan.
[[gnu::noinline]] static ion_error_code text_next_list_other(_ion_reader* r, ION_TYPE* type,
                                                             int lead) {
    if (ion_text_fast::next_list_container(r, type, lead)) return ION_OK;
    return text_next_scan(r, type);
}

// A list's item after a comma, or where a value comes next, when an integer: without the scan.
[[gnu::noinline]] static ion_error_code text_next_list_item(_ion_reader* r, ION_TYPE* type) {
    // The 1 steps over one byte to the item: in ",7" it leads from the comma to the 7. On a miss
    // the same lead is passed on, so that the container check looks at the same byte.
    if (ion_text_fast::next_list_int(r, type, 1)) return ION_OK;
    return text_next_list_other(r, type, 1);
}
// The counterpart with a lead of 0: the item begins right where the scanner stands, with no byte
// to step over.
[[gnu::noinline]] static ion_error_code text_next_list_first(_ion_reader* r, ION_TYPE* type) {
    if (ion_text_fast::next_list_int(r, type, 0)) return ION_OK;
    return text_next_list_other(r, type, 0);
}

// The text kind's next where its quick paths may run: the common cases inline, the rest
// passed on without a frame.
static inline ion_error_code text_next_quick(_ion_reader* r, ION_TYPE* type) {
    // try_next either finishes the move itself or names the narrowest path that may still succeed,
    // so that the work of telling the cases apart is not done twice.
    switch (ion_text_fast::try_next(r, type)) {
        case ion_text_fast::Next::kMoved:
            return ION_OK;
        case ion_text_fast::Next::kScan:
            return text_next_scan(r, type);
        case ion_text_fast::Next::kField:
            return text_next_field(r, type);
        case ion_text_fast::Next::kFirstName:
            return text_next_struct_field(r, type, 1);
        case ion_text_fast::Next::kListItem:
            return text_next_list_item(r, type);
        case ion_text_fast::Next::kListFirst:
            return text_next_list_first(r, type);
        case ion_text_fast::Next::kField2:
            // The name's quote is two bytes on here, the distance it has in ", \"b\"" counted from
            // the comma, against one byte in ",\"b\"".
            return text_next_struct_field(r, type, 2);
        // Goes to the full path after the switch. Without a default label, a compiler that warns
        // about unhandled enumerators will point here when a new case is added.
        case ion_text_fast::Next::kFull:
            break;
    }
    return next_full(r, type);
}

// The text kind with its quick flag clear: where the reader stands is checked, and the flag
// set when the quick paths may run.
[[gnu::noinline]] static ion_error_code text_next_check(_ion_reader* r, ION_TYPE* type) {
    if (!ion_text_fast::allows_quick(r)) return next_full(r, type);
    // Stays set across calls, so later moves skip this check. Code that moves the reader or its
    // stream in another way must clear it, as the full path, a stream reset and a seek do.
    r->text.quick = 1;
    return text_next_quick(r, type);
}

// The text kind apart, so that its calls pass straight through the public form and the other
// kind's common case keeps its own registers.
ion_error_code _ion_reader_text_next_checked(_ion_reader* r, ION_TYPE* type) {
    if (r->text.quick) return text_next_quick(r, type);
    return text_next_check(r, type);
}

// The binary kind's values whose length is not in the descriptor's nibble.
ion_error_code _ion_reader_binary_next_length_elsewhere(_ion_reader* r, ION_TYPE* type) {
    // In binary Ion a descriptor 0x83 is a string of three bytes, with the length in the low
    // nibble, while 0x8E says that the length follows in bytes of its own. The second form is
    // handled here.
    if (ion_binary_fast::next_length_elsewhere(r, type)) return ION_OK;
    return next_full(r, type);
}

// The binary kind's input read in windows (or where the walk by pointer does not apply), after
// its short path of next gave moved.
[[gnu::noinline]] static ion_error_code binary_next_in_window(_ion_reader* r, ION_TYPE* type,
                                                              ion_binary_fast::Move moved) {
    // The second attempt runs just for the outcome that the length lies elsewhere. Any other
    // outcome that did not move the reader goes straight to the full path.
    if (moved == ion_binary_fast::kLengthElsewhere &&
        ion_binary_fast::window_next_length_elsewhere(r, type)) {
        return ION_OK;
    }
    return next_full(r, type);
}

// Sends a move to the quickest path that fits the reader. The arguments are checked once here, and
// the paths below rely on it.
ion_error_code _ion_reader_next_rest(_ion_reader* r, ION_TYPE* type) {
    if (r == nullptr || type == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (r->kind == ION_READER_KIND_TEXT) return _ion_reader_text_next_checked(r, type);
    // The binary kind's short paths run inside containers only, which need no pool reset.
    if (r->kind == ION_READER_KIND_BINARY) {
        // Without a fast end there is no run of memory to walk by pointer, so the variant that
        // works within the stream's current window is used.
        if (r->binary.fast_end == nullptr) {
            ion_binary_fast::Move moved = ion_binary_fast::try_next_in_window(r, type);
            if (moved == ion_binary_fast::kMoved) return ION_OK;
            return binary_next_in_window(r, type, moved);
        }
        ion_binary_fast::Move moved = ion_binary_fast::try_next(r, type);
        if (moved == ion_binary_fast::kMoved) return ION_OK;
        if (moved == ion_binary_fast::kLengthElsewhere) {
            return _ion_reader_binary_next_length_elsewhere(r, type);
        }
    }
    // Also reached by a reader whose kind is neither text nor binary; the helper behind it turns
    // that into a state error.
    return next_full(r, type);
}

ion_error_code _ion_reader_step_in_helper(_ion_reader* r) {
    if (!is_binary(r) && !is_text(r)) return wrong_kind();
    ion_error_code err = is_text(r) ? _ion_reader_text_step_in(r) : _ion_reader_binary_step_in(r);
    // Counted after the kind has stepped in, so a refused step leaves the depth right. The depth
    // decides whether the next move empties the pool of texts.
    if (err == ION_OK) r->depth++;
    return err;
}

// Out of line, so that the text kind's common case needs no frame.
[[gnu::noinline]] static ion_error_code step_in_full(_ion_reader* r) {
    return _ion_reader_step_in_helper(r);
}

ion_error_code ion_reader_step_in(_ion_reader* r) {
    if (r == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // A successful quick step returns without passing the helper's depth++, so the quick path has
    // to keep the depth itself. The same holds for stepping out below.
    if (r->kind == ION_READER_KIND_TEXT && ion_text_fast::try_step_in(r)) return ION_OK;
    return step_in_full(r);
}

ion_error_code _ion_reader_step_out_helper(_ion_reader* r) {
    if (!is_binary(r) && !is_text(r)) return wrong_kind();
    ion_error_code err = is_text(r) ? _ion_reader_text_step_out(r) : _ion_reader_binary_step_out(r);
    // Both changes wait for success. at_end described the inner container, so it is cleared: the
    // parent may have more values after the one just left. Depth 0 is not tested here; refusing to
    // leave the top level is up to the kind's own step out.
    if (err == ION_OK) {
        r->depth--;
        r->at_end = 0;
    }
    return err;
}

// Out of line, so that the text kind's common case needs no frame.
[[gnu::noinline]] static ion_error_code step_out_full(_ion_reader* r) {
    return _ion_reader_step_out_helper(r);
}

ion_error_code ion_reader_step_out(_ion_reader* r) {
    if (r == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (r->kind == ION_READER_KIND_TEXT && ion_text_fast::try_step_out(r)) return ION_OK;
    return step_out_full(r);
}

// The depth is asked of the kind and not taken from r->depth.
ion_error_code _ion_reader_get_depth_helper(_ion_reader* r, int32_t* depth) {
    if (is_text(r)) return _ion_reader_text_get_depth(r, depth);
    if (!is_binary(r)) return wrong_kind();
    return _ion_reader_binary_get_depth(r, depth);
}

ion_error_code ion_reader_get_depth(_ion_reader* r, int32_t* depth) {
    if (r == nullptr || depth == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_get_depth_helper(r, depth);
}

// The current value: each public form checks its arguments and dispatches to the kind.

#define ION_READER_DISPATCH(helper, binary_fn, ...)                   \
    if (is_text(r)) return ion_text_dispatch::helper(r, __VA_ARGS__); \
    if (!is_binary(r)) return wrong_kind();                           \
    return binary_fn(r, __VA_ARGS__)

// The dispatch macro returns on each of its paths, so it forms the whole body of these helpers. It
// passes the same arguments in the same order to both kinds, so a text function and its binary
// counterpart must agree in their parameters. The helpers don't check for null; the public forms
// do that first.
ion_error_code _ion_reader_get_type_helper(_ion_reader* r, ION_TYPE* type) {
    ION_READER_DISPATCH(get_type, _ion_reader_binary_get_type, type);
}
ion_error_code _ion_reader_is_null_helper(_ion_reader* r, int* is_null) {
    ION_READER_DISPATCH(is_null, _ion_reader_binary_is_null, is_null);
}
ion_error_code _ion_reader_has_any_annotations_helper(_ion_reader* r, int* has) {
    ION_READER_DISPATCH(has_any, _ion_reader_binary_has_any_annotations, has);
}
ion_error_code _ion_reader_has_annotation_helper(_ion_reader* r, _ion_string* text, int* has) {
    ION_READER_DISPATCH(has_annotation, _ion_reader_binary_has_annotation, text, has);
}
ion_error_code _ion_reader_has_annotation_sid_helper(_ion_reader* r, int32_t sid, int* has) {
    ION_READER_DISPATCH(has_annotation_sid, _ion_reader_binary_has_annotation_sid, sid, has);
}
ion_error_code _ion_reader_get_annotation_count_helper(_ion_reader* r, int32_t* count) {
    ION_READER_DISPATCH(count, _ion_reader_binary_get_annotation_count, count);
}
ion_error_code _ion_reader_get_an_annotation_helper(_ion_reader* r, int32_t index,
                                                    _ion_string* out) {
    ION_READER_DISPATCH(an_annotation, _ion_reader_binary_get_an_annotation, index, out);
}
ion_error_code _ion_reader_get_annotations_helper(_ion_reader* r, _ion_string* array, int32_t max,
                                                  int32_t* count) {
    ION_READER_DISPATCH(annotations, _ion_reader_binary_get_annotations, array, max, count);
}
// Gives back a pointer to a string, which may be null when there is no name; field_name_full turns
// that into a plain result for the public call.
ion_error_code _ion_reader_get_field_name_helper(_ion_reader* r, _ion_string** out) {
    ION_READER_DISPATCH(field_name, _ion_reader_binary_get_field_name, out);
}
ion_error_code _ion_reader_get_field_sid_helper(_ion_reader* r, int32_t* sid) {
    ION_READER_DISPATCH(field_sid, _ion_reader_binary_get_field_sid, sid);
}
ion_error_code _ion_reader_read_null_helper(_ion_reader* r, ION_TYPE* type) {
    ION_READER_DISPATCH(read_null, _ion_reader_binary_read_null, type);
}
ion_error_code _ion_reader_read_bool_helper(_ion_reader* r, int* value) {
    ION_READER_DISPATCH(read_bool, _ion_reader_binary_read_bool, value);
}
ion_error_code _ion_reader_read_int32_helper(_ion_reader* r, int32_t* value) {
    ION_READER_DISPATCH(read_int32, _ion_reader_binary_read_int32, value);
}
ion_error_code _ion_reader_read_int64_helper(_ion_reader* r, int64_t* value) {
    ION_READER_DISPATCH(read_int64, _ion_reader_binary_read_int64, value);
}
ion_error_code _ion_reader_read_ion_int_helper(_ion_reader* r, _ion_int* value) {
    ION_READER_DISPATCH(read_ion_int, _ion_reader_binary_read_ion_int, value);
}
ion_error_code _ion_reader_read_double_helper(_ion_reader* r, double* value) {
    ION_READER_DISPATCH(read_double, _ion_reader_binary_read_double, value);
}
ion_error_code _ion_reader_read_decimal_helper(_ion_reader* r, decQuad* value) {
    ION_READER_DISPATCH(read_decimal, _ion_reader_binary_read_decimal, value);
}
ion_error_code _ion_reader_read_timestamp_helper(_ion_reader* r, _ion_timestamp* value) {
    ION_READER_DISPATCH(read_timestamp, _ion_reader_binary_read_timestamp, value);
}
ion_error_code _ion_reader_read_symbol_sid_helper(_ion_reader* r, int32_t* sid) {
    ION_READER_DISPATCH(read_symbol_sid, _ion_reader_binary_read_symbol_sid, sid);
}
ion_error_code _ion_reader_get_string_length_helper(_ion_reader* r, int32_t* length) {
    ION_READER_DISPATCH(string_length, _ion_reader_binary_get_string_length, length);
}
ion_error_code _ion_reader_read_string_helper(_ion_reader* r, _ion_string* value) {
    ION_READER_DISPATCH(read_string, _ion_reader_binary_read_string, value);
}
ion_error_code _ion_reader_read_partial_string_helper(_ion_reader* r, char* buffer, int32_t size,
                                                      int32_t* count) {
    // The 1 accepts a partial read, so a buffer smaller than the string is allowed and count tells
    // how much was delivered.
    ION_READER_DISPATCH(partial_string, _ion_reader_binary_read_string_bytes, 1, buffer, size,
                        count);
}
ion_error_code _ion_reader_get_lob_size_helper(_ion_reader* r, int32_t* size) {
    ION_READER_DISPATCH(lob_size, _ion_reader_binary_get_lob_size, size);
}
ion_error_code _ion_reader_read_lob_bytes_helper(_ion_reader* r, int partial, char* buffer,
                                                 int32_t size, int32_t* count) {
    ION_READER_DISPATCH(lob_bytes, _ion_reader_binary_read_lob_bytes, partial, buffer, size, count);
}

#undef ION_READER_DISPATCH

ion_error_code ion_reader_get_type(_ion_reader* r, ION_TYPE* type) {
    if (r == nullptr || type == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_get_type_helper(r, type);
}

ion_error_code ion_reader_is_null(_ion_reader* r, int* is_null) {
    if (r == nullptr || is_null == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // Tries the answer without dispatch first; a miss is not an error, the general helper then
    // decides.
    if (r->kind == ION_READER_KIND_TEXT && ion_text_fast::try_is_null(r, is_null)) return ION_OK;
    return _ion_reader_is_null_helper(r, is_null);
}

ion_error_code ion_reader_has_any_annotations(_ion_reader* r, int* has) {
    if (r == nullptr || has == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_has_any_annotations_helper(r, has);
}

ion_error_code ion_reader_has_annotation(_ion_reader* r, _ion_string* text, int* has) {
    // An empty text is refused as a bad argument, not answered with "no".
    if (r == nullptr || has == nullptr || text == nullptr || text->value == nullptr ||
        text->length <= 0) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    return _ion_reader_has_annotation_helper(r, text, has);
}

ion_error_code ion_reader_get_annotation_count(_ion_reader* r, int32_t* count) {
    if (r == nullptr || count == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_get_annotation_count_helper(r, count);
}

ion_error_code ion_reader_get_an_annotation(_ion_reader* r, int32_t index, _ion_string* out) {
    // Only a negative index is refused here. Whether the index lies below the number of
    // annotations is for the kind to decide.
    if (r == nullptr || out == nullptr || index < 0) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_get_an_annotation_helper(r, index, out);
}

ion_error_code ion_reader_get_annotations(_ion_reader* r, _ion_string* array, int32_t max,
                                          int32_t* count) {
    // A max of 0 is let through, but array must be non-null even then.
    if (r == nullptr || array == nullptr || count == nullptr || max < 0) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    return _ion_reader_get_annotations_helper(r, array, max, count);
}

ion_error_code ion_reader_get_annotation_sids(_ion_reader* r, int32_t* array, int32_t max,
                                              int32_t* count) {
    if (r == nullptr || array == nullptr || count == nullptr || max < 0) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    if (is_text(r)) return _ion_reader_text_get_annotation_sids(r, array, max, count);
    if (!is_binary(r)) return wrong_kind();
    return _ion_reader_binary_get_annotation_sids(r, array, max, count);
}

// Out of line, so that the text kind's common case needs no frame.
[[gnu::noinline]] static ion_error_code field_name_full(_ion_reader* r, _ion_string* out) {
    // The kinds hand out a pointer to a string, while the public call fills the caller's own, so
    // the result takes this detour through a local.
    _ion_string* name = nullptr;
    ion_error_code err = _ion_reader_get_field_name_helper(r, &name);
    if (err != ION_OK) return err;
    // A missing name is not an error: the caller gets a freshly initialised string and ION_OK.
    if (name == nullptr) {
        ion_string_init(out);
    } else {
        ion_string_assign(out, name);
    }
    return ION_OK;
}

// The text kind's name still in the caller's buffer, copied out of line.
[[gnu::noinline]] static ion_error_code text_field_name(_ion_reader* r, _ion_string* out) {
    if (ion_text_fast::try_field_name(r, out)) return ION_OK;
    return field_name_full(r, out);
}

ion_error_code ion_reader_get_field_name(_ion_reader* r, _ion_string* out) {
    if (r == nullptr || out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (r->kind == ION_READER_KIND_TEXT) {
        // Three attempts from cheap to general: a name the reader already owns, a name still in
        // the caller's buffer, then the full path. The order keeps the most direct case free of
        // the others' setup.
        if (ion_text_fast::try_owned_field_name(r, out)) return ION_OK;
        return text_field_name(r, out);
    }
    return field_name_full(r, out);
}

// Kept out of line so that the binary kind's common case needs no stack frame.
[[gnu::noinline]] static ion_error_code field_sid_full(_ion_reader* r, int32_t* sid) {
    return _ion_reader_get_field_sid_helper(r, sid);
}

ion_error_code _ion_reader_get_field_sid_rest(_ion_reader* r, int32_t* sid) {
    if (r == nullptr || sid == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (r->kind == ION_READER_KIND_BINARY) {
        // Outside a struct there is no field, and *sid keeps whatever the caller put there
        // although the result is ION_OK. A caller who must tell the cases apart has to set it
        // beforehand.
        if (r->binary.in_struct) *sid = r->binary.field_sid;
        return ION_OK;
    }
    return field_sid_full(r, sid);
}

ion_error_code ion_reader_get_value_offset(_ion_reader* r, int64_t* offset) {
    if (r == nullptr || offset == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (is_text(r)) return _ion_reader_text_get_value_offset(r, offset);
    if (!is_binary(r)) return wrong_kind();
    return _ion_reader_binary_get_value_offset(r, offset);
}

ion_error_code ion_reader_get_value_length(_ion_reader* r, int32_t* length) {
    if (r == nullptr || length == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (is_text(r)) return _ion_reader_text_get_value_length(r, length);
    if (!is_binary(r)) return wrong_kind();
    return _ion_reader_binary_get_value_length(r, length);
}

ion_error_code ion_reader_read_null(_ion_reader* r, ION_TYPE* type) {
    if (r == nullptr || type == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_read_null_helper(r, type);
}

ion_error_code ion_reader_read_bool(_ion_reader* r, int* value) {
    if (r == nullptr || value == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_read_bool_helper(r, value);
}

ion_error_code ion_reader_read_int32(_ion_reader* r, int32_t* value) {
    if (r == nullptr || value == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_read_int32_helper(r, value);
}

ion_error_code _ion_reader_text_read_int64_checked(_ion_reader* r, int64_t* value) {
    if (ion_text_fast::try_read_int64(r, value)) return ION_OK;
    return read_int64_full(r, value);
}

ion_error_code _ion_reader_read_int64_rest(_ion_reader* r, int64_t* value) {
    if (r == nullptr || value == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // A quick read that misses falls through to the full one below, and so does a reader of
    // neither kind, which gets its state error there.
    if (r->kind == ION_READER_KIND_BINARY) {
        if (ion_binary_fast::try_read_int64(r, value)) return ION_OK;
    } else if (r->kind == ION_READER_KIND_TEXT) {
        if (ion_text_fast::try_read_int64(r, value)) return ION_OK;
    }
    return read_int64_full(r, value);
}

// Reads the value as 64 bits and then narrows it, so there is one place that knows how to read an
// integer. *value is written on success alone.
ion_error_code ion_reader_read_int(_ion_reader* r, int* value) {
    if (r == nullptr || value == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    int64_t wide = 0;
    ion_error_code err = _ion_reader_read_int64_helper(r, &wide);
    if (err != ION_OK) return err;
    // With a 32-bit int, 2147483647 passes and 2147483648 gives an overflow error instead of
    // wrapping to a negative number. By then the value has been read from the reader.
    if (wide < INT_MIN || wide > INT_MAX) return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
    *value = static_cast<int>(wide);
    return ION_OK;
}

ion_error_code ion_reader_read_long(_ion_reader* r, long* value) {
    if (r == nullptr || value == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    int64_t wide = 0;
    ion_error_code err = _ion_reader_read_int64_helper(r, &wide);
    if (err != ION_OK) return err;
    // Where long has 64 bits this can't be true; it matters on platforms such as Windows, where
    // long has 32 bits.
    if (wide < LONG_MIN || wide > LONG_MAX) return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
    *value = static_cast<long>(wide);
    return ION_OK;
}

ion_error_code ion_reader_read_ion_int(_ion_reader* r, _ion_int* value) {
    if (r == nullptr || value == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_read_ion_int_helper(r, value);
}

// Each kind's read of a double or a decimal out of line, so that the public form sets up no
// frame for the kind it does not take.
[[gnu::noinline]] static ion_error_code text_read_double(_ion_reader* r, double* value) {
    return _ion_reader_text_read_double(r, value);
}
[[gnu::noinline]] static ion_error_code read_double_full(_ion_reader* r, double* value) {
    return _ion_reader_read_double_helper(r, value);
}

ion_error_code ion_reader_read_double(_ion_reader* r, double* value) {
    if (r == nullptr || value == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // Text goes straight to its reading function, past the dispatch. What remains is binary or a
    // reader of neither kind, and the helper's test still reports the latter as a state error.
    if (r->kind == ION_READER_KIND_TEXT) return text_read_double(r, value);
    return read_double_full(r, value);
}

[[gnu::noinline]] static ion_error_code text_read_decimal(_ion_reader* r, decQuad* value) {
    return _ion_reader_text_read_decimal(r, value);
}
[[gnu::noinline]] static ion_error_code read_decimal_full(_ion_reader* r, decQuad* value) {
    return _ion_reader_read_decimal_helper(r, value);
}

ion_error_code ion_reader_read_decimal(_ion_reader* r, decQuad* value) {
    if (r == nullptr || value == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // The same split as for doubles: text directly, the rest through the helper with its check of
    // the kind.
    if (r->kind == ION_READER_KIND_TEXT) return text_read_decimal(r, value);
    return read_decimal_full(r, value);
}

ion_error_code ion_reader_read_timestamp(_ion_reader* r, _ion_timestamp* value) {
    if (r == nullptr || value == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_read_timestamp_helper(r, value);
}

ion_error_code _ion_reader_read_symbol_sid_rest(_ion_reader* r, int32_t* sid) {
    if (r == nullptr || sid == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // Only binary has a quick path here. A miss, a text reader and a reader still opening all
    // continue to the helper.
    if (r->kind == ION_READER_KIND_BINARY && ion_binary_fast::try_read_symbol_sid(r, sid)) {
        return ION_OK;
    }
    return _ion_reader_read_symbol_sid_helper(r, sid);
}

ion_error_code ion_reader_get_string_length(_ion_reader* r, int32_t* length) {
    if (r == nullptr || length == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_get_string_length_helper(r, length);
}

// Out of line, so that the text kind's common case needs no frame.
[[gnu::noinline]] static ion_error_code read_string_full(_ion_reader* r, _ion_string* value) {
    // The kind has to be tested again, because text readers arrive here too when their quick read
    // gives up.
    if (r->kind == ION_READER_KIND_BINARY && ion_binary_fast::try_read_string(r, value)) {
        return ION_OK;
    }
    return _ion_reader_read_string_helper(r, value);
}

// A text string with escapes or line ends: read whole, without looking for a plain run again.
[[gnu::noinline]] static ion_error_code read_string_not_plain(_ion_reader* r, _ion_string* value) {
    return _ion_reader_text_read_string_not_plain(r, value);
}

// The text kind apart, so that the public form needs no frame.
[[gnu::noinline]] static ion_error_code text_read_string(_ion_reader* r, _ion_string* value) {
    // Three outcomes: read; known to need unescaping, where a second search for a plain run would
    // be wasted; or not settled, which goes to the full path after the switch.
    switch (ion_text_fast::try_read_string(r, value)) {
        case ion_text_fast::StringRead::kRead:
            return ION_OK;
        case ion_text_fast::StringRead::kNotPlain:
            return read_string_not_plain(r, value);
        case ion_text_fast::StringRead::kFull:
            break;
    }
    return read_string_full(r, value);
}

ion_error_code ion_reader_read_string(_ion_reader* r, _ion_string* value) {
    if (r == nullptr || value == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (r->kind == ION_READER_KIND_TEXT) return text_read_string(r, value);
    return read_string_full(r, value);
}

ion_error_code ion_reader_read_partial_string(_ion_reader* r, char* buffer, int32_t size,
                                              int32_t* count) {
    // As with the lob reads below, a size of 0 is allowed but a null buffer is not.
    if (r == nullptr || buffer == nullptr || count == nullptr || size < 0) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    return _ion_reader_read_partial_string_helper(r, buffer, size, count);
}

ion_error_code ion_reader_get_lob_size(_ion_reader* r, int32_t* size) {
    if (r == nullptr || size == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_get_lob_size_helper(r, size);
}

ion_error_code ion_reader_read_lob_bytes(_ion_reader* r, char* buffer, int32_t size,
                                         int32_t* count) {
    if (r == nullptr || buffer == nullptr || count == nullptr || size < 0) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    // The 0 does not accept a partial read, so the buffer should hold the whole lob;
    // ion_reader_get_lob_size gives the size needed.
    return _ion_reader_read_lob_bytes_helper(r, 0, buffer, size, count);
}

ion_error_code ion_reader_read_lob_partial_bytes(_ion_reader* r, char* buffer, int32_t size,
                                                 int32_t* count) {
    if (r == nullptr || buffer == nullptr || count == nullptr || size < 0) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    // The 1 is the one difference from the call above: the lob may be taken in pieces, and count
    // tells how many bytes this call delivered.
    return _ion_reader_read_lob_bytes_helper(r, 1, buffer, size, count);
}

ion_error_code _ion_reader_read_mixed_int_helper(_ion_reader* r) {
    // Checked here, unlike in the dispatch helpers above, because no public form stands in front
    // of this one.
    if (r == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (is_text(r)) return _ion_reader_text_read_mixed_int_helper(r);
    if (!is_binary(r)) return wrong_kind();
    return _ion_binary_read_mixed_int_helper(r);
}

// Symbol tables, catalog and positions.

ion_error_code _ion_reader_get_symbol_table_helper(_ion_reader* r, _ion_symbol_table** table) {
    *table = r->current_symtab;
    return ION_OK;
}

// The table may be the input's local one, which is freed when the reader is reset, closed or
// starts another local table. The caller must not keep the pointer beyond that.
ion_error_code ion_reader_get_symbol_table(_ion_reader* r, _ion_symbol_table** table) {
    if (r == nullptr || table == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_get_symbol_table_helper(r, table);
}

// The kind decides how the table is taken over; nothing is changed here, so an error from the kind
// is passed on as it is.
ion_error_code ion_reader_set_symbol_table(_ion_reader* r, _ion_symbol_table* table) {
    if (r == nullptr || table == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (is_text(r)) return _ion_reader_text_set_symbol_table(r, table);
    if (!is_binary(r)) return wrong_kind();
    return _ion_reader_binary_set_symbol_table(r, table);
}

ion_error_code _ion_reader_get_catalog_helper(_ion_reader* r, _ion_catalog** catalog) {
    *catalog = r->catalog;
    return ION_OK;
}

// If the options gave no catalog, this is the one the reader opened and owns, and it must not be
// used after the reader is closed.
ion_error_code ion_reader_get_catalog(_ion_reader* r, _ion_catalog** catalog) {
    if (r == nullptr || catalog == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_get_catalog_helper(r, catalog);
}

ion_error_code _ion_reader_get_position_helper(_ion_reader* r, int64_t* offset, int32_t* line,
                                               int32_t* column) {
    if (is_text(r)) return _ion_reader_text_get_position(r, offset, line, column);
    // Binary input has no lines, so both line and column are -1. The offset is where the stream
    // stands, which need not be where the current value begins; ion_reader_get_value_offset
    // answers that.
    if (!is_binary(r)) return wrong_kind();
    *offset = ion_stream_get_position(r->stream);
    *line = -1;
    *column = -1;
    return ION_OK;
}

ion_error_code ion_reader_get_position(_ion_reader* r, int64_t* offset, int32_t* line,
                                       int32_t* column) {
    // The results are checked before the reader, since even a null reader gets an answer written
    // to them.
    if (offset == nullptr || line == nullptr || column == nullptr) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    // Unlike in the other public calls, a null reader is no error here: it has no position, shown
    // as -1 in all three results.
    if (r == nullptr) {
        *offset = -1;
        *line = -1;
        *column = -1;
        return ION_OK;
    }
    return _ion_reader_get_position_helper(r, offset, line, column);
}

// Jumps to an offset that must be the start of a top-level value, since the reader forgets the
// containers it was in. Unlike a stream reset, this does not drop the local symbol table here.
ion_error_code ion_reader_seek(_ion_reader* r, int64_t offset, int32_t length) {
    if (r == nullptr || offset < 0) return ion::fail(ION_ERR_INVALID_ARG);
    if (!is_binary(r) && !is_text(r)) return wrong_kind();
    // Cleared before the stream moves, so that even after a failed seek the next call first checks
    // where the reader stands.
    r->text.quick = 0;
    ion_error_code err = ion_stream_seek(r->stream, offset);
    if (err != ION_OK) return err;
    r->at_end = 0;
    // Texts handed out before the seek end here, even if the new position lies inside the same
    // input.
    err = _ion_reader_reset_temp_pool(r);
    if (err != ION_OK) return err;
    clear_int_cache(r);
    r->depth = 0;
    // The length is not used for text, which reads on to the end of its input.
    if (is_text(r)) return _ion_reader_text_reset(r, tid_DATAGRAM);
    // The binary kind takes an end position, not a length: offset 100 with length 20 gives 120. A
    // negative length is passed on as -1, for no given end.
    return _ion_reader_binary_reset(r, ION_BINARY_TOP_LEVEL_TID, length < 0 ? -1 : offset + length);
}

}  // extern "C"

// The writer interface: options, opening over buffers and streams, the shared record,
// field names and annotations, dispatch of every value call to the writer kind, symbols
// and the symbol table, flush and close, and the temp buffer.
#include "ion_writer.h"

#include <cstdlib>
#include <cstring>

#include "ion_alloc.h"
#include "ion_helpers.h"
#include "ion_writer_binary.h"
#include "ion_writer_symbol_cache.h"
#include "ion_writer_text.h"

namespace {

using ion::fail;

// The first word of a temp pool holds its writer, so the pool is never an empty owner.
constexpr int32_t kTempPoolHeader = static_cast<int32_t>(sizeof(void*));

// A writer that is still opening has a third kind, so both this test and the binary one answer
// false for it.
bool writer_is_text(const _ion_writer* w) {
    return w->kind == ION_WRITER_KIND_TEXT;
}
bool writer_is_binary(const _ion_writer* w) {
    return w->kind == ION_WRITER_KIND_BINARY;
}

// Zero stands for "not set" in the options, so a caller cannot ask for a real zero in a field that
// goes through here: a temp_buffer_size of 0 becomes the default size.
void writer_apply_default(int32_t* field, int32_t value) {
    if (*field == 0) *field = value;
}

// Runs the text or the binary form of an operation by the writer's kind.
template <typename Text, typename Binary>
ion_error_code dispatch(_ion_writer* w, Text text, Binary binary) {
    // Reads w->kind at once, so the callers reject a null writer before they get here. The two
    // callables run before this returns, which lets callers capture their arguments by reference.
    if (writer_is_text(w)) return text();
    if (writer_is_binary(w)) return binary();
    // Reached while the kind is still ION_WRITER_KIND_OPENING, or when it holds no known kind.
    return fail(ION_ERR_INVALID_ARG);
}

// The pool is an owner of its own, apart from the writer's, so a flush can free it and start
// another while the writer lives on. On failure `out` is left untouched.
ion_error_code new_temp_pool(_ion_writer* w, void** out) {
    void* pool = _ion_alloc_owner(kTempPoolHeader);
    if (pool == nullptr) return fail(ION_ERR_NO_MEMORY);
    *static_cast<_ion_writer**>(pool) = w;
    *out = pool;
    return ION_OK;
}

ion_error_code system_table(_ion_symbol_table** out) {
    return _ion_symbol_table_get_system_symbol_helper(out, 1);
}

// A new local table over the system table, in the given owner (null: its own owner).
ion_error_code open_local_table(void* owner, _ion_symbol_table** out) {
    // The system table is passed on as the base of the new one, so it has to be fetched first; a
    // failure there makes no local table.
    _ion_symbol_table* system = nullptr;
    ion_error_code err = system_table(&system);
    if (err != ION_OK) return err;
    return _ion_symbol_table_open_helper(out, owner, system);
}

// Forgets the current table, freeing whatever the writer made for it.
void release_symbol_table(_ion_writer* w) {
    // kept_table_owner is set just for tables that use_kept_table took over. A table in the temp
    // pool ends with the pool, and a caller's table stays the caller's, so neither is freed here.
    if (w->kept_table_owner != nullptr) {
        _ion_free_owner(w->kept_table_owner);
        w->kept_table_owner = nullptr;
    }
    w->owns_symbol_table = 0;
    w->symbol_table = nullptr;
    // Cached symbols record the generation they were made under. The step marks them as belonging
    // to an earlier table even if a new table later turns up at the same address.
    w->symbol_table_generation++;
}

// A table that carries a caller's import lives in its own owner: it must survive every
// flush, since values written after a flush may use the imported ids.
ion_error_code use_kept_table(_ion_writer* w, _ion_symbol_table* table) {
    // Must come first, because it clears the very fields set below. The table passed in must not
    // be the current kept one, or this call would free it before it is stored again.
    release_symbol_table(w);
    w->symbol_table = table;
    w->symbol_table_generation++;
    w->kept_table_owner = table->owner;
    return ION_OK;
}

// Builds the local table aside and hands it to the writer once the import has worked, so a failure
// leaves the writer's current table in use.
ion_error_code import_into_new_table(_ion_writer* w, _ion_symbol_table* shared) {
    _ion_symbol_table* local = nullptr;
    ion_error_code err = open_local_table(nullptr, &local);
    if (err != ION_OK) return err;
    err = _ion_symbol_table_import_symbol_table_helper(local, shared);
    if (err != ION_OK) {
        // The table was opened with no owner given, so it has one of its own, and freeing that
        // owner releases the table with whatever the failed import put there.
        _ion_free_owner(local->owner);
        return err;
    }
    return use_kept_table(w, local);
}

// Makes the block that holds pending annotations, once per writer. The first call fixes the
// capacity; later calls return at once and ignore the capacity they pass.
ion_error_code ensure_annotation_arrays(_ion_writer* w, int32_t capacity) {
    if (w->annotations != nullptr) return ION_OK;
    void* block = nullptr;
    // Computed in 64 bits because the allocator takes an int32_t. If an _ion_string takes 16
    // bytes, a capacity of 134217728 gives 2147483648, one more than INT32_MAX, and is refused
    // instead of wrapping.
    int64_t bytes = static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(_ion_string));
    if (bytes > INT32_MAX) return fail(ION_ERR_NO_MEMORY);
    if (capacity > 0) {
        ion_error_code err =
            ion_temp_buffer_alloc(&w->temp_buffer, static_cast<int32_t>(bytes), &block);
        if (err != ION_OK) return err;
    } else {
        block = w->temp_buffer.position;  // no entries: any non-null address marks it made
    }
    w->annotations = static_cast<_ion_string*>(block);
    w->annotation_capacity = capacity;
    w->annotation_count = 0;
    return ION_OK;
}

// Sids are stored in the same block as the texts, as a packed int32_t array. An _ion_string holds
// at least a length and a pointer, so a block sized for that many texts has room for as many sids.
// The sharing is why one value cannot mix the two kinds.
int32_t* annotation_sids(_ion_writer* w) {
    return reinterpret_cast<int32_t*>(w->annotations);
}

// Field names and annotations need at least one byte, so an empty text is refused along with a
// null one.
bool is_valid_text(const _ion_string* s) {
    return s != nullptr && s->value != nullptr && s->length >= 1;
}

// Copies n bytes; up to sixteen as two words that may overlap, each read and written inside
// the n bytes, so that short names make no call.
inline void copy_bytes(uint8_t* to, const uint8_t* from, int32_t n) {
    // For n = 11 the head covers bytes 0 to 7 and the tail bytes 3 to 10. Both words are loaded
    // before either is stored, and the shared bytes 3 to 7 are written twice with the same values.
    if (n >= 8 && n <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        // The same scheme with four-byte words: for n = 5 the head covers bytes 0 to 3 and the
        // tail bytes 1 to 4.
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n > 0) {
        // Takes lengths 1 to 3 and those above 16; zero or less copies nothing.
        std::memcpy(to, from, static_cast<size_t>(n));
    }
}

// Stores a copy of the text in the next slot. The caller must have gone through
// check_annotation_room first, since the slot index is not checked here.
ion_error_code add_annotation_text(_ion_writer* w, _ion_string* text) {
    _ion_string* slot = &w->annotations[w->annotation_count];
    // Short texts are packed one after another into a fixed area inside the writer, which saves an
    // allocation. The room left is found by subtraction, so a huge length cannot overflow a sum.
    if (text->length <= ION_WRITER_ANNOTATION_TEXT_SIZE - w->annotation_text_used) {
        uint8_t* copy = w->annotation_text + w->annotation_text_used;
        copy_bytes(copy, text->value, text->length);
        w->annotation_text_used += text->length;
        slot->length = text->length;
        slot->value = copy;
    } else {
        // A text that does not fit in what is left of the fixed area goes to the temp pool. A
        // later, shorter one may still fit in the fixed area, as its used count has not moved.
        ion_error_code err = ion_string_copy_to_owner(w->temp_pool, slot, text);
        if (err != ION_OK) return err;
    }
    // Counted after the slot is filled, so a failed copy leaves the pending annotations as they
    // were.
    w->annotation_count++;
    w->annotations_type = tid_STRING;
    return ION_OK;
}

// Gate for every way of adding annotations: it checks the kind, makes the block on first use and
// checks the room for all `adding` entries at once, so a batch that is too large is refused before
// any of it is stored.
ion_error_code check_annotation_room(_ion_writer* w, ION_TYPE kind, int32_t adding) {
    // With nothing pending the old kind does not matter, and the writer may switch between texts
    // and sids.
    if (w->annotation_count > 0 && w->annotations_type != kind) return fail(ION_ERR_INVALID_STATE);
    ion_error_code err = ensure_annotation_arrays(w, ION_WRITER_DEFAULT_ANNOTATION_CAPACITY);
    if (err != ION_OK) return err;
    // Added in 64 bits so that a large `adding` cannot wrap. With a capacity of 10 and 8 pending,
    // 2 more are accepted and 3 more are refused.
    if (static_cast<int64_t>(w->annotation_count) + adding > w->annotation_capacity) {
        return fail(ION_ERR_TOO_MANY_ANNOTATIONS);
    }
    return ION_OK;
}

// Pending annotation texts live in the temp pool; a flush replaces the pool, so they move
// into the new one first.
ion_error_code move_annotations(_ion_writer* w, void* new_pool) {
    // Pending sids are plain numbers in the temp buffer, which a flush leaves in place, so there
    // is nothing to move for them.
    if (w->annotations_type != tid_STRING) return ION_OK;
    for (int32_t i = 0; i < w->annotation_count; i++) {
        _ion_string copy;
        // Each text is copied, including those held in the writer's fixed area, so after a full
        // pass every pending slot points into the new pool.
        ion_error_code err = ion_string_copy_to_owner(new_pool, &copy, &w->annotations[i]);
        if (err != ION_OK) return err;
        w->annotations[i] = copy;
    }
    return ION_OK;
}

// Looks an id up in the current table. With no table set it uses the system table through a local
// pointer, so a mere lookup does not change the writer's table.
ion_error_code writer_text_of_sid(_ion_writer* w, int32_t sid, _ion_string* out) {
    if (sid < 1) return fail(ION_ERR_INVALID_SYMBOL);
    _ion_symbol_table* table = w->symbol_table;
    if (table == nullptr) {
        ion_error_code err = system_table(&table);
        if (err != ION_OK) return err;
    }
    _ion_string* text = nullptr;
    ion_error_code err = _ion_symbol_table_find_by_sid_helper(table, sid, &text);
    if (err != ION_OK) return err;
    // An id can be found and yet have no text; that is reported as an invalid symbol, because the
    // caller asked for text.
    if (text == nullptr) return fail(ION_ERR_INVALID_SYMBOL);
    ion_string_assign(out, text);
    return ION_OK;
}

}  // namespace

extern "C" {

// ---- Temp buffers ----

ion_error_code ion_temp_buffer_init(void* owner, _ion_temp_buffer* buffer, int32_t size) {
    // A missing owner gives the null-writer code, since the owner a caller passes here is normally
    // the writer itself. The block belongs to that owner and has no release call of its own.
    if (owner == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (buffer == nullptr || size < 0) return fail(ION_ERR_INVALID_ARG);
    auto* block = static_cast<uint8_t*>(_ion_alloc_with_owner(owner, size));
    if (block == nullptr) return fail(ION_ERR_NO_MEMORY);
    buffer->base = block;
    buffer->position = block;
    buffer->end = block + size;
    return ION_OK;
}

// Hands out the next piece of the block by moving `position` forward. Single pieces cannot be
// given back; ion_temp_buffer_reset gives up all of them together.
ion_error_code ion_temp_buffer_alloc(_ion_temp_buffer* buffer, int32_t length, void** out) {
    if (buffer == nullptr || out == nullptr || length < 0) return fail(ION_ERR_INVALID_ARG);
    // Rounded so that every block stays aligned for the pointers that arrays of texts hold.
    constexpr int64_t align = static_cast<int64_t>(alignof(void*));
    // With 8-byte pointers a length of 13 becomes (13 + 7) & ~7 = 16, and 16 stays 16. The 64-bit
    // sum keeps a length near INT32_MAX from wrapping.
    int64_t rounded = (static_cast<int64_t>(length) + align - 1) & ~(align - 1);
    // A request that would use the block up exactly is refused too: with 64 bytes left, 56 is
    // granted and 64 is not. After a successful call `position` is therefore still below `end`. A
    // null position means the buffer was not set up.
    if (buffer->position == nullptr || rounded >= buffer->end - buffer->position) {
        return fail(ION_ERR_NO_MEMORY);
    }
    *out = buffer->position;
    buffer->position += rounded;
    return ION_OK;
}

// Copies the bytes as they are: they are not checked as UTF-8 and no terminator is added. The
// outputs are set only on success.
ion_error_code ion_temp_buffer_make_utf8_string(_ion_temp_buffer* buffer, const uint8_t* bytes,
                                                int32_t length, uint8_t** out,
                                                int32_t* out_length) {
    if (buffer == nullptr || out == nullptr || out_length == nullptr || length < 0 ||
        (bytes == nullptr && length > 0)) {
        return fail(ION_ERR_INVALID_ARG);
    }
    void* copy = nullptr;
    ion_error_code err = ion_temp_buffer_alloc(buffer, length, &copy);
    if (err != ION_OK) return err;
    if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
    *out = static_cast<uint8_t*>(copy);
    *out_length = length;
    return ION_OK;
}

ion_error_code ion_temp_buffer_make_string_copy(_ion_temp_buffer* buffer, _ion_string* out,
                                                _ion_string* src) {
    if (buffer == nullptr || out == nullptr || src == nullptr) return fail(ION_ERR_INVALID_ARG);
    // Done before `src` is read, so `out` and `src` must be two different records. It also leaves
    // `out` in its initial state when a later step fails.
    ion_string_init(out);
    // A null text has nothing to copy and is refused, while an empty text with a non-null pointer
    // goes through with length 0.
    if (src->value == nullptr) return fail(ION_ERR_INVALID_ARG);
    return ion_temp_buffer_make_utf8_string(buffer, src->value, src->length, &out->value,
                                            &out->length);
}

// The memory stays allocated and is handed out again from the start, so pieces given out earlier
// must no longer be in use.
ion_error_code ion_temp_buffer_reset(_ion_temp_buffer* buffer) {
    if (buffer == nullptr) return fail(ION_ERR_INVALID_ARG);
    buffer->position = buffer->base;
    return ION_OK;
}

ion_error_code ion_writer_set_temp_size(_ion_writer* w, int32_t size) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    // A smaller size is accepted but changes nothing, so the call can succeed without a new
    // buffer. A size equal to the default does get a new block.
    if (size < ION_WRITER_DEFAULT_TEMP_BUFFER_SIZE) return ION_OK;
    // Filled aside so that a failed allocation leaves the writer with its working buffer. The
    // annotation block may lie in the old buffer, and its pointer stays good because that buffer
    // is not freed.
    _ion_temp_buffer fresh{};
    ion_error_code err = ion_temp_buffer_init(w, &fresh, size);
    if (err != ION_OK) return err;
    w->temp_buffer = fresh;  // the old block stays allocated until close
    return ION_OK;
}

// ---- Opening, flushing, closing ----

ion_error_code _ion_writer_initialize_option_defaults(_ion_writer_options* o) {
    writer_apply_default(&o->reserved_2, 2);
    writer_apply_default(&o->reserved_5, 10);
    writer_apply_default(&o->reserved_6, 10);
    writer_apply_default(&o->temp_buffer_size, ION_WRITER_DEFAULT_TEMP_BUFFER_SIZE);
    writer_apply_default(&o->reserved_7, 32768);
    return ION_OK;
}

// Common path of the three open calls. The record is itself the owner of what is allocated with
// it, so one free at close ends them together. On failure the half-built writer is closed here and
// `out` is null, and the stream is left for the caller to deal with.
ion_error_code _ion_writer_open_helper(_ion_writer** out, _ion_stream* stream,
                                       _ion_writer_options* options) {
    auto* w = static_cast<_ion_writer*>(_ion_alloc_owner(sizeof(_ion_writer)));
    if (w == nullptr) return fail(ION_ERR_NO_MEMORY);
    // The close path relies on these zeros: a null pool, cache, kept table or output tells it
    // there is nothing to release.
    std::memset(w, 0, sizeof(*w));
    // Set before the first step that can fail, so a close at this stage skips the text and binary
    // close, whose state has not been set up yet.
    w->kind = ION_WRITER_KIND_OPENING;
    // Starts set so that a local table with no imports and no symbols still counts as one to
    // write; see _ion_writer_symbol_table_needs_writing.
    w->symbol_table_changed = 1;
    w->field_name_type = tid_none;
    w->annotations_type = tid_none;
    if (options != nullptr) w->options = *options;
    // Works on the writer's own copy, so the caller's options keep their zeros.
    _ion_writer_initialize_option_defaults(&w->options);
    // Sets up the decNumber context for decimal128, the format a decQuad holds, which has 34
    // digits of precision.
    decContextDefault(&w->deccontext, DEC_INIT_DECIMAL128);

    ion_error_code err = ion_temp_buffer_init(w, &w->temp_buffer, w->options.temp_buffer_size);
    if (err == ION_OK) err = new_temp_pool(w, &w->temp_pool);
    if (err == ION_OK) {
        w->output = stream;
        // Without options the writer is a text writer.
        bool binary = options != nullptr && options->binary_output != 0;
        // The kind is set before the matching initialize runs. If that fails, the close below
        // takes the same kind's close, which therefore has to cope with a partly initialised
        // writer.
        w->kind = binary ? ION_WRITER_KIND_BINARY : ION_WRITER_KIND_TEXT;
        err = binary ? _ion_writer_binary_initialize(w) : _ion_writer_text_initialize(w);
    }
    // Runs after the writer kind is initialised. The given table is not used directly: it is
    // imported into a new local one that the writer keeps across flushes.
    if (err == ION_OK && w->options.symbol_table != nullptr) {
        err = import_into_new_table(w, w->options.symbol_table);
    }
    if (err != ION_OK) {
        w->output = nullptr;  // the caller's stream is not the writer's to close
        ion_error_code close_err = _ion_writer_close_helper(w);
        *out = nullptr;
        // An error from closing takes the place of the one that made the open fail.
        return close_err != ION_OK ? close_err : err;
    }
    *out = w;
    return ION_OK;
}

ion_error_code ion_writer_open_buffer(_ion_writer** out, uint8_t* buffer, int32_t length,
                                      _ion_writer_options* options) {
    if (out == nullptr || buffer == nullptr || length < 0) return fail(ION_ERR_INVALID_ARG);
    _ion_stream* stream = nullptr;
    ion_error_code err = ion_stream_open_buffer(buffer, length, 0, 0, &stream);
    if (err != ION_OK) return err;
    err = _ion_writer_open_helper(out, stream, options);
    if (err != ION_OK) {
        // On failure the open helper has let go of the stream, so it is closed here, once.
        // Ownership passes to the writer after success, and from then on ion_writer_close closes
        // it.
        ion_stream_close(stream);
        return err;
    }
    (*out)->owns_stream = 1;
    return ION_OK;
}

// The same steps as opening over a buffer, with a stream that passes its output to the handler.
// The handler and its context are passed on without a check here.
ion_error_code ion_writer_open_stream(_ion_writer** out, ion_stream_handler handler,
                                      void* handler_context, _ion_writer_options* options) {
    if (out == nullptr) return fail(ION_ERR_INVALID_ARG);
    _ion_stream* stream = nullptr;
    ion_error_code err = ion_stream_open_handler_out(handler, handler_context, &stream);
    if (err != ION_OK) return err;
    err = _ion_writer_open_helper(out, stream, options);
    if (err != ION_OK) {
        ion_stream_close(stream);
        return err;
    }
    (*out)->owns_stream = 1;
    return ION_OK;
}

// The stream remains the caller's: owns_stream keeps its zero, so closing the writer does not
// close the stream.
ion_error_code ion_writer_open(_ion_writer** out, _ion_stream* stream,
                               _ion_writer_options* options) {
    if (out == nullptr || stream == nullptr) return fail(ION_ERR_INVALID_ARG);
    return _ion_writer_open_helper(out, stream, options);
}

// Forgets the table without freeing it, because a table marked as owned was made in the temp pool
// and ends with that pool. Kept tables and those of the caller stay in use.
void _ion_writer_drop_owned_symbol_table(_ion_writer* w) {
    if (w->owns_symbol_table) {
        w->symbol_table = nullptr;
        w->owns_symbol_table = 0;
    }
    // Stepped even when no table was dropped, so names cached before the call count as stale in
    // either case.
    w->symbol_table_generation++;
}

// Only a local table can need writing, and only if it has imports, symbols of its own, or a change
// that is not yet written.
int _ion_writer_symbol_table_needs_writing(_ion_writer* w) {
    _ion_symbol_table* t = w->symbol_table;
    if (t == nullptr) return 0;
    // The result of the type call is not looked at: should it fail without setting the type,
    // ist_EMPTY stands and the answer is no.
    ION_SYMBOL_TABLE_TYPE type = ist_EMPTY;
    _ion_symbol_table_get_type_helper(t, &type);
    if (type != ist_LOCAL) return 0;
    return t->import_list.count > 0 || t->has_local_symbols || w->symbol_table_changed;
}

// Ends a top-level run of values: it settles the output for the writer's kind and then replaces
// the temp pool, so memory from the old pool must not be used after a successful flush.
ion_error_code _ion_writer_flush_helper(_ion_writer* w, int32_t* written) {
    int64_t count = 0;
    if (writer_is_text(w)) {
        // Checked before anything changes, so a flush inside a container fails and leaves the
        // writer as it was.
        if (_ion_writer_text_has_open_container(w)) return fail(ION_ERR_INVALID_STATE);
        // For text the count is the stream's whole position, not what was added since the last
        // flush.
        count = ion_stream_get_position(w->output);
        // A table made in the temp pool ends with it.
        _ion_writer_drop_owned_symbol_table(w);
    } else if (writer_is_binary(w)) {
        if (_ion_writer_binary_has_open_container(w)) return fail(ION_ERR_INVALID_STATE);
        int64_t start = ion_stream_get_position(w->output);
        ion_error_code err = _ion_writer_binary_flush_to_output(w);
        if (err != ION_OK) return err;
        // For binary the count is what this flush put out: a position of 500 before and 620 after
        // gives 120.
        count = ion_stream_get_position(w->output) - start;
    } else {
        return fail(ION_ERR_INVALID_ARG);
    }
    // The new pool is made before the old one is freed, because pending annotation texts have to
    // be copied from one to the other.
    void* fresh = nullptr;
    ion_error_code err = new_temp_pool(w, &fresh);
    if (err == ION_OK) err = move_annotations(w, fresh);
    if (err != ION_OK) {
        if (fresh != nullptr) _ion_free_owner(fresh);
        return err;
    }
    _ion_free_owner(w->temp_pool);
    w->temp_pool = fresh;
    // The count is optional; a caller that does not need it passes null.
    if (written != nullptr) *written = static_cast<int32_t>(count);
    return ION_OK;
}

ion_error_code ion_writer_flush(_ion_writer* w, int32_t* written) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    return _ion_writer_flush_helper(w, written);
}

// Releases everything even when a step fails, so the writer is gone after this call whatever it
// returns. The result is the last error met.
ion_error_code _ion_writer_close_helper(_ion_writer* w) {
    ion_error_code result = ION_OK;
    ion_error_code err = ION_OK;
    if (writer_is_text(w)) {
        // The kind's own close comes first, while the symbol table, the temp pool and the output
        // stream still exist for it to use.
        err = _ion_writer_text_close(w);
    } else if (writer_is_binary(w)) {
        err = _ion_writer_binary_close(w);
    } else if (w->kind != ION_WRITER_KIND_OPENING) {
        // An unknown kind is reported, but the steps below still release the memory.
        err = fail(ION_ERR_INVALID_ARG);
    }
    if (err != ION_OK) result = err;
    release_symbol_table(w);
    // The cache comes from malloc and belongs to no owner, so it needs its own free.
    std::free(w->symbol_cache);
    w->symbol_cache = nullptr;
    if (w->temp_pool != nullptr) {
        _ion_free_owner(w->temp_pool);
        w->temp_pool = nullptr;
    }
    // The stream is closed after the kind's close, which may still have output for it. An error
    // here replaces an earlier one.
    if (w->owns_stream && w->output != nullptr) {
        err = ion_stream_close(w->output);
        if (err != ION_OK) result = err;
    }
    // Frees the record together with the temp buffers allocated under it, so it has to be the last
    // use of w.
    _ion_free_owner(w);
    return result;
}

ion_error_code ion_writer_close(_ion_writer* w) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    return _ion_writer_close_helper(w);
}

// ---- Symbols, catalog, depth ----

ion_error_code ion_writer_set_catalog(_ion_writer* w, _ion_catalog* catalog) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    w->catalog = catalog;
    return ION_OK;
}

ion_error_code ion_writer_get_catalog(_ion_writer* w, _ion_catalog** out) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (out == nullptr) return fail(ION_ERR_INVALID_ARG);
    *out = w->catalog;
    return ION_OK;
}

// Gives back the current table, and makes the system table current if there is none. The writer
// does not own it, and a later new symbol replaces it with a local table.
ion_error_code _ion_writer_get_symbol_table_helper(_ion_writer* w, _ion_symbol_table** out) {
    if (w->symbol_table == nullptr) {
        ion_error_code err = system_table(&w->symbol_table);
        if (err != ION_OK) return err;
        w->owns_symbol_table = 0;
        // The current table has changed, so the generation moves as it does for any other change
        // of table.
        w->symbol_table_generation++;
    }
    *out = w->symbol_table;
    return ION_OK;
}

ion_error_code ion_writer_get_symbol_table(_ion_writer* w, _ion_symbol_table** out) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (out == nullptr) return fail(ION_ERR_INVALID_ARG);
    return _ion_writer_get_symbol_table_helper(w, out);
}

// Takes a local table as it is, and wraps a shared one in a new local table that imports it. Other
// types are refused.
ion_error_code _ion_writer_set_symbol_table_helper(_ion_writer* w, _ion_symbol_table* table) {
    ION_SYMBOL_TABLE_TYPE type = ist_EMPTY;
    ion_error_code err = _ion_symbol_table_get_type_helper(table, &type);
    if (err != ION_OK) return err;
    // This test also prevents harm: if the writer's own kept table were passed back, the release
    // below would free it before it was set again.
    if (table == w->symbol_table) return ION_OK;  // already in use, with its ownership
    if (type == ist_LOCAL) {
        // Releases the old table and steps the generation, so names cached for it are not taken
        // for names of the caller's table.
        release_symbol_table(w);
        w->symbol_table = table;  // the caller's: neither owned nor dropped at flush
        return ION_OK;
    }
    if (type != ist_SHARED) return fail(ION_ERR_INVALID_SYMBOL_TABLE);
    _ion_symbol_table* local = nullptr;
    err = open_local_table(nullptr, &local);
    if (err != ION_OK) return err;
    // Lent to the local table while the import is added, and taken away again below whether or not
    // that worked.
    local->catalog = table->catalog;
    auto* import = static_cast<_ion_import*>(_ion_collection_append(&local->import_list));
    if (import == nullptr) err = fail(ION_ERR_NO_MEMORY);
    // The name is copied into the local table's owner, so the import does not depend on the shared
    // table's memory for it.
    if (err == ION_OK) err = ion_string_copy_to_owner(local->owner, &import->name, &table->name);
    if (err == ION_OK) {
        import->version = table->version;
        import->max_id = table->max_id;
        err = _ion_symbol_table_add_import_helper(local, import, w->options.catalog);
    }
    local->catalog = nullptr;  // the local table is not held by any catalog
    // The writer still has its earlier table here, because the new one replaces it only in
    // use_kept_table.
    if (err != ION_OK) {
        _ion_free_owner(local->owner);
        return err;
    }
    return use_kept_table(w, local);
}

ion_error_code ion_writer_set_symbol_table(_ion_writer* w, _ion_symbol_table* table) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (table == nullptr) return fail(ION_ERR_INVALID_ARG);
    return _ion_writer_set_symbol_table_helper(w, table);
}

// A new name takes the first slot of its pair; what was there moves to the second.
static void put_cached(_ion_writer_cached_symbol* cache, int32_t shift,
                       const _ion_writer_cached_symbol& entry) {
    // Yields the first slot of the pair the name belongs to; the second follows it directly.
    _ion_writer_cached_symbol* e =
        ion_writer_cache_slot(cache, shift, IonWriterNameKey{entry.head, entry.tail}, entry.length);
    // Whatever was in the second slot is lost, so a pair keeps its two latest names. An empty
    // first slot has nothing to move, and its fields other than `table` may not have been set.
    if (e[0].table != nullptr) e[1] = e[0];
    e[0] = entry;
}

// Makes the cache small, or at its full size once it holds as many names as it has pairs of
// slots; what it holds moves over.
static bool make_room_in_cache(_ion_writer* w) {
    int32_t size = w->symbol_cache_size;
    // Two cases keep the cache as it is: it already has its full size, or it is less than half
    // filled. With 64 slots the 33rd name finds 32 counted and asks for the larger size.
    if (w->symbol_cache != nullptr &&
        (size >= ION_WRITER_SYMBOL_CACHE_SIZE || w->symbol_cache_filled < size / 2)) {
        return true;
    }
    int32_t fresh_size =
        size == 0 ? ION_WRITER_SYMBOL_CACHE_FIRST_SIZE : ION_WRITER_SYMBOL_CACHE_SIZE;
    // Only the table of each slot is cleared: a slot without one is empty, and nothing else
    // of it is read.
    auto* fresh = static_cast<_ion_writer_cached_symbol*>(
        std::malloc(static_cast<size_t>(fresh_size) * sizeof(_ion_writer_cached_symbol)));
    // Without memory an existing cache goes on being used at its old size. If there is none, the
    // answer is false and the name is not remembered, which costs a later lookup but no
    // correctness.
    if (fresh == nullptr) return w->symbol_cache != nullptr;  // the cache is only a shortcut
    for (int32_t i = 0; i < fresh_size; i++) fresh[i].table = nullptr;
    int32_t shift = ion_writer_cache_shift(fresh_size);
    // Runs from the last slot to the first so that each pair keeps its order. For slots 6 and 7
    // the older entry in 7 goes in first, and the newer one in 6 then takes the front if both land
    // in the same new pair.
    for (int32_t i = size - 1; i >= 0; i--) {
        if (w->symbol_cache[i].table != nullptr) put_cached(fresh, shift, w->symbol_cache[i]);
    }
    std::free(w->symbol_cache);
    w->symbol_cache = fresh;
    w->symbol_cache_size = fresh_size;
    w->symbol_cache_shift = shift;
    return true;
}

// Stores a name with its id for the current table. It must run after the id was made, as making it
// can replace w->symbol_table and step the generation.
static void remember_symbol(_ion_writer* w, const _ion_string* text, int32_t sid) {
    if (!ion_writer_cacheable(w, text) || !make_room_in_cache(w)) return;
    // Cleared in full, so the bytes of `middle` that a short name does not use are zero.
    _ion_writer_cached_symbol e{};
    IonWriterNameKey k = ion_writer_name_key(text->value, text->length);
    e.table = w->symbol_table;
    e.head = k.head;
    e.tail = k.tail;
    e.generation = w->symbol_table_generation;
    e.sid = sid;
    e.length = text->length;
    // The first and last eight bytes are left to the key, and `middle` takes the rest: for a
    // 20-byte name that is 4 bytes from offset 8. There is no bounds check here, so a name that
    // ion_writer_cacheable lets through must not be longer than 16 plus the size of `middle`.
    if (text->length > 16) {
        std::memcpy(e.middle, text->value + 8, static_cast<size_t>(text->length - 16));
    }
    put_cached(w->symbol_cache, w->symbol_cache_shift, e);
    // Counts names put in, not slots in use: an entry that pushes another one out still adds one.
    w->symbol_cache_filled++;
}

// Finds or adds a name in the current table, and first opens a local table if there is none that
// can take new symbols. A successful call can therefore change the writer's table.
ion_error_code _ion_writer_make_symbol_helper(_ion_writer* w, _ion_string* text, int32_t* out_sid) {
    _ion_symbol_table* system = nullptr;
    ion_error_code err = system_table(&system);
    if (err != ION_OK) return err;
    if (w->symbol_table == nullptr || w->symbol_table->is_locked) {
        // A locked table other than the system one was chosen by the caller. Replacing it without
        // notice would change what its ids mean, so the call fails.
        if (w->symbol_table != nullptr && w->symbol_table != system) {
            return fail(ION_ERR_INVALID_ARG);
        }
        _ion_symbol_table* local = nullptr;
        // Placed in the temp pool, so the table lasts until that pool is replaced at a flush.
        // Tables that must outlive a flush go through use_kept_table instead.
        err = open_local_table(w->temp_pool, &local);
        if (err != ION_OK) return err;
        // Comes after the new table has been opened, so a failure keeps the old one, and before
        // the fields are set, since it clears them.
        release_symbol_table(w);
        w->symbol_table = local;
        w->owns_symbol_table = 1;
        w->symbol_table_generation++;
    }
    _ion_symbol_table* t = w->symbol_table;
    // Taken before the add to tell a new symbol from one that was already there; a name that is
    // merely found does not mark the table as changed.
    int32_t before = t->symbols.count;
    int32_t sid = 0;
    err = _ion_symbol_table_add_symbol_helper(t, text, &sid);
    if (err != ION_OK) return err;
    // A "$n" name refers to id n; one beyond the table has no meaning yet, and ids the table
    // takes on later would give it one, so it is refused rather than written.
    if (sid > t->max_id) return fail(ION_ERR_INVALID_SYMBOL);
    if (t->symbols.count != before) w->symbol_table_changed = 1;
    *out_sid = sid;
    return ION_OK;
}

// Field names, annotations and symbol values written by name: names that come again.
[[gnu::noinline]] static ion_error_code make_and_remember_symbol(_ion_writer* w, _ion_string* text,
                                                                 int32_t* out_sid) {
    // Kept out of line so that the cached path, which callers take for repeated names, stays
    // small.
    ion_error_code err = _ion_writer_make_symbol_helper(w, text, out_sid);
    if (err == ION_OK) remember_symbol(w, text, *out_sid);
    return err;
}

ion_error_code _ion_writer_make_symbol_cached_helper(_ion_writer* w, _ion_string* text,
                                                     int32_t* out_sid) {
    // A hit skips the table altogether. On a miss the name is looked up or added, and then stored
    // for the next time.
    if (ion_writer_find_cached_symbol(w, text, out_sid)) return ION_OK;
    return make_and_remember_symbol(w, text, out_sid);
}

ion_error_code _ion_writer_make_uncached_symbol_helper(_ion_writer* w, _ion_string* text,
                                                       int32_t* out_sid) {
    // Skips the cache lookup but still stores the result, so it suits a caller that has already
    // looked and found nothing.
    return make_and_remember_symbol(w, text, out_sid);
}

// Goes straight to the table, neither reading nor filling the cache. Unlike a field name, an empty
// text with a non-null pointer passes the check here.
ion_error_code ion_writer_make_symbol(_ion_writer* w, _ion_string* text, int32_t* out_sid) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (text == nullptr || text->value == nullptr || out_sid == nullptr) {
        return fail(ION_ERR_INVALID_ARG);
    }
    return _ion_writer_make_symbol_helper(w, text, out_sid);
}

// The depth counts containers that were started and not yet finished; it is 0 at the top level.
ion_error_code ion_writer_get_depth(_ion_writer* w, int32_t* out) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (out == nullptr) return fail(ION_ERR_INVALID_ARG);
    *out = w->depth;
    return ION_OK;
}

// ---- Field names ----

ion_error_code ion_writer_write_field_name(_ion_writer* w, _ion_string* name) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (!is_valid_text(name)) return fail(ION_ERR_INVALID_ARG);
    w->field_name_type = tid_STRING;
    ion_string_assign(&w->field_name, name);
    w->field_name_sid = 0;
    return ION_OK;
}

ion_error_code ion_writer_write_field_sid(_ion_writer* w, int32_t sid) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    // Only the lower bound is checked; whether the table knows the id shows up when its text is
    // looked up.
    if (sid < 1) return fail(ION_ERR_INVALID_ARG);
    w->field_name_type = tid_INT;
    w->field_name_sid = sid;
    ion_string_init(&w->field_name);
    return ION_OK;
}

// Leaves field_name_type as it was. The getters therefore also test for a null text or an id below
// 1, and report an invalid state when the name has been cleared.
ion_error_code _ion_writer_clear_field_name_helper(_ion_writer* w) {
    ion_string_init(&w->field_name);
    w->field_name_sid = 0;
    return ION_OK;
}

ion_error_code ion_writer_clear_field_name(_ion_writer* w) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    return _ion_writer_clear_field_name_helper(w);
}

// Answers from the pending name in whichever form it was given, looking an id up in the symbol
// table. With no name pending it returns ION_ERR_INVALID_STATE.
ion_error_code _ion_writer_get_field_name_as_string_helper(_ion_writer* w, _ion_string* out) {
    switch (w->field_name_type) {
        case tid_STRING:
            if (w->field_name.value == nullptr) return fail(ION_ERR_INVALID_STATE);
            ion_string_assign(out, &w->field_name);
            return ION_OK;
        case tid_INT:
            return writer_text_of_sid(w, w->field_name_sid, out);
        default:
            return fail(ION_ERR_INVALID_STATE);
    }
}

ion_error_code ion_writer_get_field_name_as_string(_ion_writer* w, _ion_string* out) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (out == nullptr) return fail(ION_ERR_INVALID_ARG);
    return _ion_writer_get_field_name_as_string_helper(w, out);
}

ion_error_code _ion_writer_get_field_name_as_sid_helper(_ion_writer* w, int32_t* out) {
    switch (w->field_name_type) {
        case tid_INT:
            if (w->field_name_sid < 1) return fail(ION_ERR_INVALID_STATE);
            *out = w->field_name_sid;
            return ION_OK;
        case tid_STRING:
            if (w->field_name.value == nullptr) return fail(ION_ERR_INVALID_STATE);
            // Asking for the id of a text name can add that name to the symbol table, and can even
            // open a new local table, so this getter may change the writer.
            return _ion_writer_make_symbol_cached_helper(w, &w->field_name, out);
        default:
            return fail(ION_ERR_INVALID_STATE);
    }
}

ion_error_code ion_writer_get_field_name_as_sid(_ion_writer* w, int32_t* out) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (out == nullptr) return fail(ION_ERR_INVALID_ARG);
    return _ion_writer_get_field_name_as_sid_helper(w, out);
}

// ---- Annotations ----

ion_error_code ion_writer_add_annotation(_ion_writer* w, _ion_string* annotation) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (!is_valid_text(annotation)) return fail(ION_ERR_INVALID_ARG);
    // Checked before the text is copied, so a refused annotation uses no memory for its text.
    ion_error_code err = check_annotation_room(w, tid_STRING, 1);
    if (err != ION_OK) return err;
    return add_annotation_text(w, annotation);
}

ion_error_code ion_writer_add_annotation_sid(_ion_writer* w, int32_t sid) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (sid < 1) return fail(ION_ERR_INVALID_ARG);
    ion_error_code err = check_annotation_room(w, tid_INT, 1);
    if (err != ION_OK) return err;
    // Stored in the shared block as a plain number; check_annotation_room has made sure that the
    // block exists and does not hold texts.
    annotation_sids(w)[w->annotation_count++] = sid;
    w->annotations_type = tid_INT;
    return ION_OK;
}

ion_error_code ion_writer_write_annotations(_ion_writer* w, _ion_string** list, int32_t count) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (count < 0 || (list == nullptr && count > 0)) return fail(ION_ERR_INVALID_ARG);
    // Every entry is checked before the first is added, so one bad text refuses the whole list and
    // leaves the pending annotations alone.
    for (int32_t i = 0; i < count; i++) {
        if (!is_valid_text(list[i])) return fail(ION_ERR_INVALID_ARG);
    }
    ion_error_code err = check_annotation_room(w, tid_STRING, count);
    // Room is already certain, so what can still fail is a copy into the temp pool. The texts
    // added before such a failure stay pending.
    for (int32_t i = 0; err == ION_OK && i < count; i++) err = add_annotation_text(w, list[i]);
    return err;
}

ion_error_code ion_writer_write_annotation_sids(_ion_writer* w, int32_t* list, int32_t count) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    // Stricter than the call for texts: a null list is refused even when the count is 0.
    if (count < 0 || list == nullptr) return fail(ION_ERR_INVALID_ARG);
    for (int32_t i = 0; i < count; i++) {
        if (list[i] < 1) return fail(ION_ERR_INVALID_ARG);
    }
    ion_error_code err = check_annotation_room(w, tid_INT, count);
    if (err != ION_OK) return err;
    for (int32_t i = 0; i < count; i++) annotation_sids(w)[w->annotation_count++] = list[i];
    // An empty list adds nothing and leaves the kind as it was.
    if (count > 0) w->annotations_type = tid_INT;
    return ION_OK;
}

// The block and its capacity stay for the next value. Texts that were copied to the temp pool keep
// their memory until a flush replaces the pool.
ion_error_code _ion_writer_clear_annotations_helper(_ion_writer* w) {
    w->annotation_count = 0;
    w->annotation_text_used = 0;
    w->annotations_type = tid_none;
    return ION_OK;
}

ion_error_code ion_writer_clear_annotations(_ion_writer* w) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    return _ion_writer_clear_annotations_helper(w);
}

ion_error_code ion_writer_get_annotation_count(_ion_writer* w, int32_t* out) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (out == nullptr) return fail(ION_ERR_INVALID_ARG);
    *out = w->annotation_count;
    return ION_OK;
}

// Does not check the index, so callers must pass one from 0 to annotation_count - 1; the public
// call below does that check.
ion_error_code _ion_writer_get_annotation_as_string_helper(_ion_writer* w, int32_t index,
                                                           _ion_string* out) {
    if (w->annotations_type == tid_STRING) {
        ion_string_assign(out, &w->annotations[index]);
        return ION_OK;
    }
    if (w->annotations_type == tid_INT)
        return writer_text_of_sid(w, annotation_sids(w)[index], out);
    return fail(ION_ERR_INVALID_STATE);
}

ion_error_code ion_writer_get_annotation_as_string(_ion_writer* w, int32_t index,
                                                   _ion_string* out) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (out == nullptr || index < 0 || index >= w->annotation_count) {
        return fail(ION_ERR_INVALID_ARG);
    }
    return _ion_writer_get_annotation_as_string_helper(w, index, out);
}

ion_error_code _ion_writer_get_annotation_as_sid_helper(_ion_writer* w, int32_t index,
                                                        int32_t* out) {
    if (w->annotations_type == tid_INT) {
        *out = annotation_sids(w)[index];
        return ION_OK;
    }
    if (w->annotations_type == tid_STRING) {
        // As with field names, asking for the id of a text annotation may add a symbol to the
        // table.
        return _ion_writer_make_symbol_cached_helper(w, &w->annotations[index], out);
    }
    return fail(ION_ERR_INVALID_STATE);
}

ion_error_code ion_writer_get_annotation_as_sid(_ion_writer* w, int32_t index, int32_t* out) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (out == nullptr || index < 0 || index >= w->annotation_count) {
        return fail(ION_ERR_INVALID_ARG);
    }
    return _ion_writer_get_annotation_as_sid_helper(w, index, out);
}

// Works before the block exists, that is, before the first annotation is added, since the block
// cannot grow later. A count of 0 is allowed and makes every later annotation fail with
// ION_ERR_TOO_MANY_ANNOTATIONS.
ion_error_code ion_writer_set_max_annotation_count(_ion_writer* w, int32_t count) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (count < 0) return fail(ION_ERR_INVALID_ARG);
    if (w->annotations != nullptr) return fail(ION_ERR_INVALID_STATE);
    return ensure_annotation_arrays(w, count);
}

// ---- Values ----

ion_error_code ion_writer_write_null(_ion_writer* w) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    return dispatch(
        w, [&] { return _ion_writer_text_write_null(w); },
        [&] { return _ion_writer_binary_write_null(w); });
}

ion_error_code ion_writer_write_typed_null(_ion_writer* w, ION_TYPE type) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    // The unsigned comparison also refuses the negative types: tid_EOF, -0x100, turns into
    // 0xFFFFFF00. It is a range check only, so a value between two types, such as 0x300, goes on
    // to the writer kind.
    if (static_cast<uint32_t>(type) > static_cast<uint32_t>(tid_SEXP)) {
        return fail(ION_ERR_INVALID_ARG);
    }
    return dispatch(
        w, [&] { return _ion_writer_text_write_typed_null(w, type); },
        [&] { return _ion_writer_binary_write_typed_null(w, type); });
}

ion_error_code ion_writer_write_bool(_ion_writer* w, int32_t value) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    return dispatch(
        w, [&] { return _ion_writer_text_write_bool(w, value); },
        [&] { return _ion_writer_binary_write_bool(w, value); });
}

// All fixed-size integer calls end here. The narrower ones widen without loss and leave the null
// check to this function.
ion_error_code ion_writer_write_int64(_ion_writer* w, int64_t value) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    return dispatch(
        w, [&] { return _ion_writer_text_write_int64(w, value); },
        [&] { return _ion_writer_binary_write_int64(w, value); });
}

ion_error_code ion_writer_write_int(_ion_writer* w, int32_t value) {
    return ion_writer_write_int64(w, value);
}
ion_error_code ion_writer_write_int32(_ion_writer* w, int32_t value) {
    return ion_writer_write_int64(w, value);
}
ion_error_code ion_writer_write_long(_ion_writer* w, int32_t value) {
    return ion_writer_write_int64(w, value);
}

ion_error_code ion_writer_write_ion_int(_ion_writer* w, _ion_int* value) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (value == nullptr) return fail(ION_ERR_INVALID_ARG);
    // An integer record without digits stands for a null value, so it is written as a typed null
    // of type int.
    if (value->_digits == nullptr) return ion_writer_write_typed_null(w, tid_INT);
    return dispatch(
        w, [&] { return _ion_writer_text_write_ion_int(w, value); },
        [&] { return _ion_writer_binary_write_ion_int(w, value); });
}

ion_error_code ion_writer_write_double(_ion_writer* w, double value) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    return dispatch(
        w, [&] { return _ion_writer_text_write_double(w, value); },
        [&] { return _ion_writer_binary_write_double(w, value); });
}

ion_error_code ion_writer_write_decimal(_ion_writer* w, decQuad* value) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    return dispatch(
        w, [&] { return _ion_writer_text_write_decimal(w, value); },
        [&] { return _ion_writer_binary_write_decimal(w, value); });
}

ion_error_code ion_writer_write_timestamp(_ion_writer* w, _ion_timestamp* value) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    return dispatch(
        w, [&] { return _ion_writer_text_write_timestamp(w, value); },
        [&] { return _ion_writer_binary_write_timestamp(w, value); });
}

ion_error_code ion_writer_write_symbol_sid(_ion_writer* w, int32_t sid) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    // Checks the lower bound and nothing more; an id beyond the current table is left to the
    // writer kind.
    if (sid < 1) return fail(ION_ERR_INVALID_ARG);
    return dispatch(
        w, [&] { return _ion_writer_text_write_symbol_id(w, sid); },
        [&] { return _ion_writer_binary_write_symbol_id(w, sid); });
}

ion_error_code ion_writer_write_symbol(_ion_writer* w, _ion_string* text) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    // Refuses a missing record, but a record whose text pointer is null goes on to the writer
    // kind. The string call below passes even a missing record on.
    if (text == nullptr) return fail(ION_ERR_INVALID_ARG);
    return dispatch(
        w, [&] { return _ion_writer_text_write_symbol(w, text); },
        [&] { return _ion_writer_binary_write_symbol(w, text); });
}

ion_error_code ion_writer_write_string(_ion_writer* w, _ion_string* text) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    return dispatch(
        w, [&] { return _ion_writer_text_write_string(w, text); },
        [&] { return _ion_writer_binary_write_string(w, text); });
}

ion_error_code ion_writer_write_clob(_ion_writer* w, uint8_t* data, int32_t length) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    // An empty clob is accepted here, while ion_writer_write_blob asks for at least one byte.
    if (length < 0) return fail(ION_ERR_INVALID_ARG);
    return dispatch(
        w, [&] { return _ion_writer_text_write_clob(w, data, length); },
        [&] { return _ion_writer_binary_write_clob(w, data, length); });
}

ion_error_code ion_writer_write_blob(_ion_writer* w, uint8_t* data, int32_t length) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (length < 1) return fail(ION_ERR_INVALID_ARG);
    return dispatch(
        w, [&] { return _ion_writer_text_write_blob(w, data, length); },
        [&] { return _ion_writer_binary_write_blob(w, data, length); });
}

// ---- Lobs in pieces and containers ----

ion_error_code ion_writer_start_lob(_ion_writer* w, ION_TYPE type) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    // A type that is not a lob answers 1, not the argument code: callers were given that code.
    if (type != tid_CLOB && type != tid_BLOB) return fail(ION_ERR_NULL_WRITER);
    return dispatch(
        w, [&] { return _ion_writer_text_start_lob(w, type); },
        [&] { return _ion_writer_binary_start_lob(w, type); });
}

ion_error_code ion_writer_append_lob(_ion_writer* w, uint8_t* data, int32_t length) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    // The pointer must be non-null even for an empty piece.
    if (data == nullptr || length < 0) return fail(ION_ERR_INVALID_ARG);
    return dispatch(
        w, [&] { return _ion_writer_text_append_lob(w, data, length); },
        [&] { return _ion_writer_binary_append_lob(w, data, length); });
}

ion_error_code ion_writer_finish_lob(_ion_writer* w) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    return dispatch(
        w, [&] { return _ion_writer_text_finish_lob(w); },
        [&] { return _ion_writer_binary_finish_lob(w); });
}

// The writer kind starts the container first, and the depth follows once that has worked, so a
// refused start leaves the depth in step with the output.
ion_error_code ion_writer_start_container(_ion_writer* w, ION_TYPE type) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    if (type != tid_STRUCT && type != tid_LIST && type != tid_SEXP) {
        return fail(ION_ERR_INVALID_ARG);
    }
    ion_error_code err = dispatch(
        w, [&] { return _ion_writer_text_start_container(w, type); },
        [&] { return _ion_writer_binary_start_container(w, type); });
    if (err == ION_OK) w->depth++;
    return err;
}

ion_error_code ion_writer_finish_container(_ion_writer* w) {
    if (w == nullptr) return fail(ION_ERR_NULL_WRITER);
    ion_error_code err = dispatch(
        w, [&] { return _ion_writer_text_finish_container(w); },
        [&] { return _ion_writer_binary_finish_container(w); });
    // The depth falls only after the writer kind has accepted the end, and it cannot go below 0.
    if (err == ION_OK && w->depth > 0) w->depth--;
    return err;
}

}  // extern "C"

// Opening, querying, reading, writing, seeking, marking and closing streams.
#include "ion_stream.h"

#include <cstring>

#include "ion_alloc.h"
#include "ion_helpers.h"

namespace {

// Opens streams over a caller's buffer, memory pages, a FILE, a descriptor or a handler, and moves
// one read and write position through them. The state they share is a window: buffer up to limit
// holds the valid bytes, current is the next one, and buffer_offset is the stream position of
// buffer. When a paged stream runs out of window it calls _ion_stream_fetch_position, which
// changes those fields, so pointers and room must be worked out again afterwards. An unpaged
// stream has just the caller's window. The public functions check arguments and then call helpers
// that trust them.
constexpr int32_t kCopyChunk = 8096;

// The flags of a reading handler stream.
constexpr uint32_t kHandlerInFlags = 0x3100;
// The most pages a handler stream keeps when reset onto a new source.
constexpr int32_t kMostPagesKeptOnReset = 4;

// Must be asked before touching current_page or a later field: record_size ends an unpaged record
// just before them.
bool is_paged(const _ion_stream* s) {
    return (s->flags & ION_STREAM_FLAG_UNPAGED) == 0;
}

// Stream position of the first byte that may be handed out from the buffer.
int64_t valid_begin(const _ion_stream* s) {
    int64_t begin = s->buffer_offset;
    // A page can be valid from its middle on: with 4096-byte pages, page 2 and start 100, the
    // first usable position is 8192 + 100 = 8292.
    if (is_paged(s) && s->current_page != nullptr) begin += s->current_page->start;
    return begin;
}

// One past the last valid byte, so a position equal to it has no byte to read yet.
int64_t valid_end(const _ion_stream* s) {
    return s->buffer_offset + (s->limit - s->buffer);
}

// Allocates just the leading part of _ion_stream that the kind of stream uses, which is why the
// order of the fields in the struct matters. A field moved across current_page or user_stream
// would fall outside some records.
int32_t record_size(uint32_t flags) {
    if (flags & ION_STREAM_FLAG_UNPAGED)
        return static_cast<int32_t>(offsetof(_ion_stream, current_page));
    if (flags & ION_STREAM_FLAG_USER_HANDLER) return static_cast<int32_t>(sizeof(_ion_stream));
    return static_cast<int32_t>(offsetof(_ion_stream, user_stream));
}

// Call it after the bytes are copied to current, since it moves current past them. The limit grows
// only when the write passes it: with current at 10 and limit at 12, writing 1 byte leaves the
// limit at 12, while writing 5 moves both to 15.
void note_written(_ion_stream* s, int32_t count) {
    if (s->dirty_start == nullptr) s->dirty_start = s->current;
    s->dirty_length += count;
    s->current += count;
    if (s->current > s->limit) s->limit = s->current;
}

// Brings position 0 in after a paged stream's source is set; a failure closes the stream.
ion_error_code finish_paged_open(_ion_stream* s, bool end_of_input_is_success, _ion_stream** out) {
    ion_error_code err = _ion_stream_fetch_position(s, 0);
    // Standard input may be empty at the start and still open; for the other sources ION_ERR_EOF
    // here fails the open.
    if (err == ION_ERR_EOF && end_of_input_is_success) err = ION_OK;
    if (err != ION_OK) {
        // The stream is gone after this, and *out has not been set, so the caller has nothing to
        // close.
        _ion_free_owner(s);
        return err;
    }
    *out = s;
    return ION_OK;
}

// The argument checks come before the allocation, so a refused call has nothing to undo.
ion_error_code open_file(FILE* file, uint32_t flags, bool eof_ok, _ion_stream** out) {
    if (file == nullptr || out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    _ion_stream* s = nullptr;
    ion_error_code err = _ion_stream_open_helper(flags, g_Ion_Stream_Default_Page_Size, &s);
    if (err != ION_OK) return err;
    // Must be set before finish_paged_open, which already fetches position 0 from the source.
    s->source.file = file;
    return finish_paged_open(s, eof_ok, out);
}

ion_error_code open_fd(int fd, uint32_t flags, _ion_stream** out) {
    if (fd == -1 || out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    _ion_stream* s = nullptr;
    ion_error_code err = _ion_stream_open_helper(flags, g_Ion_Stream_Default_Page_Size, &s);
    if (err != ION_OK) return err;
    // Shares a union with source.file; the flags passed to the open tell which of the two is in
    // use.
    s->source.fd = fd;
    return finish_paged_open(s, false, out);
}

ion_error_code open_handler(ion_stream_handler handler, void* state, uint32_t flags,
                            _ion_stream** out) {
    if (handler == nullptr || out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    _ion_stream* s = nullptr;
    ion_error_code err = _ion_stream_open_helper(flags, g_Ion_Stream_Default_Page_Size, &s);
    if (err != ION_OK) return err;
    // The handler and its state must be in place first, because the fetch of position 0 may
    // already call it.
    s->user_stream.handler = handler;
    s->user_stream.handler_state = state;
    return finish_paged_open(s, false, out);
}

// Unread step back into the page before the buffer (the buffer starts a page).
ion_error_code step_into_previous_page(_ion_stream* s) {
    // Expects current at the start of the buffer and a position above 0. On success current stands
    // one past the last byte of the previous page, so the caller can step back onto that byte.
    int64_t old_position = _ion_stream_position(s);
    int64_t p = old_position - 1;
    // With 4096-byte pages, position 8192 gives p = 8191 and so page 1.
    int32_t id = static_cast<int32_t>(p / s->page_size);
    _ion_stream_page* page = nullptr;
    _ion_stream_page_find(s, id, &page);
    // Not among the indexed pages: fetch it again if the source can seek or an open mark covers p.
    if (page == nullptr && _ion_stream_can_seek_to(s, p)) {
        ion_error_code err = _ion_stream_fetch_position(s, p);
        // End of input is no failure here; an empty page is set up below instead.
        if (err != ION_OK && err != ION_ERR_EOF) return err;
        // The fetch counts only if it really made the wanted page current.
        if (err == ION_OK && s->current_page != nullptr && s->current_page->page_id == id) {
            page = s->current_page;
        }
    }
    int64_t base = static_cast<int64_t>(id) * s->page_size;
    // Page 1 with start 0 and length 1000 ends at 4096 + 1000 = 5096, not at 8192, so it cannot be
    // joined to the position. A page that is already current is left alone here and is checked
    // against the limit further down.
    if (page != nullptr && page != s->current_page &&
        base + page->start + page->length != old_position) {
        // Its run stops short of the position: the bytes in between were passed over.
        _ion_stream_page_release(s, page);
        page = nullptr;
    }
    if (page == nullptr) {
        // An empty run at the end of the page, to be filled backwards.
        ion_error_code err = _ion_stream_page_allocate(s, id, &page);
        if (err != ION_OK) return err;
        // Start at the page size means no valid byte yet; each unread byte then lowers start by
        // one.
        page->start = s->page_size;
        err = _ion_stream_page_register(s, page);
        if (err != ION_OK) {
            // The page was not registered, so it is handed back here rather than lost.
            _ion_stream_page_release(s, page);
            return err;
        }
    }
    if (page != s->current_page) {
        ion_error_code err = _ion_stream_page_make_current(s, page);
        if (err != ION_OK) return err;
    }
    // The buffer is now the previous page, so the same position gives a new pointer: 8192 - 4096
    // is offset 4096, the end of the page. If that lies beyond the limit, the page does not reach
    // the position.
    uint8_t* at = s->buffer + (old_position - s->buffer_offset);
    if (at > s->limit) return ion::fail(ION_ERR_INVALID_ARG);
    s->current = at;
    return ION_OK;
}

// After a skip ran into the end of a source that cannot seek, everything up to that end is
// already consumed: the stream moves to the end instead of staying where the bytes are gone.
ion_error_code land_at_source_end(_ion_stream* s) {
    // source_position counts the bytes taken from the source, so after a failed skip it is where
    // the input ended.
    int64_t end = s->source_position;
    if (end <= _ion_stream_position(s)) return ION_OK;
    // The end is inside the window or exactly at its limit, so moving current is enough.
    if (end <= valid_end(s)) {
        s->current = s->buffer + (end - s->buffer_offset);
        return ION_OK;
    }
    int64_t id = end / s->page_size;
    // Page ids are 32-bit, so an end beyond the last possible id cannot be represented.
    if (id > INT32_MAX) return ion::fail(ION_ERR_SEEK);
    // With 4096-byte pages, an end of 10000 gives page 2 and start 10000 - 8192 = 1808.
    int32_t start = static_cast<int32_t>(end - id * s->page_size);
    _ion_stream_page* page = s->current_page;
    if (page != nullptr && page->page_id == id) {
        // The bytes between the page's valid run and the end were passed over: start afresh.
        page->start = start;
        // An empty run placed at the end keeps valid_begin from offering the skipped bytes as if
        // they were in the buffer.
        page->length = 0;
        s->current = s->limit = page->data + start;
        return ION_OK;
    }
    _ion_stream_page_find(s, static_cast<int32_t>(id), &page);
    if (page != nullptr && id * s->page_size + page->start + page->length == end) {
        // Kept while caching: its bytes run up to the end.
        ion_error_code err = _ion_stream_page_make_current(s, page);
        if (err != ION_OK) return err;
        // The page's valid run ends at the source's end, so its limit is the wanted position.
        s->current = s->limit;
        return ION_OK;
    }
    // A page with this id but a gap before the end has to go before a new one is registered under
    // the same id.
    if (page != nullptr) _ion_stream_page_release(s, page);
    ion_error_code err = _ion_stream_page_allocate(s, static_cast<int32_t>(id), &page);
    if (err != ION_OK) return err;
    page->start = start;
    err = _ion_stream_page_register(s, page);
    if (err == ION_OK) err = _ion_stream_page_make_current(s, page);
    if (err != ION_OK) {
        // Gives the page back whether registering it or making it current failed.
        _ion_stream_page_release(s, page);
        return err;
    }
    return ION_OK;
}

}  // namespace

extern "C" {

// Builds the record without a source; the callers attach one and bring in the first bytes. *out is
// set only on success.
ion_error_code _ion_stream_open_helper(uint32_t flags, int32_t buffer_size, _ion_stream** out) {
    if (out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    bool paged = (flags & ION_STREAM_FLAG_UNPAGED) == 0;
    // Page ids come from dividing by the page size, so it must be positive. An unpaged buffer may
    // have length 0.
    if (paged && buffer_size <= 0) return ion::fail(ION_ERR_INVALID_ARG);
    // Fields not set below, such as dirty_start, are later tested against null, so the record has
    // to come back zeroed.
    auto* s = static_cast<_ion_stream*>(_ion_alloc_owner(record_size(flags)));
    if (s == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    s->flags = flags;
    s->buffer_size = buffer_size;
    // 0 is a valid mark position, so "no mark" needs a negative value.
    s->mark = -1;
    if (paged) {
        // The page fields and the index lie beyond the end of an unpaged record and may be set
        // only here.
        s->page_size = buffer_size;
        _ion_index_options options{
            s, _ion_stream_page_compare_page_ids, _ion_stream_page_hash_page_id, nullptr, 0, 0};
        ion_error_code err = _ion_index_initialize(&s->page_index, &options);
        if (err != ION_OK) {
            _ion_free_owner(s);
            return err;
        }
    }
    *out = s;
    return ION_OK;
}

// The stream works directly in the caller's memory without copying it, so the buffer must outlive
// the stream.
ion_error_code ion_stream_open_buffer(uint8_t* buffer, int32_t length, int32_t filled,
                                      int read_only, _ion_stream** out) {
    if (buffer == nullptr || out == nullptr || length < 0 || filled < 0 || filled > length) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    // Both values combine unpaged, fully buffered, random seek and read; 0x18700 adds write
    // (0x200).
    uint32_t flags = read_only ? 0x18500 : 0x18700;
    _ion_stream* s = nullptr;
    ion_error_code err = _ion_stream_open_helper(flags, length, &s);
    if (err != ION_OK) return err;
    s->buffer = buffer;
    s->buffer_offset = 0;
    s->current = buffer;
    // With length 100 and filled 40, reads stop at 40 while writes may go on to 100, moving the
    // limit as they go.
    s->limit = buffer + filled;
    *out = s;
    return ION_OK;
}

// There is no source to fetch from, so page 0 is allocated, registered and made current by hand.
// The flags 0x8700 are fully buffered, random seek, write and read.
ion_error_code ion_stream_open_memory_only(_ion_stream** out) {
    if (out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    _ion_stream* s = nullptr;
    ion_error_code err = _ion_stream_open_helper(0x8700, g_Ion_Stream_Default_Page_Size, &s);
    if (err != ION_OK) return err;
    _ion_stream_page* page = nullptr;
    err = _ion_stream_page_allocate(s, 0, &page);
    if (err == ION_OK) err = _ion_stream_page_register(s, page);
    if (err == ION_OK) err = _ion_stream_page_make_current(s, page);
    if (err != ION_OK) {
        _ion_free_owner(s);
        return err;
    }
    *out = s;
    return ION_OK;
}

// 0x2900 is file, console and read, without random seek. This is the one open that accepts an
// immediate end of input.
ion_error_code ion_stream_open_stdin(_ion_stream** out) {
    return open_file(stdin, 0x2900, true, out);
}
ion_error_code ion_stream_open_stdout(_ion_stream** out) {
    return open_file(stdout, 0x2A00, false, out);
}
// 0x2500 is file, random seek and read; 0x2600 below has write in place of read, and 0x2700 has
// both. The descriptor opens use the same pattern with 0x4000 for the source.
ion_error_code ion_stream_open_file_in(FILE* file, _ion_stream** out) {
    return open_file(file, 0x2500, false, out);
}
ion_error_code ion_stream_open_file_out(FILE* file, _ion_stream** out) {
    return open_file(file, 0x2600, false, out);
}
ion_error_code ion_stream_open_file_rw(FILE* file, void*, _ion_stream** out) {
    return open_file(file, 0x2700, false, out);
}
ion_error_code ion_stream_open_fd_in(int fd, _ion_stream** out) {
    return open_fd(fd, 0x4500, out);
}
ion_error_code ion_stream_open_fd_out(int fd, _ion_stream** out) {
    return open_fd(fd, 0x4600, out);
}
ion_error_code ion_stream_open_fd_rw(int fd, void*, _ion_stream** out) {
    return open_fd(fd, 0x4700, out);
}
ion_error_code ion_stream_open_handler_in(ion_stream_handler handler, void* handler_state,
                                          _ion_stream** out) {
    return open_handler(handler, handler_state, kHandlerInFlags, out);
}
int _ion_stream_is_reusable_handler_in(const _ion_stream* s) {
    // The flags must match exactly, which also guarantees that the record is long enough to hold
    // user_stream.
    if (s == nullptr || s->flags != kHandlerInFlags) return 0;
    // A stream that once held a long marked run keeps no more pages than a fresh one comes to
    // for most inputs: it is closed and opened afresh instead.
    int32_t pages = s->page_index.count;
    // Counts registered and free pages together: 2 registered and 3 free make 5, which is refused.
    for (const _ion_stream_page* page = s->free_pages; page != nullptr; page = page->next) {
        if (++pages > kMostPagesKeptOnReset) return 0;
    }
    // Still needed when the free list is empty and the index alone holds too many.
    return pages <= kMostPagesKeptOnReset;
}

ion_error_code _ion_stream_reset_handler_in(_ion_stream* s, ion_stream_handler handler,
                                            void* handler_state) {
    if (s == nullptr || handler == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (!_ion_stream_is_reusable_handler_in(s)) return ion::fail(ION_ERR_INVALID_STATE);
    // Every page goes back to the stream's free list, to be filled from the new source.
    _ion_collection_node* node = s->page_index.nodes.head;
    // The next node is read before the release, which may take the current node out of the index.
    while (node != nullptr) {
        _ion_collection_node* next = node->next;
        auto* entry = static_cast<_ion_index_node*>(ION_COLLECTION_PAYLOAD(node));
        _ion_stream_page_release(s, static_cast<_ion_stream_page*>(entry->data));
        node = next;
    }
    // The old window pointed into pages that have just been released, so none of it may survive
    // into the fetch below.
    s->buffer = nullptr;
    s->buffer_size = s->page_size;
    s->buffer_offset = 0;
    s->current = nullptr;
    s->limit = nullptr;
    s->mark = -1;
    s->dirty_start = nullptr;
    s->dirty_length = 0;
    s->current_page = nullptr;
    s->last_page = nullptr;
    // Positions count from 0 again for the new source.
    s->source_position = 0;
    // With curr and limit null the window is empty, which is the state in which an input handler
    // is called for bytes.
    s->user_stream = _ion_user_stream{nullptr, nullptr, handler_state, handler};
    // Unlike an open, a failure here does not free the stream: the caller still has to close it.
    // An empty new source is reported as ION_ERR_EOF.
    return _ion_stream_fetch_position(s, 0);
}
// 0x3200 is the reading handler's 0x3100 with write in place of read.
ion_error_code ion_stream_open_handler_out(ion_stream_handler handler, void* handler_state,
                                           _ion_stream** out) {
    return open_handler(handler, handler_state, 0x3200, out);
}

// Queries.
int _ion_stream_can_read(_ion_stream* s) {
    return (s->flags & ION_STREAM_FLAG_CAN_READ) != 0;
}
int _ion_stream_can_write(_ion_stream* s) {
    return (s->flags & ION_STREAM_FLAG_CAN_WRITE) != 0;
}
int _ion_stream_can_random_seek(_ion_stream* s) {
    return (s->flags & ION_STREAM_FLAG_RANDOM_SEEK) != 0;
}
int _ion_stream_is_dirty(_ion_stream* s) {
    return s->dirty_start != nullptr;
}
int _ion_stream_is_mark_open(_ion_stream* s) {
    return s->mark >= 0;
}
// Also true for handler streams, whose flags 0x3100 and 0x3200 include the file flag;
// _ion_stream_is_user_controlled tells them apart.
int _ion_stream_is_file_backed(_ion_stream* s) {
    return (s->flags & ION_STREAM_FLAG_FILE) != 0;
}
int _ion_stream_is_fd_backed(_ion_stream* s) {
    return (s->flags & ION_STREAM_FLAG_FD) != 0;
}
int _ion_stream_is_tty(_ion_stream* s) {
    return (s->flags & ION_STREAM_FLAG_CONSOLE) != 0;
}
int _ion_stream_is_user_controlled(_ion_stream* s) {
    return (s->flags & ION_STREAM_FLAG_USER_HANDLER) != 0;
}
int _ion_stream_is_fully_buffered(_ion_stream* s) {
    return (s->flags & ION_STREAM_FLAG_FULLY_BUFFERED) != 0;
}
int _ion_stream_is_paged(_ion_stream* s) {
    return is_paged(s);
}
// While this holds, bytes already passed must stay available, either for a rewind or because the
// stream's pages are its whole content.
int _ion_stream_is_caching(_ion_stream* s) {
    return _ion_stream_is_mark_open(s) || _ion_stream_is_fully_buffered(s);
}
// Without random seek, what lies before the buffer is reachable only from the mark on. With
// buffer_offset 8192 and mark 5000, position 5000 qualifies and 4999 does not. Positions ahead
// qualify here even if the input turns out to end before them.
int _ion_stream_can_seek_to(_ion_stream* s, int64_t position) {
    return _ion_stream_can_random_seek(s) || position >= s->buffer_offset ||
           (s->mark >= 0 && position >= s->mark);
}
// Derived from the window rather than stored, so buffer, buffer_offset and current must change
// together.
int64_t _ion_stream_position(_ion_stream* s) {
    return s->buffer_offset + (s->current - s->buffer);
}
int64_t _ion_stream_get_mark_start(_ion_stream* s) {
    return s->mark;
}
int64_t _ion_stream_get_marked_length(_ion_stream* s) {
    return s->mark < 0 ? -1 : _ion_stream_position(s) - s->mark;
}
FILE* _ion_stream_get_file_stream(_ion_stream* s) {
    return (s->flags & ION_STREAM_FLAG_FILE) ? s->source.file : nullptr;
}

// The public queries accept a null stream and answer 0, -1 or null; the underscored ones
// dereference it directly.
int ion_stream_can_read(_ion_stream* s) {
    return s != nullptr && _ion_stream_can_read(s);
}
int ion_stream_can_write(_ion_stream* s) {
    return s != nullptr && _ion_stream_can_write(s);
}
int ion_stream_can_seek(_ion_stream* s) {
    return s != nullptr && _ion_stream_can_random_seek(s);
}
int ion_stream_is_dirty(_ion_stream* s) {
    return s != nullptr && _ion_stream_is_dirty(s);
}
int ion_stream_is_mark_open(_ion_stream* s) {
    return s != nullptr && _ion_stream_is_mark_open(s);
}
int64_t ion_stream_get_position(_ion_stream* s) {
    return s == nullptr ? -1 : _ion_stream_position(s);
}
int64_t ion_stream_get_mark_start(_ion_stream* s) {
    return s == nullptr ? -1 : _ion_stream_get_mark_start(s);
}
int64_t ion_stream_get_marked_length(_ion_stream* s) {
    return s == nullptr ? -1 : _ion_stream_get_marked_length(s);
}
FILE* ion_stream_get_file_stream(_ion_stream* s) {
    return s == nullptr ? nullptr : _ion_stream_get_file_stream(s);
}

// Reading.
ion_error_code _ion_stream_read_byte_helper(_ion_stream* s, int32_t* out) {
    if (s->current >= s->limit && is_paged(s)) {
        // Asking for the stream's own position, now at the end of the window, brings in the bytes
        // that follow.
        ion_error_code err = _ion_stream_fetch_position(s, _ion_stream_position(s));
        if (err != ION_OK && err != ION_ERR_EOF) return err;
    }
    if (s->current < s->limit) {
        *out = *s->current++;
    } else {
        *out = -1;
    }
    return ION_OK;
}

ion_error_code ion_stream_read_byte(_ion_stream* s, int32_t* out) {
    if (s == nullptr || out == nullptr || !_ion_stream_can_read(s)) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    int32_t byte = -1;
    ion_error_code err = _ion_stream_read_byte_helper(s, &byte);
    if (err != ION_OK) return err;
    *out = byte;
    return ION_OK;
}

// Copies window by window until count is reached or no more bytes come. With 6 bytes left and 10
// wanted, a paged stream gives *read = 6 and ION_ERR_EOF, while an unpaged one gives 6 and ION_OK.
ion_error_code _ion_stream_read_helper(_ion_stream* s, uint8_t* dst, int32_t count, int32_t* read) {
    int32_t copied = 0;
    ion_error_code last = ION_OK;
    while (copied < count) {
        if (s->limit - s->current <= 0) {
            if (!is_paged(s)) break;
            last = _ion_stream_fetch_position(s, _ion_stream_position(s));
            if (last != ION_OK && last != ION_ERR_EOF) return last;
            // A fetch that brought nothing ends the loop, which would otherwise ask again forever.
            if (s->limit - s->current <= 0) break;
        }
        int64_t available = s->limit - s->current;
        int32_t n = static_cast<int32_t>(available < count - copied ? available : count - copied);
        std::memcpy(dst + copied, s->current, static_cast<size_t>(n));
        s->current += n;
        copied += n;
    }
    *read = copied;
    return last == ION_ERR_EOF ? ION_ERR_EOF : ION_OK;
}

ion_error_code ion_stream_read(_ion_stream* s, uint8_t* dst, int32_t count, int32_t* read) {
    if (s == nullptr || dst == nullptr || read == nullptr || count < 0 ||
        !_ion_stream_can_read(s)) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    int32_t copied = 0;
    ion_error_code err = _ion_stream_read_helper(s, dst, count, &copied);
    // The count is passed on at end of input too, since bytes may have been copied before it;
    // other failures leave *read untouched.
    if (err == ION_OK || err == ION_ERR_EOF) *read = copied;
    return err;
}

// Steps back over one byte, which must equal the one in the buffer unless the page is being filled
// backwards. A byte of -1 undoes a read that hit the end of input; that read moved nothing, so
// neither does this.
ion_error_code _ion_stream_unread_byte_helper(_ion_stream* s, int32_t byte) {
    if (s->current <= s->buffer) {
        if (s->buffer_offset == 0) {
            return byte == -1 ? ION_OK : ion::fail(ION_ERR_UNEXPECTED_EOF);
        }
        if (byte == -1) return ION_OK;
        ion_error_code err = step_into_previous_page(s);
        if (err != ION_OK) return err;
        if (s->current <= s->buffer) return ion::fail(ION_ERR_UNEXPECTED_EOF);
    }
    if (byte == -1) return ION_OK;
    uint8_t* at = s->current - 1;
    _ion_stream_page* page = is_paged(s) ? s->current_page : nullptr;
    if (page != nullptr && at < page->data + page->start) {
        // The page is being filled backwards: the byte becomes the first of its valid run.
        *at = static_cast<uint8_t>(byte);
        // Start and length change together so that the end of the run stays put: from 4096 and 0
        // to 4095 and 1.
        page->start--;
        page->length++;
    }
    // Unread does not replace data: a byte that differs from the one in the buffer is refused and
    // the position stays.
    if (*at != byte) return ion::fail(ION_ERR_INVALID_ARG);
    s->current = at;
    return ION_OK;
}

ion_error_code ion_stream_unread_byte(_ion_stream* s, int32_t byte) {
    if (s == nullptr || byte < -1 || byte > 255 || !_ion_stream_can_read(s)) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    return _ion_stream_unread_byte_helper(s, byte);
}

// Moves as far as it can and reports the distance covered, so a short skip is still ION_OK. From
// position 3, a distance of -10 on a paged stream is cut to target 0 and reports -3.
ion_error_code _ion_stream_skip_helper(_ion_stream* s, int32_t distance, int32_t* skipped) {
    int64_t from = _ion_stream_position(s);
    if (is_paged(s)) {
        int64_t target = from + distance;
        if (target < 0) target = 0;
        ion_error_code err = _ion_stream_fetch_position(s, target);
        if (err != ION_OK && err != ION_ERR_EOF && err != ION_ERR_SEEK) return err;
        // For a reader that cannot seek, the failed fetch has used up the input, so the position
        // has to follow it.
        if (err != ION_OK && !_ion_stream_can_random_seek(s) && !_ion_stream_can_write(s)) {
            err = land_at_source_end(s);
            if (err != ION_OK) return err;
        }
        // A reader cannot skip past the end of its input.
        if (!_ion_stream_can_write(s) && s->current > s->limit) s->current = s->limit;
    } else if (distance >= 0) {
        // With 10 valid bytes left, a skip of 25 moves 10.
        int64_t room = s->limit - s->current;
        s->current += distance < room ? distance : room;
    } else {
        int64_t back = s->current - s->buffer;
        s->current -=
            -static_cast<int64_t>(distance) < back ? -static_cast<int64_t>(distance) : back;
    }
    *skipped = static_cast<int32_t>(_ion_stream_position(s) - from);
    return ION_OK;
}

ion_error_code ion_stream_skip(_ion_stream* s, int32_t distance, int32_t* skipped) {
    if (s == nullptr || skipped == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    int32_t moved = 0;
    ion_error_code err = _ion_stream_skip_helper(s, distance, &moved);
    if (err != ION_OK) return err;
    *skipped = moved;
    return ION_OK;
}

// Writing.
ion_error_code _ion_stream_write_helper(_ion_stream* s, const uint8_t* src, int32_t count,
                                        int32_t* written) {
    if (!is_paged(s)) {
        // A caller's buffer is never written past its end: too little room writes nothing.
        if (count > (s->buffer + s->buffer_size) - s->current) return ion::fail(ION_ERR_WRITE);
        // An empty write must not mark the stream dirty.
        if (count > 0) {
            std::memcpy(s->current, src, static_cast<size_t>(count));
            note_written(s, count);
        }
        *written = count;
        return ION_OK;
    }
    int32_t done = 0;
    while (done < count) {
        // Room runs to the end of the buffer, not to the limit, since writing may extend the valid
        // bytes. With 100 bytes of room and 300 to write, the first pass copies 100 and the next
        // page takes the rest if it has room.
        int64_t room = (s->buffer + s->buffer_size) - s->current;
        if (s->buffer == nullptr || room <= 0) {
            ion_error_code err = _ion_stream_fetch_position(s, _ion_stream_position(s));
            // Bytes from earlier passes are already in the stream at this point, although *written
            // is not set.
            if (err != ION_OK) return err;
            room = (s->buffer + s->buffer_size) - s->current;
            // Without this, a fetch that gives no room would keep the loop running without
            // progress.
            if (room <= 0) return ion::fail(ION_ERR_WRITE);
        }
        int32_t n = static_cast<int32_t>(room < count - done ? room : count - done);
        std::memcpy(s->current, src + done, static_cast<size_t>(n));
        note_written(s, n);
        done += n;
    }
    *written = done;
    return ION_OK;
}

ion_error_code ion_stream_write(_ion_stream* s, const uint8_t* src, int32_t count,
                                int32_t* written) {
    if (s == nullptr || src == nullptr || written == nullptr || count < 0 ||
        !_ion_stream_can_write(s)) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    int32_t n = 0;
    ion_error_code err = _ion_stream_write_helper(s, src, count, &n);
    if (err != ION_OK) return err;
    *written = n;
    return ION_OK;
}

// For callers that have already checked that the stream is not null and can be written. Only the
// low 8 bits are stored, so 0x141 is written as 0x41.
ion_error_code ion_stream_write_byte_no_checks(_ion_stream* s, int32_t byte) {
    if (s->buffer == nullptr || s->current >= s->buffer + s->buffer_size) {
        if (!is_paged(s)) return ion::fail(ION_ERR_WRITE);
        ion_error_code err = _ion_stream_fetch_position(s, _ion_stream_position(s));
        if (err != ION_OK) return err;
        if (s->current >= s->buffer + s->buffer_size) return ion::fail(ION_ERR_WRITE);
    }
    *s->current = static_cast<uint8_t>(byte);
    note_written(s, 1);
    return ION_OK;
}

ion_error_code ion_stream_write_byte(_ion_stream* s, int32_t byte) {
    if (s == nullptr || byte < 0 || byte > 255 || !_ion_stream_can_write(s)) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    return ion_stream_write_byte_no_checks(s, byte);
}

ion_error_code ion_stream_write_stream(_ion_stream* dst, _ion_stream* src, int32_t count,
                                       int32_t* written) {
    if (dst == nullptr || src == nullptr || written == nullptr || count < 0 ||
        !_ion_stream_can_write(dst) || !_ion_stream_can_read(src)) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    uint8_t chunk[kCopyChunk];
    int32_t total = 0;
    while (total < count) {
        // A count of 20000 goes in chunks of 8096, 8096 and 3808.
        int32_t want = count - total < kCopyChunk ? count - total : kCopyChunk;
        int32_t got = 0;
        ion_error_code err = _ion_stream_read_helper(src, chunk, want, &got);
        if (err != ION_OK && err != ION_ERR_EOF) return err;
        // A source that ends before count is an error here, not a short copy. Earlier chunks have
        // already been written to dst, and the bytes of this one have been consumed from src.
        if (got < want) return ion::fail(ION_ERR_READ);
        int32_t put = 0;
        err = _ion_stream_write_helper(dst, chunk, got, &put);
        if (err != ION_OK) return err;
        if (put < got) return ion::fail(ION_ERR_READ);
        total += put;
    }
    *written = total;
    return ION_OK;
}

ion_error_code ion_stream_flush(_ion_stream* s) {
    if (s == nullptr || !_ion_stream_can_write(s)) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_stream_flush_helper(s);
}

ion_error_code ion_stream_close(_ion_stream* s) {
    if (s == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (_ion_stream_can_write(s)) {
        ion_error_code err = _ion_stream_flush_helper(s);
        // If the flush fails the stream is not freed, so the caller still owns it and its
        // unwritten bytes.
        if (err != ION_OK) return err;
    }
    _ion_free_owner(s);
    return ION_OK;
}

ion_error_code _ion_stream_truncate_helper(_ion_stream* s) {
    if (is_paged(s) && s->current_page != nullptr) {
        int32_t current_id = s->current_page->page_id;
        _ion_collection_node* node = s->page_index.nodes.head;
        while (node != nullptr) {
            _ion_collection_node* next = node->next;
            auto* entry = static_cast<_ion_index_node*>(ION_COLLECTION_PAYLOAD(node));
            auto* page = static_cast<_ion_stream_page*>(entry->data);
            // Higher page ids hold later positions, so these pages lie wholly behind the cut.
            if (page->page_id > current_id) _ion_stream_page_release(s, page);
            node = next;
        }
        // last_page must name the registered page with the highest id, and that is now the current
        // one.
        s->last_page = s->current_page;
    }
    s->limit = s->current;
    return ION_OK;
}

ion_error_code ion_stream_truncate(_ion_stream* s) {
    if (s == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_stream_truncate_helper(s);
}

// Seeking and marks.
ion_error_code _ion_stream_seek_helper(_ion_stream* s, int64_t position) {
    // The end is excluded, so that a paged stream standing exactly at it goes through a fetch,
    // which can bring in what follows.
    if (valid_begin(s) <= position && position < valid_end(s)) {
        s->current = s->buffer + (position - s->buffer_offset);
    } else if (is_paged(s)) {
        ion_error_code err = _ion_stream_fetch_position(s, position);
        if (err != ION_OK) return err;
    } else if (position == valid_end(s)) {
        s->current = s->limit;  // the end of a caller's buffer is a valid place to be
    }
    // Catches positions that no branch could reach. In a caller's buffer with 40 valid bytes,
    // seeking to 40 works, while 41 moves nothing and gives ION_ERR_SEEK.
    return _ion_stream_position(s) == position ? ION_OK : ion::fail(ION_ERR_SEEK);
}

ion_error_code ion_stream_seek(_ion_stream* s, int64_t position) {
    if (s == nullptr || position < 0) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_stream_seek_helper(s, position);
}

ion_error_code ion_stream_mark(_ion_stream* s) {
    if (s == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // Marks do not nest: a second call keeps the earlier mark.
    if (s->mark < 0) s->mark = _ion_stream_position(s);
    return ION_OK;
}

ion_error_code ion_stream_mark_remark(_ion_stream* s, int64_t position) {
    if (s == nullptr || s->mark < 0 || position < 0) return ion::fail(ION_ERR_INVALID_ARG);
    // Moving the mark forward gives up the bytes before it. Unpaged and fully buffered streams
    // hold on to their content, so they just store the new position.
    if (position > s->mark && is_paged(s) && !_ion_stream_is_fully_buffered(s)) {
        _ion_stream_mark_clear_helper(s, position);
    }
    s->mark = position;
    return ION_OK;
}

// Expects an open mark. Unlike a seek it accepts the end of the window without a fetch, as the
// next read or write brings in more if needed.
ion_error_code _ion_stream_mark_rewind_helper(_ion_stream* s) {
    if (valid_begin(s) <= s->mark && s->mark <= valid_end(s)) {
        s->current = s->buffer + (s->mark - s->buffer_offset);
        return ION_OK;
    }
    if (!is_paged(s)) return ion::fail(ION_ERR_SEEK);
    return _ion_stream_fetch_position(s, s->mark);
}

ion_error_code ion_stream_mark_rewind(_ion_stream* s) {
    if (s == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (s->mark < 0) return ion::fail(ION_ERR_NO_MARK);
    return _ion_stream_mark_rewind_helper(s);
}

ion_error_code ion_stream_mark_clear(_ion_stream* s) {
    if (s == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // Clearing when no mark is open does nothing and succeeds.
    if (s->mark < 0) return ION_OK;
    if (is_paged(s) && !_ion_stream_is_fully_buffered(s)) {
        // Runs while the mark is still set, with the current position as the point before which
        // bytes are no longer needed for a rewind.
        _ion_stream_mark_clear_helper(s, _ion_stream_position(s));
    }
    s->mark = -1;
    return ION_OK;
}

}  // extern "C"

// Pages of paged streams: allocation, the page index, fetching and filling from the source,
// making a page current, and flushing written bytes to the source.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ion_alloc.h"
#include "ion_helpers.h"
#include "ion_stream.h"

namespace {

// Holds a paged stream's bytes in fixed-size pages keyed by page id and moves the stream's window
// (buffer, current, limit) from page to page. A fetch by position finds or allocates the page,
// fills it from the source, registers it in the index, makes it current and then points current at
// the position. While a page is current, limit is the authority on how many valid bytes it has, so
// its length must be synced before it is read or the page is left. source_position follows the
// source as bytes are read. Dirty bytes must be flushed before the window moves, because their
// place in the source is worked out from the window.
constexpr int32_t kScratchSize = 512;

// Paged is the default; a stream is unpaged when the flag says so.
bool stream_pages_is_paged(const _ion_stream* s) {
    return (s->flags & ION_STREAM_FLAG_UNPAGED) == 0;
}

// Widened before the multiplication: page 300000 of 8192 bytes starts at 2457600000, which 32 bits
// cannot hold.
int64_t page_base(const _ion_stream* s, const _ion_stream_page* page) {
    return static_cast<int64_t>(page->page_id) * s->page_size;
}

// The stream position just past the page's valid bytes.
int64_t page_end(const _ion_stream* s, const _ion_stream_page* page) {
    // With 8192-byte pages, page 2 with start 100 and length 50 ends at 16384 + 150 = 16534.
    return page_base(s, page) + page->start + page->length;
}

// Writes the current page's length back from the buffer; its start is always kept exact.
void sync_current_page(_ion_stream* s) {
    _ion_stream_page* page = s->current_page;
    if (page == nullptr) return;
    // Counted from the first valid byte, not from data: start 100 and a limit 150 bytes into the
    // page give length 50.
    page->length = static_cast<int32_t>(s->limit - (page->data + page->start));
}

// Needs the read flag and one of the three source kinds. A stream with neither a file, a
// descriptor nor a handler has nothing to fill its pages from.
bool reads_from_source(const _ion_stream* s) {
    return (s->flags & ION_STREAM_FLAG_CAN_READ) != 0 &&
           (s->flags &
            (ION_STREAM_FLAG_FILE | ION_STREAM_FLAG_FD | ION_STREAM_FLAG_USER_HANDLER)) != 0;
}

// Takes a page by id from the index, or allocates and registers a new one.
ion_error_code registered_page(_ion_stream* s, int32_t id, _ion_stream_page** out) {
    _ion_stream_page* page = nullptr;
    _ion_stream_page_find(s, id, &page);
    if (page == nullptr) {
        ion_error_code err = _ion_stream_page_allocate(s, id, &page);
        if (err != ION_OK) return err;
        err = _ion_stream_page_register(s, page);
        if (err != ION_OK) {
            // The page is not in the index, so releasing it just puts it on the free list for the
            // next allocation.
            _ion_stream_page_release(s, page);
            return err;
        }
    }
    *out = page;
    return ION_OK;
}

// Appends up to `wanted` bytes from the source to the page's valid run.
ion_error_code append_from_source(_ion_stream* s, _ion_stream_page* page, int64_t wanted,
                                  int32_t* count) {
    // The source must stand at the page's end and `wanted` must fit in the page's room, or the
    // valid run would hold wrong bytes or overrun the page. For the current page the length must
    // have been synced first.
    uint8_t* first = page->data + page->start + page->length;
    *count = 0;
    ion_error_code err = _ion_stream_fread(s, first, first + wanted, count);
    if (err != ION_OK) return err;
    // Negative counts mean end or error and leave the page as it was; the caller sorts them out.
    if (*count > 0) {
        page->length += *count;
        // The limit moves with the length, or the next sync would compute the old length and lose
        // these bytes.
        if (page == s->current_page) s->limit += *count;
    }
    return ION_OK;
}

ion_error_code read_forward_discarding(_ion_stream* s, int64_t* done, int64_t position);

// While caching, bytes read on the way are kept in their pages. A page whose valid run does not
// end where the source is cannot take them; those bytes up to its end are passed over.
ion_error_code read_forward_into_pages(_ion_stream* s, int64_t* done, int64_t position,
                                       int64_t id) {
    while (*done < position) {
        // Page ids are 32 bits wide, so a position whose page number is larger has no page.
        if (id > INT32_MAX) return ion::fail(ION_ERR_SEEK);
        int64_t next_page = (id + 1) * s->page_size;
        _ion_stream_page* page = nullptr;
        ion_error_code err = registered_page(s, static_cast<int32_t>(id), &page);
        if (err != ION_OK) return err;
        if (page == s->current_page) sync_current_page(s);
        int64_t room = s->page_size - (page->start + page->length);
        // A full page takes nothing; move to the next id without reading.
        if (room <= 0) {
            id++;
            continue;
        }
        // Say the source is at 8292, position is 20000 and page 1 is not held. The new page 1 is
        // empty and ends at 8192, not 8292, so bytes up to 16384 are discarded. Page 2 ends at
        // 16384, where the source now is, and takes up to 3616 bytes.
        if (page_end(s, page) != *done) {
            err = read_forward_discarding(s, done, position < next_page ? position : next_page);
            if (err != ION_OK) return err;
            id++;
            continue;
        }
        // Stops at whichever comes first, the position or the end of the page, so the last page
        // may be left partly filled.
        int64_t wanted = position - *done < room ? position - *done : room;
        int32_t count = 0;
        err = append_from_source(s, page, wanted, &count);
        if (err != ION_OK) return err;
        if (count == -1) return ion::fail(ION_ERR_EOF);
        // Zero bytes without an end mark would make this loop run forever, so it counts as a
        // failed seek, as does a read error.
        if (count <= 0) return ion::fail(ION_ERR_SEEK);
        *done += count;
    }
    return ION_OK;
}

ion_error_code read_forward_discarding(_ion_stream* s, int64_t* done, int64_t position) {
    // The bytes go to a stack buffer and are overwritten by the next round. Skipping 1300 bytes
    // takes reads of 512, 512 and 276 when the source fills each request.
    uint8_t scratch[kScratchSize];
    while (*done < position) {
        int64_t wanted = position - *done < kScratchSize ? position - *done : kScratchSize;
        int32_t count = 0;
        ion_error_code err = _ion_stream_fread(s, scratch, scratch + wanted, &count);
        if (err != ION_OK) return err;
        if (count == -1) return ion::fail(ION_ERR_EOF);
        if (count <= 0) return ion::fail(ION_ERR_SEEK);
        *done += count;
    }
    return ION_OK;
}

// Copies from the handler's window, curr to limit, and calls the handler when that window is
// empty. At most one window is copied per call, so the count may be less than requested. Handler
// failures are reported through the count while the function itself returns ION_OK.
ion_error_code user_read(_ion_stream* s, uint8_t* first, int64_t request, int32_t* count) {
    _ion_user_stream* us = &s->user_stream;
    // Computed afresh at each use, because the handler changes curr and limit.
    auto window = [us]() -> int64_t {
        if (us->curr == nullptr || us->limit == nullptr || us->limit <= us->curr) return 0;
        return us->limit - us->curr;
    };
    if (window() < 1) {
        ion_error_code err = us->handler(us);
        // The end is reported as 0 here, not -1; a page fill then sees a length that did not grow
        // and stops.
        if (err == ION_ERR_EOF) {
            *count = 0;
            return ION_OK;
        }
        if (err != ION_OK) {
            *count = -2;
            return ION_OK;
        }
    }
    int64_t n = window() < request ? window() : request;
    if (n > 0) {
        std::memcpy(first, us->curr, static_cast<size_t>(n));
        // Moves past the copied bytes so that the next call does not hand them out again.
        us->curr += n;
    }
    *count = static_cast<int32_t>(n);
    return ION_OK;
}

// Joins console lines until the range is full or the input ends.
ion_error_code console_fill(_ion_stream* s, uint8_t* first, uint8_t* last, int32_t* count) {
    int32_t total = 0;
    bool at_end = false;
    while (first < last) {
        int32_t n = 0;
        _ion_stream_console_read(s, first, last, &n);
        // An error outweighs the lines already gathered: the caller gets -2 and not their total.
        if (n == -2) {
            *count = -2;
            return ION_OK;
        }
        if (n <= 0) {
            // The end is reported as -1 when nothing was read. Otherwise the bytes gathered so far
            // are returned first.
            at_end = true;
            break;
        }
        first += n;
        total += n;
    }
    *count = (total == 0 && at_end) ? -1 : total;
    return ION_OK;
}

// Copies as many dirty bytes as fit into the handler's window, then calls the handler to take them
// and offer new room. Ten dirty bytes and windows of four go out as 4, 4 and 2. With no window at
// first, n is 0 and the call serves to obtain one.
ion_error_code flush_to_handler(_ion_stream* s) {
    _ion_user_stream* us = &s->user_stream;
    while (s->dirty_length > 0) {
        int64_t room = (us->curr == nullptr || us->limit == nullptr || us->limit <= us->curr)
                           ? 0
                           : us->limit - us->curr;
        int32_t n = static_cast<int32_t>(room < s->dirty_length ? room : s->dirty_length);
        if (n > 0) {
            std::memcpy(us->curr, s->dirty_start, static_cast<size_t>(n));
            us->curr += n;
        }
        // Remembered to tell, after a failure, whether the handler moved the window.
        uint8_t* copied_to = us->curr;
        ion_error_code err = us->handler(us);
        if (err != ION_OK) {
            // The bytes stay dirty; take them back out of an untouched window so that a later
            // flush does not hand them over twice.
            if (us->curr == copied_to && n > 0) us->curr -= n;
            return err;
        }
        if (n == 0 && (us->curr == nullptr || us->limit == nullptr || us->limit <= us->curr)) {
            return ion::fail(ION_ERR_WRITE);  // the handler gives no room: no progress possible
        }
        // Advanced after the handler has accepted the chunk, so if a later chunk fails just the
        // undelivered bytes remain dirty.
        s->dirty_length -= n;
        s->dirty_start += n;
    }
    return ION_OK;
}

ion_error_code write_all_fd(int fd, const uint8_t* bytes, int32_t length) {
    while (length > 0) {
        // write may take fewer bytes than offered, so the rest is offered again.
        ssize_t n = ::write(fd, bytes, static_cast<size_t>(length));
        // A result of 0 also counts as failure, since retrying it could loop without end.
        if (n <= 0) return ion::fail(ION_ERR_WRITE);
        bytes += n;
        length -= static_cast<int32_t>(n);
    }
    return ION_OK;
}

// Handler streams have nothing to position and pass through. source_position is not changed here;
// a page fill seeks again before it reads.
ion_error_code position_source_for_write(_ion_stream* s, int64_t position) {
    if (s->flags & ION_STREAM_FLAG_FD) {
        if (::lseek(s->source.fd, position, SEEK_SET) != position) return ion::fail(ION_ERR_WRITE);
    } else if (s->flags & ION_STREAM_FLAG_FILE) {
        if (s->source.file == nullptr || fseeko(s->source.file, position, SEEK_SET) != 0) {
            return ion::fail(ION_ERR_WRITE);
        }
    }
    return ION_OK;
}

}  // namespace

extern "C" {

// Not const, so it can be changed at run time. The page code here works with each stream's own
// page_size.
int g_Ion_Stream_Default_Page_Size = 8192;

// An unpaged stream is treated as blocks of its buffer_size, and a size of zero or less gives id
// 0. Position 20000 with 8192-byte pages is in page 2. The result stays 64-bit because it may
// exceed what page_id can hold.
int64_t _ion_stream_page_id_from_offset(_ion_stream* stream, int64_t position) {
    int32_t size = stream_pages_is_paged(stream) ? stream->page_size : stream->buffer_size;
    return size <= 0 ? 0 : position / size;
}

int64_t _ion_stream_offset_from_page_id(_ion_stream* stream, int64_t page_id) {
    int32_t size = stream_pages_is_paged(stream) ? stream->page_size : stream->buffer_size;
    return page_id * size;
}

// Rounds down to the start of the page: 20000 becomes id 2 and then 16384.
int64_t _ion_stream_page_start_offset(_ion_stream* stream, int64_t position) {
    return _ion_stream_offset_from_page_id(stream,
                                           _ion_stream_page_id_from_offset(stream, position));
}

// Bytes before the page's start are not valid, so they do not count as contained, and limit itself
// is excluded. A page at 8192 with start 100 and a limit 300 bytes into the buffer contains 8292
// to 8491.
int _ion_stream_current_page_contains_position(_ion_stream* stream, int64_t position) {
    int64_t begin = stream->buffer_offset;
    if (stream_pages_is_paged(stream) && stream->current_page != nullptr)
        begin += stream->current_page->start;
    return begin <= position && position < stream->buffer_offset + (stream->limit - stream->buffer);
}

int _ion_stream_page_compare_page_ids(void* key1, void* key2, void*) {
    int32_t a = *static_cast<int32_t*>(key1);
    int32_t b = *static_cast<int32_t*>(key2);
    // Compares rather than subtracts, since a difference of two 32-bit ids can overflow.
    return a == b ? 0 : (a > b ? 1 : -1);
}

int32_t _ion_stream_page_hash_page_id(void* key, void*) {
    return *static_cast<int32_t*>(key);
}

// Resets the header and leaves the data bytes alone. The id -1 matches no page, since ids come
// from positions that are not negative.
void _ion_stream_page_clear(_ion_stream_page* page) {
    if (page == nullptr) return;
    page->next = nullptr;
    page->page_id = -1;
    page->start = 0;
    page->length = 0;
}

// Takes a page from the free list before asking the owner for memory. The page is not yet in the
// index: the caller must register it or release it.
ion_error_code _ion_stream_page_allocate(_ion_stream* stream, int32_t page_id,
                                         _ion_stream_page** out) {
    _ion_stream_page* page = stream->free_pages;
    if (page != nullptr) {
        stream->free_pages = page->next;
    } else {
        // Header and data share one block. The sum is done in 64 bits so that a huge page_size is
        // refused and does not wrap.
        int64_t bytes = static_cast<int64_t>(ION_STREAM_PAGE_HEADER_SIZE) + stream->page_size;
        if (bytes > INT32_MAX) return ion::fail(ION_ERR_NO_MEMORY);
        // A stream that only reads hands out no byte a fill has not put there, so only its
        // page's header needs clearing; a writable one may seek past what it wrote.
        void* room = _ion_stream_can_write(stream)
                         ? _ion_alloc_with_owner(stream, static_cast<int32_t>(bytes))
                         : _ion_alloc_with_owner_uncleared(stream, static_cast<int32_t>(bytes));
        page = static_cast<_ion_stream_page*>(room);
        if (page == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    }
    // Also cuts the link to the free list that a recycled page still carries.
    _ion_stream_page_clear(page);
    page->page_id = page_id;
    *out = page;
    return ION_OK;
}

// A page that is not held is no error: the result is ION_OK with a null page, so callers test the
// pointer.
ion_error_code _ion_stream_page_find(_ion_stream* stream, int32_t page_id, _ion_stream_page** out) {
    if (stream == nullptr || out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    *out = static_cast<_ion_stream_page*>(_ion_index_find(&stream->page_index, &page_id));
    return ION_OK;
}

ion_error_code _ion_stream_page_register(_ion_stream* stream, _ion_stream_page* page) {
    _ion_stream_page* existing = nullptr;
    _ion_stream_page_find(stream, page->page_id, &existing);
    // Registering the same page twice is harmless; a different page with the same id is refused.
    if (existing == page) return ION_OK;
    if (existing != nullptr) return ion::fail(ION_ERR_DUPLICATE_PAGE);
    // The page must keep its page_id while it is registered, because release looks it up by that
    // id.
    ion_error_code err = _ion_index_insert(&stream->page_index, &page->page_id, page);
    if (err != ION_OK) return err;
    // last_page is the page with the highest id, not the one registered last.
    if (stream->last_page == nullptr || stream->last_page->page_id < page->page_id) {
        stream->last_page = page;
    }
    return ION_OK;
}

// Takes the page out of the index, last_page and current_page, then puts it on the free list. The
// index step must come before the clear, which wipes the id it needs.
void _ion_stream_page_release(_ion_stream* stream, _ion_stream_page* page) {
    if (stream == nullptr || page == nullptr) return;
    _ion_stream_page* existing = nullptr;
    _ion_stream_page_find(stream, page->page_id, &existing);
    // The page may never have been registered. Without this check, another page with the same id
    // would be dropped from the index.
    if (existing == page) {
        void* removed = nullptr;
        int32_t id = page->page_id;
        _ion_index_delete(&stream->page_index, &id, &removed);
    }
    if (stream->last_page == page) {
        // Falls back to the page just below, if held, and does not search further. Releasing page
        // 5 while page 3 is held and page 4 is not leaves last_page null.
        stream->last_page = nullptr;
        if (page->page_id > 0) _ion_stream_page_find(stream, page->page_id - 1, &stream->last_page);
    }
    // buffer, current and limit still point into the released page, so the caller must set a new
    // window before using them.
    if (stream->current_page == page) stream->current_page = nullptr;
    _ion_stream_page_clear(page);
    page->next = stream->free_pages;
    stream->free_pages = page;
}

// Gives the page with the highest id, which need not be the current one; an unpaged stream gives
// null.
ion_error_code _ion_stream_page_get_last_read(_ion_stream* stream, _ion_stream_page** out) {
    if (stream == nullptr || out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    *out = stream_pages_is_paged(stream) ? stream->last_page : nullptr;
    return ION_OK;
}

ion_error_code _ion_stream_page_make_current(_ion_stream* stream, _ion_stream_page* page) {
    // Must come first: the flush derives the write position from buffer and buffer_offset, which
    // are replaced below.
    if (stream->dirty_start != nullptr) {
        ion_error_code err = _ion_stream_flush_helper(stream);
        if (err != ION_OK) return err;
    }
    _ion_stream_page* old = stream->current_page;
    if (old != nullptr && old != page) {
        // Without caching, moving from page 2 to page 3 releases page 2. Moving back from 3 to 2
        // keeps page 3, with its length synced, because a source that cannot go back could not
        // supply it again.
        if (!_ion_stream_is_caching(stream) && old->page_id < page->page_id) {
            _ion_stream_page_release(stream, old);
        } else {
            sync_current_page(stream);
        }
    }
    stream->buffer = page->data;
    stream->buffer_size = stream->page_size;
    stream->buffer_offset = page_base(stream, page);
    // Starts at the first valid byte; _ion_stream_fetch_position then moves it to the requested
    // one.
    stream->current = page->data + page->start;
    stream->limit = page->data + page->start + page->length;
    stream->current_page = page;
    if (stream->last_page == nullptr || stream->last_page->page_id < page->page_id) {
        stream->last_page = page;
    }
    return ION_OK;
}

// Reads one line, its end included. After a carriage return one more byte is taken, so "ab\r\ncd"
// gives the four bytes up to the newline, while "a\rb" gives all three. An error gives -2 even if
// bytes were read; the end gives -1 if none were.
ion_error_code _ion_stream_console_read(_ion_stream* stream, uint8_t* first, uint8_t* last,
                                        int32_t* count) {
    FILE* file = stream->source.file;
    int32_t n = 0;
    bool after_cr = false;
    while (first < last) {
        int c = getc(file);
        if (c == EOF) {
            if (ferror(file)) {
                *count = -2;
                return ION_OK;
            }
            *count = n == 0 ? -1 : n;
            return ION_OK;
        }
        *first++ = static_cast<uint8_t>(c);
        n++;
        if (c == '\n' || after_cr) break;
        after_cr = c == '\r';
    }
    *count = n;
    return ION_OK;
}

namespace {

ion_error_code read_source(_ion_stream* stream, uint8_t* first, uint8_t* last, int32_t* count);

}  // namespace

// The page code reads through this function so that source_position stays in step with the source.
// End and error counts do not move it, and unpaged streams do not use it.
ion_error_code _ion_stream_fread(_ion_stream* stream, uint8_t* first, uint8_t* last,
                                 int32_t* count) {
    ion_error_code err = read_source(stream, first, last, count);
    if (err == ION_OK && *count > 0 && stream_pages_is_paged(stream))
        stream->source_position += *count;
    return err;
}

}  // extern "C"

namespace {

// Console is tested first, and a plain FILE is what remains when no other flag matches. An error
// gives -2. The end gives -1 for consoles and descriptors but 0 for handlers and files, so callers
// must treat 0 as no progress.
ion_error_code read_source(_ion_stream* stream, uint8_t* first, uint8_t* last, int32_t* count) {
    int64_t request = last - first;
    // The upper bound keeps the count within 32 bits.
    if (request <= 0 || request >= 0x7FFFFFFF) return ion::fail(ION_ERR_INVALID_ARG);
    uint32_t flags = stream->flags;
    if (flags & ION_STREAM_FLAG_CONSOLE) return console_fill(stream, first, last, count);
    if (flags & ION_STREAM_FLAG_USER_HANDLER) return user_read(stream, first, request, count);
    if (flags & ION_STREAM_FLAG_FD) {
        ssize_t n = ::read(stream->source.fd, first, static_cast<size_t>(request));
        *count = n < 0 ? -2 : (n == 0 ? -1 : static_cast<int32_t>(n));
        return ION_OK;
    }
    // A short read that ends in an error still returns its bytes; the error shows when a read
    // yields none.
    size_t n = std::fread(first, 1, static_cast<size_t>(request), stream->source.file);
    *count = (n == 0 && std::ferror(stream->source.file)) ? -2 : static_cast<int32_t>(n);
    return ION_OK;
}

}  // namespace

extern "C" {

// Reaches the position by reading up to it. A caching stream keeps those bytes in pages, others
// drop them. A position behind the source fails.
ion_error_code _ion_stream_read_for_seek(_ion_stream* stream, int64_t position) {
    // The source cannot go back: only what lies ahead of it can be had.
    if (stream->current_page != nullptr) sync_current_page(stream);
    int64_t done = stream->source_position;
    int64_t id = done / stream->page_size;
    if (done > position) return ion::fail(ION_ERR_SEEK);
    ion_error_code err = _ion_stream_is_caching(stream)
                             ? read_forward_into_pages(stream, &done, position, id)
                             : read_forward_discarding(stream, &done, position);
    if (err != ION_OK) return err;
    return done == position ? ION_OK : ion::fail(ION_ERR_SEEK);
}

ion_error_code _ion_stream_fseek(_ion_stream* stream, int64_t position) {
    if (!_ion_stream_can_random_seek(stream)) return _ion_stream_read_for_seek(stream, position);
    if (stream->flags & ION_STREAM_FLAG_FD) {
        if (::lseek(stream->source.fd, position, SEEK_SET) != position) {
            return ion::fail(ION_ERR_SEEK);
        }
        stream->source_position = position;
        return ION_OK;
    }
    FILE* file = stream->source.file;
    // Skips the seek when the file is already there, so sequential fills can go on from stdio's
    // buffer.
    if (ftello(file) != position && fseeko(file, position, SEEK_SET) != 0) {
        return ion::fail(ION_ERR_SEEK);
    }
    stream->source_position = position;
    return ION_OK;
}

// Makes one read at the page's end, even when the position lies further on, so that the valid run
// has no gap. It may add fewer bytes than needed; _ion_stream_fetch_position calls it repeatedly.
ion_error_code _ion_stream_fetch_fill_page(_ion_stream* stream, _ion_stream_page* page,
                                           int64_t position) {
    if (!reads_from_source(stream)) return ION_OK;
    int64_t end = page_end(stream, page);
    int64_t room = stream->page_size - (page->start + page->length);
    if (room <= 0 || position < end) return ION_OK;
    ion_error_code err = _ion_stream_fseek(stream, end);
    if (err != ION_OK) return err;
    uint8_t* first = page->data + page->start + page->length;
    int32_t count = 0;
    // Asks for the whole remaining room and not just up to the position, so later reads in this
    // page need no source.
    err = _ion_stream_fread(stream, first, first + room, &count);
    if (err != ION_OK) return err;
    if (count >= 0) {
        // The stream's limit is not touched here; the caller updates it when this is the current
        // page.
        page->length += count;
        return ION_OK;
    }
    return ion::fail(count == -1 ? ION_ERR_EOF : ION_ERR_READ);
}

ion_error_code _ion_stream_fetch_position(_ion_stream* stream, int64_t position) {
    if (!stream_pages_is_paged(stream) || position < 0) return ion::fail(ION_ERR_INVALID_ARG);
    int64_t id = position / stream->page_size;
    if (id > INT32_MAX) return ion::fail(ION_ERR_SEEK);
    _ion_stream_page* page = nullptr;
    bool is_new = false;
    if (stream->current_page != nullptr && stream->current_page->page_id == id) {
        page = stream->current_page;
        // The length may lag behind the limit, and the checks below rely on it.
        sync_current_page(stream);
    } else {
        _ion_stream_page_find(stream, static_cast<int32_t>(id), &page);
        if (page == nullptr) {
            ion_error_code err = _ion_stream_page_allocate(stream, static_cast<int32_t>(id), &page);
            if (err != ION_OK) return err;
            // A new page is registered after the fill, so a failed fetch leaves no empty page in
            // the index.
            is_new = true;
        }
    }
    // Bytes before a page's valid run were never read: they cannot be handed out.
    if (position < page_base(stream, page) + page->start) return ion::fail(ION_ERR_SEEK);
    // One read may bring fewer bytes than asked (a handler hands out one window at a time):
    // fill until the position is covered or the source gives nothing more.
    const int32_t initial_length = page->length;
    // No length equals -1, so the first pass is not stopped by the progress test.
    int32_t before = -1;
    // With windows of 1000 bytes and position 2500 in an empty page 0, the length grows to 1000,
    // 2000 and 3000, and then the position is covered.
    while (position >= page_end(stream, page) && page->length != before) {
        before = page->length;
        ion_error_code err = _ion_stream_fetch_fill_page(stream, page, position);
        if (page == stream->current_page) stream->limit = page->data + page->start + page->length;
        // A writable stream may write past the end of its input, and bytes this fetch has
        // already taken from the source are kept.
        if (err == ION_ERR_EOF &&
            (_ion_stream_can_write(stream) || page->length > initial_length)) {
            break;
        }
        if (err != ION_OK) {
            // An empty page goes back to the free list. The current page must not, since the
            // stream's window points into it.
            if (page != stream->current_page && page->length == 0) {
                _ion_stream_page_release(stream, page);
            }
            return err;
        }
    }
    if (page == stream->current_page) stream->limit = page->data + page->start + page->length;
    if (is_new) {
        ion_error_code err = _ion_stream_page_register(stream, page);
        if (err != ION_OK) {
            _ion_stream_page_release(stream, page);
            return err;
        }
    }
    // A page that is already current keeps its window, and its dirty bytes need no flush.
    if (page != stream->current_page) {
        ion_error_code err = _ion_stream_page_make_current(stream, page);
        if (err != ION_OK) return err;
    }
    // Success does not promise a byte at the position. With 100 bytes in a file and position 150,
    // current ends up 50 bytes past limit, so callers must compare the two.
    stream->current = stream->buffer + (position - stream->buffer_offset);
    return ION_OK;
}

ion_error_code _ion_stream_flush_helper(_ion_stream* stream) {
    if (stream->dirty_start == nullptr || stream->dirty_length <= 0) {
        // A null dirty_start is what marks the stream as having nothing to flush.
        stream->dirty_start = nullptr;
        stream->dirty_length = 0;
        return ION_OK;
    }
    uint32_t flags = stream->flags;
    // With none of these targets the bytes already live in the pages, so just the dirty marks are
    // reset.
    if (flags & (ION_STREAM_FLAG_FILE | ION_STREAM_FLAG_FD | ION_STREAM_FLAG_USER_HANDLER)) {
        if (_ion_stream_can_random_seek(stream)) {
            // A buffer at offset 8192 whose dirty bytes begin 20 bytes in is written at 8212.
            int64_t at = stream->buffer_offset + (stream->dirty_start - stream->buffer);
            ion_error_code err = position_source_for_write(stream, at);
            if (err != ION_OK) return err;
        }
        ion_error_code err = ION_OK;
        if (flags & ION_STREAM_FLAG_USER_HANDLER) {
            err = flush_to_handler(stream);
        } else if (flags & ION_STREAM_FLAG_FD) {
            err = write_all_fd(stream->source.fd, stream->dirty_start, stream->dirty_length);
        } else {
            size_t n = std::fwrite(stream->dirty_start, 1,
                                   static_cast<size_t>(stream->dirty_length), stream->source.file);
            if (n != static_cast<size_t>(stream->dirty_length)) err = ion::fail(ION_ERR_WRITE);
        }
        if (err != ION_OK) return err;
    }
    // Reached after success; the error returns above leave the bytes dirty for another flush.
    stream->dirty_start = nullptr;
    stream->dirty_length = 0;
    return ION_OK;
}

// Releases pages held for the mark, from the mark's page up to, but not including, the page of the
// last byte before the position. An unmarked or fully buffered stream keeps its pages.
ion_error_code _ion_stream_mark_clear_helper(_ion_stream* stream, int64_t position) {
    if (!stream_pages_is_paged(stream) || _ion_stream_is_fully_buffered(stream) ||
        stream->mark < 0) {
        return ION_OK;
    }
    int64_t first = stream->mark / stream->page_size;
    // Mark 10000 and position 30000 give first 1 and end 3, so pages 1 and 2 go. Position 24576
    // gives end 2, so page 2 stays although the position is just past it.
    int64_t end = position > 0 ? (position - 1) / stream->page_size : 0;
    // Walk the pages held rather than the ids in between, which may be many.
    _ion_collection_node* node = stream->page_index.nodes.head;
    while (node != nullptr) {
        // Read before the release, which deletes this node from the index.
        _ion_collection_node* next = node->next;
        auto* entry = static_cast<_ion_index_node*>(ION_COLLECTION_PAYLOAD(node));
        auto* page = static_cast<_ion_stream_page*>(entry->data);
        if (page->page_id >= first && page->page_id < end && page != stream->current_page) {
            _ion_stream_page_release(stream, page);
        }
        node = next;
    }
    return ION_OK;
}

}  // extern "C"

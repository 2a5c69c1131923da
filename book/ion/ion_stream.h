// Byte streams under every reader and writer: a caller's buffer, growing memory, a FILE,
// a descriptor, standard input or output, or a caller's handler. All but the caller's
// buffer go through fixed-size pages that the stream indexes by page id and caches.
#ifndef ION_STREAM_H
#define ION_STREAM_H

#include <stdio.h>

#include "ion_index.h"
#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// What a caller's handler works on. Input: the handler is called when [curr, limit) is
// empty; it points the window at the next bytes and returns 0, or 4 at the end of input.
// Output: the handler is called after bytes were copied to curr; it consumes everything from
// where its last window began up to curr and points the window at fresh room.
struct _ion_user_stream {
    uint8_t* curr;
    uint8_t* limit;
    void* handler_state;
    ion_error_code (*handler)(struct _ion_user_stream* user_stream);
};

typedef ion_error_code (*ion_stream_handler)(struct _ion_user_stream* user_stream);

enum {
    ION_STREAM_FLAG_CAN_READ = 0x100,
    ION_STREAM_FLAG_CAN_WRITE = 0x200,
    ION_STREAM_FLAG_RANDOM_SEEK = 0x400,
    ION_STREAM_FLAG_CONSOLE = 0x800,
    ION_STREAM_FLAG_USER_HANDLER = 0x1000,
    ION_STREAM_FLAG_FILE = 0x2000,
    ION_STREAM_FLAG_FD = 0x4000,
    ION_STREAM_FLAG_FULLY_BUFFERED = 0x8000,
    ION_STREAM_FLAG_UNPAGED = 0x10000
};

typedef struct _ion_stream_page {
    struct _ion_stream_page* next;  // only on the free list
    int32_t page_id;                // holds positions id * page size up to the next page
    int32_t start;                  // first valid byte of the data
    int32_t length;                 // valid bytes from start
    uint8_t data[];
} _ion_stream_page;

#define ION_STREAM_PAGE_HEADER_SIZE ((int32_t)offsetof(_ion_stream_page, data))

struct _ion_stream {
    // Every stream.
    uint32_t flags;
    union {
        FILE* file;
        int fd;
    } source;
    uint8_t* buffer;
    int32_t buffer_size;
    int64_t buffer_offset;
    uint8_t* current;
    uint8_t* limit;
    int64_t mark;  // -1 when none
    uint8_t* dirty_start;
    int32_t dirty_length;
    // Paged streams.
    _ion_stream_page* current_page;
    _ion_stream_page* last_page;  // registered page with the highest id
    int32_t page_size;
    _ion_stream_page* free_pages;
    _ion_index page_index;
    int64_t source_position;  // where the source is: the bytes taken from it so far
    // Handler streams.
    struct _ion_user_stream user_stream;
};

extern int g_Ion_Stream_Default_Page_Size;

ion_error_code ion_stream_open_buffer(uint8_t* buffer, int32_t length, int32_t filled,
                                      int read_only, _ion_stream** out);
ion_error_code ion_stream_open_memory_only(_ion_stream** out);
ion_error_code ion_stream_open_stdin(_ion_stream** out);
ion_error_code ion_stream_open_stdout(_ion_stream** out);
ion_error_code ion_stream_open_file_in(FILE* file, _ion_stream** out);
ion_error_code ion_stream_open_file_out(FILE* file, _ion_stream** out);
ion_error_code ion_stream_open_file_rw(FILE* file, void* unused, _ion_stream** out);
ion_error_code ion_stream_open_fd_in(int fd, _ion_stream** out);
ion_error_code ion_stream_open_fd_out(int fd, _ion_stream** out);
ion_error_code ion_stream_open_fd_rw(int fd, void* unused, _ion_stream** out);
ion_error_code ion_stream_open_handler_in(ion_stream_handler handler, void* handler_state,
                                          _ion_stream** out);
ion_error_code ion_stream_open_handler_out(ion_stream_handler handler, void* handler_state,
                                           _ion_stream** out);
// Points a stream that ion_stream_open_handler_in made at a new source, as a fresh open would,
// but keeping its record and pages: nothing is allocated or cleared. ION_ERR_INVALID_STATE,
// the stream left untouched, for any stream _ion_stream_is_reusable_handler_in refuses: any
// other kind, and one holding more than four pages (close it and open a fresh one then); after
// any other failure the stream is only fit to close.
int _ion_stream_is_reusable_handler_in(const _ion_stream* stream);
ion_error_code _ion_stream_reset_handler_in(_ion_stream* stream, ion_stream_handler handler,
                                            void* handler_state);
ion_error_code _ion_stream_open_helper(uint32_t flags, int32_t buffer_size, _ion_stream** out);

int ion_stream_can_read(_ion_stream* stream);
int ion_stream_can_write(_ion_stream* stream);
int ion_stream_can_seek(_ion_stream* stream);
int ion_stream_is_dirty(_ion_stream* stream);
int ion_stream_is_mark_open(_ion_stream* stream);
int64_t ion_stream_get_position(_ion_stream* stream);
int64_t ion_stream_get_mark_start(_ion_stream* stream);
int64_t ion_stream_get_marked_length(_ion_stream* stream);
FILE* ion_stream_get_file_stream(_ion_stream* stream);

int _ion_stream_can_read(_ion_stream* stream);
int _ion_stream_can_write(_ion_stream* stream);
int _ion_stream_can_random_seek(_ion_stream* stream);
int _ion_stream_is_dirty(_ion_stream* stream);
int _ion_stream_is_mark_open(_ion_stream* stream);
int _ion_stream_is_file_backed(_ion_stream* stream);
int _ion_stream_is_fd_backed(_ion_stream* stream);
int _ion_stream_is_tty(_ion_stream* stream);
int _ion_stream_is_user_controlled(_ion_stream* stream);
int _ion_stream_is_fully_buffered(_ion_stream* stream);
int _ion_stream_is_paged(_ion_stream* stream);
int _ion_stream_is_caching(_ion_stream* stream);
int _ion_stream_can_seek_to(_ion_stream* stream, int64_t position);
int64_t _ion_stream_position(_ion_stream* stream);
int64_t _ion_stream_get_mark_start(_ion_stream* stream);
int64_t _ion_stream_get_marked_length(_ion_stream* stream);
FILE* _ion_stream_get_file_stream(_ion_stream* stream);

ion_error_code ion_stream_read_byte(_ion_stream* stream, int32_t* out);
ion_error_code ion_stream_read(_ion_stream* stream, uint8_t* dst, int32_t count, int32_t* read);
ion_error_code ion_stream_unread_byte(_ion_stream* stream, int32_t byte);
ion_error_code ion_stream_skip(_ion_stream* stream, int32_t distance, int32_t* skipped);
ion_error_code ion_stream_write(_ion_stream* stream, const uint8_t* src, int32_t count,
                                int32_t* written);
ion_error_code ion_stream_write_byte(_ion_stream* stream, int32_t byte);
ion_error_code ion_stream_write_byte_no_checks(_ion_stream* stream, int32_t byte);
ion_error_code ion_stream_write_stream(_ion_stream* dst, _ion_stream* src, int32_t count,
                                       int32_t* written);
ion_error_code ion_stream_flush(_ion_stream* stream);
ion_error_code ion_stream_close(_ion_stream* stream);
ion_error_code ion_stream_truncate(_ion_stream* stream);
ion_error_code ion_stream_seek(_ion_stream* stream, int64_t position);
ion_error_code ion_stream_mark(_ion_stream* stream);
ion_error_code ion_stream_mark_remark(_ion_stream* stream, int64_t position);
ion_error_code ion_stream_mark_rewind(_ion_stream* stream);
ion_error_code ion_stream_mark_clear(_ion_stream* stream);

// The steps under the public functions.
ion_error_code _ion_stream_read_byte_helper(_ion_stream* stream, int32_t* out);
ion_error_code _ion_stream_read_helper(_ion_stream* stream, uint8_t* dst, int32_t count,
                                       int32_t* read);
ion_error_code _ion_stream_unread_byte_helper(_ion_stream* stream, int32_t byte);
ion_error_code _ion_stream_skip_helper(_ion_stream* stream, int32_t distance, int32_t* skipped);
ion_error_code _ion_stream_write_helper(_ion_stream* stream, const uint8_t* src, int32_t count,
                                        int32_t* written);
ion_error_code _ion_stream_seek_helper(_ion_stream* stream, int64_t position);
ion_error_code _ion_stream_truncate_helper(_ion_stream* stream);
ion_error_code _ion_stream_mark_rewind_helper(_ion_stream* stream);

int64_t _ion_stream_page_id_from_offset(_ion_stream* stream, int64_t position);
int64_t _ion_stream_offset_from_page_id(_ion_stream* stream, int64_t page_id);
int64_t _ion_stream_page_start_offset(_ion_stream* stream, int64_t position);
int _ion_stream_current_page_contains_position(_ion_stream* stream, int64_t position);
ion_error_code _ion_stream_page_allocate(_ion_stream* stream, int32_t page_id,
                                         _ion_stream_page** out);
void _ion_stream_page_clear(_ion_stream_page* page);
void _ion_stream_page_release(_ion_stream* stream, _ion_stream_page* page);
ion_error_code _ion_stream_page_register(_ion_stream* stream, _ion_stream_page* page);
ion_error_code _ion_stream_page_find(_ion_stream* stream, int32_t page_id, _ion_stream_page** out);
ion_error_code _ion_stream_page_make_current(_ion_stream* stream, _ion_stream_page* page);
ion_error_code _ion_stream_page_get_last_read(_ion_stream* stream, _ion_stream_page** out);
int _ion_stream_page_compare_page_ids(void* key1, void* key2, void* context);
int32_t _ion_stream_page_hash_page_id(void* key, void* context);
ion_error_code _ion_stream_fetch_position(_ion_stream* stream, int64_t position);
ion_error_code _ion_stream_fetch_fill_page(_ion_stream* stream, _ion_stream_page* page,
                                           int64_t position);
ion_error_code _ion_stream_fseek(_ion_stream* stream, int64_t position);
ion_error_code _ion_stream_read_for_seek(_ion_stream* stream, int64_t position);
ion_error_code _ion_stream_fread(_ion_stream* stream, uint8_t* first, uint8_t* last,
                                 int32_t* count);
ion_error_code _ion_stream_console_read(_ion_stream* stream, uint8_t* first, uint8_t* last,
                                        int32_t* count);
ion_error_code _ion_stream_flush_helper(_ion_stream* stream);
ion_error_code _ion_stream_mark_clear_helper(_ion_stream* stream, int64_t position);

#ifdef __cplusplus
}
#endif

#endif

// Buffered file reading, line reading in single-byte and UTF-16 encodings, the shared-file cache
// and the mutex helpers of the engine's registries.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdio>
#include <ctime>

#include "ufw_support.h"

extern "C" {

// Gives engine code buffered input from a file or from memory, line access on top of it, and a
// cache for loaded files. A line_reader borrows its file_buffer, so the buffer must outlive it.
// Cached data is obtained with file_cache_acquire and given back with file_cache_release, never
// freed by its user.
struct file_buffer {
    ufw_strbuf bytes;
    // Start of the unread bytes within bytes; it never exceeds the stored length.
    size_t offset;
    size_t consumed;
    FILE* file;
};

file_buffer* file_buffer_open(const char* path);
file_buffer* file_buffer_from_bytes(const void* bytes, size_t length);
size_t file_buffer_available(const file_buffer* b);
const char* file_buffer_current(const file_buffer* b);
size_t file_buffer_consumed(const file_buffer* b);
size_t file_buffer_fill(file_buffer* b, size_t n);
int file_buffer_ensure(file_buffer* b, size_t n);
size_t file_buffer_consume(file_buffer* b, size_t n);
size_t file_buffer_read_all(file_buffer* b);
void file_buffer_free(file_buffer* b);

struct line_reader {
    file_buffer* buffer;
    // Both lengths are in bytes, and the next line_reader_next call consumes their sum.
    size_t terminator_length;
    size_t line_length;
    int line_count;
    int unit_size;
    // Index of a unit's low-order byte: 1 for big-endian UTF-16, otherwise 0.
    int char_byte;
};

line_reader* line_reader_new(file_buffer* buffer, const char* encoding);
void line_reader_free(line_reader* r);
int line_reader_next(line_reader* r);
size_t line_reader_length(const line_reader* r);
int line_reader_count(const line_reader* r);
char* line_reader_copy(const line_reader* r);
char* line_reader_read_lines(line_reader* r, int n);

typedef void* (*file_cache_load_fn)(const char* path, void* argument);
typedef void (*file_cache_free_fn)(void* data);

struct file_cache_entry {
    file_cache_free_fn free_routine;
    char* path;
    void* data;
    // At 0 the entry may still stay, ready for the next acquire of an unchanged file.
    int refcount;
    time_t mtime;
};

struct file_cache {
    ufw_array* entries;  // of file_cache_entry
    pthread_mutex_t* mutex;
    file_cache_load_fn load;
    file_cache_free_fn free_routine;
};

file_cache* file_cache_new(file_cache_load_fn load, file_cache_free_fn free_routine);
void file_cache_free(file_cache* cache);
void* file_cache_acquire(file_cache* cache, const char* path, void* argument);
void file_cache_release(file_cache* cache, void* data);
void file_cache_release_all(file_cache* cache, ufw_array* data);

pthread_mutex_t* mutex_new(void);
void mutex_free(pthread_mutex_t* m);
void mutex_lock(pthread_mutex_t* m);
void mutex_unlock(pthread_mutex_t* m);

}  // extern "C"

// The speech engine's common layer: memory, messages, files, numbers, strings, UTF-8,
// typed arrays, string buffers and the monotonic clock.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Gives C linkage to plain functions over open structs, so an object is created by one call,
// passed to the others by pointer and given back by a matching release. The value type stays
// incomplete here, which is enough for the split and join functions because they handle it by
// pointer. Number parsers deliver the value through an out pointer, while the UTF-8 readers return
// a code point and store its byte length, so that a caller can step through a text. Arrays and
// string buffers keep their size and capacity beside the storage, and callers may read those
// fields directly.
struct ufw_value;

extern "C" {

// Memory and messages. Allocation never returns NULL: failure ends the process.
void* ufw_calloc(size_t count, size_t size);
void* ufw_alloc(size_t count, size_t size);
// Count and size are passed separately. Callers must replace their old pointer with the result,
// since the block may move, and must add room for a terminator themselves: the token buffers ask
// for capacity + 1.
void* ufw_realloc_array(void* block, size_t count, size_t size);
// Must accept NULL, because ufw_ts_close passes it the text and pushback pointers of a stream even
// when they were not set.
void ufw_free(void* block);
// Being noreturn, it lets a caller leave out any return or cleanup after the call, as control does
// not come back.
[[noreturn]] void ufw_fatal(const char* message);  // message (may be NULL), then exit -1
// The attribute makes the compiler check the arguments against the format: parameter 1 is the
// format and the checked arguments start at 2.
void ufw_warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The stream comes first here, so the format is parameter 2 and the checked arguments start at 3.
int ufw_fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Takes no buffer size, so the caller must ensure that the whole formatted text and its terminator
// fit.
int ufw_sprintf(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Files.
enum { UFW_FILE_WRITE = 1, UFW_FILE_READ = 2, UFW_FILE_APPEND = 4, UFW_FILE_BINARY = 8 };
// The mode is a set of bits, not a string as for fopen: UFW_FILE_READ | UFW_FILE_BINARY gives 2 +
// 8 = 10.
FILE* ufw_fopen(const char* path, int mode);
int ufw_fclose(FILE* stream);
long ufw_ftell(FILE* stream);
// The result is an int so that the end of the file, a negative value, stays distinct from the byte
// 0xFF, which is 255.
int ufw_fgetc(FILE* stream);
// The stream is the first argument, unlike fread, where it is the last; swapping the two pointers
// by habit may still compile, since a FILE* converts to void*.
size_t ufw_fread(FILE* stream, void* buffer, size_t size, size_t count);
size_t ufw_fwrite(FILE* stream, const void* buffer, size_t size, size_t count);
int ufw_fseek(FILE* stream, long offset, int whence);
long ufw_file_size(FILE* stream);

// Address, length and descriptor stay together because unmapping needs the first two and closing
// needs the third.
struct ufw_mapped_file {
    void* address;
    void* reserved;
    size_t length;
    int fd;
};
ufw_mapped_file* ufw_mmap_file(const char* path, size_t offset, size_t size);
ufw_mapped_file* ufw_mmap_whole(const char* path);
// Takes the struct that a mapping call returned, not the bare address, so the caller must keep
// that struct for as long as the mapping is used.
int ufw_munmap_file(ufw_mapped_file* m);

struct ufw_whole_file {
    char* data;
    size_t size;
    int fd;
};
ufw_whole_file* ufw_read_whole_file(const char* path);
void ufw_whole_file_free(ufw_whole_file* f);

struct ufw_file_info {
    FILE* stream;
    long size;
};
ufw_file_info* ufw_file_open_info(const char* path);
int ufw_file_close_info(ufw_file_info* info);

// Numbers, independent of the C locale.
int ufw_parse_int_base(const char* text, size_t n, int base, int* out);
// The number arrives through out, so the int returned is not the parsed value and must not be used
// as one.
int ufw_parse_int(const char* text, size_t n, int* out);
int ufw_parse_hex(const char* text, size_t n, int* out);
int ufw_parse_hex_string(const char* text, int* out);
int ufw_parse_signed_int(const char* text, size_t n, int* out);
int ufw_parse_float_prefix(const char* text, const char** end, float* out);
int ufw_parse_float(const char* text, float* out);
int ufw_parse_float_with_suffix(const char* text, const char* suffix, float* out);
int ufw_parse_signed_float(const char* text, float* out);
int ufw_parse_signed_float_with_suffix(const char* text, const char* suffix, float* out);
int ufw_parse_unsigned_float_with_suffix(const char* text, const char* suffix, float* out);
double ufw_strtod(const char* text);
int ufw_roman_to_int(const char* text);
char* ufw_roman_to_decimal(const char* text);

// Strings. Texts returned are new allocations unless stated.
char* ufw_strdup(const char* text);
char* ufw_strndup(const char* text, size_t n);
char* ufw_substring(const char* text, size_t offset, size_t n);
char* ufw_str_concat(const char* a, const char* b);
char* ufw_str_concat3(const char* a, const char* b, const char* c);
char* ufw_str_append(char* heap_text, const char* text);
void ufw_str_record_append(void* record, const char* text);
char* ufw_strprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* ufw_strnprintf(size_t size, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ufw_str_copy_n(char* buffer, const char* text, size_t n);
int ufw_str_has_prefix(const char* text, const char* prefix);
int ufw_str_prefix_cmp(const char* text, const char* prefix);
int ufw_str_has_prefix_nocase(const char* text, const char* prefix);
int ufw_str_has_suffix(const char* text, const char* suffix);
int ufw_str_suffix_cmp(const char* text, const char* suffix);
int ufw_str_has_suffix_nocase(const char* text, const char* suffix);
// No count is passed for the list, so the list itself must mark where it ends; the sorted-table
// functions below take n instead.
int ufw_str_in_list(const char* text, const char* const* list);
int ufw_str_has_prefix_in(const char* text, const char* const* list);
int ufw_str_list_has_prefix_of(const char* text, const char* const* list);
int ufw_str_has_suffix_in(const char* text, const char* const* list);
int ufw_str_list_has_suffix_of(const char* text, const char* const* list);
const char* ufw_str_find_suffix(const char* text, const char* const* list);
// An intptr_t is wide enough to hold either a small integer or a pointer, so the caller must know
// which of them its table stores.
intptr_t ufw_table_lookup(const void* table, const char* name);
// The table must already be in order, and n must be its number of entries.
int ufw_str_sorted_has(const char* text, const char* const* table, int n);
const char* ufw_str_prefix_in_sorted(const char* text, const char* const* table, int n);
int ufw_ptr_array_find(void* const* array, const void* key, int (*cmp)(const void*, const void*));
const char* ufw_str_skip_space(const char* text);
char* ufw_str_trim_end(const char* text);
int ufw_str_count(const char* text, const char* pattern);
char* ufw_str_replace(const char* from, const char* to, const char* text);
size_t ufw_str_span_in(const char* text, size_t n, const char* set);
char* ufw_str_translate(const char* text, const char* from, const char* to);
// Works in place on a writable text, so a string literal must not be passed. One char replaces
// another, which leaves the length unchanged.
void ufw_str_replace_char(char* text, char c, char d);
char* ufw_str_lower_ascii(const char* text);
char* ufw_str_upper(const char* text);
char* ufw_str_lower(const char* text);
char* ufw_str_before(const char* text, const char* pattern);
const char* ufw_strrchr(const char* text, int c);
ufw_value* ufw_str_split_chars(const char* text, const char* separators);
char* ufw_list_join_strings(const ufw_value* list, const char* separator);

// UTF-8.
const char* ufw_ascii_replacement(uint32_t cp);
// The width map entry of a code point U+FF5F..U+FFEE: its replacement (0 keeps it) and its
// (following, combined) pairs; 0 outside that range.
int ufw_utf8_width_map(int cp, int* replacement, const uint32_t (**pairs)[2], int* pair_count);
// Has the shape of ufw_utf8_decode plus a context pointer, through which a caller can hand its own
// state to the decoder.
typedef int (*ufw_utf8_decoder)(const char* text, int* length, void* context);
int ufw_utf8_decode(const char* text, int* length);
int ufw_utf8_decode_mapped(const char* text, int* length, ufw_utf8_decoder decoder, void* context);
// The code point returned may differ from the one written in the text, so step forward by *length,
// not by the encoded length of the result.
int ufw_utf8_next_normalized(const char* text, int* length);
int ufw_utf8_length(int cp);
// Returns the number of bytes written, and callers rely on that count instead of a terminator. The
// signature lets token streams use it directly as their write_char function.
int ufw_utf8_encode(int cp, char* buffer);
int ufw_utf8_char_count(const char* text);
const char* ufw_utf8_last_char(const char* text);
char* ufw_utf8_substring(const char* text, int m, int n);
const char* ufw_utf8_strchr(const char* text, int c);
const char* ufw_utf8_strrchr(const char* text, int c);
const char* ufw_utf8_strchr_first(const char* text, const char* other);
// With count_chars 0 the result is in bytes, which is how the token streams call it to match
// strspn.
size_t ufw_utf8_span(const char* text, const char* set, int count_chars);
size_t ufw_utf8_cspan(const char* text, const char* set, int count_chars);
ufw_value* ufw_utf8_split(const char* text, const char* separators, int keep_empty);

// Typed dynamic arrays.
typedef void* (*ufw_array_copy_fn)(void* dst, const void* src, size_t size);
// ufw_array_delete_at has this same signature, so it can be given as the delete function of an
// array whose elements are themselves pointers to arrays.
typedef void (*ufw_array_delete_fn)(void* element, size_t size);
// Compares an element with a key, which may be of another type; the function given to
// ufw_array_sort compares two elements instead.
typedef int (*ufw_array_cmp_fn)(const void* element, const void* key);
// Elements are untyped bytes, so one implementation serves different element types and the caller
// casts the pointers it gets back. The copy and delete functions let elements own memory of their
// own.
struct ufw_array {
    size_t element_size;
    int count;
    int capacity;
    unsigned char* storage;
    ufw_array_copy_fn copy;
    ufw_array_delete_fn del;
};
ufw_array* ufw_array_new(size_t element_size, ufw_array_copy_fn copy, ufw_array_delete_fn del);
void ufw_array_delete(ufw_array* a);
void ufw_array_delete_at(void* array_pointer, size_t size);
int ufw_array_size(const ufw_array* a);
void* ufw_array_at(ufw_array* a, int i);
// A separate name for the const variant is needed because functions with C linkage can't be
// overloaded.
const void* ufw_array_at_const(const ufw_array* a, int i);
int ufw_array_push(ufw_array* a, const void* element);
void ufw_array_insert(ufw_array* a, int i, const void* element);
void ufw_array_set(ufw_array* a, int i, const void* element);
void ufw_array_erase(ufw_array* a, int i, int n);
void ufw_array_pop_front(ufw_array* a);
void ufw_array_pop_back(ufw_array* a);
void ufw_array_clear(ufw_array* a);
void ufw_array_reserve(ufw_array* a, int n);
void ufw_array_append_all(ufw_array* a, const ufw_array* b);
ufw_array* ufw_array_clone(const ufw_array* a);
int ufw_array_find(const ufw_array* a, const void* key, ufw_array_cmp_fn cmp);
int ufw_array_bsearch(const ufw_array* a, const void* key, ufw_array_cmp_fn cmp);
int ufw_array_lower_bound(const ufw_array* a, const void* key, ufw_array_cmp_fn cmp);
void ufw_array_sort(ufw_array* a, int (*cmp)(const void*, const void*));
void ufw_array_reverse(ufw_array* a);
void ufw_array_swap(ufw_array* a, int i, int j);

// Growable string buffers.
struct ufw_strbuf {
    // Counts the bytes without the terminator; ufw_ts_push_back tests it to decide whether there
    // is storage worth keeping.
    size_t length;
    size_t capacity;
    // May be taken over by a caller, who then frees it with ufw_free and must not release the
    // buffer as well. ufw_ts_push_back does this and later reads the block as a terminated string.
    char* storage;
};
// Prepares a struct the caller already has, such as a local variable, and pairs with
// ufw_strbuf_release; ufw_strbuf_new pairs with ufw_strbuf_delete.
void ufw_strbuf_init(ufw_strbuf* b);
ufw_strbuf* ufw_strbuf_new(void);
void ufw_strbuf_release(ufw_strbuf* b);
void ufw_strbuf_delete(ufw_strbuf* b);
char* ufw_strbuf_text(ufw_strbuf* b);
void ufw_strbuf_clear(ufw_strbuf* b);
void ufw_strbuf_reserve(ufw_strbuf* b, size_t n);
// For bytes that have no terminator, such as a single character just encoded into a small local
// array.
void ufw_strbuf_append_bytes(ufw_strbuf* b, const void* bytes, size_t n);
void ufw_strbuf_append(ufw_strbuf* b, const char* text);
void ufw_strbuf_set_length(ufw_strbuf* b, size_t n);
void ufw_strbuf_erase(ufw_strbuf* b, size_t offset, size_t n);

// Monotonic clock, 64-bit so that differences never wrap.
int64_t ufw_clock_usec(void);
// Only differences between two readings mean anything. A signed 32-bit millisecond count would
// wrap after about 24.8 days.
int64_t ufw_clock_msec(void);

}  // extern "C"

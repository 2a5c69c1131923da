// Memory, messages, files, numbers, strings, typed arrays, string buffers and the clock.
#include "ufw_support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "ufw_value.h"

extern "C" {

// ---------------------------------------------------------------- memory and messages

void ufw_fatal(const char* message) {
    // A null message exits silently. The status -1 appears to a POSIX parent as 255.
    if (message) fputs(message, stderr);
    exit(-1);
}

// Rounds empty requests up so that the allocator is never asked for zero bytes: (0, 8) gives 8 and
// (5, 0) gives 1. Dividing the product back detects a multiplication that wrapped, and the total
// must also fit in 32 bits.
static size_t checked_size(size_t count, size_t size) {
    if (count == 0) count = 1;
    if (count > static_cast<size_t>(INT32_MAX)) ufw_fatal("ufw: allocation count out of range\n");
    size_t total = count * size;
    if (size != 0 && total / size != count) ufw_fatal("ufw: allocation size overflow\n");
    if (total > UINT32_MAX) ufw_fatal("ufw: allocation size overflow\n");
    return total == 0 ? 1 : total;
}

// Does not return null, because running out of memory ends the process; callers in this file use
// the result unchecked.
void* ufw_calloc(size_t count, size_t size) {
    size_t total = checked_size(count, size);
    void* p = calloc(1, total);
    if (!p) ufw_fatal("ufw: out of memory\n");
    return p;
}

void* ufw_alloc(size_t count, size_t size) {
    return ufw_calloc(count, size);
}

// A null block gives fresh zeroed memory, but bytes gained by growing an existing block are not
// cleared.
void* ufw_realloc_array(void* block, size_t count, size_t size) {
    if (!block) return ufw_calloc(count, size);
    size_t total = checked_size(count, size);
    void* p = realloc(block, total);
    if (!p) ufw_fatal("ufw: out of memory\n");
    return p;
}

void ufw_free(void* block) {
    if (block) free(block);
}

void ufw_warn(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
}

int ufw_fprintf(FILE* stream, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = vfprintf(stream, format, ap);
    va_end(ap);
    return n;
}

int ufw_sprintf(char* buffer, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = vsprintf(buffer, format, ap);
    va_end(ap);
    return n;
}

// ---------------------------------------------------------------- files

FILE* ufw_fopen(const char* path, int mode) {
    const char* m;
    bool w = mode & UFW_FILE_WRITE, r = mode & UFW_FILE_READ, a = mode & UFW_FILE_APPEND;
    bool b = mode & UFW_FILE_BINARY;
    // The order of tests decides mixed flags. Write with read gives r+, which needs an existing
    // file and does not truncate it, while write alone gives w, which creates or empties it. No
    // flag at all means reading.
    if (w && r)
        m = b ? "r+b" : "r+";
    else if (r && a)
        m = b ? "a+b" : "a+";
    else if (w)
        m = b ? "wb" : "w";
    else if (a)
        m = b ? "ab" : "a";
    else
        m = b ? "rb" : "r";
    return fopen(path, m);
}

int ufw_fclose(FILE* stream) {
    return fclose(stream);
}
long ufw_ftell(FILE* stream) {
    return ftell(stream);
}
int ufw_fgetc(FILE* stream) {
    return fgetc(stream);
}
size_t ufw_fread(FILE* stream, void* buffer, size_t size, size_t count) {
    return fread(buffer, size, count, stream);
}
size_t ufw_fwrite(FILE* stream, const void* buffer, size_t size, size_t count) {
    return fwrite(buffer, size, count, stream);
}

int ufw_fseek(FILE* stream, long offset, int whence) {
    // Maps the interface's own 1 and 2 to the C constants; any other value seeks from the start.
    int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    return fseek(stream, offset, w);
}

// Measures by seeking to the end and then restores the position, so it can be called in the middle
// of reading. A stream that cannot seek gives -1.
long ufw_file_size(FILE* stream) {
    long here = ftell(stream);
    if (fseek(stream, 0, SEEK_END) != 0) return -1;
    long size = ftell(stream);
    fseek(stream, here, SEEK_SET);
    return size;
}

ufw_mapped_file* ufw_mmap_file(const char* path, size_t offset, size_t size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    }
    // A size of 0 asks for the size of the file, so an empty file still has 0 afterwards and is
    // refused below, as mmap rejects a zero length.
    if (size == 0) size = static_cast<size_t>(st.st_size);
    long page = sysconf(_SC_PAGESIZE);
    // mmap accepts only offsets that are multiples of the page size, so others are turned away
    // before the call.
    if (size == 0 || page <= 0 || offset % static_cast<size_t>(page) != 0) {
        close(fd);
        return nullptr;
    }
    // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192. The stored length is thus
    // the mapped length, not the file's size.
    size_t length = (size + page - 1) / page * page;
    void* p = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* m = static_cast<ufw_mapped_file*>(ufw_calloc(1, sizeof(ufw_mapped_file)));
    m->address = p;
    m->length = length;
    m->fd = fd;
    return m;
}

ufw_mapped_file* ufw_mmap_whole(const char* path) {
    return ufw_mmap_file(path, 0, 0);
}

// The record is freed only after both the unmapping and the close succeed; on -1 it still exists.
int ufw_munmap_file(ufw_mapped_file* m) {
    if (munmap(m->address, m->length) != 0) return -1;
    if (close(m->fd) != 0) return -1;
    ufw_free(m);
    return 0;
}

// The descriptor stays open inside the result until ufw_whole_file_free closes it. Failure to
// open, inspect or read the file gives null.
ufw_whole_file* ufw_read_whole_file(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    }
    char* data;
    size_t total = 0;
    if (!S_ISFIFO(st.st_mode)) {
        total = static_cast<size_t>(st.st_size);
        // The extra zeroed byte leaves a text file terminated. The pipe branch adds none, so
        // callers should go by size.
        data = static_cast<char*>(ufw_calloc(total + 1, 1));
        size_t got = 0;
        while (got < total) {
            // An interrupted read is simply repeated, and a short one continues from got. Ending
            // before the expected size counts as failure.
            ssize_t n = read(fd, data + got, total - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got < total) {
            ufw_free(data);
            close(fd);
            return nullptr;
        }
    } else {
        size_t block = st.st_blksize > 0 ? static_cast<size_t>(st.st_blksize) : 8192;
        size_t cap = block;
        data = static_cast<char*>(ufw_calloc(cap, 1));
        for (;;) {
            // Keeps room for at least one full block before each read. With 4096-byte blocks, 100
            // bytes received leave 3996 free, so the capacity doubles to 8192.
            if (cap - total < block) {
                cap *= 2;
                data = static_cast<char*>(ufw_realloc_array(data, cap, 1));
            }
            ssize_t n = read(fd, data + total, cap - total);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ufw_free(data);
                close(fd);
                return nullptr;
            }
            if (n == 0) break;
            total += static_cast<size_t>(n);
        }
        // Trims the buffer to what arrived; for an empty pipe the allocator still keeps one byte.
        data = static_cast<char*>(ufw_realloc_array(data, total, 1));
    }
    auto* f = static_cast<ufw_whole_file*>(ufw_calloc(1, sizeof(ufw_whole_file)));
    f->data = data;
    f->size = total;
    f->fd = fd;
    return f;
}

void ufw_whole_file_free(ufw_whole_file* f) {
    if (!f) return;
    close(f->fd);
    ufw_free(f->data);
    ufw_free(f);
}

ufw_file_info* ufw_file_open_info(const char* path) {
    FILE* s = fopen(path, "rb");
    if (!s) return nullptr;
    auto* info = static_cast<ufw_file_info*>(ufw_calloc(1, sizeof(ufw_file_info)));
    info->stream = s;
    info->size = ufw_file_size(s);
    return info;
}

// The record is freed even if fclose reports an error, so info must not be used again.
int ufw_file_close_info(ufw_file_info* info) {
    int rc = fclose(info->stream) == 0 ? 0 : -1;
    ufw_free(info);
    return rc;
}

// ---------------------------------------------------------------- numbers

int ufw_parse_int_base(const char* text, size_t n, int base, int* out) {
    if (!text) return 0;
    size_t len = strnlen(text, n);
    if (len < n) n = len;
    // Dropping leading zeros keeps padded numbers within the 32-character limit, and the last
    // character always stays, so "000" becomes "0". It also turns "0x10" into "x10", which is then
    // refused even in base 16.
    while (n > 1 && *text == '0') {
        ++text;
        --n;
    }
    if (n == 0 || n > 32) return 0;
    char buf[33];
    memcpy(buf, text, n);
    buf[n] = 0;
    errno = 0;
    char* end = nullptr;
    unsigned long v = strtoul(buf, &end, base);
    // The whole slice must be consumed: "12a" stops at offset 2 of 3 and fails. On failure out is
    // left alone.
    if (errno == ERANGE || end != buf + n || end == buf) return 0;
    if (out) *out = static_cast<int>(v);
    return 1;
}

int ufw_parse_int(const char* text, size_t n, int* out) {
    return ufw_parse_int_base(text, n, 10, out);
}
int ufw_parse_hex(const char* text, size_t n, int* out) {
    return ufw_parse_int_base(text, n, 16, out);
}
int ufw_parse_hex_string(const char* text, int* out) {
    return text ? ufw_parse_int_base(text, strlen(text), 16, out) : 0;
}

int ufw_parse_signed_int(const char* text, size_t n, int* out) {
    if (text && n > 0 && *text == '-') {
        int v;
        if (!ufw_parse_int(text + 1, n - 1, &v)) return 0;
        if (out) *out = -v;
        return 1;
    }
    return ufw_parse_int(text, n, out);
}

// Reads an optional sign, digits and a fraction, with no exponent and no dependence on the locale.
// For "-2.5kg" it stores -2.5 and leaves end at "kg". ".5" and "5." are accepted, but a lone "."
// has no digit and fails.
int ufw_parse_float_prefix(const char* text, const char** end, float* out) {
    if (!text) return 0;
    const char* p = text;
    bool neg = false;
    if (*p == '-' || *p == '+') neg = *p++ == '-';
    float value = 0.0f;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        value = value * 10.0f + static_cast<float>(*p++ - '0');
        digits = true;
    }
    if (*p == '.') {
        ++p;
        float scale = 1.0f;
        while (*p >= '0' && *p <= '9') {
            scale = scale * 0.1f;
            value = value + static_cast<float>(*p++ - '0') * scale;
            digits = true;
        }
    }
    if (!digits) return 0;
    if (neg) value = -value;
    if (out) *out = value;
    if (end) *end = p;
    return 1;
}

// out is written as soon as the number parses, even if the suffix then differs. The wrappers below
// parse into a local first so that their callers' value changes only on success.
int ufw_parse_float_with_suffix(const char* text, const char* suffix, float* out) {
    const char* end = nullptr;
    if (!ufw_parse_float_prefix(text, &end, out)) return 0;
    if (end == text) return 0;
    return strcmp(end, suffix ? suffix : "") == 0;
}

int ufw_parse_float(const char* text, float* out) {
    float v;
    if (!ufw_parse_float_with_suffix(text, "", &v)) return 0;
    if (out) *out = v;
    return 1;
}

// The sign is mandatory here: "+3" passes and "3" does not. The unsigned variant accepts exactly
// the inputs without one.
int ufw_parse_signed_float_with_suffix(const char* text, const char* suffix, float* out) {
    if (!text || (*text != '+' && *text != '-')) return 0;
    float v;
    if (!ufw_parse_float_with_suffix(text, suffix, &v)) return 0;
    if (out) *out = v;
    return 1;
}

int ufw_parse_signed_float(const char* text, float* out) {
    return ufw_parse_signed_float_with_suffix(text, "", out);
}

int ufw_parse_unsigned_float_with_suffix(const char* text, const char* suffix, float* out) {
    if (!text || *text == '+' || *text == '-') return 0;
    float v;
    if (!ufw_parse_float_with_suffix(text, suffix, &v)) return 0;
    if (out) *out = v;
    return 1;
}

double ufw_strtod(const char* text) {
    return strtod(text, nullptr);
}

// Adds symbols from left to right, looking one ahead for the subtractive pairs and skipping the
// second letter of a pair. MCMXCIV gives 1000 + 900 + 90 + 4 = 1994. Case is ignored, other
// characters add nothing, the order of symbols is not checked, and null gives 0.
int ufw_roman_to_int(const char* text) {
    int v = 0;
    for (const char* p = text; p && *p; ++p) {
        char c = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
        char d = static_cast<char>(toupper(static_cast<unsigned char>(p[1])));
        switch (c) {
            case 'M':
                v += 1000;
                break;
            case 'D':
                v += 500;
                break;
            case 'C':
                if (d == 'M')
                    v += 900, ++p;
                else if (d == 'D')
                    v += 400, ++p;
                else
                    v += 100;
                break;
            case 'L':
                v += 50;
                break;
            case 'X':
                if (d == 'C')
                    v += 90, ++p;
                else if (d == 'L')
                    v += 40, ++p;
                else
                    v += 10;
                break;
            case 'V':
                v += 5;
                break;
            case 'I':
                if (d == 'X')
                    v += 9, ++p;
                else if (d == 'V')
                    v += 4, ++p;
                else
                    v += 1;
                break;
            default:
                break;
        }
    }
    return v;
}

char* ufw_roman_to_decimal(const char* text) {
    return ufw_strprintf("%d", ufw_roman_to_int(text));
}

// ---------------------------------------------------------------- strings

char* ufw_strdup(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* p = static_cast<char*>(ufw_alloc(n + 1, 1));
    memcpy(p, text, n + 1);
    return p;
}

// Allocates n + 1 bytes even if text is shorter; the zeroed block supplies the terminator.
char* ufw_strndup(const char* text, size_t n) {
    if (!text) return nullptr;
    char* p = static_cast<char*>(ufw_calloc(n + 1, 1));
    memcpy(p, text, strnlen(text, n));
    return p;
}

// offset is not compared with the length, so the caller must keep it within the text.
char* ufw_substring(const char* text, size_t offset, size_t n) {
    if (!text) return nullptr;
    return ufw_strndup(text + offset, n);
}

// Null arguments count as empty, so the result is always a new string that the caller frees.
char* ufw_str_concat(const char* a, const char* b) {
    return ufw_str_concat3(a, b, "");
}

char* ufw_str_concat3(const char* a, const char* b, const char* c) {
    a = a ? a : "";
    b = b ? b : "";
    c = c ? c : "";
    size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
    char* p = static_cast<char*>(ufw_alloc(la + lb + lc + 1, 1));
    memcpy(p, a, la);
    memcpy(p + la, b, lb);
    memcpy(p + la + lb, c, lc + 1);
    return p;
}

// heap_text must be null or come from this allocator. The block may move, so callers must keep the
// returned pointer and drop the old one.
char* ufw_str_append(char* heap_text, const char* text) {
    if (!text || !*text) return heap_text;
    size_t la = heap_text ? strlen(heap_text) : 0, lb = strlen(text);
    heap_text = static_cast<char*>(ufw_realloc_array(heap_text, la + lb + 1, 1));
    memcpy(heap_text + la, text, lb + 1);
    return heap_text;
}

void ufw_str_record_append(void* record, const char* text) {
    // Treats the record as consecutive pointers and appends to the second, storing the possibly
    // moved block back in place.
    char** slot = static_cast<char**>(record) + 1;
    *slot = ufw_str_append(*slot, text);
}

// Output longer than size - 1 is cut and still terminated, so ufw_strprintf yields at most 1023
// characters.
static char* vformat(size_t size, const char* format, va_list ap) {
    char* p = static_cast<char*>(ufw_calloc(size, 1));
    vsnprintf(p, size, format, ap);
    return p;
}

char* ufw_strprintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char* p = vformat(1024, format, ap);
    va_end(ap);
    return p;
}

char* ufw_strnprintf(size_t size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char* p = vformat(size == 0 ? 1 : size, format, ap);
    va_end(ap);
    return p;
}

// Writes n + 1 bytes in either case, since strncpy pads with zeros, so the buffer must hold that
// many.
void ufw_str_copy_n(char* buffer, const char* text, size_t n) {
    if (!text) {
        memset(buffer, 0, n + 1);
        return;
    }
    strncpy(buffer, text, n);
    buffer[n] = 0;
}

int ufw_str_has_prefix(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}
int ufw_str_prefix_cmp(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix));
}
int ufw_str_has_prefix_nocase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}
// A text shorter than the suffix gives -1; otherwise the sign is that of strcmp on the tail.
int ufw_str_suffix_cmp(const char* text, const char* suffix) {
    size_t lt = strlen(text), ls = strlen(suffix);
    if (lt < ls) return -1;
    return strcmp(text + lt - ls, suffix);
}
int ufw_str_has_suffix(const char* text, const char* suffix) {
    return ufw_str_suffix_cmp(text, suffix) == 0;
}
int ufw_str_has_suffix_nocase(const char* text, const char* suffix) {
    size_t lt = strlen(text), ls = strlen(suffix);
    return lt >= ls && strcasecmp(text + lt - ls, suffix) == 0;
}

// The lists taken by this group of functions end with a null pointer, and a null list counts as
// empty.
int ufw_str_in_list(const char* text, const char* const* list) {
    for (; list && *list; ++list)
        if (strcmp(text, *list) == 0) return 1;
    return 0;
}
int ufw_str_has_prefix_in(const char* text, const char* const* list) {
    for (; list && *list; ++list)
        if (ufw_str_has_prefix(text, *list)) return 1;
    return 0;
}
// The roles are swapped here: text is the prefix and the entries are searched, so "Dr" is found by
// the entry "Dr.".
int ufw_str_list_has_prefix_of(const char* text, const char* const* list) {
    for (; list && *list; ++list)
        if (ufw_str_has_prefix(*list, text)) return 1;
    return 0;
}
int ufw_str_has_suffix_in(const char* text, const char* const* list) {
    for (; list && *list; ++list)
        if (ufw_str_has_suffix(text, *list)) return 1;
    return 0;
}
int ufw_str_list_has_suffix_of(const char* text, const char* const* list) {
    for (; list && *list; ++list)
        if (ufw_str_has_suffix(*list, text)) return 1;
    return 0;
}
// The first matching entry wins, even if a later one is longer. The result points into text and is
// not to be freed.
const char* ufw_str_find_suffix(const char* text, const char* const* list) {
    for (; list && *list; ++list)
        if (ufw_str_has_suffix(text, *list)) return text + strlen(text) - strlen(*list);
    return nullptr;
}

// The table is a flat run of name and value pairs closed by a null name. A missing name gives 0,
// which cannot be told apart from a stored value of 0.
intptr_t ufw_table_lookup(const void* table, const char* name) {
    auto* t = static_cast<const char* const*>(table);
    for (; t[0]; t += 2)
        if (strcmp(t[0], name) == 0) return reinterpret_cast<intptr_t>(t[1]);
    return 0;
}

static int cmp_text(const void* key, const void* entry) {
    return strcmp(static_cast<const char*>(key), static_cast<const char*>(entry));
}

int ufw_str_sorted_has(const char* text, const char* const* table, int n) {
    return ufw_bsearch(text, table, n, sizeof(char*), cmp_text) >= 0;
}

// Shortens a working copy one character at a time, so the longest prefix wins: "cats" tries
// "cats", "cat", "ca", then "c". The result is the table's own pointer and so survives freeing the
// copy.
const char* ufw_str_prefix_in_sorted(const char* text, const char* const* table, int n) {
    size_t len = strlen(text);
    char* work = ufw_strdup(text);
    const char* found = nullptr;
    for (size_t l = len; l > 0 && !found; --l) {
        work[l] = 0;
        int i = ufw_bsearch(work, table, n, sizeof(char*), cmp_text);
        if (i >= 0) found = table[i];
    }
    ufw_free(work);
    return found;
}

int ufw_ptr_array_find(void* const* array, const void* key, int (*cmp)(const void*, const void*)) {
    for (int i = 0; array && array[i]; ++i)
        if (cmp(array[i], key) == 0) return i;
    return -1;
}

// The byte must arrive as unsigned char; where char is signed, 0x85 and 0xA0 would be negative and
// never compare equal.
static bool is_blank_byte(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 ||
           c == 0xA0;
}

const char* ufw_str_skip_space(const char* text) {
    while (*text && is_blank_byte(static_cast<unsigned char>(*text))) ++text;
    return text;
}

// Null means that there was nothing to trim and the caller keeps the original; otherwise a new
// string is returned.
char* ufw_str_trim_end(const char* text) {
    size_t n = strlen(text);
    if (n == 0 || !is_blank_byte(static_cast<unsigned char>(text[n - 1]))) return nullptr;
    while (n > 0 && is_blank_byte(static_cast<unsigned char>(text[n - 1]))) --n;
    return ufw_strndup(text, n);
}

// Occurrences do not overlap, because the search resumes after each hit: "aa" occurs twice in
// "aaaa". An empty pattern returns early, as it would match without advancing.
int ufw_str_count(const char* text, const char* pattern) {
    size_t lp = strlen(pattern);
    if (lp == 0) return 0;
    int count = 0;
    for (const char* p = strstr(text, pattern); p; p = strstr(p + lp, pattern)) ++count;
    return count;
}

// Scanning continues behind each match in the source, so inserted text is not searched again. An
// empty from gives a plain copy. The buffer's storage becomes the result and is not released here.
char* ufw_str_replace(const char* from, const char* to, const char* text) {
    if (!text) return nullptr;
    size_t lf = strlen(from);
    if (lf == 0) return ufw_strdup(text);
    ufw_strbuf b;
    ufw_strbuf_init(&b);
    ufw_strbuf_append(&b, "");
    const char* p = text;
    for (const char* q = strstr(p, from); q; q = strstr(p, from)) {
        ufw_strbuf_append_bytes(&b, p, static_cast<size_t>(q - p));
        ufw_strbuf_append(&b, to);
        p = q + lf;
    }
    ufw_strbuf_append(&b, p);
    return b.storage;
}

size_t ufw_str_span_in(const char* text, size_t n, const char* set) {
    // The text[i] test is needed because strchr also finds the terminating zero of set, which
    // would carry the scan past the end of the text.
    size_t i = 0;
    while (i < n && text[i] && strchr(set, text[i])) ++i;
    return i;
}

// Characters of from with no partner in to are dropped: translating "abc" from "ab" to "x" gives
// "xc". The output therefore never exceeds the input in length.
char* ufw_str_translate(const char* text, const char* from, const char* to) {
    size_t lt = strlen(to);
    char* out = static_cast<char*>(ufw_calloc(strlen(text) + 1, 1));
    char* o = out;
    for (const char* p = text; *p; ++p) {
        const char* f = strchr(from, *p);
        if (!f) {
            *o++ = *p;
        } else if (static_cast<size_t>(f - from) < lt) {
            *o++ = to[f - from];
        }
    }
    return out;
}

void ufw_str_replace_char(char* text, char c, char d) {
    for (; *text; ++text)
        if (*text == c) *text = d;
}

// Changes only A to Z, whatever the locale, unlike the two functions below, which go through
// toupper and tolower.
char* ufw_str_lower_ascii(const char* text) {
    char* p = ufw_strdup(text);
    for (char* q = p; *q; ++q)
        if (*q >= 'A' && *q <= 'Z') *q = static_cast<char>(*q + 32);
    return p;
}

char* ufw_str_upper(const char* text) {
    char* p = ufw_strdup(text);
    for (char* q = p; *q; ++q) *q = static_cast<char>(toupper(static_cast<unsigned char>(*q)));
    return p;
}

char* ufw_str_lower(const char* text) {
    char* p = ufw_strdup(text);
    for (char* q = p; *q; ++q) *q = static_cast<char>(tolower(static_cast<unsigned char>(*q)));
    return p;
}

// Copies the whole text if the pattern does not occur.
char* ufw_str_before(const char* text, const char* pattern) {
    const char* q = strstr(text, pattern);
    return ufw_strndup(text, q ? static_cast<size_t>(q - text) : strlen(text));
}

const char* ufw_strrchr(const char* text, int c) {
    return strrchr(text, c);
}

ufw_value* ufw_str_split_chars(const char* text, const char* separators) {
    ufw_value* list = nullptr;
    const char* p = text;
    while (*p) {
        // Skipping a whole run of separators means no empty pieces: " a,,b" split on space and
        // comma gives "a" and "b".
        p += strspn(p, separators);
        if (!*p) break;
        size_t n = strcspn(p, separators);
        list = ufw_pair_new(ufw_value_new_string_owned(ufw_strndup(p, n)), list);
        p += n;
    }
    return ufw_list_reverse(list);
}

// Entries that are not strings are skipped and take no separator with them. A null list gives null
// rather than an empty string.
char* ufw_list_join_strings(const ufw_value* list, const char* separator) {
    if (!list) return nullptr;
    ufw_strbuf b;
    ufw_strbuf_init(&b);
    // Appending nothing still allocates storage, so a list without any strings yields "" instead
    // of null.
    ufw_strbuf_append(&b, "");
    bool first = true;
    for (const ufw_value* l = list; l; l = ufw_list_rest(l)) {
        const ufw_value* v = ufw_list_first(l);
        if (!v || ufw_value_is_pair(v) || ufw_value_kind(v) != UFW_KIND_STRING) continue;
        if (!first) ufw_strbuf_append(&b, separator);
        ufw_strbuf_append(&b, ufw_value_string(v));
        first = false;
    }
    return b.storage;
}

// ---------------------------------------------------------------- arrays

ufw_array* ufw_array_new(size_t element_size, ufw_array_copy_fn copy, ufw_array_delete_fn del) {
    auto* a = static_cast<ufw_array*>(ufw_calloc(1, sizeof(ufw_array)));
    a->element_size = element_size;
    // Elements are raw bytes of a fixed size. A custom copy lets the array own what its elements
    // point to, with del as its counterpart; a null del means nothing is released.
    a->copy = copy ? copy : memcpy;
    a->del = del;
    return a;
}

void ufw_array_delete(ufw_array* a) {
    if (!a) return;
    ufw_array_clear(a);
    ufw_free(a->storage);
    memset(a, 0, sizeof(*a));
    ufw_free(a);
}

// Fits the element delete callback for arrays whose elements are themselves array pointers, hence
// the extra dereference.
void ufw_array_delete_at(void* array_pointer, size_t) {
    ufw_array_delete(*static_cast<ufw_array**>(array_pointer));
}

int ufw_array_size(const ufw_array* a) {
    return a->count;
}
void* ufw_array_at(ufw_array* a, int i) {
    return a->storage + static_cast<size_t>(i) * a->element_size;
}
const void* ufw_array_at_const(const ufw_array* a, int i) {
    return a->storage + static_cast<size_t>(i) * a->element_size;
}

void ufw_array_reserve(ufw_array* a, int n) {
    if (a->capacity >= n) return;
    a->storage = static_cast<unsigned char*>(
        ufw_realloc_array(a->storage, static_cast<size_t>(n), a->element_size));
    a->capacity = n;
}

static void grow_for_one(ufw_array* a) {
    // Grows by about half plus two, so a series of pushes starting from empty goes through
    // capacities 2, 5 and 10.
    if (a->count >= a->capacity) ufw_array_reserve(a, a->count + (a->count + 1) / 2 + 2);
}

// Returns the new element's index. element must not point into this array, because growing can
// move the storage before the copy.
int ufw_array_push(ufw_array* a, const void* element) {
    grow_for_one(a);
    a->copy(ufw_array_at(a, a->count), element, a->element_size);
    return a->count++;
}

void ufw_array_insert(ufw_array* a, int i, const void* element) {
    grow_for_one(a);
    // Existing elements are shifted as raw bytes, without copy or del, so they keep what they own.
    // i must lie between 0 and count.
    memmove(ufw_array_at(a, i + 1), ufw_array_at(a, i),
            static_cast<size_t>(a->count - i) * a->element_size);
    a->copy(ufw_array_at(a, i), element, a->element_size);
    ++a->count;
}

void ufw_array_set(ufw_array* a, int i, const void* element) {
    // Negative indices count from the end, so -1 is the last element. The old element is released
    // before the copy, so the new one must not depend on it.
    if (i < 0) i += a->count;
    if (a->del) a->del(ufw_array_at(a, i), a->element_size);
    a->copy(ufw_array_at(a, i), element, a->element_size);
}

// A start outside the array does nothing, and a long run is clipped: erasing 10 from index 3 of 5
// removes 2. This also makes the pops and clear harmless on an empty array. Storage is kept.
void ufw_array_erase(ufw_array* a, int i, int n) {
    if (i < 0 || n <= 0 || i >= a->count) return;
    if (i + n > a->count) n = a->count - i;
    if (a->del)
        for (int k = i; k < i + n; ++k) a->del(ufw_array_at(a, k), a->element_size);
    memmove(ufw_array_at(a, i), ufw_array_at(a, i + n),
            static_cast<size_t>(a->count - i - n) * a->element_size);
    a->count -= n;
}

void ufw_array_pop_front(ufw_array* a) {
    ufw_array_erase(a, 0, 1);
}
void ufw_array_pop_back(ufw_array* a) {
    ufw_array_erase(a, a->count - 1, 1);
}
void ufw_array_clear(ufw_array* a) {
    ufw_array_erase(a, 0, a->count);
}

void ufw_array_append_all(ufw_array* a, const ufw_array* b) {
    // Reserving the full count up front means the pushes below need no further growth.
    ufw_array_reserve(a, a->count + b->count);
    for (int i = 0; i < b->count; ++i) ufw_array_push(a, ufw_array_at_const(b, i));
}

// Uses the source's copy function, so the clone is as deep as that function makes it.
ufw_array* ufw_array_clone(const ufw_array* a) {
    ufw_array* c = ufw_array_new(a->element_size, a->copy, a->del);
    ufw_array_append_all(c, a);
    return c;
}

int ufw_array_find(const ufw_array* a, const void* key, ufw_array_cmp_fn cmp) {
    for (int i = 0; i < a->count; ++i)
        if (cmp(ufw_array_at_const(a, i), key) == 0) return i;
    return -1;
}

// Needs the array sorted by cmp, which gets the element first and the key second. For 25 in 10,
// 20, 30 it returns 2, the place to insert. An equal element ends the search at once, so among
// duplicates it need not be the first.
int ufw_array_lower_bound(const ufw_array* a, const void* key, ufw_array_cmp_fn cmp) {
    int lo = 0, hi = a->count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        int c = cmp(ufw_array_at_const(a, mid), key);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int ufw_array_bsearch(const ufw_array* a, const void* key, ufw_array_cmp_fn cmp) {
    int i = ufw_array_lower_bound(a, key, cmp);
    // The index may be only an insertion point, possibly count itself, so the range is tested
    // before comparing again.
    return i < a->count && cmp(ufw_array_at_const(a, i), key) == 0 ? i : -1;
}

void ufw_array_sort(ufw_array* a, int (*cmp)(const void*, const void*)) {
    if (a->count > 1) qsort(a->storage, static_cast<size_t>(a->count), a->element_size, cmp);
}

// Exchanges raw bytes, so ownership moves with the elements and no callback runs. Indices out of
// range are ignored.
void ufw_array_swap(ufw_array* a, int i, int j) {
    if (i == j || i < 0 || j < 0 || i >= a->count || j >= a->count) return;
    unsigned char* x = static_cast<unsigned char*>(ufw_array_at(a, i));
    unsigned char* y = static_cast<unsigned char*>(ufw_array_at(a, j));
    for (size_t k = 0; k < a->element_size; ++k) {
        unsigned char t = x[k];
        x[k] = y[k];
        y[k] = t;
    }
}

void ufw_array_reverse(ufw_array* a) {
    for (int i = 0, j = a->count - 1; i < j; ++i, --j) ufw_array_swap(a, i, j);
}

// ---------------------------------------------------------------- string buffers

void ufw_strbuf_init(ufw_strbuf* b) {
    memset(b, 0, sizeof(*b));
}
ufw_strbuf* ufw_strbuf_new(void) {
    return static_cast<ufw_strbuf*>(ufw_calloc(1, sizeof(ufw_strbuf)));
}
// Leaves the buffer empty and ready for reuse, while ufw_strbuf_delete also frees the struct and
// so suits only heap buffers.
void ufw_strbuf_release(ufw_strbuf* b) {
    ufw_free(b->storage);
    ufw_strbuf_init(b);
}
void ufw_strbuf_delete(ufw_strbuf* b) {
    if (!b) return;
    ufw_free(b->storage);
    ufw_free(b);
}
// Null until something has been appended or reserved. The pointer goes stale when a later append
// moves the storage.
char* ufw_strbuf_text(ufw_strbuf* b) {
    return b->storage;
}
void ufw_strbuf_clear(ufw_strbuf* b) {
    b->length = 0;
    if (b->storage) b->storage[0] = 0;
}
void ufw_strbuf_reserve(ufw_strbuf* b, size_t n) {
    if (b->capacity >= n) return;
    // Allocates half as much again to spread the cost of many appends: a request for 10 gives 16.
    size_t cap = n + n / 2 + 1;
    b->storage = static_cast<char*>(ufw_realloc_array(b->storage, cap, 1));
    b->capacity = cap;
}
void ufw_strbuf_append_bytes(ufw_strbuf* b, const void* bytes, size_t n) {
    // The extra byte holds the terminator, which is rewritten after each append but not counted in
    // length.
    ufw_strbuf_reserve(b, b->length + n + 1);
    if (n) memcpy(b->storage + b->length, bytes, n);
    b->length += n;
    b->storage[b->length] = 0;
}
void ufw_strbuf_append(ufw_strbuf* b, const char* text) {
    ufw_strbuf_append_bytes(b, text, strlen(text));
}
// When lengthening, the bytes between the old length and n are not set here, so the caller has to
// fill them.
void ufw_strbuf_set_length(ufw_strbuf* b, size_t n) {
    ufw_strbuf_reserve(b, n + 1);
    b->length = n;
    b->storage[n] = 0;
}
void ufw_strbuf_erase(ufw_strbuf* b, size_t offset, size_t n) {
    // A range running past the end just cuts the text at offset, and an offset at or beyond the
    // end changes nothing.
    if (offset + n > b->length) {
        if (offset < b->length) {
            b->length = offset;
            b->storage[offset] = 0;
        }
        return;
    }
    // The added 1 carries the terminator along with the tail.
    memmove(b->storage + offset, b->storage + offset + n, b->length - offset - n + 1);
    b->length -= n;
}

// ---------------------------------------------------------------- clock

int64_t ufw_clock_usec(void) {
    struct timespec ts;
    // The monotonic clock is not moved by changes to the wall time, so only differences between
    // two readings mean anything.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t ufw_clock_msec(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // extern "C"

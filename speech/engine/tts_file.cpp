// Buffered reader, line reader and the path-and-time keyed shared-file cache.
#include "tts_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "tts_error.h"

namespace {
// Reads files in steps through a growing buffer, cuts lines out of that buffer, and shares loaded
// files between users. A line_reader works on a file_buffer it does not own and consumes a line
// only when the next one is requested. The file_cache runs separately: acquire loads or reuses
// data by path and modification time, and release gives it back. Its entry list is guarded by the
// cache's mutex, and later entries for a path are newer ones.
constexpr size_t kStep = 4096;
}

extern "C" {

// ---------------------------------------------------------------- buffered files

file_buffer* file_buffer_open(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        tts_set_error_os(errno, "file_open");
        return nullptr;
    }
    auto* b = static_cast<file_buffer*>(ufw_calloc(1, sizeof(file_buffer)));
    b->file = f;
    return b;
}

// Leaves file null, so that file_buffer_fill returns 0 and the same readers work on memory.
file_buffer* file_buffer_from_bytes(const void* bytes, size_t length) {
    auto* b = static_cast<file_buffer*>(ufw_calloc(1, sizeof(file_buffer)));
    ufw_strbuf_append_bytes(&b->bytes, bytes, length);
    return b;
}

size_t file_buffer_available(const file_buffer* b) {
    return b->bytes.length - b->offset;
}
// The pointer is valid until the next fill, which may shift or reallocate the bytes.
const char* file_buffer_current(const file_buffer* b) {
    return b->bytes.storage ? b->bytes.storage + b->offset : "";
}
// Counts all bytes consumed since the buffer was made, whereas offset goes back to 0 when fill
// drops old bytes.
size_t file_buffer_consumed(const file_buffer* b) {
    return b->consumed;
}

// Adds up to n bytes behind the unread ones. 0 means end of file, a read error or a buffer without
// a file.
size_t file_buffer_fill(file_buffer* b, size_t n) {
    if (!b->file) return 0;
    // Consumed bytes are dropped once there are at least 4096 of them. With offset 5000 and length
    // 6000, the 1000 unread bytes move to the front and new data lands behind them.
    if (b->offset > kStep - 1) {
        ufw_strbuf_erase(&b->bytes, 0, b->offset);
        b->offset = 0;
    }
    size_t old = b->bytes.length;
    // Grows first so that fread can write straight into the storage, then trims to what really
    // arrived.
    ufw_strbuf_set_length(&b->bytes, old + n);
    size_t got = fread(b->bytes.storage + old, 1, n, b->file);
    ufw_strbuf_set_length(&b->bytes, old + got);
    return got;
}

// Makes n unread bytes available if the input has that many; a false result still leaves the
// shorter rest in the buffer.
int file_buffer_ensure(file_buffer* b, size_t n) {
    while (file_buffer_available(b) < n)
        if (file_buffer_fill(b, kStep) == 0) break;
    return file_buffer_available(b) >= n;
}

size_t file_buffer_consume(file_buffer* b, size_t n) {
    size_t avail = file_buffer_available(b);
    if (n > avail) n = avail;
    b->offset += n;
    b->consumed += n;
    return b->consumed;
}

// Returns the number of bytes read by this call; bytes that were already buffered are not counted.
size_t file_buffer_read_all(file_buffer* b) {
    size_t total = 0, got;
    while ((got = file_buffer_fill(b, kStep)) > 0) total += got;
    return total;
}

void file_buffer_free(file_buffer* b) {
    if (!b) return;
    if (b->file) fclose(b->file);
    ufw_strbuf_release(&b->bytes);
    ufw_free(b);
}

// ---------------------------------------------------------------- line reading

line_reader* line_reader_new(file_buffer* buffer, const char* encoding) {
    auto* r = static_cast<line_reader*>(ufw_calloc(1, sizeof(line_reader)));
    r->buffer = buffer;
    r->unit_size = 1;
    if (encoding) {
        if (!strcmp(encoding, "UTF-16LE") || !strcmp(encoding, "UTF16LE")) {
            r->unit_size = 2;
        } else if (!strcmp(encoding, "UTF-16BE") || !strcmp(encoding, "UTF16BE") ||
                   !strcmp(encoding, "UTF-16") || !strcmp(encoding, "UTF16")) {
            // Plain "UTF-16" is read as big endian. Names are compared exactly, and an unlisted
            // encoding is treated as single bytes.
            r->unit_size = 2;
            r->char_byte = 1;
        }
    }
    return r;
}

// The file_buffer is not freed here; whoever created it must do so.
void line_reader_free(line_reader* r) {
    ufw_free(r);
}

// The character a unit carries, or -1 when its other byte is not zero.
static int unit_char(const line_reader* r, const unsigned char* u) {
    // Keeps characters such as U+010A from passing for a line feed: in big endian its bytes are 01
    // 0A, and the nonzero 01 gives -1.
    if (r->unit_size == 2 && u[1 - r->char_byte] != 0) return -1;
    return u[r->char_byte];
}

// Moves to the next line, which then starts at file_buffer_current and stays there until the
// following call. Returns 0 at the end of input, yet line_count has gone up by then too.
int line_reader_next(line_reader* r) {
    file_buffer_consume(r->buffer, r->line_length + r->terminator_length);
    r->line_length = r->terminator_length = 0;
    ++r->line_count;
    size_t unit = static_cast<size_t>(r->unit_size);
    size_t pos = 0;
    for (;;) {
        // Waits for two units so that the one after a carriage return can be inspected; otherwise
        // a "\r\n" split between two fills would count as two line ends.
        while (file_buffer_available(r->buffer) >= pos + 2 * unit) {
            // Fetched anew in each round since a fill may move the bytes. pos stays valid because
            // it counts from the unread start.
            auto* cur = reinterpret_cast<const unsigned char*>(file_buffer_current(r->buffer));
            int c = unit_char(r, cur + pos);
            if (c == '\r') {
                r->line_length = pos;
                r->terminator_length = unit_char(r, cur + pos + unit) == '\n' ? 2 * unit : unit;
                return 1;
            }
            if (c == '\n') {
                r->line_length = pos;
                r->terminator_length = unit;
                return 1;
            }
            pos += unit;
        }
        if (file_buffer_fill(r->buffer, kStep) == 0) break;
    }
    size_t avail = file_buffer_available(r->buffer);
    auto* cur = reinterpret_cast<const unsigned char*>(file_buffer_current(r->buffer));
    // With the input exhausted, at most one whole unit is unchecked. For "a\n" the loop stops at
    // pos 1, and this finds the line feed there.
    if (avail >= pos + unit) {
        int c = unit_char(r, cur + pos);
        if (c == '\r' || c == '\n') {
            r->line_length = pos;
            r->terminator_length = unit;
            return 1;
        }
    }
    // What remains is a last line without a terminator. If nothing remains, the input is over, so
    // a final line end does not produce an extra empty line.
    r->line_length = avail;
    r->terminator_length = 0;
    return avail > 0;
}

size_t line_reader_length(const line_reader* r) {
    return r->line_length;
}
int line_reader_count(const line_reader* r) {
    return r->line_count;
}

char* line_reader_copy(const line_reader* r) {
    return ufw_strndup(file_buffer_current(r->buffer), r->line_length);
}

// Joins the next n lines, each ended by "\n" whatever its terminator was. With fewer than n lines
// left it returns null, and the lines read so far are consumed all the same. The caller owns the
// result.
char* line_reader_read_lines(line_reader* r, int n) {
    ufw_strbuf out;
    ufw_strbuf_init(&out);
    ufw_strbuf_append(&out, "");
    for (int i = 0; i < n; ++i) {
        if (!line_reader_next(r)) {
            ufw_strbuf_release(&out);
            return nullptr;
        }
        ufw_strbuf_append_bytes(&out, file_buffer_current(r->buffer), r->line_length);
        ufw_strbuf_append(&out, "\n");
    }
    return out.storage;
}

// ---------------------------------------------------------------- shared-file cache

file_cache* file_cache_new(file_cache_load_fn load, file_cache_free_fn free_routine) {
    auto* c = static_cast<file_cache*>(ufw_calloc(1, sizeof(file_cache)));
    // The array has no release callback, so entry_dispose has to run before an entry is erased.
    c->entries = ufw_array_new(sizeof(file_cache_entry), nullptr, nullptr);
    c->mutex = mutex_new();
    c->load = load;
    c->free_routine = free_routine;
    return c;
}

static void entry_dispose(file_cache_entry* e) {
    if (e->free_routine && e->data) e->free_routine(e->data);
    ufw_free(e->path);
}

// Disposes of entries whatever their reference count, so no data from the cache and no other
// thread may still be using it.
void file_cache_free(file_cache* cache) {
    if (!cache) return;
    mutex_free(cache->mutex);
    for (int i = 0; i < ufw_array_size(cache->entries); ++i)
        entry_dispose(static_cast<file_cache_entry*>(ufw_array_at(cache->entries, i)));
    ufw_array_delete(cache->entries);
    ufw_free(cache);
}

static file_cache_entry* entry_at(file_cache* c, int i) {
    return static_cast<file_cache_entry*>(ufw_array_at(c->entries, i));
}

// Returns shared data for the path and counts the caller as a user; each success needs one
// file_cache_release. A changed modification time leads to a fresh load, while users of the old
// data keep it.
void* file_cache_acquire(file_cache* cache, const char* path, void* argument) {
    struct stat st;
    if (stat(path, &st) != 0) {
        tts_set_error_fmt(9, "File not found: %s", path);
        return nullptr;
    }
    mutex_lock(cache->mutex);
    int last = -1;
    for (int i = 0; i < ufw_array_size(cache->entries); ++i)
        if (!strcmp(entry_at(cache, i)->path, path) && entry_at(cache, i)->mtime) last = i;
    if (last >= 0 && entry_at(cache, last)->mtime == st.st_mtime) {
        file_cache_entry* e = entry_at(cache, last);
        ++e->refcount;
        mutex_unlock(cache->mutex);
        return e->data;
    }
    // Loading happens under the lock, so two threads do not load the same file at once. The loader
    // must not call back into this cache, as it would wait for its own lock.
    void* data = cache->load(path, argument);
    if (!data) {
        mutex_unlock(cache->mutex);
        return nullptr;
    }
    if (last >= 0) {
        // Removes older versions that nobody uses. Going backwards keeps an erase from shifting
        // entries not yet visited.
        for (int i = ufw_array_size(cache->entries) - 1; i >= 0; --i) {
            file_cache_entry* e = entry_at(cache, i);
            if (!strcmp(e->path, path) && e->refcount == 0) {
                entry_dispose(e);
                ufw_array_erase(cache->entries, i, 1);
            }
        }
    }
    file_cache_entry fresh{cache->free_routine, ufw_strdup(path), data, 1, st.st_mtime};
    // Appending keeps the newest version last, which the searches in acquire and release rely on.
    ufw_array_push(cache->entries, &fresh);
    mutex_unlock(cache->mutex);
    return data;
}

void file_cache_release(file_cache* cache, void* data) {
    mutex_lock(cache->mutex);
    int n = ufw_array_size(cache->entries);
    for (int i = 0; i < n; ++i) {
        file_cache_entry* e = entry_at(cache, i);
        if (e->data != data) continue;
        if (e->refcount > 0) --e->refcount;
        // An unused entry stays for reuse unless a later one has the same path. If version 100 is
        // in use when version 200 is loaded, the last release of 100 disposes of it, while 200
        // would remain at count 0.
        if (e->refcount == 0) {
            bool newer = false;
            for (int j = i + 1; j < n; ++j)
                if (!strcmp(entry_at(cache, j)->path, e->path)) newer = true;
            if (newer) {
                entry_dispose(e);
                ufw_array_erase(cache->entries, i, 1);
            }
        }
        break;
    }
    mutex_unlock(cache->mutex);
}

void file_cache_release_all(file_cache* cache, ufw_array* data) {
    for (int i = 0; data && i < ufw_array_size(data); ++i)
        file_cache_release(cache, *static_cast<void**>(ufw_array_at(data, i)));
}

// ---------------------------------------------------------------- mutexes

pthread_mutex_t* mutex_new(void) {
    auto* m = static_cast<pthread_mutex_t*>(ufw_calloc(1, sizeof(pthread_mutex_t)));
    pthread_mutex_init(m, nullptr);
    return m;
}
void mutex_free(pthread_mutex_t* m) {
    if (!m) return;
    pthread_mutex_destroy(m);
    ufw_free(m);
}
void mutex_lock(pthread_mutex_t* m) {
    pthread_mutex_lock(m);
}
void mutex_unlock(pthread_mutex_t* m) {
    pthread_mutex_unlock(m);
}

}  // extern "C"

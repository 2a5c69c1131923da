// Drives a handler stream with small pages through reads, unreads, marks, rewinds, skips and
// seeks, checking every byte against the input; then builds a symbol table from the input's
// pieces and checks lookups by text and id against each other.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ion_catalog.h"
#include "chunked_source.h"
#include "ion_stream.h"
#include "ion_symbol_table.h"

namespace {

// Aborts on a false condition; the do-while makes it a single statement, so it can stand in an
// unbraced if. The entry point splits each input into settings, operations and data. drive_stream
// runs the operations on a stream while keeping its own position and mark, and requires the two to
// agree after each step. drive_symbols then uses the same data as symbol texts and compares the
// table with itself and with a clone.
#define CHECK(cond)           \
    do {                      \
        if (!(cond)) abort(); \
    } while (0)

using ionfuzz::serve;
using ionfuzz::Source;

void drive_stream(const uint8_t* ops, size_t op_count, const uint8_t* data, size_t size,
                  size_t chunk) {
    Source src{data, size, 0, chunk};
    _ion_stream* s = nullptr;
    if (ion_stream_open_handler_in(serve, &src, &s) != ION_OK) return;
    int64_t p = 0;
    int64_t mark = -1;
    auto n = static_cast<int64_t>(size);
    // Operations are byte pairs, a selector and its argument; an odd byte at the end is ignored.
    for (size_t i = 0; i + 1 < op_count; i += 2) {
        uint8_t arg = ops[i + 1];
        switch (ops[i] % 8) {
            case 0: {
                int32_t b = 0;
                CHECK(ion_stream_read_byte(s, &b) == ION_OK);
                // Reading at the end is not an error: it gives ION_OK with -1 and leaves the
                // position alone.
                CHECK(b == (p < n ? data[p] : -1));
                if (b >= 0) p++;
                break;
            }
            case 1: {
                uint8_t buf[256];
                int32_t got = -1;
                ion_error_code err = ion_stream_read(s, buf, arg, &got);
                CHECK(err == ION_OK || err == ION_ERR_EOF);
                // A read is short only at the end: with n = 10, p = 7 and arg = 5 it must give 3
                // bytes, whether the code is ION_OK or ION_ERR_EOF.
                CHECK(got == (n - p < arg ? n - p : arg));
                CHECK(std::memcmp(buf, data + p, static_cast<size_t>(got)) == 0);
                p += got;
                break;
            }
            case 2:
                if (p > 0) {
                    // The byte given back is the one just before the position, so later reads
                    // still match data.
                    CHECK(ion_stream_unread_byte(s, data[p - 1]) == ION_OK);
                    p--;
                } else {
                    CHECK(ion_stream_unread_byte(s, 0) == ION_ERR_UNEXPECTED_EOF);
                }
                break;
            case 3:
                CHECK(ion_stream_mark(s) == ION_OK);
                // A second mark keeps the first position, and a rewind leaves the mark set; only
                // case 5 removes it.
                if (mark < 0) mark = p;
                break;
            case 4:
                if (mark < 0) {
                    CHECK(ion_stream_mark_rewind(s) == ION_ERR_NO_MARK);
                } else {
                    CHECK(ion_stream_mark_rewind(s) == ION_OK);
                    p = mark;
                }
                break;
            case 5:
                CHECK(ion_stream_mark_clear(s) == ION_OK);
                mark = -1;
                break;
            case 6: {
                int32_t moved = -1;
                CHECK(ion_stream_skip(s, arg, &moved) == ION_OK);
                CHECK(moved >= 0 && moved <= arg);
                // Short only at the end of the input, which the stream then stands at.
                CHECK(moved == (p + arg <= n ? arg : n - p));
                p += moved;
                CHECK(p <= n);
                break;
            }
            // With a mark at 4, p = 10 and arg = 9, the target is 4 + 9 % 7 = 6, within the marked
            // range. Unreads can take p below the mark, and then the target is the mark itself.
            case 7: {
                // Seeks stay where the stream can go: forward, or back to the marked bytes.
                int64_t target = mark >= 0 ? mark + (p > mark ? arg % (p - mark + 1) : 0) : p + arg;
                if (target > n) target = n;
                CHECK(ion_stream_seek(s, target) == ION_OK);
                p = target;
                break;
            }
        }
        CHECK(ion_stream_get_position(s) == p);
    }
    CHECK(ion_stream_close(s) == ION_OK);
}

void drive_symbols(const uint8_t* data, size_t size) {
    _ion_symbol_table* t = nullptr;
    if (ion_symbol_table_open(&t, nullptr) != ION_OK) return;
    size_t start = 0;
    for (size_t i = 0; i <= size; i++) {
        // Zero bytes separate the texts, and i == size closes the last one without reading
        // data[size]. The bytes "ab", 0, "c" give "ab" and "c"; empty pieces are skipped below.
        if (i < size && data[i] != 0) continue;
        _ion_string text;
        ion_string_assign_cstr(&text, reinterpret_cast<const char*>(data + start),
                               static_cast<int32_t>(i - start));
        start = i + 1;
        if (text.length <= 0) continue;
        int32_t sid = 0;
        ion_error_code err = ion_symbol_table_add_symbol(t, &text, &sid);
        CHECK(err == ION_OK || err == ION_ERR_INVALID_UTF8);
        if (err != ION_OK) continue;
        CHECK(sid > 0);
        int32_t found = 0;
        CHECK(ion_symbol_table_find_by_name(t, &text, &found) == ION_OK);
        // Holds for a repeated text too: whatever id the add returns must be the one a lookup by
        // name finds.
        CHECK(found == sid);
        _ion_string* back = nullptr;
        CHECK(ion_symbol_table_find_by_sid(t, sid, &back) == ION_OK && back != nullptr);
        // A "$digits" text may name another symbol's id; any other text comes back as itself.
        if (text.value[0] != '$') CHECK(ion_string_is_equal(back, &text));
    }
    CHECK(ion_symbol_table_lock(t) == ION_OK);
    _ion_symbol_table* copy = nullptr;
    CHECK(ion_symbol_table_clone_with_owner(t, &copy, nullptr) == ION_OK);
    int32_t max_id = 0;
    CHECK(ion_symbol_table_get_max_sid(copy, &max_id) == ION_OK);
    CHECK(max_id == t->max_id);
    // Stops below id 512 to bound the work on each input; the clone must give equal text for each
    // id compared.
    for (int32_t sid = 1; sid <= max_id && sid < 512; sid++) {
        _ion_string* a = nullptr;
        _ion_string* b = nullptr;
        CHECK(ion_symbol_table_find_by_sid(t, sid, &a) == ION_OK);
        CHECK(ion_symbol_table_find_by_sid(copy, sid, &b) == ION_OK);
        CHECK(ion_string_is_equal(a, b));
    }
    CHECK(ion_symbol_table_close(copy) == ION_OK);
    CHECK(ion_symbol_table_close(t) == ION_OK);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 3) return 0;
    // This global must be set before the stream is opened. Pages of 16 to 79 bytes and windows of
    // 1 to 40 vary separately, so their boundaries fall in different places.
    g_Ion_Stream_Default_Page_Size = 16 + input[0] % 64;
    size_t chunk = 1 + input[1] % 40;
    size_t op_count = input[2] % 64;
    // Operations take what is left when the input is short: size 10 with input[2] = 20 gives 7
    // operation bytes and no data.
    if (op_count > size - 3) op_count = size - 3;
    const uint8_t* ops = input + 3;
    const uint8_t* data = ops + op_count;
    size_t data_size = size - 3 - op_count;
    drive_stream(ops, op_count, data, data_size, chunk);
    drive_symbols(data, data_size);
    // Put back so that the small page size does not outlast this input.
    g_Ion_Stream_Default_Page_Size = 8192;
    return 0;
}

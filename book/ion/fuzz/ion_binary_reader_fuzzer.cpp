// Walks arbitrary binary input through the reader: every value is visited, containers are
// entered down to a bounded depth, and every scalar is read by its type. Any result code is
// fine; crashes, hangs, leaks and reads outside memory are not.
#include <cstdint>
#include <cstring>
#include <vector>

#include "chunked_source.h"
#include "ion_reader.h"

namespace {

// The entry point opens a reader over each input, walk steps through the values and recurses into
// containers, and read_scalar reads the others. Results are dropped, since there is no expected
// value to compare them with. This bound limits the recursion: a container met at depth 64 is not
// entered, and the loop asks for the next value instead.
constexpr int kMaxDepth = 64;

using ionfuzz::serve;
using ionfuzz::Source;

void read_scalar(_ion_reader* r, ION_TYPE type) {
    int is_null = 0;
    if (ion_reader_is_null(r, &is_null) != ION_OK || is_null) return;
    switch (type) {
        case tid_BOOL: {
            int b;
            ion_reader_read_bool(r, &b);
            break;
        }
        case tid_INT: {
            _ion_int big;
            ion_int_init(&big, nullptr);
            int64_t v;
            // An integer that does not come back as an int64_t, such as one too large for 64 bits,
            // is tried again as an _ion_int. big is freed whichever read ran.
            if (ion_reader_read_int64(r, &v) != ION_OK) ion_reader_read_ion_int(r, &big);
            ion_int_free(&big);
            break;
        }
        case tid_FLOAT: {
            double d;
            ion_reader_read_double(r, &d);
            break;
        }
        case tid_DECIMAL: {
            decQuad q;
            ion_reader_read_decimal(r, &q);
            break;
        }
        case tid_TIMESTAMP: {
            _ion_timestamp ts;
            ion_reader_read_timestamp(r, &ts);
            break;
        }
        case tid_SYMBOL:
        case tid_STRING: {
            _ion_string s;
            ion_reader_read_string(r, &s);
            break;
        }
        case tid_CLOB:
        case tid_BLOB: {
            // Seven bytes at a time takes a longer lob through several partial reads; the 1000
            // rounds below cap it at 7000 bytes.
            char buf[7];
            int32_t n = 0;
            for (int i = 0; i < 1000; i++) {
                if (ion_reader_read_lob_partial_bytes(r, buf, sizeof buf, &n) != ION_OK || n == 0)
                    break;
            }
            break;
        }
        default:
            break;
    }
}

void walk(_ion_reader* r, int depth) {
    for (int steps = 0; steps < 100000; steps++) {
        ION_TYPE type = tid_none;
        if (ion_reader_next(r, &type) != ION_OK || type == tid_EOF) return;
        int32_t count = 0;
        ion_reader_get_annotation_count(r, &count);
        _ion_string annotations[4];
        ion_reader_get_annotations(r, annotations, 4, &count);
        _ion_string name;
        ion_reader_get_field_name(r, &name);
        int32_t length = 0;
        ion_reader_get_value_length(r, &length);
        if (type == tid_LIST || type == tid_SEXP || type == tid_STRUCT) {
            if (depth < kMaxDepth && ion_reader_step_in(r) == ION_OK) {
                walk(r, depth + 1);
                // The inner walk may have stopped at the container's end, on an error or after its
                // own 100000 steps. If stepping out fails, the reader is not back at this level,
                // so the walk ends.
                if (ion_reader_step_out(r) != ION_OK) return;
            }
        } else {
            read_scalar(r, type);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the source: a buffer, or a handler giving windows of that size.
    size_t chunk = input[0];
    std::vector<uint8_t> data = {0xE0, 0x01, 0x00, 0xEA};
    data.insert(data.end(), input + 1, input + size);
    _ion_reader* r = nullptr;
    Source src{data.data(), data.size(), 0, chunk == 0 ? 1 : chunk};
    // With a first byte of 200 and 300 input bytes, data holds 303 bytes, which serve hands out as
    // 200 and then 103. data and src must outlive the reader.
    ion_error_code err =
        chunk < 128 ? ion_reader_open_buffer(&r, reinterpret_cast<const char*>(data.data()),
                                             static_cast<int32_t>(data.size()), nullptr)
                    : ion_reader_open_stream(&r, &src, serve, nullptr);
    if (err != ION_OK) return 0;
    walk(r, 0);
    ion_reader_close(r);
    return 0;
}

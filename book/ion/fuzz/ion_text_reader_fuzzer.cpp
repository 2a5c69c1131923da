// Walks arbitrary Ion text through the reader: every value is visited, containers are entered
// down to a bounded depth (and some are left early), and every scalar is read by its type,
// strings and lobs partly in pieces. Any result code is fine; crashes, hangs, leaks and reads
// outside memory are not.
#include <cstdint>
#include <cstring>
#include <vector>

#include "chunked_source.h"
#include "ion_reader.h"

namespace {

// Bounds the recursion of walk: a container met at this depth is not entered, and the next
// ion_reader_next call has to pass over it whole.
constexpr int kMaxDepth = 64;

using ionfuzz::serve;
using ionfuzz::Source;

// variant % 3 picks the way in: 0 reads pieces of up to 5 bytes, 1 asks for the length and then
// reads the whole text, 2 reads the whole text at once. Variant 4, for example, asks for the
// length first.
void read_text(_ion_reader* r, ION_TYPE type, int variant) {
    if (variant % 3 == 0) {
        char buf[5];
        int32_t n = 0;
        // A zero-length piece marks the end of the text. The cap on the rounds ends the loop even
        // if the reader kept handing out pieces.
        for (int i = 0; i < 100000; i++) {
            if (ion_reader_read_partial_string(r, buf, sizeof buf, &n) != ION_OK || n == 0) break;
        }
        return;
    }
    if (variant % 3 == 1) {
        int32_t length = 0;
        ion_reader_get_string_length(r, &length);
    }
    _ion_string s;
    ion_reader_read_string(r, &s);
    // Reached only after a whole read, because the piecewise branch has returned by now.
    if (type == tid_SYMBOL) {
        int32_t sid = 0;
        ion_reader_read_symbol_sid(r, &sid);
    }
}

void read_lob(_ion_reader* r, int variant) {
    if (variant % 2 == 0) {
        char buf[7];
        int32_t n = 0;
        for (int i = 0; i < 100000; i++) {
            if (ion_reader_read_lob_partial_bytes(r, buf, sizeof buf, &n) != ION_OK || n == 0)
                break;
        }
        return;
    }
    int32_t size = 0;
    // The size comes from the input, so it is bounded before it becomes an allocation. A negative
    // one would turn huge in the cast to size_t.
    if (ion_reader_get_lob_size(r, &size) != ION_OK || size < 0 || size > (1 << 20)) return;
    // The extra byte gives an empty lob a real buffer pointer; the read below is still told the
    // true size.
    std::vector<char> bytes(static_cast<size_t>(size) + 1);
    int32_t n = 0;
    ion_reader_read_lob_bytes(r, bytes.data(), size, &n);
}

void read_scalar(_ion_reader* r, ION_TYPE type, int variant) {
    int is_null = 0;
    // A typed null reports the type of its value, such as tid_INT, so nullness has to be settled
    // before the switch picks a read by type.
    if (ion_reader_is_null(r, &is_null) != ION_OK) return;
    if (is_null) {
        ION_TYPE t;
        ion_reader_read_null(r, &t);
        return;
    }
    switch (type) {
        case tid_BOOL: {
            int b;
            ion_reader_read_bool(r, &b);
            break;
        }
        case tid_INT: {
            int64_t v;
            // Any failure of the 64-bit read, not just an overflow, leads on to the helper.
            if (ion_reader_read_int64(r, &v) != ION_OK) _ion_reader_read_mixed_int_helper(r);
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
        case tid_STRING:
            read_text(r, type, variant);
            break;
        case tid_CLOB:
        case tid_BLOB:
            read_lob(r, variant);
            break;
        default:
            break;
    }
}

// Visits the values of one level and calls itself for the containers in it. The sum of variant and
// steps sets the pattern, so neighbouring values of one type are treated differently. The walk of
// a level ends at its end, at the first error or at the step cap.
void walk(_ion_reader* r, int depth, int variant) {
    for (int steps = 0; steps < 100000; steps++) {
        ION_TYPE type = tid_none;
        if (ion_reader_next(r, &type) != ION_OK || type == tid_EOF) return;
        // Four slots, one more than the max_annotation_count of 3 that the entry point sets.
        _ion_string annotations[4];
        int32_t count = 0;
        ion_reader_get_annotations(r, annotations, 4, &count);
        int32_t sids[4];
        ion_reader_get_annotation_sids(r, sids, 4, &count);
        _ion_string name;
        ion_reader_get_field_name(r, &name);
        int32_t sid = 0;
        ion_reader_get_field_sid(r, &sid);
        int64_t offset = 0;
        ion_reader_get_value_offset(r, &offset);
        if (type == tid_LIST || type == tid_SEXP || type == tid_STRUCT) {
            if (depth < kMaxDepth && ion_reader_step_in(r) == ION_OK) {
                // Some containers are left after their first value.
                if ((variant + steps) % 5 == 0) {
                    // Stepping out after a single value makes the reader pass over whatever is
                    // left of the container.
                    ION_TYPE inner;
                    ion_reader_next(r, &inner);
                } else {
                    walk(r, depth + 1, variant + steps);
                }
                // Undoes the step in for both branches, also when the inner walk stopped at an
                // error. If it fails, the level the reader stands on is unknown, so this walk ends
                // too.
                if (ion_reader_step_out(r) != ION_OK) return;
            }
        } else if ((variant + steps) % 7 != 0) {
            // One scalar in seven is not read at all, which leaves it to the next ion_reader_next
            // call to get past it.
            read_scalar(r, type, variant + steps);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the source and the reading pattern: a buffer, or a handler giving
    // windows of a few bytes.
    int selector = input[0];
    std::vector<uint8_t> data(input + 1, input + size);
    // An input of one byte leaves the vector empty; reserving room gives data() a real pointer to
    // pass on.
    data.reserve(1);
    _ion_reader_options options{};
    options.value_buffer_size = 64;  // small, so that long texts grow it
    options.max_annotation_count = 3;
    _ion_reader* r = nullptr;
    // The last field is the window, 1 to 7 bytes: selector 128 gives 128 % 7 + 1 = 3.
    Source src{data.data(), data.size(), 0, static_cast<size_t>(selector % 7) + 1};
    // Selectors below 128 read the whole buffer, the others go through the handler.
    ion_error_code err =
        selector < 128 ? ion_reader_open_buffer(&r, reinterpret_cast<const char*>(data.data()),
                                                static_cast<int32_t>(data.size()), &options)
                       : ion_reader_open_stream_of_type(&r, &src, serve, &options, 0);
    if (err != ION_OK) return 0;
    walk(r, 0, selector);
    int64_t position = 0;
    int32_t line = 0, column = 0;
    // Asked after the walk, however it ended, so the position is also queried on a reader that has
    // reported an error.
    ion_reader_get_position(r, &position, &line, &column);
    ion_reader_close(r);
    return 0;
}

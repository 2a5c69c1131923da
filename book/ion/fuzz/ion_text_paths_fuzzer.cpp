// Reads arbitrary Ion text twice, once from a whole buffer (where the reader takes its short
// path inside lists and structs) and once from a handler stream that gives a few bytes at a
// time (where it cannot), and traps when the two walks differ in any event: type, nullness,
// field name, annotation, value, result code, stream position, line, column or value offset.
#include <cstdint>
#include <vector>

#include "chunked_source.h"
#include "ion_reader.h"
#include "text_walk_trace.h"

using ionfuzz::serve;
using ionfuzz::Source;
using ionfuzz::trace_reader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1 || size > 4096) return 0;
    // The first byte picks the field name buffer's size and the stream's window. The value
    // buffer keeps its default size, larger than any input here: a whole buffer hands plain
    // strings out in place where a stream grows the value buffer, so a smaller one could end
    // a later token's room differently.
    const int selector = input[0];
    std::vector<uint8_t> data(input + 1, input + size);
    data.reserve(1);
    _ion_reader_options options{};
    options.field_name_buffer_size = selector % 2 ? 32 : 0;
    options.max_annotation_count = 3;
    _ion_reader* whole = nullptr;
    _ion_reader* trickled = nullptr;
    Source src{data.data(), data.size(), 0, static_cast<size_t>(selector / 2 % 3) + 1};
    if (ion_reader_open_buffer(&whole, reinterpret_cast<const char*>(data.data()),
                               static_cast<int32_t>(data.size()), &options) != ION_OK) {
        return 0;
    }
    if (whole->kind != ION_READER_KIND_TEXT) {  // binary input: not this fuzzer's business
        ion_reader_close(whole);
        return 0;
    }
    if (ion_reader_open_stream_of_type(&trickled, &src, serve, &options, 0) != ION_OK) {
        ion_reader_close(whole);
        return 0;
    }
    if (trace_reader(whole) != trace_reader(trickled)) __builtin_trap();
    return 0;
}

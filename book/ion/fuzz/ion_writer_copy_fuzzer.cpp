// Copies arbitrary binary input from the reader into a binary writer and into a text writer.
// Any result code is fine; crashes, hangs, leaks and reads or writes outside memory are not.
// When the binary copy succeeds, its output is copied twice more and the last two copies must
// be the same: what the writer writes, the reader reads back into the same document. (The
// first copy may differ from the second: a top-level `$ion_1_0` symbol that the reader hands
// out is written as a version marker, which the reader then consumes.)
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ion_reader.h"
#include "ion_writer.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

// Copies every value of `input` into a writer of the given kind; the output goes to `out`.
ion_error_code copy(const uint8_t* input, size_t size, int binary, int pretty,
                    std::vector<uint8_t>* out) {
    _ion_reader* reader = nullptr;
    ion_error_code err = ion_reader_open_buffer(&reader, reinterpret_cast<const char*>(input),
                                                static_cast<int32_t>(size), nullptr);
    if (err != ION_OK) return err;
    _ion_stream* stream = nullptr;
    err = ion_stream_open_memory_only(&stream);
    if (err != ION_OK) {
        ion_reader_close(reader);
        return err;
    }
    _ion_writer_options options{};
    options.binary_output = binary;
    options.pretty_print = pretty;
    _ion_writer* writer = nullptr;
    err = ion_writer_open(&writer, stream, &options);
    if (err == ION_OK) {
        err = ion_writer_write_all_values(writer, reader);
        ion_error_code close_err = ion_writer_close(writer);
        if (err == ION_OK) err = close_err;
    }
    if (err == ION_OK && out != nullptr) {
        int64_t length = ion_stream_get_position(stream);
        out->resize(static_cast<size_t>(length));
        int32_t got = 0;
        err = ion_stream_seek(stream, 0);
        if (err == ION_OK && length > 0) {
            err = ion_stream_read(stream, out->data(), static_cast<int32_t>(length), &got);
        }
        if (err == ION_OK && got != length) err = ION_ERR_READ;
    }
    ion_stream_close(stream);
    ion_reader_close(reader);
    return err;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    copy(data, size, 0, (size & 1) != 0, nullptr);
    std::vector<uint8_t> first;
    if (copy(data, size, 1, 0, &first) != ION_OK || first.empty()) return 0;
    std::vector<uint8_t> second, third;
    if (copy(first.data(), first.size(), 1, 0, &second) != ION_OK) std::abort();
    if (second.empty()) return 0;
    if (copy(second.data(), second.size(), 1, 0, &third) != ION_OK) std::abort();
    if (second != third) std::abort();
    return 0;
}

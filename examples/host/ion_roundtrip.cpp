// The Ion round trip of the sample host: writes a few values as binary Ion, reads them back
// and prints them as text.
#include "ion_roundtrip.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "ion_reader.h"
#include "ion_string.h"
#include "ion_writer.h"

namespace example {
namespace {

// Stops the round trip at the first failing call and reports where.
#define TRY(call)                                                             \
    do {                                                                      \
        ion_error_code err_ = (call);                                         \
        if (err_ != 0) {                                                      \
            std::printf("ion call failed (%d): %s\n", (int)err_, #call);      \
            return err_;                                                      \
        }                                                                     \
    } while (0)

// The length is passed explicitly from strlen, so the string carries no terminating zero. Every
// caller passes a literal, whose characters outlive the call that uses them.
_ion_string text(const char* s) {
    _ion_string out;
    ion_string_assign_cstr(&out, s, static_cast<int32_t>(std::strlen(s)));
    return out;
}

// A book-like record: a struct with a field of each common kind, annotated.
int writeSample(_ion_writer* w) {
    // The writer calls take a pointer to a string, and a temporary has no address to take.
    // Assigning into s first gives an object to point at, which is reused for each name and value.
    _ion_string s;
    // An annotation is set before its value, so this one attaches to the struct opened next.
    TRY(ion_writer_add_annotation(w, &(s = text("book"))));
    TRY(ion_writer_start_container(w, tid_STRUCT));
    // Inside a struct each value needs its field name written just before it.
    TRY(ion_writer_write_field_name(w, &(s = text("title"))));
    TRY(ion_writer_write_string(w, &(s = text("The Voyage Out"))));
    TRY(ion_writer_write_field_name(w, &(s = text("pages"))));
    TRY(ion_writer_write_int64(w, 458));
    TRY(ion_writer_write_field_name(w, &(s = text("line_height"))));
    TRY(ion_writer_write_double(w, 1.25));
    TRY(ion_writer_write_field_name(w, &(s = text("justified"))));
    TRY(ion_writer_write_bool(w, 1));
    TRY(ion_writer_write_field_name(w, &(s = text("languages"))));
    TRY(ion_writer_start_container(w, tid_LIST));
    // List elements follow one another without field names.
    TRY(ion_writer_write_symbol(w, &(s = text("en"))));
    TRY(ion_writer_write_symbol(w, &(s = text("fr"))));
    // Containers close from the inside out: this call ends the list, the next one the struct.
    TRY(ion_writer_finish_container(w));
    TRY(ion_writer_finish_container(w));
    // A second top-level value, outside the struct. Its magnitude is 2^53 + 1, which a double
    // cannot hold exactly, so a path through floating point would show as ...992.
    TRY(ion_writer_write_int64(w, -9007199254740993LL));
    return 0;
}

int writeBinary(std::vector<uint8_t>& out, int32_t& size) {
    _ion_writer_options options;
    std::memset(&options, 0, sizeof options);
    options.binary_output = 1;
    _ion_writer* w = nullptr;
    TRY(ion_writer_open_buffer(&w, out.data(), static_cast<int32_t>(out.size()), &options));
    // From here on the result is kept in rc instead of using TRY, whose early return would skip
    // closing the writer.
    int rc = writeSample(w);
    if (rc == 0) rc = ion_writer_flush(w, &size);
    ion_writer_close(w);
    return rc;
}

int binaryToPrettyText(const std::vector<uint8_t>& binary, int32_t binarySize,
                       std::vector<uint8_t>& out, int32_t& size) {
    _ion_reader* r = nullptr;
    // Only the first binarySize bytes are Ion; the vector keeps its full capacity as its size.
    TRY(ion_reader_open_buffer(&r, reinterpret_cast<const char*>(binary.data()), binarySize,
                               nullptr));
    _ion_writer_options options;
    std::memset(&options, 0, sizeof options);
    options.pretty_print = 1;
    _ion_writer* w = nullptr;
    int rc = ion_writer_open_buffer(&w, out.data(), static_cast<int32_t>(out.size()), &options);
    if (rc == 0) {
        rc = ion_writer_write_all_values(w, r);
        if (rc == 0) rc = ion_writer_flush(w, &size);
        ion_writer_close(w);
    }
    ion_reader_close(r);
    return rc;
}

}  // namespace

int runIonRoundTrip() {
    std::vector<uint8_t> binary(4096), textOut(8192);
    int32_t binarySize = 0, textSize = 0;
    if (int rc = writeBinary(binary, binarySize)) return rc;
    if (int rc = binaryToPrettyText(binary, binarySize, textOut, textSize)) return rc;
    std::printf("ion: wrote %d bytes of binary Ion; read back as %d bytes of pretty text:\n",
                binarySize, textSize);
    // Written by count, so the unused rest of the buffer stays out of the output.
    std::fwrite(textOut.data(), 1, static_cast<size_t>(textSize), stdout);
    std::printf("\n");
    return 0;
}

}  // namespace example

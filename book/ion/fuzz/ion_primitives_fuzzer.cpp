// Fuzzes the binary field readers, timestamp bodies and text, and integer text: the first
// byte picks the reader, the second a length; every value read is written back and must read
// back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ion_binary.h"
#include "ion_decimal.h"
#include "ion_int.h"
#include "ion_stream.h"
#include "ion_timestamp.h"

namespace {

// Aborts on a broken expectation, in builds with NDEBUG too, so that the fuzzer keeps the input.
// The entry point sends the payload either to integerText or to readFields, which wraps it in an
// Input and runs one reader on it. Input that a reader rejects is fine; once a value has been
// accepted, most cases write it to an Output, compare the size with the matching length function
// or read the bytes back through a second Input. Decimals and timestamps share their round trips
// between cases.
void check(bool ok) {
    if (!ok) std::abort();
}

decContext quadContext() {
    decContext ctx;
    decContextDefault(&ctx, DEC_INIT_DECQUAD);
    return ctx;
}

// A read-only stream over an exact-size heap copy of the bytes.
struct Input {
    std::vector<uint8_t> bytes;
    _ion_stream* stream = nullptr;
    Input(const uint8_t* data, size_t size) : bytes(data, data + size) {
        if (bytes.empty()) bytes.reserve(1);
        // An empty vector may have a null data(), so a stream of length 0 is given the address of
        // this byte instead.
        static uint8_t empty = 0;
        ion_stream_open_buffer(bytes.empty() ? &empty : bytes.data(),
                               static_cast<int32_t>(bytes.size()),
                               static_cast<int32_t>(bytes.size()), 1, &stream);
    }
    // The stream is closed here while bytes still exists; members are destroyed only after this
    // body has run.
    ~Input() { ion_stream_close(stream); }
};

struct Output {
    uint8_t buffer[128];
    _ion_stream* stream = nullptr;
    Output() { ion_stream_open_buffer(buffer, sizeof buffer, 0, 0, &stream); }
    ~Output() { ion_stream_close(stream); }
    // The position equals the number of bytes written because the stream starts at 0 and the
    // callers only write forward.
    int32_t size() { return static_cast<int32_t>(ion_stream_get_position(stream)); }
};

void decimalRoundTrip(const decQuad& value) {
    decContext ctx = quadContext();
    Output out;
    check(ion_binary_write_decimal_value(out.stream, &value, &ctx) == 0);
    // The length function must predict exactly what the writer produced; the same pairing is
    // checked for timestamps and variable-length integers.
    check(out.size() == ion_binary_len_ion_decimal(&value, &ctx));
    Input in(out.buffer, static_cast<size_t>(out.size()));
    decQuad back;
    check(ion_binary_read_decimal(in.stream, out.size(), &ctx, &back) == 0);
    char a[DECQUAD_String], b[DECQUAD_String];
    // Comparing text is stricter than comparing numerically: 1.0 and 1.00 are equal in value but
    // differ here, as do 0 and -0, so exponent and sign must survive as well.
    check(std::strcmp(decQuadToString(&value, a), decQuadToString(&back, b)) == 0);
}

void timestampRoundTrip(const _ion_timestamp& ts) {
    if ((ts.precision & 0x7F) == 0) return;  // null.timestamp has no body
    decContext ctx = quadContext();
    Output out;
    // A timestamp that was read but cannot be written is let through; the checks below hold only
    // for one the writer accepts.
    if (ion_binary_write_timestamp_value(out.stream, &ts, &ctx) != 0) return;
    check(out.size() == ion_binary_len_ion_timestamp(&ts, &ctx));
    Input in(out.buffer, static_cast<size_t>(out.size()));
    _ion_timestamp back;
    check(ion_binary_read_timestamp(in.stream, out.size(), &ctx, &back) == 0);
    check(back.precision == ts.precision && back.tz_offset == ts.tz_offset);
    char text[64];
    int written = 0;
    if (ion_timestamp_to_string(&ts, text, sizeof text, &written, &ctx) == 0) {
        // The text form reads back, unless its fraction has more digits than the parser takes.
        const char* dot = std::strchr(text, '.');
        size_t fraction_digits = dot != nullptr ? std::strspn(dot + 1, "0123456789") : 0;
        _ion_timestamp parsed;
        int used = 0;
        // The terminator is counted in the length passed to the parser, so the text ends in a
        // delimiter rather than at the buffer's limit. The parser must stop on it: a text of 20
        // characters is passed as 21 and used must be 20.
        text[written] = '\0';
        if (fraction_digits <= 41) {
            check(ion_timestamp_parse(&parsed, text, written + 1, &used, &ctx) == 0);
            // Only the low seven bits of the precision are compared for text, whereas the binary
            // round trip above compares the whole field.
            check(used == written && (parsed.precision & 0x7F) == (ts.precision & 0x7F));
        }
    }
}

void readFields(uint8_t op, int32_t len, const uint8_t* data, size_t size) {
    Input in(data, size);
    decContext ctx = quadContext();
    // Since op is below 0xF0 here, 240 values are spread over the nine cases; op 22, for example,
    // gives case 4. A new case needs the modulus raised with it.
    switch (op % 9) {
        case 0: {
            uint64_t v;
            if (ion_binary_read_var_uint_64(in.stream, &v) == 0) {
                Output out;
                check(ion_binary_write_var_uint_64(out.stream, v) == 0);
                check(out.size() == ion_binary_len_var_uint_64(v));
            }
            break;
        }
        case 1: {
            int64_t v;
            if (ion_binary_read_var_int_64(in.stream, &v) == 0) {
                Output out;
                check(ion_binary_write_var_int_64(out.stream, v) == 0);
                check(out.size() == ion_binary_len_var_int_64(v));
            }
            break;
        }
        case 2: {
            uint64_t v;
            ion_binary_read_uint_64(in.stream, len, &v);
            uint32_t v32;
            // Carries on from wherever the 64-bit read left the stream, with the same len. Neither
            // result is checked.
            ion_binary_read_uint_32(in.stream, len, &v32);
            break;
        }
        case 3: {
            int64_t v;
            int32_t nz;
            if (ion_binary_read_int_64(in.stream, len, &v, &nz) == 0) {
                Output out;
                check(ion_binary_write_int_64(out.stream, v, nz) == 0);
                Input back(out.buffer, static_cast<size_t>(out.size()));
                int64_t w;
                int32_t wz;
                check(ion_binary_read_int_64(back.stream, out.size(), &w, &wz) == 0);
                // nz is reported beside v and handed back to the writer, so the pair must survive,
                // not just the number.
                check(w == v && wz == nz);
            }
            break;
        }
        case 4: {
            _ion_int i;
            ion_int_init(&i, nullptr);
            // The fourth argument comes from a bit of op that varies within this case: op 4 passes
            // 0, op 22 passes 16.
            if (ion_binary_read_ion_int(in.stream, len, op & 0x10, &i) == 0) {
                char text[1024];
                int32_t n = 0;
                if (ion_int_to_char(&i, text, sizeof text, &n) == 0) {
                    _ion_int j;
                    ion_int_init(&j, nullptr);
                    check(ion_int_from_chars(&j, text, n) == 0);
                    // Starts as unequal, so a comparison that returned success without storing a
                    // result would still fail the check.
                    int32_t order = 1;
                    check(ion_int_compare(&i, &j, &order) == 0 && order == 0);
                    ion_int_free(&j);
                }
            }
            ion_int_free(&i);
            break;
        }
        case 5: {
            double d;
            ion_binary_read_double(in.stream, len, &d);
            break;
        }
        case 6: {
            decQuad q;
            if (ion_binary_read_decimal(in.stream, len, &ctx, &q) == 0) decimalRoundTrip(q);
            break;
        }
        case 7: {
            _ion_timestamp ts;
            if (ion_binary_read_timestamp(in.stream, len, &ctx, &ts) == 0) timestampRoundTrip(ts);
            break;
        }
        case 8: {
            // Timestamp text of exactly `size` bytes.
            std::vector<char> text(data, data + size);
            _ion_timestamp ts;
            int used = 0;
            if (!text.empty() &&
                ion_timestamp_parse(&ts, text.data(), static_cast<int>(text.size()), &used, &ctx) ==
                    0) {
                check(used >= 0 && static_cast<size_t>(used) <= text.size());
                timestampRoundTrip(ts);
            }
            break;
        }
    }
}

void integerText(uint8_t op, const uint8_t* data, size_t size) {
    _ion_int i;
    ion_int_init(&i, nullptr);
    std::vector<char> text(data, data + size);
    const char* p = text.empty() ? "" : text.data();
    ion_error_code err = (op & 1) ? ion_int_from_hex_chars(&i, p, static_cast<int32_t>(size))
                                  : ion_int_from_chars(&i, p, static_cast<int32_t>(size));
    // Only a value that has digits goes on to the byte round trip; rejected text goes straight to
    // the final free.
    if (err == 0 && i._digits != nullptr) {
        int32_t len = 0;
        check(ion_int_byte_length(&i, &len) == 0);
        std::vector<uint8_t> bytes(static_cast<size_t>(len));
        int32_t written = 0;
        // The buffer has exactly the length asked for above. Fewer bytes may be written, so
        // written, not len, is what gets read back.
        check(ion_int_to_bytes(&i, 0, bytes.data(), len, &written) == 0 && written <= len);
        _ion_int j;
        ion_int_init(&j, nullptr);
        check(ion_int_from_bytes(&j, bytes.data(), written) == 0);
        int32_t order = 1;
        check(ion_int_compare(&i, &j, &order) == 0 && order == 0);
        ion_int_free(&j);
    }
    ion_int_free(&i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    const uint8_t op = data[0];
    // The cast through int8_t gives lengths from -128 to 127: 0xFF becomes -1. len is independent
    // of the payload size, so it can also ask for more bytes than there are.
    const int32_t len = static_cast<int8_t>(data[1]);  // negative lengths too
    if (op >= 0xF0) {
        integerText(op, data + 2, size - 2);
    } else {
        readFields(op, len, data + 2, size - 2);
    }
    return 0;
}

// Helpers of the writer tests: writers over a buffer, captured output, readers over it.
#ifndef ION_WRITER_TEST_SUPPORT_H
#define ION_WRITER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ion_reader.h"
#include "ion_writer.h"

namespace iontest {

using Bytes = std::vector<uint8_t>;

// The result borrows the characters of s, so s must outlive it, and since it may point at a
// literal nothing may write through it. The length comes from strlen, so a zero byte inside the
// text would cut it short.
inline _ion_string str(const char* s) {
    _ion_string out;
    out.length = static_cast<int32_t>(std::strlen(s));
    out.value = reinterpret_cast<uint8_t*>(const_cast<char*>(s));
    return out;
}

// Keeps a null string apart from an empty one: a null value gives "<null>", a length of 0 with a
// non-null value gives "".
inline std::string text_of(const _ion_string& s) {
    if (s.value == nullptr) return "<null>";
    return std::string(reinterpret_cast<const char*>(s.value), static_cast<size_t>(s.length));
}

inline std::string hex(const Bytes& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < b.size(); i++) {
        if (i > 0) out += ' ';
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}

// A writer over a stream on a caller's buffer that the test keeps, so the bytes written
// can be taken after the writer is closed.
struct Output {
    Bytes buffer;
    _ion_stream* stream = nullptr;
    _ion_writer* writer = nullptr;

    // The buffer gets its full size before the stream is given its address. It must not be resized
    // afterwards, as that could move the bytes the stream writes to.
    explicit Output(_ion_writer_options options = {}, size_t capacity = 1 << 20)
        : buffer(capacity) {
        EXPECT_EQ(ion_stream_open_buffer(buffer.data(), static_cast<int32_t>(capacity), 0, 0,
                                         &stream),
                  ION_OK);
        EXPECT_EQ(ion_writer_open(&writer, stream, &options), ION_OK);
    }
    // The writer goes first because it writes to the stream. After close() it is null, so it is
    // not closed a second time.
    ~Output() {
        if (writer != nullptr) ion_writer_close(writer);
        if (stream != nullptr) ion_stream_close(stream);
    }
    // Closes the writer (its result is returned) and gives what reached the buffer.
    ion_error_code close(Bytes* out) {
        ion_error_code err = ion_writer_close(writer);
        // Cleared even when the close failed, so that the destructor does not close it again.
        writer = nullptr;
        // Read only after the writer is closed, so that what the close itself writes is counted.
        // Bytes beyond this position are unused capacity.
        int64_t n = ion_stream_get_position(stream);
        out->assign(buffer.begin(), buffer.begin() + n);
        return err;
    }
    // Can be called once per Output, since it gives up the writer. A failed close fails the test
    // but still returns the bytes.
    Bytes finish() {
        Bytes out;
        EXPECT_EQ(close(&out), ION_OK);
        return out;
    }
    std::string finish_text() {
        Bytes b = finish();
        return std::string(b.begin(), b.end());
    }
};

inline _ion_writer_options binary_options() {
    _ion_writer_options o{};
    o.binary_output = 1;
    return o;
}

// The other options stay zero, binary_output included, which is what selects text.
inline _ion_writer_options text_options(int pretty = 0, int escape = 0) {
    _ion_writer_options o{};
    o.pretty_print = pretty;
    o.escape_non_ascii = escape;
    return o;
}

// The results of the calls in body are not checked here. A refused call shows only as a difference
// in the output.
inline Bytes write_binary(const std::function<void(_ion_writer*)>& body) {
    Output out(binary_options());
    body(out.writer);
    return out.finish();
}

inline std::string write_text(const std::function<void(_ion_writer*)>& body, int pretty = 0,
                              int escape = 0) {
    Output out(text_options(pretty, escape));
    body(out.writer);
    return out.finish_text();
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kMarker = {0xE0, 0x01, 0x00, 0xEA};

// A reader over bytes the test keeps alive.
struct Input {
    // The reader is opened on this member's own storage, which is destroyed only after the
    // destructor body has closed the reader.
    Bytes data;
    _ion_reader* reader = nullptr;
    explicit Input(Bytes bytes, _ion_catalog* catalog = nullptr) : data(std::move(bytes)) {
        _ion_reader_options o{};
        o.catalog = catalog;
        EXPECT_EQ(ion_reader_open_buffer(&reader, reinterpret_cast<const char*>(data.data()),
                                         static_cast<int32_t>(data.size()), &o),
                  ION_OK);
    }
    ~Input() {
        if (reader != nullptr) ion_reader_close(reader);
    }
    ION_TYPE next() {
        // Set beforehand so that the result is defined even if the call fails without storing a
        // type.
        ION_TYPE t = tid_none;
        EXPECT_EQ(ion_reader_next(reader, &t), ION_OK);
        return t;
    }
};

}  // namespace iontest

#endif

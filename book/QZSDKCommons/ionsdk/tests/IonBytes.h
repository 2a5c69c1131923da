// Binary Ion assembled byte by byte for the wrapper's tests, plus small streams over it.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "qzio/InputStreams.h"
#include "qzio/SimpleStreams.h"

namespace iontest {

using Bytes = std::vector<uint8_t>;

// The binary version marker of Ion 1.0. It is kept apart from the value builders so that tests can
// put it in front of a whole input just once.
inline const Bytes kMarker = {0xE0, 0x01, 0x00, 0xEA};

// Parts are joined with nothing between them, because each Ion value states its own length.
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (Bytes const& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Seven bits go in each byte, the most significant group first, and the high bit marks the last
// byte. So 300 becomes 02 AC, and 0 still takes one byte, 80.
inline Bytes varUInt(uint64_t n) {
    Bytes out{static_cast<uint8_t>(0x80 | (n & 0x7F))};
    for (n >>= 7; n > 0; n >>= 7) out.insert(out.begin(), static_cast<uint8_t>(n & 0x7F));
    return out;
}

// A type descriptor with its length (in the low nibble, or 14 and a VarUInt) and a body.
inline Bytes value(int tid, Bytes const& body) {
    Bytes out;
    // Lengths up to 13 fit in the low nibble, since 14 announces a separate length and 15 means
    // null. A 40-byte string therefore starts with 8E A8.
    if (body.size() < 14) {
        out.push_back(static_cast<uint8_t>(tid << 4 | body.size()));
    } else {
        out.push_back(static_cast<uint8_t>(tid << 4 | 14));
        Bytes n = varUInt(body.size());
        out.insert(out.end(), n.begin(), n.end());
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Big-endian without leading zero bytes: 300 gives 01 2C. Zero gives no bytes at all, which is how
// Ion writes the integer 0 and symbol id 0.
inline Bytes magnitude(uint64_t n) {
    Bytes out;
    for (; n > 0; n >>= 8) out.insert(out.begin(), static_cast<uint8_t>(n & 0xFF));
    return out;
}

// For a bool the low nibble is the value itself and not a length, so value() cannot be used.
inline Bytes boolean(bool b) {
    return {static_cast<uint8_t>(b ? 0x11 : 0x10)};
}
// The sign is held in the type, 2 for positive and 3 for negative, and the body is the bare
// magnitude: -5 becomes 31 05.
inline Bytes integer(int64_t v) {
    return v < 0 ? value(3, magnitude(static_cast<uint64_t>(-v))) : value(2, magnitude(v));
}
inline Bytes float64(double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, 8);
    Bytes body;
    // Shifting takes the bytes from the most significant down, so the result does not depend on
    // the byte order of the machine.
    for (int i = 7; i >= 0; --i) body.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return value(4, body);
}
// coefficient x 10^exponent, both small: exponent as a one-byte VarInt.
inline Bytes decimal(int exponent, int64_t coefficient) {
    // The byte holds the end flag 0x80, the sign 0x40 and six bits of magnitude, so the exponent
    // must lie between -63 and 63. An exponent of -2 gives C2.
    uint8_t e = static_cast<uint8_t>(0x80 | (exponent < 0 ? 0x40 : 0) |
                                     (exponent < 0 ? -exponent : exponent));
    Bytes c = magnitude(static_cast<uint64_t>(coefficient < 0 ? -coefficient : coefficient));
    if (coefficient < 0) {
        // The top bit of the coefficient is its sign. When the magnitude already uses that bit, a
        // zero byte is put in front to make room: -15 is 8F, but -200 is 80 C8.
        if (c.empty() || (c[0] & 0x80)) c.insert(c.begin(), 0);
        c[0] |= 0x80;
    } else if (!c.empty() && (c[0] & 0x80)) {
        // A positive coefficient needs the same room, or it would read as negative: 200 is written
        // 00 C8.
        c.insert(c.begin(), 0);
    }
    return value(5, cat({{e}, c}));
}
// A UTC timestamp to the second.
inline Bytes timestamp(int year, int month, int day, int hour, int minute, int second) {
    // The leading 0x80 is an offset of zero minutes, which means UTC. The year takes two bytes, so
    // 2024 is 0F E8.
    return value(6, cat({{0x80},
                         varUInt(year),
                         varUInt(month),
                         varUInt(day),
                         varUInt(hour),
                         varUInt(minute),
                         varUInt(second)}));
}
inline Bytes symbol(uint32_t sid) {
    return value(7, magnitude(sid));
}
inline Bytes str(std::string const& s) {
    return value(8, Bytes(s.begin(), s.end()));
}
inline Bytes clob(Bytes const& b) {
    return value(9, b);
}
inline Bytes blob(Bytes const& b) {
    return value(10, b);
}
inline Bytes list(std::initializer_list<Bytes> items) {
    return value(11, cat(items));
}
inline Bytes sexp(std::initializer_list<Bytes> items) {
    return value(12, cat(items));
}
// A struct field is only its name's symbol id followed by the value; the id has no type
// descriptor.
inline Bytes field(uint32_t sid, Bytes const& v) {
    return cat({varUInt(sid), v});
}
inline Bytes structure(std::initializer_list<Bytes> fields) {
    return value(13, cat(fields));
}
inline Bytes annotated(std::initializer_list<uint32_t> sids, Bytes const& v) {
    Bytes ids;
    for (uint32_t sid : sids) {
        Bytes one = varUInt(sid);
        ids.insert(ids.end(), one.begin(), one.end());
    }
    // The number in front of the ids is their length in bytes, not how many there are.
    // annotated({10, 4}, integer(1)) gives E5 82 8A 84 21 01.
    return value(14, cat({varUInt(ids.size()), ids, v}));
}
// A low nibble of 15 makes a null of the given type, so null(2) is the single byte 2F.
inline Bytes null(int tid) {
    return {static_cast<uint8_t>(tid << 4 | 0x0F)};
}

// $ion_symbol_table::{symbols:[...]}: local symbols from id 10.
inline Bytes localSymbols(std::initializer_list<std::string> texts) {
    Bytes items;
    for (auto const& t : texts) {
        Bytes s = str(t);
        items.insert(items.end(), s.begin(), s.end());
    }
    // In Ion's system symbol table, id 3 is $ion_symbol_table and id 7 is symbols. System ids end
    // at 9, so the first text here becomes id 10.
    return annotated({3}, structure({field(7, value(11, items))}));
}

inline std::shared_ptr<qzio::__ISimpleIStream> streamOf(Bytes const& bytes) {
    return std::make_shared<qzio::__SimpleIStream_Buffer>(
        bytes.data(), static_cast<unsigned int>(bytes.size()), true);
}

// A memory stream that can be cloned, each clone with a cursor of its own.
class CloneableStream : public qzio::__ISimpleIStream {
  public:
    explicit CloneableStream(std::shared_ptr<Bytes const> bytes) : bytes_(std::move(bytes)) {}
    using qzio::__ISimpleIStream::readBytes;
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override {
        // This cannot wrap below zero, because seeks past the end are refused and reads move the
        // cursor by no more than what is left.
        size_t left = bytes_->size() - cursor_;
        size_t n = count < left ? count : left;
        // The test keeps memcpy from being called with the data pointer of an empty vector, which
        // may be null.
        if (n > 0) std::memcpy(buffer, bytes_->data() + cursor_, n);
        cursor_ += n;
        return static_cast<unsigned int>(n);
    }
    bool isValid() const override { return true; }
    bool seekAbsolute(unsigned long long p) const override {
        // The position just past the last byte is allowed; a read from there returns 0.
        if (p > bytes_->size()) return false;
        cursor_ = p;
        return true;
    }
    unsigned long long position() const override { return cursor_; }
    unsigned long long dataLength() const override { return bytes_->size(); }
    bool isCloneable() override { return true; }
    int clone(std::shared_ptr<qzio::__ISimpleIStream>& out) override {
        ++clones;
        // The clone shares the bytes but starts at position 0, not at this stream's cursor, so its
        // user has to seek first.
        out = std::make_shared<CloneableStream>(bytes_);
        return 0;
    }
    int clones = 0;

  private:
    std::shared_ptr<Bytes const> bytes_;
    // Mutable because the stream interface declares reading and seeking const.
    mutable size_t cursor_ = 0;
};

}  // namespace iontest

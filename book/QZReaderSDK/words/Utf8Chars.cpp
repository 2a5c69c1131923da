// Well-formed UTF-8 views of text buffers.
#include "words/Utf8Chars.h"

namespace qzsdk {

namespace {

// Turns a text buffer into UTF-8 bytes plus a table of character offsets. The constructor steps
// through the bytes with utf8SequenceLength and leaves data_ pointing into the buffer as long as
// they are well formed; the first bad byte, or an encoding other than UTF-8 and ASCII, makes it
// build its own string instead. The table ends with one extra entry, the byte length, so at() and
// isObjectReplacement() get a character's length by subtraction.
constexpr std::uint32_t kReplacement = 0xFFFD;

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

// Reads p[0] before comparing with end, so p must lie below end. Stray continuation bytes, C0, C1
// and F5 to FF match no range and reach the last return.
unsigned utf8SequenceLength(unsigned char const* p, unsigned char const* end) {
    unsigned char c = p[0];
    if (c == 0) return 0;
    if (c < 0x80) return 1;
    auto available = static_cast<std::size_t>(end - p);
    if (c >= 0xC2 && c <= 0xDF) return available >= 2 && continuation(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (available < 3 || !continuation(p[1]) || !continuation(p[2])) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (available < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) {
            return 0;
        }
        if (c == 0xF0 && p[1] < 0x90) return 0;
        // F4 90 would begin 0x110000, one past the last code point.
        if (c == 0xF4 && p[1] >= 0x90) return 0;
        return 4;
    }
    return 0;
}

Utf8Chars::Utf8Chars(qzds::SharedUnicodeBuf const& text) {
    unsigned char const* bytes = text.getRawData();
    unsigned length = bytes == nullptr ? 0 : text.byteLength();
    offsets_.reserve(length + 1);
    if (text.encoding() == qzds::UTF8 || text.encoding() == qzds::ASCII) {
        unsigned char const* end = bytes + length;
        std::uint32_t at = 0;
        while (at < length) {
            unsigned n = utf8SequenceLength(bytes + at, end);
            if (n == 0 && original_) {
                // From here on the bytes are rewritten.
                original_ = false;
                // The prefix accepted so far is copied byte for byte, so the offsets already
                // recorded stay valid.
                rewritten_.assign(reinterpret_cast<char const*>(bytes), at);
            }
            if (original_) {
                offsets_.push_back(at);
            } else if (n == 0) {
                appendCodePoint(kReplacement);
            } else {
                offsets_.push_back(static_cast<std::uint32_t>(rewritten_.size()));
                rewritten_.append(reinterpret_cast<char const*>(bytes + at), n);
            }
            // Skipping a single bad byte lets a good character right after it survive: E2 41 gives
            // U+FFFD, then "A".
            at += n == 0 ? 1 : n;
        }
        if (original_) {
            offsets_.push_back(length);
            data_ = bytes;
            return;
        }
    } else {
        original_ = false;
        for (auto it = text.begin(); !it.end(); ++it) {
            std::uint32_t c = *it;
            bool bad = c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF);
            appendCodePoint(bad ? kReplacement : c);
        }
    }
    offsets_.push_back(static_cast<std::uint32_t>(rewritten_.size()));
    // Taken only after the last append, since growth may move the string's storage.
    data_ = reinterpret_cast<unsigned char const*>(rewritten_.data());
}

void Utf8Chars::appendCodePoint(std::uint32_t c) {
    offsets_.push_back(static_cast<std::uint32_t>(rewritten_.size()));
    if (c < 0x80) {
        rewritten_.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        rewritten_.push_back(static_cast<char>(0xC0 | (c >> 6)));
        rewritten_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        rewritten_.push_back(static_cast<char>(0xE0 | (c >> 12)));
        rewritten_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        rewritten_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        rewritten_.push_back(static_cast<char>(0xF0 | (c >> 18)));
        rewritten_.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        rewritten_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        rewritten_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::uint32_t Utf8Chars::at(unsigned index) const {
    unsigned char const* p = data_ + offsets_[index];
    unsigned n = offsets_[index + 1] - offsets_[index];
    if (n == 1) return p[0];
    // The mask drops the length bits of the lead byte. For E2 82 AC, n is 3 and the mask 0x0F: c
    // goes 0x2, 0x82, 0x20AC.
    std::uint32_t c = p[0] & (0x7F >> n);
    for (unsigned i = 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3F);
    return c;
}

bool Utf8Chars::isObjectReplacement(unsigned index) const {
    if (index >= size()) return false;
    std::uint32_t at = offsets_[index];
    // EF BF BC is U+FFFC; the U+FFFD put in for bad bytes ends in BD and does not match.
    return offsets_[index + 1] - at == 3 && data_[at] == 0xEF && data_[at + 1] == 0xBF &&
           data_[at + 2] == 0xBC;
}

}  // namespace qzsdk

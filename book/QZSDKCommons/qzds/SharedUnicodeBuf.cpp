// Copy-on-write text in one of four encodings, with a cached character count.
#include "qzds/SharedUnicodeBuf.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qzds {

namespace {

// The length without a terminating zero character: one zero byte for UTF-8 and ASCII, a
// zero unit for UTF-16 and UTF-32 (a single zero byte there is half of a real character).
unsigned int withoutTerminator(unsigned char const* data, unsigned int length,
                               EncodingType encoding) {
    unsigned int unit = encoding == UTF16 ? 2 : encoding == UTF32 ? 4 : 1;
    // Bytes that don't fill whole units are kept as they are, and testing length < unit first
    // keeps length - unit from wrapping below zero.
    if (length < unit || length % unit != 0) return length;
    // Only the last unit is tested, so at most one terminator goes. The UTF-16 bytes 41 00 00 00
    // end in a zero pair and shrink to 2 bytes; 00 41 is kept whole, although one of its bytes is
    // zero.
    for (unsigned int i = length - unit; i < length; ++i) {
        if (data[i] != 0) return length;
    }
    return length - unit;
}

}  // namespace

// ---- SharedUnicodeBufIter

SharedUnicodeBufIter::SharedUnicodeBufIter(SharedUnicodeBuf const* buffer, unsigned int first,
                                           unsigned int end) {
    if (buffer == nullptr) return;
    // Storage pointer and encoding are read under one lock. A caller must not hold this mutex
    // already, because std::mutex can't be locked twice by the same thread.
    std::lock_guard<std::mutex> lock(buffer->mutex_);
    decoder_ = decoderFor(buffer->encoding_);
    bytewise_ = buffer->encoding_ == UTF8 || buffer->encoding_ == ASCII;
    if (buffer->bytes_ == nullptr || buffer->bytes_->empty()) return;
    bytes_ = buffer->bytes_;
    std::size_t size = bytes_->size();
    // The offsets were read under an earlier lock, so the buffer may have changed since; both are
    // clamped to the storage. With a size of 10, first 12 and end 20 both become 10, which gives
    // an empty range.
    std::size_t stop = std::min<std::size_t>(end, size);
    std::size_t start = std::min<std::size_t>(first, stop);
    first_ = bytes_->data() + start;
    current_ = first_;
    end_ = bytes_->data() + stop;
    decode();
}

void SharedUnicodeBufIter::decode() {
    // next_ gets a defined value even when the decoder isn't called. The value 0 then makes end()
    // true, just as a zero character in the text does.
    next_ = current_;
    value_ = current_ < end_ && decoder_ != nullptr ? decoder_(current_, &next_, end_) : 0;
}

SharedUnicodeBufIter& SharedUnicodeBufIter::operator++() {
    if (!end()) {
        current_ = next_;
        decode();
    }
    return *this;
}

SharedUnicodeBufIter& SharedUnicodeBufIter::operator+=(unsigned int count) {
    for (unsigned int i = 0; i < count && !end(); ++i) ++*this;
    return *this;
}

// ---- SharedUnicodeBuf

SharedUnicodeBuf::SharedUnicodeBuf(unsigned char const* data, unsigned int length,
                                   EncodingType encoding)
    : encoding_(encoding) {
    // Null or empty input leaves bytes_ null, a state the methods below test for before touching
    // the storage.
    if (data == nullptr || length == 0) return;
    // Text that is just a terminator shrinks to length 0 and leaves a vector that exists but is
    // empty, which is why getRawData and the iterator test for both null and empty.
    length = withoutTerminator(data, length, encoding);
    bytes_ = std::make_shared<std::vector<unsigned char>>(data, data + length);
    rangeLength_ = length;
}

// Takes no lock: the caller holds the mutex of other, and this buffer's own unless it is still
// under construction. shared_ is set on the copy alone; the source notices the sharing through the
// use count in makeExclusive.
void SharedUnicodeBuf::copyFrom(SharedUnicodeBuf const& other) {
    charCount_ = other.charCount_;
    encoding_ = other.encoding_;
    byteOffset_ = other.byteOffset_;
    rangeLength_ = other.rangeLength_;
    bytes_ = other.bytes_;
    shared_ = true;
}

SharedUnicodeBuf::SharedUnicodeBuf(SharedUnicodeBuf const& other) {
    std::lock_guard<std::mutex> lock(other.mutex_);
    copyFrom(other);
}

SharedUnicodeBuf& SharedUnicodeBuf::operator=(SharedUnicodeBuf const& other) {
    // Without this test a self-assignment would lock the same mutex twice.
    if (this == &other) return *this;
    // Locking both at once avoids a deadlock when two threads assign the same two buffers in
    // opposite directions.
    std::scoped_lock lock(mutex_, other.mutex_);
    copyFrom(other);
    return *this;
}

// Finds the first byte a and the last byte d, both relative to the source's range, then shares the
// source's storage through a narrower window. In bytes, start 2 and count 3 give a = 2 and d = 4,
// so the view is 3 bytes long. Start 0 and count 0 wrap d to the largest unsigned value, which
// reaches the last branch and keeps the whole range.
SharedUnicodeBuf::SharedUnicodeBuf(SharedUnicodeBuf const& source, unsigned int start,
                                   unsigned int count, bool inCharacters) {
    unsigned int a;
    unsigned int d;
    if (inCharacters) {
        // The sum saturates, so a huge count means "to the end" and doesn't wrap to a small
        // offset.
        unsigned int stop = count > std::numeric_limits<unsigned int>::max() - start
                                ? std::numeric_limits<unsigned int>::max()
                                : start + count;
        a = getByteOffsetForCharacterOffset(source, start);
        d = getByteOffsetForCharacterOffset(source, stop) - 1;
    } else {
        a = start;
        d = start + count - 1;
    }
    // Locked only now because getByteOffsetForCharacterOffset above takes the same mutex.
    std::lock_guard<std::mutex> lock(source.mutex_);
    copyFrom(source);
    // The copied count belongs to the source's whole range, so the view has to count its own
    // characters.
    charCount_ = -1;
    unsigned int sourceOffset = source.byteOffset_;
    unsigned int sourceLength = source.rangeLength_;
    if (a != 0 && a >= sourceLength) {
        // Starts at or beyond the end of the source: an empty view at its end.
        byteOffset_ = sourceOffset + sourceLength;
        rangeLength_ = 0;
        return;
    }
    byteOffset_ = sourceOffset + a;
    if (d < sourceLength) {
        unsigned int end = sourceOffset + d + 1;
        // A count of 0 at start 2 gives d = 1, so end equals byteOffset_ and the view is empty.
        rangeLength_ = end > byteOffset_ ? end - byteOffset_ : 0;
    } else {
        rangeLength_ = sourceOffset + sourceLength - byteOffset_;
    }
}

unsigned char const* SharedUnicodeBuf::rangeStart() const {
    return bytes_ == nullptr ? nullptr : bytes_->data() + byteOffset_;
}

unsigned char const* SharedUnicodeBuf::rangeEnd() const {
    return bytes_ == nullptr ? nullptr : bytes_->data() + byteOffset_ + rangeLength_;
}

// Expects the caller to hold mutex_. fromByte indexes the storage, not the range, so counting the
// whole range starts at byteOffset_.
unsigned int SharedUnicodeBuf::countFrom(unsigned int fromByte) const {
    if (bytes_ == nullptr) return 0;
    unsigned long long end = static_cast<unsigned long long>(byteOffset_) + rangeLength_;
    if (fromByte >= end) return 0;
    return countCharacters(decoderFor(encoding_), bytes_->data() + fromByte, bytes_->data() + end);
}

unsigned int SharedUnicodeBuf::calculateCharCount(unsigned int fromByte) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return countFrom(fromByte);
}

unsigned int SharedUnicodeBuf::charLength() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A cached value below 1 means "not counted", so edits reset it to -1, and a text without
    // characters is counted again on each call.
    if (charCount_ < 1) charCount_ = static_cast<int>(countFrom(byteOffset_));
    return static_cast<unsigned int>(charCount_);
}

unsigned int SharedUnicodeBuf::byteLength() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rangeLength_;
}

unsigned char const* SharedUnicodeBuf::getRawData() const {
    // The lock ends on return, so the pointer holds only until the buffer's bytes are next changed
    // or released. The bytes carry no added terminator; their number comes from byteLength().
    std::lock_guard<std::mutex> lock(mutex_);
    if (bytes_ == nullptr || bytes_->empty()) return nullptr;
    return rangeStart();
}

SharedUnicodeBufIter SharedUnicodeBuf::begin() const {
    unsigned int first;
    unsigned int end;
    {
        // This block releases the mutex before the iterator's constructor locks it again.
        std::lock_guard<std::mutex> lock(mutex_);
        first = byteOffset_;
        end = byteOffset_ + rangeLength_;
    }
    return SharedUnicodeBufIter(this, first, end);
}

bool SharedUnicodeBuf::hasSplitFront() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byteOffset_ > 0;
}

bool SharedUnicodeBuf::hasSplitBack() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_ != nullptr && byteOffset_ + rangeLength_ < bytes_->size();
}

int SharedUnicodeBuf::debugContentUTF8(unsigned char* out, int max) const {
    if (out == nullptr || max <= 0) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    // The limit counts bytes whatever the encoding, so the copy can end inside a multi-byte
    // character.
    auto n = std::min<unsigned int>(static_cast<unsigned int>(max), rangeLength_);
    if (n != 0) std::memcpy(out, rangeStart(), n);
    return static_cast<int>(n);
}

bool SharedUnicodeBuf::sharesBytesWith(SharedUnicodeBuf const& other) const {
    if (this == &other) return true;
    std::scoped_lock lock(mutex_, other.mutex_);
    return bytes_ != nullptr && bytes_ == other.bytes_;
}

// Gives the buffer storage of its own that holds exactly its range. Afterwards byteOffset_ is 0
// and the vector's size equals rangeLength_, which the editing methods rely on when they index the
// vector directly.
void SharedUnicodeBuf::makeExclusive() {
    if (bytes_ == nullptr) return;
    // Copies are made only under the source's mutex, which the caller holds: a use count
    // of 1 means no other buffer or iterator can see these bytes.
    bool alone =
        !shared_ && bytes_.use_count() == 1 && byteOffset_ == 0 && rangeLength_ == bytes_->size();
    if (alone) return;
    // The copy is made before the offsets are reset, since rangeStart() and rangeEnd() read them.
    // A 3-byte view of a 100-byte text copies just 3 bytes.
    bytes_ = std::make_shared<std::vector<unsigned char>>(rangeStart(), rangeEnd());
    shared_ = false;
    byteOffset_ = 0;
    rangeLength_ = static_cast<unsigned int>(bytes_->size());
}

void SharedUnicodeBuf::appendText(unsigned char const* data, unsigned int length) {
    if (data == nullptr || length == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    length = withoutTerminator(data, length, encoding_);
    if (length == 0) return;
    if (bytes_ == nullptr) {
        bytes_ = std::make_shared<std::vector<unsigned char>>(data, data + length);
        byteOffset_ = 0;
        rangeLength_ = length;
        shared_ = false;
        charCount_ = -1;
        return;
    }
    // Must come before the insertion: the end of the vector is the end of this range only once the
    // storage is exclusive.
    makeExclusive();
    // An append that would overflow the 32-bit length is dropped without a report, and the text
    // stays as it was.
    if (length > std::numeric_limits<unsigned int>::max() - rangeLength_) return;
    unsigned int oldEnd = rangeLength_;
    bytes_->insert(bytes_->end(), data, data + length);
    rangeLength_ = static_cast<unsigned int>(bytes_->size());
    // A known count grows by the new characters alone, counted from the old end; an unknown one is
    // left for charLength().
    if (charCount_ > 0) charCount_ += static_cast<int>(countFrom(oldEnd));
}

int SharedUnicodeBuf::insertText(unsigned char const* data, unsigned int length,
                                 unsigned int charOffset, EncodingType encoding) {
    if (data == nullptr || length == 0) return kInvalidArgument;
    if (encoding != encoding_) return kWrongKind;
    std::lock_guard<std::mutex> lock(mutex_);
    // Creates empty storage so that the walk and insertion below have a vector to work on.
    if (bytes_ == nullptr) {
        bytes_ = std::make_shared<std::vector<unsigned char>>();
        byteOffset_ = 0;
        rangeLength_ = 0;
        shared_ = false;
    }
    makeExclusive();
    if (length > std::numeric_limits<unsigned int>::max() - rangeLength_) return kInvalidArgument;
    unsigned char const* start = bytes_->data();
    unsigned char const* at =
        walkCharacters(decoderFor(encoding_), start, start + bytes_->size(), charOffset);
    // When the walk yields no position, the text goes at the end.
    std::size_t index = at == nullptr ? bytes_->size() : static_cast<std::size_t>(at - start);
    bytes_->insert(bytes_->begin() + static_cast<std::ptrdiff_t>(index), data, data + length);
    rangeLength_ = static_cast<unsigned int>(bytes_->size());
    charCount_ = -1;
    return kOk;
}

int SharedUnicodeBuf::deleteText(unsigned int charOffset, unsigned int count) {
    if (count == 0) return kInvalidArgument;
    std::lock_guard<std::mutex> lock(mutex_);
    if (bytes_ == nullptr) return kOk;
    makeExclusive();
    Decoder decoder = decoderFor(encoding_);
    unsigned char const* start = bytes_->data();
    unsigned char const* end = start + bytes_->size();
    unsigned char const* first = walkCharacters(decoder, start, end, charOffset);
    unsigned char const* last =
        walkCharacters(decoder, first, end, count);  // count more characters from there
    // A deletion that would cover no bytes is refused and leaves the text unchanged.
    if (first == nullptr || last == nullptr || first >= last) return kInvalidArgument;
    bytes_->erase(bytes_->begin() + (first - start), bytes_->begin() + (last - start));
    rangeLength_ = static_cast<unsigned int>(bytes_->size());
    charCount_ = -1;
    return kOk;
}

unsigned int SharedUnicodeBuf::getByteOffsetForCharacterOffset(SharedUnicodeBuf const& buffer,
                                                               unsigned int n) {
    if (n == 0) return 0;
    std::lock_guard<std::mutex> lock(buffer.mutex_);
    if (buffer.bytes_ == nullptr) return 0;
    unsigned char const* start = buffer.rangeStart();
    unsigned char const* reached =
        walkCharacters(decoderFor(buffer.encoding_), start, buffer.rangeEnd(), n);
    // The result is relative to the range start, not the storage: for "aé" in UTF-8, n = 2 gives
    // 3.
    return static_cast<unsigned int>(reached - start);
}

int SharedUnicodeBuf::getCharOffsetToByteOffsetMap(SharedUnicodeBuf const& buffer,
                                                   std::vector<unsigned int>& map) {
    std::lock_guard<std::mutex> lock(buffer.mutex_);
    if (buffer.bytes_ == nullptr || buffer.rangeLength_ == 0) return kOk;
    Decoder decoder = decoderFor(buffer.encoding_);
    unsigned char const* start = buffer.rangeStart();
    unsigned char const* end = buffer.rangeEnd();
    unsigned char const* cursor = start;
    // Offsets are added to whatever the map already holds. "aé" in UTF-8 adds 0, 1 and 3: the
    // start of each character, then the end of the text.
    map.push_back(0);
    while (cursor < end) {
        if (decoder(start, &cursor, end) == 0) break;
        map.push_back(static_cast<unsigned int>(cursor - start));
    }
    return kOk;
}

unsigned char* SharedUnicodeBuf::utf32to8(unsigned int codePoint, unsigned char* out) {
    if (out == nullptr) return nullptr;
    if (codePoint < 0x80) {
        out[0] = static_cast<unsigned char>(codePoint);
        out[1] = 0;
        return out + 1;
    }
    struct Row {
        unsigned int limit;
        int bytes;
        unsigned char lead;
    };
    // Limits ascend, so the first row that fits gives the shortest form.
    static constexpr Row kRows[] = {{0x7FF, 2, 0xC0},
                                    {0xFFFF, 3, 0xE0},
                                    {0x1FFFFF, 4, 0xF0},
                                    {0x3FFFFFF, 5, 0xF8},
                                    {0x7FFFFFFF, 6, 0xFC}};
    for (Row const& row : kRows) {
        if (codePoint > row.limit) continue;
        // Fills from the last byte back, six bits at a time, and leaves the top bits for the lead
        // byte. 0x20AC takes the 3-byte row: AC, then 82, then the remaining 2 joins 0xE0 as E2.
        for (int i = row.bytes - 1; i > 0; --i) {
            out[i] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
            codePoint >>= 6;
        }
        out[0] = static_cast<unsigned char>(row.lead | codePoint);
        out[row.bytes] = 0;
        return out + row.bytes;
    }
    return nullptr;
}

}  // namespace qzds

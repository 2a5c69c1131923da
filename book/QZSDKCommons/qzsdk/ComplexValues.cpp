// The shared payloads of complex property values.
#include "qzsdk/ComplexValues.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "qzsdk/Condition.h"

namespace qzsdk {

ConditionPropertyValue::ConditionPropertyValue(ICondition* condition) : condition_(condition) {}

ConditionPropertyValue::~ConditionPropertyValue() {
    delete condition_;
}

BlobPropertyValue::BlobPropertyValue(std::uint8_t* bytes, int length, bool copy) {
    if (length < 0) length = 0;
    length_ = length;
    // Without copy the object owns the buffer from here on, even one of length 0, and the
    // destructor frees it.
    if (!copy) {
        bytes_ = bytes;
        // A null buffer has no length, so a comparison does not reach memcmp with it.
        if (!bytes_) length_ = 0;
        return;
    }
    if (length > 0 && bytes) {
        bytes_ = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(length)));
        if (!bytes_) throw std::bad_alloc();
        std::memcpy(bytes_, bytes, static_cast<std::size_t>(length));
    } else {
        length_ = 0;
    }
}

BlobPropertyValue::~BlobPropertyValue() {
    std::free(bytes_);
}

bool BlobPropertyValue::operator==(IComplexData const& other) const {
    if (this == &other) return true;
    // The type number must match before the cast below is valid.
    if (other.getType() != getType()) return false;
    auto const& blob = static_cast<BlobPropertyValue const&>(other);
    if (blob.length_ != length_) return false;
    // Length 0 is settled first, because bytes_ may then be null.
    return length_ == 0 || std::memcmp(blob.bytes_, bytes_, static_cast<std::size_t>(length_)) == 0;
}

StringPropertyValue::StringPropertyValue(char const* text, int length) {
    // Null text or a length of 0 or less leaves the text empty; zero bytes inside the given length
    // are kept.
    if (text && length > 0) text_.assign(text, static_cast<std::size_t>(length));
}

bool StringPropertyValue::operator==(IComplexData const& other) const {
    if (this == &other) return true;
    if (other.getType() != getType()) return false;
    return static_cast<StringPropertyValue const&>(other).text_ == text_;
}

// The pointer belongs to text_ and lasts no longer than this object; length leaves out the closing
// zero.
char const* StringPropertyValue::cstring(int& length) const {
    length = static_cast<int>(text_.size());
    return text_.c_str();
}

}  // namespace qzsdk

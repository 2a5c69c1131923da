// Offsets inside a content element: none or raw bytes, a scalar count, a point in 16.16
// fixed point, or a complex value.
#include "qzsdk/ElementOffset.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "qzsdk/Position.h"

namespace qzsdk {

namespace {

std::uint32_t toFixed(double v) {
    if (!(v > 0)) return 0;
    if (v >= 65536.0) return 0xFFFFFFFFu;
    double whole = std::floor(v);
    auto fraction = static_cast<std::uint32_t>((v - whole) * 65536.0);
    return (static_cast<std::uint32_t>(whole) << 16) | (fraction & 0xFFFF);
}

double fromFixed(std::uint32_t w) {
    return (w >> 16) + (w & 0xFFFF) / 65536.0;
}

bool isNumberKind(qzds::PropertyValueType kind) {
    auto cls = kind & 0xF00;
    return cls == qzds::kKindFloat || cls == qzds::kKindInteger;
}

}  // namespace

bool isValidPositionValue(qzds::PropertyValue const& value, bool recursive) {
    if (value.kind() == qzds::kKindPropertyMap) {
        auto list = std::dynamic_pointer_cast<PositionPropertyList>(value.asPropertyList());
        if (!list) return false;
        if (!recursive) return true;
        for (auto const& [key, v] : list->getProperties()) {
            if (!isValidPositionValue(v, true)) return false;
        }
        return true;
    }
    if (value.kind() == qzds::kKindList) {
        std::vector<qzds::PropertyValue> const* values = nullptr;
        if (!value.asList(&values) || !values) return true;
        for (auto const& v : *values) {
            if (recursive ? !isValidPositionValue(v, true)
                          : v.kind() == qzds::kKindPropertyMap && !isValidPositionValue(v, false)) {
                return false;
            }
        }
    }
    return true;
}

ElementOffset::OffsetStorage::OffsetStorage(std::uint8_t const* bytes, unsigned length) {
    if (length == 4 || length == 8) {
        type_ = length == 4 ? 0 : 1;
        std::memcpy(words_, bytes, length);
        return;
    }
    type_ = 2;
    length_ = length;
    if (length > 0) {
        buffer_ = std::make_unique<std::uint8_t[]>(length);
        std::memcpy(buffer_.get(), bytes, length);
    }
}

ElementOffset::OffsetStorage::OffsetStorage(std::uint32_t word) : type_(0), words_{word, 0} {}

ElementOffset::OffsetStorage::OffsetStorage(std::uint32_t word0, std::uint32_t word1)
    : type_(1), words_{word0, word1} {}

ElementOffset::OffsetStorage::OffsetStorage(qzds::PropertyValue const& value)
    : type_(3), complex_(std::make_unique<ComplexOffsetHolder>(value)) {}

ElementOffset::OffsetStorage::OffsetStorage(OffsetStorage const& other)
    : type_(other.type_), words_{other.words_[0], other.words_[1]}, length_(other.length_) {
    if (other.buffer_) {
        buffer_ = std::make_unique<std::uint8_t[]>(length_);
        std::memcpy(buffer_.get(), other.buffer_.get(), length_);
    }
    if (other.complex_) complex_ = std::make_unique<ComplexOffsetHolder>(*other.complex_);
}

ElementOffset::OffsetStorage& ElementOffset::OffsetStorage::operator=(OffsetStorage const& other) {
    if (this != &other) {
        OffsetStorage copy(other);
        swap(copy);
    }
    return *this;
}

void ElementOffset::OffsetStorage::swap(OffsetStorage& other) noexcept {
    std::swap(type_, other.type_);
    std::swap(words_[0], other.words_[0]);
    std::swap(words_[1], other.words_[1]);
    std::swap(buffer_, other.buffer_);
    std::swap(length_, other.length_);
    std::swap(complex_, other.complex_);
}

unsigned ElementOffset::OffsetStorage::size() const {
    switch (type_) {
        case 0:
            return 4;
        case 1:
            return 8;
        case 2:
            return length_;
        default:
            return 0;
    }
}

std::uint8_t const* ElementOffset::OffsetStorage::data() const {
    switch (type_) {
        case 0:
        case 1:
            return reinterpret_cast<std::uint8_t const*>(words_);
        case 2:
            return buffer_.get();
        default:
            return nullptr;
    }
}

ElementOffset::ElementOffset(double x, double y) : kind_(Point), storage_(toFixed(x), toFixed(y)) {}

void ElementOffset::swap(ElementOffset& other) noexcept {
    std::swap(kind_, other.kind_);
    storage_.swap(other.storage_);
}

std::uint32_t ElementOffset::value() const {
    if (storage_.size() != 4 || !storage_.data()) return 0;
    std::uint32_t v;
    std::memcpy(&v, storage_.data(), 4);
    return v;
}

bool ElementOffset::words(std::uint32_t& x, std::uint32_t& y) const {
    if (storage_.size() != 8 || !storage_.data()) return false;
    std::memcpy(&x, storage_.data(), 4);
    std::memcpy(&y, storage_.data() + 4, 4);
    return true;
}

bool ElementOffset::asPoint(double& x, double& y) const {
    std::uint32_t wx, wy;
    if (!words(wx, wy)) return false;
    x = fromFixed(wx);
    y = fromFixed(wy);
    return true;
}

bool ElementOffset::isValidLength() const {
    if (!hasData() || storage_.size() == 0) return false;
    if (storage_.size() == 4) return value() != 0;
    return true;
}

bool ElementOffset::comparableWith(ElementOffset const& other) const {
    if (hasData() != other.hasData()) return false;
    return kind_ == other.kind_ || kind_ == Raw || other.kind_ == Raw;
}

bool ElementOffset::liesWithin(ElementOffset const& start, ElementOffset const& length) const {
    if (!comparableWith(start) || !comparableWith(length) || !start.comparableWith(length)) {
        return false;
    }
    Kind kind = kind_ != Raw ? kind_ : start.kind_ != Raw ? start.kind_ : length.kind_;
    if (kind == Scalar) {
        std::uint32_t v = value(), s = start.value(), l = length.value();
        // Measured from the start, so a range reaching past 2^32 does not wrap.
        return s <= v && v - s < l;
    }
    if (kind == Point) {
        std::uint32_t x, y, sx, sy, lx, ly;
        if (!words(x, y) || !start.words(sx, sy) || !length.words(lx, ly)) return false;
        return sx <= x && sy <= y && x - sx < lx && y - sy < ly;
    }
    return false;
}

bool ElementOffset::mergeRanges(ElementOffset& start1, ElementOffset& length1,
                                ElementOffset const& start2, ElementOffset const& length2) const {
    if (start1.kind_ != length1.kind_ || start2.kind_ != length2.kind_) return false;
    if (!start1.comparableWith(start2)) return false;
    if (!start1.hasData() || !length1.hasData() || !start2.hasData() || !length2.hasData()) {
        return false;
    }
    Kind kind = start1.kind_ == Raw ? start2.kind_ : start1.kind_;
    if (kind != Scalar) return false;
    std::uint32_t s1 = start1.value(), l1 = length1.value();
    std::uint32_t s2 = start2.value(), l2 = length2.value();
    std::uint64_t end1 = std::uint64_t{s1} + l1, end2 = std::uint64_t{s2} + l2;
    if (end2 < s1 || end1 < s2) return false;
    // A range that ends past the last offset has no length to merge into.
    if (std::max(end1, end2) > UINT32_MAX) return false;
    std::uint32_t low = std::min(s1, s2);
    auto high = static_cast<std::uint32_t>(std::max(end1, end2));
    start1 = scalar(low);
    length1 = scalar(high - low);
    return true;
}

bool ElementOffset::operator<(ElementOffset const& other) const {
    if (!comparableWith(other)) return false;
    Kind kind = kind_ != Raw ? kind_ : other.kind_;
    if (kind == Scalar) return value() < other.value();
    if (kind == Point) {
        std::uint32_t x1, y1, x2, y2;
        if (!words(x1, y1) || !other.words(x2, y2)) return false;
        // Row-major order: y first, then x. Done in 64 bits; 32-bit products of 16.16
        // words overflow for any coordinate of 1 or more.
        std::uint64_t m = std::max(x1, x2);
        return std::uint64_t{y1} * m + x1 < std::uint64_t{y2} * m + x2;
    }
    return false;
}

bool ElementOffset::operator==(ElementOffset const& other) const {
    if (kind_ == Complex) {
        qzds::PropertyValue const unset;
        auto const* mine = storage_.complex();
        auto const* theirs = other.kind_ == Complex ? other.storage_.complex() : nullptr;
        return (mine ? mine->data() : unset) == (theirs ? theirs->data() : unset);
    }
    if (storage_.size() != other.storage_.size() || !comparableWith(other)) return false;
    if (storage_.size() == 0) return true;
    return std::memcmp(storage_.data(), other.storage_.data(), storage_.size()) == 0;
}

int ElementOffset::createComplexElementOffset(ElementOffset& out, qzds::PropertyValue value,
                                              bool validate) {
    if (isNumberKind(value.kind())) {
        std::uint32_t v = value.payload();
        if ((value.kind() & 0xF00) == qzds::kKindFloat) {
            float f = value.asFloat();
            v = std::isnan(f) || f <= -2147483648.0f || f >= 4294967296.0f
                    ? 0
                    : static_cast<std::uint32_t>(static_cast<std::int64_t>(f));
        }
        out = scalar(v);
        return 0;
    }
    if (validate && !isValidPositionValue(value, false)) return 0x81000001;
    out = ElementOffset(Complex, OffsetStorage(value));
    return 0;
}

std::uint16_t versionPairToInt(std::pair<std::uint16_t, std::uint8_t> version) {
    return static_cast<std::uint16_t>((version.first - 1) * 16 + version.second);
}

}  // namespace qzsdk

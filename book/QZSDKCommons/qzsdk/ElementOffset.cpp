// Offsets inside a content element: none or raw bytes, a scalar count, a point in 16.16
// fixed point, or a complex value.
#include "qzsdk/ElementOffset.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <string_view>
#include <utility>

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

std::strong_ordering compareValue(qzds::PropertyValue const& a, qzds::PropertyValue const& b);

std::strong_ordering compareBytes(std::uint8_t const* a, unsigned lengthA, std::uint8_t const* b,
                                  unsigned lengthB) {
    if (auto c = lengthA <=> lengthB; c != 0) return c;
    if (lengthA == 0) return std::strong_ordering::equal;
    return std::memcmp(a, b, lengthA) <=> 0;
}

std::strong_ordering compareLists(std::vector<qzds::PropertyValue> const& a,
                                  std::vector<qzds::PropertyValue> const& b) {
    if (auto c = a.size() <=> b.size(); c != 0) return c;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (auto c = compareValue(a[i], b[i]); c != 0) return c;
    }
    return std::strong_ordering::equal;
}

// Property maps in id order, so the order does not hang on how the hash map lays them out.
std::vector<std::pair<std::uint32_t, qzds::PropertyValue>> sortedProperties(
    qzds::IPropertyList& list) {
    std::vector<std::pair<std::uint32_t, qzds::PropertyValue>> out(list.getProperties().begin(),
                                                                   list.getProperties().end());
    std::sort(out.begin(), out.end(),
              [](auto const& x, auto const& y) { return x.first < y.first; });
    return out;
}

std::strong_ordering compareMaps(qzds::IPropertyList* a, qzds::IPropertyList* b) {
    if (a == b) return std::strong_ordering::equal;
    if (a == nullptr || b == nullptr) return (a != nullptr) <=> (b != nullptr);
    auto const x = sortedProperties(*a), y = sortedProperties(*b);
    if (auto c = x.size() <=> y.size(); c != 0) return c;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (auto c = x[i].first <=> y[i].first; c != 0) return c;
        if (auto c = compareValue(x[i].second, y[i].second); c != 0) return c;
    }
    return std::strong_ordering::equal;
}

// Lists, maps, blobs and strings by content; timestamps and other data by identity.
std::strong_ordering compareData(qzds::IComplexData const* a, qzds::IComplexData const* b) {
    if (a == b) return std::strong_ordering::equal;
    if (a == nullptr || b == nullptr) return (a != nullptr) <=> (b != nullptr);
    if (auto c = a->getType() <=> b->getType(); c != 0) return c;
    switch (a->getType()) {
        case 1:
            return compareMaps(static_cast<qzds::PropertyMapPropertyValue const*>(a)->list().get(),
                               static_cast<qzds::PropertyMapPropertyValue const*>(b)->list().get());
        case 2:
            return compareLists(static_cast<qzds::PropertyVectorPropertyValue const*>(a)->values(),
                                static_cast<qzds::PropertyVectorPropertyValue const*>(b)->values());
        case 3: {
            auto const* x = static_cast<qzds::BlobPropertyValue const*>(a);
            auto const* y = static_cast<qzds::BlobPropertyValue const*>(b);
            return compareBytes(x->bytes(), static_cast<unsigned>(std::max(x->length(), 0)),
                                y->bytes(), static_cast<unsigned>(std::max(y->length(), 0)));
        }
        case 4:
            return std::string_view(static_cast<qzds::StringPropertyValue const*>(a)->text()) <=>
                   std::string_view(static_cast<qzds::StringPropertyValue const*>(b)->text());
        default:
            return std::less<>{}(a, b) ? std::strong_ordering::less : std::strong_ordering::greater;
    }
}

// A strict order over values: kind, then the payload word, then the complex data.
std::strong_ordering compareValue(qzds::PropertyValue const& a, qzds::PropertyValue const& b) {
    if (auto c = a.kind() <=> b.kind(); c != 0) return c;
    if (auto c = a.payload() <=> b.payload(); c != 0) return c;
    return compareData(a.complexData().get(), b.complexData().get());
}

// Raw bytes take the kind their length gives: 4 bytes a scalar, 8 bytes a point.
ElementOffset::Kind orderingKind(ElementOffset const& offset) {
    if (offset.kind() != ElementOffset::Raw) return offset.kind();
    switch (offset.storage().type()) {
        case 0:
            return ElementOffset::Scalar;
        case 1:
            return ElementOffset::Point;
        case 3:
            return ElementOffset::Complex;
        default:
            return ElementOffset::Raw;
    }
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

// A strict weak order over every field, so that a map keyed by offsets keeps different
// offsets apart: the kind (raw bytes of 4 and 8 take the scalar and point kinds they compare
// with), then scalars by value, points row by row (y, then x), complex values by content,
// and last the stored bytes.
bool ElementOffset::operator<(ElementOffset const& other) const {
    Kind const mine = orderingKind(*this), theirs = orderingKind(other);
    if (mine != theirs) return mine < theirs;
    if (mine == Scalar) {
        if (auto c = value() <=> other.value(); c != 0) return c < 0;
    } else if (mine == Point) {
        std::uint32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        bool const a = words(x1, y1), b = other.words(x2, y2);
        if (a != b) return b;
        if (auto c = std::pair(y1, x1) <=> std::pair(y2, x2); c != 0) return c < 0;
    } else if (mine == Complex) {
        qzds::PropertyValue const unset;
        auto const* x = storage_.complex();
        auto const* y = other.storage_.complex();
        auto const c = compareValue(x ? x->data() : unset, y ? y->data() : unset);
        if (c != 0) return c < 0;
    }
    return compareBytes(storage_.data(), storage_.size(), other.storage_.data(),
                        other.storage_.size()) < 0;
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

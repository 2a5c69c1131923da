// The tagged value of every property of the book model: a kind word and a payload word,
// with shared data for the kinds that need more room.
#include "qzsdk/PropertyValue.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "ion_timestamp.h"
#include "qzsdk/ComplexValues.h"
#include "qzsdk/Condition.h"

namespace qzsdk {

// Packs a value into a 32-bit kind tag and a 32-bit payload, with a shared_ptr to a data object
// for complex kinds. Factory functions choose the tag and encode the payload; complex ones go
// through setComplex, so that tag, token and data agree. The as... readers either convert the
// payload or reach the data through dataAs, which checks the tag first. Copies share the data
// object, so a change made through one copy's mutable list or condition shows in the others. Kinds
// that store a string id need the matching string table to be read back.
PropertyValue const PropertyValue::Unset{kUnset, 0};
PropertyValue const PropertyValue::False{kBool, 0};
PropertyValue const PropertyValue::True{kBool, 1};
PropertyValue const PropertyValue::EmptyString{kString, 0};
PropertyValue const PropertyValue::InvalidSymbol{kSymbol, 0};
PropertyValue const PropertyValue::Zero{kIntegerBit, 0};
PropertyValue const PropertyValue::One{kIntegerBit, 1};

namespace {

// The code kept in the tag for each unit argument.
constexpr std::uint32_t kUnitCodes[] = {0, 1, 2, 3, 7, 4, 8, 5, 6, 9, 10, 11, 12};

float bitsToFloat(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint32_t floatToBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Float to integer toward zero, saturating instead of overflowing; NaN gives 0.
template <typename Int>
Int truncateFloat(float f) {
    // NaN fails both range tests below, and casting it to an integer is undefined behaviour, so it
    // must leave here.
    if (std::isnan(f)) return 0;
    // The range tests run in double because it holds the 32-bit limits exactly, while float would
    // round 2147483647 up to 2147483648. For example, -3.7 becomes -3 as an int and 0 as an
    // unsigned.
    double d = std::trunc(static_cast<double>(f));
    if (d <= static_cast<double>(std::numeric_limits<Int>::min())) {
        return std::numeric_limits<Int>::min();
    }
    if (d >= static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(d);
}

// Keeps only the low 32 bits of a 64-bit address, so two different objects can have the same
// token.
std::uint32_t tokenOf(void const* data) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data));
}

bool isNumberOrBool(std::uint32_t kind) {
    // The mask drops the unit code in the low byte. kBool has no class bit and is therefore
    // compared as a whole tag.
    std::uint32_t cls = kind & 0xF00;
    return cls == PropertyValue::kFloatBit || cls == PropertyValue::kIntegerBit ||
           kind == PropertyValue::kBool;
}

}  // namespace

TimeStamp::TimeStamp(_ion_timestamp const* timestamp) {
    // A null source leaves the zero defaults of the fields.
    if (!timestamp) return;
    year = timestamp->year;
    month = timestamp->month;
    day = timestamp->day;
    hours = timestamp->hours;
    minutes = timestamp->minutes;
    seconds = timestamp->seconds;
    offset = timestamp->tz_offset;
    precision = timestamp->precision;
}

// The target's fraction is not written, so a caller whose precision includes one has to set it
// itself.
bool TimeStamp::toIonTimestamp(_ion_timestamp* target) const {
    if (!target) return false;
    target->year = year;
    target->month = month;
    target->day = day;
    target->hours = hours;
    target->minutes = minutes;
    target->seconds = seconds;
    target->tz_offset = offset;
    target->precision = precision;
    return true;
}

PropertyValue& PropertyValue::operator=(PropertyValue const& other) {
    if (this == &other) return *this;
    kind_ = other.kind_;
    payload_ = other.payload_;
    data_ = other.data_;
    return *this;
}

// The source keeps its kind and payload but loses its data, so a moved-from complex value still
// reports its complex kind while dataAs gives null for it.
PropertyValue& PropertyValue::operator=(PropertyValue&& other) noexcept {
    if (this == &other) return *this;
    kind_ = other.kind_;
    payload_ = other.payload_;
    data_ = std::move(other.data_);
    return *this;
}

void PropertyValue::setComplex(std::uint32_t kind, std::shared_ptr<IComplexData> data) {
    kind_ = kind;
    // The token must be taken before the move on the next line, after which the pointer would be
    // null and the payload 0.
    payload_ = tokenOf(data.get());
    data_ = std::move(data);
}

template <typename T>
T* PropertyValue::dataAs(std::uint32_t kind) const {
    // The static_cast has no runtime check and relies on the exact tag match. Data can still be
    // null when a complex tag was given to the two-word constructor.
    if (kind_ != kind || !data_) return nullptr;
    return static_cast<T*>(data_.get());
}

// The unit's code goes into the low byte of the tag: 3 with rem (4) gives kind 0x407 and payload
// 3. The highest code, 12, stays below the 0x0D of kUnsignedInt.
PropertyValue PropertyValue::fromInt(int value, eValueUnits unit) {
    auto u = static_cast<unsigned>(unit);
    // A negative unit has become a large unsigned number, so this one test covers both ends. The
    // result is unset but keeps the payload.
    if (u > 12) return {kUnset, static_cast<std::uint32_t>(value)};
    return {kIntegerBit | kUnitCodes[u], static_cast<std::uint32_t>(value)};
}

// Stores the bit pattern, not a converted number: 1.5 in px gives kind 0x100 and payload
// 0x3FC00000.
PropertyValue PropertyValue::fromFloat(float value, eValueUnits unit) {
    auto u = static_cast<unsigned>(unit);
    if (u > 12) return {kUnset, floatToBits(value)};
    return {kFloatBit | kUnitCodes[u], floatToBits(value)};
}

PropertyValue PropertyValue::fromString(qzds::IStringTable const* table, char const* text,
                                        int length) {
    // A negative length means the text is null-terminated, so its first character is checked for
    // emptiness.
    if (!table || !text || length == 0 || (length < 0 && *text == '\0')) return EmptyString;
    return {kString, table->findStringIndex(text, length, true)};
}

PropertyValue PropertyValue::fromString(qzds::IStringTable const* table,
                                        qzds::ImmutableString const& text) {
    // An id has meaning only within its own table. It is reused when the tables match; otherwise
    // the text is looked up in the given table.
    if (table && text.table() == table) return {kString, text.id()};
    return fromString(table, text.cstring(), static_cast<int>(text.length()));
}

PropertyValue PropertyValue::fromString(char const* text, int length) {
    PropertyValue v;
    // Must come before the strlen, so that a null text with a negative length never reaches it.
    if (!text) length = 0;
    if (length < 0) length = static_cast<int>(std::strlen(text));
    v.setComplex(kInlineString, std::make_shared<StringPropertyValue>(text, length));
    return v;
}

PropertyValue PropertyValue::fromParameter(SymbolID id, eParameterTypes type) {
    // The parameter types are themselves kind tags that include kParameterBit, so no mapping is
    // needed.
    return {static_cast<std::uint32_t>(type), id};
}

PropertyValue PropertyValue::fromList(std::vector<PropertyValue> const& values) {
    PropertyValue v;
    v.setComplex(kList, std::make_shared<PropertyVectorPropertyValue>(values));
    return v;
}

PropertyValue PropertyValue::fromPropertyList(std::shared_ptr<__PropertyList> list) {
    PropertyValue v;
    v.setComplex(kPropertyList, std::make_shared<PropertyListPropertyValue>(std::move(list)));
    return v;
}

PropertyValue PropertyValue::fromCorePropertyList(std::shared_ptr<CorePropertyList> const& list) {
    PropertyValue v;
    v.setComplex(kCorePropertyList, std::make_shared<CorePropertyListPropertyValue>(list));
    return v;
}

PropertyValue PropertyValue::fromCondition(ICondition* condition) {
    PropertyValue v;
    v.setComplex(kCondition, std::make_shared<ConditionPropertyValue>(condition));
    return v;
}

PropertyValue PropertyValue::getNewCondition() {
    return fromCondition(new Condition());
}

PropertyValue PropertyValue::fromTimeStamp(TimeStamp const& timestamp) {
    PropertyValue v;
    v.setComplex(kTimeStamp, std::make_shared<TimestampPropertyValue>(timestamp));
    return v;
}

PropertyValue PropertyValue::fromBlob(std::uint8_t const* bytes, int length) {
    PropertyValue v;
    v.setComplex(
        kBlob, std::make_shared<BlobPropertyValue>(const_cast<std::uint8_t*>(bytes), length, true));
    return v;
}

PropertyValue makeAdoptedBlobValue(char*& buffer, int length) {
    auto data =
        std::make_shared<BlobPropertyValue>(reinterpret_cast<std::uint8_t*>(buffer), length, false);
    // Cleared only once the data object exists, so the caller still holds the buffer if its
    // allocation throws.
    buffer = nullptr;
    return PropertyValue::fromComplexData(std::move(data));
}

PropertyValue PropertyValue::fromComplexData(std::shared_ptr<IComplexData> data) {
    static constexpr std::uint32_t kKinds[] = {
        0, kPropertyList, kCorePropertyList, kList, kCondition, kTimeStamp, kBlob, kInlineString};
    if (!data) return Unset;
    // The type number indexes kKinds, for example 6 gives kBlob. It is read before the data is
    // moved away below.
    int type = data->getType();
    if (type < 1 || type > 7) return Unset;
    PropertyValue v;
    v.setComplex(kKinds[type], std::move(data));
    return v;
}

// Units are ignored and non-float kinds return the raw payload, so an unsigned 4294967295 reads as
// -1.
int PropertyValue::asInt() const {
    if (isFloat()) return truncateFloat<int>(bitsToFloat(payload_));
    return static_cast<int>(payload_);
}

// An integer -1 wraps to 4294967295, whereas a float -1 saturates to 0.
unsigned PropertyValue::asUnsignedInt() const {
    if (isFloat()) return truncateFloat<unsigned>(bitsToFloat(payload_));
    return payload_;
}

float PropertyValue::asFloat() const {
    if (kind_ & kIntegerBit) {
        if (kind_ == kUnsignedInt) return static_cast<float>(payload_);
        return static_cast<float>(static_cast<std::int32_t>(payload_));
    }
    return bitsToFloat(payload_);
}

// The table is ignored for inline strings. When null is returned for a kind that is not a string,
// length is left unwritten.
char const* PropertyValue::asRawString(qzds::IStringTable const* table, int& length) const {
    if (kind_ == kInlineString) {
        auto* s = dataAs<StringPropertyValue>(kInlineString);
        return s ? s->cstring(length) : nullptr;
    }
    if (kind_ == kString && table && table->isValidIndex(payload_)) {
        return table->getString(payload_, &length);
    }
    return nullptr;
}

char const* PropertyValue::asRawString(qzds::IStringTable const* table) const {
    int length = 0;
    return asRawString(table, length);
}

// Returns 0 on success, 19 when the value is not a string or has no data, and 2 when the table is
// missing or does not know the id. On failure out is unchanged.
int PropertyValue::asString(qzds::IStringTable const* table, qzds::ImmutableString& out) const {
    if (kind_ == kInlineString) {
        auto* s = dataAs<StringPropertyValue>(kInlineString);
        if (!s) return 19;
        out = qzds::ImmutableString(s->text().data(), static_cast<unsigned>(s->text().size()));
        return 0;
    }
    if (kind_ != kString) return 19;
    if (!table || !table->isValidIndex(payload_)) return 2;
    out = table->stringFromIndex(payload_);
    return 0;
}

// Every failure becomes an empty string; use the overload with a result code to tell them apart.
qzds::ImmutableString PropertyValue::asString(qzds::IStringTable const* table) const {
    qzds::ImmutableString out;
    if (asString(table, out) != 0) return {};
    return out;
}

std::uint8_t const* PropertyValue::asBlob(int* length) const {
    auto* blob = dataAs<BlobPropertyValue>(kBlob);
    if (!blob) return nullptr;
    // Written only on success, so a caller must not read it after a null result.
    if (length) *length = blob->length();
    return blob->bytes();
}

ICondition const* PropertyValue::asCondition() const {
    return asMutableCondition();
}

ICondition* PropertyValue::asMutableCondition() const {
    auto* c = dataAs<ConditionPropertyValue>(kCondition);
    return c ? c->condition() : nullptr;
}

bool PropertyValue::asList(std::vector<PropertyValue> const** out) const {
    if (!out) return false;
    // A separate pointer is needed because a vector** does not convert to a pointer to const
    // vector*. It also selects the mutable overload.
    std::vector<PropertyValue>* list = nullptr;
    bool ok = asList(&list);
    *out = list;
    return ok;
}

bool PropertyValue::asList(std::vector<PropertyValue>** out) const {
    if (!out) return false;
    auto* v = dataAs<PropertyVectorPropertyValue>(kList);
    *out = v ? &v->values() : nullptr;
    return v != nullptr;
}

bool PropertyValue::asListCopy(std::vector<PropertyValue>& out) const {
    auto* v = dataAs<PropertyVectorPropertyValue>(kList);
    if (!v) return false;
    out = v->values();
    return true;
}

std::shared_ptr<__PropertyList> PropertyValue::asPropertyList() const {
    auto* v = dataAs<PropertyListPropertyValue>(kPropertyList);
    return v ? v->list() : nullptr;
}

std::shared_ptr<CorePropertyList> PropertyValue::asCorePropertyList() const {
    auto* v = dataAs<CorePropertyListPropertyValue>(kCorePropertyList);
    return v ? v->list() : nullptr;
}

TimeStamp PropertyValue::asTimeStamp() const {
    auto* v = dataAs<TimestampPropertyValue>(kTimeStamp);
    // Other kinds give an all-zero timestamp, so check the kind first if that difference matters.
    return v ? v->timestamp() : TimeStamp{};
}

bool PropertyValue::operator==(PropertyValue const& other) const {
    // Payloads are skipped because a value made with an out-of-range unit is unset yet keeps its
    // number.
    if (kind_ == kUnset && other.kind_ == kUnset) return true;
    if (kind_ == other.kind_) {
        // Missing data on either side means unequal, even when both lack it.
        if (isComplex()) return data_ && other.data_ && *data_ == *other.data_;
        // Compared as floats, so 0.0 equals -0.0 and NaN does not equal itself.
        if (isFloat()) return bitsToFloat(payload_) == bitsToFloat(other.payload_);
        return payload_ == other.payload_;
    }
    if (!isNumberOrBool(kind_) || !isNumberOrBool(other.kind_)) return false;
    auto number = [](PropertyValue const& v) {
        if (v.isFloat()) return bitsToFloat(v.payload_);
        // Reading an unsigned value as signed does no harm here, since past this point only
        // whether it is zero affects the result.
        return static_cast<float>(static_cast<std::int32_t>(v.payload_));
    };
    float a = number(*this);
    float b = number(other);
    // Zero is equal across units and number types, so 0 px equals 0 em and also False.
    if (a == 0 && b == 0) return true;
    // True matches any nonzero number, whatever its unit.
    if (a != 0 && b != 0 && (kind_ == kBool || other.kind_ == kBool)) return true;
    auto plain = [](std::uint32_t k) { return k == kIntegerBit || k == kFloatBit; };
    // Otherwise differing kinds match only when both have unit code 0: integer 1 px equals float
    // 1.0 px, but 1 px does not equal 1 em. Integers beyond 2^24 are rounded by the float
    // conversion, so 16777217 equals 16777216.0.
    return a == b && plain(kind_) && plain(other.kind_);
}

}  // namespace qzsdk

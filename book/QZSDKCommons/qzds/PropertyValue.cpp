// The data-structure layer's tagged value: a kind word, a payload word and, for complex
// kinds, shared data.
#include "qzds/PropertyValue.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace qzds {

namespace {

// eValueUnits -> unit code, and back.
constexpr std::uint32_t kUnitCode[13] = {0, 1, 2, 3, 7, 4, 8, 5, 6, 9, 10, 11, 12};
// Exact inverse of kUnitCode, and both tables must change together: unit 4 has code 7, and entry 7
// here is 4.
constexpr int kUnitOfCode[13] = {0, 1, 2, 3, 5, 7, 8, 4, 6, 9, 10, 11, 12};

bool validUnit(int unit) {
    return unit >= 0 && unit <= 12;
}

bool isComplexKind(PropertyValueType kind) {
    return (kind & kKindComplex) != 0;
}

bool isNumericOrBool(PropertyValueType kind) {
    if (isComplexKind(kind)) return false;
    return (kind & (kKindFloat | kKindInteger)) != 0 || kind == kKindBool;
}

bool isIntegerKind(PropertyValueType kind) {
    return !isComplexKind(kind) && (kind & kKindInteger) != 0;
}

// The integer bit wins: a kind with both number bits set is treated as an integer.
bool isFloatKind(PropertyValueType kind) {
    return !isComplexKind(kind) && (kind & kKindFloat) != 0 && (kind & kKindInteger) == 0;
}

float payloadAsFloat(std::uint32_t payload) {
    return std::bit_cast<float>(payload);
}

// A number or bool side of a comparison, as a float.
float numberOf(PropertyValueType kind, std::uint32_t payload) {
    if (isFloatKind(kind)) return payloadAsFloat(payload);
    return static_cast<float>(static_cast<std::int32_t>(payload));
}

}  // namespace

// Complex data is shared with the source, not cloned, so a list edited through one copy changes in
// the others. The self check comes first because the reset would otherwise drop the data before it
// is copied.
PropertyValue& PropertyValue::operator=(PropertyValue const& other) {
    if (this == &other) return *this;
    data_.reset();
    kind_ = other.kind_;
    payload_ = other.payload_;
    data_ = other.data_;
    return *this;
}

// Stores a simple value and releases any data left from an earlier complex one.
void PropertyValue::set(PropertyValueType kind, std::uint32_t payload) {
    data_.reset();
    kind_ = kind;
    payload_ = payload;
}

void PropertyValue::setComplex(PropertyValueType kind, std::shared_ptr<IComplexData> data) {
    data_ = std::move(data);
    // Tests data_ and not the parameter, which the move has emptied. Null data turns the value
    // into an unset one.
    kind_ = data_ != nullptr ? kind : kKindUnset;
    payload_ = 0;
}

template <typename T>
T const* PropertyValue::complexAs(int type) const {
    // The type number and the class must both match, so a payload that reports a familiar number
    // from another class gives null and not a bad cast.
    if (data_ == nullptr || data_->getType() != type) return nullptr;
    return dynamic_cast<T const*>(data_.get());
}

// The unit code goes into the low four bits of the kind, so unit 4 is stored as kKindInteger | 7.
// A unit outside 0 to 12 makes the value unset.
void PropertyValue::createInt(int value, eValueUnits unit) {
    set(validUnit(unit) ? kKindInteger | kUnitCode[unit] : kKindUnset,
        static_cast<std::uint32_t>(value));
}

void PropertyValue::createFloat(float value, eValueUnits unit) {
    set(validUnit(unit) ? kKindFloat | kUnitCode[unit] : kKindUnset,
        std::bit_cast<std::uint32_t>(value));
}

// Values are kept in 32 bits, so precision is lost: 16777217.0 is stored as 16777216.
void PropertyValue::createDouble(double value, eValueUnits unit) {
    createFloat(static_cast<float>(value), unit);
}

void PropertyValue::createUnsignedInt(unsigned int value) {
    set(kKindUnsignedInteger, value);
}

void PropertyValue::createSymbol(unsigned int symbol) {
    set(kKindSymbol, symbol);
}

void PropertyValue::createBool(bool value) {
    set(kKindBool, value ? 1 : 0);
}

void PropertyValue::createStringID(qzstl::StringID id) {
    set(kKindString, id);
}

void PropertyValue::createParameter(unsigned int id, eParameterTypes type) {
    set(static_cast<PropertyValueType>(type), id);
}

// Only the index from the table is stored. Reading the text back needs a table in which that index
// means the same string.
void PropertyValue::createString(IStringTable const* table, char const* text, int length) {
    if (table == nullptr) {
        set(kKindUnset, 0);
        return;
    }
    set(kKindString, table->findStringIndex(text, length, true));
}

void PropertyValue::createString(IStringTable const* table, ImmutableString const& text) {
    if (table == nullptr) {
        set(kKindUnset, 0);
        return;
    }
    // The id already belongs to this table, so no lookup is needed. Text from another table has to
    // be looked up by its bytes, as its id means nothing here.
    if (text.table() == table) {
        set(kKindString, text.id());
        return;
    }
    char const* bytes = text.cstring();
    set(kKindString, bytes == nullptr
                         ? 0
                         : table->findStringIndex(bytes, static_cast<int>(text.length()), true));
}

// Keeps the text inside the value, so no table is needed to read it. A negative length means
// zero-terminated text; null text gives an empty string, not an unset value.
void PropertyValue::createString(char const* text, int length) {
    std::string bytes;
    if (text != nullptr) {
        bytes =
            length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    }
    setComplex(kKindInlineString, std::make_shared<StringPropertyValue>(std::move(bytes)));
}

void PropertyValue::createBlob(unsigned char const* data, int length) {
    if (length < 0 || (data == nullptr && length != 0)) {
        set(kKindUnset, 0);
        return;
    }
    // An empty blob still asks for one byte, because malloc(0) may return null and would look like
    // a failed allocation.
    auto* copy = static_cast<unsigned char*>(std::malloc(length == 0 ? 1 : length));
    if (copy == nullptr) {
        set(kKindUnset, 0);
        return;
    }
    if (length != 0) std::memcpy(copy, data, static_cast<std::size_t>(length));
    setComplex(kKindBlob, std::make_shared<BlobPropertyValue>(copy, length));
}

// Takes ownership in every case: rejected input is freed here too, so the caller must not use or
// free the pointer afterwards. It must come from the C heap.
void PropertyValue::adoptBlob(unsigned char* data, int length) {
    if (length < 0 || (data == nullptr && length != 0)) {
        std::free(data);
        set(kKindUnset, 0);
        return;
    }
    setComplex(kKindBlob, std::make_shared<BlobPropertyValue>(data, length));
}

void PropertyValue::createList(std::vector<PropertyValue> const& values) {
    setComplex(kKindList, std::make_shared<PropertyVectorPropertyValue>(values));
}

// A null list still gives a property map value, and asPropertyList then returns null.
// createTimeStamp differs: a null record makes the value unset.
void PropertyValue::createPropertyList(std::shared_ptr<IPropertyList> list) {
    setComplex(kKindPropertyMap, std::make_shared<PropertyMapPropertyValue>(std::move(list)));
}

void PropertyValue::createTimeStamp(std::shared_ptr<_ion_timestamp> record) {
    if (record == nullptr) {
        set(kKindUnset, 0);
        return;
    }
    setComplex(kKindTimeStamp, std::make_shared<TimeStampPropertyValue>(std::move(record)));
}

void PropertyValue::createComplexData(std::shared_ptr<IComplexData> data) {
    if (data == nullptr) {
        set(kKindUnset, 0);
        return;
    }
    static constexpr PropertyValueType kKindOfType[] = {
        kKindUnset,        kKindPropertyMap, kKindList,       kKindBlob,
        kKindInlineString, kKindTimeStamp,   kKindComplexData};
    // Read before the move below, which leaves data null. The number indexes the table above, so 3
    // selects kKindBlob, and a number outside 0 to 6 gives an unset kind.
    int type = data->getType();
    PropertyValueType kind = type >= 0 && type <= 6 ? kKindOfType[type] : kKindUnset;
    data_ = std::move(data);
    kind_ = kind;
    payload_ = 0;
}

// Integer kinds are converted to float; for other kinds the payload bits are taken as a float
// unchanged.
float PropertyValue::asFloat() const {
    if (!isIntegerKind(kind_)) return payloadAsFloat(payload_);
    // Signedness matters for large payloads: 0xFFFFFFFF is -1.0 when signed, but 4294967296.0
    // (rounded) when unsigned.
    if (kind_ == kKindUnsignedInteger) return static_cast<float>(payload_);
    return static_cast<float>(static_cast<std::int32_t>(payload_));
}

// The returned pointer is borrowed from the table or from this value's shared data, so it must not
// be freed or kept beyond its owner. A null result leaves length at 0.
char const* PropertyValue::asRawString(IStringTable const* table, int& length) const {
    length = 0;
    if (kind_ == kKindString) {
        if (table == nullptr || !table->isValidIndex(payload_)) return nullptr;
        return table->getString(payload_, &length);
    }
    if (kind_ == kKindInlineString) {
        auto const* string = complexAs<StringPropertyValue>(4);
        if (string == nullptr) return nullptr;
        length = static_cast<int>(string->text().size());
        return string->text().c_str();
    }
    return nullptr;
}

char const* PropertyValue::asRawString(IStringTable const* table) const {
    int length = 0;
    return asRawString(table, length);
}

// Keeps two failures apart: a table index that cannot be resolved, and a value that is no string
// at all. In both cases out is unchanged.
int PropertyValue::asString(IStringTable const* table, ImmutableString& out) const {
    if (kind_ == kKindString) {
        if (table == nullptr || !table->isValidIndex(payload_)) return kStringNotInTable;
        out = table->stringFromIndex(payload_);
        return kOk;
    }
    if (kind_ == kKindInlineString) {
        auto const* string = complexAs<StringPropertyValue>(4);
        if (string == nullptr) return kWrongKind;
        out = ImmutableString(string->text().data(),
                              static_cast<unsigned int>(string->text().size()));
        return kOk;
    }
    return kWrongKind;
}

// On failure length is not written. A null result can also come from an adopted empty blob, in
// which case length is set to 0.
unsigned char const* PropertyValue::asBlob(int* length) const {
    if (kind_ != kKindBlob) return nullptr;
    auto const* blob = complexAs<BlobPropertyValue>(3);
    if (blob == nullptr) return nullptr;
    if (length != nullptr) *length = blob->length();
    return blob->bytes();
}

bool PropertyValue::asList(std::vector<PropertyValue> const** out) const {
    if (out == nullptr) return false;
    auto const* list = kind_ == kKindList ? complexAs<PropertyVectorPropertyValue>(2) : nullptr;
    *out = list != nullptr ? &list->values() : nullptr;
    return list != nullptr;
}

// Gives write access to the shared list, so edits show in all values that share the data. The
// const_cast is needed because complexAs only returns const pointers.
bool PropertyValue::asList(std::vector<PropertyValue>** out) {
    if (out == nullptr) return false;
    auto const* list = kind_ == kKindList ? complexAs<PropertyVectorPropertyValue>(2) : nullptr;
    *out = list != nullptr ? &const_cast<PropertyVectorPropertyValue*>(list)->values() : nullptr;
    return list != nullptr;
}

bool PropertyValue::asListCopy(std::vector<PropertyValue>& out) const {
    std::vector<PropertyValue> const* list = nullptr;
    if (!asList(&list)) return false;
    out = *list;
    return true;
}

std::shared_ptr<IPropertyList> PropertyValue::asPropertyList() const {
    if (kind_ != kKindPropertyMap) return nullptr;
    auto const* map = complexAs<PropertyMapPropertyValue>(1);
    return map != nullptr ? map->list() : nullptr;
}

std::shared_ptr<_ion_timestamp> PropertyValue::asTimeStamp() const {
    auto const* stamp = complexAs<TimeStampPropertyValue>(5);
    return stamp != nullptr ? stamp->record() : nullptr;
}

// Splits the kind into number family and unit code: kKindInteger | 7 gives code 7 and unit 4.
// Codes 13 to 15 fit in the four bits but not in the table, so they are refused. out is written
// only on success.
int PropertyValue::getMeasureUnit(PropertyValueType kind, eValueUnits& out) {
    if (isComplexKind(kind) || kind == kKindUnsignedInteger) return kInvalidArgument;
    PropertyValueType family = kind & ~0xFu;
    std::uint32_t code = kind & 0xFu;
    if ((family != kKindFloat && family != kKindInteger) || code > 12) return kInvalidArgument;
    out = static_cast<eValueUnits>(kUnitOfCode[code]);
    return kOk;
}

// Equality is looser than identity and not transitive: true equals both 2 and 3. Do not build a
// hash or a sorted key on it.
bool PropertyValue::operator==(PropertyValue const& other) const {
    if (kind_ == kKindUnset && other.kind_ == kKindUnset) return true;
    if (kind_ == other.kind_) {
        if (isComplexKind(kind_)) {
            if (data_ == other.data_) return true;
            if (data_ == nullptr || other.data_ == nullptr) return false;
            return *data_ == *other.data_;
        }
        // Compared as numbers, not bits, so 0.0 equals -0.0 and a NaN differs even from itself.
        if (isFloatKind(kind_)) return payloadAsFloat(payload_) == payloadAsFloat(other.payload_);
        return payload_ == other.payload_;
    }
    if (!isNumericOrBool(kind_) || !isNumericOrBool(other.kind_)) return false;
    // From here on the kinds differ and both sides become floats, so integers beyond 24 bits may
    // round: 16777217 matches 16777216.0.
    float a = numberOf(kind_, payload_);
    float b = numberOf(other.kind_, other.payload_);
    // Zero matches zero whatever the units, and also matches false.
    if (a == 0 && b == 0) return true;
    if (a != 0 && b != 0 && (kind_ == kKindBool || other.kind_ == kKindBool)) return true;
    if (a != b) return false;
    auto plain = [](PropertyValueType kind) { return kind == kKindFloat || kind == kKindInteger; };
    // Equal non-zero numbers of different kinds match only if neither has a unit: integer 3 equals
    // float 3.0, but not 3 with unit 4.
    return plain(kind_) && plain(other.kind_);
}

// ---- PropertyList

PropertyList::PropertyList() : properties_(10) {
    properties_.max_load_factor(1.0f);
}

bool PropertyList::hasProperty(std::uint32_t id) const {
    return properties_.count(id) != 0;
}

// Adds the property or replaces the one with the same id. Complex data stays shared with the value
// passed in.
int PropertyList::setProperty(std::uint32_t id, PropertyValue const& value) {
    properties_[id] = value;
    return kOk;
}

// When the id is absent, out keeps its old value, so check the result before using it.
int PropertyList::getProperty(std::uint32_t id, PropertyValue& out) const {
    auto found = properties_.find(id);
    if (found == properties_.end()) return kPropertyNotPresent;
    out = found->second;
    return kOk;
}

}  // namespace qzds

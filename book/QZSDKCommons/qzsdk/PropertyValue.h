// The tagged value of every property of the book model: a kind word and a payload word,
// with shared data for the kinds that need more room.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qzds/StringTable.h"
#include "qzsdk/SymbolIDs.h"

struct _ion_timestamp;

namespace qzsdk {

class __PropertyList;
class CorePropertyList;
class ICondition;

// Date and time of a timestamp value; fractions of a second are not kept.
struct TimeStamp {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    std::uint16_t hours = 0;
    std::uint16_t minutes = 0;
    std::uint16_t seconds = 0;
    std::int16_t offset = 0;     // local offset in minutes
    std::uint8_t precision = 0;  // low seven bits the precision, bit 7 a local offset

    TimeStamp() = default;
    explicit TimeStamp(_ion_timestamp const* timestamp);
    // Writes the fields into the target, leaving its fraction; false for a null target.
    bool toIonTimestamp(_ion_timestamp* target) const;
    bool operator==(TimeStamp const&) const = default;
};

// The payload of a complex value.
class IComplexData {
  public:
    virtual ~IComplexData() = default;
    virtual int getType() const = 0;
    // Identity unless a kind compares its content.
    virtual bool operator==(IComplexData const& other) const { return this == &other; }
    virtual bool operator!=(IComplexData const& other) const { return !(*this == other); }
};

// The share of a complex value in its data.
class ComplexDataHolder {
  public:
    explicit ComplexDataHolder(std::shared_ptr<IComplexData> data) : data_(std::move(data)) {}
    IComplexData* data() const { return data_.get(); }
    std::shared_ptr<IComplexData> const& shared() const { return data_; }

  private:
    std::shared_ptr<IComplexData> data_;
};

class PropertyValue {
  public:
    enum eValueUnits : int {
        px = 0,
        point,
        percent,
        em,
        rem,
        ex,
        ch,
        lh,
        gridlines,
        vw,
        vh,
        vmin,
        vmax
    };
    enum eParameterTypes : std::uint32_t {
        GenericParameter = 0x200,
        SymbolParameter = 0x201,
        StringParameter = 0x202,
        NumberParameter = 0x203,
        ListParameter = 0x204,
        StructureParameter = 0x205
    };

    // Kind tags.
    static constexpr std::uint32_t kUnset = 1;
    static constexpr std::uint32_t kString = 2;
    static constexpr std::uint32_t kSymbol = 5;
    static constexpr std::uint32_t kBool = 6;
    static constexpr std::uint32_t kBookSymbol = 7;
    static constexpr std::uint32_t kFloatBit = 0x100;
    static constexpr std::uint32_t kParameterBit = 0x200;
    static constexpr std::uint32_t kIntegerBit = 0x400;
    static constexpr std::uint32_t kComplexBit = 0x800;
    static constexpr std::uint32_t kUnsignedInt = 0x40D;
    static constexpr std::uint32_t kList = 0x800;
    static constexpr std::uint32_t kPropertyList = 0x801;
    static constexpr std::uint32_t kCondition = 0x802;
    static constexpr std::uint32_t kTimeStamp = 0x803;
    static constexpr std::uint32_t kBlob = 0x804;
    static constexpr std::uint32_t kCorePropertyList = 0x805;
    static constexpr std::uint32_t kInlineString = 0x806;

    static PropertyValue const Unset;
    static PropertyValue const False;
    static PropertyValue const True;
    static PropertyValue const EmptyString;
    static PropertyValue const InvalidSymbol;
    static PropertyValue const Zero;
    static PropertyValue const One;
    static PropertyValue getFalse() { return False; }
    static PropertyValue getTrue() { return True; }
    static PropertyValue getInvalidSymbol() { return InvalidSymbol; }

    PropertyValue() = default;
    // A value of a scalar kind (symbols, bools, numbers, string ids). A complex tag given
    // here has no data and so behaves as an empty complex value.
    PropertyValue(std::uint32_t kind, std::uint32_t payload) : kind_(kind), payload_(payload) {}
    PropertyValue(PropertyValue const& other) = default;
    PropertyValue(PropertyValue&& other) noexcept = default;
    PropertyValue& operator=(PropertyValue const& other);
    PropertyValue& operator=(PropertyValue&& other) noexcept;
    ~PropertyValue() = default;

    static PropertyValue fromSymbol(SymbolID id) { return {kSymbol, id}; }
    static PropertyValue fromBookSymbol(SymbolID id) { return {kBookSymbol, id}; }
    static PropertyValue fromBool(bool value) { return {kBool, value ? 1u : 0u}; }
    static PropertyValue fromUnsignedInt(std::uint32_t value) { return {kUnsignedInt, value}; }
    static PropertyValue fromInt(int value, eValueUnits unit);
    static PropertyValue fromFloat(float value, eValueUnits unit);
    static PropertyValue fromString(qzds::IStringTable const* table, char const* text, int length);
    static PropertyValue fromString(qzds::IStringTable const* table,
                                    qzds::ImmutableString const& text);
    static PropertyValue fromString(char const* text, int length);
    static PropertyValue fromParameter(SymbolID id, eParameterTypes type);
    static PropertyValue fromList(std::vector<PropertyValue> const& values);
    static PropertyValue fromPropertyList(std::shared_ptr<__PropertyList> list);
    static PropertyValue fromCorePropertyList(std::shared_ptr<CorePropertyList> const& list);
    // Takes ownership of the condition.
    static PropertyValue fromCondition(ICondition* condition);
    static PropertyValue getNewCondition();
    static PropertyValue fromTimeStamp(TimeStamp const& timestamp);
    static PropertyValue fromBlob(std::uint8_t const* bytes, int length);
    static PropertyValue fromComplexData(std::shared_ptr<IComplexData> data);

    std::uint32_t getKind() const { return kind_; }
    std::uint32_t getPayload() const { return payload_; }
    bool isUnset() const { return kind_ == kUnset; }
    bool isComplex() const { return (kind_ & kComplexBit) != 0; }
    bool isFloat() const { return (kind_ & 0xF00) == kFloatBit; }
    bool isInteger() const { return (kind_ & 0xF00) == kIntegerBit; }
    bool isNumber() const { return isFloat() || isInteger(); }
    bool isParameter() const { return (kind_ & 0xF00) == kParameterBit; }
    bool isSymbol() const { return kind_ == kSymbol || kind_ == kBookSymbol; }
    bool isString() const { return kind_ == kString || kind_ == kInlineString; }
    // The shared data of a complex value; null for other kinds.
    IComplexData* complexData() const { return data_.get(); }
    std::shared_ptr<IComplexData> const& sharedComplexData() const { return data_; }

    int asInt() const;
    unsigned asUnsignedInt() const;
    float asFloat() const;
    bool asBool() const { return kind_ != kUnset && payload_ != 0; }
    qzstl::StringID asStringID() const { return payload_; }
    char const* asRawString(qzds::IStringTable const* table, int& length) const;
    char const* asRawString(qzds::IStringTable const* table) const;
    int asString(qzds::IStringTable const* table, qzds::ImmutableString& out) const;
    qzds::ImmutableString asString(qzds::IStringTable const* table) const;
    std::uint8_t const* asBlob(int* length) const;
    ICondition const* asCondition() const;
    ICondition* asMutableCondition() const;
    bool asList(std::vector<PropertyValue> const** out) const;
    bool asList(std::vector<PropertyValue>** out) const;
    bool asListCopy(std::vector<PropertyValue>& out) const;
    std::shared_ptr<__PropertyList> asPropertyList() const;
    std::shared_ptr<CorePropertyList> asCorePropertyList() const;
    TimeStamp asTimeStamp() const;

    bool operator==(PropertyValue const& other) const;
    bool operator!=(PropertyValue const& other) const { return !(*this == other); }

  private:
    void setComplex(std::uint32_t kind, std::shared_ptr<IComplexData> data);
    template <typename T>
    T* dataAs(std::uint32_t kind) const;

    std::uint32_t kind_ = kUnset;
    // For complex kinds a 32-bit token of the data (shown by debug dumps), never used to
    // reach it: on a 64-bit machine the value holds its share of the data itself.
    std::uint32_t payload_ = 0;
    std::shared_ptr<IComplexData> data_;
};

// A blob value that takes over a buffer from the C heap; the caller's pointer is cleared.
PropertyValue makeAdoptedBlobValue(char*& buffer, int length);

}  // namespace qzsdk

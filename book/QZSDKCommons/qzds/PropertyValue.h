// The data-structure layer's tagged value: a kind word, a payload word and, for complex
// kinds, shared data.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "qzds/ComplexData.h"
#include "qzds/Results.h"
#include "qzds/StringTable.h"

namespace qzds {

using PropertyValueType = std::uint32_t;

constexpr PropertyValueType kKindUnset = 1;
constexpr PropertyValueType kKindString = 2;
constexpr PropertyValueType kKindBool = 3;
constexpr PropertyValueType kKindSymbol = 4;
constexpr PropertyValueType kKindFloat = 0x100;    // | unit code
constexpr PropertyValueType kKindInteger = 0x400;  // | unit code
constexpr PropertyValueType kKindUnsignedInteger = 0x40D;
constexpr PropertyValueType kKindComplex = 0x800;
constexpr PropertyValueType kKindList = 0x800;
constexpr PropertyValueType kKindPropertyMap = 0x801;
constexpr PropertyValueType kKindBlob = 0x802;
constexpr PropertyValueType kKindInlineString = 0x803;
constexpr PropertyValueType kKindTimeStamp = 0x804;
constexpr PropertyValueType kKindComplexData = 0x900;

class PropertyValue {
  public:
    // none, point, percent, em, rem, ex, ch, lh, gridlines, vw, vh, vmin, vmax
    enum eValueUnits : int {
        none = 0,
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
    // Parameter kinds are the caller's numbers.
    enum eParameterTypes : std::uint32_t {};

    PropertyValue() = default;
    PropertyValue(PropertyValue const& other) = default;
    PropertyValue& operator=(PropertyValue const& other);
    ~PropertyValue() = default;

    PropertyValueType kind() const { return kind_; }
    std::uint32_t payload() const { return payload_; }

    void createInt(int value, eValueUnits unit);
    void createFloat(float value, eValueUnits unit);
    void createDouble(double value, eValueUnits unit);
    void createUnsignedInt(unsigned int value);
    void createSymbol(unsigned int symbol);
    void createBool(bool value);
    void createStringID(qzstl::StringID id);
    void createParameter(unsigned int id, eParameterTypes type);
    // A string of the table, registering the text when new. A negative length means the
    // text is zero-terminated.
    void createString(IStringTable const* table, char const* text, int length);
    void createString(IStringTable const* table, ImmutableString const& text);
    // A string outside any table, of exactly these bytes.
    void createString(char const* text, int length);
    void createBlob(unsigned char const* data, int length);
    // Takes a buffer from the C heap (malloc) without copying it.
    void adoptBlob(unsigned char* data, int length);
    void createList(std::vector<PropertyValue> const& values);
    void createPropertyList(std::shared_ptr<IPropertyList> list);
    void createTimeStamp(std::shared_ptr<_ion_timestamp> record);
    void createComplexData(std::shared_ptr<IComplexData> data);

    float asFloat() const;
    qzstl::StringID asStringID() const { return payload_; }
    char const* asRawString(IStringTable const* table, int& length) const;
    char const* asRawString(IStringTable const* table) const;
    int asString(IStringTable const* table, ImmutableString& out) const;
    unsigned char const* asBlob(int* length) const;
    bool asList(std::vector<PropertyValue> const** out) const;
    // The list itself: changes are seen by every value sharing it.
    bool asList(std::vector<PropertyValue>** out);
    bool asListCopy(std::vector<PropertyValue>& out) const;
    std::shared_ptr<IPropertyList> asPropertyList() const;
    std::shared_ptr<_ion_timestamp> asTimeStamp() const;
    std::shared_ptr<IComplexData> const& complexData() const { return data_; }

    // The unit of a float or integer kind with a unit; 0x81000001 for any other kind.
    static int getMeasureUnit(PropertyValueType kind, eValueUnits& out);

    bool operator==(PropertyValue const& other) const;
    bool operator!=(PropertyValue const& other) const { return !(*this == other); }

  private:
    void set(PropertyValueType kind, std::uint32_t payload);
    void setComplex(PropertyValueType kind, std::shared_ptr<IComplexData> data);
    template <typename T>
    T const* complexAs(int type) const;

    PropertyValueType kind_ = kKindUnset;
    std::uint32_t payload_ = 0;
    std::shared_ptr<IComplexData> data_;
};

// A map of values keyed by 32-bit property ids.
class IPropertyList {
  public:
    virtual ~IPropertyList() = default;
    virtual bool hasProperty(std::uint32_t id) const = 0;
    virtual int setProperty(std::uint32_t id, PropertyValue const& value) = 0;
    // 0x81000002 when absent (out unchanged).
    virtual int getProperty(std::uint32_t id, PropertyValue& out) const = 0;
    virtual std::unordered_map<std::uint32_t, PropertyValue>& getProperties() = 0;
};

class PropertyList : public IPropertyList {
  public:
    PropertyList();
    bool hasProperty(std::uint32_t id) const override;
    int setProperty(std::uint32_t id, PropertyValue const& value) override;
    int getProperty(std::uint32_t id, PropertyValue& out) const override;
    std::unordered_map<std::uint32_t, PropertyValue>& getProperties() override {
        return properties_;
    }

  private:
    std::unordered_map<std::uint32_t, PropertyValue> properties_;
};

}  // namespace qzds

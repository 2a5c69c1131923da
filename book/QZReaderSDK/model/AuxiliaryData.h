// A small key/value store attached to another object of the book, kept in a fragment of
// its own.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "model/VZTObject.h"
#include "model/VZTObjectInfo.h"
#include "qzds/StringTable.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class IAuxiliaryData : public virtual IVZTObject {
  public:
    ~IAuxiliaryData() override = default;
    // A copy whose later changes stay its own; none unless the class offers one.
    virtual std::shared_ptr<IAuxiliaryData> duplicate() const { return nullptr; }
    // 0 with the value of the key; 13 when absent.
    virtual int getValue(char const* name, PropertyValue& value) = 0;
    // The same; a key that is absent is then, with the flag, asked of the owner's section
    // metadata.
    virtual int getValue(char const* name, PropertyValue& value, bool useSectionMetadata) {
        (void)useSectionMetadata;
        return getValue(name, value);
    }
    // Appends the text of every key; 15 unless the class offers it.
    virtual int getNames(std::vector<qzds::ImmutableString>& out) {
        (void)out;
        return 15;
    }
    virtual int setValue(char const* name, PropertyValue const& value) = 0;
    // An unset value removes the key; any other replaces or inserts it; 0.
    virtual int setValueById(qzstl::StringID const& key, PropertyValue const& value) = 0;
};

class AuxiliaryData : public IAuxiliaryData, public VZTObject {
  public:
    // Empty data of the book, belonging to the object `owner` (0 for none).
    AuxiliaryData(IDigitalBook* book, SymbolID owner);
    ~AuxiliaryData() override;

    std::shared_ptr<IAuxiliaryData> duplicate() const override;
    int getValue(char const* name, PropertyValue& value) override;
    int getValue(char const* name, PropertyValue& value, bool useSectionMetadata) override;
    int getNames(std::vector<qzds::ImmutableString>& out) override;
    int setNewVztID() override;
    int setValue(char const* name, PropertyValue const& value) override;
    int setValueById(qzstl::StringID const& key, PropertyValue const& value) override;
    // The value of a key id; null when absent.
    PropertyValue const* findValue(qzstl::StringID key) const;
    std::size_t size() const { return values_.size(); }
    SymbolID getOwnerId() const { return owner_; }

    SymbolID getObjectType() override;
    int getDependencies(VZTObjectInfoList& out) override;
    int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getProperty(PropertyName name, PropertyValue& out) override;

  private:
    std::unordered_map<qzstl::StringID, PropertyValue> values_;
    IDigitalBook* book_;
    SymbolID owner_;
};

}  // namespace qzsdk

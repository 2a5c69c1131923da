// The book-wide document settings (language, hyphenation, orientation, target dimensions)
// of the `document_data` fragment.
#pragma once

#include <memory>
#include <vector>

#include "model/VZTObject.h"
#include "qzds/StringTable.h"

namespace qzsdk {

class __PropertyList;
class IMetadata;

class IDocumentData : public virtual IVZTObject {
  public:
    // Settings of the document. A setting the document lacks is borrowed from the book
    // metadata: stored in the list, recorded as borrowed, and the metadata's code returned;
    // 1 when the book has no metadata object.
    virtual int getHyphens(SymbolID& out) = 0;
    virtual int getLanguage(qzds::ImmutableString& out) = 0;
    // The elements of the `hyphen_dictionary` list; 1 when it is not a list.
    virtual int getHyphenDictionaries(std::vector<PropertyValue>& out) = 0;
    virtual int getPageProgressionDirection(SymbolID& out) = 0;
    virtual int getOrientation(SymbolID& out) = 0;
    virtual int getTargetWideDimension(int& out) = 0;
    virtual int getTargetNarrowDimension(int& out) = 0;
    virtual int getPropertyList(std::shared_ptr<__PropertyList>& out) = 0;
    virtual unsigned getCompatibility() const = 0;
};

class DocumentData : public IDocumentData, public VZTObject {
  public:
    explicit DocumentData(IDigitalBook* book);

    int getHyphens(SymbolID& out) override;
    int getLanguage(qzds::ImmutableString& out) override;
    int getHyphenDictionaries(std::vector<PropertyValue>& out) override;
    int getPageProgressionDirection(SymbolID& out) override;
    int getOrientation(SymbolID& out) override;
    int getTargetWideDimension(int& out) override;
    int getTargetNarrowDimension(int& out) override;
    // The first call completes the list with every setting it lacks (borrowed).
    int getPropertyList(std::shared_ptr<__PropertyList>& out) override;
    unsigned getCompatibility() const override { return compatibility_; }
    void setCompatibility(unsigned value) { compatibility_ = value; }
    SymbolID getObjectType() override { return qzSymbol("document_data"); }
    int getDependencies(VZTObjectInfoList& out) override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getProperty(PropertyName name, PropertyValue& out) override;
    // The `document_data` value: the properties the book file holds (borrowed ones left
    // out), `max_id` raised to the book's id counter, and the book's reading orders.
    int serialize(std::shared_ptr<IonWriter>& writer, bool flag) override;

    // The names of the settings borrowed from the metadata, in the order borrowed.
    std::vector<PropertyName> const& getBorrowedProperties() const { return borrowed_; }

  private:
    int symbolSetting(PropertyName name, SymbolID& out) const;
    int dimensionSetting(PropertyName name, int& out) const;
    std::shared_ptr<IMetadata> metadata() const;
    void borrow(PropertyName name, PropertyValue const& value);
    int borrowSymbol(PropertyName name, int (IMetadata::*getter)(int&), SymbolID& out);
    int borrowDimension(PropertyName name, int (IMetadata::*getter)(int&), int& out);

    std::vector<PropertyName> borrowed_;
    std::shared_ptr<__PropertyList> properties_;
    bool completed_ = false;
    unsigned compatibility_ = 0;
};

}  // namespace qzsdk

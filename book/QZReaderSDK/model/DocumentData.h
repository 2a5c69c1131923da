// The book-wide document settings (language, hyphenation, orientation, target dimensions)
// of the `document_data` fragment.
#pragma once

#include <memory>
#include <vector>

#include "model/VZTObject.h"
#include "qzds/StringTable.h"

namespace qzsdk {

class __PropertyList;

class IDocumentData : public virtual IVZTObject {
  public:
    // Settings of the document: 0 with the value; 1 when the document does not hold it.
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
    int getPropertyList(std::shared_ptr<__PropertyList>& out) override;
    unsigned getCompatibility() const override { return compatibility_; }
    void setCompatibility(unsigned value) { compatibility_ = value; }
    SymbolID getObjectType() override { return qzSymbol("document_data"); }
    int getDependencies(VZTObjectInfoList& out) override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getProperty(PropertyName name, PropertyValue& out) override;
    int serialize(std::shared_ptr<IonWriter>& writer, bool flag) override;

  private:
    int symbolSetting(PropertyName name, SymbolID& out) const;
    int dimensionSetting(PropertyName name, int& out) const;

    std::shared_ptr<__PropertyList> properties_;
    unsigned compatibility_ = 0;
};

}  // namespace qzsdk

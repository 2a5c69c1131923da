// A font file carried inside the book with the face it provides. Its bytes are a resource
// of the book's storage named by its `location`.
#pragma once

#include <memory>

#include "model/EmbeddedFontRecord.h"
#include "model/VZTObject.h"

namespace qzsdk {

class __PropertyList;

class IEmbeddedFont : public virtual IVZTObject {
  public:
    virtual std::shared_ptr<__PropertyList> getPropertyList() = 0;
    virtual std::shared_ptr<IEmbeddedFont> duplicate() const { return nullptr; }
    virtual unsigned getCompatibility() const = 0;
    // A stream over the font file; 13 without a string `location`.
    virtual int getFontStream(std::shared_ptr<qzio::__ISimpleIStream>& out) = 0;
    // A record of the font's face and data; parts that cannot be had are left empty.
    virtual EmbeddedFontRecord getFontRecord() = 0;
};

class EmbeddedFont : public IEmbeddedFont, public VZTObject {
  public:
    // A font read from the book: its face and location come from the record.
    EmbeddedFont(SymbolID const& id, std::shared_ptr<__PropertyList> const& properties,
                 EmbeddedFontRecord const& record, IDigitalBook* book);
    EmbeddedFont(SymbolID const& id, std::shared_ptr<__PropertyList> const& properties,
                 IDigitalBook* book);

    std::shared_ptr<__PropertyList> getPropertyList() override { return properties_; }
    std::shared_ptr<IEmbeddedFont> duplicate() const override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    unsigned getCompatibility() const override { return compatibility_; }
    void setCompatibility(unsigned value) { compatibility_ = value; }
    int getProperty(PropertyName name, PropertyValue& out) override;
    SymbolID getObjectType() override { return qzSymbol("font"); }
    int getFontStream(std::shared_ptr<qzio::__ISimpleIStream>& out) override;
    EmbeddedFontRecord getFontRecord() override;
    int setNewVztID() override;
    int getDependencies(VZTObjectInfoList& out) override;
    int serialize(std::shared_ptr<IonWriter>& writer, bool flag) override;

  private:
    EmbeddedFont(EmbeddedFont const& other);
    int locationText(qzds::ImmutableString& out) const;

    std::shared_ptr<__PropertyList> properties_;
    unsigned compatibility_ = 0;
};

}  // namespace qzsdk

// A named target of links: a position in the book, or through its properties something
// outside it. Its object id is its anchor name.
#pragma once

#include <memory>

#include "model/VZTObject.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/Position.h"

namespace qzsdk {

class __PropertyList;

class IAnchor : public virtual IVZTObject {
  public:
    ~IAnchor() override = default;
    virtual SymbolID getAnchorName() const = 0;
    // 10 when the anchor has no position (element id 0); else copies it, 0.
    virtual int getPosition(Position& out) const = 0;
    virtual int setPosition(Position const& position) = 0;
    virtual std::shared_ptr<__PropertyList> getPropertyList() = 0;
    virtual int setPropertyList(std::shared_ptr<__PropertyList> const& list) = 0;
    virtual unsigned getCompatibility() const = 0;
};

class Anchor : public IAnchor, public VZTObject {
  public:
    // An anchor named `name`, with the list held as given.
    Anchor(SymbolID const& name, std::shared_ptr<__PropertyList> const& properties,
           IDigitalBook* book);
    // An anchor without id or name, for the anchor reader to fill.
    Anchor(std::shared_ptr<__PropertyList> const& properties, IDigitalBook* book);
    ~Anchor() override;

    SymbolID getAnchorName() const override { return name_; }
    int getPosition(Position& out) const override;
    int setPosition(Position const& position) override;
    std::shared_ptr<__PropertyList> getPropertyList() override { return properties_; }
    int setPropertyList(std::shared_ptr<__PropertyList> const& list) override;
    unsigned getCompatibility() const override { return compatibility_; }
    // Stores the name and sets `anchor_name` to it in the property list.
    void setAnchorName(SymbolID const& name);
    void setCompatibility(unsigned compatibility) { compatibility_ = compatibility; }

    // A new object id from the book's factory, which becomes the anchor name.
    int setNewVztID() override;
    SymbolID getObjectType() override;
    int getDependencies(VZTObjectInfoList& out) override;
    int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getProperty(PropertyName name, PropertyValue& out) override;

  private:
    SymbolID name_ = 0;
    std::shared_ptr<__PropertyList> properties_;
    unsigned compatibility_ = 0;
    IDigitalBook* book_;
    Position position_;
};

}  // namespace qzsdk

// A style: a named, shareable property list that content refers to through `style` and
// other styles through `parent_style`. Its object id is its `style_name`.
#pragma once

#include <memory>

#include "model/VZTObject.h"
#include "qzsdk/IDigitalBook.h"

namespace qzsdk {

class __PropertyList;

class Style : public IStyle, public VZTObject {
  public:
    // Holds the list (shared, not copied) and sets its `style_name` to `name`.
    Style(SymbolID const& name, std::shared_ptr<__PropertyList> const& properties,
          IDigitalBook* book);

    std::shared_ptr<IStyle> duplicate() const override;
    std::shared_ptr<__PropertyList> getPropertyList() override { return properties_; }
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getProperty(PropertyName name, PropertyValue& out) override;
    SymbolID getObjectType() override { return qzSymbol("style"); }
    // `style_name`, 0 when the list has none.
    SymbolID getStyleName() const;
    int getDependencies(VZTObjectInfoList& out) override;
    // Writing goes through the book's fragment writers, which this build does not offer.
    int serialize(std::shared_ptr<IonWriter>& writer, bool flag) override;
    int setNewVztID() override;

  private:
    Style(Style const& other);

    std::shared_ptr<__PropertyList> properties_;
};

}  // namespace qzsdk

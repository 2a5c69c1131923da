// The description of a `plugin` structure: the rectangle it takes on the page and the
// resource that holds its content.
#pragma once

#include <memory>

#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class __PropertyList;
class IDigitalBook;
class IResource;

class IPlugin {
  public:
    virtual ~IPlugin() = default;
    // The stored values, with their units; unset when absent.
    virtual PropertyValue getLeft() = 0;
    virtual PropertyValue getTop() = 0;
    virtual PropertyValue getWidth() = 0;
    virtual PropertyValue getHeight() = 0;
    virtual SymbolID getResourceName() = 0;
    // The resource, loaded from the book content on first use and then kept.
    virtual int getResource(std::shared_ptr<IResource>& out) = 0;
};

class Plugin : public IPlugin {
  public:
    Plugin(IDigitalBook* book, SymbolID resourceName, std::shared_ptr<__PropertyList> properties);

    PropertyValue getLeft() override { return property(qzSymbol("left")); }
    PropertyValue getTop() override { return property(qzSymbol("top")); }
    PropertyValue getWidth() override { return property(qzSymbol("width")); }
    PropertyValue getHeight() override { return property(qzSymbol("height")); }
    SymbolID getResourceName() override { return resourceName_; }
    int getResource(std::shared_ptr<IResource>& out) override;
    std::shared_ptr<__PropertyList> const& getPropertyList() const { return properties_; }

  private:
    PropertyValue property(PropertyName name) const;

    IDigitalBook* book_;
    SymbolID resourceName_;
    std::shared_ptr<__PropertyList> properties_;
    std::shared_ptr<IResource> resource_;
};

}  // namespace qzsdk

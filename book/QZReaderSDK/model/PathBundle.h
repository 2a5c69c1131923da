// A named model object holding a list of vector paths, each a list of values; content
// refers to a path by the bundle's name and the path's index.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "model/VZTObject.h"

namespace qzsdk {

class __PropertyList;

class IPathBundle : public virtual IVZTObject {
  public:
    // Appends a path; `index` = its number. 38 for an empty path.
    virtual int addPath(std::vector<PropertyValue> const& path, unsigned& index) = 0;
    // The values of the path: 1 when the bundle has no paths, 2 for an index out of range.
    virtual int getPath(unsigned index, std::vector<PropertyValue>& out) = 0;
    virtual SymbolID getName() = 0;
};

class PathBundle : public virtual IPathBundle, public VZTObject {
  public:
    // A bundle read from the book: the list is shared.
    PathBundle(IDigitalBook* book, std::shared_ptr<__PropertyList> const& properties,
               SymbolID const& name);
    // A new bundle: the name is stored in the property `name`.
    PathBundle(IDigitalBook* book, SymbolID const& name);

    int addPath(std::vector<PropertyValue> const& path, unsigned& index) override;
    int getPath(unsigned index, std::vector<PropertyValue>& out) override;
    SymbolID getName() override;

    SymbolID getObjectType() override;
    int getProperty(PropertyName name, PropertyValue& out) override;
    int serialize(std::shared_ptr<IonWriter>& writer, bool flag) override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getDependencies(VZTObjectInfoList& out) override;

    std::shared_ptr<__PropertyList> getPropertyList() const;

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<__PropertyList> properties_;
    SymbolID name_;
};

}  // namespace qzsdk

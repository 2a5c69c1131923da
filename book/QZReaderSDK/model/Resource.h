// A resource: a piece of media the book's content refers to by name. Its properties say
// where the bytes lie; the book's storage serves them. Its object id is its
// `resource_name`.
#pragma once

#include <memory>
#include <vector>

#include "model/VZTObject.h"
#include "qzds/StringTable.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class __PropertyList;

class IResource : public virtual IVZTObject {
  public:
    // The text of `location` (or `manifest` without one), owned by the book's string
    // table; null when there is none.
    virtual char const* getLocation() const = 0;
    virtual std::shared_ptr<IResource> duplicate() const { return nullptr; }
    virtual SymbolID getResourceName() const = 0;
    virtual std::shared_ptr<__PropertyList> getPropertyList() const = 0;
    virtual std::shared_ptr<__PropertyList> getPropertyList() = 0;
    // A stream over the resource's bytes; 13 without a location.
    virtual int getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& out) = 0;
    virtual unsigned getCompatibility() const = 0;
    virtual int getResourcePath(qzds::ImmutableString& out) = 0;
    virtual void setResourcePath(qzds::ImmutableString const& path) = 0;
    // The bytes of one tile of `qz.tiles`; 13 outside the grid.
    virtual int getTileResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& out, unsigned row,
                                      unsigned column) const {
        (void)out, (void)row, (void)column;
        return 13;
    }
    virtual bool isTiled() const { return false; }
};

class Resource : public IResource, public VZTObject {
  public:
    // A resource named `name`: the id is made from it and `resource_name` set to it.
    Resource(SymbolID const& name, std::shared_ptr<__PropertyList> const& properties,
             IDigitalBook* book);
    // A resource without id, filled by the resource reader.
    Resource(std::shared_ptr<__PropertyList> const& properties, IDigitalBook* book);

    char const* getLocation() const override;
    std::shared_ptr<IResource> duplicate() const override;
    SymbolID getResourceName() const override;
    std::shared_ptr<__PropertyList> getPropertyList() const override { return properties_; }
    std::shared_ptr<__PropertyList> getPropertyList() override { return properties_; }
    int getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& out) override;
    // Clears the resolved path when `location` or `manifest` changes.
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getProperty(PropertyName name, PropertyValue& out) override;
    unsigned getCompatibility() const override { return compatibility_; }
    void setCompatibility(unsigned value) { compatibility_ = value; }
    int getResourcePath(qzds::ImmutableString& out) override;
    void setResourcePath(qzds::ImmutableString const& path) override { path_ = path; }
    int getTileResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& out, unsigned row,
                              unsigned column) const override;
    bool isTiled() const override;
    int setNewVztID() override;
    SymbolID getObjectType() override { return qzSymbol("external_resource"); }
    int getDependencies(VZTObjectInfoList& out) override;
    int serialize(std::shared_ptr<IonWriter>& writer, bool flag) override;
    // The string ids of every tile location, rows first; 13 when not tiled.
    int getTileStringIDs(std::vector<qzstl::StringID>& out) const;

  private:
    Resource(Resource const& other);
    int openByLocation(std::shared_ptr<qzio::__ISimpleIStream>& out, char const* location) const;
    // True when `format` is the symbol `pobject`: the location names an interactive element.
    bool isInMemoryObject() const;
    // The Ion text of the interactive element named by the location, as it stands in the
    // book's object cache with its unsaved edits: 0, the id's or serialiser's failure, or
    // kNotInMemory when the book holds no such element in memory.
    int openInMemoryElement(std::shared_ptr<qzio::__ISimpleIStream>& out,
                            char const* location) const;
    static constexpr int kNotInMemory = -1;
    int appendMediaDependency(PropertyValue const& value, VZTObjectInfoList& out) const;

    std::shared_ptr<__PropertyList> properties_;
    unsigned compatibility_ = 0;
    qzds::ImmutableString path_;
};

}  // namespace qzsdk

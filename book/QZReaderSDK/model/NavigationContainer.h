// A navigation container of a reading order or section (table of contents, landmarks, page
// list, ...): an ordered list of entries, each a navigation unit, a conditional navigation
// group or a nested container.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "model/NavigationContainerTable.h"
#include "model/NavigationTypes.h"
#include "model/VZTObject.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

class INavigationUnit;
class IConditionalNavigationGroupUnit;

class INavigationContainer : public virtual IVZTObject {
  public:
    // The nav_type symbol: 0; `null` and 1 when the container has no symbol nav_type.
    virtual int getNavType(eNavType& out) = 0;
    virtual bool hasConditionalGroups() const = 0;
    virtual std::shared_ptr<INavigationContainer> duplicate() const { return nullptr; }
    // The units of the entries, in order, for the default orientation or the one given:
    // conditional groups give the units of their entry of that orientation, nested
    // containers their own units. The units are chained as neighbours in that order.
    virtual int getUnits(std::vector<std::shared_ptr<INavigationUnit>>& out) = 0;
    virtual int getUnits(std::vector<std::shared_ptr<INavigationUnit>>& out,
                         SymbolID orientation) = 0;
    // The deepest unit at or before the position id; 13 when the id lies before them all.
    virtual int findUnit(std::shared_ptr<INavigationUnit>& out, int positionId) = 0;
    virtual int findUnit(std::shared_ptr<INavigationUnit>& out, int positionId,
                         SymbolID orientation) = 0;
    // Insert an entry before `index` (append at or past the end); 1 for an object of
    // another kind.
    virtual int insertUnit(std::shared_ptr<IVZTObject> const& unit, unsigned index) = 0;
    virtual int insertConditionalGroup(std::shared_ptr<IVZTObject> const& group,
                                       unsigned index) = 0;
    virtual unsigned getEntryCount() const = 0;
    // 2 when the index is out of range.
    virtual int removeEntry(unsigned index) = 0;
    virtual int clearEntries() = 0;
};

class __NavigationContainer : public INavigationContainer, public VZTObject {
  public:
    using Entries = std::vector<std::shared_ptr<__NavigationContainerEntry>>;

    // A container of the book whose id and name are `name`, with no entries and a new
    // property list; a non-zero name is also set as its nav_container_name property.
    __NavigationContainer(IDigitalBook* book, SymbolID name);

    int getNavType(eNavType& out) override;
    bool hasConditionalGroups() const override { return hasConditionalGroups_; }
    // A copy with the same book, id, name, flag and entries (the entries shared) and its
    // own copy of the property list.
    std::shared_ptr<INavigationContainer> duplicate() const override;
    // Takes a new id and makes its symbol the container's name, in the cached name and in
    // nav_container_name; the error of taking the id is returned.
    int setNewVztID() override;
    int getUnits(std::vector<std::shared_ptr<INavigationUnit>>& out) override;
    int getUnits(std::vector<std::shared_ptr<INavigationUnit>>& out, SymbolID orientation) override;
    int findUnit(std::shared_ptr<INavigationUnit>& out, int positionId) override;
    int findUnit(std::shared_ptr<INavigationUnit>& out, int positionId,
                 SymbolID orientation) override;
    int insertUnit(std::shared_ptr<IVZTObject> const& unit, unsigned index) override;
    // A conditional group is no model object, so no object handed in this way is one: 1.
    int insertConditionalGroup(std::shared_ptr<IVZTObject> const& group, unsigned index) override;
    // Inserts the group as an entry before `index`; 1 without a group of this library.
    int insertConditionalGroup(std::shared_ptr<IConditionalNavigationGroupUnit> const& group,
                               unsigned index);
    unsigned getEntryCount() const override { return static_cast<unsigned>(entries_.size()); }
    int removeEntry(unsigned index) override;
    int clearEntries() override;

    // 1 with an unset value when the property is not set.
    int getProperty(PropertyName name, PropertyValue& out) override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    SymbolID getObjectType() override { return qzSymbol("nav_container"); }
    // The dependencies of the units the container writes (its own units, those of its
    // conditional groups and of its nested containers), then its auxiliary data.
    int getDependencies(VZTObjectInfoList& out) override;
    // Writes the container as a `nav_container` struct: its properties (with its name) and
    // its entries in order. A nested container is written as its entries in its place, the
    // form the readers take nested entries in. The flag changes nothing. 17 without a
    // writer, 20 on a writer failure, 1 for containers nested deeper than the readers
    // accept, else an entry's own code.
    int serialize(std::shared_ptr<IonWriter>& writer, bool flag) override;

    // Appends the entry; a conditional group, or a container that has one, raises the
    // conditional-groups flag.
    void addEntry(std::shared_ptr<__NavigationContainerEntry> const& entry);
    Entries const& getEntries() const { return entries_; }
    // Whether an entry holds the same unit, group or container as `entry`.
    bool holdsObjectOf(__NavigationContainerEntry const& entry) const;
    // The nav_container_name symbol, read once and kept; 0 when there is none.
    SymbolID getName();
    void setName(SymbolID name) { name_ = name; }
    // Copies the properties of the list into the container's own.
    void applyProperties(__PropertyList const* list);
    std::shared_ptr<__PropertyList> const& getPropertyList() const { return properties_; }

  private:
    __NavigationContainer(__NavigationContainer const& other);
    void collectUnits(std::vector<std::shared_ptr<INavigationUnit>>& out, SymbolID orientation,
                      std::size_t depth);
    void insertEntry(std::shared_ptr<__NavigationContainerEntry> const& entry, unsigned index);

    int writeEntries(std::shared_ptr<IonWriter>& writer, std::size_t depth);
    int entryDependencies(VZTObjectInfoList& out, std::size_t depth);

    SymbolID name_ = 0;
    Entries entries_;
    bool hasConditionalGroups_ = false;
    std::shared_ptr<__PropertyList> properties_;
};

// Writes the containers of one reading order or section as the list `nav_containers`. With
// `writeInline` each container is written in place; otherwise a named container is written
// as its name and appended to `named` (once) to be written after the list, while a container
// without a name, which could not be found by name, is written in place. 20 on a writer
// failure, else a container's own code.
int writeNavContainers(std::shared_ptr<IonWriter>& writer, NavigationContainerMap const& containers,
                       bool writeInline,
                       std::vector<std::shared_ptr<__NavigationContainer>>& named);

// Writes one struct of a book or a section navigation: `nameField` holding `name`, then, when
// there are containers, their list as writeNavContainers does. 20 on a writer failure.
int writeNavigationStruct(std::shared_ptr<IonWriter>& writer, SymbolID nameField, SymbolID name,
                          NavigationContainerMap const* containers, bool writeInline,
                          std::vector<std::shared_ptr<__NavigationContainer>>& named);

// Writes each container as a value of its own, in order; the first error is returned.
int writeNamedContainers(std::shared_ptr<IonWriter>& writer,
                         std::vector<std::shared_ptr<__NavigationContainer>> const& named);

// Appends the dependencies of every container of the map; the first error is returned.
int appendContainerDependencies(NavigationContainerMap const& containers, VZTObjectInfoList& out);

}  // namespace qzsdk

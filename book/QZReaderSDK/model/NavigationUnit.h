// One item of a navigation container: a target position with its representation (label,
// icon, ...) and, for nested tables of contents, child units.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

#include "model/NavigationTypes.h"
#include "model/VZTObject.h"
#include "qzds/StringTable.h"
#include "qzsdk/Position.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

class INavigationUnit : public virtual IVZTObject {
  public:
    virtual int getDesignation(qzds::ImmutableString& out) = 0;
    virtual int getEnumeration(qzds::ImmutableString& out) = 0;
    virtual int getLabel(qzds::ImmutableString& out) = 0;
    // 1 when the unit has no icon symbol.
    virtual int getIcon(SymbolID& out) = 0;
    // 1 when the unit has no target.
    virtual int getTargetPosition(Position& out) = 0;
    // The position id of the target, computed once per target; 1 without a target.
    virtual int getPositionId(int& out) = 0;
    // 1 when there is no such unit; `out` is then empty.
    virtual int getParent(std::shared_ptr<INavigationUnit>& out) = 0;
    virtual int getNext(std::shared_ptr<INavigationUnit>& out) = 0;
    virtual int getPrevious(std::shared_ptr<INavigationUnit>& out) = 0;
    // Clears `out` and appends the children; 1 when there are none.
    virtual int getChildren(std::vector<std::shared_ptr<INavigationUnit>>& out) = 0;
    virtual int getDescription(qzds::ImmutableString& out) = 0;
    virtual int setTargetPosition(Position const& position) = 0;
    // Inserts a unit of this library before `index` (appends at or past the end), linking
    // it with its parent and neighbours; 1 for another kind of object.
    virtual int insertChild(std::shared_ptr<IVZTObject> const& child, unsigned index) = 0;
    // 2 when the index is out of range.
    virtual int removeChild(unsigned index) = 0;
    virtual int clearChildren() = 0;
    virtual unsigned getChildCount() = 0;
};

class __NavigationUnit : public INavigationUnit, public VZTObject {
  public:
    // A unit of the book with no name, empty property and representation lists, no target
    // position and no parent, neighbours or children.
    explicit __NavigationUnit(IDigitalBook* book);

    int getDesignation(qzds::ImmutableString& out) override;
    int getEnumeration(qzds::ImmutableString& out) override;
    int getLabel(qzds::ImmutableString& out) override;
    int getIcon(SymbolID& out) override;
    int getTargetPosition(Position& out) override;
    int getPositionId(int& out) override;
    int getParent(std::shared_ptr<INavigationUnit>& out) override;
    int getNext(std::shared_ptr<INavigationUnit>& out) override;
    int getPrevious(std::shared_ptr<INavigationUnit>& out) override;
    int getChildren(std::vector<std::shared_ptr<INavigationUnit>>& out) override;
    int getDescription(qzds::ImmutableString& out) override;
    int setTargetPosition(Position const& position) override;
    int insertChild(std::shared_ptr<IVZTObject> const& child, unsigned index) override;
    int removeChild(unsigned index) override;
    int clearChildren() override {
        children_.clear();
        return 0;
    }
    unsigned getChildCount() override { return static_cast<unsigned>(children_.size()); }

    // Representation properties (designation, enumeration, label, icon) are answered from
    // the representation list, all others from the property list; 1 when absent.
    int getProperty(PropertyName name, PropertyValue& out) override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    SymbolID getObjectType() override { return qzSymbol("nav_unit"); }
    int getDependencies(VZTObjectInfoList& out) override;
    // Writes the unit as a `nav_unit` struct: its properties, its representation, its
    // target (when it has one) and its children in order. The flag changes nothing.
    // 17 without a writer, 20 on a writer failure, 1 for children nested deeper than the
    // readers accept (a unit that is its own descendant).
    int serialize(std::shared_ptr<IonWriter>& writer, bool flag) override;

    void setName(SymbolID name) { id_ = name; }
    SymbolID getName() const { return id_; }
    void setId(SymbolID id) { id_ = id; }
    SymbolID getId() const { return id_; }
    void setPropertyList(std::shared_ptr<__PropertyList> list) { properties_ = std::move(list); }
    void setProperties(std::shared_ptr<__PropertyList> list) { properties_ = std::move(list); }
    std::shared_ptr<__PropertyList> const& getPropertyList() const { return properties_; }
    void setRepresentation(std::shared_ptr<__PropertyList> list) {
        representation_ = std::move(list);
    }
    std::shared_ptr<__PropertyList> const& getRepresentation() const { return representation_; }
    void setParent(std::shared_ptr<INavigationUnit> const& parent) { parent_ = parent; }
    void setNext(std::shared_ptr<INavigationUnit> const& next) { next_ = next; }
    void setPrevious(std::shared_ptr<INavigationUnit> const& previous) { previous_ = previous; }
    // Appends the child, linking the previous last child and it as neighbours.
    void addChild(std::shared_ptr<__NavigationUnit> const& child);
    void appendChild(std::shared_ptr<__NavigationUnit> const& child) { addChild(child); }
    std::vector<std::shared_ptr<__NavigationUnit>> const& children() const { return children_; }
    // Whether the unit is this one or one of its children.
    bool hasChild(__NavigationUnit const* unit) const;

  private:
    int writeUnit(IonWriter& writer, std::size_t depth) const;
    int collectDependencies(VZTObjectInfoList& out,
                            std::unordered_set<__NavigationUnit const*>& visited);
    int representationText(PropertyName name, qzds::ImmutableString& out);

    SymbolID id_ = 0;
    std::shared_ptr<__PropertyList> representation_;
    std::shared_ptr<__PropertyList> properties_;
    Position targetPosition_;
    int positionId_ = -1;
    std::weak_ptr<INavigationUnit> parent_;
    std::weak_ptr<INavigationUnit> next_;
    std::weak_ptr<INavigationUnit> previous_;
    std::vector<std::shared_ptr<__NavigationUnit>> children_;
};

}  // namespace qzsdk

// A navigation entry whose units depend on the reading orientation: one orientation-specific
// group of units per orientation.
#pragma once

#include <memory>
#include <vector>

#include "model/NavigationTypes.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IonWriter;

class IConditionalNavigationGroupUnitEntry {
  public:
    virtual ~IConditionalNavigationGroupUnitEntry() = default;
    virtual void setOrientation(SymbolID orientation) = 0;
    virtual SymbolID getOrientation() const = 0;
    virtual void addUnit(std::shared_ptr<INavigationUnit> const& unit) = 0;
    virtual std::vector<std::shared_ptr<INavigationUnit>>& getUnits() = 0;
    // 2 when the index is out of range.
    virtual int removeUnit(unsigned index) = 0;
    virtual void clear() = 0;
};

class __ConditionalNavigationGroupUnitEntry : public IConditionalNavigationGroupUnitEntry {
  public:
    void setOrientation(SymbolID orientation) override { orientation_ = orientation; }
    SymbolID getOrientation() const override { return orientation_; }
    void addUnit(std::shared_ptr<INavigationUnit> const& unit) override { units_.push_back(unit); }
    std::vector<std::shared_ptr<INavigationUnit>>& getUnits() override { return units_; }
    int removeUnit(unsigned index) override;
    void clear() override { units_.clear(); }

  private:
    SymbolID orientation_ = qzSymbol("null");
    std::vector<std::shared_ptr<INavigationUnit>> units_;
};

class IConditionalNavigationGroupUnit {
  public:
    virtual ~IConditionalNavigationGroupUnit() = default;
    // Appends the units of the first entry of that orientation; 13 when there is none.
    virtual int getUnits(std::vector<std::shared_ptr<INavigationUnit>>& out,
                         SymbolID orientation) const = 0;
    virtual void setId(SymbolID const& id) = 0;
    virtual void addEntry(std::shared_ptr<IConditionalNavigationGroupUnitEntry> const& entry) = 0;
    virtual SymbolID getId() const = 0;
    virtual void clearEntries() = 0;
};

class __ConditionalNavigationGroupUnit : public IConditionalNavigationGroupUnit {
  public:
    using Entries = std::vector<std::shared_ptr<IConditionalNavigationGroupUnitEntry>>;

    int getUnits(std::vector<std::shared_ptr<INavigationUnit>>& out,
                 SymbolID orientation) const override;
    void setId(SymbolID const& id) override { id_ = id; }
    void addEntry(std::shared_ptr<IConditionalNavigationGroupUnitEntry> const& entry) override {
        entries_.push_back(entry);
    }
    SymbolID getId() const override { return id_; }
    void clearEntries() override { entries_.clear(); }

    // The name given by the fragment's nav_unit_name.
    void setName(SymbolID name) { id_ = name; }
    SymbolID getName() const { return id_; }
    Entries& getEntries() { return entries_; }
    Entries const& getEntries() const { return entries_; }

    // Writes the group as a `conditional_nav_group_unit` struct: its name and one struct
    // per orientation with that orientation's units. A group without entries writes
    // nothing. 17 without a writer, 20 on a writer failure, else a unit's own code.
    int serialize(std::shared_ptr<IonWriter>& writer) const;

  private:
    SymbolID id_ = 0;
    Entries entries_;
};

}  // namespace qzsdk
